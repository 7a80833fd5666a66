#include "ImportTestSupport.h"
#include "support/QtPrinters.h"

#include "editor/TextExportImport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

struct ExportCase {
    const char* name;
    QByteArray file; // UTF-8
    QStringList pairs;
    int skipped;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextExportRead : public testing::TestWithParam<ExportCase> { };

TEST_P(TextExportRead, GivesTheCardsPairs)
{
    const ExportCase& c = GetParam();
    const ParsedWords parsed = ParseTextExport(c.file);
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(PairRows(parsed.pairs), c.pairs);
    EXPECT_EQ(parsed.skipped, c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Files, TextExportRead,
    testing::Values(ExportCase { "every_header",
                        "#separator:tab\n#html:false\n#columns:Front\tBack\tTags\n#notetype:Basic\n#deck:French\n"
                        "#tags:verbs\n#if matches:update current\ncat\tchat\tanimals\n",
                        { "cat|chat" }, 0 },
        // The columns named by headers are left out wherever they stand; then word and meaning.
        ExportCase { "guid_notetype_deck_and_tags_columns",
            "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
            "f9$Ju\tBasic\tFrench\tcat\tchat\tanimals\n"
            "a8#Lm\tBasic\tFrench::Verbs\tto eat\tmanger\tverbs food\n",
            { "cat|chat", "to eat|manger" }, 0 },
        ExportCase {
            "tags_column_between", "#separator:comma\n#tags column:1\nnoun,house,maison\n", { "house|maison" }, 0 },
        ExportCase { "quoted_fields_with_tabs_quotes_and_line_breaks",
            "#separator:tab\n\"two\twords\"\t\"say \"\"hi\"\"\"\n\"line\none\"\t\"x\r\ny\"\nplain\t\"\"\n",
            { "two\twords|say \"hi\"", "line one|x y" }, 1 },
        ExportCase { "quoted_field_with_separator_and_text_after_the_quote", "#separator:semicolon\n\"a;b\"c;d\n",
            { "a;bc|d" }, 0 },
        ExportCase { "html_tags_and_entities",
            "#separator:tab\n#html:true\n<b>cat</b>\t<div>le</div><div>chat</div>&nbsp;&amp;&#x21;\n"
            "to<br>go\taller<br />&lt;v&gt;\n",
            { "cat|le chat &!", "to go|aller <v>" }, 0 },
        ExportCase {
            "html_off_keeps_tags", "#separator:tab\n#html:false\n<b>cat</b>\t&amp;\n", { "<b>cat</b>|&amp;" }, 0 },
        ExportCase { "crlf_utf8_mark_and_empty_lines", "\xEF\xBB\xBF#separator:pipe\r\n\r\nкот|cat\r\n\r\nпёс|dog",
            { "кот|cat", "пёс|dog" }, 0 },
        ExportCase { "cards_without_both_texts_counted", "#separator:comma\nalone\n,meaning\nword,\n , \na,b,c\n",
            { "a|b" }, 4 },
        // Without a separator header, the first of tab, semicolon, comma, pipe and colon in the first card.
        ExportCase { "separator_guessed", "#html:false\na;b,c\nd;e\n", { "a|b,c", "d|e" }, 0 },
        // '#' lines after the first card are cards.
        ExportCase { "hash_after_headers_is_a_card", "#separator:comma\na,b\n#c,d\n", { "a|b", "#c|d" }, 0 }),
    [](const testing::TestParamInfo<ExportCase>& param) { return std::string(param.param.name); });

struct SeparatorCase {
    const char* header;
    const char* line;
};

void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << '"' << c.header << '"';
}

class TextExportSeparator : public testing::TestWithParam<SeparatorCase> { };

TEST_P(TextExportSeparator, DividesTheFields)
{
    const SeparatorCase& c = GetParam();
    const ParsedWords parsed = ParseTextExport(QByteArray("#separator:") + c.header + "\n" + c.line + "\n");
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(PairRows(parsed.pairs), QStringList { "a b|c d" }) << c.header;
}

INSTANTIATE_TEST_SUITE_P(Names, TextExportSeparator,
    testing::Values(SeparatorCase { "tab", "a b\tc d" }, SeparatorCase { "Tab", "a b\tc d" },
        SeparatorCase { "comma", "a b,c d" }, SeparatorCase { "semicolon", "a b;c d" },
        SeparatorCase { "pipe", "a b|c d" }, SeparatorCase { "colon", "a b:c d" },
        SeparatorCase { "space", "\"a b\" \"c d\"" }, SeparatorCase { " ", "\"a b\" \"c d\"" },
        SeparatorCase { ";", "a b;c d" }, SeparatorCase { "\t", "a b\tc d" }, SeparatorCase { " Comma ", "a b,c d" }));

struct BrokenCase {
    const char* name;
    QByteArray file;
    ImportProblem problem;
    qint64 line;
    const char* detail;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name << " (" << ProblemName(c.problem) << ')';
}

class TextExportBroken : public testing::TestWithParam<BrokenCase> { };

// Good cards before the fault are not given either: nothing half-read is imported.
TEST_P(TextExportBroken, IsRefusedAsAWhole)
{
    const BrokenCase& c = GetParam();
    const ParsedWords parsed = ParseTextExport(c.file);
    EXPECT_EQ(parsed.problem, c.problem);
    EXPECT_EQ(parsed.line, c.line);
    EXPECT_EQ(parsed.detail, QString::fromUtf8(c.detail));
    EXPECT_TRUE(parsed.pairs.empty());
    EXPECT_EQ(parsed.skipped, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, TextExportBroken,
    testing::Values(BrokenCase { "unknown_separator", "#html:true\n#separator:Dash\na-b\n",
                        ImportProblem::UnknownSeparator, 2, "Dash" },
        BrokenCase { "empty_separator", "#separator:\na\tb\n", ImportProblem::UnknownSeparator, 1, "" },
        BrokenCase {
            "unclosed_quote", "#separator:tab\na\tb\nc\td\n\"e\tf\ng\th\n", ImportProblem::UnclosedQuote, 4, "" },
        BrokenCase { "zero_byte", Bytes("#separator:tab\na\tb\nc\0d\te\n"), ImportProblem::NotUtf8Text, 3, "" },
        BrokenCase { "binary", Bytes("#separator:tab\na\tb\n\x89PNG\r\n\x1A\n\xFF\xD8\xFF\xE0"),
            ImportProblem::NotUtf8Text, 3, "" },
        BrokenCase { "latin1_text", "#separator:tab\ncaf\xE9\tcoffee\n", ImportProblem::NotUtf8Text, 2, "" }),
    [](const testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

struct HtmlCase {
    const char* html;
    const char* text;
};

void PrintTo(const HtmlCase& c, std::ostream* os)
{
    *os << c.html;
}

class HtmlText : public testing::TestWithParam<HtmlCase> { };

TEST_P(HtmlText, RemovesTagsAndDecodesEntities)
{
    EXPECT_EQ(HtmlToText(QString::fromUtf8(GetParam().html)), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Fields, HtmlText,
    testing::Values(HtmlCase { "<span style=\"color: red\">red</span>", "red" },
        HtmlCase { "one<BR>two<br/>three<Div class=x>four</DIV>five", "one two three four five" },
        HtmlCase { "a<b>b</b>c", "abc" }, HtmlCase { "  a \n\t b  ", "a b" }, HtmlCase { "x<!-- <br> note -->y", "xy" },
        HtmlCase { "a < b > c", "a < b > c" }, HtmlCase { "&#1082;&#x43E;&#X442; &euro;&mdash;", "кот €—" },
        HtmlCase { "soft&shy;hyphen", "softhyphen" },
        HtmlCase { "&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        HtmlCase { "&unknown; &amp &#xZZ; &; &", "&unknown; &amp &#xZZ; &; &" }, HtmlCase { "&amp;lt;", "&lt;" },
        HtmlCase { "tail<", "tail<" }));

} // namespace
