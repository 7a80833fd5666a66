#include "EditorTestSupport.h"
#include "ImportTestSupport.h"
#include "support/PackageBuilder.h"
#include "support/QtPrinters.h"
#include "support/WriteLock.h"

#include "editor/WordFileImport.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/ListTable.h"
#include "store/ProgressTable.h"
#include "store/Random.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Serves the failure output of PrintTo. The switch has no default, so a compiler that warns about
// unhandled enumerators can point here when a format is added; the "?" after it is reached only by
// a value without a case.
const char* FormatName(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Csv:
        return "CSV";
    case ImportFormat::Kvtml:
        return "KVTML";
    case ImportFormat::TextExport:
        return "text export";
    case ImportFormat::Apkg:
        return "package";
    }
    return "?";
}

// Puts the byte order mark FF FE before the code units of the text. The units are copied as they
// lie in memory, two bytes each, so the result is little-endian only on a little-endian machine.
QByteArray Utf16Le(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The name becomes part of the test's name, so it must be unique within the table and made of
// letters, digits and underscores, as googletest demands.
struct DetectCase {
    const char* name;
    QByteArray head;
    ImportFormat format;
};

// googletest finds this overload by argument type and uses it when a case fails; without it the
// struct would be shown as raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name << " (" << FormatName(c.format) << ')';
}

class ImportFormatDetection : public testing::TestWithParam<DetectCase> { };

TEST_P(ImportFormatDetection, FollowsTheContent)
{
    EXPECT_EQ(DetectImportFormat(GetParam().head), GetParam().format);
}

