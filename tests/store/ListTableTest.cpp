#include "ListTestSupport.h"
#include "support/QtPrinters.h"
#include "support/RunWithoutRoot.h"

#include "store/AnswerTable.h"
#include "store/ListTable.h"
#include "store/ProgressTable.h"
#include "store/WordTable.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

// Readable failure messages for the lists.
void PrintTo(const WordList& list, std::ostream* out)
{
    *out << "{" << list.id << " " << list.name.toStdString() << " " << list.wordLocale.toStdString() << "/"
         << list.meaningLocale.toStdString() << (list.asked ? " asked " : " not asked ") << list.words << "}";
}

namespace {

const QString kFileName = QString::fromLatin1(kWordBaseFileName);

sqlite3* OpenRaw(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Word files as earlier runs of the program left them: table_words alone, or with the progress
// and the answer log as well, some words in boxes.
struct OlderFile {
    const char* name;
    bool progress;
};

std::ostream& operator<<(std::ostream& out, const OlderFile& file)
{
    return out << file.name;
}

void MakeOlderFile(const QString& path, const OlderFile& file)
{
    sqlite3* db = OpenRaw(path);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(RawExec(db, kWordTableSchema));
    ASSERT_TRUE(RawExec(db,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','кошка','0'),('dog','собака',4),"
        "('owl','сова',-2),('elk','лось',1)"));
    if (file.progress) {
        ASSERT_TRUE(RawExec(db,
            "CREATE TABLE table_progress(WordId INTEGER PRIMARY KEY,Box INTEGER NOT NULL,Due INTEGER NOT NULL);"
            "CREATE TABLE table_progress_cursor(id INTEGER PRIMARY KEY CHECK (id = 1),NewFrom INTEGER NOT NULL);"
            "INSERT INTO table_progress VALUES(1,3,1700000000),(2,8,1600000000),(4,0,5);"
            "INSERT INTO table_progress_cursor VALUES(1,3);"
            "CREATE TABLE table_answers(id INTEGER PRIMARY KEY,Time INTEGER NOT NULL,WordId INTEGER NOT NULL,"
            "Right INTEGER NOT NULL,Practice INTEGER NOT NULL);"
            "INSERT INTO table_answers(Time,WordId,Right,Practice) VALUES(10,1,1,0),(11,2,0,0);"));
    }
    sqlite3_close(db);
}

class OlderFileTest : public ::testing::TestWithParam<OlderFile> { };

// A word file from an older run opens as it is: every word, score, progress row and answer stays,
// and its words form one list, asked by the reminders, in the language given for it.
TEST_P(OlderFileTest, GainsItsListAndKeepsEverything)
{
    const OlderFile file = GetParam();
    TempHome home;
    MakeOlderFile(home.file(kFileName), file);
    CDatabase* db = nullptr;
    int failures = 0;
    ASSERT_TRUE(OpenWordBase(db, kFileName, [&failures] { ++failures; }, { "Мои слова", "de_DE" }));
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(HasListTables(db));
    EXPECT_EQ(WordLists(db), (std::vector<WordList> { { 1, "Мои слова", "de_DE", "", true, 4 } }));
    EXPECT_EQ(StoredWordRows(db), (QStringList { "cat|кошка|0", "dog|собака|4", "owl|сова|-2", "elk|лось|1" }));
    EXPECT_EQ(WordsByList(db), "cat:1 dog:1 owl:1 elk:1");
    EXPECT_EQ(ListProblems(db), "");
    EXPECT_EQ(RawScalar(db, "SELECT sql FROM sqlite_master WHERE name = 'table_words'"),
        "CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning TEXT,CountRight INTEGER)");
    if (file.progress) {
        EXPECT_EQ(RawScalar(db,
                      "SELECT group_concat(WordId || ':' || Box || '@' || Due, ' ') FROM "
                      "(SELECT * FROM table_progress ORDER BY WordId)"),
            "1:3@1700000000 2:8@1600000000 4:0@5");
        EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM table_answers"), "2");
        // The waiting word's due second is copied for its list's due order; the learned and the
        // new one have none. The list's search for new words starts at the progress cursor.
        EXPECT_EQ(RawScalar(db,
                      "SELECT group_concat(WordId || '@' || coalesce(Due, '-'), ' ') FROM "
                      "(SELECT * FROM table_word_lists ORDER BY WordId)"),
            "1@1700000000 2@- 3@- 4@-");
        EXPECT_EQ(ListNewWordsFrom(db, 1), 3);
    }
    // Opened again, under another name: nothing changes.
    CloseDatabase(db);
    ASSERT_TRUE(OpenWordBase(db, kFileName, [&failures] { ++failures; }, { "My words", "en_US" }));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(WordLists(db), (std::vector<WordList> { { 1, "Мои слова", "de_DE", "", true, 4 } }));
    EXPECT_EQ(WordsByList(db), "cat:1 dog:1 owl:1 elk:1");
    CloseDatabase(db);
}

INSTANTIATE_TEST_SUITE_P(Files, OlderFileTest,
    ::testing::Values(OlderFile { "WordsAlone", false }, OlderFile { "WithProgressAndAnswers", true }),
    [](const ::testing::TestParamInfo<OlderFile>& param) { return std::string(param.param.name); });

class ListTableTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        ASSERT_TRUE(RenameList(m_db, 1, "first"));
        m_second = CreateList(m_db, "second", "de_DE", "ru_RU").value_or(0);
        ASSERT_EQ(m_second, 2);
    }
    qint64 Add(qint64 list, const QString& word, const QString& meaning = QStringLiteral("m"))
    {
        qint64 id = 0;
        EXPECT_TRUE(AddWordToList(m_db, list, word, meaning, &id)) << word.toStdString();
        return id;
    }
    std::vector<qint64> Counts() const
    {
        std::vector<qint64> counts;
        for (const WordList& list : WordLists(m_db))
            counts.push_back(list.words);
        return counts;
    }

