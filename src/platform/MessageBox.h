#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// A modal message box with an OK button. Tests set an interceptor that receives the text
// instead, so that nothing waits for a click.
void MessageBoxOk(QWidget* parent, const QString& text);
void SetMessageBoxInterceptor(std::function<void(const QString&)> interceptor);

} // namespace platform
