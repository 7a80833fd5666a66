#pragma once

#include <QString>

#include <functional>

namespace platform {

// Opens a file or address with the desktop's registered handler; returns whether it was handed over.
// Tests set an interceptor that receives the target instead.
bool ShellOpen(const QString& fileOrAddress);
void SetShellOpenInterceptor(std::function<void(const QString&)> interceptor);

} // namespace platform
