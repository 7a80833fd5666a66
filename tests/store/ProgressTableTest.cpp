/*
 * Checks how learning progress is stored beside the words in one SQLite word file. An older file
 * with words only is opened and must gain the progress table without changing its words. The
 * remaining tests start from four words with no progress, change them through the store's
 * functions or raw SQL, and compare the rows, the look-ups and the cursor of new words. Some rules
 * are kept by triggers in the file, so raw SQL is used on purpose to show they hold without the
 * store's functions.
 */
#include "StoreTestSupport.h"
#include "support/QtPrinters.h"

#include "store/ProgressTable.h"
#include "store/WordTable.h"

#include <QFile>

#include <optional>
#include <utility>

namespace {

// The name is pasted into the SQL unescaped, so pass only plain literals without quotes.
QByteArray Schema(sqlite3* db, const char* name)
{
    const QByteArray sql = QByteArray("SELECT sql FROM sqlite_master WHERE name = '") + name + "'";
    return RawScalar(db, sql.constData());
}

// A word file as the program made it before it kept any progress: table_words alone.
void MakeOlderFile(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_TRUE(RawExec(db, kWordTableSchema));
    ASSERT_TRUE(RawExec(db,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','кошка','0'),('dog','собака',4),"
        "('owl','сова',-2)"));
    sqlite3_close(db);
}

TEST(ProgressTables, AnOlderFileOpensAsItIsAndGainsThem)
{
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    MakeOlderFile(path);
    CDatabase* db = nullptr;
    int failures = 0;
    ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; }));
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(HasProgressTable(db));
    EXPECT_EQ(StoredWordRows(db), (QStringList { "cat|кошка|0", "dog|собака|4", "owl|сова|-2" }));
    // table_words keeps its schema exactly; the new tables stand beside it.
    EXPECT_EQ(Schema(db->Handle(), "table_words"),
        "CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning TEXT,CountRight INTEGER)");
    // Triggers on table_words have another type and are not counted, so this forbids only indexes.
    EXPECT_EQ(
        RawScalar(db, "SELECT count(*) FROM sqlite_master WHERE tbl_name = 'table_words' AND type = 'index'"), "0");
    EXPECT_EQ(Schema(db->Handle(), "table_progress"),
        "CREATE TABLE table_progress(WordId INTEGER PRIMARY KEY,Box INTEGER NOT NULL,Due INTEGER NOT NULL)");
    // Words already in the file get no row; a missing row reads as box 0.
    EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM table_progress"), "0");
    // Opening again changes nothing.
    CloseDatabase(db);
    ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; }));
    EXPECT_EQ(failures, 0);
    // Tables, indexes and triggers all count here, so adding any schema object with this prefix
    // changes the number.
    EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'table_progress%'"), "6");
    CloseDatabase(db);
}

class ProgressTableTest : public WordBaseTest {
protected:
    // The words get ids 1 to 4 in this order, and the tests use those ids as plain numbers. Adding
    // or reordering words here shifts the expected values.
    void SetUp() override
    {
        WordBaseTest::SetUp();
        for (const char* word : { "one", "two", "three", "four" })
            ASSERT_TRUE(AddWord(word, QStringLiteral("m")));
    }
    // Gives each row as WordId:Box@Due, joined by spaces, so word 2 in box 4 due at 1800000000
    // reads "2:4@1800000000". The inner ORDER BY fixes the order of the joined text.
    QByteArray Progress() const
    {
        return RawScalar(m_db,
            "SELECT group_concat(WordId || ':' || Box || '@' || Due, ' ') FROM "
            "(SELECT * FROM table_progress ORDER BY WordId)");
    }
};

TEST_F(ProgressTableTest, WritesOnlyForWordsThatAreThere)
{
    EXPECT_TRUE(SetWordProgress(m_db, 2, 3, 1700000000));
    EXPECT_TRUE(SetWordProgress(m_db, 4, 1, 5));
    EXPECT_TRUE(SetWordProgress(m_db, 2, 4, 1800000000)); // moved on
    EXPECT_TRUE(SetWordProgress(m_db, 99, 1, 5)); // no such word: no row
    EXPECT_EQ(Progress(), "2:4@1800000000 4:1@5");
    EXPECT_EQ(WordProgress(m_db, 2), std::pair(4, std::int64_t { 1800000000 }));
    // Box 0 alone does not tell whether a row exists; WordProgress does, by giving nullopt when
    // there is none.
    EXPECT_EQ(WordBox(m_db, 1), 0);
    EXPECT_EQ(WordProgress(m_db, 1), std::nullopt);

    qint64 id = 0;
    ASSERT_TRUE(AddWordWithProgress(m_db, QStringLiteral("five"), QStringLiteral("пять"), 6, 42, &id));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(WordProgress(m_db, 5), std::pair(6, std::int64_t { 42 }));
    // The score starts at 0 although the word goes straight into box 6.
    EXPECT_EQ(Rows().last(), "five|пять|0");

    // Without a connection nothing happens.
    EXPECT_FALSE(SetWordProgress(nullptr, 1, 1, 1));
    EXPECT_FALSE(AddWordWithProgress(nullptr, "w", "m", 1, 1));
    EXPECT_EQ(WordBox(nullptr, 1), 0);
}

// The word and its progress are added together or not at all.
TEST_F(ProgressTableTest, AWordWithProgressIsAddedWhole)
{
    // Without the table the progress cannot be written, so the word must not stay behind either:
    // the count remains 4.
    ASSERT_TRUE(RawExec(m_db, "DROP TABLE table_progress"));
    EXPECT_FALSE(AddWordWithProgress(m_db, QStringLiteral("five"), QStringLiteral("пять"), 2, 1));
    EXPECT_EQ(Rows().size(), 4);
}

