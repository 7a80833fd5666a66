#pragma once

#include "FairMutex.h"
#include "StatementCache.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

class ChangeQueue;
struct sqlite3;

// How a change to the word file ended.
enum class WriteOutcome {
    Committed,
    Busy, // another process held the file (for as long as the caller would wait)
    Refused, // it failed for another reason: a file that cannot be written, a full disk, a missing table
};

// What every connection the store opens on a file is given before it is used: the functions of its own
// that the caller's statements call (the word search's like()). Run on the shared connection when the
// file is opened, on the reading connection beside it when that opens, and on both again whenever they
// are opened anew.
using ConnectionSetUp = std::function<void(sqlite3* connection)>;

// One open word file: the SQLite connection, the statements kept prepared on it, and a second
// connection beside it for long reads and checkpoints. OpenDatabase makes it and CloseDatabase deletes it; every
// store operation takes it.
class CDatabase {
public:
    // path is the file's path as the caller gave it; name and flags are those the handle was opened
    // with; wal says whether the file is in WAL mode; setUp (if any) has run on the handle already and
    // runs on every connection opened later.
    CDatabase(sqlite3* handle, QString path, QByteArray name, int flags, bool wal, ConnectionSetUp setUp = {});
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

    // Waiting for a file another process holds. A write never waits inside SQLite, which would hold the
    // turn and with it every other caller: it gives up at once, and the caller waits with WaitForFile,
    // holding none of the store's locks, and tries again.
    using WaitClock = std::chrono::steady_clock;
    // When a write that finds the file busy now gives up: the busy limit from now (a minute unless a
    // test sets another), or sooner once the program is ending (EndWaits).
    WaitClock::time_point WaitDeadline() const;
    void SetBusyLimit(std::chrono::milliseconds limit) { m_busyLimit = limit; }
    // Waits a moment, longer the higher attempt (0 for the first), but never past the deadline or the
    // end; false, at once, once either has passed.
    bool WaitForFile(WaitClock::time_point deadline, int attempt);
    // The program is ending: no wait goes beyond bound from now, those under way included.
    void EndWaits(std::chrono::milliseconds bound);
    // WaitClock::time_point::max() until EndWaits.
    WaitClock::time_point EndBy() const;
    // The pause before attempt (0 for the first) tries a busy file again.
    static std::chrono::milliseconds RetryPause(int attempt);

    // The changes made on the user-interface thread, which may not wait for the file (SubmitChange).
    ChangeQueue& Changes() { return *m_changes; }

    // What OpenDatabase could not set up because another process held the file: the switch to WAL
    // and the start-up statements from the first that found it busy on. The store's writer finishes
    // it (FinishSetUp) before any change queued after it.
    void DeferSetUp(bool wal, QStringList statements);
    WriteOutcome FinishSetUp();

    // A transaction that the store calls of a change join (TryChange): they run inside it, and whether
    // one found the file busy and the first failure's code are kept for it. Only for the thread that
    // holds the turn and opened it.
    bool JoinedHere() const { return m_joinOwner.load() == std::this_thread::get_id(); }
    struct Joined {
        bool busy = false;
        int code = 0;
        bool oneCall = false; // ChangeCalls::One
    };
    void OpenJoined();
    void CloseJoined();
    Joined& JoinedState() { return m_joined; }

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
    ConnectionSetUp m_setUp;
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
    std::atomic<std::thread::id> m_joinOwner {};
    Joined m_joined;
    std::atomic<std::chrono::milliseconds> m_busyLimit { std::chrono::minutes(1) };
    mutable std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;
    WaitClock::time_point m_endBy = WaitClock::time_point::max();
    bool m_bWalPending = false;
    QStringList m_pendingStatements;
    std::unique_ptr<ChangeQueue> m_changes;
};

// A query's rows: one string per non-NULL column value, numbers as decimal text.
using ResultRow = QStringList;
using ResultTable = QList<ResultRow>;

// Opens (or creates) the database file, sets it up and runs the start-up statements in order.
// onStatementFailed is called once for each start-up statement that fails; the rest still run.
// setUp runs on the connection before the start-up statements, and on every connection the store
// opens on the file later. Returns no connection (nullptr) when SQLite cannot open the file;
// CloseDatabase deletes it.
CDatabase* OpenDatabase(const QString& path, const QStringList& startupStatements,
    const std::function<void()>& onStatementFailed = {}, ConnectionSetUp setUp = {});

