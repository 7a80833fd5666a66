#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/TestProcess.h"
#include "support/WordBaseFixture.h"

#include "store/Database.h"
#include "store/WordBase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// Another program holds the word file's write lock (lexibell_peer, plain SQLite, as the sqlite3
// shell's BEGIN IMMEDIATE, a backup or a sync client would) while the running program
// (lexibell_probe, see LexibellProbe.cpp) takes an answer, adds a word and imports a file; the lock
// goes only once all three have been asked for. Every change must be in the file afterwards, the
// answer with its score, progress and log row, without a message that something was not kept. A
// program started on a file in the rollback journal while the lock is held makes the answer log and
// the progress tables once the file is free.
namespace {

constexpr int kWaitMs = TestProcess::kWaitMs;
constexpr int kImportLines = 2000;

QString Peer(const QStringList& args)
{
    return TestProcess::RunToEnd(QStringLiteral(LEXIBELL_PEER), args);
}

// The next line that starts with prefix; the lines passed over that start with "message " are kept
// in messages.
QByteArray Line(TestProcess& process, const QByteArray& prefix, QList<QByteArray>* messages = nullptr)
{
    QList<QByteArray> passed;
    const QByteArray line = process.Line(prefix, kWaitMs, &passed);
    if (messages) {
        for (const QByteArray& other : passed)
            if (other.startsWith("message "))
                messages->append(other.mid(8));
    }
    return line;
}

class BusyFileProcess : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_busy_file"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // No reminder of its own accord while the test runs; words asked by spaced repetition, which
        // keeps the learner's progress.
        ASSERT_TRUE(WriteBytes(m_home.filePath(QStringLiteral("properties.ini")),
            "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=30\nNotShow=0\nLearningMode=1\n"));
    }

    // The word file as the program leaves it: WAL, every table, three words.
    void MakeWordFile() { EXPECT_TRUE(MakeFolderWordFile(m_home.path(), { "cat", "dog", "house" })); }

    void Start(TestProcess& process, const QString& program, const QStringList& args)
    {
        ASSERT_TRUE(process.Start(program, args, TestProcess::Environment(m_home.path())));
    }

    // The peer holds the file's write lock until Release.
    void Hold()
    {
        Start(m_holder, QStringLiteral(LEXIBELL_PEER), { QStringLiteral("hold-until-told"), WordFile() });
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(Line(m_holder, "holding").isEmpty()) << m_holder.Errors().toStdString();
    }
    void Release()
    {
        m_holder.Process().write("\n");
        EXPECT_FALSE(Line(m_holder, "done").isEmpty());
        m_holder.WaitForEnd(kWaitMs);
    }

    // Until the file shows what done asks for: it is looked at again after each change to a file of
    // the folder (the program writes the -wal file, or the word file and its journal), up to a minute.
    bool WaitForFile(FolderWatch& watch, const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            const int left = kWaitMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || !watch.Wait(left))
                return false;
            watch.Names();
        }
        return true;
    }

    QString Scalar(const QString& sql) const { return Peer({ QStringLiteral("scalar"), WordFile(), sql }); }
    QString WordFile() const { return m_home.filePath(QString::fromLatin1(kWordBaseFileName)); }

    QTemporaryDir m_home;
    TestProcess m_holder;
};

TEST_F(BusyFileProcess, AnAnswerAWordAndAnImportMadeWhileAnotherProgramHoldsTheFileAreAllKept)
{
    MakeWordFile();
    QByteArray csv;
    for (int i = 0; i < kImportLines; ++i)
        csv += "import" + QByteArray::number(i) + ",meaning" + QByteArray::number(i) + "\n";
    const QString csvFile = m_home.filePath(QStringLiteral("words.csv"));
    ASSERT_TRUE(WriteBytes(csvFile, csv));
    FolderWatch watch(m_home.path(), IN_MODIFY | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE);
    ASSERT_TRUE(watch.Ok());

    TestProcess program;
    Start(program, QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("commands") });
    if (HasFatalFailure())
        return;
    QList<QByteArray> messages;
    ASSERT_FALSE(Line(program, "ready", &messages).isEmpty()) << program.Errors().toStdString();

    Hold();
    if (HasFatalFailure()) {
        program.End();
        return;
    }
    program.Process().write(("start-import " + csvFile + "\n").toUtf8());
    const QByteArray importing = Line(program, "importing", &messages);
    program.Process().write("add busyword busymeaning\n");
    const QByteArray added = Line(program, "added", &messages);
    program.Process().write("answer\n");
    const QByteArray answered = Line(program, "answered ", &messages);
    const QString asked = QString::fromUtf8(answered.mid(9));
    // The lock kept everything out so far.
    const QString wordsWhileHeld = Scalar(QStringLiteral("SELECT count(*) FROM table_words"));
    const QString scoreWhileHeld = Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + asked);
    Release();
    if (importing.isEmpty() || added.isEmpty() || answered.isEmpty()) {
        program.End();
        FAIL() << "the program did not import, add and answer within a minute each (importing: " << !importing.isEmpty()
               << ", added: " << !added.isEmpty() << ", answered: " << !answered.isEmpty() << "); stderr:\n"
               << program.Errors().toStdString();
    }
    EXPECT_EQ(wordsWhileHeld, QStringLiteral("3"));
    EXPECT_EQ(scoreWhileHeld, QStringLiteral("0"));

    // Once the file is free, everything reaches it, while the program runs.
    const QString allWords = QString::number(3 + kImportLines + 1);
    EXPECT_FALSE(Line(program, "imported", &messages).isEmpty());
    const auto everything = [&] {
        return Scalar(QStringLiteral("SELECT count(*) FROM table_words")) == allWords
            && Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + asked) == QStringLiteral("1")
            && Scalar(QStringLiteral("SELECT count(*) FROM table_answers WHERE Right = 1 AND WordId = ") + asked)
            == QStringLiteral("1");
    };
    EXPECT_TRUE(WaitForFile(watch, everything));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM table_words WHERE Word = 'busyword'")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM table_words WHERE Word LIKE 'import%'")),
        QString::number(kImportLines));
    // The import's lines in the order of the file.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(Word) FROM (SELECT Word FROM table_words WHERE id > 3 AND "
                                    "Word LIKE 'import%' ORDER BY id LIMIT 3)")),
        QStringLiteral("import0,import1,import2"));
    // A right answer to a new word puts it in box 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Box FROM table_progress WHERE WordId = ") + asked), QStringLiteral("1"));

    program.End();
    EXPECT_TRUE(program.EndedWell());
    const QByteArray errors = program.Errors();
    // Nothing was said to be lost: no message box, and nothing on standard error.
    Line(program, "never", &messages);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(errors.contains("not kept")) << errors.toStdString();
    EXPECT_TRUE(everything());
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_FALSE(QFile::exists(WordFile() + QStringLiteral("-wal")));
}

