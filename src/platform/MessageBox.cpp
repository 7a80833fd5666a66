#include "MessageBox.h"

#include "Version.h"

#include <QMessageBox>

#include <utility>

namespace platform {

namespace {

MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

} // namespace

void MessageBoxOk(QWidget* parent, const QString& text, std::function<void()> onFinished)
{
    if (!onFinished)
        onFinished = [] {};
    if (Answerer()) {
        Answerer()(text, std::move(onFinished));
        return;
    }
    // Shown without a modal run of its own: the program's events go on while it is up, and what
    // waits for the answer goes on from finished.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kAppName), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QMessageBox::finished, box, [onFinished = std::move(onFinished)] { onFinished(); });
    box->show();
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

void SetMessageBoxInterceptor(std::function<void(const QString&)> interceptor)
{
    if (!interceptor) {
        Answerer() = {};
        return;
    }
    Answerer() = [interceptor = std::move(interceptor)](const QString& text, std::function<void()> finish) {
        interceptor(text);
        finish();
    };
}

} // namespace platform
