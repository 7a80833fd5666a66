#include "Database.h"

#include "ChangeQueue.h"
#include "DescriptionLocks.h"
#include "StoreNumbers.h"

#include "platform/CodePage.h"

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// A read waits this long for a file another process is committing to. A write never waits inside
// SQLite (see CDatabase::WaitForFile).
constexpr int kBusyTimeoutMs = 5000;
// The shared connection's page cache, which grows only as far as the pages read need (never beyond
// the file): a write that touches more pages than the cache holds writes its pages to the log
// mid-transaction, and again once they change once more. 2 MiB (SQLite's default) made a move of
// 100,000 words between lists of a million-word file spend a third of its time so; 32 MiB holds the
// pages of such a move even where the list's words are spread over the whole file.
constexpr int kSharedCacheKiB = 32768;

// The first pause before a busy file is tried again, doubled after each try up to the longest.
constexpr std::chrono::milliseconds kFirstRetryPause { 2 };
constexpr std::chrono::milliseconds kLongestRetryPause { 100 };

// prepare_v2 already re-prepares on a schema change, so a query is run again only rarely;
// the bound keeps a file whose schema keeps changing from holding the caller forever.
constexpr int kMaxSchemaRetries = 8;

// SQLite's own mark for its automatic checkpoint.
constexpr int kCheckpointPages = 1000;

// Holds the connection's own (recursive) mutex, so that a sequence of calls by one thread is
// not interleaved with another thread's calls on the same connection. The turn comes first and is
// taken only here: one order for every caller. A call within a change's transaction (TryChange)
// already has the turn.
class ConnectionLock {
public:
    // The handle is read once the turn is held: a reopen changes it only while holding the turn.
    explicit ConnectionLock(CDatabase& database)
        : m_turn(database.Turns(), std::defer_lock)
    {
        if (!database.JoinedHere())
            m_turn.lock();
        m_mutex = database.Handle() ? sqlite3_db_mutex(database.Handle()) : nullptr;
        sqlite3_mutex_enter(m_mutex);
    }
    ~ConnectionLock() { sqlite3_mutex_leave(m_mutex); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    std::unique_lock<FairMutex> m_turn;
    sqlite3_mutex* m_mutex = nullptr;
};

// Another connection holds a lock that this statement needed.
bool IsBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QList<QByteArray> ToAnsi(const QStringList& values)
{
    QList<QByteArray> out;
    out.reserve(values.size());
    for (const QString& value : values)
        out.append(platform::WideToAnsi(value));
    return out;
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Prepares the whole text (anything after its first statement is ignored) and binds the values.
int Prepare(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& values, sqlite3_stmt*& stmt)
{
    stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt)
        return rc;
    BindTextValues(stmt, values);
    return SQLITE_OK;
}

// WAL keeps writers from blocking the reader and makes a commit cheap. NORMAL synchronisation
// is safe only with WAL; in the rollback journal it could corrupt the file at a power cut. busy, when
// given, says whether another process held the file, which the switch from the rollback journal
// must have to itself.
bool UseWriteAheadLog(sqlite3* db, bool* busy = nullptr)
{
    if (busy)
        *busy = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) != SQLITE_OK || !stmt)
        return false;
    bool wal = false;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        wal = mode && sqlite3_stricmp(mode, "wal") == 0;
    } else if (busy) {
        *busy = IsBusy(rc);
    }
    sqlite3_finalize(stmt);
    if (wal)
        Exec(db, "PRAGMA synchronous=NORMAL");
    return wal;
}

// Full auto-vacuum, set only where it is not in force: it takes effect only on a file without
// tables, and setting it again on a file that has it still writes the file's first page, so every
// start wrote to the log and waited for the disk twice. A file with incremental vacuum becomes
// full, as it always did.
void UseFullAutoVacuum(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    bool full = false;
    if (sqlite3_prepare_v2(db, "PRAGMA auto_vacuum", -1, &stmt, nullptr) == SQLITE_OK && stmt
        && sqlite3_step(stmt) == SQLITE_ROW)
        full = sqlite3_column_int(stmt, 0) == 1;
    sqlite3_finalize(stmt);
    if (!full)
        Exec(db, "PRAGMA auto_vacuum = 1");
}

// After page_size, which sets up a new file's cache anew.
void UseSharedCacheSize(sqlite3* db)
{
    Exec(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(kSharedCacheKiB)).constData());
}

bool Open(const QByteArray& name, int flags, sqlite3*& db)
{
    db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) == SQLITE_OK)
        return true;
    sqlite3_close(db);
    db = nullptr;
    return false;
}