    qint64 m_second = 0;
};

TEST_F(ListTableTest, ListsAreMadeRenamedAndDeleted)
{
    const std::optional<qint64> third = CreateList(m_db, "third");
    ASSERT_EQ(third, 3);
    ASSERT_TRUE(SetListLocales(m_db, 1, "en_GB", "ru_RU"));
    ASSERT_TRUE(SetListAsked(m_db, m_second, false));
    ASSERT_TRUE(RenameList(m_db, *third, "Глава 3"));
    Add(1, "one");
    Add(*third, "drei");
    Add(*third, "vier");
    EXPECT_EQ(WordLists(m_db),
        (std::vector<WordList> { { 1, "first", "en_GB", "ru_RU", true, 1 }, { 2, "second", "de_DE", "ru_RU", false, 0 },
            { 3, "Глава 3", "", "", true, 2 } }));
    EXPECT_EQ(AskedLists(m_db), (std::vector<qint64> { 1, 3 }));
    EXPECT_EQ(AllLists(m_db), (std::vector<qint64> { 1, 2, 3 }));

    ASSERT_TRUE(DeleteList(m_db, m_second));
    ASSERT_TRUE(DeleteList(m_db, *third));
    // The last list stays, with its words; ids of deleted lists are never given out again.
    EXPECT_FALSE(DeleteList(m_db, 1));
    EXPECT_EQ(WordLists(m_db), (std::vector<WordList> { { 1, "first", "en_GB", "ru_RU", true, 1 } }));
    EXPECT_EQ(CreateList(m_db, "fourth"), 4);
    EXPECT_EQ(ListProblems(m_db), "");

    // Without a connection nothing happens.
    EXPECT_EQ(CreateList(nullptr, "x"), std::nullopt);
    EXPECT_FALSE(DeleteList(nullptr, 1));
    EXPECT_TRUE(WordLists(nullptr).empty());
    EXPECT_EQ(AskedLists(nullptr), std::nullopt);
}

