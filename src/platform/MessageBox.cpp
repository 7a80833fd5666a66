/*
 * Shows a box and hands its answer to a callback, or gives both to an installed answerer so that
 * no window appears. MessageBoxOk and the interceptor are thin layers: the first drops the answer,
 * the second is wrapped as an answerer that replies at once. The one answerer is shared by all
 * callers and stays until replaced or removed.
 */
#include "MessageBox.h"

#include "Version.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace platform {

namespace {

MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Plain:
        return QMessageBox::NoIcon;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void ShowMessageBox(QWidget* parent, MessageKind kind, const QString& text, std::function<void(bool)> onAnswer)
{
    // An empty callback becomes one that does nothing, so an answerer and the finished handler can
    // call it unchecked.
    if (!onAnswer)
        onAnswer = [](bool) {};
    if (Answerer()) {
        Answerer()(kind, text, std::move(onAnswer));
        return;
    }
    const bool question = kind == MessageKind::Question;
    auto* box = new QMessageBox(IconOf(kind), QString::fromUtf8(kAppName), text,
        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (question)
        box->setDefaultButton(QMessageBox::No);
    // Answered later, without a modal run of its own: the program's events go on meanwhile, and
    // what waits for the answer goes on from finished.
    QObject::connect(box, &QDialog::finished, box, [box, question, onAnswer = std::move(onAnswer)](int) {
        // A question closed with Esc counts as No, so the callback gets false. The box is still
        // alive here, as its deletion is deferred.
        onAnswer(box->clickedButton() == box->button(question ? QMessageBox::Yes : QMessageBox::Ok));
    });
    if (kind == MessageKind::Plain) {
        // The start-up's box comes before any window of the program is up.
        box->setWindowModality(Qt::ApplicationModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        // show() keeps the application modality set above, where open() would make the box window
        // modal.
        box->show();
    } else {
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
    }
}

void MessageBoxOk(QWidget* parent, const QString& text, std::function<void()> onFinished)
{
    ShowMessageBox(parent, MessageKind::Plain, text, [onFinished = std::move(onFinished)](bool) {
        if (onFinished)
            onFinished();
    });
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

void SetMessageBoxInterceptor(std::function<bool(MessageKind, const QString&)> interceptor)
{
    // An empty interceptor must not be wrapped: the wrapper would count as an answerer and throw
    // when called.
    if (!interceptor) {
        Answerer() = {};
        return;
    }
    Answerer() = [interceptor = std::move(interceptor)](MessageKind kind, const QString& text,
                     std::function<void(bool)> answer) { answer(interceptor(kind, text)); };
}

} // namespace platform