// Does the file's header ask for a write-ahead log (read and write versions 2)? Read through the
// connection's own descriptor: a descriptor of ours closed on the file would once have dropped
// SQLite's locks on it, and no code but SQLite opens the word file.
bool IsWalFile(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    unsigned char header[20] = {};
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return false;
    return std::memcmp(header, "SQLite format 3\0", 16) == 0 && header[18] == 2 && header[19] == 2;
}

// Reading a WAL file needs its -shm file, which SQLite cannot make in a folder we cannot write.
bool CanRead(sqlite3* db)
{
    return Exec(db, "SELECT 1 FROM sqlite_master LIMIT 1");
}

// Opens a WAL file that can only be read. A log that holds changes must be read with the file,
// which SQLite can do where it finds or can make the -shm file. Otherwise the file alone holds every
// word, and opened as immutable SQLite reads it without any -shm or -wal file. Writes then fail as
// they do on any read-only file.
bool OpenReadOnlyWal(const QString& path, QByteArray& name, int& flags, sqlite3*& db)
{
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
        if (Open(name, flags, db) && CanRead(db))
            return true;
        sqlite3_close(db);
    }
    name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    return Open(name, flags, db);
}

CDatabase::FileIdentity IdentityOf(const QByteArray& path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return {};
    return { true, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino) };
}

enum class Place {
    Ours, // the file the connection opened (or we cannot tell)
    Gone, // no file at the path
    Other, // another file at the path: someone made it after ours went
};

Place PlaceOf(const QByteArray& path, const CDatabase::FileIdentity& opened)
{
    if (!opened.known)
        return Place::Ours;
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? Place::Gone : Place::Ours;
    return static_cast<quint64>(st.st_dev) == opened.dev && static_cast<quint64>(st.st_ino) == opened.ino
        ? Place::Ours
        : Place::Other;
}

// Lets the connection close without the checkpoint that the last close runs, which removes the
// -wal and -shm files at their paths.
void NoCheckpointOnClose(sqlite3* db)
{
    if (db)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

} // namespace

CDatabase::CDatabase(sqlite3* handle, QString path, QByteArray name, int flags, bool wal, ConnectionSetUp setUp)
    : m_handle(handle)
    , m_path(std::move(path))
    , m_name(std::move(name))
    , m_nFlags(flags)
    , m_bWal(wal)
    , m_setUp(std::move(setUp))
    , m_changes(std::make_unique<ChangeQueue>(*this))
{
    // In place of SQLite's automatic checkpoint, which would run inside the commit that crosses its
    // mark and hold the shared connection (and whoever waits for it) through the fsync.
    if (m_bWal)
        sqlite3_wal_hook(m_handle, &CDatabase::OnCommit, this);
    RememberLogFiles();
}

void CDatabase::RememberLogFiles()
{
    m_wal = {};
    m_shm = {};
    if (!m_bWal || !m_handle)
        return;
    const char* file = sqlite3_db_filename(m_handle, "main");
    if (!file || !*file)
        return;
    m_walPath = QByteArray(file) + "-wal";
    m_shmPath = QByteArray(file) + "-shm";
    // A connection opens (or makes) its log files at its first read.
    CanRead(m_handle);
    m_wal = IdentityOf(m_walPath);
    m_shm = IdentityOf(m_shmPath);
}

std::pair<bool, bool> CDatabase::LogFilesInPlace() const
{
    if (!m_bWal)
        return { true, true };
    const Place wal = PlaceOf(m_walPath, m_wal);
    const Place shm = PlaceOf(m_shmPath, m_shm);
    // Whoever opens the word file after our files went makes the missing ones anew.
    return { wal == Place::Ours && shm == Place::Ours, wal != Place::Other && shm != Place::Other };
}

bool CDatabase::CheckpointHere()
{
    sqlite3_busy_timeout(m_handle, 0);
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    sqlite3_busy_timeout(m_handle, kBusyTimeoutMs);
    // Outside WAL mode both counts are -1: the file already holds everything.
    return rc == SQLITE_OK && logFrames == copiedFrames;
}

bool CDatabase::Checkpoint()
{
    {
        // TRUNCATE copies everything into the file and empties the log, so that a log left behind by
        // a program that dies (with the X server at logout, say) holds nothing to replay onto a file
        // someone has copied in its place. It waits for readers only through the busy handler, which
        // is off for this call: the user-interface thread never sleeps here. A second running copy
        // reading at that moment leaves the log for the next checkpoint. The connection's mutex keeps
        // the import worker from writing while the handler is off.
        ConnectionLock lock(*this);
        if (m_handle && LogFilesInPlace().first)
            return CheckpointHere();
    }
    return Reopen();
}

