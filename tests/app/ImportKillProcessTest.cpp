#include "support/FileBytes.h"
#include "support/PackageBuilder.h"
#include "support/TestProcess.h"
#include "support/WordBaseFixture.h"

#include "store/Database.h"
#include "store/WordBase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iostream>
#include <ostream>

// The built program (the probe, see LexibellProbe.cpp) imports a KVTML file, a text export or a
// package, which it stores in batches of words, and is killed with SIGKILL at some moment of it: before
// its first batch, right after a batch came in, a third of the way and two thirds of the way. Whatever
// the moment, the word file holds an exact prefix of the file's words: the first n, whole and in order,
// each in the one list, a KVTML entry's grade with its word; and the file is sound.
namespace {

constexpr int kEntries = 100000;

enum class Kind { Kvtml, TextExport, Package };

struct KillCase {
    Kind kind;
    int killAt; // words in the word file when the kill goes; 0: as soon as the import has begun
};

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Kvtml:
        return "KVTML";
    case Kind::TextExport:
        return "text export";
    case Kind::Package:
        return "package";
    }
    return "?";
}

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << KindName(c.kind) << " killed at " << c.killAt << " words";
}

// Every third KVTML entry carries a learner's grade.
bool Graded(int entry)
{
    return entry % 3 == 0;
}

QByteArray ImportFile(Kind kind)
{
    QByteArray kvtml = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n";
    QByteArray text = "#separator:tab\n";
    QByteArrayList notes;
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "word" + n + "\tmeaning " + n + "\n";
        notes << NoteFields({ "word" + n, "meaning " + n });
        kvtml += "<entry><translation id=\"0\"><text>word" + n
            + "</text></translation><translation id=\"1\"><text>meaning " + n + "</text>"
            + (Graded(i) ? "<grade><currentgrade>2</currentgrade></grade>" : "") + "</translation></entry>\n";
    }
    kvtml += "</entries>\n</kvtml>\n";
    switch (kind) {
    case Kind::Kvtml:
        return kvtml;
    case Kind::TextExport:
        return text;
    case Kind::Package:
        return MakePackage(PackageKind::Compressed, notes);
    }
    return {};
}

const char* FileName(Kind kind)
{
    return kind == Kind::Kvtml ? "words.kvtml" : kind == Kind::TextExport ? "cards.txt" : "deck.apkg";
}

// The first column of the first row, through a connection of the test's own; -1 when none comes.
qint64 Number(const QString& path, const char* sql, int flags = SQLITE_OPEN_READONLY)
{
    sqlite3* db = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

class ImportKillProcess : public testing::TestWithParam<KillCase> {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_import_kill"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // No reminder of its own accord while the test runs.
        ASSERT_TRUE(WriteBytes(m_home.filePath(QStringLiteral("properties.ini")),
            "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=30\nNotShow=0\n"));
        EXPECT_TRUE(MakeFolderWordFile(m_home.path(), {}));
    }

    QString WordFile() const { return m_home.filePath(QString::fromLatin1(kWordBaseFileName)); }

    QTemporaryDir m_home;
};

TEST_P(ImportKillProcess, LeavesAnExactPrefixOfTheFile)
{
    const KillCase& c = GetParam();
    const QString file = m_home.filePath(QString::fromLatin1(FileName(c.kind)));
    ASSERT_TRUE(WriteBytes(file, ImportFile(c.kind)));

    TestProcess program;
    QProcessEnvironment env = TestProcess::Environment(m_home.path());
    env.insert(QStringLiteral("TMPDIR"), m_home.path());
    ASSERT_TRUE(program.Start(QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("import-started"), file }, env));
    ASSERT_FALSE(program.Line("ready").isEmpty()) << program.Errors().toStdString();
    // Looked at as fast as a connection of our own can count, so that the kill comes as soon as the
    // words are in, wherever the next batch is.
    if (c.killAt > 0) {
        const QString words = WordFile();
        qint64 in = 0;
        while (program.Process().state() == QProcess::Running
            && (in = Number(words, "SELECT count(*) FROM table_words")) < c.killAt) { }
        ASSERT_LT(in, kEntries) << "the import ended before the kill";
    }
    ASSERT_TRUE(program.End(SIGKILL));
    ASSERT_EQ(program.Process().exitStatus(), QProcess::CrashExit);

    // Opened for writing, as the next start does, so that SQLite can take in what the log holds.
    const auto count = [this](const char* sql) { return Number(WordFile(), sql, SQLITE_OPEN_READWRITE); };
    const qint64 n = count("SELECT count(*) FROM table_words");
    std::cout << "[  FIGURE  ] " << testing::PrintToString(c) << ": " << n << " words in the file\n";
    EXPECT_GE(n, c.killAt);
    EXPECT_LT(n, kEntries);
    EXPECT_EQ(count("SELECT count(*) FROM table_words WHERE Word = 'word' || (id - 1) "
                    "AND Meaning = 'meaning ' || (id - 1) AND CountRight = 0"),
        n);
    EXPECT_EQ(count("SELECT coalesce(max(id), 0) FROM table_words"), n);
    // Each word in one list, and all of them in the same.
    EXPECT_EQ(count("SELECT count(*) FROM table_word_lists WHERE WordId IN (SELECT id FROM table_words)"), n);
    EXPECT_EQ(count("SELECT count(*) FROM table_word_lists"), n);
    EXPECT_LE(count("SELECT count(DISTINCT ListId) FROM table_word_lists"), 1);
    // Every grade with its word: entries 0, 3, 6, ... of the first n.
    const qint64 graded = c.kind == Kind::Kvtml ? (n + 2) / 3 : 0;
    EXPECT_EQ(count("SELECT count(*) FROM table_progress"), graded);
    EXPECT_EQ(count("SELECT count(*) FROM table_progress p JOIN table_words w ON w.id = p.WordId "
                    "WHERE (w.id - 1) % 3 = 0 AND p.Box = 2"),
        graded);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(WordFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Moments, ImportKillProcess,
    testing::Values(KillCase { Kind::Kvtml, 0 }, KillCase { Kind::Kvtml, 1 }, KillCase { Kind::Kvtml, kEntries / 3 },
        KillCase { Kind::Kvtml, 2 * kEntries / 3 }, KillCase { Kind::TextExport, 0 }, KillCase { Kind::TextExport, 1 },
        KillCase { Kind::TextExport, kEntries / 3 }, KillCase { Kind::TextExport, 2 * kEntries / 3 },
        KillCase { Kind::Package, 0 }, KillCase { Kind::Package, 1 }, KillCase { Kind::Package, kEntries / 3 },
        KillCase { Kind::Package, 2 * kEntries / 3 }));

} // namespace
