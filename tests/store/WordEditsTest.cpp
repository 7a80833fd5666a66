/*
 * Checks that edits of a word's text, meaning and score reach just the rows named by id. Each
 * fixture test starts with the same three rows, makes its edits, and compares the whole table as
 * one string, so a change in any other row or column shows too. The last test makes the same calls
 * without a connection.
 */
#include "StoreTestSupport.h"

#include "store/WordTable.h"

namespace {

class WordEditsTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        ASSERT_TRUE(AddWord(QStringLiteral("cat"), QStringLiteral("chat"), 3));
        ASSERT_TRUE(AddWord(QStringLiteral("dog"), QStringLiteral("chien"), -2));
        ASSERT_TRUE(AddWord(QStringLiteral("ox"), QStringLiteral("bœuf"), 7));
    }
    QByteArray All() const
    {
        // The inner ORDER BY fixes the row order. A NULL in any column would make the joined text
        // NULL, and group_concat would drop that row from the result.
        return RawScalar(m_db->Handle(),
            "SELECT group_concat(id || ':' || Word || '|' || Meaning || '|' || CountRight, ' ') "
            "FROM (SELECT * FROM table_words ORDER BY id)");
    }
};

TEST_F(WordEditsTest, WordAndMeaningChangeOnlyInTheirRowAndKeepTheScore)
{
    // The apostrophes would end an SQL literal early if the text were pasted into the statement
    // unescaped.
    EXPECT_TRUE(UpdateWordText(m_db, 2, QStringLiteral("l'eau d'été")));
    EXPECT_TRUE(UpdateWordMeaning(m_db, 3, QStringLiteral("бык")));
    EXPECT_EQ(All(), QStringLiteral("1:cat|chat|3 2:l'eau d'été|chien|-2 3:ox|бык|7").toUtf8());
}

TEST_F(WordEditsTest, AnIdThatNamesNoRowChangesNothing)
{
    const QByteArray before = All();
    // Success means the statement was carried out, not that a row matched.
    EXPECT_TRUE(UpdateWordText(m_db, 99, QStringLiteral("x")));
    EXPECT_TRUE(UpdateWordMeaning(m_db, -1, QStringLiteral("x")));
    EXPECT_TRUE(UpdateWordMeaning(m_db, 0, QStringLiteral("x")));
    EXPECT_EQ(All(), before);
}

TEST_F(WordEditsTest, ResetSetsTheNamedScoresToZero)
{
    EXPECT_TRUE(ResetWordScores(m_db, std::vector<qint64> { 1, 3 }));
    EXPECT_EQ(All(), "1:cat|chat|0 2:dog|chien|-2 3:ox|bœuf|0");
    // All() prints the number 0 and the text '0' alike, so the stored type is checked separately.
    EXPECT_EQ(RawScalar(m_db->Handle(), "SELECT typeof(CountRight) FROM table_words WHERE id = 1"), "integer");
}

TEST(WordEditsWithoutConnection, ReportNothingCommitted)
{
    EXPECT_FALSE(UpdateWordText(nullptr, 1, QStringLiteral("a")));
    EXPECT_FALSE(UpdateWordMeaning(nullptr, 1, QStringLiteral("a")));
    EXPECT_FALSE(ResetWordScores(nullptr, std::vector<qint64> { 1 }));
}

} // namespace
