#pragma once

// SQLite's file locks (the word file's, its -shm file's) held by one open file description of the
// store's own per file, instead of by the process.
//
// A POSIX record lock belongs to the process, and closing any descriptor of a file drops every
// such lock the process holds on it, whoever opened that descriptor: a file dialog that looks into
// the word file to tell its type, a MIME look-up, any QFile. Another process then finds the file
// unlocked, may write it at the same time, and removes the -wal and -shm files under the program
// when it closes. A lock of an open file description (F_OFD_SETLK) belongs to that description
// alone and goes only when its last descriptor closes. Towards other processes it is the same
// lock: it conflicts with their POSIX locks and they with it.
//
// SQLite keeps one lock state per file for all connections of the process and assumes the
// process's semantics: a lock taken through one connection's descriptor may be released through
// another's. So every lock call on a file goes through one description per file, made at the
// first lock call on it and closed when the last descriptor SQLite locked that file through is
// closed. Installed through the unix VFS's overridable "fcntl" and "close" system calls.

// Installs the layer for every connection opened from now on (all of SQLite's unix VFSes share the
// system calls). Idempotent; call it before the first connection opens, since SQLite's system call
// table may not change while another thread uses it. Returns whether the layer is in force.
bool UseDescriptionLocks();

// How many descriptions of its own the layer holds now (one per file that a connection has
// locked and not yet closed). For tests.
int LockDescriptionCount();
