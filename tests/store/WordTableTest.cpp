#include "StoreTestSupport.h"

#include "store/WordLike.h"
#include "store/WordTable.h"

#include <QFileInfo>

#include <chrono>
#include <future>

namespace {

class WordTableTest : public WordBaseTest { };

TEST_F(WordTableTest, AddedWordStartsAtScoreZeroAndAnswersMoveItByOne)
{
    ASSERT_TRUE(::AddWord(m_db, "cat", "кошка"));
    ASSERT_TRUE(::AddWord(m_db, "dog", "собака"));
    EXPECT_EQ(RawScalar(m_db, "SELECT typeof(CountRight) || CountRight FROM table_words WHERE id = 1"), "integer0");

    EXPECT_TRUE(ScoreRight(m_db, 2));
    EXPECT_TRUE(ScoreRight(m_db, 2));
    EXPECT_TRUE(ScoreWrong(m_db, 1));
    EXPECT_EQ(Rows(), (QStringList { "cat|кошка|-1", "dog|собака|2" }));

    // An id that names no word changes nothing.
    EXPECT_TRUE(ScoreRight(m_db, 99));
    EXPECT_EQ(Rows(), (QStringList { "cat|кошка|-1", "dog|собака|2" }));
}

TEST_F(WordTableTest, DeleteTakesExactlyTheListedIds)
{
    for (const char* word : { "a", "b", "c", "d", "e" })
        ASSERT_TRUE(::AddWord(m_db, word, "m"));
    EXPECT_TRUE(DeleteWords(m_db, std::vector<qint64> {}));
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_TRUE(DeleteWords(m_db, std::vector<qint64> { 2, 4 }));
    EXPECT_EQ(Rows(), (QStringList { "a|m|0", "c|m|0", "e|m|0" }));
    // Ids are never reused: the next word comes after the highest ever given.
    EXPECT_TRUE(DeleteWords(m_db, std::vector<qint64> { 5 }));
    ASSERT_TRUE(::AddWord(m_db, "f", "m"));
    EXPECT_EQ(RawScalar(m_db, "SELECT max(id) FROM table_words"), "6");
}

TEST_F(WordTableTest, SearchByWordOrMeaningGivesWordMeaningScoreAndId)
{
    ASSERT_TRUE(::AddWord(m_db, "apple", "pomme"));
    ASSERT_TRUE(::AddWord(m_db, "pear", "apple-like"));
    ResultTable rows;
    ASSERT_TRUE(SearchWords(m_db, WordField::Word, "%ppl%", rows));
    EXPECT_EQ(rows, (ResultTable { { "apple", "pomme", "0", "1" } }));
    ASSERT_TRUE(SearchWords(m_db, WordField::Meaning, "%ppl%", rows));
    EXPECT_EQ(rows, (ResultTable { { "pear", "apple-like", "0", "2" } }));

    QStringList streamed;
    EXPECT_TRUE(SearchWords(m_db, WordField::Word, "%", [&streamed](ResultRowView row) {
        streamed << row[0].toString();
        return true;
    }));
    EXPECT_EQ(streamed, (QStringList { "apple", "pear" }));
    EXPECT_FALSE(SearchWords(m_db, WordField::Word, "%zz%", rows));
}

TEST_F(WordTableTest, DrawTakesOnlyWordsBelowAPositiveThreshold)
{
    ASSERT_TRUE(AddWord("low", "m", 2));
    ASSERT_TRUE(AddWord("high", "m", 3));
    for (int i = 0; i < 20; ++i) {
        ResultTable rows;
        ASSERT_TRUE(DrawQuestionRows(m_db, 3, rows));
        EXPECT_EQ(rows, (ResultTable { { "low", "m", "1" } }));
    }
    ResultTable rows { { "kept" } };
    EXPECT_FALSE(DrawQuestionRows(m_db, 2, rows));
    EXPECT_EQ(rows, ResultTable { { "kept" } });
    ASSERT_TRUE(DrawQuestionRows(m_db, 0, rows));
    EXPECT_EQ(rows.size(), 2);
}

TEST(WordTableNoConnection, EveryOperationDoesNothing)
{
    ResultTable rows { { "kept" } };
    EXPECT_FALSE(::AddWord(nullptr, "a", "b"));
    EXPECT_FALSE(ScoreRight(nullptr, 1));
    EXPECT_FALSE(ScoreWrong(nullptr, 1));
    EXPECT_FALSE(DeleteWords(nullptr, std::vector<qint64> { 1 }));
    EXPECT_FALSE(SearchWords(nullptr, WordField::Word, "%", rows));
    EXPECT_FALSE(DrawQuestionRows(nullptr, 0, rows));
    EXPECT_EQ(rows, ResultTable { { "kept" } });
}

} // namespace