// Deleting a list deletes its words with their progress, whoever deletes it; the answer log keeps
// its rows, and the other lists keep theirs.
TEST_F(ListTableTest, DeletingAListRemovesItsWordsAndTheirProgress)
{
    const qint64 keep = Add(1, "keep");
    const qint64 gone = Add(m_second, "gone");
    const qint64 alsoGone = Add(m_second, "also gone");
    for (const qint64 id : { keep, gone, alsoGone }) {
        ASSERT_TRUE(SetWordProgress(m_db, id, 2, 100 + id));
        ASSERT_TRUE(LogAnswer(m_db, { 1000 + id, id, true, false }));
    }
    ASSERT_TRUE(DeleteList(m_db, m_second));
    EXPECT_EQ(Rows(), QStringList { "keep|m|0" });
    EXPECT_EQ(RawScalar(m_db, "SELECT group_concat(WordId) FROM table_progress"), "1");
    EXPECT_EQ(RawScalar(m_db, "SELECT group_concat(WordId) FROM table_answers"), "1,2,3");
    EXPECT_EQ(ListProblems(m_db), "");

    // By plain SQL on another connection (the sqlite3 shell, a script) alike.
    const std::optional<qint64> other = CreateList(m_db, "other");
    ASSERT_TRUE(other);
    const qint64 third = Add(*other, "third");
    ASSERT_TRUE(SetWordProgress(m_db, third, 5, 7));
    sqlite3* shell = OpenRaw(DatabasePath());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(RawExec(shell, "DELETE FROM table_lists WHERE Name = 'other'"));
    sqlite3_close(shell);
    EXPECT_EQ(Rows(), QStringList { "keep|m|0" });
    EXPECT_EQ(RawScalar(m_db, "SELECT group_concat(WordId) FROM table_progress"), "1");
    EXPECT_EQ(ListProblems(m_db), "");
}

