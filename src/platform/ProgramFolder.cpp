#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

namespace platform {

namespace {

QString ExecutableFolder()
{
    const QString path = ExecutablePath();
    if (path.isEmpty())
        return QCoreApplication::applicationDirPath();
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

QString ExecutablePath()
{
    // Works before a QCoreApplication exists as well: /proc/self/exe is what the kernel started.
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QString();
    QString path = QString::fromLocal8Bit(buf, n);
    // A program file replaced while it runs (a new build) is named with this mark.
    const QLatin1String replaced(" (deleted)");
    if (path.endsWith(replaced))
        path.chop(replaced.size());
    return path;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("LEXIBELL_HOME");
    if (!home.isEmpty()) {
        QString folder = home;
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        return folder;
    }
    return ExecutableFolder();
}

QString ProgramFilePath(const QString& name)
{
    return ProgramFolder() + u'/' + name;
}

} // namespace platform
