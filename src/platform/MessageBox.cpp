#include "MessageBox.h"

#include "Version.h"

#include <QMessageBox>

#include <utility>

namespace platform {

namespace {

std::function<void(const QString&)>& Interceptor()
{
    static std::function<void(const QString&)> interceptor;
    return interceptor;
}

} // namespace

void MessageBoxOk(QWidget* parent, const QString& text)
{
    if (Interceptor()) {
        Interceptor()(text);
        return;
    }
    // Shown without a modal run of its own: the program's events go on while it is up.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kAppName), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

void SetMessageBoxInterceptor(std::function<void(const QString&)> interceptor)
{
    Interceptor() = std::move(interceptor);
}

} // namespace platform
