#pragma once

#include "FairMutex.h"
#include "StatementCache.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

struct sqlite3;

// One open word file: the SQLite connection, the statements kept prepared on it, and a second
// connection beside it for long reads and checkpoints. OpenDatabase makes it and CloseDatabase deletes it; every
// store operation takes it.
class CDatabase {
public:
    // path is the file's path as the caller gave it; name and flags are those the handle was opened
    // with; wal says whether the file is in WAL mode.
    CDatabase(sqlite3* handle, QString path, QByteArray name, int flags, bool wal);
    // Finalizes the kept statements and closes both connections.
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The shared connection; nullptr only when a reopen (see Checkpoint) could not open the file
    // again. It changes only in Checkpoint, under the turn: read it while holding Turns().
    sqlite3* Handle() const { return m_handle; }
    // The word file's path as OpenDatabase was given it.
    const QString& Path() const { return m_path; }
    // Taken before the connection's mutex by every call of the store, so that threads take
    // turns in the order they came.
    FairMutex& Turns() { return m_turns; }
    // Only while holding the connection's mutex.
    StatementCache& Statements() { return m_statements; }

    // The reading connection beside the shared one (its statements may only read), opened on first
    // use (and at once when Checkpoint reopens); nullptr when the file is not in WAL mode (a reader
    // there would hold writers off), when it cannot be opened, or while the log files are not those
    // at their paths (it would open another log, see OpenReader). Only while holding ReaderMutex().
    sqlite3* Reader();
    std::mutex& ReaderMutex() { return m_readerMutex; }

    // Did a commit of the calling thread leave the log long enough to copy into the file? Asked
    // while holding the connection's mutex, right after the commit.
    bool TakeCheckpointDue() { return m_bCheckpointDue.exchange(false); }
    // Copies the log into the file through the reader, so that the shared connection is not held
    // meanwhile. Called without holding the connection's mutex.
    void CheckpointApart();
    // CheckpointDatabase: copies the log into the file. Where the -wal or -shm file the connections
    // use is no longer the one at its path (someone removed it), reopens both connections, so that
    // what follows reaches the file that others see. Called without holding any of the store's locks.
    bool Checkpoint();

    // The identity (device and inode) of a file that SQLite opened.
    struct FileIdentity {
        bool known = false;
        quint64 dev = 0;
        quint64 ino = 0;
    };

private:
    static int OnCommit(void* self, sqlite3* db, const char* name, int logPages);
    // Notes which -wal and -shm files the shared connection has open.
    void RememberLogFiles();
    // Whether the log files at their paths are those the connections use: the first of the pair
    // says so, the second whether nobody has made files of their own there since ours went (what
    // our log holds may then still go into the file).
    std::pair<bool, bool> LogFilesInPlace() const;
    // A TRUNCATE checkpoint on the shared connection, never waiting; under its mutex.
    bool CheckpointHere();
    bool Reopen();
    // Closes both connections without the checkpoint and removal of the log files that the last close does.
    bool CloseWithoutRemoving();
    bool OpenAgain();
    void OpenReader();

    sqlite3* m_handle;
    QString m_path;
    QByteArray m_name;
    int m_nFlags;
    bool m_bWal;
    FairMutex m_turns;
    StatementCache m_statements;
    std::mutex m_readerMutex;
    sqlite3* m_reader = nullptr;
    bool m_bReaderTried = false;
    std::atomic<bool> m_bCheckpointDue { false };
    QByteArray m_walPath;
    QByteArray m_shmPath;
    FileIdentity m_wal;
    FileIdentity m_shm;
};

// A query's rows: one string per non-NULL column value, numbers as decimal text.
using ResultRow = QStringList;
using ResultTable = QList<ResultRow>;

// Opens (or creates) the database file, sets it up and runs the start-up statements in order.
// onStatementFailed is called once for each start-up statement that fails; the rest still run.
// Returns no connection (nullptr) when SQLite cannot open the file; CloseDatabase deletes it.
CDatabase* OpenDatabase(
    const QString& path, const QStringList& startupStatements, const std::function<void()>& onStatementFailed = {});

// Runs one changing statement in a transaction of its own, with the values bound in order to
// its "?" placeholders. Safe to call from several threads on one connection: the whole
// BEGIN, statement, COMMIT sequence holds the connection's mutex. A failed statement or commit
// is rolled back. Returns whether the change was committed; false also without a connection.
// When rowId is given and the change was committed, it receives the row id of the statement's
// last insert.
bool ExecSql(CDatabase* db, const QString& statement, const QStringList& values = {}, qint64* rowId = nullptr);

// One statement of a sequence that ExecSqlSteps runs: its text and the values bound to its "?".
struct SqlStep {
    QString statement;
    QStringList values;
};

// Runs the statements in order in one transaction of its own, holding the connection as ExecSql
// does: all are committed or none. A statement may use last_insert_rowid() of the one before.
// When rowId is given and the change was committed, it receives the row id of the first
// statement's insert. False without a connection.
bool ExecSqlSteps(CDatabase* db, std::span<const SqlStep> steps, qint64* rowId = nullptr);

// Runs a changing statement for a list of ids, all in one transaction of its own, holding the
// connection as ExecSql does. "%1" in the statement stands for the ids: it becomes a list of "?"
// placeholders, bound to the ids as integers, and the statement runs once for each batch of ids
// (at most 999 a batch, within any SQLite's limit of bound values). The text values are bound as
// ExecSql binds them, to the placeholders before the list. A statement whose "%1" takes one value
// ("id = %1") is given one id. A failure in any batch rolls back every batch. Returns whether the
// change was committed; false without a connection, true for an empty list, which runs nothing.
bool ExecSqlForIds(
    CDatabase* db, const QString& statement, std::span<const qint64> ids, const QStringList& values = {});

// Runs a query, reading columns 0 to columns-1 of every row. When at least one row comes,
// replaces the table's content with all rows and returns true; otherwise returns false and
// leaves the table as it was.
bool QuerySql(CDatabase* db, const QString& statement, int columns, ResultTable& table, const QStringList& values = {});

// The strings of one row as views, valid only while the call that receives them runs.
using ResultRowView = std::span<const QStringView>;

// Runs a query like QuerySql but hands each row to onRow as it comes, without building a table,
// for results of any size. onRow returns false to stop early. Returns whether any row came.
bool QueryRows(CDatabase* db, const QString& statement, int columns, const std::function<bool(ResultRowView)>& onRow,
    const QStringList& values = {});
// The same through the reading connection, so that a long read holds no other caller up: it
// sees what was committed when it began. Where the file is not in WAL mode it runs as QueryRows.
bool QueryRowsApart(CDatabase* db, const QString& statement, int columns,
    const std::function<bool(ResultRowView)>& onRow, const QStringList& values = {});

// Copies what the write-ahead log holds into the database file, so that the file alone has it.
// Never waits for another process. Returns whether every logged change reached the file.
// Where the log files were removed under the connection, reopens it (CDatabase::Checkpoint).
bool CheckpointDatabase(CDatabase* db);

// Closes the connection and deletes it (none is allowed); the last close also folds in and
// removes the log.
void CloseDatabase(CDatabase* db);
