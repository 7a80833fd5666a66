#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/QtPrinters.h"
#include "support/TestProcess.h"
#include "support/WordBaseFixture.h"

#include "store/Database.h"
#include "store/WordBase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

// The running program (lexibell_probe, see LexibellProbe.cpp) shows its word folder in the word
// editor's Import or Export file dialog, which lists and types every file there, the word file and
// its -wal and -shm files included. Then another process opens and closes the word file: another
// program on it (lexibell_peer, plain SQLite, as the sqlite3 shell or a backup script), or a second
// copy of the program that starts and ends. The program's locks must have stayed: the other process
// leaves the -wal and -shm files alone, and what the program writes afterwards (a word added, an
// answer scored) is seen by others while it runs, and stays in the file when it ends.
namespace {

enum class Intruder {
    Peer, // another program opens and closes the word file
    // A second copy of the program starts on the same folder and ends: one that cannot reach the
    // first through its socket (given a socket folder of its own here), and so runs beside it.
    SecondCopy,
};

struct LockCase {
    const char* state; // the probe's browse state
    Intruder intruder;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.state << (c.intruder == Intruder::Peer ? ", another program" : ", a second copy");
}

struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId& other) const = default;
};

void PrintTo(const FileId& id, std::ostream* os)
{
    if (id.exists)
        *os << "inode " << id.ino;
    else
        *os << "no file";
}

FileId IdOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { true, st.st_dev, st.st_ino };
}

QString Peer(const QStringList& args)
{
    return TestProcess::RunToEnd(QStringLiteral(LEXIBELL_PEER), args);
}

class WordFileLocksProcess : public testing::TestWithParam<LockCase> {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_word_file_locks"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // No reminder of its own accord while the test runs.
        ASSERT_TRUE(WriteBytes(m_home.filePath(QStringLiteral("properties.ini")),
            "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=30\nNotShow=0\n"));
        EXPECT_TRUE(MakeFolderWordFile(m_home.path(), { "cat", "dog", "house" }));
    }

    // socketFolder: the folder of the program's socket; empty for the one the tests' environment gives.
    void Start(TestProcess& program, const QString& state, const QString& socketFolder = {})
    {
        QProcessEnvironment env = TestProcess::Environment(m_home.path());
        if (!socketFolder.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), socketFolder);
        ASSERT_TRUE(program.Start(QStringLiteral(LEXIBELL_PROBE), { state }, env));
    }

    QString Scalar(const QString& sql) const { return Peer({ QStringLiteral("scalar"), WordFile(), sql }); }
    QString WordFile() const { return m_home.filePath(QString::fromLatin1(kWordBaseFileName)); }

    QTemporaryDir m_home;
};

TEST_P(WordFileLocksProcess, AnotherProcessOnTheFileLeavesTheProgramsLogAlone)
{
    const LockCase& c = GetParam();
    const QString wal = WordFile() + QStringLiteral("-wal");
    const QString shm = WordFile() + QStringLiteral("-shm");
    // Files removed or renamed away.
    FolderWatch watch(m_home.path(), IN_DELETE | IN_MOVED_FROM);
    ASSERT_TRUE(watch.Ok());

    TestProcess program;
    Start(program, QString::fromLatin1(c.state));
    if (HasFatalFailure())
        return;
    if (program.Line("ready").isEmpty()) {
        program.End();
        FAIL() << "never browsed the folder; stderr:\n" << program.Errors().toStdString();
    }
    const FileId walBefore = IdOf(wal);
    const FileId shmBefore = IdOf(shm);
    EXPECT_TRUE(walBefore.exists);
    EXPECT_TRUE(shmBefore.exists);

    if (c.intruder == Intruder::Peer) {
        EXPECT_EQ(Peer({ QStringLiteral("touch"), WordFile() }), QStringLiteral("ok"));
    } else {
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(
            runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TestProcess second;
        Start(second, QStringLiteral("hidden"), runtime.path());
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(second.Line("ready").isEmpty()) << second.Errors().toStdString();
        second.End();
        EXPECT_TRUE(second.EndedWell());
    }

    program.Process().write("add probeword probemeaning\n");
    const QByteArray added = program.Line("added");
    program.Process().write("answer\n");
    const QByteArray answered = program.Line("answered ");
    if (added.isEmpty() || answered.isEmpty()) {
        program.End();
        FAIL() << "the program did not add and answer (exit status " << program.Process().exitStatus() << ", code "
               << program.Process().exitCode() << "); stderr:\n"
               << program.Errors().toStdString();
    }
    const QString asked = QString::fromUtf8(answered.mid(9));

    // Others see both while the program runs: they reach the log that others read.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM table_words WHERE Word = 'probeword'")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + asked), QStringLiteral("1"));
    // Nobody removed or replaced the program's log files meanwhile.
    EXPECT_EQ(IdOf(wal), walBefore);
    EXPECT_EQ(IdOf(shm), shmBefore);
    const QStringList removed = watch.Names();
    EXPECT_FALSE(removed.contains(QStringLiteral("WordsBase.dtb-wal"))) << removed.join(u' ').toStdString();
    EXPECT_FALSE(removed.contains(QStringLiteral("WordsBase.dtb-shm"))) << removed.join(u' ').toStdString();

    program.End();
    EXPECT_TRUE(program.EndedWell()) << program.Errors().toStdString();
    EXPECT_FALSE(QFile::exists(wal));
    EXPECT_FALSE(QFile::exists(shm));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM table_words")), QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + asked), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WordFileLocksProcess,
    testing::Values(LockCase { "browse-import", Intruder::Peer }, LockCase { "browse-export", Intruder::Peer },
        LockCase { "browse-import", Intruder::SecondCopy }, LockCase { "browse-export", Intruder::SecondCopy }));

} // namespace
