#include "StoreTestSupport.h"
#include "support/QtPrinters.h"
#include "support/RunWithoutRoot.h"

#include "store/AnswerTable.h"
#include "store/WordTable.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <vector>

namespace {

class AnswerTableTest : public WordBaseTest {
protected:
    // Every logged row as "Time WordId Right Practice", each value with its SQLite type.
    QStringList LoggedRows() const { return ReadLoggedRows(m_db->Handle()); }

    static QStringList ReadLoggedRows(sqlite3* db)
    {
        QStringList rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                "SELECT Time||':'||typeof(Time),WordId||':'||typeof(WordId),Right||':'||typeof(Right),"
                "Practice||':'||typeof(Practice) FROM table_answers ORDER BY id",
                -1, &stmt, nullptr)
            != SQLITE_OK)
            return { QStringLiteral("<no table>") };
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < 4; ++i)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << values.join(u' ');
        }
        sqlite3_finalize(stmt);
        return rows;
    }
};

TEST_F(AnswerTableTest, LogAnswerAppendsOneRowOfNumbers)
{
    ASSERT_TRUE(LogAnswer(m_db, { 1700000000, 7, true, false }));
    ASSERT_TRUE(LogAnswer(m_db, { 1700000060, 3, false, true }));
    ASSERT_TRUE(LogAnswer(m_db, { -5, 9223372036854775807LL, false, false }));
    EXPECT_EQ(LoggedRows(),
        (QStringList { "1700000000:integer 7:integer 1:integer 0:integer",
            "1700000060:integer 3:integer 0:integer 1:integer",
            "-5:integer 9223372036854775807:integer 0:integer 0:integer" }));
    // The changes reached the file: another connection reads them.
    Reopen();
    EXPECT_EQ(LoggedRows().size(), 3);
}

