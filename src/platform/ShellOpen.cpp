/*
 * Turns a text into a URL for the desktop's handler; while an interceptor is set, it gets the
 * untrimmed text instead and no URL is built.
 */
#include "ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace platform {

namespace {

std::function<void(const QString&)>& Interceptor()
{
    static std::function<void(const QString&)> interceptor;
    return interceptor;
}

} // namespace

QUrl ShellOpenUrl(const QString& fileOrAddress)
{
    const QString text = fileOrAddress.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (QFileInfo::exists(text))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + text);
    const QUrl address(text, QUrl::StrictMode);
    // One letter before the colon is a drive, not a scheme.
    if (address.isValid() && address.scheme().size() > 1)
        return address;
    // C:/a.txt has the one-letter scheme c and notes.txt has none, so both end here, made absolute
    // from the current directory.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool ShellOpen(const QString& fileOrAddress)
{
    if (Interceptor()) {
        Interceptor()(fileOrAddress);
        return true;
    }
    const QUrl url = ShellOpenUrl(fileOrAddress);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void SetShellOpenInterceptor(std::function<void(const QString&)> interceptor)
{
    Interceptor() = std::move(interceptor);
}

} // namespace platform
