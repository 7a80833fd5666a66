/*
 * Asks or tells the user something in a box that deletes itself on closing, and reports the answer
 * through a callback. ShowNotice first looks for the shared interceptor: if one is set, no box is
 * made and the callback runs before ShowNotice returns. Otherwise the callback runs later, from
 * the box's finished signal, so whatever it captures must live until then.
 */
#include "Notice.h"

#include "Version.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace platform {

namespace {

std::function<bool(NoticeKind, const QString&)>& Interceptor()
{
    static std::function<bool(NoticeKind, const QString&)> interceptor;
    return interceptor;
}

} // namespace

void ShowNotice(QWidget* parent, NoticeKind kind, const QString& text, std::function<void(bool)> onAnswer)
{
    if (Interceptor()) {
        const bool answer = Interceptor()(kind, text);
        if (onAnswer)
            onAnswer(answer);
        return;
    }
    const QMessageBox::Icon icon = kind == NoticeKind::Question ? QMessageBox::Question
        : kind == NoticeKind::Warning                           ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    const QMessageBox::StandardButtons buttons
        = kind == NoticeKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    auto* box = new QMessageBox(icon, QString::fromUtf8(kAppName), text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (kind == NoticeKind::Question)
        box->setDefaultButton(QMessageBox::No);
    // Answered later, without a modal run of its own: the program's events go on meanwhile.
    QObject::connect(box, &QDialog::finished, box, [box, kind, onAnswer = std::move(onAnswer)](int) {
        // onAnswer may be empty, and calling an empty std::function would throw.
        if (!onAnswer)
            return;
        // The accepting button depends on the kind: Yes for a question, OK for the rest. A
        // question closed with Esc therefore answers false.
        const QMessageBox::StandardButton yes = kind == NoticeKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
        onAnswer(box->clickedButton() == box->button(yes));
    });
    box->open();
}

void SetNoticeInterceptor(std::function<bool(NoticeKind, const QString&)> interceptor)
{
    Interceptor() = std::move(interceptor);
}

} // namespace platform
