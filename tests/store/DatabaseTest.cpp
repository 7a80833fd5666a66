#include "StoreTestSupport.h"

#include "store/WordLike.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class DatabaseTest : public WordBaseTest { };

TEST_F(DatabaseTest, NewFileGetsTheWordTableFullAutoVacuumAndWal)
{
    EXPECT_TRUE(QFileInfo::exists(DatabasePath()));
    EXPECT_EQ(RawScalar(m_db, "SELECT sql FROM sqlite_master WHERE name = 'table_words'"),
        "CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,Meaning TEXT,"
        "CountRight INTEGER)");
    EXPECT_EQ(RawScalar(m_db, "PRAGMA auto_vacuum"), "1");
    EXPECT_EQ(RawScalar(m_db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(RawScalar(m_db, "PRAGMA synchronous"), "1"); // NORMAL
    // Small pages: each change of a score or each imported line writes little to the log.
    EXPECT_EQ(RawScalar(m_db, "PRAGMA page_size"), "1024");
}

TEST(DatabaseOpen, FileWithOtherPagesKeepsThemAndItsWords)
{
    TempHome home;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(home.file(kWordBaseFileName).toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_TRUE(RawExec(db,
            "PRAGMA page_size = 4096; CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,"
            "Meaning TEXT,CountRight INTEGER); INSERT INTO table_words(Word,Meaning,CountRight) VALUES('a','b',3)"));
        sqlite3_close(db);
    }
    CDatabase* db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, kWordBaseFileName, {}));
    EXPECT_EQ(RawScalar(db, "PRAGMA page_size"), "4096");
    EXPECT_TRUE(ExecSql(db, kInsertWord, { "c", "d", "0" }));
    EXPECT_EQ(RawScalar(db, "SELECT group_concat(Word || Meaning || CountRight) FROM table_words"), "ab3,cd0");
    CloseDatabase(db);
}

// Opening a word file that has its table and full auto-vacuum writes nothing to it: every start
// once wrote the file's first page to the log and waited for the disk to take it.
TEST_F(DatabaseTest, OpeningWritesNothingToAFileThatIsSetUp)
{
    ASSERT_TRUE(AddWord("cat", "кошка"));
    Reopen();
    EXPECT_TRUE(QFileInfo::exists(DatabasePath() + "-wal"));
    EXPECT_EQ(QFileInfo(DatabasePath() + "-wal").size(), 0);
    EXPECT_EQ(RawScalar(m_db, "PRAGMA auto_vacuum"), "1");
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|0" });
}

// A file made elsewhere with incremental vacuum gets full auto-vacuum, as it always did.
TEST(DatabaseOpen, FileWithIncrementalVacuumBecomesFull)
{
    TempHome home;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(home.file(kWordBaseFileName).toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_TRUE(RawExec(db,
            "PRAGMA auto_vacuum = 2; CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT,Word TEXT,"
            "Meaning TEXT,CountRight INTEGER)"));
        EXPECT_EQ(RawScalar(db, "PRAGMA auto_vacuum"), "2");
        sqlite3_close(db);
    }
    CDatabase* db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, kWordBaseFileName, {}));
    EXPECT_EQ(RawScalar(db, "PRAGMA auto_vacuum"), "1");
    CloseDatabase(db);
}

// The word store's LIKE ignores case in every alphabet, not only in the Latin one.
TEST_F(DatabaseTest, LikeOfTheWordStoreFoldsCaseInEveryAlphabet)
{
    EXPECT_EQ(RawScalar(m_db, "SELECT 'Кот' LIKE 'кот'"), "1");
    EXPECT_EQ(RawScalar(m_db, "SELECT 'APPLE' LIKE '%pl%'"), "1");
    EXPECT_EQ(RawScalar(m_db, "SELECT 'café' LIKE 'cafe'"), "0");
}

// The ESCAPE character counts only as written; other letters of the pattern still match in either case.
TEST_F(DatabaseTest, LikeEscapeCharacterIsTakenAsWritten)
{
    EXPECT_EQ(RawScalar(m_db, "SELECT 'ab' LIKE 'a%' ESCAPE 'A'"), "1"); // "a" is a letter, "%" a wildcard
    EXPECT_EQ(RawScalar(m_db, "SELECT '%' LIKE 'A%' ESCAPE 'A'"), "1"); // "A" makes "%" a plain character
    EXPECT_EQ(RawScalar(m_db, "SELECT 'ab' LIKE 'A%' ESCAPE 'A'"), "0");
    EXPECT_EQ(RawScalar(m_db, "SELECT 'Жx' LIKE 'ж_' ESCAPE 'Ж'"), "1");
}

