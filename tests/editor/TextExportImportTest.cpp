/*
 * Feeds small hand-written text exports to ParseTextExport and HTML fragments to HtmlToText, and
 * compares what comes back with expected values. Each parameterised suite takes its inputs from a
 * table: a case struct goes through GetParam() into one short test body, so a new input is usually
 * just a new row. Exports that can be read are checked for their pairs, and refused ones for the
 * problem, its line and its detail. The last suite checks the length limit, counted in UTF-16
 * units of the finished text rather than in bytes of the file.
 */
#include "ImportTestSupport.h"
#include "support/QtPrinters.h"

#include "editor/TextExportImport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero byte, so N - 1 leaves it out. The size has to be passed:
    // a QByteArray built from a pointer alone ends at the first zero byte, which would cut the
    // zero_byte case short right where it matters.
    return QByteArray(text, N - 1);
}

// The files are UTF-8.
class TextExportRead : public testing::TestWithParam<ReadCase> { };

TEST_P(TextExportRead, GivesTheCardsPairs)
{
    ExpectRead(ParseTextExport(GetParam().file), GetParam());
}

// Rows read "word|meaning", and the closing number counts the cards that give no pair. In
// cards_without_both_texts_counted the lines "alone", ",meaning", "word," and " , " make 4, while
// "a,b,c" gives a|b and its third field is dropped. A line break inside quotes becomes one blank,
// but a tab there is kept. The names become part of the test names, so they must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TextExportRead,
    testing::Values(ReadCase { "every_header",
                        "#separator:tab\n#html:false\n#columns:Front\tBack\tTags\n#notetype:Basic\n#deck:French\n"
                        "#tags:verbs\n#if matches:update current\ncat\tchat\tanimals\n",
                        { "cat|chat" }, 0 },
        // The columns named by headers are left out wherever they stand; then word and meaning.
        ReadCase { "guid_notetype_deck_and_tags_columns",
            "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
            "f9$Ju\tBasic\tFrench\tcat\tchat\tanimals\n"
            "a8#Lm\tBasic\tFrench::Verbs\tto eat\tmanger\tverbs food\n",
            { "cat|chat", "to eat|manger" }, 0 },
        ReadCase {
            "tags_column_between", "#separator:comma\n#tags column:1\nnoun,house,maison\n", { "house|maison" }, 0 },
        ReadCase { "quoted_fields_with_tabs_quotes_and_line_breaks",
            "#separator:tab\n\"two\twords\"\t\"say \"\"hi\"\"\"\n\"line\none\"\t\"x\r\ny\"\nplain\t\"\"\n",
            { "two\twords|say \"hi\"", "line one|x y" }, 1 },
        ReadCase { "quoted_field_with_separator_and_text_after_the_quote", "#separator:semicolon\n\"a;b\"c;d\n",
            { "a;bc|d" }, 0 },
        ReadCase { "html_tags_and_entities",
            "#separator:tab\n#html:true\n<b>cat</b>\t<div>le</div><div>chat</div>&nbsp;&amp;&#x21;\n"
            "to<br>go\taller<br />&lt;v&gt;\n",
            { "cat|le chat &!", "to go|aller <v>" }, 0 },
        ReadCase {
            "html_off_keeps_tags", "#separator:tab\n#html:false\n<b>cat</b>\t&amp;\n", { "<b>cat</b>|&amp;" }, 0 },
        ReadCase { "crlf_utf8_mark_and_empty_lines", "\xEF\xBB\xBF#separator:pipe\r\n\r\nкот|cat\r\n\r\nпёс|dog",
            { "кот|cat", "пёс|dog" }, 0 },
        ReadCase { "cards_without_both_texts_counted", "#separator:comma\nalone\n,meaning\nword,\n , \na,b,c\n",
            { "a|b" }, 4 },
        // Without a separator header, the first of tab, semicolon, comma, pipe and colon in the first card.
        ReadCase { "separator_guessed", "#html:false\na;b,c\nd;e\n", { "a|b,c", "d|e" }, 0 },
        // '#' lines after the first card are cards.
        ReadCase { "hash_after_headers_is_a_card", "#separator:comma\na,b\n#c,d\n", { "a|b", "#c|d" }, 0 }),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// One spelling of the separator header and a card line that uses that separator; each line must
// divide into "a b" and "c d".
struct SeparatorCase {
    const char* header;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would show the raw bytes of two pointers instead of the header.
void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << '"' << c.header << '"';
}

class TextExportSeparator : public testing::TestWithParam<SeparatorCase> { };

TEST_P(TextExportSeparator, DividesTheFields)
{
    const SeparatorCase& c = GetParam();
    // The first piece is made a QByteArray because two plain C strings cannot be joined with +.
    const ParsedWords parsed = ParseTextExport(QByteArray("#separator:") + c.header + "\n" + c.line + "\n");
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(PairRows(parsed.pairs), QStringList { "a b|c d" }) << c.header;
}