bool CDatabase::Reopen()
{
    // Lock order: the reader's mutex, then the turn. A search holds the reader for as long as it
    // reads (seconds for a million words); the user-interface thread does not wait for it, and the
    // next checkpoint tries again.
    std::unique_lock reading(m_readerMutex, std::try_to_lock);
    if (!reading.owns_lock())
        return false;
    // The turn alone keeps every other call of the store out: the connection's mutex goes with the
    // connection when it closes.
    const std::lock_guard turn(m_turns);
    bool kept = true;
    if (m_handle) {
        sqlite3_mutex* mutex = sqlite3_db_mutex(m_handle);
        sqlite3_mutex_enter(mutex);
        const auto [inPlace, sound] = LogFilesInPlace();
        // Another thread may have reopened meanwhile.
        if (inPlace) {
            const bool done = CheckpointHere();
            sqlite3_mutex_leave(mutex);
            return done;
        }
        // While nobody has opened the word file since our log went, what the log holds can still go
        // into the file. Once another log has begun beside it, copying ours in would mix two
        // histories of its pages: ours is given up, and the file stays sound.
        if (sound && !CheckpointHere()) {
            // A reader that had the old files open before they went holds the log back; the next
            // checkpoint tries again.
            sqlite3_mutex_leave(mutex);
            return false;
        }
        kept = sound;
        sqlite3_mutex_leave(mutex);
        if (!CloseWithoutRemoving())
            return false;
    }
    return OpenAgain() && kept;
}

bool CDatabase::CloseWithoutRemoving()
{
    // Every connection of the process on the file must close, or SQLite would hand the new one the
    // old -shm file's memory.
    NoCheckpointOnClose(m_reader);
    sqlite3_close(m_reader);
    m_reader = nullptr;
    m_bReaderTried = false;
    m_statements.Clear();
    NoCheckpointOnClose(m_handle);
    if (sqlite3_close(m_handle) != SQLITE_OK)
        return false;
    m_handle = nullptr;
    return true;
}

bool CDatabase::OpenAgain()
{
    sqlite3* db = nullptr;
    if (!Open(m_name, m_nFlags, db))
        return false;
    UseSharedCacheSize(db);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_bWal = UseWriteAheadLog(db);
    if (m_setUp)
        m_setUp(db);
    m_handle = db;
    if (m_bWal)
        sqlite3_wal_hook(m_handle, &CDatabase::OnCommit, this);
    RememberLogFiles();
    // Right away, while the files are those the shared connection has just opened.
    m_bReaderTried = true;
    OpenReader();
    return true;
}

int CDatabase::OnCommit(void* self, sqlite3*, const char*, int logPages)
{
    if (logPages >= kCheckpointPages)
        static_cast<CDatabase*>(self)->m_bCheckpointDue = true;
    return SQLITE_OK;
}