TEST_F(DatabaseTest, ConnectionIsSerialized)
{
    EXPECT_EQ(sqlite3_threadsafe(), 1);
    // Only a connection in serialized mode has a mutex of its own.
    EXPECT_NE(sqlite3_db_mutex(m_db->Handle()), nullptr);
}

// What the caller gives every connection runs on each that the store opens on the file: the shared
// one at the open, the reader at its first use, and both again when they are opened anew (here after
// someone removed the log files under the store). A search through either has the word store's like().
TEST(DatabaseOpen, SetUpRunsOnEveryConnectionTheStoreOpens)
{
    TempHome home;
    std::vector<sqlite3*> setUp;
    CDatabase* db = OpenDatabase(home.file("words.db"), { kWordTableSchema }, {}, [&setUp](sqlite3* connection) {
        setUp.push_back(connection);
        RegisterWordSearch(connection);
    });
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(setUp, std::vector<sqlite3*> { db->Handle() });
    ASSERT_TRUE(ExecSql(db, kInsertWord, { "Кот", "cat", "0" }));

    const auto found = [db](bool apart) {
        ResultTable rows;
        const QString select = QStringLiteral("SELECT Meaning FROM table_words WHERE Word LIKE 'кот'");
        const auto collect = [&rows](ResultRowView row) {
            rows.append({ row[0].toString() });
            return true;
        };
        if (apart)
            QueryRowsApart(db, select, 1, collect);
        else
            QuerySql(db, select, 1, rows);
        return rows;
    };
    EXPECT_EQ(found(true), ResultTable { { "cat" } });
    {
        const std::lock_guard reading(db->ReaderMutex());
        ASSERT_EQ(setUp.size(), 2u);
        EXPECT_EQ(setUp[1], db->Reader());
    }

    ASSERT_TRUE(QFile::remove(home.file("words.db-wal")));
    ASSERT_TRUE(QFile::remove(home.file("words.db-shm")));
    ASSERT_TRUE(CheckpointDatabase(db));
    {
        const std::lock_guard reading(db->ReaderMutex());
        ASSERT_EQ(setUp.size(), 4u);
        EXPECT_EQ(setUp[2], db->Handle());
        EXPECT_EQ(setUp[3], db->Reader());
    }
    EXPECT_EQ(found(false), ResultTable { { "cat" } });
    EXPECT_EQ(found(true), ResultTable { { "cat" } });
    CloseDatabase(db);
}

TEST_F(DatabaseTest, ReopeningKeepsRowsAndIds)
{
    ASSERT_TRUE(AddWord("house", "дом", 2));
    ASSERT_TRUE(AddWord("tree", "дерево", -1));
    ASSERT_TRUE(ExecSql(m_db, "DELETE FROM table_words WHERE id in (2)"));
    Reopen();
    ASSERT_TRUE(AddWord("cat", "кошка"));

    ResultTable rows;
    ASSERT_TRUE(QuerySql(m_db, "SELECT Word,Meaning,CountRight,id FROM table_words ORDER BY id", 4, rows));
    // AUTOINCREMENT never hands out the deleted highest id again.
    EXPECT_EQ(rows, (ResultTable { { "house", "дом", "2", "1" }, { "cat", "кошка", "0", "3" } }));
}

