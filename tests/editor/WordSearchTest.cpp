/*
 * Runs the word search and the LIKE function behind it against small real word bases.
 * WordBaseFixture supplies the base, AddWord fills it, and the queries go either through
 * SearchWords or as plain SQL on the same handle, so that pattern building, matching and row order
 * are checked together. Scalar and Like reduce a statement to one number and keep NULL and errors
 * apart from "no match". Where case plays no part, the expected answer comes from a second SQLite
 * connection, not from the table.
 */
#include "EditorTestSupport.h"
#include "editor/WordSearch.h"
#include "store/WordLike.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// The value of a one-value query run directly, or nothing for NULL or an error.
std::optional<int> Scalar(CDatabase* database, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null, so this early return has nothing to finalize.
    if (sqlite3_prepare_v2(database->Handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<int> value;
    // sqlite3_column_int gives 0 for NULL, which would pass for "no match", so the type is checked
    // first.
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// The words of a search's rows (the first text; the word is never NULL in these tables).
QStringList Words(const ResultTable& rows)
{
    QStringList words;
    for (const ResultRow& row : rows)
        words << row.value(0);
    return words;
}

TEST(SearchPattern, WrapsTheTextInPercentSigns)
{
    EXPECT_EQ(SearchPattern(QString()), QStringLiteral("%"));
    EXPECT_EQ(SearchPattern(QStringLiteral("a_b")), QStringLiteral("%a_b%"));
    // Text that is too long is cut, not refused: 600 characters become 511, and with the two
    // percent signs the pattern has 513.
    const QString pattern = SearchPattern(QString(600, u'x'));
    EXPECT_EQ(pattern.size(), 513);
    EXPECT_EQ(pattern, u'%' + QString(511, u'x') + u'%');
}

struct SearchCase {
    const char* name;
    int mode;
    const char* text;
    QStringList found; // words, in id order
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class WordSearch : public testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        // The order here fixes the ids and so the order in each found list. "ct" and "cafe" are
        // near misses for "c_t" and "CAFÉ", and some meanings repeat words of other rows, so a
        // search in the wrong column shows.
        const char* pairs[][2] = { { "Кот", "Кошка" }, { "кот", "cat" }, { "КОТЁНОК", "kitten" }, { "cat", "кот" },
            { "Cat", "chat" }, { "cut", "couper" }, { "ct", "x" }, { "l'eau", "water" }, { "café", "coffee" },
            { "cafe", "coffee" }, { "100%", "all" }, { "1230", "n" }, { "Σοφία", "Sophia" } };
        for (const auto& pair : pairs)
            base.AddWord(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
    }

    WordBaseFixture base;
};

TEST_P(WordSearch, FindsWithoutRegardToCaseInEveryAlphabet)
{
    const SearchCase& c = GetParam();
    const ResultTable rows = SearchWords(base.db(), c.mode, QString::fromUtf8(c.text));
    EXPECT_EQ(Words(rows), c.found);
    for (const ResultRow& row : rows)
        EXPECT_EQ(row.size(), 4);
}

// The text goes in unescaped, so its own wildcards work: "c_t" is searched as "%c_t%" and leaves
// out "ct", which has nothing for the underscore to take, while "1%0" finds "1230" through "23".
// Case is folded but accents are kept: "CAFÉ" finds "café" and not "cafe".
INSTANTIATE_TEST_SUITE_P(Cases, WordSearch,
    testing::Values(SearchCase { "cyrillic_lower", kSearchByWord, "кот", { "Кот", "кот", "КОТЁНОК" } },
        SearchCase { "cyrillic_upper", kSearchByWord, "КОТ", { "Кот", "кот", "КОТЁНОК" } },
        SearchCase { "anywhere_in_the_word", kSearchByWord, "тён", { "КОТЁНОК" } },
        SearchCase { "latin", kSearchByWord, "CA", { "cat", "Cat", "café", "cafe" } },
        SearchCase { "underscore_is_any_one", kSearchByWord, "c_t", { "cat", "Cat", "cut" } },
        SearchCase { "percent_is_any_run", kSearchByWord, "1%0", { "100%", "1230" } },
        SearchCase { "apostrophe", kSearchByWord, "l'e", { "l'eau" } },
        SearchCase { "accents_count", kSearchByWord, "cafe", { "cafe" } },
        SearchCase { "accented_upper", kSearchByWord, "CAFÉ", { "café" } },
        SearchCase { "greek", kSearchByWord, "σοφ", { "Σοφία" } },
        SearchCase { "by_meaning", kSearchByMeaning, "КОШ", { "Кот" } },
        SearchCase { "by_meaning_not_word", kSearchByMeaning, "кот", { "cat" } },
        SearchCase { "nothing", kSearchByWord, "zz", {} },
        SearchCase { "empty_lists_all", kSearchByWord, "",
            { "Кот", "кот", "КОТЁНОК", "cat", "Cat", "cut", "ct", "l'eau", "café", "cafe", "100%", "1230", "Σοφία" } }),
    [](const testing::TestParamInfo<SearchCase>& param) { return std::string(param.param.name); });

TEST(LikeFunction, KeepsEscapeAndNullRules)
{
    WordBaseFixture base;
    ASSERT_TRUE(RegisterWordSearch(base.db()->Handle())); // again: the same function
    // After C++ unescaping, SQL sees 'я\%B' with the escape '\', so the percent sign is literal:
    // "Я%b" fits by case folding alone, and "Яxb" on the next line does not.
    EXPECT_EQ(Scalar(base.db(), "SELECT 'Я%b' LIKE 'я\\%B' ESCAPE '\\'"), 1);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'Яxb' LIKE 'я\\%B' ESCAPE '\\'"), 0);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'a_c' LIKE '%#_%' ESCAPE '#'"), 1);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'abc' LIKE '%#_%' ESCAPE '#'"), 0);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'abc' LIKE 'ab#' ESCAPE '#'"), 0);
    // ESCAPE takes exactly one character; two make the statement fail, which Scalar reports the
    // same way as NULL.
    EXPECT_EQ(Scalar(base.db(), "SELECT 'abc' LIKE 'a%' ESCAPE 'ab'"), std::nullopt); // an error
    EXPECT_EQ(Scalar(base.db(), "SELECT NULL LIKE '%'"), std::nullopt);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'a' LIKE NULL"), std::nullopt);
    EXPECT_EQ(Scalar(base.db(), "SELECT 12 LIKE '1_'"), 1);
    EXPECT_EQ(Scalar(base.db(), "SELECT '' LIKE '%'"), 1);
    EXPECT_EQ(Scalar(base.db(), "SELECT '' LIKE '_'"), 0);
    EXPECT_EQ(Scalar(base.db(), "SELECT 'ab' LIKE '%%b%%'"), 1);
    EXPECT_FALSE(RegisterWordSearch(nullptr));
}

