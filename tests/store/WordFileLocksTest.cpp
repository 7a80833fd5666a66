#include "StoreTestSupport.h"

#include "store/DescriptionLocks.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The locks SQLite holds on the word file and its -shm file are held by one open file description
// of the store's own per file (DescriptionLocks): code of the process that opens and closes the
// files drops none of them, other processes' locks and ours still exclude each other, and several
// connections of the process share them as SQLite expects. Other processes are lexibell_peer
// (tests/support/WordFilePeer.cpp), plain SQLite with the usual per-process locks.
namespace {

// SQLite's lock bytes: the database file's shared range, the -shm file's write lock and its
// "dead man switch", which every process using the -shm file holds a read lock on.
constexpr qint64 kSharedFirst = 0x40000000LL + 2;
constexpr qint64 kSharedSize = 510;
constexpr qint64 kShmWriteLock = 120;
constexpr qint64 kShmDeadMan = 128;

const QString kSchema = QStringLiteral("CREATE TABLE IF NOT EXISTS table_words(id INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT,Word TEXT,Meaning TEXT,CountRight INTEGER);");

QString Peer(const QStringList& args)
{
    QProcess peer;
    peer.start(QStringLiteral(LEXIBELL_PEER), args);
    if (!peer.waitForFinished(30000)) {
        peer.kill();
        peer.waitForFinished();
        return QStringLiteral("<hung>");
    }
    return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
}

QString PeerLock(const QString& file, qint64 start, qint64 length, char type)
{
    return Peer(
        { QStringLiteral("lock"), file, QString::number(start), QString::number(length), QString(QChar(type)) });
}

CDatabase::FileIdentity Identity(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { true, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino) };
}

bool Same(const CDatabase::FileIdentity& a, const CDatabase::FileIdentity& b)
{
    return a.known && b.known && a.dev == b.dev && a.ino == b.ino;
}

// What other code of the process does to a file it lists: opens it, reads a little, closes it.
void OpenAndClose(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    file.read(64);
    file.close();
    // A MIME look-up by content opens the file the same way.
    QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
}

class WordFileLocks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_store_locks";
            static char* argv[] = { name, nullptr };
            s_app = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(UseDescriptionLocks());
    }
    static void TearDownTestSuite() { s_app.reset(); }

    void TearDown() override
    {
        // Every description of the layer goes with the last connection of its file.
        EXPECT_EQ(LockDescriptionCount(), 0);
    }

    CDatabase* Open() { return OpenDatabase(m_file, { kSchema }); }
    QString Count() const
    {
        return Peer({ QStringLiteral("scalar"), m_file, QStringLiteral("SELECT count(*) FROM table_words") });
    }
    QString Wal() const { return m_file + QStringLiteral("-wal"); }
    QString Shm() const { return m_file + QStringLiteral("-shm"); }

    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("WordsBase.dtb"));
    static inline std::unique_ptr<QCoreApplication> s_app;
};

// What the test relies on: a process's own POSIX lock goes when any of its descriptors of the
// file closes. Without the layer the word file's locks went the same way.
TEST_F(WordFileLocks, PlainProcessLockGoesWithAnyCloseOfTheFile)
{
    const QString path = m_dir.filePath(QStringLiteral("plain"));
    QFile make(path);
    ASSERT_TRUE(make.open(QIODevice::WriteOnly));
    make.write("x");
    make.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    EXPECT_EQ(PeerLock(path, 0, 1, 'r'), QStringLiteral("held"));
    OpenAndClose(path);
    EXPECT_EQ(PeerLock(path, 0, 1, 'r'), QStringLiteral("free"));
    ::close(fd);
}

