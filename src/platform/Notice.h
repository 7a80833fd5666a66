#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class NoticeKind {
    Information, // an OK button
    Warning, // an OK button
    Question, // Yes and No
};

// A message box modal to its parent window only, with the program's name as title. It does not
// block the caller: the call returns at once, and onAnswer runs when the box is answered (true for
// OK or Yes). Tests set an interceptor that receives the kind and text and gives the answer at once.
void ShowNotice(QWidget* parent, NoticeKind kind, const QString& text, std::function<void(bool)> onAnswer = {});
// An empty function removes the interceptor.
void SetNoticeInterceptor(std::function<bool(NoticeKind, const QString&)> interceptor);

} // namespace platform