// A vocabulary kept in an 8-bit code page: the function decodes it before folding the case.
TEST(LikeFunction, DecodesTheEightBitCodePage)
{
    // Declared before the fixture so that the code page is in force while the base is opened and
    // filled and, by reverse destruction, until after the base is gone.
    ScopedCodePage cp1251("CP1251");
    WordBaseFixture base;
    base.AddWord(QStringLiteral("Кот"), QStringLiteral("cat"));
    base.AddWord(QStringLiteral("дом"), QStringLiteral("house"));
    // CA EE F2 is "Кот" in CP1251, one byte a letter, where UTF-8 would take six. This shows that
    // the storage is 8-bit before the search is tried.
    EXPECT_EQ(Scalar(base.db(), "SELECT count(*) FROM table_words WHERE hex(Word) = 'CAEEF2'"), 1);
    EXPECT_EQ(Words(SearchWords(base.db(), kSearchByWord, QStringLiteral("кОТ"))), QStringList { "Кот" });
}

} // namespace

namespace {

struct LikeCase {
    const char* text; // UTF-8
    const char* pattern;
    const char* escape; // nullptr: no ESCAPE clause
};

std::ostream& operator<<(std::ostream& out, const LikeCase& c)
{
    return out << '\'' << c.text << "' LIKE '" << c.pattern << '\'' << (c.escape ? " ESCAPE " : "")
               << (c.escape ? c.escape : "");
}

// 1 or 0 for a match, -1 for NULL or an error.
int Like(sqlite3* db, const LikeCase& c)
{
    sqlite3_stmt* stmt = nullptr;
    const char* sql = c.escape ? "SELECT ?1 LIKE ?2 ESCAPE ?3" : "SELECT ?1 LIKE ?2";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so the strings must live
    // until the finalize, as the literals in the table do.
    sqlite3_bind_text(stmt, 1, c.text, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, c.pattern, -1, SQLITE_STATIC);
    if (c.escape)
        sqlite3_bind_text(stmt, 3, c.escape, -1, SQLITE_STATIC);
    int result = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        result = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
}

class LikeAgreesWithSqlite : public ::testing::TestWithParam<LikeCase> { };

// Where case plays no part, our like() gives what SQLite's own LIKE gives.
TEST_P(LikeAgreesWithSqlite, OnCornersWithoutCase)
{
    const LikeCase c = GetParam();
    WordBaseFixture base;
    sqlite3* builtIn = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &builtIn), SQLITE_OK);
    EXPECT_EQ(Like(base.db()->Handle(), c), Like(builtIn, c));
    sqlite3_close(builtIn);
}

