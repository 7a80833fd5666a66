/*
 * Tells whether a path leads to the word file or one of its SQLite side files, comparing first the
 * files themselves and then their places.
 */
#include "WordFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr const char* kSuffixes[] = { "", "-wal", "-shm", "-journal" };

bool StatOf(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The file's folder with its links resolved, and its name; the plain absolute path where the folder
// does not exist.
QString Place(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

} // namespace

bool IsWordFileOrLog(const QString& path, const QString& wordFile)
{
    if (path.isEmpty() || wordFile.isEmpty())
        return false;
    struct stat chosen { };
    const bool exists = StatOf(path, chosen);
    const QString place = Place(path);
    const QString wordPlace = Place(wordFile);
    for (const char* suffix : kSuffixes) {
        const QString file = wordFile + QLatin1String(suffix);
        struct stat st { };
        // An inode number is unique only within its device, so both must match.
        if (exists && StatOf(file, st) && st.st_dev == chosen.st_dev && st.st_ino == chosen.st_ino)
            return true;
        // Covers a file not yet there: if /link leads to /data, /link/w-wal matches the word file
        // /data/w. Place resolves links in the folder, not one in the file name itself.
        if (place == wordPlace + QLatin1String(suffix))
            return true;
    }
    return false;
}
