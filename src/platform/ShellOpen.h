#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace platform {

// Opens a file or address with the desktop's registered handler; returns whether it was handed over.
// Tests set an interceptor that receives the target instead (an empty function removes it).
bool ShellOpen(const QString& fileOrAddress);
void SetShellOpenInterceptor(std::function<void(const QString&)> interceptor);

// What ShellOpen hands over: an existing file or a text without a scheme is a local file;
// "scheme:..." and "www...." are addresses. Empty for an empty text.
QUrl ShellOpenUrl(const QString& fileOrAddress);

} // namespace platform
