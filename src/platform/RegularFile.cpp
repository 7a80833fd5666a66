/*
 * Opens the path once, checks type and size on that descriptor, and reads until end of file, limit
 * or error. Outcomes after the open share one close, and the caller's bytes are set last.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it changes nothing
    // for a regular file.
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    struct stat info { };
    FileRead result = FileRead::Read;
    QByteArray read;
    // Asking the descriptor, not the path, keeps the answer true for the file being read even if
    // the path is replaced.
    if (::fstat(fd, &info) != 0) {
        result = FileRead::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = FileRead::NotRegular;
    } else if (info.st_size > maxBytes) {
        result = FileRead::TooLarge;
    } else {
        // One byte more than the limit tells a file that grew meanwhile.
        read.resize(static_cast<qsizetype>(info.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            // With a limit of 100 and a reported size of 60, the buffer grows from 61 to 101
            // bytes; filling all 101 proves the file too large.
            if (got == read.size()) {
                if (got > maxBytes)
                    break;
                read.resize(qMin<qint64>(read.size() * 2, maxBytes + 1));
            }
            const ssize_t part = ::read(fd, read.data() + got, static_cast<size_t>(read.size() - got));
            if (part > 0) {
                got += part;
            } else if (part == 0) {
                break;
            } else if (errno != EINTR) {
                result = FileRead::Failed;
                break;
            }
        }
        if (result == FileRead::Read && got > maxBytes)
            result = FileRead::TooLarge;
        // Drops the unfilled tail, such as an unchanged file's spare byte.
        read.truncate(got);
    }
    ::close(fd);
    if (result == FileRead::Read)
        *bytes = read;
    return result;
}

} // namespace platform