TEST_F(DatabaseTest, StartupStatementsReportEachFailureAndAllRun)
{
    int failures = 0;
    CDatabase* db = OpenDatabase(m_home.file("other.db"),
        { "CREATE TABLE a(x)", "CREATE TABLE oops(", "CREATE TABLE b(x)", "NOT SQL" }, [&] { ++failures; });
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(RawScalar(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY name)"), "a,b");
    CloseDatabase(db);
}

TEST(DatabaseOpen, FileThatIsNoDatabaseGivesOneMessageAndIsLeftAlone)
{
    TempHome home;
    const QByteArray content = QByteArray("These are my notes, not a database.\n").repeated(40);
    {
        QFile file(home.file(kWordBaseFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    int failures = 0;
    CDatabase* db = nullptr;
    EXPECT_TRUE(OpenWordBase(db, kWordBaseFileName, [&] { ++failures; }));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(failures, 1);

    // The program goes on: nothing is found and nothing is written.
    ResultTable table { { "before" } };
    EXPECT_FALSE(QuerySql(db, "SELECT Word FROM table_words", 1, table));
    EXPECT_EQ(table, ResultTable { { "before" } });
    EXPECT_EQ(CountWords(table, db), 0);
    EXPECT_FALSE(ExecSql(db, kInsertWord, { "a", "b", "0" }));
    CheckpointDatabase(db);
    CloseDatabase(db);

    QFile file(home.file(kWordBaseFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST(DatabaseOpen, FolderWhereNoFileCanBeMadeGivesNoConnectionAndNoMessage)
{
    TempHome home;
    int failures = 0;
    EXPECT_EQ(
        OpenDatabase(home.file("missing/folder/WordsBase.dtb"), { kWordTableSchema }, [&] { ++failures; }), nullptr);

    qputenv("LEXIBELL_HOME", home.file("missing").toUtf8());
    auto* db = reinterpret_cast<CDatabase*>(&failures); // must be overwritten
    EXPECT_FALSE(OpenWordBase(db, kWordBaseFileName, [&] { ++failures; }));
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(failures, 0);
}

TEST(DatabaseOpen, PathWithCyrillicFolder)
{
    TempHome home;
    const QString folder = home.file("Словарь Ёжика");
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    EXPECT_EQ(GetProgramFilePath(kWordBaseFileName), folder + "/WordsBase.dtb");

    CDatabase* db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, kWordBaseFileName, [] { FAIL() << "schema failed"; }));
    EXPECT_TRUE(ExecSql(db, kInsertWord, { "a", "b", "0" }));
    CloseDatabase(db);
    EXPECT_TRUE(QFileInfo::exists(folder + "/WordsBase.dtb"));
}

TEST(DatabaseOpen, NoConnection)
{
    ResultTable table { { "kept" } };
    EXPECT_FALSE(ExecSql(nullptr, "DELETE FROM table_words"));
    EXPECT_FALSE(ExecSql(nullptr, kInsertWord, { "a", "b", "0" }));
    EXPECT_FALSE(QuerySql(nullptr, "SELECT 1", 1, table));
    EXPECT_EQ(table, ResultTable { { "kept" } });
    EXPECT_EQ(CountWords(table, nullptr), 0);
    EXPECT_FALSE(CheckpointDatabase(nullptr));
    CloseDatabase(nullptr);
}

// --- QuerySql ---

TEST_F(DatabaseTest, QueryWithoutRowsOrWithErrorLeavesTheTable)
{
    ResultTable table { { "a", "b" }, { "c" } };
    const ResultTable before = table;
    EXPECT_FALSE(QuerySql(m_db, "SELECT Word FROM table_words", 1, table));
    EXPECT_EQ(table, before);
    EXPECT_FALSE(QuerySql(m_db, "SELEKT Word FROM table_words", 1, table));
    EXPECT_EQ(table, before);
    EXPECT_FALSE(QuerySql(m_db, "SELECT nosuch FROM table_words", 1, table));
    EXPECT_EQ(table, before);
    EXPECT_FALSE(QuerySql(m_db, "", 1, table));
    EXPECT_EQ(table, before);
}

TEST_F(DatabaseTest, CountOnEmptyTableIsZeroText)
{
    ResultTable table { { "old" }, { "rows" } };
    ASSERT_TRUE(QuerySql(m_db, "SELECT count(*) FROM table_words", 1, table));
    EXPECT_EQ(table, ResultTable { { "0" } });
    EXPECT_EQ(CountWords(table, m_db), 0);

    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(AddWord("w", "m"));
    EXPECT_EQ(CountWords(table, m_db), 12);
    EXPECT_EQ(table, ResultTable { { "12" } });
}

TEST_F(DatabaseTest, ValuesReadAsTextAndNullsAreLeftOut)
{
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('a',NULL,5),"
        "(NULL,'m',NULL),('x','y',-3)"));
    ResultTable rows;
    ASSERT_TRUE(QuerySql(m_db, "SELECT Word,Meaning,CountRight FROM table_words ORDER BY id", 3, rows));
    EXPECT_EQ(rows, (ResultTable { { "a", "5" }, { "m" }, { "x", "y", "-3" } }));

    // Numbers as SQLite renders them, a BLOB up to its first zero byte, and columns asked for
    // beyond the statement's read as NULL.
    ASSERT_TRUE(QuerySql(m_db, "SELECT 12, 1.5, x'41420043', x'', ''", 7, rows));
    EXPECT_EQ(rows, (ResultTable { { "12", "1.5", "AB", "", "" } }));
}

// The streaming query gives the rows QuerySql gives, one at a time, and stops when told to.
TEST_F(DatabaseTest, QueryRowsStreamsTheRowsQuerySqlReads)
{
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('a',NULL,5),"
        "(NULL,'м',NULL),('x','y',-3)"));
    const QString select = QStringLiteral("SELECT Word,Meaning,CountRight FROM table_words ORDER BY id");
    // NULLs left out, numbers as text.
    const ResultTable expected { { "a", "5" }, { "м" }, { "x", "y", "-3" } };
    ResultTable read;
    ASSERT_TRUE(QuerySql(m_db, select, 3, read));
    EXPECT_EQ(read, expected);

    ResultTable streamed;
    const auto collect = [&streamed](ResultRowView view) {
        ResultRow row;
        for (const QStringView text : view)
            row.append(text.toString());
        streamed.append(row);
        return true;
    };
    ASSERT_TRUE(QueryRows(m_db, select, 3, collect));
    EXPECT_EQ(streamed, expected);

    int seen = 0;
    ASSERT_TRUE(QueryRows(m_db, select, 3, [&seen](ResultRowView) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);

    streamed.clear();
    EXPECT_FALSE(QueryRows(m_db, QStringLiteral("SELECT Word FROM table_words WHERE id < 0"), 1, collect));
    EXPECT_FALSE(QueryRows(m_db, QStringLiteral("SELEKT nothing"), 1, collect));
    EXPECT_FALSE(QueryRows(nullptr, select, 3, collect));
    EXPECT_TRUE(streamed.isEmpty());
}

// Every row as texts, read through the reading connection beside the shared one.
ResultTable RowsApart(CDatabase* db, const QString& select, int columns)
{
    ResultTable rows;
    QueryRowsApart(db, select, columns, [&rows](ResultRowView view) {
        ResultRow row;
        for (const QStringView text : view)
            row.append(text.toString());
        rows.append(row);
        return true;
    });
    return rows;
}

// The search reads its rows through the second connection, converting each value as the shared
// connection's queries do: NULLs left out, numbers as SQLite writes them, a BLOB up to its first
// zero byte, and code-page text whether or not it is well formed.
TEST_F(DatabaseTest, ReadingApartGivesEveryKindOfValueAsSqliteAndTheCodePageGiveIt)
{
    ASSERT_TRUE(RawExec(m_db,
        "INSERT INTO table_words(id,Word,Meaning,CountRight) VALUES"
        "(1,'cat',NULL,0),(2,NULL,'собака',NULL),"
        "(3,'min','m',-9223372036854775808),(4,'max','m',9223372036854775807),"
        "(5,'real','m',1.5),(6,'big','m',-1e100),"
        "(7,x'41420043',x'','twelve'),"
        "(8,CAST(x'C0AF41EDA080F4908080E282' AS TEXT),CAST(x'EFBBBF78' AS TEXT),'12'),"
        "(9,'😀 Ёж','日本語','x7')"));
    {
        const std::lock_guard reading(m_db->ReaderMutex());
        ASSERT_NE(m_db->Reader(), nullptr) << "the file has no reading connection";
    }
    // Malformed UTF-8 (an overlong form, a surrogate, a code point beyond U+10FFFF, a cut sequence)
    // becomes what Qt's decoder makes of it; a leading byte-order mark stays a character.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString malformed = decoder.decode(QByteArray("\xC0\xAF"
                                                        "A\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82"));
    ASSERT_TRUE(malformed.contains(QChar::ReplacementCharacter));
    const ResultTable expected {
        { "cat", "0", "1" },
        { "собака", "2" },
        { "min", "m", "-9223372036854775808", "3" },
        { "max", "m", "9223372036854775807", "4" },
        { "real", "m", "1.5", "5" },
        { "big", "m", "-1.0e+100", "6" },
        { "AB", "", "twelve", "7" },
        { malformed, QStringLiteral("\uFEFFx"), "12", "8" },
        { QStringLiteral("😀 Ёж"), QStringLiteral("日本語"), "x7", "9" },
    };
    const QString select = QStringLiteral("SELECT Word,Meaning,CountRight,id FROM table_words ORDER BY id");
    EXPECT_EQ(RowsApart(m_db, select, 4), expected);
    ResultTable shared;
    ASSERT_TRUE(QuerySql(m_db, select, 4, shared));
    EXPECT_EQ(shared, expected);
}

