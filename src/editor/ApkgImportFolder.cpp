#include "ApkgImportFolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

constexpr char kPrefix[] = "lexibell-package-";
constexpr size_t kPrefixSize = sizeof kPrefix - 1;
constexpr size_t kRandomChars = 6; // QTemporaryDir's XXXXXX

// Is the name one QTemporaryDir made of our pattern: the prefix and six letters or digits?
bool IsOurName(const char* name)
{
    if (std::strncmp(name, kPrefix, kPrefixSize) != 0 || std::strlen(name) != kPrefixSize + kRandomChars)
        return false;
    for (const char* c = name + kPrefixSize; *c; ++c) {
        const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Removes the files of the folder open as folder, links as links, and the folder itself from parent.
// A folder inside is left, and the folder with it: this program makes none.
void RemoveFolder(int parent, const char* name, int folder)
{
    if (DIR* entries = ::fdopendir(::dup(folder))) {
        while (const dirent* entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat info { };
            if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
                ::unlinkat(folder, entry->d_name, 0);
        }
        ::closedir(entries);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

CApkgImportFolder::CApkgImportFolder(const QString& parent)
    : m_folder(parent + u'/' + QLatin1String(kPrefix) + QStringLiteral("XXXXXX"))
{
    if (!m_folder.isValid())
        return;
    m_nLock = ::open(QFile::encodeName(m_folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Without a lock (a file system without flock) no import can take the folder for a stale one: it
    // cannot lock it either.
    if (m_nLock >= 0)
        ::flock(m_nLock, LOCK_EX | LOCK_NB);
}

CApkgImportFolder::~CApkgImportFolder()
{
    // Removed while still locked, so that no other import takes it meanwhile.
    m_folder.remove();
    if (m_nLock >= 0)
        ::close(m_nLock);
}

void CApkgImportFolder::RemoveStale(const QString& parent, std::chrono::seconds minAge)
{
    const Descriptor folder(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return;
    DIR* entries = ::fdopendir(::dup(folder.get()));
    if (!entries)
        return;
    const uid_t user = ::geteuid();
    const time_t before = std::time(nullptr) - static_cast<time_t>(minAge.count());
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsOurName(entry->d_name))
            continue;
        struct stat info { };
        if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != user || info.st_mtime > before)
            continue;
        const Descriptor stale(::openat(folder.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened { };
        // The folder looked at is the one opened (nobody put another in its place meanwhile), and no
        // running import holds it.
        if (stale.get() < 0 || ::fstat(stale.get(), &opened) != 0 || opened.st_dev != info.st_dev
            || opened.st_ino != info.st_ino || ::flock(stale.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        RemoveFolder(folder.get(), entry->d_name, stale.get());
    }
    ::closedir(entries);
}