// Under ESCAPE '%' the pattern "%%" is one literal percent sign, so it fits "%" and not "abc". The
// split literals are needed: in "\xBFcat" the letters c and a are hex digits and would join the
// escape. With the mark counted as a character, "_cat" fits the marked word and "cat" does not.
INSTANTIATE_TEST_SUITE_P(Corners, LikeAgreesWithSqlite,
    ::testing::Values(LikeCase { "abc", "%\\", "\\" }, LikeCase { "", "%\\", "\\" }, LikeCase { "abc", "%%\\", "\\" },
        LikeCase { "abc", "a%\\", "\\" }, LikeCase { "a\\", "a\\", "\\" }, LikeCase { "a%c", "a\\%c", "\\" },
        LikeCase { "abc", "%", nullptr }, LikeCase { "", "%", nullptr }, LikeCase { "abc", "%%", "%" },
        LikeCase { "%", "%%", "%" },
        LikeCase { "\xEF\xBB\xBF"
                   "cat",
            "_cat", nullptr },
        LikeCase { "\xEF\xBB\xBF"
                   "cat",
            "cat", nullptr },
        LikeCase { "\xEF\xBB\xBF"
                   "cat",
            "%cat", nullptr },
        LikeCase { "\xEF\xBB\xBF"
                   "cat",
            "\xEF\xBB\xBF"
            "c%",
            nullptr },
        LikeCase { "x\xEF\xBB\xBF", "x_", nullptr }, LikeCase { "cat", "_cat", nullptr }));

// The search itself finds a word stored with a leading U+FEFF by a pattern that counts it.
TEST(LikeFunction, LeadingByteOrderMarkIsACharacter)
{
    WordBaseFixture base;
    base.AddWord(QString(QChar(0xFEFF)) + QStringLiteral("cat"), QStringLiteral("кошка"));
    ResultTable rows;
    // The underscore has to take the mark: were it dropped between storing and matching, "cat"
    // alone would not fit and no row would come back.
    ASSERT_TRUE(SearchWords(base.db(), WordField::Word, QStringLiteral("_cat"), rows));
    EXPECT_EQ(rows.value(0).value(1), QStringLiteral("кошка"));
}

} // namespace