// A word is in exactly one list whatever adds, moves or deletes it: the program into a list, the
// program as it added words before lists, or another program by plain SQL.
TEST_F(ListTableTest, AWordIsNeverInTwoListsNorInNone)
{
    // The first words of a file without words go into the first list.
    ASSERT_TRUE(::AddWord(m_db, "plain", "m"));
    Add(m_second, "zwei");
    // A word added without a list joins the list of the word before it.
    ASSERT_TRUE(::AddWord(m_db, "after zwei", "m"));
    sqlite3* other = OpenRaw(DatabasePath());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(RawExec(
        other, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('shell 1','m','0'),('shell 2','m','3')"));
    EXPECT_EQ(WordsByList(other), "plain:1 zwei:2 after zwei:2 shell 1:2 shell 2:2");
    Add(1, "eins");
    EXPECT_TRUE(RawExec(other, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('shell 3','m','0')"));
    EXPECT_EQ(WordsByList(m_db), "plain:1 zwei:2 after zwei:2 shell 1:2 shell 2:2 eins:1 shell 3:1");
    EXPECT_EQ(ListProblems(m_db), "");

    // Moves change the one list; deletes take the row along, by the program or by another.
    ASSERT_TRUE(MoveWordsToList(m_db, std::vector<qint64> { 1, 3, 99 }, m_second));
    ASSERT_TRUE(MoveWordsToList(m_db, std::vector<qint64> { 2 }, 1));
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 4 }));
    EXPECT_TRUE(RawExec(other, "DELETE FROM table_words WHERE Word = 'shell 2'"));
    EXPECT_EQ(WordsByList(m_db), "plain:2 zwei:1 after zwei:2 eins:1 shell 3:1");
    EXPECT_EQ(Counts(), (std::vector<qint64> { 3, 2 }));
    EXPECT_EQ(ListProblems(m_db), "");
    // A second row for a word is refused by the table itself.
    EXPECT_FALSE(RawExec(other, "INSERT INTO table_word_lists(WordId,ListId) VALUES(1,1)"));
    sqlite3_close(other);
    EXPECT_EQ(ListProblems(m_db), "");
}

// A move is all or nothing: into a list that is not there nothing moves; a move of many words (more
// than one batch of ids) moves them all.
TEST_F(ListTableTest, MovesAreWhole)
{
    std::vector<std::pair<QByteArray, QByteArray>> words(2500, { "w", "m" });
    AddTestWordsAtOnce(m_db, words);
    std::vector<qint64> ids;
    for (qint64 id = 2; id <= 2500; id += 2)
        ids.push_back(id);
    EXPECT_FALSE(MoveWordsToList(m_db, ids, 77));
    EXPECT_EQ(Counts(), (std::vector<qint64> { 2500, 0 }));
    ASSERT_TRUE(MoveWordsToList(m_db, ids, m_second));
    EXPECT_EQ(Counts(), (std::vector<qint64> { 1250, 1250 }));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_word_lists WHERE ListId = 2 AND WordId % 2 = 0"), "1250");
    EXPECT_TRUE(MoveWordsToList(m_db, std::vector<qint64> {}, m_second));
    EXPECT_FALSE(MoveWordsToList(nullptr, ids, 1));
    EXPECT_EQ(ListProblems(m_db), "");
}

// Adding into a list that is not there (deleted while an import runs, say) adds nothing, and puts
// no word into another list; the import's later words fail alike.
TEST_F(ListTableTest, AWordForAListThatIsGoneIsNotAdded)
{
    const qint64 first = Add(m_second, "zwei");
    ASSERT_TRUE(DeleteList(m_db, m_second));
    qint64 id = -1;
    EXPECT_FALSE(AddWordToList(m_db, m_second, "drei", "m", &id));
    EXPECT_FALSE(AddWordWithProgressToList(m_db, m_second, "vier", "m", 2, 50, &id));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(Rows().isEmpty());
    // The next word gets an id above every id given out, as always.
    EXPECT_GT(Add(1, "eins"), first);

    qint64 graded = 0;
    ASSERT_TRUE(AddWordWithProgressToList(m_db, 1, "fünf", "пять", 3, 900, &graded));
    EXPECT_EQ(WordProgress(m_db, graded), std::pair(3, std::int64_t { 900 }));
    EXPECT_EQ(WordListOf(m_db, graded), 1);
    EXPECT_EQ(
        RawScalar(m_db, "SELECT Due FROM table_word_lists WHERE WordId = (SELECT max(id) FROM table_words)"), "900");
    EXPECT_EQ(ListProblems(m_db), "");
}

// An import's worker adds its words into its list while the user adds words into another one on
// the same connection: each word lands in the list it was added to, whatever came just before it.
TEST_F(ListTableTest, AnImportGoesWholeIntoItsListWhileWordsAreAddedElsewhere)
{
    std::thread import([this] {
        for (int i = 0; i < 1500; ++i)
            EXPECT_TRUE(AddWordWithProgressToList(m_db, m_second, QStringLiteral("import %1").arg(i), "m", 1, i));
    });
    for (int i = 0; i < 150; ++i)
        Add(1, QStringLiteral("typed %1").arg(i));
    import.join();
    EXPECT_EQ(RawScalar(m_db,
                  "SELECT count(*) FROM table_words w JOIN table_word_lists m ON m.WordId = w.id WHERE "
                  "(w.Word LIKE 'import %' AND m.ListId = 2) OR (w.Word LIKE 'typed %' AND m.ListId = 1)"),
        "1650");
    EXPECT_EQ(Counts(), (std::vector<qint64> { 150, 1500 }));
    EXPECT_EQ(ListProblems(m_db), "");
}

TEST_F(ListTableTest, SearchesAndExportsReadOneList)
{
    ASSERT_TRUE(SetListLocales(m_db, 1, "en_US", ""));
    Add(1, "cat", "кошка");
    Add(m_second, "Katze", "кошка");
    Add(1, "dog", "собака");
    Add(m_second, "Hund", "собака");
    ASSERT_TRUE(ExecSql(m_db, QStringLiteral("UPDATE table_words SET Meaning = NULL WHERE Word = 'Hund'")));

    ResultTable rows;
    ASSERT_TRUE(SearchWords(m_db, WordField::Meaning, "%кош%", m_second, rows));
    EXPECT_EQ(rows, (ResultTable { { "Katze", "кошка", "0", "2" } }));
    ASSERT_TRUE(SearchWords(m_db, WordField::Word, "%", 1, rows));
    EXPECT_EQ(rows, (ResultTable { { "cat", "кошка", "0", "1" }, { "dog", "собака", "0", "3" } }));
    // Within every list, the search is the one it always was.
    ASSERT_TRUE(SearchWords(m_db, WordField::Meaning, "%со%", rows));
    EXPECT_EQ(rows, (ResultTable { { "dog", "собака", "0", "3" } }));
    rows = { { "before" } };
    EXPECT_FALSE(SearchWords(m_db, WordField::Word, "%", 77, rows));
    EXPECT_EQ(rows, ResultTable { { "before" } });

    // The export reads every word of the list, NULL columns left out, through the reading connection.
    QStringList exported;
    ASSERT_TRUE(ReadListWords(m_db, m_second, [&exported](ResultRowView row) {
        QStringList values;
        for (const QStringView value : row)
            values << value.toString();
        exported << values.join(u'|');
        return true;
    }));
    EXPECT_EQ(exported, (QStringList { "Katze|кошка|0|2", "Hund|0|4" }));

    EXPECT_EQ(CountListWords(rows, m_db, std::vector<qint64> { m_second }), 2);
    EXPECT_EQ(CountListWords(rows, m_db, std::vector<qint64> { 1, m_second }), 4);
    EXPECT_EQ(CountListWords(rows, m_db, std::vector<qint64> {}), 0);
    EXPECT_EQ(WordListOf(m_db, 4), m_second);
    EXPECT_EQ(WordListLocales(m_db, 4), (ListLocales { "de_DE", "ru_RU" }));
    EXPECT_EQ(WordListLocales(m_db, 1), (ListLocales { "en_US", "" }));
    EXPECT_EQ(WordListLocales(m_db, 99), std::nullopt);
    EXPECT_EQ(WordListOf(m_db, 99), std::nullopt);
}

// What the windows that choose a list read: the lists' names without counting their words, and
// the statistics within one list, each reading that list's words alone. An answer to a word since
// deleted is in no list: it counts only without one.
TEST_F(ListTableTest, ChoosersAndStatisticsReadOneList)
{
    ASSERT_TRUE(SetListAsked(m_db, m_second, false));
    EXPECT_EQ(ListNames(m_db),
        (std::vector<WordList> { { 1, "first", "", "", true, 0 }, { 2, "second", "de_DE", "ru_RU", false, 0 } }));
    EXPECT_TRUE(ListNames(nullptr).empty());

    const qint64 cat = Add(1, "cat");
    const qint64 dog = Add(1, "dog");
    const qint64 katze = Add(m_second, "Katze");
    const qint64 hund = Add(m_second, "Hund");
    const qint64 gone = Add(m_second, "weg");
    ASSERT_TRUE(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 2 WHERE id IN (?,?)"),
        { QString::number(dog), QString::number(katze) }));
    ASSERT_TRUE(ExecSql(
        m_db, QStringLiteral("UPDATE table_words SET CountRight = NULL WHERE id = ?"), { QString::number(hund) }));

    const auto scores = [this](std::optional<qint64> list) {
        QStringList seen;
        const auto onScore = [&seen](std::optional<QStringView> score, int words) {
            seen << (score ? score->toString() : QStringLiteral("NULL")) + u':' + QString::number(words);
        };
        // Says only whether rows came, as every query does.
        if (list)
            CountWordsByScore(m_db, *list, onScore);
        else
            CountWordsByScore(m_db, onScore);
        seen.sort();
        return seen;
    };
    EXPECT_EQ(scores(1), (QStringList { "0:1", "2:1" }));
    EXPECT_EQ(scores(m_second), (QStringList { "0:1", "2:1", "NULL:1" }));
    EXPECT_EQ(scores(99), QStringList());
    EXPECT_EQ(scores(std::nullopt), (QStringList { "0:2", "2:2", "NULL:1" }));

    ASSERT_TRUE(RawExec(m_db->Handle(),
        QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) VALUES(%1,3,100),(%2,3,200),(%3,8,50),(%4,1,9)")
            .arg(cat)
            .arg(katze)
            .arg(hund)
            .arg(gone)
            .toUtf8()
            .constData()));
    using Boxes = std::vector<std::pair<int, qint64>>;
    const auto sorted = [](Boxes boxes) {
        std::sort(boxes.begin(), boxes.end());
        return boxes;
    };
    EXPECT_EQ(sorted(ProgressRowsByBox(m_db, 1)), (Boxes { { 3, 1 } }));
    EXPECT_EQ(sorted(ProgressRowsByBox(m_db, m_second)), (Boxes { { 1, 1 }, { 3, 1 }, { 8, 1 } }));

    // Answers in two spans: [0,100) and [100,200).
    for (const LoggedAnswer& answer : { LoggedAnswer { 10, cat, true, false }, LoggedAnswer { 20, katze, false, false },
             LoggedAnswer { 30, gone, true, false }, LoggedAnswer { 110, katze, true, true },
             LoggedAnswer { 120, dog, true, false }, LoggedAnswer { 130, gone, false, false } })
        ASSERT_TRUE(LogAnswer(m_db, answer));
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { gone }));
    EXPECT_EQ(sorted(ProgressRowsByBox(m_db, m_second)), (Boxes { { 3, 1 }, { 8, 1 } }));
    const std::int64_t bounds[] = { 0, 100, 200 };
    using Counts = std::vector<AnswerCounts>;
    EXPECT_EQ(CountAnswers(m_db, bounds), (Counts { { 2, 1, 0 }, { 1, 1, 1 } }));
    EXPECT_EQ(CountAnswers(m_db, bounds, 1), (Counts { { 1, 0, 0 }, { 1, 0, 0 } }));
    EXPECT_EQ(CountAnswers(m_db, bounds, m_second), (Counts { { 0, 1, 0 }, { 0, 0, 1 } }));
    EXPECT_EQ(CountAnswers(m_db, bounds, 99), (Counts { { 0, 0, 0 }, { 0, 0, 0 } }));
}