TEST(DatabaseCodePage, Cp1251ReadApartAsOnTheSharedConnection)
{
    TempHome home;
    ScopedCodePage cp1251("CP1251");
    CDatabase* db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, kWordBaseFileName, {}));
    ASSERT_TRUE(ExecSql(db, kInsertWord, { "слово", "значение", "-4" }));
    // 0x98 is the one byte CP1251 leaves undefined.
    ASSERT_TRUE(RawExec(db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES(x'C098C1',NULL,2.5)"));
    const ResultTable expected { { "слово", "значение", "-4", "1" }, { QStringLiteral("А\uFFFDБ"), "2.5", "2" } };
    const QString select = QStringLiteral("SELECT Word,Meaning,CountRight,id FROM table_words ORDER BY id");
    EXPECT_EQ(RowsApart(db, select, 4), expected);
    ResultTable shared;
    ASSERT_TRUE(QuerySql(db, select, 4, shared));
    EXPECT_EQ(shared, expected);
    CloseDatabase(db);
}

TEST_F(DatabaseTest, BoundValuesAndRowOrder)
{
    ASSERT_TRUE(AddWord("apple", "яблоко"));
    ASSERT_TRUE(AddWord("banana", "банан"));
    ASSERT_TRUE(AddWord("apricot", "абрикос"));
    ResultTable rows;
    ASSERT_TRUE(
        QuerySql(m_db, "SELECT Word,Meaning FROM table_words WHERE Word LIKE ? ORDER BY id DESC", 2, rows, { "ap%" }));
    EXPECT_EQ(rows, (ResultTable { { "apricot", "абрикос" }, { "apple", "яблоко" } }));
    // Only the first statement of a text runs.
    ASSERT_TRUE(QuerySql(m_db, "SELECT 1; DELETE FROM table_words", 1, rows));
    EXPECT_EQ(CountWords(rows, m_db), 3);
}

TEST_F(DatabaseTest, EmptyStringStaysEmptyText)
{
    ASSERT_TRUE(AddWord("", "meaning"));
    EXPECT_EQ(RawScalar(m_db, "SELECT typeof(Word) || ':' || length(Word) FROM table_words"), "text:0");
    ResultTable rows;
    ASSERT_TRUE(QuerySql(m_db, "SELECT Word,Meaning FROM table_words", 2, rows));
    EXPECT_EQ(rows, (ResultTable { { "", "meaning" } }));
    EXPECT_EQ(RawScalar(m_db, "SELECT typeof(CountRight) FROM table_words"), "integer");
}

TEST(DatabaseCodePage, Cp1251BytesInTheFileAndBack)
{
    TempHome home;
    ScopedCodePage cp1251("CP1251");
    CDatabase* db = nullptr;
    ASSERT_TRUE(OpenWordBase(db, kWordBaseFileName, {}));

    ASSERT_TRUE(ExecSql(db, kInsertWord, { "слово", "значение", "0" }));
    ASSERT_TRUE(ExecSql(db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('дом','αβ','0')"));
    EXPECT_EQ(RawScalar(db, "SELECT hex(Word) || ',' || hex(Meaning) FROM table_words WHERE id = 1"),
        "F1EBEEE2EE,E7EDE0F7E5EDE8E5");
    EXPECT_EQ(RawScalar(db, "SELECT hex(Word) || ',' || hex(Meaning) FROM table_words WHERE id = 2"), "E4EEEC,3F3F");

    ResultTable rows;
    ASSERT_TRUE(QuerySql(
        db, "SELECT Word,Meaning FROM table_words WHERE Word = ? OR id = 2 ORDER BY id", 2, rows, { "слово" }));
    EXPECT_EQ(rows, (ResultTable { { "слово", "значение" }, { "дом", "??" } }));
    CloseDatabase(db);
}

// --- ExecSql ---

TEST_F(DatabaseTest, ExecSqlReportsFailureAndLeavesNoTransactionOpen)
{
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO nosuch VALUES(1)"));
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO table_words(Word) VALUES('x') oops"));
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO table_words(Word) VALUES(?) oops", { "x" }));
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO nosuch VALUES(?)", { "x" }));
    // The first half of a failing change is not committed.
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO table_words(Word) VALUES('half'); INSERT INTO nosuch VALUES(1)"));
    // A nested BEGIN fails and is rolled back together with the outer one.
    EXPECT_FALSE(ExecSql(m_db, "BEGIN"));
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words"), "0");

    EXPECT_TRUE(ExecSql(m_db, "UPDATE table_words SET CountRight = CountRight+1 WHERE id = '7'"));
    EXPECT_TRUE(AddWord("ok", "ok"));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words"), "1");
}

// ExecSql keeps its statements prepared between calls; each call still runs with its own values
// only, and on the schema the file has at that moment.
TEST_F(DatabaseTest, ExecSqlRunsAStatementAgainWithItsOwnValuesOnly)
{
    const QString insert = "INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,?)";
    ASSERT_TRUE(ExecSql(m_db, insert, { "first", "m1", "1" }));
    // Fewer values than placeholders: the rest are NULL, never the values of the call before.
    ASSERT_TRUE(ExecSql(m_db, insert, { "second" }));
    EXPECT_EQ(RawScalar(m_db, "SELECT quote(Meaning) || quote(CountRight) FROM table_words WHERE id = 2"), "NULLNULL");

    // Another connection changes the table in between.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_TRUE(RawExec(other, "ALTER TABLE table_words ADD COLUMN Note TEXT DEFAULT 'n'"));
    sqlite3_close(other);
    ASSERT_TRUE(ExecSql(m_db, insert, { "third", "m3", "3" }));
    EXPECT_EQ(RawScalar(m_db, "SELECT Word || Note FROM table_words WHERE id = 3"), "thirdn");

    // A statement that fails once runs again.
    ASSERT_TRUE(RawExec(m_db, "CREATE TABLE once(x UNIQUE)"));
    EXPECT_TRUE(ExecSql(m_db, "INSERT INTO once VALUES(?)", { "1" }));
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO once VALUES(?)", { "1" }));
    EXPECT_TRUE(ExecSql(m_db, "INSERT INTO once VALUES(?)", { "2" }));

    // Many different statements, then the first again.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ExecSql(m_db, QString("UPDATE table_words SET CountRight = %1 WHERE id = ?").arg(i), { "1" }));
    ASSERT_TRUE(ExecSql(m_db, insert, { "fourth", "m4", "4" }));
    EXPECT_EQ(RawScalar(m_db, "SELECT group_concat(Word || ifnull(CountRight, '-')) FROM table_words"),
        "first19,second-,third3,fourth4");
}

TEST_F(DatabaseTest, FailedCommitIsRolledBack)
{
    // A deferred constraint is checked only at COMMIT, which then fails and keeps the transaction open.
    ASSERT_TRUE(RawExec(m_db,
        "PRAGMA foreign_keys = ON; CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    EXPECT_FALSE(ExecSql(m_db, "INSERT INTO child VALUES(?)", { "42" }));
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM child"), "0");
    // The next change is committed on its own, not with the failed one.
    EXPECT_TRUE(AddWord("w", "m"));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM child"), "0");
}

TEST_F(DatabaseTest, TwoThreadsOnOneConnectionEachGetTheirOwnTransactions)
{
    constexpr int kPerThread = 500;
    std::atomic<int> failed { 0 };
    auto insert = [&](const QString& prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            if (!ExecSql(m_db, kInsertWord, { prefix + QString::number(i), "m", "0" }))
                ++failed;
            if (i % 50 == 0) {
                ResultTable rows;
                QuerySql(m_db, "SELECT Word FROM table_words ORDER BY RANDOM() LIMIT 3", 1, rows);
            }
        }
    };
    std::thread a(insert, QStringLiteral("a"));
    std::thread b(insert, QStringLiteral("b"));
    a.join();
    b.join();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words"), QByteArray::number(2 * kPerThread));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(DISTINCT Word) FROM table_words"), QByteArray::number(2 * kPerThread));
}

TEST_F(DatabaseTest, QuerySeesOtherThreadsChangesWholeOrNotAtAll)
{
    constexpr int kRows = 200;
    for (int i = 0; i < kRows; ++i)
        ASSERT_TRUE(AddWord(QString::number(i), "m"));

    std::atomic<bool> done { false };
    std::thread writer([&] {
        // Each change keeps the number of rows: it drops the first row and appends one.
        while (!done)
            ExecSql(m_db,
                "DELETE FROM table_words WHERE id = (SELECT min(id) FROM table_words);"
                "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('new','m',0)");
    });
    int wrongCounts = 0;
    for (int i = 0; i < 300; ++i) {
        ResultTable rows;
        if (!QuerySql(m_db, "SELECT id FROM table_words", 1, rows) || rows.size() != kRows)
            ++wrongCounts;
    }
    done = true;
    writer.join();
    EXPECT_EQ(wrongCounts, 0);
}

// Statements that reach SQLite on a connection, from any thread; a waiter hears of each.
class TracedStatements {
public:
    explicit TracedStatements(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TracedStatements::Trace, this);
    }
    ~TracedStatements() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    TracedStatements(const TracedStatements&) = delete;
    TracedStatements& operator=(const TracedStatements&) = delete;

    // Waits until a statement that starts with prefix has run; false after a minute without one.
    bool WaitFor(const QByteArray& prefix)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return Count(prefix) > 0; });
    }
    int CountOf(const QByteArray& prefix)
    {
        const std::lock_guard lock(m_mutex);
        return Count(prefix);
    }