void CDatabase::CheckpointApart()
{
    std::unique_lock reading(m_readerMutex, std::try_to_lock);
    if (!reading.owns_lock()) {
        // A search is reading, and its snapshot holds the log back anyway: the next commit tries again.
        m_bCheckpointDue = true;
        return;
    }
    if (sqlite3* reader = Reader()) {
        sqlite3_wal_checkpoint_v2(reader, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    ConnectionLock lock(*this);
    if (m_handle)
        sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

CDatabase::~CDatabase()
{
    // What is still queued gets its short while before the connection goes.
    EndWaits(kEndOfRunWrites);
    m_changes->Finish();

    // The last close folds the log into the file and removes the -wal and -shm files at their
    // paths. Where they are no longer ours, that would remove another's: what our log holds goes
    // into the file first where that is still sound (see Reopen), and the close removes nothing.
    if (m_handle && m_bWal) {
        if (const auto [inPlace, sound] = LogFilesInPlace(); !inPlace) {
            if (sound)
                CheckpointHere();
            NoCheckpointOnClose(m_reader);
            NoCheckpointOnClose(m_handle);
        }
    }
    // The reader first: the last connection to close folds the log into the file.
    sqlite3_close(m_reader);
    // A connection with statements left open would not close.
    m_statements.Clear();
    sqlite3_close(m_handle);
}

CDatabase::WaitClock::time_point CDatabase::WaitDeadline() const
{
    const WaitClock::time_point limit = WaitClock::now() + m_busyLimit.load();
    return std::min(limit, EndBy());
}

CDatabase::WaitClock::time_point CDatabase::EndBy() const
{
    const std::lock_guard lock(m_waitMutex);
    return m_endBy;
}

std::chrono::milliseconds CDatabase::RetryPause(int attempt)
{
    std::chrono::milliseconds pause = kFirstRetryPause;
    for (int i = 0; i < attempt && pause < kLongestRetryPause; ++i)
        pause *= 2;
    return std::min(pause, kLongestRetryPause);
}

bool CDatabase::WaitForFile(WaitClock::time_point deadline, int attempt)
{
    std::unique_lock lock(m_waitMutex);
    const WaitClock::time_point now = WaitClock::now();
    const WaitClock::time_point last = std::min(deadline, m_endBy);
    if (now >= last)
        return false;
    // EndWaits wakes it early; the next try then finds the end nearer.
    const WaitClock::time_point endBy = m_endBy;
    m_waitChanged.wait_until(
        lock, std::min(last, now + RetryPause(attempt)), [this, endBy] { return m_endBy != endBy; });
    return true;
}

void CDatabase::EndWaits(std::chrono::milliseconds bound)
{
    {
        const std::lock_guard lock(m_waitMutex);
        m_endBy = std::min(m_endBy, WaitClock::now() + bound);
    }
    m_waitChanged.notify_all();
    m_changes->Wake();
}

void CDatabase::OpenJoined()
{
    m_joined = {};
    m_joinOwner = std::this_thread::get_id();
}

void CDatabase::CloseJoined()
{
    m_joinOwner = std::thread::id();
}

void CDatabase::DeferSetUp(bool wal, QStringList statements)
{
    m_bWalPending = wal;
    m_pendingStatements = std::move(statements);
    if (m_bWalPending || !m_pendingStatements.isEmpty())
        m_changes->QueueSetUp();
}

WriteOutcome CDatabase::FinishSetUp()
{
    // The switch to WAL changes what the reader and the checkpoints do, which read m_bWal under the
    // reader's mutex or the turn: both are held. Lock order: the reader's mutex, then the turn.
    const std::lock_guard reading(m_readerMutex);
    ConnectionLock lock(*this);
    if (!m_handle)
        return WriteOutcome::Refused;
    sqlite3_busy_timeout(m_handle, 0);
    WriteOutcome outcome = WriteOutcome::Committed;
    if (m_bWalPending) {
        bool busy = false;
        const bool wal = UseWriteAheadLog(m_handle, &busy);
        if (busy) {
            outcome = WriteOutcome::Busy;
        } else {
            m_bWalPending = false;
            if (wal && !m_bWal) {
                m_bWal = true;
                sqlite3_wal_hook(m_handle, &CDatabase::OnCommit, this);
                RememberLogFiles();
            }
        }
    }
    while (outcome == WriteOutcome::Committed && !m_pendingStatements.isEmpty()) {
        // A statement that fails otherwise is passed over, as a table the file cannot take is at the start.
        if (sqlite3_exec(
                m_handle, platform::WideToAnsi(m_pendingStatements.first()).constData(), nullptr, nullptr, nullptr)
                != SQLITE_OK
            && IsBusy(sqlite3_extended_errcode(m_handle)))
            outcome = WriteOutcome::Busy;
        else
            m_pendingStatements.removeFirst();
    }
    sqlite3_busy_timeout(m_handle, kBusyTimeoutMs);
    return outcome;
}

sqlite3* CDatabase::Reader()
{
    // Not while the log files are not those at their paths: see OpenReader.
    if (!m_bReaderTried && m_bWal && m_handle && LogFilesInPlace().first) {
        m_bReaderTried = true;
        OpenReader();
    }
    return m_reader;
}

void CDatabase::OpenReader()
{
    if (!m_bWal || !m_handle)
        return;
    // Opened for writing only so that it can checkpoint; its statements may not write. One thread at a
    // time uses it, under ReaderMutex(), so SQLite need not take a mutex of its own in every call: a
    // search makes nine calls a row.
    const int flags = (m_nFlags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX)) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_name.constData(), &m_reader, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(m_reader);
        m_reader = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_reader, kBusyTimeoutMs);
    Exec(m_reader, "PRAGMA query_only = 1");
    // A connection opens the -wal file at its path when it first reads (and would not checkpoint
    // before), but maps the -shm file's memory that the process's other connections have mapped.
    // Should the log files have gone since the shared connection opened them, the reader would read
    // another log against that index: it is not used then.
    CanRead(m_reader);
    if (!LogFilesInPlace().first) {
        NoCheckpointOnClose(m_reader);
        sqlite3_close(m_reader);
        m_reader = nullptr;
        return;
    }
    // Searches run here, and must match as they do on the shared connection.
    if (m_setUp)
        m_setUp(m_reader);
}

CDatabase* OpenDatabase(const QString& path, const QStringList& startupStatements,
    const std::function<void()>& onStatementFailed, ConnectionSetUp setUp)
{
    // The connection is shared by two threads; a library built without mutexes cannot serialise them.
    if (sqlite3_threadsafe() == 0)
        return nullptr;
    // Before the first connection opens: no descriptor closed elsewhere in the process may drop
    // the locks SQLite holds on the word file.
    UseDescriptionLocks();

    QByteArray file = path.toUtf8();
    // This SQLite reads names starting with "file:" as URIs; a plain file name must stay one.
    if (file.startsWith("file:"))
        file.prepend("./");

    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (!Open(file, flags, db))
        return nullptr;
    // A WAL file that we cannot write (or whose folder we cannot write) is read without the -shm
    // and -wal files it would need; a read-only file here would otherwise get them, and they would
    // stay behind.
    if (IsWalFile(db) && (sqlite3_db_readonly(db, "main") == 1 || !CanRead(db))) {
        sqlite3_close(db);
        if (!OpenReadOnlyWal(path, file, flags, db))
            return nullptr;
    }
    // Nobody else has the connection yet.
    if (setUp)
        setUp(db);
    // The start waits for no other process: what a busy file does not let it do now (the switch to
    // WAL, a table to create) the store's writer does as soon as the file is free.
    sqlite3_busy_timeout(db, 0);

    // page_size and auto_vacuum take effect only on a file without tables, and only if they come
    // before the switch to WAL, which writes the file's first page.
    Exec(db, "PRAGMA page_size = 1024");
    UseFullAutoVacuum(db);
    UseSharedCacheSize(db);
    bool walBusy = false;
    const bool wal = UseWriteAheadLog(db, &walBusy);

    QStringList deferred;
    for (const QString& statement : startupStatements) {
        // Once one found the file busy, the others wait behind it, in their order.
        if (!deferred.isEmpty()) {
            deferred.append(statement);
            continue;
        }
        if (Exec(db, platform::WideToAnsi(statement).constData()))
            continue;
        if (IsBusy(sqlite3_extended_errcode(db)))
            deferred.append(statement);
        else if (onStatementFailed)
            onStatementFailed();
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    auto* database = new CDatabase(db, path, file, flags, wal, std::move(setUp));
    database->DeferSetUp(walBusy, deferred);
    return database;
}

namespace {

// The code SQLite gave for the last call on the connection, or a code of its own where it gave none.
int FailureCode(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db);
    return code == SQLITE_OK ? SQLITE_ERROR : code;
}

struct Attempt {
    WriteOutcome outcome = WriteOutcome::Refused;
    int code = SQLITE_OK; // of the failure
};

// One try: runs change(db, cache), which returns SQLITE_OK or the code of its failure, between BEGIN
// and COMMIT, holding the turn and the connection's mutex for the whole sequence, so that no other
// thread's statement lands inside the transaction; the store calls a change makes join it. Whatever
// did not commit is rolled back. The busy handler is off: a lock another process holds makes it Busy
// at once, rather than hold every other caller of the store while it waited. A checkpoint the commit
// made due runs after the connection is free.
template <class Change> Attempt TryTransaction(CDatabase& database, Change&& change, bool oneCall = false)
{
    Attempt attempt;
    bool checkpointDue = false;
    {
        ConnectionLock lock(database);
        // Read only with the turn: a reopen after the log files were removed replaces the handle.
        sqlite3* db = database.Handle();
        if (!db)
            return { WriteOutcome::Refused, SQLITE_CANTOPEN };
        StatementCache& cache = database.Statements();
        sqlite3_busy_timeout(db, 0);
        database.OpenJoined();
        database.JoinedState().oneCall = oneCall;
        const CDatabase::Joined& joined = database.JoinedState();
        if (!cache.Run(db, "BEGIN")) {
            attempt.code = FailureCode(db);
        } else if (const int rc = change(db, cache); rc != SQLITE_OK) {
            attempt.code = joined.code != SQLITE_OK ? joined.code : rc;
        } else if (joined.oneCall && joined.code != SQLITE_OK) {
            // The call ran without a savepoint: what it did before it failed cannot be told apart.
            attempt.code = joined.code;
        } else if (sqlite3_get_autocommit(db)) {
            // SQLite ended the transaction itself (a full disk, an I/O error) inside a store call the
            // change passed over.
            attempt.code = joined.code != SQLITE_OK ? joined.code : SQLITE_ABORT;
        } else if (!joined.busy) {
            if (cache.Run(db, "COMMIT"))
                attempt.outcome = WriteOutcome::Committed;
            else
                attempt.code = FailureCode(db);
        }
        if (attempt.outcome != WriteOutcome::Committed) {
            if (joined.busy || IsBusy(attempt.code))
                attempt.outcome = WriteOutcome::Busy;
            // A failed COMMIT (busy, deferred constraint) leaves the transaction open; nothing may stay
            // half done for the next caller to commit by accident.
            if (!sqlite3_get_autocommit(db))
                Exec(db, "ROLLBACK");
        }
        database.CloseJoined();
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        checkpointDue = database.TakeCheckpointDue();
    }
    if (checkpointDue)
        database.CheckpointApart();
    return attempt;
}

// Runs change inside the transaction of the change this thread is trying: several statements in a
// savepoint, so that they are all done or none, as in a transaction of their own.
template <class Change> bool InJoined(CDatabase& database, bool several, Change&& change)
{
    ConnectionLock lock(database);
    sqlite3* db = database.Handle();
    CDatabase::Joined& joined = database.JoinedState();
    const auto note = [&joined](int code) {
        joined.busy = joined.busy || IsBusy(code);
        if (joined.code == SQLITE_OK)
            joined.code = code;
    };
    // SQLite may have ended the change's transaction itself (a full disk, an I/O error): nothing more
    // of the change may run, since it would be committed on its own while the change is refused.
    if (sqlite3_get_autocommit(db)) {
        note(SQLITE_ABORT);
        return false;
    }
    StatementCache& cache = database.Statements();
    const bool savepoint = several && !joined.oneCall;
    if (savepoint && !cache.Run(db, "SAVEPOINT joined")) {
        note(FailureCode(db));
        return false;
    }
    const int rc = change(db, cache);
    if (rc != SQLITE_OK)
        note(rc);
    if (savepoint && !sqlite3_get_autocommit(db)) {
        if (rc != SQLITE_OK)
            cache.Run(db, "ROLLBACK TO joined");
        cache.Run(db, "RELEASE joined");
    }
    return rc == SQLITE_OK;
}

// Runs change(db, cache) in a transaction of its own (or, within a change, in that change's), waiting
// for a file another process holds between the tries, holding none of the store's locks, up to the
// busy limit. several: change may run more than one statement. Returns whether it was committed.
template <class Change> bool InTransaction(CDatabase& database, bool several, Change&& change)
{
    if (database.JoinedHere())
        return InJoined(database, several, change);
    const CDatabase::WaitClock::time_point deadline = database.WaitDeadline();
    for (int attempt = 0;; ++attempt) {
        const Attempt tried = TryTransaction(database, change);
        if (tried.outcome != WriteOutcome::Busy)
            return tried.outcome == WriteOutcome::Committed;
        if (!database.WaitForFile(deadline, attempt))
            return false;
    }
}

// Ids bound in one run of a statement: within SQLite's smallest default limit of bound values
// (999), and as fast per id as larger batches (a million ids deleted or reset alike with 100, 1000 or
// 32766 a batch), while a list pasted into the text took half as long again.
constexpr int kIdBatch = 999;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using PreparedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The statement with n "?" in place of its "%1", prepared; empty when it does not prepare.
PreparedStatement PrepareForIds(sqlite3* db, const QString& statement, size_t n)
{
    const QByteArray sql = platform::WideToAnsi(statement.arg(store::Placeholders(n)));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return {};
    return PreparedStatement(stmt);
}

} // namespace

bool ExecSql(CDatabase* database, const QString& statement, const QStringList& values, qint64* rowId)
{
    if (!database)
        return false;
    const QByteArray sql = platform::WideToAnsi(statement);
    const QList<QByteArray> bound = ToAnsi(values);

    sqlite3_int64 lastRowId = 0;
    // A text without values may hold several statements.
    const bool committed = InTransaction(*database, values.isEmpty(), [&](sqlite3* db, StatementCache& cache) {
        const bool done = values.isEmpty() ? Exec(db, sql.constData()) : cache.Run(db, sql, bound);
        lastRowId = sqlite3_last_insert_rowid(db);
        return done ? SQLITE_OK : FailureCode(db);
    });
    if (committed && rowId)
        *rowId = lastRowId;
    return committed;
}

bool ExecSqlSteps(CDatabase* database, std::span<const SqlStep> steps, qint64* rowId)
{
    if (!database)
        return false;
    std::vector<std::pair<QByteArray, QList<QByteArray>>> statements;
    statements.reserve(steps.size());
    for (const SqlStep& step : steps)
        statements.emplace_back(platform::WideToAnsi(step.statement), ToAnsi(step.values));

    sqlite3_int64 firstRowId = 0;
    const bool committed = InTransaction(*database, statements.size() > 1, [&](sqlite3* db, StatementCache& cache) {
        for (size_t i = 0; i < statements.size(); ++i) {
            if (!cache.Run(db, statements[i].first, statements[i].second))
                return FailureCode(db);
            if (i == 0)
                firstRowId = sqlite3_last_insert_rowid(db);
        }
        return SQLITE_OK;
    });
    if (committed && rowId)
        *rowId = firstRowId;
    return committed;
}

bool ExecSqlForIds(
    CDatabase* database, const QString& statement, std::span<const qint64> ids, const QStringList& values)
{
    if (!database)
        return false;
    if (ids.empty())
        return true;
    const QList<QByteArray> bound = ToAnsi(values);
    const int first = static_cast<int>(bound.size()) + 1;
    // In id order, so that each batch touches neighbouring pages of the table and its indexes: ticked
    // words come in the order the editor lists them, and batches scattered over the file cost several
    // times as much once the pages they touch no longer fit in the cache.
    std::vector<qint64> ordered(ids.begin(), ids.end());
    std::sort(ordered.begin(), ordered.end());

    return InTransaction(*database, true, [&](sqlite3* db, StatementCache&) {
        const int room = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) - static_cast<int>(bound.size());
        if (room < 1)
            return SQLITE_RANGE;
        const size_t batch = static_cast<size_t>(std::min(room, kIdBatch));
        // Every batch but the last has the same size and reuses one statement.
        PreparedStatement full;
        for (size_t begin = 0; begin < ordered.size(); begin += batch) {
            const size_t n = std::min(batch, ordered.size() - begin);
            PreparedStatement once;
            PreparedStatement& stmt = n == batch ? full : once;
            if (!stmt && !(stmt = PrepareForIds(db, statement, n)))
                return FailureCode(db);
            BindTextValues(stmt.get(), bound);
            for (size_t i = 0; i < n; ++i)
                sqlite3_bind_int64(stmt.get(), first + static_cast<int>(i), ordered[begin + i]);
            int rc;
            do {
                rc = sqlite3_step(stmt.get());
            } while (rc == SQLITE_ROW);
            sqlite3_reset(stmt.get());
            if (rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_OK;
    });
}

WriteOutcome TryChange(
    CDatabase* database, const std::function<bool(CDatabase*)>& change, QString* error, ChangeCalls calls)
{
    if (!database)
        return WriteOutcome::Refused;
    const Attempt tried = TryTransaction(
        *database, [&](sqlite3* db, StatementCache&) { return change(database) ? SQLITE_OK : FailureCode(db); },
        calls == ChangeCalls::One);
    if (error && tried.outcome == WriteOutcome::Refused)
        *error = QString::fromUtf8(sqlite3_errstr(tried.code));
    return tried.outcome;
}

WriteOutcome RunChange(
    CDatabase* database, const std::function<bool(CDatabase*)>& change, QString* error, ChangeCalls calls)
{
    if (!database)
        return WriteOutcome::Refused;
    const CDatabase::WaitClock::time_point deadline = database->WaitDeadline();
    for (int attempt = 0;; ++attempt) {
        const WriteOutcome outcome = TryChange(database, change, error, calls);
        if (outcome != WriteOutcome::Busy || !database->WaitForFile(deadline, attempt))
            return outcome;
    }
}

void EndWrites(CDatabase* database, std::chrono::milliseconds bound)
{
    if (database)
        database->EndWaits(bound);
}

namespace {

// Steps through the rows of a statement that has just delivered its first row, decoding the
// first n columns of each into one reused buffer. NULL columns are left out; text and BLOBs alike
// end at their first zero byte; numbers read as SQLite writes them. Stops when onRow returns false.
template <class OnRow> void ReadRows(sqlite3_stmt* stmt, int n, OnRow&& onRow)
{
    // A row's texts lie one after another in units; the views are made once all are in, since the
    // buffer may move while it grows.
    std::vector<char16_t> units(256);
    qsizetype used = 0;
    const auto room = [&units, &used](qsizetype count) {
        if (static_cast<size_t>(used + count) > units.size())
            units.resize(std::max(units.size() * 2, static_cast<size_t>(used + count)));
        return units.data() + used;
    };
    QString scratch;
    std::vector<qsizetype> ends;
    std::vector<QStringView> views;
    do {
        used = 0;
        ends.clear();
        for (int i = 0; i < n; ++i) {
            const int type = sqlite3_column_type(stmt, i);
            if (type == SQLITE_NULL)
                continue;
            if (type == SQLITE_INTEGER) {
                // The decimal text SQLite would give, without its conversion of the value in place.
                const sqlite3_int64 value = sqlite3_column_int64(stmt, i);
                char16_t digits[20];
                char16_t* first = std::end(digits);
                auto magnitude
                    = value < 0 ? 0 - static_cast<sqlite3_uint64>(value) : static_cast<sqlite3_uint64>(value);
                do {
                    *--first = static_cast<char16_t>(u'0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
                if (value < 0)
                    *--first = u'-';
                const auto length = static_cast<qsizetype>(std::end(digits) - first);
                std::copy(first, std::end(digits), room(length));
                used += length;
                ends.push_back(used);
                continue;
            }
            // No text where SQLite could not make one; a text it gives ends in a zero byte.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            if (!text)
                continue;
            const auto length = static_cast<qsizetype>(std::strlen(text));
            qsizetype converted = platform::TryAnsiToWide(text, length, room(length));
            if (converted < 0) {
                scratch.resize(0);
                platform::AppendAnsiToWide(text, length, scratch);
                converted = scratch.size();
                std::copy(scratch.utf16(), scratch.utf16() + converted, room(converted));
            }
            used += converted;
            ends.push_back(used);
        }
        views.clear();
        qsizetype begin = 0;
        for (const qsizetype end : ends) {
            views.emplace_back(units.data() + begin, end - begin);
            begin = end;
        }
        if (!onRow(ResultRowView(views)))
            return;
    } while (sqlite3_step(stmt) == SQLITE_ROW);
}

// Prepares and binds a query and steps to its first row; nullptr (with the statement finalized)
// when it does not prepare or delivers no row.
sqlite3_stmt* FirstRow(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& bound)
{
    sqlite3_stmt* stmt = nullptr;
    if (Prepare(db, sql, bound, stmt) != SQLITE_OK || !stmt)
        return nullptr;
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// The connection a query reads through.
enum class ReadThrough {
    Shared, // the shared connection, in its turn
    Reader, // the reading connection beside it, where the file has one; the shared one otherwise
};

// The one way every query runs: on the connection chosen, its first columns of each row decoded
// (ReadRows) and handed to onRow. Where the schema changed under the statement as it finished,
// restart (if given) is told and the whole query runs again, from its first row. Returns whether any
// row came.
template <class OnRow>
bool RunQuery(CDatabase* database, ReadThrough through, const QString& statement, int columns,
    const QStringList& values, OnRow&& onRow, const std::function<void()>& restart = {})
{
    if (!database)
        return false;
    const QByteArray sql = platform::WideToAnsi(statement);
    const QList<QByteArray> bound = ToAnsi(values);

    // Lock order: the reader's mutex, then the turn and the connection's mutex.
    std::unique_lock<std::mutex> reading;
    sqlite3* db = nullptr;
    if (through == ReadThrough::Reader) {
        reading = std::unique_lock(database->ReaderMutex());
        db = database->Reader();
    }
    std::optional<ConnectionLock> lock;
    if (!db) {
        lock.emplace(*database);
        db = database->Handle();
        if (!db)
            return false;
    }
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt* stmt = FirstRow(db, sql, bound);
        if (!stmt)
            return false;
        ReadRows(stmt, std::min(columns, sqlite3_column_count(stmt)), onRow);
        if (sqlite3_finalize(stmt) == SQLITE_SCHEMA && restart && attempt < kMaxSchemaRetries) {
            restart();
            continue;
        }
        return true;
    }
}

} // namespace

bool QuerySql(CDatabase* database, const QString& statement, int columns, ResultTable& table, const QStringList& values)
{
    // Read into a table of our own, so that the caller's stays as it was unless rows came.
    ResultTable rows;
    const bool any = RunQuery(
        database, ReadThrough::Shared, statement, columns, values,
        [&rows](ResultRowView view) {
            ResultRow row;
            row.reserve(static_cast<qsizetype>(view.size()));
            for (const QStringView text : view)
                row.append(text.toString());
            rows.append(std::move(row));
            return true;
        },
        [&rows] { rows.clear(); });
    if (any)
        table = std::move(rows);
    return any;
}

bool QueryRows(CDatabase* database, const QString& statement, int columns,
    const std::function<bool(ResultRowView)>& onRow, const QStringList& values)
{
    // No rerun on a schema change here: the rows already handed on cannot be taken back, and
    // prepare_v2 re-prepares by itself before the first row.
    return RunQuery(database, ReadThrough::Shared, statement, columns, values, onRow);
}

bool QueryRowsApart(CDatabase* database, const QString& statement, int columns,
    const std::function<bool(ResultRowView)>& onRow, const QStringList& values)
{
    return RunQuery(database, ReadThrough::Reader, statement, columns, values, onRow);
}

bool CheckpointDatabase(CDatabase* database)
{
    return database && database->Checkpoint();
}

void CloseDatabase(CDatabase* db)
{
    delete db;
}