// Whoever deletes a word, by the program's own delete or by plain SQL on another connection (the
// sqlite3 shell, a script, an older copy of the program), its progress goes with it.
TEST_F(ProgressTableTest, DeletingAWordRemovesItsProgress)
{
    // Box and due time are derived from the id, so a surviving row shows whose it is: word 3 gives
    // 3:3@103.
    for (qint64 id = 1; id <= 4; ++id)
        ASSERT_TRUE(SetWordProgress(m_db, id, static_cast<int>(id), 100 + id));
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 2 }));
    EXPECT_EQ(Progress(), "1:1@101 3:3@103 4:4@104");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(DatabasePath()).constData(), &other), SQLITE_OK);
    // Waits up to five seconds for a lock instead of failing at once as busy.
    sqlite3_busy_timeout(other, 5000);
    EXPECT_TRUE(RawExec(other, "DELETE FROM table_words WHERE Word IN ('three', 'one')"));
    EXPECT_EQ(RawScalar(other, "SELECT count(*) FROM table_progress"), "1");
    sqlite3_close(other);
    EXPECT_EQ(Progress(), "4:4@104");
    EXPECT_EQ(Rows(), QStringList { "four|m|0" });

    // Deleting every word leaves no progress behind.
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_words"));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_progress"), "0");
}

// The cursor of new words: raised only, lowered by the triggers when progress goes but the word
// stays or is put back in box 0.
TEST_F(ProgressTableTest, TheNewWordCursor)
{
    EXPECT_EQ(NewWordsFrom(m_db), 0);
    EXPECT_EQ(NewWordFrom(m_db, 0), 1);
    ASSERT_TRUE(SetWordProgress(m_db, 1, 1, 0));
    ASSERT_TRUE(SetWordProgress(m_db, 2, 3, 0));
    ASSERT_TRUE(SetWordProgress(m_db, 3, kLearnedBox, 0));
    // A learned word is not new either, so words 1 to 3 are all passed over.
    EXPECT_EQ(NewWordFrom(m_db, 0), 4);
    ASSERT_TRUE(RaiseNewWordsFrom(m_db, 4));
    ASSERT_TRUE(RaiseNewWordsFrom(m_db, 2)); // never lowered by a raise
    EXPECT_EQ(NewWordsFrom(m_db), 4);

    // The word goes together with its progress, so no word becomes new again and the cursor stays
    // at 4.
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 1 }));
    EXPECT_EQ(NewWordsFrom(m_db), 4);
    // The row stays, but box 0 makes word 3 new again, which pulls the cursor from 4 down to 3.
    ASSERT_TRUE(RawExec(m_db, "UPDATE table_progress SET Box = 0 WHERE WordId = 3"));
    EXPECT_EQ(NewWordsFrom(m_db), 3);
    EXPECT_EQ(NewWordFrom(m_db, NewWordsFrom(m_db)), 3);
    // Both id bounds are inclusive and the last argument limits the number of ids: 1 to 4 gives 3
    // and 4, while a limit of 1 gives only 3.
    EXPECT_EQ(NewWordsIn(m_db, 1, 4, 5), (std::vector<qint64> { 3, 4 }));
    EXPECT_EQ(NewWordsIn(m_db, 1, 3, 5), (std::vector<qint64> { 3 }));
    EXPECT_EQ(NewWordsIn(m_db, 1, 4, 1), (std::vector<qint64> { 3 }));
    // Words 2 and 3 lose their rows but still exist, so the cursor drops to the lower of them, 2.
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_progress"));
    EXPECT_EQ(NewWordsFrom(m_db), 2);
}

TEST_F(ProgressTableTest, DueLookUps)
{
    ASSERT_TRUE(SetWordProgress(m_db, 1, 2, 500));
    ASSERT_TRUE(SetWordProgress(m_db, 2, 5, 300));
    ASSERT_TRUE(SetWordProgress(m_db, 3, kLearnedBox, 100)); // learned: in no look-up
    ASSERT_TRUE(SetWordProgress(m_db, 4, 1, 300));
    EXPECT_EQ(EarliestDue(m_db, 299), std::nullopt);
    EXPECT_EQ(EarliestDue(m_db, 1000), 300);
    // Words 2 and 4 share this due time; the pair holds the lowest and highest such id.
    EXPECT_EQ(WordsDueAt(m_db, 300), std::pair(qint64 { 2 }, qint64 { 4 }));
    EXPECT_EQ(WordDueAtFrom(m_db, 300, 3), 4);
    EXPECT_EQ(WordDueAtFrom(m_db, 300, 5), std::nullopt);
    EXPECT_EQ(DueRange(m_db), std::pair(std::int64_t { 300 }, std::int64_t { 500 }));
    EXPECT_EQ(BoxedWordsDueFrom(m_db, 301, 10), std::vector<qint64> { 1 });
    EXPECT_EQ(WordIdRange(m_db), std::pair(qint64 { 1 }, qint64 { 4 }));
    // Unlike the due look-ups, this one includes learned words.
    EXPECT_EQ(WordBoxesFrom(m_db, 2, 2), (std::vector<std::pair<qint64, int>> { { 2, 5 }, { 3, kLearnedBox } }));

    ResultTable rows;
    // Rows come in the order the ids were asked for, the unknown id 99 is skipped, and the last
    // column is the id.
    ASSERT_TRUE(ReadWordRows(m_db, { 3, 99, 1 }, rows));
    EXPECT_EQ(rows, (ResultTable { { "three", "m", "3" }, { "one", "m", "1" } }));
}

} // namespace