namespace {

// A long search reads through a connection of its own: another thread's writes on the shared
// connection go on while it is under way (a search holding that connection would keep the add
// below waiting until the search ended, here never). The search sees the words committed when it
// began; the next one finds the new word too.
TEST_F(WordTableTest, WritesGoOnWhileASearchIsUnderWay)
{
    ASSERT_TRUE(::AddWord(m_db, "first", "m"));
    ASSERT_TRUE(::AddWord(m_db, "second", "m"));
    QStringList seen;
    bool addedMidway = false;
    // Outside the search, so that a write left waiting is waited for only after the search.
    std::future<bool> added;
    ASSERT_TRUE(SearchWords(m_db, WordField::Word, "%", [&](ResultRowView row) {
        if (seen.isEmpty()) {
            added = std::async(
                std::launch::async, [this] { return ::AddWord(m_db, "added", "m") && ScoreRight(m_db, 1); });
            addedMidway = added.wait_for(std::chrono::seconds(20)) == std::future_status::ready && added.get();
            if (!addedMidway)
                ADD_FAILURE() << "the write waited for the search";
        }
        seen << row[0].toString();
        return addedMidway;
    }));
    if (added.valid())
        added.wait();
    EXPECT_TRUE(addedMidway);
    EXPECT_EQ(seen, (QStringList { "first", "second" }));
    EXPECT_EQ(Rows(), (QStringList { "first|m|1", "second|m|0", "added|m|0" }));

    seen.clear();
    EXPECT_TRUE(SearchWords(m_db, WordField::Word, "%", [&](ResultRowView row) {
        seen << row[0].toString();
        return true;
    }));
    EXPECT_EQ(seen, (QStringList { "first", "second", "added" }));
}

// A file that is not in WAL mode (here one in memory) has no second connection; the search then
// runs on the shared one, with the same rows and the same LIKE.
TEST(WordTableWithoutLog, SearchRunsOnTheSharedConnection)
{
    CDatabase* db = OpenDatabase(QStringLiteral(":memory:"), { QString::fromLatin1(kWordTableSchema) }, {},
        [](sqlite3* connection) { RegisterWordSearch(connection); });
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(::AddWord(db, "Кот", "cat"));
    QStringList seen;
    EXPECT_TRUE(SearchWords(db, WordField::Word, "%кот%", [&seen](ResultRowView row) {
        seen << row[1].toString();
        return true;
    }));
    EXPECT_EQ(seen, QStringList { "cat" });
    CloseDatabase(db);
}

} // namespace

namespace {

// The log is copied into the file as it grows, also now that the shared connection leaves that to the
// reader: 3000 one-word commits log some 6000 pages, and the log never holds many more than 1000.
TEST_F(WordTableTest, LogStaysShortThroughManyCommits)
{
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(::AddWord(m_db, QStringLiteral("word %1").arg(i), QStringLiteral("m")));
    const qint64 pageWithHeader = 1024 + 24;
    EXPECT_LT(QFileInfo(DatabasePath() + "-wal").size(), 1500 * pageWithHeader);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words"), "3000");
}

} // namespace