private:
    static int Trace(unsigned, void* self, void*, void* sql)
    {
        auto* traced = static_cast<TracedStatements*>(self);
        {
            const std::lock_guard lock(traced->m_mutex);
            traced->m_statements.append(static_cast<const char*>(sql));
        }
        traced->m_changed.notify_all();
        return 0;
    }
    int Count(const QByteArray& prefix) const
    {
        return static_cast<int>(std::count_if(m_statements.begin(), m_statements.end(),
            [&prefix](const QByteArray& statement) { return statement.startsWith(prefix); }));
    }

    sqlite3* m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QByteArray> m_statements;
};

// A write that finds the file locked by another process gives up at once, rolls back and tries again
// once the other has let go, holding none of the store's locks meanwhile: here the other process
// commits only after the write's first try has failed and was rolled back, and the write then lands
// after the other's row.
TEST_F(DatabaseTest, WriteWaitsForAnotherProcessHoldingTheLock)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DatabasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_TRUE(RawExec(other, "BEGIN IMMEDIATE; INSERT INTO table_words(Word,Meaning,CountRight) VALUES('o','o',0)"));
    TracedStatements traced(m_db->Handle());
    std::atomic<bool> failedFirst { false };
    std::thread holder([&] {
        failedFirst = traced.WaitFor("ROLLBACK");
        // Meanwhile nothing of the write is in the file.
        EXPECT_EQ(RawScalar(other, "SELECT count(*) FROM table_words WHERE Word = 'mine'"), "0");
        RawExec(other, "COMMIT");
    });

    const bool committed = AddWord("mine", "m");
    holder.join();
    sqlite3_close(other);

    EXPECT_TRUE(failedFirst);
    EXPECT_TRUE(committed);
    EXPECT_GE(traced.CountOf("INSERT INTO table_words"), 2);
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
    EXPECT_EQ(RawScalar(m_db, "SELECT group_concat(Word) FROM (SELECT Word FROM table_words ORDER BY id)"), "o,mine");
}

// --- checkpoint and close ---

TEST_F(DatabaseTest, AfterCheckpointTheFileAloneHoldsEverything)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(AddWord(QString::number(i), "m"));
    EXPECT_TRUE(CheckpointDatabase(m_db));
    // The log is empty: nothing in it could be replayed onto another file put in this one's place.
    EXPECT_EQ(QFileInfo(DatabasePath() + "-wal").size(), 0);

    // What someone copying only WordsBase.dtb would carry away.
    const QString copy = m_home.file("copy.dtb");
    ASSERT_TRUE(QFile::copy(DatabasePath(), copy));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM table_words"), "20");
    sqlite3_close(db);

    CloseDatabase(m_db);
    m_db = nullptr;
    EXPECT_FALSE(QFileInfo::exists(DatabasePath() + "-wal"));
    Open();
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_words"), "20");
}

} // namespace
