#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// A message box with the program's name as title, the text and an OK button, and no icon. It is
// modal to the application but does not block the caller: the call returns at once, the box
// stays until it is answered (OK, Enter, Esc or its close box), and then onFinished runs, once.
void MessageBoxOk(QWidget* parent, const QString& text, std::function<void()> onFinished = {});

// Tests: the answerer receives the text and the box's finish, which it calls to answer the box,
// at once or later to hold the box open meanwhile. An empty function removes it.
using MessageBoxAnswerer = std::function<void(const QString& text, std::function<void()> finish)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
// An interceptor receives the text, and the box counts as answered as soon as it returns.
void SetMessageBoxInterceptor(std::function<void(const QString&)> interceptor);

} // namespace platform
