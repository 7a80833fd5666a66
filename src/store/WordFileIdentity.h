#pragma once

#include <QString>

// Whether path names the word file (wordFile) or one of the files SQLite keeps beside it (-wal,
// -shm, -journal): the same file by device and inode where both exist (a hard or symbolic link
// counts), otherwise the same place once links in the folders are resolved (a file still to be
// written). Looks only at names and file status: opens nothing.
bool IsWordFileOrLog(const QString& path, const QString& wordFile);
