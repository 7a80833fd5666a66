#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class MessageKind {
    Plain, // no icon, an OK button; modal to the whole program and above other windows
    Information, // an OK button
    Warning, // an OK button
    Question, // Yes and No, No the default
};

// A message box with the program's name as title. It does not block the caller: the call returns
// at once, the box stays until it is answered, and then onAnswer runs, once (true for OK or Yes).
// All but a plain box are modal to their parent window only.
void ShowMessageBox(QWidget* parent, MessageKind kind, const QString& text, std::function<void(bool)> onAnswer = {});

// The plain box: the text and an OK button (Enter, Esc and the close box answer it too).
void MessageBoxOk(QWidget* parent, const QString& text, std::function<void()> onFinished = {});

// Tests: every box goes to the answerer instead, with its kind, text and the answer to call, at
// once or later to hold the box open meanwhile. An empty function removes it.
using MessageBoxAnswerer = std::function<void(MessageKind kind, const QString& text, std::function<void(bool)> answer)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
// An interceptor gives the answer as it returns.
void SetMessageBoxInterceptor(std::function<bool(MessageKind, const QString&)> interceptor);

} // namespace platform