// Each list keeps its own due order and its own start of the search for new words, whatever
// changes the progress.
TEST_F(ListTableTest, TheDueCopyAndTheListCursorFollowTheProgress)
{
    for (const char* word : { "a", "b", "c", "d" })
        Add(m_second, word);
    const auto due = [this] {
        return RawScalar(m_db,
            "SELECT group_concat(WordId || '@' || coalesce(Due, '-'), ' ') FROM "
            "(SELECT * FROM table_word_lists ORDER BY WordId)");
    };
    ASSERT_TRUE(SetWordProgress(m_db, 1, 1, 500));
    ASSERT_TRUE(SetWordProgress(m_db, 2, 4, 300));
    ASSERT_TRUE(SetWordProgress(m_db, 3, kLearnedBox, 100));
    ASSERT_TRUE(SetWordProgress(m_db, 1, 2, 700)); // moved on
    EXPECT_EQ(due(), "1@700 2@300 3@- 4@-");
    EXPECT_EQ(ListEarliestDue(m_db, m_second, 1000), 300);
    EXPECT_EQ(ListEarliestDue(m_db, m_second, 299), std::nullopt);
    EXPECT_EQ(ListEarliestDue(m_db, 1, 1000), std::nullopt);
    EXPECT_EQ(ListDueRange(m_db, m_second), std::pair(std::int64_t { 300 }, std::int64_t { 700 }));
    EXPECT_EQ(ListBoxedWordsDueFrom(m_db, m_second, 301, 5), std::vector<qint64> { 1 });
    EXPECT_EQ(ListWordsDueAt(m_db, m_second, 300), std::pair(qint64 { 2 }, qint64 { 2 }));
    EXPECT_EQ(ListWordDueAtFrom(m_db, m_second, 300, 3), std::nullopt);
    EXPECT_EQ(ListWordBoxesFrom(m_db, m_second, 2, 2), (std::vector<std::pair<qint64, int>> { { 2, 4 }, { 3, 8 } }));
    EXPECT_EQ(ListNewWordFrom(m_db, m_second, 0), 4);
    EXPECT_EQ(ListNewWordsIn(m_db, m_second, 0, 10, 5), std::vector<qint64> { 4 });
    EXPECT_EQ(ListWordIdRange(m_db, m_second), std::pair(qint64 { 1 }, qint64 { 4 }));

    ASSERT_TRUE(RaiseListNewWordsFrom(m_db, m_second, 4));
    ASSERT_TRUE(RaiseListNewWordsFrom(m_db, m_second, 2)); // never lowered by a raise
    EXPECT_EQ(ListNewWordsFrom(m_db, m_second), 4);
    // Progress that goes while its word stays, or is set back to box 0, brings the cursor down.
    ASSERT_TRUE(RawExec(m_db, "UPDATE table_progress SET Box = 0 WHERE WordId = 3"));
    EXPECT_EQ(ListNewWordsFrom(m_db, m_second), 3);
    ASSERT_TRUE(RaiseListNewWordsFrom(m_db, m_second, 5));
    ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_progress WHERE WordId = 2"));
    EXPECT_EQ(ListNewWordsFrom(m_db, m_second), 2);
    EXPECT_EQ(due(), "1@700 2@- 3@- 4@-");
    // Deleting a word with progress leaves the cursor where it is.
    ASSERT_TRUE(RaiseListNewWordsFrom(m_db, m_second, 5));
    ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { 1 }));
    EXPECT_EQ(ListNewWordsFrom(m_db, m_second), 5);
    // A word moved into a list is new there as far as its cursor knows.
    ASSERT_TRUE(RaiseListNewWordsFrom(m_db, 1, 10));
    ASSERT_TRUE(MoveWordsToList(m_db, std::vector<qint64> { 3 }, 1));
    EXPECT_EQ(ListNewWordsFrom(m_db, 1), 3);
    EXPECT_EQ(ListNewWordsFrom(m_db, m_second), 5);
}

