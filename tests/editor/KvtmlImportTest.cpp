/*
 * Tests the KVTML reader on documents built in memory, from well-formed files to broken, wrongly
 * encoded and oversized ones. Small builders paste raw entry bytes into a complete document, so a
 * case spells out just the part it is about. Tables of such cases feed parameterised fixtures,
 * which parse the bytes and compare the pairs, the refusal, the cut texts, the grades or the head
 * with what the case expects. The last test calls the streaming ReadKvtml with callbacks, because
 * the order of its calls cannot be seen in a finished result. The expected line numbers rest on
 * the line breaks the builders write, so changing the layout there shifts them.
 */
#include "ImportTestSupport.h"
#include "support/QtPrinters.h"

#include "editor/KvtmlImport.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A KVTML 2 document around the given entries.
QByteArray Kvtml(const QByteArray& entries, const QByteArray& version = "2.0")
{
    // The surrounding parts matter to the tests too. The title "Test" is what the head order test
    // expects. The lessons hold entry elements of their own, which must give neither pairs nor
    // skipped entries: the case no_entries expects no pairs and a count of 0. The entries are
    // pasted in as given, without escaping, and each must end with its own line break for the
    // expected line numbers to hold.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kvtml version=\""
        + version
        + "\">\n"
          " <information><title>Test</title></information>\n"
          " <identifiers><identifier id=\"0\"><name>English</name></identifier>"
          "<identifier id=\"1\"><name>French</name></identifier></identifiers>\n"
          " <entries>\n"
        + entries
        + " </entries>\n"
          " <lessons><container><name>L1</name><entry id=\"0\"/><entry id=\"1\"/></container></lessons>\n"
          "</kvtml>\n";
}

// The fixture has no state of its own; it carries the case to the test body. The type must match
// the one the instantiation's values have, here ReadCase.
class KvtmlRead : public testing::TestWithParam<ReadCase> { };

TEST_P(KvtmlRead, GivesTheEntriesPairs)
{
    // The file is parsed whole and must come back without a problem. The pairs are compared in
    // file order, so a swapped order fails as well as a wrong text.
    ExpectRead(ParseKvtml(GetParam().file), GetParam());
}

