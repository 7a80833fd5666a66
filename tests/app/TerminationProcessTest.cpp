#include "support/FileBytes.h"
#include "support/PackageBuilder.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestProcess.h"
#include "support/WordBaseFixture.h"

#include "store/Database.h"
#include "store/WordBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <ostream>

// The built program (with a driver that puts it into a state, see LexibellProbe.cpp) is ended from
// outside in each of its states, by a signal or by the session's quit request, and by the tray's
// Quit. It must end on its own with status 0, close the word file (no -wal or -shm file left) and
// keep what it had written.
namespace {

constexpr int kMillion = 1000000;
constexpr int kImportLines = 200000;
// The probe ends an import once this many of its words are in the word file.
constexpr int kImportedBeforeTheEnd = 1000;
// What follows the last entry of the KVTML file: far more than the reader takes in ahead of what it
// has parsed, so once it has read the file to its end it has handed on every word.
constexpr int kKvtmlTailBytes = 1024 * 1024;
// Ending takes well under a second; a program still running after this long is one that does not
// end at all (it stays in its event loop until killed hard).
constexpr int kHangMs = 15000;
constexpr int kReadyMs = 60000;
// In place of a signal: the user chooses Quit in the tray menu.
constexpr int kTrayQuit = -1;

const QByteArray kNotAWordFile = "This file is in the word file's place but is not a database of any kind.\n";

enum class Store {
    ThreeWords, // a small store
    Empty, // no words: every reminder shows the message and counts down
    NotADatabase, // the store cannot be made: the start-up message box
    Million, // a million words, made once per test run
};

struct EndCase {
    const char* state; // the probe's state
    const char* settings; // TimerMin, TimerMax, TAutoClose
    Store store;
    int signal; // 0: the session's quit request instead of a signal; kTrayQuit: the tray's Quit
    // What the import states import: words.csv, words.kvtml, cards.txt (a text export), deck.apkg, or
    // hostile.apkg (a package whose 20,000 notes SQLite would compute as they are read, 100 MB each, hours
    // in all).
    const char* importFile = "words.csv";
    // Each new word is said, and the speech service never answers: the tests' speech engine takes
    // ten minutes to open.
    bool speechHangs = false;
};

bool IsImport(const EndCase& c)
{
    return QLatin1String(c.state).startsWith(QLatin1String("import"));
}

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.state << (QLatin1String(c.importFile).endsWith(QLatin1String(".kvtml")) ? " KVTML" : "")
        << (QLatin1String(c.importFile).endsWith(QLatin1String(".txt")) ? " text export" : "")
        << (QLatin1String(c.importFile) == QLatin1String("hostile.apkg")          ? " hostile package"
                   : QLatin1String(c.importFile).endsWith(QLatin1String(".apkg")) ? " package"
                                                                                  : "")
        << (c.signal == kTrayQuit        ? " tray Quit"
                   : c.signal == 0       ? " session end"
                   : c.signal == SIGTERM ? " SIGTERM"
                   : c.signal == SIGINT  ? " SIGINT"
                                         : " SIGHUP")
        << (c.speechHangs ? " speech service hanging" : "");
}