// A word file from an older run that cannot be written: it opens without the list tables, and
// everything is one list of every word, asked by the reminders; nothing can be changed.
TEST(ReadOnlyOlderFileLists, AreOneListOfEveryWord)
{
    TempHome home;
    const QString path = home.file(kFileName);
    MakeOlderFile(path, { "WordsAlone", false });
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0555), 0);

    const QString report = RunWithoutRoot([] {
        CDatabase* db = nullptr;
        int failures = 0;
        OpenWordBase(db, kFileName, [&failures] { ++failures; }, { "Мои слова", "de_DE" });
        const std::vector<WordList> lists = WordLists(db);
        ResultTable rows;
        const bool found = SearchWords(db, WordField::Word, QStringLiteral("%o%"), kImplicitListId, rows);
        ResultTable none;
        const bool foundElsewhere = SearchWords(db, WordField::Word, QStringLiteral("%"), 2, none);
        int exported = 0;
        ReadListWords(db, kImplicitListId, [&exported](ResultRowView) { return ++exported, true; });
        const QString seen
            = QStringLiteral("failures %1, tables %2, lists %3, id %4, words %5, asked %6, found %7 %8, elsewhere %9, "
                             "exported %10, count %11, list of 2: %12, asked lists %13, added %14, made %15, "
                             "names %16")
                  .arg(failures)
                  .arg(HasListTables(db))
                  .arg(lists.size())
                  .arg(lists.empty() ? -1 : lists.front().id)
                  .arg(lists.empty() ? -1 : lists.front().words)
                  .arg(lists.empty() ? false : lists.front().asked)
                  .arg(found)
                  .arg(rows.size())
                  .arg(foundElsewhere)
                  .arg(exported)
                  .arg(CountListWords(none, db, std::vector<qint64> { kImplicitListId }))
                  .arg(WordListOf(db, 2).value_or(-1))
                  .arg(AskedLists(db).has_value())
                  .arg(AddWordToList(db, kImplicitListId, "bird", "птица"))
                  .arg(CreateList(db, "new").has_value())
                  .arg(ListNames(db).size());
        CloseDatabase(db);
        return seen;
    });
    chmod(QFile::encodeName(home.path()).constData(), 0700);
    EXPECT_EQ(report,
        "failures 0, tables 0, lists 1, id 1, words 4, asked 1, found 1 2, elsewhere 0, exported 4, count 4, "
        "list of 2: 1, asked lists 0, added 0, made 0, names 0");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
}

} // namespace