// Runs one changing statement in a transaction of its own, with the values bound in order to
// its "?" placeholders. Safe to call from several threads on one connection: the whole
// BEGIN, statement, COMMIT sequence holds the connection's mutex. A failed statement or commit
// is rolled back. Returns whether the change was committed; false also without a connection.
// When rowId is given and the change was committed, it receives the row id of the statement's
// last insert.
// While another process holds the file, waits (holding none of the store's locks) and tries again,
// up to the busy limit: not on the user-interface thread, whose changes go through SubmitChange.
// Called within a change of TryChange, it joins that change's transaction instead, and says whether
// its statement ran.
bool ExecSql(CDatabase* db, const QString& statement, const QStringList& values = {}, qint64* rowId = nullptr);

// One statement of a sequence that ExecSqlSteps runs: its text and the values bound to its "?".
struct SqlStep {
    QString statement;
    QStringList values;
};

// Runs the statements in order in one transaction of its own, holding the connection (and waiting for
// a busy file) as ExecSql does: all are committed or none. A statement may use last_insert_rowid() of
// the one before. When rowId is given and the change was committed, it receives the row id of the
// first statement's insert. False without a connection.
bool ExecSqlSteps(CDatabase* db, std::span<const SqlStep> steps, qint64* rowId = nullptr);

// Runs a changing statement for a list of ids, all in one transaction of its own, holding the
// connection (and waiting for a busy file) as ExecSql does. "%1" in the statement stands for the ids:
// it becomes a list of "?" placeholders, bound to the ids as integers, and the statement runs once for
// each batch of ids (at most 999 a batch, within any SQLite's limit of bound values). The text values
// are bound as ExecSql binds them, to the placeholders before the list. A statement whose "%1" takes
// one value ("id = %1") is given one id. A failure in any batch rolls back every batch. Returns whether the
// change was committed; false without a connection, true for an empty list, which runs nothing.
bool ExecSqlForIds(
    CDatabase* db, const QString& statement, std::span<const qint64> ids, const QStringList& values = {});

// How many store calls a change makes. Several: each call of several statements runs in a savepoint of
// its own, so that a call that fails takes back only its own part. One: the change is one store call,
// which needs no savepoint (SQLite would copy every page it changes aside first); a failed call then
// refuses the whole change, whatever change returns.
enum class ChangeCalls { Several, One };

// One try at a change: every store call that change makes (ExecSql, AddWord, a query...) runs in one
// transaction, committed when change returns true and none of them found the file busy, rolled back
// otherwise. Never waits for another process: Busy then, and nothing is changed. A store call whose
// failure change passes over (a missing table) leaves the rest to commit. error, when given, receives
// SQLite's words for a refusal. change may not submit changes.
WriteOutcome TryChange(CDatabase* db, const std::function<bool(CDatabase*)>& change, QString* error = nullptr,
    ChangeCalls calls = ChangeCalls::Several);
// Tries the change until it is committed or refused, waiting for a busy file between the tries as
// ExecSql does; Busy once the file has stayed busy for the busy limit (or the program is ending).
// error as for TryChange. Not on the user-interface thread.
WriteOutcome RunChange(CDatabase* db, const std::function<bool(CDatabase*)>& change, QString* error = nullptr,
    ChangeCalls calls = ChangeCalls::Several);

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

// How long the changes still queued get when the run ends: a short while, since the program must
// end within a second whatever state it is in.
inline constexpr std::chrono::milliseconds kEndOfRunWrites { 500 };

// The program is ending: the changes still queued are written if the file lets them within bound, and
// no write waits for a busy file beyond it (an import's included). None is allowed.
void EndWrites(CDatabase* db, std::chrono::milliseconds bound = kEndOfRunWrites);

// Closes the connection and deletes it (none is allowed); the last close also folds in and
// removes the log. The changes still queued get a short while first (EndWrites), and those the file
// did not take are reported as lost.
void CloseDatabase(CDatabase* db);