// The last argument names each test after its case. GoogleTest accepts just letters, digits and
// underscores there and wants each name once per instantiation. In two_translations the second
// entry lists translation 1 first and still gives "dog|chien", so the id decides which text is the
// word, not the position. In without_meaning_or_word_skipped four entries drop out: no meaning at
// all, a blank meaning, no word, and an empty entry. The fifth is kept, which gives one pair and a
// count of 4.
INSTANTIATE_TEST_SUITE_P(Entries, KvtmlRead,
    testing::Values(ReadCase { "two_translations",
                        Kvtml("<entry id=\"0\"><translation id=\"0\"><text>cat</text></translation>"
                              "<translation id=\"1\"><text>chat</text></translation></entry>\n"
                              "<entry id=\"1\"><translation id=\"1\"><text>chien</text></translation>"
                              "<translation id=\"0\"><text>dog</text></translation></entry>\n"),
                        { "cat|chat", "dog|chien" }, 0 },
        // Only translation 0: its first comment is the meaning. Other children of the translation,
        // comments of translation 1 and translations beyond 1 count for nothing.
        ReadCase { "comment_as_meaning",
            Kvtml("<entry id=\"0\"><translation id=\"0\"><text>house</text><comment>maison</comment>"
                  "<comment>second</comment></translation></entry>\n"
                  "<entry id=\"1\"><translation id=\"0\"><text>tree</text><comment>arbre</comment>"
                  "<example><text>a tall tree</text></example></translation>"
                  "<translation id=\"1\"><comment>not a meaning</comment><text>arbre!</text></translation>"
                  "<translation id=\"2\"><text>Baum</text></translation></entry>\n"),
            { "house|maison", "tree|arbre!" }, 0 },
        ReadCase { "without_meaning_or_word_skipped",
            Kvtml("<entry id=\"0\"><translation id=\"0\"><text>alone</text></translation></entry>\n"
                  "<entry id=\"1\"><translation id=\"0\"><text>empty</text></translation>"
                  "<translation id=\"1\"><text>  </text></translation></entry>\n"
                  "<entry id=\"2\"><translation id=\"1\"><text>no word</text></translation></entry>\n"
                  "<entry id=\"3\"/>\n"
                  "<entry id=\"4\"><translation id=\"0\"><text>ok</text></translation>"
                  "<translation id=\"1\"><text>bien</text></translation></entry>\n"),
            { "ok|bien" }, 4 },
        ReadCase { "entities_and_cdata",
            Kvtml("<entry id=\"0\"><translation id=\"0\"><text>rock &amp; roll</text></translation>"
                  "<translation id=\"1\"><text>&lt;b&gt; &#1082;&#x43E;&#1090; &quot;x&apos;</text></translation>"
                  "</entry>\n"
                  "<entry id=\"1\"><translation id=\"0\"><text><![CDATA[<i>a & b</i>]]></text></translation>"
                  "<translation id=\"1\"><text>x<![CDATA[]]>y</text></translation></entry>\n"),
            { "rock & roll|<b> кот \"x'", "<i>a & b</i>|xy" }, 0 },
        ReadCase { "line_breaks_become_spaces",
            Kvtml("<entry id=\"0\"><translation id=\"0\"><text>\n  to give\r\nup  \n</text></translation>"
                  "<translation id=\"1\"><text>renoncer\rà</text></translation></entry>\n"),
            { "to give up|renoncer à" }, 0 },
        // A declared entity is expanded; the external DTD it names is never fetched.
        ReadCase { "internal_entity_with_external_dtd",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"file:///nonexistent/kvtml2.dtd\" "
            "[<!ENTITY fr \"français\">]>\n<kvtml version=\"2.0\"><entries><entry><translation id=\"0\">"
            "<text>French</text></translation><translation id=\"1\"><text>&fr;</text></translation></entry>"
            "</entries></kvtml>",
            { "French|français" }, 0 },
        // An external entity is never read: it stands for nothing.
        ReadCase { "external_entity_not_loaded",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
            "<kvtml version=\"2.0\"><entries><entry><translation id=\"0\"><text>x</text></translation>"
            "<translation id=\"1\"><text>a&ext;b</text></translation></entry></entries></kvtml>",
            { "x|ab" }, 0 },
        ReadCase { "latin1_declared",
            QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n")
                + "<kvtml version=\"2.0\"><entries><entry><translation id=\"0\"><text>caf\xE9</text></translation>"
                  "<translation id=\"1\"><text>coffee</text></translation></entry></entries></kvtml>",
            { "café|coffee" }, 0 },
        ReadCase { "no_entries", Kvtml(""), {}, 0 }),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// Takes the cases of two instantiations, Files and Encoding. Their prefixes must differ, since the
// prefix is what keeps the two groups of registered tests apart.
class KvtmlBroken : public testing::TestWithParam<RefusedCase> { };

TEST_P(KvtmlBroken, IsRefusedAsAWhole)
{
    ExpectRefused(ParseKvtml(GetParam().file), GetParam());
}

// One entry on exactly one line, 117 bytes with its line break. The expected line numbers count on
// the one line, and the case cut_off counts on the length.
const QByteArray kGoodEntry = "<entry><translation id=\"0\"><text>cat</text></translation>"
                              "<translation id=\"1\"><text>chat</text></translation></entry>\n";

// In cut_off the first 150 bytes are 31 of the opening line, 117 of one whole entry and 2 of the
// next, so the file ends inside a tag after a good pair. The explicit length 10 in
// binary_after_the_root keeps the zero byte, at which a plain literal would end. Its first byte,
// 0x01, is not allowed in XML and precedes the bytes that are not UTF-8, so the XML fault is the
// one reported. A different root element counts as an XML fault, while a kvtml root with version
// 1.0 or no version gives NotKvtml2.
INSTANTIATE_TEST_SUITE_P(Files, KvtmlBroken,
    testing::Values(RefusedCase { "unclosed_tag",
                        "<kvtml version=\"2.0\"><entries>\n" + kGoodEntry
                            + "<entry><translation id=\"0\"><text>dog</translation></entry>\n</entries></kvtml>\n",
                        ImportProblem::XmlNotWellFormed, 3 },
        RefusedCase { "cut_off", ("<kvtml version=\"2.0\"><entries>\n" + kGoodEntry + kGoodEntry).left(150),
            ImportProblem::XmlNotWellFormed, 0 },
        RefusedCase { "binary_after_the_root",
            "<kvtml version=\"2.0\"><entries>\n" + kGoodEntry + QByteArray("\x01\x00\xFF\xFE\x89PNG\r\n", 10),
            ImportProblem::XmlNotWellFormed, 0 },
        RefusedCase { "undeclared_entity",
            "<kvtml version=\"2.0\"><entries>\n" + kGoodEntry
                + "<entry><translation id=\"0\"><text>&nope;</text></translation></entry></entries></kvtml>",
            ImportProblem::XmlNotWellFormed, 0 },
        // Entities that would expand to gigabytes stop at the reader's expansion limit.
        RefusedCase { "entity_expansion",
            "<?xml version=\"1.0\"?><!DOCTYPE kvtml [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
            "<kvtml version=\"2.0\"><entries><entry><translation id=\"0\"><text>&e;</text></translation>"
            "<translation id=\"1\"><text>x</text></translation></entry></entries></kvtml>",
            ImportProblem::XmlNotWellFormed, 0 },
        RefusedCase { "second_root", "<kvtml version=\"2.0\"><entries>" + kGoodEntry + "</entries></kvtml><kvtml/>",
            ImportProblem::XmlNotWellFormed, 0 },
        RefusedCase { "other_root", "<?xml version=\"1.0\"?><html><body/></html>", ImportProblem::XmlNotWellFormed, 0 },
        RefusedCase { "version_1", Kvtml(kGoodEntry, "1.0"), ImportProblem::NotKvtml2, 0 },
        RefusedCase {
            "no_version", "<kvtml><entries>" + kGoodEntry + "</entries></kvtml>", ImportProblem::NotKvtml2, 0 }),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

// An entry whose word holds the given bytes, on a line of its own.
QByteArray EntryWithWord(const QByteArray& word)
{
    // The word is not escaped, so broken byte sequences and references such as "&nope;" reach the
    // reader as they are. The single line break at the end keeps one entry to one line.
    return "<entry><translation id=\"0\"><text>" + word
        + "</text></translation><translation id=\"1\"><text>x</text></translation></entry>\n";
}

QByteArray Repeated(const QByteArray& bytes, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += bytes;
    return all;
}

// A byte that is not UTF-8 in a UTF-8 document refuses the file and is named on its own line
// (Kvtml() puts the first entry on line 6), wherever it stands; a fault before it is named instead.
INSTANTIATE_TEST_SUITE_P(Encoding, KvtmlBroken,
    testing::Values(RefusedCase { "bad_byte_on_line_1",
                        "<?xml version=\"1.0\"?><kvtml version=\"2.0\"><entries>\xFF</entries></kvtml>\n",
                        ImportProblem::NotUtf8Text, 1 },
        RefusedCase { "bad_byte_in_a_text_on_a_later_line", Kvtml(kGoodEntry + kGoodEntry + EntryWithWord("caf\xE9")),
            ImportProblem::NotUtf8Text, 8 },
        RefusedCase { "bad_byte_in_an_attribute",
            Kvtml(kGoodEntry + "<entry><translation id=\"0\xC3\"><text>x</text></translation></entry>\n"),
            ImportProblem::NotUtf8Text, 7 },
        // Far beyond the first block the XML reader decodes at once.
        RefusedCase { "bad_byte_on_line_3006", Kvtml(Repeated(kGoodEntry, 3000) + EntryWithWord("\xFF")),
            ImportProblem::NotUtf8Text, 3006 },
        RefusedCase { "sequence_cut_off_at_the_end", Kvtml(kGoodEntry) + "\xE2\x82", ImportProblem::NotUtf8Text, 10 },
        RefusedCase { "sequence_cut_off_in_a_text", Kvtml(EntryWithWord("ab\xE2\x82")), ImportProblem::NotUtf8Text, 6 },
        RefusedCase { "overlong_form", Kvtml(kGoodEntry + EntryWithWord("\xC0\xAF")), ImportProblem::NotUtf8Text, 7 },
        RefusedCase {
            "encoded_surrogate", Kvtml(kGoodEntry + EntryWithWord("\xED\xA0\x80")), ImportProblem::NotUtf8Text, 7 },
        RefusedCase { "lines_ended_by_cr_and_cr_lf", "<kvtml version=\"2.0\">\r<entries>\r\n\r<entry>\xFF</entry>",
            ImportProblem::NotUtf8Text, 4 },
        RefusedCase { "declared_utf8",
            "<?xml version='1.0' encoding='utf-8'?>\n<kvtml version=\"2.0\">\n<entries>\xFF</entries></kvtml>",
            ImportProblem::NotUtf8Text, 3 },
        RefusedCase { "fault_before_the_bad_byte",
            Kvtml(kGoodEntry + EntryWithWord("&nope;") + kGoodEntry + EntryWithWord("\xFF")),
            ImportProblem::XmlNotWellFormed, 7 }),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

// The reader's device is read in blocks; a character across two of them is read whole.
TEST(KvtmlRead, CharacterAcrossTheReadersBlocks)
{
    // The padding will stand inside an XML comment, so it moves the character along without adding
    // to any text.
    const QByteArray root = "<kvtml version=\"2.0\"><!--";
    const QByteArray entry = "--><entries><entry><translation id=\"0\"><text>a";
    // The character takes four bytes in UTF-8. Starting at 65535, 65534 or 65533 it has one, two
    // or three of them before byte 65536, which covers each way a block boundary there can split
    // it. If the reader's blocks end elsewhere, these offsets have to move with them.
    for (const qsizetype at : { 64 * 1024 - 1, 64 * 1024 - 2, 64 * 1024 - 3 }) {
        // Names the offset in a failure message, which otherwise would not tell the three rounds
        // apart.
        SCOPED_TRACE(at);
        // The fixed parts before the character take 25 and 46 bytes, so an offset of 65535 needs
        // 65464 bytes of padding. The filler must not be a hyphen, because "--" is not allowed
        // inside an XML comment.
        const QByteArray padding(at - root.size() - entry.size(), 'p');
        const QByteArray file = root + padding + entry + "\xF0\x9F\x98\x80</text></translation>"
            + "<translation id=\"1\"><text>m</text></translation></entry></entries></kvtml>";
        // Checks the arithmetic above before the parser runs. With a character at another offset
        // the test would pass without crossing the boundary.
        ASSERT_EQ(file.indexOf("\xF0"), at);
        const ParsedWords parsed = ParseKvtml(file);
        ASSERT_EQ(parsed.problem, ImportProblem::None);
        EXPECT_EQ(PairRows(parsed.pairs), QStringList { QStringLiteral("a\U0001F600|m") });
    }
}

// A text that serves as word and as meaning, with the length expected after cutting. Lengths count
// UTF-16 units, as QString does, so a character beyond U+FFFF counts as two.
struct LengthCase {
    const char* name;
    QString text; // the word and the meaning
    qsizetype stored; // UTF-16 units stored
    bool shortened;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the raw bytes of the case.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

QString Units(qsizetype n, char16_t c = u'w')
{
    // Repeats a single UTF-16 unit, so a character that needs a surrogate pair cannot be passed
    // here; kPairChar is there for that.
    return QString(n, QChar(c));
}

// One character but two UTF-16 units, so a cut at a fixed number of units can fall between its
// halves.
const QString kPairChar = QStringLiteral("\U0001F600");

class KvtmlLength : public testing::TestWithParam<LengthCase> { };

// Each text is cut to the editor's limit as it is read; the pair says so.
TEST_P(KvtmlLength, CutsEachTextToTheLimit)
{
    // The text is pasted into XML without escaping and sliced at units 100, 300 and 301. A new
    // case therefore needs more than 301 units to fill all the pieces, no markup characters, no
    // blanks at its ends, and no surrogate pair across one of those slices, since half a pair does
    // not survive toUtf8(). In the present cases the pair starts at unit 509 or later, well inside
    // the last piece.
    const LengthCase& c = GetParam();
    const QString& word = c.text;
    // The meaning in pieces: CDATA, a child element's text and an entity join into one text.
    const QByteArray meaningXml = "<![CDATA[" + word.left(100).toUtf8() + "]]><b>" + word.mid(100, 200).toUtf8()
        + "</b>" + word.mid(300, 1).toUtf8().replace("w", "&#119;") + word.mid(301).toUtf8();
    // The first entry has the long text on both sides, the meaning in pieces. The second has a
    // short word and no translation 1, so its meaning has to come from the comment.
    const ParsedWords parsed = ParseKvtml(Kvtml("<entry><translation id=\"0\"><text>" + word.toUtf8()
        + "</text></translation><translation id=\"1\"><text>" + meaningXml + "</text></translation></entry>\n"
        + "<entry><translation id=\"0\"><text>short</text><comment>" + word.toUtf8()
        + "</comment></translation></entry>\n"));
    // These two stop the test on failure, because the checks below index the pairs and would read
    // past the end of a shorter vector.
    ASSERT_EQ(parsed.problem, ImportProblem::None);
    ASSERT_EQ(parsed.pairs.size(), 2u);
    // The expected text is a plain prefix, so the cut must keep the start of the text and add no
    // mark such as an ellipsis.
    EXPECT_EQ(parsed.pairs[0].word, word.left(c.stored));
    EXPECT_EQ(parsed.pairs[0].meaning, word.left(c.stored));
    EXPECT_EQ(parsed.pairs[0].shortened, c.shortened);
    // A comment taken as the meaning is cut as well.
    EXPECT_EQ(parsed.pairs[1].meaning, word.left(c.stored));
    // The word "short" is far below the limit, so here the flag can come from the meaning alone.
    // In the first pair both texts are cut, and the flag would not show which of them set it.
    EXPECT_EQ(parsed.pairs[1].shortened, c.shortened);
}

// The limit is 511 units: 511 stay whole, 512 lose one. In pair_across_the_limit the pair takes
// units 511 and 512, so keeping 511 would leave half a character; the reader stops at 510 instead.
// In pair_ending_at_the_limit 509 units and the pair make exactly 511, so nothing is cut and the
// pair is not marked as shortened.
INSTANTIATE_TEST_SUITE_P(Texts, KvtmlLength,
    testing::Values(LengthCase { "below", Units(510), 510, false }, LengthCase { "at", Units(511), 511, false },
        LengthCase { "one_beyond", Units(512), 511, true }, LengthCase { "far_beyond", Units(70000), 511, true },
        LengthCase { "pair_across_the_limit", Units(510) + kPairChar + Units(10), 510, true },
        LengthCase { "pair_ending_at_the_limit", Units(509) + kPairChar, 511, false }),
    [](const testing::TestParamInfo<LengthCase>& param) { return std::string(param.param.name); });

// Each pair's grade as "word:level@date" ("date" "?" when unknown), or "word:-" without one.
QStringList GradeRows(const std::vector<WordPair>& pairs)
{
    // A pair without a grade and a grade without a date stay distinct, as in "a:-" and "a:6@?".
    // Known dates are written as seconds since 1970 UTC, the form kDate has.
    QStringList rows;
    for (const WordPair& pair : pairs) {
        if (!pair.grade)
            rows << pair.word + QStringLiteral(":-");
        else
            rows << QStringLiteral("%1:%2@%3")
                        .arg(pair.word)
                        .arg(pair.grade->level)
                        .arg(pair.grade->date ? QString::number(*pair.grade->date) : QStringLiteral("?"));
    }
    return rows;
}

// An entry whose translation 0 and 1 carry what is given inside them besides their texts.
QByteArray GradedEntry(const QByteArray& word, const QByteArray& inWord, const QByteArray& inMeaning)
{
    // The meaning is fixed because an entry without one is skipped: it would vanish from the rows
    // rather than show up without a grade. The grades go in as raw XML after the text of their
    // translation, and an empty argument leaves that translation without one.
    return "<entry><translation id=\"0\"><text>" + word + "</text>" + inWord
        + "</translation><translation id=\"1\"><text>m</text>" + inMeaning + "</translation></entry>\n";
}

QByteArray Grade(const QByteArray& level, const QByteArray& date, const QByteArray& attributes = "")
{
    // The attributes are put straight after the tag name, so they must begin with a blank, as in "
    // fromid=\"2\"". The count and error count are further numbers inside the grade that must not
    // be taken for the level. A null date leaves the element out, whereas one that is empty but
    // not null writes an empty date element; Qt tells the two apart.
    return "<grade" + attributes + "><currentgrade>" + level + "</currentgrade><count>5</count>"
        + "<errorcount>1</errorcount>" + (date.isNull() ? QByteArray() : "<date>" + date + "</date>") + "</grade>";
}

// Holds the entries alone, not a whole file as ReadCase does; the test wraps them with Kvtml().
struct GradeCase {
    const char* name;
    QByteArray entries;
    QStringList grades;
};

void PrintTo(const GradeCase& c, std::ostream* os)
{
    *os << c.name;
}

class KvtmlGrades : public testing::TestWithParam<GradeCase> { };

TEST_P(KvtmlGrades, GoWithTheirPairs)
{
    // Each entry has a word and a meaning, so each yields one row even where its grade is
    // rejected, and the rows match the entries one to one.
    const ParsedWords parsed = ParseKvtml(Kvtml(GetParam().entries));
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(GradeRows(parsed.pairs), GetParam().grades);
}

// 2010-05-12T15:23:11 UTC
constexpr qint64 kDate = 1273677791;

// In offsets, 17:23:11+02:00 is 15:23:11 UTC and so equals kDate. A date without a time means
// midnight UTC, which is kDate less 55391 seconds (15 h 23 min 11 s). In fromid, the first entry
// passes over level 4, counted from 2, and takes level 6, counted from 0, with its unknown date.
// The second entry's meaning grade is counted from 1, which does not fit translation 1, so the
// word's level 3 is used.
INSTANTIATE_TEST_SUITE_P(Entries, KvtmlGrades,
    testing::Values(GradeCase { "meaning_grade", GradedEntry("a", "", Grade("3", "2010-05-12T15:23:11")),
                        { QStringLiteral("a:3@%1").arg(kDate) } },
        // A time without an offset is UTC; one with an offset or Z is taken as it says.
        GradeCase { "offsets",
            GradedEntry("a", "", Grade("1", "2010-05-12T17:23:11+02:00"))
                + GradedEntry("b", "", Grade("1", "2010-05-12T15:23:11Z"))
                + GradedEntry("c", "", Grade("2", "2010-05-12")),
            { QStringLiteral("a:1@%1").arg(kDate), QStringLiteral("b:1@%1").arg(kDate),
                QStringLiteral("c:2@%1").arg(kDate - (15 * 3600 + 23 * 60 + 11)) } },
        // Translation 1's grade first; translation 0's where 1 has none.
        GradeCase { "word_grade_when_the_meaning_has_none",
            GradedEntry("a", Grade("2", "2010-05-12T15:23:11"), "")
                + GradedEntry("b", Grade("2", "2010-05-12T15:23:11"), Grade("5", "2010-05-12T15:23:11")),
            { QStringLiteral("a:2@%1").arg(kDate), QStringLiteral("b:5@%1").arg(kDate) } },
        // Older files name what a grade is counted from: translation 1's from 0, translation 0's from 1.
        GradeCase { "fromid",
            GradedEntry("a", "", Grade("4", "2010-05-12T15:23:11", " fromid=\"2\"") + Grade("6", "", " fromid=\"0\""))
                + GradedEntry("b", Grade("3", "2010-05-12T15:23:11", " fromid=\"1\""), Grade("5", "", " fromid=\"1\"")),
            { QStringLiteral("a:6@?"), QStringLiteral("b:3@%1").arg(kDate) } },
        // Level 0 (never practised), a negative or missing level, or no number: no grade.
        GradeCase { "no_level",
            GradedEntry("a", "", Grade("0", "2010-05-12T15:23:11")) + GradedEntry("b", "", Grade("-2", "2010-05-12"))
                + GradedEntry("c", "", "<grade><date>2010-05-12</date></grade>")
                + GradedEntry("d", "", Grade("high", "2010-05-12")) + GradedEntry("e", "", ""),
            { "a:-", "b:-", "c:-", "d:-", "e:-" } },
        // A level beyond the boxes is read as it stands (the import puts it in the last box); a date
        // that cannot be read is unknown; blanks around either do not matter.
        GradeCase { "odd_values",
            GradedEntry("a", "", Grade(" 12 ", "yesterday")) + GradedEntry("b", "", Grade("2", " 2010-05-12T15:23:11 "))
                + GradedEntry("c", "", Grade("3", "")),
            { "a:12@?", QStringLiteral("b:2@%1").arg(kDate), "c:3@?" } },
        // The first grade of a translation counts, and the first level and date inside it.
        GradeCase { "first_counts",
            GradedEntry("a", "",
                "<grade><currentgrade>2</currentgrade><currentgrade>5</currentgrade><date>2010-05-12T15:23:11</date>"
                "<date>2011-01-01</date></grade>"
                    + Grade("7", "2012-01-01")),
            { QStringLiteral("a:2@%1").arg(kDate) } }),
    [](const testing::TestParamInfo<GradeCase>& param) { return std::string(param.param.name); });

// The head of a KVTML file: the first title of its information and the first locale of
// identifiers 0 and 1, as written; other identifiers, and information after the entries, count for
// nothing.
struct HeadCase {
    // Also becomes the name of the registered test, so it must be unique in its table and free of
    // blanks and hyphens.
    const char* name;
    QByteArray file;
    // A default value stands for a file that gives neither a title nor locales.
    WordFileHead head;
};

void PrintTo(const HeadCase& c, std::ostream* os)
{
    *os << c.name;
}

class KvtmlHead : public testing::TestWithParam<HeadCase> { };

TEST_P(KvtmlHead, GivesTitleAndLocales)
{
    // A missing or late head is not a fault: the file must still parse without a problem and give
    // its pair.
    const ParsedWords parsed = ParseKvtml(GetParam().file);
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(parsed.head.title, GetParam().head.title);
    EXPECT_EQ(parsed.head.wordLocale, GetParam().head.wordLocale);
    EXPECT_EQ(parsed.head.meaningLocale, GetParam().head.meaningLocale);
    // Each file of the table holds the same single entry, so whatever the head looks like, and
    // wherever it stands, the pair must come out unchanged.
    EXPECT_EQ(PairRows(parsed.pairs), QStringList { "Katze|кошка" });
}

// Only the entries element, without information or identifiers, so that a case can put its head
// before it, after it or nowhere.
const QByteArray kOneEntry = "<entries><entry id=\"0\"><translation id=\"0\"><text>Katze</text></translation>"
                             "<translation id=\"1\"><text>кошка</text></translation></entry></entries>";

// In title_and_locales the line break inside the title becomes a space and the blank after it
// stays, hence the two spaces in "Tiere  im Zoo"; blanks at the ends go, as they do around " ru ".
// In first_of_each_only identifier 1 comes before 0 and appears twice, so the id decides the side
// and its first locale, "en", wins over "it" and "es". That file also shows that version "2" is
// accepted like "2.0".
INSTANTIATE_TEST_SUITE_P(Files, KvtmlHead,
    testing::Values(HeadCase { "title_and_locales",
                        "<kvtml version=\"2.0\"><information><generator>x</generator><title> Tiere\n im Zoo "
                        "</title></information><identifiers><identifier id=\"0\"><name>Deutsch</name>"
                        "<locale>de</locale></identifier><identifier id=\"1\"><locale> ru </locale>"
                        "</identifier></identifiers>"
                            + kOneEntry + "</kvtml>",
                        { "Tiere  im Zoo", "de", "ru" } },
        HeadCase { "first_of_each_only",
            "<kvtml version=\"2\"><information><title>Erste</title><title>Zweite</title></information>"
            "<identifiers><identifier id=\"2\"><locale>fr</locale></identifier><identifier id=\"1\">"
            "<locale>en</locale><locale>it</locale></identifier><identifier id=\"1\"><locale>es</locale>"
            "</identifier><identifier id=\"0\"><locale>de_AT</locale></identifier></identifiers>"
                + kOneEntry + "</kvtml>",
            { "Erste", "de_AT", "en" } },
        HeadCase { "none", "<kvtml version=\"2.0\">" + kOneEntry + "</kvtml>", {} },
        HeadCase { "after_the_entries",
            "<kvtml version=\"2.0\">" + kOneEntry
                + "<information><title>Spät</title></information><identifiers><identifier id=\"0\">"
                  "<locale>de</locale></identifier></identifiers></kvtml>",
            {} }),
    [](const testing::TestParamInfo<HeadCase>& param) { return std::string(param.param.name); });

// The head comes before the first pair, so that an import can name a new list before its first word.
TEST(KvtmlHeadOrder, ComesBeforeTheFirstPair)
{
    // The data has to be set before the buffer is opened, because QBuffer ignores setData() while
    // it is open.
    QBuffer file;
    file.setData(Kvtml("<entry id=\"0\"><translation id=\"0\"><text>cat</text></translation>"
                       "<translation id=\"1\"><text>chat</text></translation></entry>\n"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both callbacks append to this one list, so it records the order of the calls and how many
    // there were.
    QStringList events;
    // The comma operator appends the word first and then makes true the result of the pair
    // callback. The head callback marks its event with a prefix, so a title cannot be mistaken for
    // a word.
    const ReadOutcome outcome = ReadKvtml(
        file, [&events](WordPair&& pair) { return events << pair.word, true; },
        [&events](WordFileHead&& head) { events << QStringLiteral("head ") + head.title; });
    EXPECT_EQ(outcome.problem, ImportProblem::None);
    // Comparing the whole list also shows that the head is reported exactly once. The parentheses
    // are needed because the macro would otherwise split its arguments at the comma inside the
    // braces.
    EXPECT_EQ(events, (QStringList { "head Test", "cat" }));
}

} // namespace