// Ended while the file is still held, with an answer waiting and an import waiting for its first line:
// the program ends at once as ever (the time is printed), and says on its standard error which change
// it could not keep.
TEST_F(BusyFileProcess, EndedWhileTheFileIsHeldItEndsAndSaysWhatWasNotKept)
{
    MakeWordFile();
    const QString csvFile = m_home.filePath(QStringLiteral("words.csv"));
    ASSERT_TRUE(WriteBytes(csvFile, "one,1\ntwo,2\n"));
    TestProcess program;
    Start(program, QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("commands") });
    if (HasFatalFailure())
        return;
    QList<QByteArray> messages;
    ASSERT_FALSE(Line(program, "ready", &messages).isEmpty()) << program.Errors().toStdString();
    Hold();
    if (HasFatalFailure()) {
        program.End();
        return;
    }
    program.Process().write(("start-import " + csvFile + "\n").toUtf8());
    EXPECT_FALSE(Line(program, "importing", &messages).isEmpty());
    program.Process().write("answer\n");
    const QByteArray answered = Line(program, "answered ", &messages);
    EXPECT_FALSE(answered.isEmpty());

    QElapsedTimer clock;
    clock.start();
    program.End();
    std::printf("ended %lld ms after SIGTERM with the file held\n", static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(program.EndedWell());
    const QByteArray errors = program.Errors();
    EXPECT_TRUE(errors.contains("not kept in the word file (the program ended before it was free): the answer to"))
        << errors.toStdString();
    Release();
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + QString::fromUtf8(answered.mid(9))),
        QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(BusyFileProcess, AStartOnABusyFileInTheRollbackJournalMakesTheTablesOnceItIsFree)
{
    // A file the program never opened, in the rollback journal, as the sqlite3 shell makes one (an
    // empty file is an empty database).
    ASSERT_TRUE(WriteBytes(WordFile(), QByteArray()));
    ASSERT_EQ(Peer({ QStringLiteral("exec"), WordFile(),
                  QStringLiteral("CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning "
                                 "TEXT,CountRight INTEGER);"
                                 "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','m',0),('dog','m',0),"
                                 "('house','m',0);") }),
        QStringLiteral("ok"));
    ASSERT_EQ(Scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    FolderWatch watch(m_home.path(), IN_MODIFY | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE);
    ASSERT_TRUE(watch.Ok());

    Hold();
    if (HasFatalFailure())
        return;
    TestProcess program;
    Start(program, QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("commands") });
    if (HasFatalFailure())
        return;
    QList<QByteArray> messages;
    // The program starts while the file is held.
    const QByteArray ready = Line(program, "ready", &messages);
    program.Process().write("answer\n");
    const QByteArray answered = Line(program, "answered ", &messages);
    const QString asked = QString::fromUtf8(answered.mid(9));
    const QString tablesWhileHeld
        = Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('table_answers','table_progress')"));
    Release();
    if (ready.isEmpty() || answered.isEmpty()) {
        program.End();
        FAIL() << "the program did not start and answer; stderr:\n" << program.Errors().toStdString();
    }
    EXPECT_EQ(tablesWhileHeld, QStringLiteral("0"));

    const auto everything = [&] {
        return Scalar(QStringLiteral("PRAGMA journal_mode")) == QStringLiteral("wal")
            && Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                     "('table_answers','table_progress','table_progress_cursor')"))
            == QStringLiteral("3")
            && Scalar(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + asked) == QStringLiteral("1")
            && Scalar(QStringLiteral("SELECT count(*) FROM table_answers WHERE Right = 1 AND WordId = ") + asked)
            == QStringLiteral("1")
            && Scalar(QStringLiteral("SELECT Box FROM table_progress WHERE WordId = ") + asked) == QStringLiteral("1");
    };
    EXPECT_TRUE(WaitForFile(watch, everything));

    program.End();
    EXPECT_TRUE(program.EndedWell());
    Line(program, "never", &messages);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(everything());
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

} // namespace