// A write transaction is open; the process opens and closes the word file, its -shm and its -wal
// file, as a file dialog listing the folder does; another process opens and closes the word file.
// The other process can take none of the locks, and removes nothing.
TEST_F(WordFileLocks, LocksOfTheStoreSurviveOtherDescriptorsOfTheFiles)
{
    CDatabase* db = Open();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(ExecSql(db, kInsertWord, { QStringLiteral("cat"), QStringLiteral("chat"), QStringLiteral("0") }));
    ASSERT_TRUE(RawExec(db, "BEGIN IMMEDIATE"));
    ASSERT_TRUE(RawExec(db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('dog','chien',0)"));
    const CDatabase::FileIdentity wal = Identity(Wal());
    const CDatabase::FileIdentity shm = Identity(Shm());

    for (const QString& path : { m_file, Shm(), Wal() })
        OpenAndClose(path);

    EXPECT_EQ(PeerLock(m_file, kSharedFirst, kSharedSize, 'w'), QStringLiteral("held"));
    EXPECT_EQ(PeerLock(Shm(), kShmWriteLock, 1, 'w'), QStringLiteral("held"));
    EXPECT_EQ(PeerLock(Shm(), kShmDeadMan, 1, 'w'), QStringLiteral("held"));
    // The other process cannot write meanwhile.
    EXPECT_TRUE(Peer({ QStringLiteral("exec"), m_file,
                         QStringLiteral("PRAGMA busy_timeout=0; INSERT INTO table_words(Word) VALUES('x')") })
                    .startsWith(QStringLiteral("<error>")));
    EXPECT_EQ(Peer({ QStringLiteral("touch"), m_file }), QStringLiteral("ok"));
    EXPECT_TRUE(Same(Identity(Wal()), wal));
    EXPECT_TRUE(Same(Identity(Shm()), shm));

    ASSERT_TRUE(RawExec(db, "COMMIT"));
    EXPECT_EQ(Count(), QStringLiteral("2"));
    // The peer's reads left our read lock in place as well.
    OpenAndClose(m_file);
    EXPECT_EQ(PeerLock(m_file, kSharedFirst, kSharedSize, 'w'), QStringLiteral("held"));
    CloseDatabase(db);
    EXPECT_FALSE(QFile::exists(Wal()));
    EXPECT_FALSE(QFile::exists(Shm()));
    EXPECT_EQ(PeerLock(m_file, 0, 0, 'w'), QStringLiteral("free"));
}

// Towards other processes the description's locks are the same locks: a write lock of another
// process holds our writer off, and ours holds theirs off.
TEST_F(WordFileLocks, OtherProcessesLocksAndOursExcludeEachOther)
{
    CDatabase* db = Open();
    ASSERT_NE(db, nullptr);
    QProcess holder;
    holder.start(QStringLiteral(LEXIBELL_PEER), { QStringLiteral("hold"), m_file, QStringLiteral("3000") });
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("holding"));
    sqlite3_busy_timeout(db->Handle(), 0);
    EXPECT_EQ(sqlite3_exec(db->Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    sqlite3_busy_timeout(db->Handle(), 5000);
    // ExecSql waits for the other writer and then writes.
    EXPECT_TRUE(ExecSql(db, kInsertWord, { QStringLiteral("cat"), QStringLiteral("chat"), QStringLiteral("0") }));
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("done"));
    EXPECT_EQ(Count(), QStringLiteral("1"));
    CloseDatabase(db);
}

struct CloseOrder {
    const char* name;
    bool firstOpenedClosesFirst;
    bool readApart; // each store also opens its reading connection
};

void PrintTo(const CloseOrder& order, std::ostream* os)
{
    *os << order.name;
}

class TwoStores : public WordFileLocks, public ::testing::WithParamInterface<CloseOrder> { };

// Two stores (two or four connections) of one process on the file, each writing: the first close
// leaves the log to the other, the last one folds it into the file and removes the -wal and -shm
// files, whichever store goes first. With a lock held per descriptor the one that closes last could
// not take the file's exclusive lock past the other's lingering shared one.
TEST_P(TwoStores, TheLastCloseRemovesTheLog)
{
    const CloseOrder& order = GetParam();
    CDatabase* first = Open();
    CDatabase* second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int words = 0;
    for (CDatabase* db : { first, second, first, second }) {
        ASSERT_TRUE(ExecSql(db, kInsertWord, { QStringLiteral("w"), QStringLiteral("m"), QStringLiteral("0") }));
        ++words;
        if (order.readApart) {
            int rows = 0;
            QueryRowsApart(db, QStringLiteral("SELECT Word FROM table_words"), 1, [&rows](ResultRowView) {
                ++rows;
                return true;
            });
            EXPECT_EQ(rows, words);
        }
    }
    CDatabase* goesFirst = order.firstOpenedClosesFirst ? first : second;
    CDatabase* goesLast = order.firstOpenedClosesFirst ? second : first;
    CloseDatabase(goesFirst);
    EXPECT_TRUE(QFile::exists(Wal()));
    EXPECT_EQ(Count(), QString::number(words));
    ASSERT_TRUE(ExecSql(goesLast, kInsertWord, { QStringLiteral("w"), QStringLiteral("m"), QStringLiteral("0") }));
    CloseDatabase(goesLast);
    EXPECT_FALSE(QFile::exists(Wal()));
    EXPECT_FALSE(QFile::exists(Shm()));
    EXPECT_EQ(Count(), QString::number(words + 1));
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoStores,
    testing::Values(CloseOrder { "first opened closes first", true, false },
        CloseOrder { "second opened closes first", false, false },
        CloseOrder { "first opened closes first, readers apart", true, true },
        CloseOrder { "second opened closes first, readers apart", false, true }));

// The rollback journal takes the file's own locks for every transaction. SQLite counts a second
// connection's shared lock without setting it and releases the process's locks through whichever
// connection leaves last; the write below needs the exclusive lock over a shared lock that the
// other connection's descriptor once took.
TEST_F(WordFileLocks, RollbackJournalFileIsWrittenWithTwoConnections)
{
    const QByteArray name = QFile::encodeName(m_file);
    sqlite3* a = nullptr;
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open_v2(name.constData(), &a, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2(name.constData(), &b, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_TRUE(RawExec(a, "PRAGMA journal_mode=DELETE; CREATE TABLE t(x)"));

    ASSERT_TRUE(RawExec(a, "BEGIN; SELECT count(*) FROM t"));
    ASSERT_TRUE(RawExec(b, "BEGIN; SELECT count(*) FROM t"));
    ASSERT_TRUE(RawExec(a, "COMMIT"));
    EXPECT_TRUE(RawExec(b, "INSERT INTO t VALUES(1)"));
    EXPECT_TRUE(RawExec(b, "COMMIT"));

    // While one connection writes, another process can neither read nor write.
    ASSERT_TRUE(RawExec(a, "BEGIN EXCLUSIVE; INSERT INTO t VALUES(2)"));
    EXPECT_EQ(PeerLock(m_file, kSharedFirst, kSharedSize, 'r'), QStringLiteral("held"));
    OpenAndClose(m_file);
    EXPECT_EQ(PeerLock(m_file, kSharedFirst, kSharedSize, 'r'), QStringLiteral("held"));
    ASSERT_TRUE(RawExec(a, "COMMIT"));
    EXPECT_TRUE(RawExec(b, "INSERT INTO t VALUES(3)"));
    EXPECT_EQ(RawScalar(a, "SELECT count(*) FROM t"), QByteArray("3"));

    sqlite3_close(a);
    sqlite3_close(b);
    EXPECT_EQ(PeerLock(m_file, 0, 0, 'w'), QStringLiteral("free"));
    EXPECT_EQ(Peer({ QStringLiteral("scalar"), m_file, QStringLiteral("SELECT group_concat(x) FROM t") }),
        QStringLiteral("1,2,3"));
}

struct Removal {
    const char* name;
    bool wal; // the -wal file is removed
    bool shm; // the -shm file is removed
    bool otherWrites; // then another process opens the file and adds a word
};

void PrintTo(const Removal& removal, std::ostream* os)
{
    *os << removal.name;
}

class LogRemoved : public WordFileLocks, public ::testing::WithParamInterface<Removal> {
protected:
    bool Add(CDatabase* db, const char* word)
    {
        return ExecSql(db, kInsertWord, { QString::fromLatin1(word), QStringLiteral("m"), QStringLiteral("0") });
    }
    QString Words() const
    {
        return Peer({ QStringLiteral("scalar"), m_file,
            QStringLiteral("SELECT group_concat(Word, ' ') FROM (SELECT Word FROM table_words ORDER BY Word)") });
    }
};

// Someone removes the log files under the open store (rm, a cleaning script). The next checkpoint
// sees it and reopens the store, so that what follows reaches the file that other programs read.
// What the old log held goes into the file first, unless another process has begun a log of its
// own meanwhile: copying ours in then would mix two histories of the file's pages.
TEST_P(LogRemoved, CheckpointReopensTheStore)
{
    const Removal& removal = GetParam();
    CDatabase* db = Open();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(Add(db, "before"));
    ASSERT_TRUE(CheckpointDatabase(db));
    ASSERT_TRUE(Add(db, "logged"));
    if (removal.wal) {
        ASSERT_TRUE(QFile::remove(Wal()));
    }
    if (removal.shm) {
        ASSERT_TRUE(QFile::remove(Shm()));
    }
    ASSERT_TRUE(Add(db, "meanwhile"));
    if (removal.otherWrites) {
        ASSERT_EQ(Peer({ QStringLiteral("exec"), m_file,
                      QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES('other','m',0)") }),
            QStringLiteral("ok"));
    }

    EXPECT_EQ(CheckpointDatabase(db), !removal.otherWrites);
    ASSERT_TRUE(Add(db, "after"));
    EXPECT_EQ(Words(),
        removal.otherWrites ? QStringLiteral("after before other") : QStringLiteral("after before logged meanwhile"));
    EXPECT_TRUE(QFile::exists(Wal()));
    EXPECT_TRUE(QFile::exists(Shm()));
    // The store is in its place again: a checkpoint copies everything, and closing removes the log.
    EXPECT_TRUE(CheckpointDatabase(db));
    CloseDatabase(db);
    EXPECT_FALSE(QFile::exists(Wal()));
    EXPECT_FALSE(QFile::exists(Shm()));
    EXPECT_EQ(
        Peer({ QStringLiteral("scalar"), m_file, QStringLiteral("PRAGMA integrity_check") }), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Removals, LogRemoved,
    testing::Values(Removal { "wal and shm", true, true, false }, Removal { "wal", true, false, false },
        Removal { "shm", false, true, false }, Removal { "wal and shm, then another writes", true, true, true }));

// Closing a store whose log files were removed (no checkpoint came between) removes nothing at
// their paths, which may be another's by then, and still puts what the log held into the file.
TEST_F(WordFileLocks, CloseAfterTheLogWasRemovedRemovesNothingOfOthers)
{
    CDatabase* db = Open();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(ExecSql(db, kInsertWord, { QStringLiteral("cat"), QStringLiteral("chat"), QStringLiteral("0") }));
    ASSERT_TRUE(QFile::remove(Wal()));
    ASSERT_TRUE(QFile::remove(Shm()));
    ASSERT_TRUE(ExecSql(db, kInsertWord, { QStringLiteral("dog"), QStringLiteral("chien"), QStringLiteral("0") }));
    CloseDatabase(db);
    EXPECT_EQ(Count(), QStringLiteral("2"));

    db = Open();
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(QFile::remove(Wal()));
    ASSERT_TRUE(QFile::remove(Shm()));
    // Another process's log begins beside the file and stays open while the store closes.
    QProcess holder;
    holder.start(QStringLiteral(LEXIBELL_PEER), { QStringLiteral("hold"), m_file, QStringLiteral("1000") });
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    const CDatabase::FileIdentity otherWal = Identity(Wal());
    const CDatabase::FileIdentity otherShm = Identity(Shm());
    CloseDatabase(db);
    EXPECT_TRUE(Same(Identity(Wal()), otherWal));
    EXPECT_TRUE(Same(Identity(Shm()), otherShm));
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("holding\ndone"));
    EXPECT_EQ(Count(), QStringLiteral("2"));
}

// The reopen happens while the import worker writes and a search reads: every committed word
// stays (the removed log's words are copied before the reopen), and no call fails.
TEST_F(WordFileLocks, ReopenIsSafeWhileOtherThreadsUseTheStore)
{
    constexpr int kWords = 2000;
    constexpr int kRemovals = 15;
    CDatabase* db = Open();
    ASSERT_NE(db, nullptr);
    // The reader opens at its first use, here, before any file goes.
    ASSERT_TRUE(
        QueryRowsApart(db, QStringLiteral("SELECT count(*) FROM table_words"), 1, [](ResultRowView) { return true; }));
    std::atomic<int> added { 0 };
    std::atomic<int> failedReads { 0 };
    std::atomic<bool> writing { true };
    std::thread writer([&] {
        for (int i = 0; i < kWords; ++i) {
            if (ExecSql(db, kInsertWord, { QString::number(i), QStringLiteral("m"), QStringLiteral("0") }))
                ++added;
        }
        writing = false;
    });
    std::thread searcher([&] {
        while (writing) {
            if (!QueryRowsApart(
                    db, QStringLiteral("SELECT count(*) FROM table_words"), 1, [](ResultRowView) { return true; }))
                ++failedReads;
            std::this_thread::yield();
        }
    });
    int reopened = 0;
    for (int round = 0; round < kRemovals && writing; ++round) {
        QFile::remove(Wal());
        QFile::remove(Shm());
        // A search holding the reader defers the reopen to a later checkpoint.
        for (int attempt = 0; attempt < 100000 && !CheckpointDatabase(db); ++attempt)
            std::this_thread::yield();
        if (QFile::exists(Wal()))
            ++reopened;
    }
    writer.join();
    searcher.join();
    EXPECT_GT(reopened, 0);
    EXPECT_EQ(added.load(), kWords);
    EXPECT_EQ(failedReads.load(), 0);
    EXPECT_EQ(Count(), QString::number(kWords));
    CloseDatabase(db);
    EXPECT_EQ(Count(), QString::number(kWords));
    EXPECT_FALSE(QFile::exists(Wal()));
}

} // namespace
