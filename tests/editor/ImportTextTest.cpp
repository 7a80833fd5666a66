/*
 * Text handed to CImportText in pieces must come out trimmed, with its blanks treated as the mode
 * asks, and cut to a limit counted in UTF-16 units without splitting a surrogate pair. The tables
 * and tests vary where the pieces, the limit and the UTF-8 chunks end, since the result must not
 * depend on how the text arrives. Utf8WholeLength is checked separately for how many leading bytes
 * are well-formed UTF-8 and whether the rest is merely cut off.
 */
#include "support/QtPrinters.h"

#include "editor/ImportText.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

namespace {

const QString kPair = QStringLiteral("\U0001F600"); // one character, two UTF-16 units

// Lengths here are in UTF-16 units, as the limit is, so kPair counts as two.
QString Units(qsizetype n, char16_t c = u'a')
{
    return QString(n, QChar(c));
}

// The cut flag is true only when text was lost; dropping blanks at either end does not set it.
struct CutCase {
    const char* name;
    CImportText::Blanks blanks;
    QStringList pieces; // handed on one after another
    QString text;
    bool cut;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportTextCut : public testing::TestWithParam<CutCase> { };

TEST_P(ImportTextCut, KeepsTheLimitAndTheWholeCharacters)
{
    const CutCase& c = GetParam();
    CImportText text(c.blanks);
    for (const QString& piece : c.pieces)
        text.Append(piece);
    EXPECT_EQ(text.Text(), c.text);
    EXPECT_EQ(text.IsCut(), c.cut);
    // Checked apart from the expected text, so a wrong entry in the table cannot hide an overrun
    // of the limit.
    EXPECT_LE(text.Text().size(), kMaxWordText);
}

// Inner blanks stay as they are, but a line break becomes one space, with CR LF counting as a
// single break.
constexpr auto kKeep = CImportText::Blanks::Keep;
// Each run of blanks, including line breaks and U+00A0, becomes one space.
constexpr auto kCollapse = CImportText::Blanks::Collapse;

// The limit is 511 units. 510 letters and a pair would need 512, so the pair goes and 510 remain;
// after 509 letters it just fits. With 505 letters, ten blanks and "b", the cut leaves six blanks
// at the end, which are trimmed to give 505. Collapsing 900 blanks to one makes 200 + 1 + 311 =
// 512, so the last letter is lost.
INSTANTIATE_TEST_SUITE_P(Lengths, ImportTextCut,
    testing::Values(CutCase { "below_the_limit", kKeep, { Units(510) }, Units(510), false },
        CutCase { "at_the_limit", kKeep, { Units(511) }, Units(511), false },
        CutCase { "one_beyond", kKeep, { Units(512) }, Units(511), true },
        CutCase { "far_beyond_in_pieces", kKeep, { Units(300), Units(300), Units(5000) }, Units(511), true },
        // The limit falls between the two halves of a pair: the pair goes whole.
        CutCase { "pair_across_the_limit", kKeep, { Units(510) + kPair + u'b' }, Units(510), true },
        CutCase { "pair_across_the_limit_at_the_end", kKeep, { Units(510) + kPair }, Units(510), true },
        CutCase {
            "pair_across_two_pieces", kKeep, { Units(510) + kPair.at(0), QString(kPair.at(1)) }, Units(510), true },
        CutCase { "pair_ending_at_the_limit", kKeep, { Units(509) + kPair }, Units(509) + kPair, false },
        CutCase {
            "pair_ending_at_the_limit_then_more", kKeep, { Units(509) + kPair + u'b' }, Units(509) + kPair, true },
        // Blanks are no text: beyond the limit they cut nothing, at either end they count for nothing.
        CutCase { "blanks_beyond_the_limit", kKeep, { Units(511) + QStringLiteral("  \r\n\t ") }, Units(511), false },
        CutCase { "leading_blanks_not_counted", kKeep, { Units(100, u' ') + Units(511) }, Units(511), false },
        CutCase { "blanks_where_it_is_cut", kKeep, { Units(505) + Units(10, u' ') + u'b' }, Units(505), true },
        CutCase { "line_breaks_become_spaces", kKeep, { QStringLiteral(" a\r\nb\rc\nd\n\n ") },
            QStringLiteral("a b c d"), false },
        CutCase { "cr_lf_across_two_pieces", kKeep, { QStringLiteral("a\r"), QStringLiteral("\nb") },
            QStringLiteral("a b"), false },
        CutCase { "inner_blanks_kept", kKeep, { QStringLiteral("a  \t b") }, QStringLiteral("a  \t b"), false },
        CutCase {
            "collapsed_blanks", kCollapse, { QStringLiteral("  a \n\t b\u00A0 ") }, QStringLiteral("a b"), false },
        CutCase {
            "collapsed_blank_at_the_limit", kCollapse, { Units(510) + QStringLiteral(" \n b") }, Units(510), true },
        CutCase { "collapsed_at_the_limit", kCollapse, { Units(200) + Units(900, u' ') + Units(311) },
            Units(200) + u' ' + Units(310), true }),
    [](const testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// The text's first units, whatever the pieces: the same as the whole text trimmed and cut.
TEST(ImportText, MatchesTheWholeTextTrimmedAndCut)
{
    QString whole;
    // 100 of the 700 steps add a pair and the others one letter, 800 units in all, so the text is
    // cut at every split.
    for (int i = 0; i < 700; ++i)
        whole += (i % 7 == 3) ? kPair : QString(QChar(u'а' + i % 32));
    // The splits lie before, at and beyond the limit of 511, so the cut falls in the second piece
    // for some and in the first for others.
    for (const qsizetype split : { 1, 255, 510, 511, 512, 600 }) {
        SCOPED_TRACE(split);
        CImportText text;
        text.Append(QStringView(whole).first(split));
        text.Append(QStringView(whole).sliced(split));
        EXPECT_EQ(text.Text(), CutText(whole, kMaxWordText));
        EXPECT_TRUE(text.IsCut());
    }
}

// UTF-8 is decoded a few kilobytes at a time; no character may break where a chunk ends.
TEST(ImportText, Utf8InChunksKeepsEveryCharacter)
{
    const QString letters = QString(3000, QChar(u'ж')); // 6000 bytes
    CImportText cyrillic;
    // The single "x" puts every two-byte letter at an odd offset, so a chunk with an even number
    // of bytes ends inside a letter.
    cyrillic.AppendUtf8(QByteArray("x") + letters.toUtf8());
    // One unit for "x" and 510 letters fill the limit of 511.
    EXPECT_EQ(cyrillic.Text(), u'x' + letters.left(510));

    QString pairs;
    for (int i = 0; i < 3000; ++i)
        pairs += kPair; // 12000 bytes
    // The text has 6002 units, so the raised limit keeps all of it and a character broken anywhere
    // would show.
    CImportText emoji(CImportText::Blanks::Keep, 100000);
    // The two bytes of "ab" shift the four-byte characters, so a chunk end at a multiple of four
    // falls in the middle of one.
    emoji.AppendUtf8(QByteArray("ab") + pairs.toUtf8());
    EXPECT_EQ(emoji.Text(), QStringLiteral("ab") + pairs);
    EXPECT_FALSE(emoji.IsCut());

    CImportText broken;
    // The literal is in two parts because "b" is a hex digit and would otherwise be read as part
    // of the escape.
    broken.AppendUtf8("a\xFF"
                      "b");
    EXPECT_EQ(broken.Text(), QStringLiteral("a\uFFFDb"));
}

// The field whole counts bytes, not characters. The flag incomplete tells a sequence that the end
// of the input cuts short from one that is wrong whatever follows.
struct Utf8Case {
    const char* name;
    QByteArray bytes;
    qsizetype whole;
    bool incomplete;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8Whole : public testing::TestWithParam<Utf8Case> { };

TEST_P(Utf8Whole, EndsBeforeTheFirstByteThatIsNotUtf8)
{
    // Starts as the opposite of the expected value, so the test fails if the function leaves it
    // unwritten.
    bool incomplete = !GetParam().incomplete;
    EXPECT_EQ(Utf8WholeLength(GetParam().bytes, &incomplete), GetParam().whole);
    EXPECT_EQ(incomplete, GetParam().incomplete);
}

// "every_length" adds up to 1 + 2 + 3 + 4 = 10 bytes. E2 82 at the end lacks its third byte and is
// incomplete, but E2 before "(" can no longer be completed and is wrong. ED A0 80 would encode the
// surrogate U+D800 and F4 90 80 80 the value 110000, so neither counts, while the noncharacter
// U+FFFF and a zero byte do.
INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Whole,
    testing::Values(Utf8Case { "ascii", "abc", 3, false },
        Utf8Case { "every_length", "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", 10, false },
        Utf8Case { "cut_off_at_the_end", "ab\xE2\x82", 2, true }, Utf8Case { "lead_alone", "ab\xF0", 2, true },
        Utf8Case { "lead_before_ascii", "ab\xE2(", 2, false }, Utf8Case { "stray_continuation", "a\x80", 1, false },
        Utf8Case { "overlong", "a\xC0\xAF", 1, false }, Utf8Case { "overlong_three", "\xE0\x80\xAF", 0, false },
        Utf8Case { "surrogate", "a\xED\xA0\x80", 1, false }, Utf8Case { "beyond_10ffff", "\xF4\x90\x80\x80", 0, false },
        Utf8Case { "highest", "\xF4\x8F\xBF\xBF", 4, false }, Utf8Case { "noncharacter", "\xEF\xBF\xBF", 3, false },
        Utf8Case { "latin1", "caf\xE9!", 3, false }, Utf8Case { "zero_byte", QByteArray("a\0b", 3), 3, false }),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

} // namespace