// A separator can be given by name, in either case and with blanks around it, or as the character
// itself. The header " " must still mean a blank, so trimming must not turn it into the empty
// value, which is refused. The cards divided by blanks are quoted because their fields contain
// blanks too.
INSTANTIATE_TEST_SUITE_P(Names, TextExportSeparator,
    testing::Values(SeparatorCase { "tab", "a b\tc d" }, SeparatorCase { "Tab", "a b\tc d" },
        SeparatorCase { "comma", "a b,c d" }, SeparatorCase { "semicolon", "a b;c d" },
        SeparatorCase { "pipe", "a b|c d" }, SeparatorCase { "colon", "a b:c d" },
        SeparatorCase { "space", "\"a b\" \"c d\"" }, SeparatorCase { " ", "\"a b\" \"c d\"" },
        SeparatorCase { ";", "a b;c d" }, SeparatorCase { "\t", "a b\tc d" }, SeparatorCase { " Comma ", "a b,c d" }));

class TextExportBroken : public testing::TestWithParam<RefusedCase> { };

// Every refusal names its line and its detail.
TEST_P(TextExportBroken, IsRefusedAsAWhole)
{
    ExpectRefused(ParseTextExport(GetParam().file), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, TextExportBroken,
    testing::Values(RefusedCase { "unknown_separator", "#html:true\n#separator:Dash\na-b\n",
                        ImportProblem::UnknownSeparator, 2, "Dash" },
        RefusedCase { "empty_separator", "#separator:\na\tb\n", ImportProblem::UnknownSeparator, 1, "" },
        RefusedCase {
            "unclosed_quote", "#separator:tab\na\tb\nc\td\n\"e\tf\ng\th\n", ImportProblem::UnclosedQuote, 4, "" },
        RefusedCase { "zero_byte", Bytes("#separator:tab\na\tb\nc\0d\te\n"), ImportProblem::NotUtf8Text, 3, "" },
        RefusedCase { "binary", Bytes("#separator:tab\na\tb\n\x89PNG\r\n\x1A\n\xFF\xD8\xFF\xE0"),
            ImportProblem::NotUtf8Text, 3, "" },
        RefusedCase { "latin1_text", "#separator:tab\ncaf\xE9\tcoffee\n", ImportProblem::NotUtf8Text, 2, "" }),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

struct HtmlCase {
    const char* html;
    const char* text;
};

void PrintTo(const HtmlCase& c, std::ostream* os)
{
    *os << c.html;
}

// These cases have no name function, so they are numbered by position, and a row put in the middle
// renumbers those after it. The plain TEST of the same name does not use this fixture.
class HtmlText : public testing::TestWithParam<HtmlCase> { };

TEST_P(HtmlText, RemovesTagsAndDecodesEntities)
{
    EXPECT_EQ(HtmlToText(QString::fromUtf8(GetParam().html)), QString::fromUtf8(GetParam().text));
}

// Line breaks and div tags leave a blank, while inline tags such as b join their neighbours:
// "a<b>b</b>c" gives "abc". A '<' before a blank is text. Entities are decoded once, so "&amp;lt;"
// ends as "&lt;", and those unknown or without a semicolon stay as written. Zero, a lone surrogate
// and a number above 10FFFF each become U+FFFD.
INSTANTIATE_TEST_SUITE_P(Fields, HtmlText,
    testing::Values(HtmlCase { "<span style=\"color: red\">red</span>", "red" },
        HtmlCase { "one<BR>two<br/>three<Div class=x>four</DIV>five", "one two three four five" },
        HtmlCase { "a<b>b</b>c", "abc" }, HtmlCase { "  a \n\t b  ", "a b" }, HtmlCase { "x<!-- <br> note -->y", "xy" },
        HtmlCase { "a < b > c", "a < b > c" }, HtmlCase { "&#1082;&#x43E;&#X442; &euro;&mdash;", "кот €—" },
        HtmlCase { "soft&shy;hyphen", "softhyphen" },
        HtmlCase { "&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        HtmlCase { "&unknown; &amp &#xZZ; &; &", "&unknown; &amp &#xZZ; &; &" }, HtmlCase { "&amp;lt;", "&lt;" },
        HtmlCase { "tail<", "tail<" }));

// Each '<' or '&' used to search the rest of the field for its end: a field of a million of them took
// hours. The ends are found once now.
TEST(HtmlText, LongFieldsOfOpeningsWithoutEnds)
{
    const qsizetype n = 1000000;
    EXPECT_EQ(HtmlToText(QString(n, u'<')), QString(n, u'<'));
    EXPECT_EQ(HtmlToText(QString(n, u'&')), QString(n, u'&'));
    // Here the end does exist, at the far side of a million openings, and the whole comment must
    // go.
    EXPECT_EQ(HtmlToText(QStringLiteral("<!--") + QString(n, u'<') + QStringLiteral("-->x")), QStringLiteral("x"));
    // Half a million '<', each before a blank, with a single '>' after them all: none opens a tag,
    // and the entity and the real tag behind them must still be handled.
    QString spaced;
    for (qsizetype i = 0; i < n / 2; ++i)
        spaced += QStringLiteral("< ");
    EXPECT_EQ(HtmlToText(spaced + u'>' + QStringLiteral("&amp;<b>b</b>")), spaced + QStringLiteral(">&b"));
}

// With an ASCII character one byte is one UTF-16 unit, so n is also the length the limit sees.
QByteArray Units(qsizetype n, char c = 'w')
{
    return QByteArray(n, c);
}

// One character outside the basic plane: four bytes in UTF-8, but a surrogate pair, two units, in
// a QString.
const QByteArray kPairUtf8 = "\xF0\x9F\x98\x80";

struct LengthCase {
    const char* name;
    QByteArray file;
    QByteArray word; // UTF-8
    QByteArray meaning;
    // True when the limit took text from the word or the meaning; blanks, tags and doubled quotes
    // that vanish do not count.
    bool shortened;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextExportLength : public testing::TestWithParam<LengthCase> { };

// The word and the meaning are cut to the editor's limit as they are read, after tags, entities and
// blanks are dealt with, and never inside a surrogate pair.
TEST_P(TextExportLength, CutsEachTextToTheLimit)
{
    const LengthCase& c = GetParam();
    const ParsedWords parsed = ParseTextExport(c.file);
    // These two checks stop the test on failure because the lines after them index pairs[0], which
    // must exist.
    ASSERT_EQ(parsed.problem, ImportProblem::None);
    ASSERT_EQ(parsed.pairs.size(), 1u);
    EXPECT_EQ(parsed.pairs[0].word, QString::fromUtf8(c.word));
    EXPECT_EQ(parsed.pairs[0].meaning, QString::fromUtf8(c.meaning));
    EXPECT_EQ(parsed.pairs[0].shortened, c.shortened);
}

// The limit is 511 units. In pair_across_the_limit, 510 units and a pair make 512; cutting at 511
// would split the pair, so 510 remain. In html_blanks_collapse, 5000 blanks become one, and 300 +
// 1 + 210 fill the limit. In html_text_after_the_quote the field reads a<bx> once its quotes are
// gone, so the tag disappears and "a" leaves room for 510 more.
INSTANTIATE_TEST_SUITE_P(Fields, TextExportLength,
    testing::Values(LengthCase { "at_the_limit", "#separator:tab\n" + Units(511) + "\tm\n", Units(511), "m", false },
        LengthCase { "one_beyond", "#separator:tab\n" + Units(512) + "\tm\n", Units(511), "m", true },
        LengthCase {
            "meaning_far_beyond", "#separator:tab\nw\t" + Units(100000, 'm') + "\n", "w", Units(511, 'm'), true },
        LengthCase {
            "pair_across_the_limit", "#separator:tab\n" + Units(510) + kPairUtf8 + "x\tm\n", Units(510), "m", true },
        LengthCase { "pair_ending_at_the_limit", "#separator:tab\n" + Units(509) + kPairUtf8 + "\tm\n",
            Units(509) + kPairUtf8, "m", false },
        LengthCase {
            "blanks_beyond_the_limit", "#separator:tab\n" + Units(511) + "      \tm\n", Units(511), "m", false },
        // Pairs of quotes are one quote each; the limit counts the quote once.
        LengthCase { "quoted_with_doubled_quotes", "#separator:tab\n\"" + Units(509) + "\"\"\"\"x\"\tm\n",
            Units(509) + "\"\"", "m", true },
        // Tags take no room: the text of a field much longer than the limit can be shorter.
        LengthCase { "html_tags_longer_than_the_limit",
            "#separator:tab\n#html:true\n" + Units(200, 'x').replace("x", "<b>a</b>") + "\tm\n", Units(200, 'a'), "m",
            false },
        LengthCase { "html_quoted_attributes",
            "#separator:tab\n#html:true\n\"<div class=\"\"big\"\">" + Units(600) + "</div>\"\tm\n", Units(511), "m",
            true },
        LengthCase { "html_entities_count_once",
            "#separator:tab\n#html:true\n" + Units(511, 'x').replace("x", "&amp;") + "\tm\n", Units(511, '&'), "m",
            false },
        LengthCase { "html_blanks_collapse",
            "#separator:tab\n#html:true\n" + Units(300) + Units(5000, ' ') + Units(300) + "\tm\n",
            Units(300) + ' ' + Units(210), "m", true },
        // Text after a closing quote is part of the field, and a tag may run across the quote.
        LengthCase { "html_text_after_the_quote", "#separator:tab\n#html:true\n\"a<b\"x>" + Units(600) + "\tm\n",
            "a" + Units(510), "m", true }),
    [](const testing::TestParamInfo<LengthCase>& param) { return std::string(param.param.name); });

} // namespace