// Runs a statement on a file through a connection of the test's own; the first column of the first
// row as text.
QString Scalar(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

class TerminationProcess : public testing::TestWithParam<EndCase> {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_termination"); }
    static void TearDownTestSuite()
    {
        s_million.reset();
        TestApplication::Drop();
    }

    // A word file with a million words, made as the program makes its file and filled by one
    // statement; the cases that need it copy it.
    static QString MillionWordFile()
    {
        if (s_million)
            return s_million->file(QString::fromLatin1(kWordBaseFileName));
        s_million = std::make_unique<TempHome>();
        CDatabase* db = nullptr;
        EXPECT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
        const QByteArray fill = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
            + QByteArray::number(kMillion - 1)
            + ") INSERT INTO table_words(Word,Meaning,CountRight) SELECT 'w' || i, 'm' || i, 0 FROM n";
        EXPECT_EQ(sqlite3_exec(db->Handle(), fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        CloseDatabase(db);
        return s_million->file(QString::fromLatin1(kWordBaseFileName));
    }

    void Prepare(const EndCase& c)
    {
        const QStringList values = QString::fromLatin1(c.settings).split(u' ');
        ASSERT_EQ(values.size(), 3);
        ASSERT_TRUE(WriteBytes(m_home.filePath(QStringLiteral("properties.ini")),
            QStringLiteral("[Properties]\nTimerMin=%1\nTimerMax=%2\nTAutoClose=%3\nNotShow=0\n%4")
                .arg(values[0], values[1], values[2], c.speechHangs ? QStringLiteral("SayNewWords=1\n") : QString())
                .toUtf8()));
        switch (c.store) {
        case Store::ThreeWords:
            MakeStore({ "cat,chat", "dog,chien", "house,maison" });
            break;
        case Store::Empty:
            MakeStore({});
            break;
        case Store::NotADatabase:
            ASSERT_TRUE(WriteBytes(WordFile(), kNotAWordFile));
            break;
        case Store::Million:
            ASSERT_TRUE(QFile::copy(MillionWordFile(), WordFile()));
            break;
        }
        if (IsImport(c)) {
            QByteArray csv;
            QByteArray textExport = "#separator:tab\n";
            QByteArray kvtml = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n";
            QByteArrayList notes;
            for (int i = 0; i < kImportLines; ++i) {
                const QByteArray n = QByteArray::number(i);
                csv += "word" + n + ",meaning " + n + "\r\n";
                textExport += "word" + n + "\tmeaning " + n + "\n";
                notes << NoteFields({ "word" + n, "meaning " + n });
                kvtml += "<entry><translation id=\"0\"><text>word" + n
                    + "</text></translation><translation id=\"1\"><text>meaning " + n
                    + "</text></translation></entry>\n";
            }
            kvtml += "</entries>\n<!-- " + QByteArray(kKvtmlTailBytes, 'x') + " -->\n</kvtml>\n";
            ASSERT_TRUE(WriteBytes(ImportFile(c),
                IsKvtml(c)            ? kvtml
                    : IsTextExport(c) ? textExport
                    : IsHostile(c)
                    ? MakeZip({ { "collection.anki2", MakeComputingCollection(20000, 100000000, false) } })
                    : IsPackage(c) ? MakePackage(PackageKind::Compressed, notes)
                                   : csv));
        }
    }

    void MakeStore(std::initializer_list<const char*> pairs)
    {
        const QByteArray old = qgetenv("LEXIBELL_HOME");
        qputenv("LEXIBELL_HOME", m_home.path().toUtf8());
        CDatabase* db = nullptr;
        EXPECT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
        for (const char* pair : pairs) {
            const QStringList parts = QString::fromLatin1(pair).split(u',');
            EXPECT_TRUE(AddTestWord(db, parts[0], parts[1]));
        }
        CloseDatabase(db);
        qputenv("LEXIBELL_HOME", old);
    }

    QString WordFile() const { return m_home.filePath(QString::fromLatin1(kWordBaseFileName)); }
    static bool IsKvtml(const EndCase& c) { return QLatin1String(c.importFile).endsWith(QLatin1String(".kvtml")); }
    static bool IsTextExport(const EndCase& c) { return QLatin1String(c.importFile).endsWith(QLatin1String(".txt")); }
    static bool IsPackage(const EndCase& c) { return QLatin1String(c.importFile).endsWith(QLatin1String(".apkg")); }
    static bool IsHostile(const EndCase& c) { return QLatin1String(c.importFile) == QLatin1String("hostile.apkg"); }
    QString ImportFile(const EndCase& c) const { return m_home.filePath(QString::fromLatin1(c.importFile)); }

    QTemporaryDir m_home;
    static inline std::unique_ptr<TempHome> s_million;
};

TEST_P(TerminationProcess, EndsAtOnceWithStatusZeroAndClosesTheWordFile)
{
    const EndCase& c = GetParam();
    ASSERT_TRUE(m_home.isValid());
    Prepare(c);
    if (HasFatalFailure())
        return;

    QProcessEnvironment env = TestProcess::Environment(m_home.path());
    // A temporary folder of the test's own, to see that a package's unpacked collection goes too.
    const QString temp = m_home.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    env.insert(QStringLiteral("TMPDIR"), temp);
    const QString speechLog = m_home.filePath(QStringLiteral("speech.log"));
    if (c.speechHangs) {
        env.insert(QStringLiteral("LEXIBELL_TEST_SPEECH_OPEN_MS"), QStringLiteral("600000"));
        env.insert(QStringLiteral("LEXIBELL_TEST_SPEECH_LOG"), speechLog);
    }
    QStringList args { QString::fromLatin1(c.state) };
    if (IsImport(c))
        args << ImportFile(c);
    if (c.signal == 0)
        args << QStringLiteral("--session-end");
    if (c.signal == kTrayQuit)
        args << QStringLiteral("--tray-quit");
    TestProcess program;
    ASSERT_TRUE(program.Start(QStringLiteral(LEXIBELL_PROBE), args, env));

    // The program says when it is in the state; with the speech service hanging, once the speech
    // thread is held up in it, the word on the screen waiting to be said.
    if (program.Line("ready", kReadyMs).isEmpty()
        || (c.speechHangs && !program.WaitUntil([&] { return ReadBytes(speechLog) == "opening\n"; }, kReadyMs))) {
        FAIL() << "never reached the state; stderr:\n" << program.Errors().toStdString();
    }

    QElapsedTimer clock;
    clock.start();
    if (c.signal > 0) {
        ASSERT_EQ(::kill(static_cast<pid_t>(program.Process().processId()), c.signal), 0);
    }
    const bool ended = program.WaitForEnd(kHangMs);
    const qint64 ms = clock.elapsed();
    if (!ended)
        FAIL() << "still running " << kHangMs << " ms after being asked to end";
    std::cout << "[  FIGURE  ] " << testing::PrintToString(c) << ": ended " << ms << " ms after the request\n";
    RecordProperty("end_ms", static_cast<int>(ms));

    EXPECT_TRUE(program.EndedWell()) << program.Errors().toStdString();
    EXPECT_FALSE(QFile::exists(WordFile() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(WordFile() + QStringLiteral("-shm")));
    // (Qt keeps its runtime folder there when XDG_RUNTIME_DIR is not set.)
    EXPECT_EQ(QDir(temp).entryList({ QStringLiteral("lexibell-*") }, QDir::AllEntries | QDir::Hidden), QStringList {});

    switch (c.store) {
    case Store::NotADatabase:
        EXPECT_EQ(ReadBytes(WordFile()), kNotAWordFile);
        return;
    case Store::ThreeWords:
        EXPECT_EQ(Scalar(WordFile(), "SELECT count(*) FROM table_words"), QStringLiteral("3"));
        break;
    case Store::Million:
        EXPECT_EQ(Scalar(WordFile(), "SELECT count(*) FROM table_words"), QString::number(kMillion));
        break;
    case Store::Empty:
        if (IsHostile(c)) {
            // Ended while its notes were read, or after it was refused: nothing of it is kept.
            EXPECT_EQ(Scalar(WordFile(), "SELECT count(*) FROM table_words"), QStringLiteral("0"));
        } else if (IsImport(c)) {
            // Stopped between two lines (a CSV file) or two batches (the other kinds): the lines that
            // are there are the file's first ones, each whole and in order, wherever the reading was,
            // and the import did not run to its end.
            const int count = Scalar(WordFile(), "SELECT count(*) FROM table_words").toInt();
            EXPECT_GE(count, kImportedBeforeTheEnd);
            EXPECT_LT(count, kImportLines);
            EXPECT_EQ(Scalar(WordFile(),
                          "SELECT count(*) FROM table_words WHERE Word = 'word' || (id - 1) "
                          "AND Meaning = 'meaning ' || (id - 1) AND CountRight = 0"),
                QString::number(count));
            EXPECT_EQ(Scalar(WordFile(), "SELECT max(id) FROM table_words"), QString::number(count));
            std::cout << "[  FIGURE  ] import stopped after " << count << " of " << kImportLines << " lines\n";
        } else {
            EXPECT_EQ(Scalar(WordFile(), "SELECT count(*) FROM table_words"), QStringLiteral("0"));
        }
        break;
    }
    EXPECT_EQ(Scalar(WordFile(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// Every state once, the three signals spread over them, the asking window (which refuses to close)
// with each signal, the session's end where a window is up, the tray's Quit, and the asking window
// whose word waits for a speech service that never answers.
INSTANTIATE_TEST_SUITE_P(States, TerminationProcess,
    testing::Values(EndCase { "hidden", "30 30 30", Store::ThreeWords, SIGTERM },
        EndCase { "asking", "0 0 30", Store::ThreeWords, SIGTERM },
        EndCase { "asking", "0 0 30", Store::ThreeWords, SIGINT },
        EndCase { "asking", "0 0 30", Store::ThreeWords, SIGHUP },
        EndCase { "counting", "0 0 60", Store::Empty, SIGHUP },
        EndCase { "message", "30 30 30", Store::NotADatabase, SIGTERM },
        EndCase { "trainer", "30 30 30", Store::ThreeWords, SIGINT },
        EndCase { "settings", "30 30 30", Store::ThreeWords, SIGTERM },
        EndCase { "about", "30 30 30", Store::ThreeWords, SIGHUP },
        EndCase { "editor", "30 30 30", Store::ThreeWords, SIGINT },
        EndCase { "search", "30 30 30", Store::Million, SIGTERM },
        EndCase { "import", "30 30 30", Store::Empty, SIGHUP },
        EndCase { "import", "30 30 30", Store::Empty, SIGTERM, "words.kvtml" },
        EndCase { "import-read", "30 30 30", Store::Empty, SIGINT, "words.kvtml" },
        EndCase { "import", "30 30 30", Store::Empty, SIGHUP, "cards.txt" },
        EndCase { "import", "30 30 30", Store::Empty, SIGINT, "deck.apkg" },
        EndCase { "import-read", "30 30 30", Store::Empty, SIGTERM, "deck.apkg" },
        EndCase { "import-started", "30 30 30", Store::Empty, SIGTERM, "hostile.apkg" },
        EndCase { "asking", "0 0 30", Store::ThreeWords, 0 }, EndCase { "settings", "30 30 30", Store::ThreeWords, 0 },
        EndCase { "counting", "0 0 60", Store::Empty, 0 },
        // Quit from the tray, also where a window is up that refuses to close or is modal.
        EndCase { "hidden", "30 30 30", Store::ThreeWords, kTrayQuit },
        EndCase { "asking", "0 0 30", Store::ThreeWords, kTrayQuit },
        EndCase { "settings", "30 30 30", Store::ThreeWords, kTrayQuit },
        EndCase { "trainer", "30 30 30", Store::ThreeWords, kTrayQuit },
        EndCase { "import", "30 30 30", Store::Empty, kTrayQuit },
        EndCase { "import", "30 30 30", Store::Empty, kTrayQuit, "words.kvtml" },
        EndCase { "import", "30 30 30", Store::Empty, kTrayQuit, "cards.txt" },
        EndCase { "import", "30 30 30", Store::Empty, kTrayQuit, "deck.apkg" },
        EndCase { "import-started", "30 30 30", Store::Empty, kTrayQuit, "hostile.apkg" },
        EndCase { "asking", "0 0 30", Store::ThreeWords, SIGTERM, "words.csv", true }));

} // namespace
