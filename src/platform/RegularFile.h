#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// What became of reading a file.
enum class FileRead {
    Read, // the whole file is in bytes
    Missing, // nothing there (a dangling link included)
    NotRegular, // a folder, a FIFO, a device, a socket
    TooLarge, // more than the limit
    Failed, // could not be opened or read
};

// Reads a small file that the user or the desktop keeps (settings, languages, desktop entries):
// a regular file only, reached through links as ever, and only up to maxBytes. Whatever else
// stands at the path is refused without waiting in open() (a FIFO) and without reading it (a
// device such as /dev/zero that never ends). bytes is set only when the file was read.
FileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

} // namespace platform