// A word file from a run before the log opens as it is and gains the table and its index; its
// words stay as they were.
TEST(AnswerTableOpen, AnOlderFileGainsTheLog)
{
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_TRUE(RawExec(db, kWordTableSchema));
        ASSERT_TRUE(RawExec(db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','кошка',4)"));
        ASSERT_EQ(RawScalar(db, "SELECT count(*) FROM sqlite_master WHERE name='table_answers'"), "0");
        sqlite3_close(db);
    }
    CDatabase* db = nullptr;
    int failures = 0;
    ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(RawScalar(db,
                  "SELECT group_concat(name,' ') FROM (SELECT name FROM sqlite_master "
                  "WHERE tbl_name='table_answers' ORDER BY name)"),
        "table_answers table_answers_by_kind");
    EXPECT_EQ(StoredWordRows(db), QStringList { "cat|кошка|4" });
    EXPECT_TRUE(LogAnswer(db, { 100, 1, true, false }));
    CloseDatabase(db);

    // Opened again, the table and its rows stay.
    db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM table_answers"), "1");
    CloseDatabase(db);
}

struct SpanCase {
    const char* name;
    std::vector<std::int64_t> bounds;
    std::vector<AnswerCounts> counts;
};

std::ostream& operator<<(std::ostream& out, const SpanCase& c)
{
    return out << c.name;
}

class AnswerSpans : public AnswerTableTest, public ::testing::WithParamInterface<SpanCase> {
protected:
    void SetUp() override
    {
        AnswerTableTest::SetUp();
        // time, right, practice
        const struct {
            std::int64_t time;
            bool right;
            bool practice;
        } answers[] = {
            { 99, true, false }, // before every span below
            { 100, true, false }, { 100, false, false }, { 150, true, true }, { 199, false, true },
            { 199, false, false }, { 200, true, false }, { 250, true, false }, { 299, false, false },
            { 300, true, false }, // at the end of the last span, outside it
        };
        for (const auto& a : answers)
            ASSERT_TRUE(LogAnswer(m_db, { a.time, 1, a.right, a.practice }));
    }
};

// Each span counts its first second and not the second it ends at; right and wrong count only
// reminder answers, practice every trainer answer.
TEST_P(AnswerSpans, CountsEachAnswerInItsSpan)
{
    const SpanCase& c = GetParam();
    EXPECT_EQ(CountAnswers(m_db, c.bounds), c.counts);
}

INSTANTIATE_TEST_SUITE_P(Spans, AnswerSpans,
    ::testing::Values(SpanCase { "TwoSpans", { 100, 200, 300 }, { { 1, 2, 2 }, { 2, 1, 0 } } },
        SpanCase { "OneSecondSpans", { 99, 100, 101 }, { { 1, 0, 0 }, { 1, 1, 0 } } },
        SpanCase { "EmptySpanBetween", { 0, 99, 100, 300, 400 }, { {}, { 1, 0, 0 }, { 3, 3, 2 }, { 1, 0, 0 } } },
        SpanCase { "NothingThere", { 1000, 2000 }, { {} } }, SpanCase { "NoSpan", { 100 }, {} },
        SpanCase { "NoBounds", {}, {} }),
    [](const ::testing::TestParamInfo<SpanCase>& param) { return std::string(param.param.name); });

TEST(AnswerTableNoConnection, DoesNothing)
{
    EXPECT_FALSE(LogAnswer(nullptr, { 1, 1, true, false }));
    const std::vector<std::int64_t> bounds { 0, 10, 20 };
    EXPECT_EQ(CountAnswers(nullptr, bounds), (std::vector<AnswerCounts>(2)));
}

// Deleting words leaves their answers in the log: the days keep the answers given on them, and
// since ids are never given out again, none of them ever counts for another word.
TEST_F(AnswerTableTest, DeletingAWordKeepsItsAnswers)
{
    qint64 cat = 0;
    qint64 dog = 0;
    ASSERT_TRUE(::AddWord(m_db, QStringLiteral("cat"), QStringLiteral("кошка"), &cat));
    ASSERT_TRUE(::AddWord(m_db, QStringLiteral("dog"), QStringLiteral("собака"), &dog));
    for (std::int64_t time : { 10, 20, 30 })
        ASSERT_TRUE(LogAnswer(m_db, { time, dog, time != 20, false }));
    ASSERT_TRUE(LogAnswer(m_db, { 15, cat, true, true }));
    const std::vector<std::int64_t> bounds { 0, 16, 100 };
    const std::vector<AnswerCounts> before = CountAnswers(m_db, bounds);
    ASSERT_EQ(before, (std::vector<AnswerCounts> { { 1, 0, 1 }, { 1, 1, 0 } }));

    const qint64 ids[] = { dog };
    ASSERT_TRUE(DeleteWords(m_db, ids));
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|0" });
    EXPECT_EQ(CountAnswers(m_db, bounds), before);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_answers WHERE WordId=2"), "3");

    // Even the highest id, deleted, is not given to the next word.
    qint64 bird = 0;
    ASSERT_TRUE(::AddWord(m_db, QStringLiteral("bird"), QStringLiteral("птица"), &bird));
    EXPECT_GT(bird, dog);
    EXPECT_EQ(
        RawScalar(m_db,
            QByteArray("SELECT count(*) FROM table_answers WHERE WordId=" + QByteArray::number(bird)).constData()),
        "0");
}

struct ReadOnlyLogCase {
    const char* name;
    bool hadLog; // the file was last written by a run that keeps the log
    mode_t fileMode;
    mode_t folderMode;
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyLogCase& c)
{
    return out << c.name;
}

class ReadOnlyLog : public ::testing::TestWithParam<ReadOnlyLogCase> { };

// A file that cannot be written opens without a message whether it has the log or not; an answer
// logs nothing, and what an earlier run logged can still be read.
TEST_P(ReadOnlyLog, OpensSilentlyAndLogsNothing)
{
    const ReadOnlyLogCase c = GetParam();
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    {
        WordBaseFixture writer;
        ASSERT_TRUE(writer.AddWord("cat", "кошка"));
        ASSERT_TRUE(LogAnswer(writer.m_db, { 150, 1, true, false }));
        if (!c.hadLog) {
            ASSERT_TRUE(RawExec(writer.m_db, "DROP TABLE table_answers"));
        }
        CloseDatabase(writer.m_db);
        writer.m_db = nullptr;
        ASSERT_TRUE(QFile::copy(writer.DatabasePath(), path));
    }
    qputenv("LEXIBELL_HOME", home.path().toUtf8());
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), c.folderMode), 0);

    const QString report = RunWithoutRoot([] {
        CDatabase* db = nullptr;
        int failures = 0;
        const bool opened = OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; });
        const bool logged = LogAnswer(db, { 160, 1, false, false });
        const std::vector<std::int64_t> bounds { 100, 200 };
        const AnswerCounts counts = CountAnswers(db, bounds).at(0);
        CloseDatabase(db);
        return QStringLiteral("opened %1, failures %2, logged %3, counted %4/%5")
            .arg(opened)
            .arg(failures)
            .arg(logged)
            .arg(counts.right)
            .arg(counts.wrong);
    });
    chmod(QFile::encodeName(home.path()).constData(), 0700);
    EXPECT_EQ(report,
        QStringLiteral("opened 1, failures 0, logged 0, counted %1/0").arg(c.hadLog ? QStringLiteral("1") : "0"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyLog,
    ::testing::Values(ReadOnlyLogCase { "OlderFileInReadOnlyFolder", false, 0444, 0555 },
        ReadOnlyLogCase { "OlderReadOnlyFile", false, 0444, 0777 },
        ReadOnlyLogCase { "LoggedFileInReadOnlyFolder", true, 0444, 0555 },
        ReadOnlyLogCase { "LoggedReadOnlyFile", true, 0444, 0777 }),
    [](const ::testing::TestParamInfo<ReadOnlyLogCase>& param) { return std::string(param.param.name); });

} // namespace
