#include "DescriptionLocks.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FcntlCall = int (*)(int, int, ...);
using CloseCall = int (*)(int);

// The system calls SQLite used before ours; ours call them.
FcntlCall g_fcntl = nullptr;
CloseCall g_close = nullptr;

struct FileKey {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileKey& other) const { return dev != other.dev ? dev < other.dev : ino < other.ino; }
};

struct Holder {
    // The description every lock call on the file goes through; -1 for a file whose file system
    // takes no description locks, which keeps the process's locks (SQLite's own way).
    int fd = -1;
    // SQLite's descriptors of the file that have made a lock call and are still open.
    int users = 0;
};

// Guards both maps; held only around look-ups, never across a lock call that may wait.
std::mutex g_mutex;
std::unordered_map<int, FileKey> g_users;
std::map<FileKey, Holder> g_holders;

constexpr int kFailed = -2;

// A description of the file behind fd for its locks: the file opened anew through the descriptor
// for reading and writing where fd can only read (a write lock needs a description that may write,
// and a connection that writes may come later), otherwise a duplicate of fd. -1 when the file
// system takes no description locks; kFailed (errno set) when no descriptor could be had.
int NewHolder(int fd)
{
    int holder = -1;
    const int flags = g_fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
        char name[40];
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
        holder = ::open(name, O_RDWR | O_CLOEXEC | O_NOCTTY);
    }
    if (holder < 0)
        holder = g_fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (holder < 0)
        return kFailed;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (g_fcntl(holder, F_OFD_GETLK, &probe) != 0) {
        g_close(holder);
        return -1;
    }
    return holder;
}

// The description that fd's lock calls go through (-1: the process's own locks), registering fd
// as one of its users; kFailed with errno set.
int HolderFor(int fd)
{
    const std::lock_guard guard(g_mutex);
    if (const auto user = g_users.find(fd); user != g_users.end())
        return g_holders.at(user->second).fd;
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return kFailed;
    const FileKey key { st.st_dev, st.st_ino };
    auto [holder, made] = g_holders.try_emplace(key);
    if (made) {
        holder->second.fd = NewHolder(fd);
        if (holder->second.fd == kFailed) {
            const int error = errno;
            g_holders.erase(holder);
            errno = error;
            return kFailed;
        }
    }
    ++holder->second.users;
    g_users.emplace(fd, key);
    return holder->second.fd;
}

int DescriptionFcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    if (cmd != F_GETLK && cmd != F_SETLK && cmd != F_SETLKW) {
        int result = 0;
        switch (cmd) {
        case F_GETFD:
        case F_GETFL:
        case F_GETOWN:
        case F_GETSIG:
        case F_GETLEASE:
        case F_GETPIPE_SZ:
        case F_GET_SEALS:
            result = g_fcntl(fd, cmd);
            break;
        case F_DUPFD:
        case F_DUPFD_CLOEXEC:
        case F_SETFD:
        case F_SETFL:
        case F_SETOWN:
        case F_SETSIG:
        case F_SETLEASE:
        case F_NOTIFY:
        case F_SETPIPE_SZ:
        case F_ADD_SEALS:
            result = g_fcntl(fd, cmd, va_arg(args, int));
            break;
        default:
            result = g_fcntl(fd, cmd, va_arg(args, void*));
            break;
        }
        va_end(args);
        return result;
    }
    auto* lock = va_arg(args, struct flock*);
    va_end(args);

    const int holder = HolderFor(fd);
    if (holder == kFailed)
        return -1;
    if (holder < 0)
        return g_fcntl(fd, cmd, lock);
    struct flock own = *lock;
    own.l_pid = 0;
    const int ownCmd = cmd == F_GETLK ? F_OFD_GETLK : cmd == F_SETLK ? F_OFD_SETLK : F_OFD_SETLKW;
    const int result = g_fcntl(holder, ownCmd, &own);
    // A test reports the lock in the way (l_pid -1 for another description's) or F_UNLCK.
    if (result == 0 && cmd == F_GETLK)
        *lock = own;
    return result;
}

int DescriptionClose(int fd)
{
    int released = -1;
    {
        const std::lock_guard guard(g_mutex);
        if (const auto user = g_users.find(fd); user != g_users.end()) {
            const auto holder = g_holders.find(user->second);
            g_users.erase(user);
            // SQLite closes the last descriptor it locked a file through only once it holds no lock
            // on the file, so the description holds none either.
            if (holder != g_holders.end() && --holder->second.users == 0) {
                released = holder->second.fd;
                g_holders.erase(holder);
            }
        }
    }
    const int result = g_close(fd);
    const int error = errno;
    if (released >= 0)
        g_close(released);
    errno = error;
    return result;
}

bool Install()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall
        || std::strncmp(vfs->zName, "unix", 4) != 0)
        return false;
    const sqlite3_syscall_ptr fcntlBefore = vfs->xGetSystemCall(vfs, "fcntl");
    const sqlite3_syscall_ptr closeBefore = vfs->xGetSystemCall(vfs, "close");
    if (!fcntlBefore || !closeBefore)
        return false;
    g_fcntl = reinterpret_cast<FcntlCall>(fcntlBefore);
    g_close = reinterpret_cast<CloseCall>(closeBefore);
    // "close" first: a close seen without any lock call is passed on unchanged.
    if (vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&DescriptionClose)) != SQLITE_OK)
        return false;
    if (vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&DescriptionFcntl)) != SQLITE_OK) {
        vfs->xSetSystemCall(vfs, "close", closeBefore);
        return false;
    }
    return true;
}

} // namespace

bool UseDescriptionLocks()
{
    static const bool inForce = Install();
    return inForce;
}

int LockDescriptionCount()
{
    const std::lock_guard guard(g_mutex);
    int count = 0;
    for (const auto& [key, holder] : g_holders)
        count += holder.fd >= 0 ? 1 : 0;
    return count;
}
