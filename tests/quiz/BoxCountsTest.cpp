#include "store/StoreTestSupport.h"

#include "quiz/Boxes.h"
#include "store/ProgressTable.h"

// Found by GoogleTest beside WordsPerBox, in the global namespace.
static void PrintTo(const WordsPerBox& counts, std::ostream* os)
{
    for (const std::int64_t n : counts.words)
        *os << n << ' ';
    *os << "learned " << counts.learned;
}

namespace {

class BoxCountsTest : public WordBaseTest { };

TEST_F(BoxCountsTest, CountsTheWordsInEachBoxAndTheLearnedOnes)
{
    EXPECT_EQ(BoxCounts(m_db), WordsPerBox {});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(AddWord(QString::number(i), QStringLiteral("m")));
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 10, 0, 0, 0, 0, 0, 0, 0 }, 0 }));

    const int boxes[] = { 1, 1, 3, 7, kLearnedBox, kLearnedBox, kLearnedBox };
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(SetWordProgress(m_db, i + 1, boxes[i], 0));
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 3, 2, 0, 1, 0, 0, 0, 1 }, 3 }));

    // Rows another program wrote: a box below 1 is a new word, one above 7 is learned, and a row
    // whose word is gone counts for nothing.
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_progress VALUES(8, 0, 0), (9, 30, 0), (500, 2, 0);"
        "UPDATE table_progress SET Box = -2 WHERE WordId = 3;"));
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 3, 2, 0, 0, 0, 0, 0, 1 }, 4 }));

    // A deleted word leaves its box.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 1, 5 }));
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 3, 1, 0, 0, 0, 0, 0, 1 }, 3 }));
}

TEST_F(BoxCountsTest, WithoutProgressEveryWordIsNew)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(AddWord(QString::number(i), QStringLiteral("m")));
    ASSERT_TRUE(RawExec(m_db, "DROP TABLE table_progress"));
    EXPECT_EQ(BoxCounts(m_db), (WordsPerBox { { 4, 0, 0, 0, 0, 0, 0, 0 }, 0 }));
    EXPECT_EQ(BoxCounts(nullptr), WordsPerBox {});
}

} // namespace
