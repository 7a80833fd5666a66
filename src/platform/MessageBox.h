#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// A message box with a warning sign, the program's name as title and an OK button. It is
// modal to the application but does not block the caller: the call returns at once and the
// box stays until OK is pressed. Tests set an interceptor that receives the text instead.
void MessageBoxOk(QWidget* parent, const QString& text);
// An empty function removes the interceptor.
void SetMessageBoxInterceptor(std::function<void(const QString&)> interceptor);

} // namespace platform
