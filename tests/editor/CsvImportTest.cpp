/*
 * The steps of a CSV import are checked first on their own: splitting text into pairs, settling
 * the separator and decoding the file's bytes. ImportCsv is then run from raw bytes to database
 * rows, and the outcome is read back through the WordBaseFixture, in the last two tests after a
 * Reopen. Those two also interfere with a running import, one through a stop flag raised in
 * SQLite's commit hook, the other through updates from a second thread on the same connection.
 */
#include "EditorTestSupport.h"
#include "editor/CsvImport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <ostream>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload stands beside the global
// WordPair and not in the unnamed namespace below.
void PrintTo(const WordPair& pair, std::ostream* os)
{
    *os << '{' << pair.word.toStdString() << " | " << pair.meaning.toStdString() << '}';
}

namespace {

// The pairs are listed in the order of their lines; an empty list means that no line of the text
// gives a pair.
struct ParseCase {
    const char* name;
    const char* text; // UTF-8
    const char* separator;
    std::vector<std::pair<const char*, const char*>> pairs;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvParse : public testing::TestWithParam<ParseCase> { };

TEST_P(CsvParse, GivesThePairsOfTheLines)
{
    const ParseCase& c = GetParam();
    std::vector<WordPair> expected;
    for (const auto& [word, meaning] : c.pairs)
        expected.push_back({ QString::fromUtf8(word), QString::fromUtf8(meaning) });
    // Comparing whole vectors checks order and number too, so a line that should be skipped but
    // yields a pair fails the case.
    EXPECT_EQ(ParseCsv(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), expected);
}

// In the worked example ",vide" has no word and "house" no separator, so both are skipped, while
// "a,b,c" divides at its first comma into "a" and "b,c". Blanks stay, as in "dog ". A CR goes only
// where the line ends: "d\re" keeps it, "b\r" at the end of the text loses it.
INSTANTIATE_TEST_SUITE_P(Lines, CsvParse,
    testing::Values(
        // The last line has no line break and is imported like the others.
        ParseCase { "worked_example", "cat,chat\r\ndog ,chien\r\n,vide\r\nhouse\r\na,b,c\r\ntail,queue", ",",
            { { "cat", "chat" }, { "dog ", "chien" }, { "a", "b,c" }, { "tail", "queue" } } },
        ParseCase { "lf_only_keeps_every_character", "cat,chat\nx,y\n", ",", { { "cat", "chat" }, { "x", "y" } } },
        ParseCase { "cr_is_dropped_only_before_lf", "a,b\r\nc,d\re\n", ",", { { "a", "b" }, { "c", "d\re" } } },
        ParseCase { "last_line_with_cr_only", "a,b\r", ",", { { "a", "b" } } },
        ParseCase { "separator_of_three", "apple - pomme\r\n", " - ", { { "apple", "pomme" } } },
        ParseCase { "first_separator_divides", "a - b - c\n", " - ", { { "a", "b - c" } } },
        ParseCase { "empty_meaning_or_word_skipped", "a,\n,b\n,\n\n\r\nab\n", ",", {} },
        ParseCase { "quotes_blanks_and_header_kept", "Word,Meaning\n\"cat\", chat \n", ",",
            { { "Word", "Meaning" }, { "\"cat\"", " chat " } } },
        ParseCase { "separator_is_case_sensitive", "aXb\naxb\n", "x", { { "a", "b" } } },
        ParseCase { "cyrillic", "кот;cat\nпёс;dog", ";", { { "кот", "cat" }, { "пёс", "dog" } } },
        ParseCase { "empty_text", "", ",", {} }),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// Of the twelve characters in "123456789abc" the first nine remain. The blanks in " - " belong to
// the separator and are not trimmed.
TEST(ImportSeparator, EmptyGivesCommaLongIsCutToNine)
{
    EXPECT_EQ(ImportSeparator(QString()), QStringLiteral(","));
    EXPECT_EQ(ImportSeparator(QStringLiteral("123456789abc")), QStringLiteral("123456789"));
    EXPECT_EQ(ImportSeparator(QStringLiteral(" - ")), QStringLiteral(" - "));
}

TEST(DecodeImportText, FollowsTheByteOrderMark)
{
    const QString text = QStringLiteral("кот,cat\r\n");
    const QByteArray utf8 = text.toUtf8();
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Each UTF-16 unit is written as two bytes: U+043A becomes 3A 04 in le and 04 3A in be. The
    // comma, U+002C, brings a zero byte, so marked UTF-16 must not end at the first zero as
    // unmarked text does.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        le.append(char(u & 0xFF)).append(char(u >> 8));
        be.append(char(u >> 8)).append(char(u & 0xFF));
    }
    EXPECT_EQ(DecodeImportText("\xEF\xBB\xBF" + utf8), text);
    EXPECT_EQ(DecodeImportText(le), text);
    EXPECT_EQ(DecodeImportText(be), text);
    EXPECT_EQ(DecodeImportText(QByteArray()), QString());
}

TEST(DecodeImportText, WithoutMarkReadsTheCodePageUpToTheFirstZeroByte)
{
    ScopedCodePage cp1251("CP1251");
    // The length is given because a QByteArray built from a plain char pointer would end at the
    // inner zero. It counts the 19 bytes written here and the literal's closing zero.
    const QByteArray bytes("\xEA\xEE\xF2,cat\n\0dog,chien\n", 20);
    EXPECT_EQ(DecodeImportText(bytes), QStringLiteral("кот,cat\n"));
}

TEST(ImportCsv, StoresEveryPairOncePerImport)
{
    WordBaseFixture base;
    const QByteArray file = "\xEF\xBB\xBF" + QStringLiteral("cat,chat\ndog,chien\nhouse\nкот,chat\r\nend,fin").toUtf8();
    const ImportCount first = ImportCsv(base.db(), file, QStringLiteral(","));
    // Five lines give four pairs, since "house" has no separator.
    EXPECT_EQ(first.pairs, 4);
    EXPECT_EQ(first.inserted, 4);
    // A second import of the same file adds its rows again; duplicates are neither merged nor
    // refused.
    ImportCsv(base.db(), file, QStringLiteral(","));
    EXPECT_EQ(base.Rows(),
        (QStringList { "cat|chat|0", "dog|chien|0", "кот|chat|0", "end|fin|0", "cat|chat|0", "dog|chien|0",
            "кот|chat|0", "end|fin|0" }));
}

// A stop raised while the import runs ends it between two lines: the lines committed until then
// are all there, in file order, each whole, and no later line follows.
class ImportCsvStop : public testing::TestWithParam<int> { };

// The expected count equals stopAfter only if each line is committed by itself: one transaction
// around the whole file would call the hook just once.
TEST_P(ImportCsvStop, EndsAtALineBoundaryAndKeepsEveryCommittedLine)
{
    const int stopAfter = GetParam();
    WordBaseFixture base;
    constexpr int kLines = 50;
    QByteArray file;
    for (int i = 0; i < kLines; ++i)
        file += "word" + QByteArray::number(i) + ",meaning " + QByteArray::number(i) + "\r\n";

    struct Commits {
        int count = 0;
        int stopAfter = 0;
        std::atomic<bool> stop { false };
    } commits;
    commits.stopAfter = stopAfter;
    // The hook counts up before it compares, so it can never match 0; that case has to raise the
    // stop before the import starts.
    commits.stop = stopAfter == 0;
    // Raised from inside the import's own commits, so it comes exactly after a given line.
    sqlite3_commit_hook(
        base.db()->Handle(),
        [](void* data) {
            auto* c = static_cast<Commits*>(data);
            if (++c->count == c->stopAfter)
                c->stop = true;
            // Zero lets the commit go on, anything else would turn it into a rollback. With
            // stopAfter 17 the stop is raised during the 17th commit, so that line is still stored
            // and the 18th is not.
            return 0;
        },
        &commits);
    const ImportCount count = ImportCsv(base.db(), file, QStringLiteral(","), &commits.stop);
    // The hook holds a pointer to the local commits, so it is removed before that object goes out
    // of scope.
    sqlite3_commit_hook(base.db()->Handle(), nullptr, nullptr);

    EXPECT_EQ(count.inserted, stopAfter);
    base.Reopen();
    QStringList expected;
    for (int i = 0; i < stopAfter; ++i)
        expected << QStringLiteral("word%1|meaning %1|0").arg(i);
    EXPECT_EQ(base.Rows(), expected);
}

// 0 stops before the first line, and 49 leaves out just the last of the 50, word49.
INSTANTIATE_TEST_SUITE_P(ImportCsv, ImportCsvStop, testing::Values(0, 1, 17, 49));

// The import worker and the user-interface thread write through the one connection at once;
// neither may lose the other's changes.
TEST(ImportCsv, ConcurrentScoreUpdatesAndImportAllReachTheFile)
{
    WordBaseFixture base;
    for (int i = 0; i < 10; ++i)
        base.AddWord(QStringLiteral("w%1").arg(i), QStringLiteral("m%1").arg(i));

    constexpr int kLines = 1500;
    QByteArray file;
    for (int i = 0; i < kLines; ++i)
        file += "word" + QByteArray::number(i) + ";meaning " + QByteArray::number(i) + "\r\n";

    std::atomic<bool> importDone { false };
    // The worker alone writes this plain struct, and it is read only after join, which orders the
    // two accesses.
    ImportCount count;
    std::thread worker([&] {
        count = ImportCsv(base.db(), file, QStringLiteral(";"));
        importDone = true;
    });
    int updates = 0;
    int failedUpdates = 0;
    // Runs as long as the import does, and for at least 200 updates even if the import ends
    // sooner.
    while (!importDone || updates < 200) {
        // Goes round the ten words added above: update 0 takes id 1, update 9 id 10, update 10 id
        // 1 again.
        const QString id = QString::number(updates % 10 + 1);
        if (!ExecSql(
                base.db(), QStringLiteral("UPDATE table_words SET CountRight = CountRight+1 WHERE id = '%1'").arg(id)))
            ++failedUpdates;
        ResultTable probe;
        QuerySql(base.db(), QStringLiteral("SELECT count(*) FROM table_words"), 1, probe);
        ++updates;
    }
    worker.join();
    EXPECT_EQ(count.inserted, kLines);
    EXPECT_EQ(failedUpdates, 0);

    base.Reopen();
    CDatabase* reopened = base.db();
    ASSERT_NE(reopened, nullptr);
    ResultTable table;
    // The condition leaves out the ten words added first, so row i must be line i of the file.
    ASSERT_TRUE(
        QuerySql(reopened, QStringLiteral("SELECT Word,Meaning FROM table_words WHERE id > 10 ORDER BY id"), 2, table));
    // Fatal, because the loop below indexes the table up to kLines.
    ASSERT_EQ(table.size(), kLines);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(table[i], (ResultRow { QStringLiteral("word%1").arg(i), QStringLiteral("meaning %1").arg(i) }));
    ResultTable sum;
    // Each update adds one to a single row, so the sum equals the number of updates. A lost one
    // makes it smaller, and so does an UPDATE that matches no row, which SQL does not report as an
    // error.
    QuerySql(reopened, QStringLiteral("SELECT sum(CountRight) FROM table_words"), 1, sum);
    EXPECT_EQ(sum.at(0).at(0), QString::number(updates));
}

} // namespace