// CSV is the answer for whatever no other format claims, even for empty input and a PNG header.
// The near misses guard the edges: "kvtmlx" must not pass as "kvtml", "#note:" is no known header,
// a blank before "#separator" makes it plain text, and "PK" alone is no archive. Heads holding NUL
// bytes are given with their length (10, 4 + 18 and 16 bytes), as a plain literal would be cut at
// the first NUL.
INSTANTIATE_TEST_SUITE_P(Heads, ImportFormatDetection,
    testing::Values(DetectCase { "kvtml", "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\">", ImportFormat::Kvtml },
        DetectCase { "kvtml_after_mark_blanks_comment_and_doctype",
            "\xEF\xBB\xBF \r\n<!-- words --><!DOCTYPE kvtml SYSTEM \"kvtml2.dtd\">\n<kvtml\nversion=\"2.0\">",
            ImportFormat::Kvtml },
        DetectCase { "kvtml_in_utf16", Utf16Le(QStringLiteral("<?xml version=\"1.0\"?><kvtml version=\"2.0\">")),
            ImportFormat::Kvtml },
        DetectCase { "kvtml_broken_later", "<kvtml version=\"2.0\"><entries><entry>", ImportFormat::Kvtml },
        DetectCase { "other_xml", "<?xml version=\"1.0\"?><kvtmlx/>", ImportFormat::Csv },
        DetectCase { "csv_that_names_kvtml", "kvtml,<kvtml>\n", ImportFormat::Csv },
        DetectCase { "csv_starting_with_a_tag", "<b>bold</b>,жирный\n", ImportFormat::Csv },
        DetectCase { "text_export_separator", "#separator:tab\na\tb\n", ImportFormat::TextExport },
        DetectCase { "text_export_html_first", "\xEF\xBB\xBF#html:true\r\n", ImportFormat::TextExport },
        DetectCase { "text_export_column_header", "#Guid Column:1\n", ImportFormat::TextExport },
        DetectCase { "text_export_unknown_separator", "#separator:Dash\n", ImportFormat::TextExport },
        DetectCase { "csv_with_hash_word", "#hashtag,хэштег\n", ImportFormat::Csv },
        DetectCase { "csv_with_unknown_header", "#note:words\na,b\n", ImportFormat::Csv },
        DetectCase { "csv_hash_after_blank", " #separator:tab\n", ImportFormat::Csv },
        DetectCase { "zip", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10), ImportFormat::Apkg },
        DetectCase { "empty_zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), ImportFormat::Apkg },
        DetectCase { "csv_starting_with_pk", "PK,pack\r\n", ImportFormat::Csv },
        DetectCase { "csv", "cat,chat\r\n", ImportFormat::Csv }, DetectCase { "empty", "", ImportFormat::Csv },
        DetectCase { "binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ImportFormat::Csv }),
    [](const testing::TestParamInfo<DetectCase>& param) { return std::string(param.param.name); });

// Fills a text table with the built-in text of each index, so that a message made from it can be
// compared with BuiltInText directly.
CTextTable BuiltInTexts()
{
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    return texts;
}

// Three entries for three outcomes: "cat" has two translations, "alone" has no second text and is
// skipped, and "dog" takes its meaning from the comment element. A good import thus adds 2 and
// skips 1.
const QByteArray kKvtml
    = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n"
      "<entry><translation id=\"0\"><text>cat</text></translation>"
      "<translation id=\"1\"><text>chat</text></translation></entry>\n"
      "<entry><translation id=\"0\"><text>alone</text></translation></entry>\n"
      "<entry><translation id=\"0\"><text>dog</text><comment>chien</comment></translation></entry>\n"
      "</entries></kvtml>\n";

TEST(ImportWordFile, StoresTheReadersPairsAndCounts)
{
    WordBaseFixture base;
    const WordFileImport kvtml = ImportBytes(base.db(), kKvtml, QStringLiteral(","), nullptr);
    EXPECT_EQ(kvtml.format, ImportFormat::Kvtml);
    EXPECT_EQ(kvtml.problem, ImportProblem::None);
    EXPECT_EQ(kvtml.added, 2);
    EXPECT_EQ(kvtml.skipped, 1);

    const QByteArray text = "#separator:tab\n#html:true\n#tags column:3\nhouse\t<b>maison</b>\tnoun\nlone\n";
    const WordFileImport exported = ImportBytes(base.db(), text, QStringLiteral(","), nullptr);
    EXPECT_EQ(exported.format, ImportFormat::TextExport);
    EXPECT_EQ(exported.added, 1);
    EXPECT_EQ(exported.skipped, 1);

    // The separator typed in the editor counts only for CSV.
    const WordFileImport csv = ImportBytes(base.db(), "#x;y\ntree;arbre\n", QStringLiteral(";"), nullptr);
    EXPECT_EQ(csv.format, ImportFormat::Csv);
    EXPECT_EQ(csv.added, 2);
    EXPECT_EQ(base.Rows(), (QStringList { "cat|chat|0", "dog|chien|0", "house|maison|0", "#x|y|0", "tree|arbre|0" }));
}

// A file refused partway keeps the words before the fault, in order, and says how many came in.
TEST(ImportWordFile, MalformedFileKeepsTheWordsBeforeTheFault)
{
    WordBaseFixture base;
    QByteArray broken = kKvtml;
    broken.replace("</entries>", "");
    const WordFileImport kvtml = ImportBytes(base.db(), broken, QStringLiteral(","), nullptr);
    EXPECT_EQ(kvtml.problem, ImportProblem::XmlNotWellFormed);
    EXPECT_EQ(kvtml.line, 6);
    EXPECT_EQ(kvtml.added, 2);

    const WordFileImport exported
        = ImportBytes(base.db(), "#separator:tab\na\tb\n\"c\td\n", QStringLiteral(","), nullptr);
    EXPECT_EQ(exported.problem, ImportProblem::UnclosedQuote);
    EXPECT_EQ(exported.line, 3);
    EXPECT_EQ(exported.added, 1);
    EXPECT_EQ(base.Rows(), (QStringList { "cat|chat|0", "dog|chien|0", "a|b|0" }));
}

// Calls onInsert(n) from inside the n-th insert into the word store, on the inserting thread,
// while that insert holds the connection.
class InsertHook {
public:
    // Registers this object's address with SQLite, so the object must stay where it is while it
    // lives. A connection has one update hook at a time: two InsertHooks on the same database must
    // not overlap, since the later one replaces the earlier and either destructor clears the hook.
    InsertHook(CDatabase* db, std::function<void(int inserts)> onInsert)
        : m_handle(db->Handle())
        , m_onInsert(std::move(onInsert))
    {
        // SQLite takes a plain function pointer, so the lambda captures nothing and gets the
        // object back through the void pointer.
        sqlite3_update_hook(
            m_handle,
            [](void* self, int operation, const char*, const char*, sqlite3_int64) {
                auto* hook = static_cast<InsertHook*>(self);
                // SQLite calls the hook for updates and deletes as well. The table's name is not
                // looked at, so an insert into a second table would raise the count too. The
                // counter goes up before the call, which makes the first insert number 1.
                if (operation == SQLITE_INSERT)
                    hook->m_onInsert(++hook->m_nInserts);
            },
            this);
    }
    // Must run before the connection is closed and before the variables captured by the callback
    // go away. The tests see to it by declaring the hook after the fixture and the promises, as
    // locals are destroyed in reverse order.
    ~InsertHook() { sqlite3_update_hook(m_handle, nullptr, nullptr); }
    // A copy would clear the hook of the original when it is destroyed, while SQLite knows the
    // address of the original alone.
    InsertHook(const InsertHook&) = delete;
    InsertHook& operator=(const InsertHook&) = delete;

private:
    sqlite3* m_handle;
    std::function<void(int)> m_onInsert;
    int m_nInserts = 0;
};

// The outcome a reader returns when it meets broken XML in the given line.
ReadOutcome Damaged(qint64 line)
{
    ReadOutcome outcome;
    outcome.problem = ImportProblem::XmlNotWellFormed;
    outcome.line = line;
    return outcome;
}

// One pair a batch, so that the reader can wait for the inserts.
constexpr ImportBatching kOneByOne { 1, std::chrono::seconds(1) };

// The reader finds the damage only after the inserter has stored what came before it: those stay, with
// a word the user added meanwhile, and the outcome names the fault and counts them.
TEST(ImportWhileReading, KeepsWhatADamagedFileHandedOnAndCountsIt)
{
    WordBaseFixture base;
    std::promise<void> twoStored;
    std::future<void> stored = twoStored.get_future();
    // A word and its row in its list are two inserts: the fourth is b's, within its transaction.
    InsertHook hook(base.db(), [&](int inserts) {
        if (inserts == 4)
            twoStored.set_value();
    });
    const WordFileImport import = ImportWhileReading(
        base.db(),
        [&](const WordPairSink& sink) {
            sink({ "a", "1" });
            sink({ "b", "2" });
            stored.wait();
            AddTestWord(base.db(), "mine", "мой"); // the user adds a word meanwhile
            sink({ "c", "3" });
            return Damaged(7);
        },
        nullptr, kOneByOne);
    EXPECT_EQ(import.problem, ImportProblem::XmlNotWellFormed);
    EXPECT_EQ(import.line, 7);
    EXPECT_EQ(import.added, 3);
    EXPECT_EQ(base.Rows(), (QStringList { "a|1|0", "b|2|0", "mine|мой|0", "c|3|0" }));
    EXPECT_EQ(ImportMessage(import, BuiltInTexts()), BuiltInText(UiText::ImportKvtmlDamaged).arg("7", "3"));
}

// Each batch is one transaction of consecutive pairs: seven pairs in batches of three are three
// commits, of three, three and one words, in the file's order.
TEST(ImportWhileReading, StoresEachBatchInOneTransaction)
{
    WordBaseFixture base;
    struct Commits {
        int inserts = 0;
        std::vector<int> sizes;
    } commits;
    sqlite3_update_hook(
        base.db()->Handle(),
        [](void* self, int operation, const char*, const char*, sqlite3_int64) {
            if (operation == SQLITE_INSERT)
                ++static_cast<Commits*>(self)->inserts;
        },
        &commits);
    sqlite3_commit_hook(
        base.db()->Handle(),
        [](void* self) {
            auto* counts = static_cast<Commits*>(self);
            counts->sizes.push_back(std::exchange(counts->inserts, 0));
            return 0;
        },
        &commits);
    const WordFileImport import = ImportWhileReading(
        base.db(),
        [](const WordPairSink& sink) {
            for (int i = 0; i < 7; ++i)
                sink({ QString::number(i), "m" });
            return ReadOutcome {};
        },
        nullptr, ImportBatching { 3, std::chrono::seconds(1) });
    sqlite3_commit_hook(base.db()->Handle(), nullptr, nullptr);
    sqlite3_update_hook(base.db()->Handle(), nullptr, nullptr);
    EXPECT_EQ(import.added, 7);
    // Each word's row in its list is an insert of its own.
    EXPECT_EQ(commits.sizes, (std::vector<int> { 6, 6, 2 }));
    EXPECT_EQ(base.Rows(), (QStringList { "0|m|0", "1|m|0", "2|m|0", "3|m|0", "4|m|0", "5|m|0", "6|m|0" }));
}

// The stop is looked at between two batches: the batches committed before it stay, the first
// importable pairs of the file, whether or not the reader had got to its end.
TEST(ImportWhileReading, StopKeepsTheBatchesStored)
{
    WordBaseFixture base;
    std::atomic<bool> stop { false };
    std::promise<void> readerEnded;
    std::future<void> ended = readerEnded.get_future();
    {
        InsertHook hook(base.db(), [&](int inserts) {
            if (inserts == 1) {
                ended.wait();
                stop = true;
            }
        });
        const WordFileImport import = ImportWhileReading(
            base.db(),
            [&](const WordPairSink& sink) {
                for (const char* word : { "a", "b", "c" })
                    sink({ word, "x" });
                readerEnded.set_value();
                return ReadOutcome {};
            },
            &stop, kOneByOne);
        EXPECT_EQ(import.added, 1);
        EXPECT_EQ(import.problem, ImportProblem::ReadingStopped);
        EXPECT_EQ(ImportMessage(import, BuiltInTexts()), QString());
        EXPECT_EQ(base.Rows(), QStringList { "a|x|0" });
    }

    // A file without end: the reader goes on until the inserter gives up. In batches of two, a stop
    // raised within a batch lets that batch commit.
    const auto endless = [](const WordPairSink& sink) {
        for (int i = 0; sink({ QString::number(i), "x" }); ++i) { }
        return ReadOutcome {};
    };
    struct StopCase {
        int at; // the insert that raises the stop; 0: raised before the import
        QStringList added;
    };
    for (const StopCase& c : { StopCase { 0, {} }, StopCase { 1, { "0|x|0", "1|x|0" } },
             StopCase { 3, { "0|x|0", "1|x|0", "2|x|0", "3|x|0" } } }) {
        SCOPED_TRACE(c.at);
        ASSERT_TRUE(RawExec(base.db(), "DELETE FROM table_words"));
        stop = c.at == 0;
        InsertHook hook(base.db(), [&](int inserts) {
            // A word's row in its list is an insert too.
            if (inserts == 2 * c.at)
                stop = true;
        });
        const WordFileImport import = ImportWhileReading(base.db(), endless, &stop, { 2, std::chrono::seconds(1) });
        EXPECT_EQ(import.added, c.added.size());
        EXPECT_EQ(base.Rows(), c.added);
    }
}

// Another program takes the file's write lock after the first batch: the second waits for it up to
// the busy limit, whole, and is then counted with every pair after it as not stored, named from its
// first; the first batch stays.
TEST(ImportWhileReading, ABatchABusyFileKeepsOutIsLeftWithTheRest)
{
    using namespace std::chrono_literals;
    WordBaseFixture base;
    base.db()->SetBusyLimit(100ms);
    std::promise<void> committed;
    sqlite3_commit_hook(
        base.db()->Handle(),
        [](void* promise) {
            static_cast<std::promise<void>*>(promise)->set_value();
            return 0;
        },
        &committed);
    std::optional<WriteLock> lock;
    const WordFileImport import = ImportWhileReading(
        base.db(),
        [&](const WordPairSink& sink) {
            for (const char* word : { "a", "b" })
                sink({ word, "1" });
            committed.get_future().wait();
            sqlite3_commit_hook(base.db()->Handle(), nullptr, nullptr);
            // Once the store's turn comes back, the first batch's transaction has ended.
            base.Rows();
            lock.emplace(base.DatabasePath());
            for (const char* word : { "c", "d", "e" })
                sink({ word, "2" });
            return ReadOutcome {};
        },
        nullptr, ImportBatching { 2, std::chrono::seconds(1) });
    ASSERT_TRUE(lock && lock->Held());
    lock.reset();
    EXPECT_EQ(import.added, 2);
    EXPECT_EQ(import.busyLeft, 3);
    EXPECT_EQ(import.firstBusyLeft, QStringLiteral("c"));
    EXPECT_EQ(import.skipped, 0);
    EXPECT_EQ(base.Rows(), (QStringList { "a|1|0", "b|1|0" }));
}

// Every word is in one list, and an import's words all go to the one it was given, here the second of
// two, although the word before them is in the first; a word another program adds between two
// batches joins the list of the word before it, the import's.
TEST(ImportWhileReading, TheWordsOfAnImportGoToOneList)
{
    WordBaseFixture base;
    const std::optional<qint64> second = CreateList(base.db(), QStringLiteral("second"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(base.AddWord("first", "1"));
    std::promise<void> twoStored;
    std::future<void> stored = twoStored.get_future();
    InsertHook hook(base.db(), [&](int inserts) {
        if (inserts == 4)
            twoStored.set_value();
    });
    const WordFileImport import = ImportWhileReading(
        base.db(),
        [&](const WordPairSink& sink) {
            sink({ "a", "x" });
            sink({ "b", "x" });
            stored.wait();
            AddTestWord(base.db(), "mine", "мой");
            for (const char* word : { "c", "d", "e" })
                sink({ word, "x" });
            return ReadOutcome {};
        },
        nullptr, ImportBatching { 2, std::chrono::seconds(1) }, ImportTarget::IntoList(*second, "second"));
    EXPECT_EQ(import.added, 5);
    EXPECT_EQ(import.listId, *second);
    EXPECT_EQ(import.listName, QStringLiteral("second"));
    EXPECT_FALSE(import.listMade);
    EXPECT_EQ(RawScalar(base.db(), "SELECT count(*) FROM table_words"), "7");
    EXPECT_EQ(RawScalar(base.db(), "SELECT count(*) FROM table_word_lists"), "7");
    EXPECT_EQ(RawScalar(base.db(),
                  "SELECT group_concat(w.Word) FROM table_words w JOIN table_word_lists l "
                  "ON l.WordId = w.id WHERE l.ListId = 1"),
        "first");
    const QByteArray inSecond
        = QStringLiteral("SELECT count(*) FROM table_word_lists WHERE ListId = %1").arg(*second).toUtf8();
    EXPECT_EQ(RawScalar(base.db(), inSecond.constData()), "6");
}

TEST(ImportWordFile, WordsTheStoreRefusesCountAsSkipped)
{
    WordBaseFixture base;
    ExecSql(base.db(),
        QStringLiteral("CREATE TRIGGER no_dogs BEFORE INSERT ON table_words WHEN NEW.Word = 'dog' "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const WordFileImport import = ImportBytes(base.db(), kKvtml, QStringLiteral(","), nullptr);
    EXPECT_EQ(import.added, 1);
    EXPECT_EQ(import.skipped, 2);
}

// A CSV import into a word file that takes no change (as one that is read-only) says how many lines
// it could not store; a line without both texts is no failure. Once
// the file takes changes again, the same import stays silent.
TEST(ImportWordFile, CsvLinesNotStoredAreReported)
{
    WordBaseFixture base;
    const CTextTable texts = BuiltInTexts();
    const QByteArray file = "a,1\nno separator\nb,2\n,no word\nc,3\n";
    ASSERT_EQ(sqlite3_exec(base.db()->Handle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    const WordFileImport refused = ImportBytes(base.db(), file, QStringLiteral(","), nullptr);
    EXPECT_EQ(refused.added, 0);
    EXPECT_EQ(refused.skipped, 3);
    EXPECT_EQ(ImportMessage(refused, texts), BuiltInText(UiText::ImportNotStored).arg(3));

    ASSERT_EQ(sqlite3_exec(base.db()->Handle(), "PRAGMA query_only = OFF", nullptr, nullptr, nullptr), SQLITE_OK);
    const WordFileImport stored = ImportBytes(base.db(), file, QStringLiteral(","), nullptr);
    EXPECT_EQ(stored.added, 3);
    EXPECT_EQ(stored.skipped, 0);
    EXPECT_EQ(ImportMessage(stored, texts), QString());
    EXPECT_EQ(base.Rows(), (QStringList { "a|1|0", "b|2|0", "c|3|0" }));
}

// Another program holds the word file past the busy limit: the first line waits for it that long and
// is then given up with every line after it, which are counted apart from skipped and refused ones and
// named from the first, for a CSV file and a file read as the import goes alike.
TEST(ImportWordFile, WordsABusyFileKeptOutAreCountedApart)
{
    using namespace std::chrono_literals;
    WordBaseFixture base;
    const CTextTable texts = BuiltInTexts();
    base.db()->SetBusyLimit(100ms);
    const QString kept = BuiltInText(UiText::ImportBusyLeft).arg(QStringLiteral("3"), QStringLiteral("a"));
    {
        WriteLock lock(base.DatabasePath());
        ASSERT_TRUE(lock.Held());
        const WordFileImport csv
            = ImportBytes(base.db(), "a,1\nno separator\nb,2\nc,3\n", QStringLiteral(","), nullptr);
        EXPECT_EQ(csv.added, 0);
        EXPECT_EQ(csv.skipped, 0);
        EXPECT_EQ(csv.busyLeft, 3);
        EXPECT_EQ(csv.firstBusyLeft, QStringLiteral("a"));
        EXPECT_EQ(ImportMessage(csv, texts), kept);

        const WordFileImport text
            = ImportBytes(base.db(), "#separator:tab\na\t1\nlone\nb\t2\nc\t3\n", QStringLiteral(","), nullptr);
        EXPECT_EQ(text.added, 0);
        EXPECT_EQ(text.skipped, 1);
        EXPECT_EQ(text.busyLeft, 3);
        EXPECT_EQ(text.firstBusyLeft, QStringLiteral("a"));
        EXPECT_EQ(ImportMessage(text, texts),
            BuiltInText(UiText::ImportSummary).arg(QStringLiteral("0"), QStringLiteral("1")) + u'\n' + kept);
    }
    EXPECT_EQ(base.Rows(), QStringList());
}

// The summary counts the words added with a text cut to the limit; a shortened pair the store
// refuses is only skipped.
TEST(ImportWordFile, CountsTheWordsAddedShortened)
{
    WordBaseFixture base;
    ExecSql(base.db(),
        QStringLiteral("CREATE TRIGGER no_dogs BEFORE INSERT ON table_words WHEN NEW.Word = 'dog' "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QByteArray longText(600, 'l');
    const QByteArray file = "#separator:tab\n" + longText + "\tm\nok\tfine\ndog\t" + longText + "\nlone\n";
    const WordFileImport import = ImportBytes(base.db(), file, QStringLiteral(","), nullptr);
    EXPECT_EQ(import.added, 2);
    EXPECT_EQ(import.skipped, 2);
    EXPECT_EQ(import.shortened, 1);
    EXPECT_EQ(base.Rows(), (QStringList { QString(511, u'l') + QStringLiteral("|m|0"), QStringLiteral("ok|fine|0") }));
    EXPECT_EQ(ImportMessage(import, BuiltInTexts()),
        BuiltInText(UiText::ImportSummary).arg(QStringLiteral("2"), QStringLiteral("2")) + u'\n'
            + BuiltInText(UiText::ImportShortened).arg(QStringLiteral("1"), QStringLiteral("511")));
}

// The summary of a package counts the words added with a text cut to the limit, as for the other kinds.
TEST(ImportWordFile, CountsThePackagesWordsAddedShortened)
{
    WordBaseFixture base;
    ExecSql(base.db(),
        QStringLiteral("CREATE TRIGGER no_dogs BEFORE INSERT ON table_words WHEN NEW.Word = 'dog' "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QByteArray longText(600, 'l');
    const QByteArray package = MakePackage(PackageKind::Legacy,
        { NoteFields({ longText, "m" }), NoteFields({ "ok", "<b>fine</b>" }), NoteFields({ "dog", longText }),
            "lone" });
    const WordFileImport import = ImportBytes(base.db(), package, QStringLiteral(","), nullptr);
    EXPECT_EQ(import.problem, ImportProblem::None);
    EXPECT_EQ(import.added, 2);
    EXPECT_EQ(import.skipped, 2);
    EXPECT_EQ(import.shortened, 1);
    EXPECT_EQ(base.Rows(), (QStringList { QString(511, u'l') + QStringLiteral("|m|0"), QStringLiteral("ok|fine|0") }));
    EXPECT_EQ(ImportMessage(import, BuiltInTexts()),
        BuiltInText(UiText::ImportSummary).arg(QStringLiteral("2"), QStringLiteral("2")) + u'\n'
            + BuiltInText(UiText::ImportShortened).arg(QStringLiteral("1"), QStringLiteral("511")));
}

// A learner's grades put the words in their boxes as they are added; a word without one is new.
// Taken back with its word when the file turns out damaged.
TEST(ImportWordFile, GradesPutTheWordsInTheirBoxes)
{
    constexpr std::int64_t kNow = 1700000000;
    lexrand::SetClockForTesting([] { return kNow; });
    WordBaseFixture base;
    const QByteArray graded
        = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n"
          "<entry><translation id=\"0\"><text>cat</text></translation><translation id=\"1\"><text>chat</text>"
          "<grade><currentgrade>3</currentgrade><date>2010-05-12T15:23:11</date></grade></translation></entry>\n"
          "<entry><translation id=\"0\"><text>dog</text></translation><translation id=\"1\"><text>chien</text>"
          "</translation></entry>\n"
          "<entry><translation id=\"0\"><text>owl</text></translation><translation id=\"1\"><text>hibou</text>"
          "<grade><currentgrade>9</currentgrade></grade></translation></entry>\n"
          "</entries></kvtml>\n";
    const WordFileImport import = ImportBytes(base.db(), graded, QStringLiteral(","), nullptr);
    EXPECT_EQ(import.added, 3);
    EXPECT_EQ(base.Rows(), (QStringList { "cat|chat|0", "dog|chien|0", "owl|hibou|0" }));
    EXPECT_EQ(WordProgress(base.db(), 1), std::pair(3, std::int64_t { 1273677791 + 3 * 86400 }));
    EXPECT_EQ(WordProgress(base.db(), 2), std::nullopt);
    EXPECT_EQ(WordProgress(base.db(), 3), std::pair(kLastProgressBox, kNow + 60 * 86400));

    // A damaged file keeps the words before the fault, with their grades.
    QByteArray broken = graded;
    broken.replace("</entries>", "");
    EXPECT_EQ(ImportBytes(base.db(), broken, QStringLiteral(","), nullptr).problem, ImportProblem::XmlNotWellFormed);
    EXPECT_EQ(RawScalar(base.db(), "SELECT count(*) FROM table_progress"), "4");
    EXPECT_EQ(base.Rows().size(), 6);
    EXPECT_EQ(WordProgress(base.db(), 4), std::pair(3, std::int64_t { 1273677791 + 3 * 86400 }));

    // Without the progress table the words still come, without their grades.
    ASSERT_TRUE(RawExec(base.db(), "DROP TABLE table_progress"));
    EXPECT_EQ(ImportBytes(base.db(), graded, QStringLiteral(","), nullptr).added, 3);
    EXPECT_EQ(base.Rows().size(), 9);
    lexrand::SetClockForTesting(nullptr);
}

struct MessageCase {
    const char* name;
    WordFileImport import;
    const char* message; // "[entry] ..."; empty: no message
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Into the list "Deutsch" that the editor chose.
WordFileImport Outcome(ImportFormat format, int added, int skipped, ImportProblem problem = ImportProblem::None,
    qint64 line = 0, const QString& detail = QString(), int shortened = 0, int busyLeft = 0,
    const QString& firstBusyLeft = QString())
{
    return { format, added, skipped, problem, line, detail, shortened, busyLeft, firstBusyLeft, 2,
        QStringLiteral("Deutsch"), false };
}

// Into a list the import made.
WordFileImport IntoNewList(WordFileImport import, const QString& name)
{
    import.listId = 7;
    import.listName = name;
    import.listMade = true;
    return import;
}

class ImportMessageText : public testing::TestWithParam<MessageCase> { };

// Each entry is given a marked text, so the test sees which entry was taken and what went in.
TEST_P(ImportMessageText, TakesItsEntryAndFillsIn)
{
    const MessageCase& c = GetParam();
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = QStringLiteral("[") + QString::number(i) + QStringLiteral("] %1 %2");
    EXPECT_EQ(ImportMessage(c.import, texts), QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ImportMessageText,
    testing::Values(MessageCase { "csv_every_line_stored_is_silent", Outcome(ImportFormat::Csv, 5, 0), "" },
        MessageCase { "csv_lines_not_stored", Outcome(ImportFormat::Csv, 5, 2), "[54] 2 %2\n[146] %1 %2 Deutsch" },
        MessageCase { "csv_nothing_stored", Outcome(ImportFormat::Csv, 0, 3), "[54] 3 %2" },
        // Words a busy file kept out are named apart from the lines the file refused, never as skipped.
        MessageCase { "csv_busy_left", Outcome(ImportFormat::Csv, 5, 0, {}, 0, {}, 0, 4, QStringLiteral("%1dog")),
            "[140] 4 %1dog" },
        MessageCase { "csv_not_stored_and_busy_left",
            Outcome(ImportFormat::Csv, 5, 2, {}, 0, {}, 0, 4, QStringLiteral("dog")),
            "[54] 2 %2\n[146] %1 %2 Deutsch\n[140] 4 dog" },
        MessageCase { "kvtml_summary", Outcome(ImportFormat::Kvtml, 12, 3), "[46] 12 3\n[146] %1 %2 Deutsch" },
        MessageCase { "package_summary_with_shortened_and_busy_left",
            Outcome(ImportFormat::Apkg, 1995, 0, {}, 0, {}, 2, 5, QStringLiteral("cat")),
            "[46] 1995 0\n[55] 2 511\n[146] %1 %2 Deutsch\n[140] 5 cat" },
        // Shortened words are named only when there are some; the summary is not shortened itself.
        MessageCase { "kvtml_summary_with_shortened", Outcome(ImportFormat::Kvtml, 12, 3, {}, 0, {}, 4),
            "[46] 12 3\n[55] 4 511\n[146] %1 %2 Deutsch" },
        MessageCase { "text_export_summary_with_shortened", Outcome(ImportFormat::TextExport, 1, 0, {}, 0, {}, 1),
            "[46] 1 0\n[55] 1 511\n[146] %1 %2 Deutsch" },
        MessageCase { "text_export_summary", Outcome(ImportFormat::TextExport, 0, 0), "[46] 0 0" },
        // A file refused partway says how many words came in from before the fault.
        MessageCase {
            "damaged_xml", Outcome(ImportFormat::Kvtml, 0, 0, ImportProblem::XmlNotWellFormed, 17), "[47] 17 0" },
        MessageCase { "damaged_xml_after_words_and_busy_left",
            Outcome(ImportFormat::Kvtml, 12, 1, ImportProblem::XmlNotWellFormed, 17, {}, 0, 3, QStringLiteral("cat")),
            "[47] 17 12\n[146] %1 %2 Deutsch\n[140] 3 cat" },
        MessageCase { "kvtml_version", Outcome(ImportFormat::Kvtml, 0, 0, ImportProblem::NotKvtml2), "[48] %1 %2" },
        MessageCase { "not_utf8", Outcome(ImportFormat::TextExport, 2, 0, ImportProblem::NotUtf8Text, 4),
            "[49] 4 2\n[146] %1 %2 Deutsch" },
        MessageCase { "separator",
            Outcome(ImportFormat::TextExport, 0, 0, ImportProblem::UnknownSeparator, 2, QStringLiteral("%1Dash")),
            "[50] 2 %1Dash" },
        MessageCase { "unclosed_quote", Outcome(ImportFormat::TextExport, 5, 0, ImportProblem::UnclosedQuote, 9),
            "[51] 9 5\n[146] %1 %2 Deutsch" },
        MessageCase { "package_summary", Outcome(ImportFormat::Apkg, 7, 2), "[46] 7 2\n[146] %1 %2 Deutsch" },
        MessageCase { "package_summary_with_shortened", Outcome(ImportFormat::Apkg, 7, 2, {}, 0, {}, 3),
            "[46] 7 2\n[55] 3 511\n[146] %1 %2 Deutsch" },
        MessageCase {
            "package_not_zip", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageNotZip), "[120] %1 %2" },
        MessageCase { "package_no_collection", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageNoCollection),
            "[121] %1 %2" },
        MessageCase { "package_damaged", Outcome(ImportFormat::Apkg, 40, 0, ImportProblem::PackageDamaged),
            "[122] 40 %2\n[146] %1 %2 Deutsch" },
        MessageCase { "package_too_large",
            Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageTooLarge, 0, QStringLiteral("1024")),
            "[123] 1024 %2" },
        MessageCase { "package_not_collection", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageNotCollection),
            "[124] %1 %2" },
        MessageCase { "package_unsafe_path",
            Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageUnsafePath, 0, QStringLiteral("../x")),
            "[125] ../x %2" },
        MessageCase { "package_no_temp_file", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageNoTempFile),
            "[126] %1 %2" },
        MessageCase { "package_unsupported", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::PackageUnsupported),
            "[127] %1 %2" },
        MessageCase { "stopped_is_silent", Outcome(ImportFormat::Apkg, 0, 0, ImportProblem::ReadingStopped), "" },
        // A new list is named also after a CSV file that went in whole, and its name is taken as it is.
        MessageCase { "csv_into_a_new_list", IntoNewList(Outcome(ImportFormat::Csv, 5, 0), QStringLiteral("words %1")),
            "[46] 5 0\n[146] %1 %2 words %1" },
        MessageCase { "csv_into_a_new_list_not_stored",
            IntoNewList(Outcome(ImportFormat::Csv, 3, 1), QStringLiteral("w")), "[54] 1 %2\n[146] %1 %2 w" },
        MessageCase { "kvtml_into_a_new_list", IntoNewList(Outcome(ImportFormat::Kvtml, 2, 0), QStringLiteral("Tiere")),
            "[46] 2 0\n[146] %1 %2 Tiere" }),
    [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

} // namespace
