#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "platform/CodePage.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Sets one environment variable for the length of a test and chooses the code page again.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
        platform::ResetCodePage();
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
        platform::ResetCodePage();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

const QString kCyrillic = QStringLiteral("Привет, Ёж!");
const QByteArray kCyrillicCp1251("\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xA8\xE6\x21");

class LocaleCodePage : public testing::TestWithParam<const char*> { };

TEST_P(LocaleCodePage, IsUtf8)
{
    ScopedCodePage unset("");
    ScopedEnv locale("LC_ALL", GetParam());
    EXPECT_EQ(platform::CodePageName(), QByteArray("UTF-8"));
    EXPECT_TRUE(platform::CodePageIsUtf8());
    EXPECT_EQ(platform::WideToAnsi(kCyrillic), kCyrillic.toUtf8());
    EXPECT_EQ(platform::AnsiToWide(kCyrillic.toUtf8()), kCyrillic);
}

// C.UTF-8 is what the tests run under; the plain C locale reports ASCII, which must not lose characters.
INSTANTIATE_TEST_SUITE_P(CodePage, LocaleCodePage, testing::Values("C.UTF-8", "C", "POSIX"));

TEST(CodePage, UnknownOverrideFallsBackToLocale)
{
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    ScopedCodePage codePage("NO-SUCH-CODEPAGE");
    EXPECT_TRUE(platform::CodePageIsUtf8());
}

TEST(CodePage, Cp1251RoundTripsCyrillic)
{
    ScopedCodePage codePage("CP1251");
    EXPECT_EQ(platform::CodePageName(), QByteArray("CP1251"));
    EXPECT_FALSE(platform::CodePageIsUtf8());
    EXPECT_EQ(platform::WideToAnsi(kCyrillic), kCyrillicCp1251);
    EXPECT_EQ(platform::AnsiToWide(kCyrillicCp1251), kCyrillic);
}

TEST(CodePage, Cp1251WritesQuestionMarkForMissingCharacters)
{
    ScopedCodePage codePage("CP1251");
    // Greek, CJK, and a character outside the basic plane (one "?" for the whole surrogate pair).
    EXPECT_EQ(platform::WideToAnsi(QStringLiteral("aΩβb")), QByteArray("a??b"));
    EXPECT_EQ(platform::WideToAnsi(QStringLiteral("Я日本")), QByteArray("\xDF??"));
    EXPECT_EQ(platform::WideToAnsi(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // A lone half of a surrogate pair is one "?" and leaves its neighbours alone.
    const char16_t broken[] = { u'a', 0xD800, u'Ж', 0xDC00, u'b' };
    EXPECT_EQ(platform::WideToAnsi(QStringView(broken, 5)), QByteArray("a?\xC6?b"));
    // A long text forces the output buffer to grow while replacements are written.
    const QString longText = QString(300, QChar(0x03A9)) + QStringLiteral("Ж");
    EXPECT_EQ(platform::WideToAnsi(longText), QByteArray(300, '?') + QByteArray("\xC6"));
}

TEST(CodePage, AnsiToWideStopsAtFirstZeroByte)
{
    const QByteArray bytes("ab\0cd", 5);
    EXPECT_EQ(platform::AnsiToWide(bytes), QStringLiteral("ab"));
    EXPECT_EQ(platform::AnsiToWide(bytes.constData()), QStringLiteral("ab"));
    ScopedCodePage codePage("CP1251");
    EXPECT_EQ(platform::AnsiToWide(QByteArray("\xC0\0\xC1", 3)), QStringLiteral("А"));
}

TEST(CodePage, AppendAnsiToWideAppendsTheSameConversion)
{
    QString out = QStringLiteral("Я:");
    platform::AppendAnsiToWide("\xD0\x96x\0yz", 6, out);
    EXPECT_EQ(out, QStringLiteral("Я:Жx"));
    platform::AppendAnsiToWide("\xFF", 1, out); // not UTF-8
    EXPECT_EQ(out, QStringLiteral("Я:Жx\uFFFD"));

    ScopedCodePage codePage("CP1251");
    out.clear();
    platform::AppendAnsiToWide(kCyrillicCp1251.constData(), kCyrillicCp1251.size(), out);
    platform::AppendAnsiToWide("\xC0\0\xC1", 3, out);
    EXPECT_EQ(out, kCyrillic + QStringLiteral("А"));
}

// Every character of Unicode and malformed UTF-8 of every kind convert as Qt's decoder converts them,
// whichever of the conversions from the code page is used.
TEST(CodePage, Utf8ConvertsAsQtsDecoderDoes)
{
    ScopedCodePage utf8("UTF-8");
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const auto convertedEveryWay = [&decoder](const QByteArray& bytes) {
        const QString expected = decoder.decode(bytes);
        EXPECT_EQ(platform::AnsiToWide(bytes), expected) << bytes.toHex().constData();
        QString appended = QStringLiteral("Я");
        platform::AppendAnsiToWide(bytes.constData(), bytes.size(), appended);
        EXPECT_EQ(appended, QStringLiteral("Я") + expected) << bytes.toHex().constData();
        std::vector<char16_t> out(static_cast<size_t>(bytes.size()));
        const qsizetype n = platform::TryAnsiToWide(bytes.constData(), bytes.size(), out.data());
        EXPECT_EQ(QStringView(out.data(), n), expected) << bytes.toHex().constData();
    };

    // Every scalar value once, in runs of a thousand so that a difference names its place.
    QByteArray all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        all += QString::fromUcs4(&c, 1).toUtf8();
        if (c % 1000 == 0) {
            convertedEveryWay(all);
            all.clear();
        }
    }
    convertedEveryWay(all);

    const char* const malformed[] = {
        "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", // lone or overlong
        "\xED\xA0\x80", "\xED\xBF\xBF", // surrogates
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", // beyond U+10FFFF
        "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC3\x41", "\xE2\x41\xAC", "\xF0\x9F\x41\x80", // cut short
    };
    for (const char* bytes : malformed) {
        convertedEveryWay(QByteArray(bytes));
        convertedEveryWay("abcdefgh" + QByteArray(bytes) + "ijklmnop\xD0\x96");
    }
    // A byte-order mark at the start is a character, as in the middle.
    convertedEveryWay("\xEF\xBB\xBF"
                      "a\xEF\xBB\xBF");
}

TEST(CodePage, OnlyUtf8ConvertsIntoTheCallersBuffer)
{
    ScopedCodePage codePage("CP1251");
    char16_t out[16] = {};
    EXPECT_EQ(platform::TryAnsiToWide(kCyrillicCp1251.constData(), kCyrillicCp1251.size(), out), -1);
    EXPECT_EQ(out[0], 0);
}

TEST(CodePage, UndecodableBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(platform::AnsiToWide(QByteArray("a\xFF"
                                              "b")),
        QStringLiteral("a\uFFFDb"));
    ScopedCodePage codePage("CP1251");
    // 0x98 is the one byte CP1251 leaves undefined.
    EXPECT_EQ(platform::AnsiToWide(QByteArray("\xC0\x98\xC1")), QStringLiteral("А\uFFFDБ"));
    // CP1258 holds a letter back for a combining mark that may follow; 0x81 is undefined there.
    ScopedCodePage vietnamese("CP1258");
    EXPECT_EQ(platform::AnsiToWide(QByteArray("ba\x81")), QStringLiteral("ba\uFFFD"));
}

// A text through a code page, both ways: what it is written as, and what those bytes read back as.
struct ConversionCase {
    const char* name;
    const char* codePage;
    std::u16string text;
    QByteArray bytes;
    std::u16string back; // empty: the text itself
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.codePage << ')';
}

class CodePageConversion : public testing::TestWithParam<ConversionCase> { };

TEST_P(CodePageConversion, WritesEveryCharacterAndReadsItBack)
{
    const ConversionCase& c = GetParam();
    ScopedCodePage codePage(c.codePage);
    const QStringView text(c.text.data(), static_cast<qsizetype>(c.text.size()));
    const QByteArray bytes = platform::WideToAnsi(text);
    EXPECT_EQ(bytes.toHex(' '), c.bytes.toHex(' '));
    const std::u16string& back = c.back.empty() ? c.text : c.back;
    EXPECT_EQ(platform::AnsiToWide(c.bytes), QStringView(back.data(), static_cast<qsizetype>(back.size())));
}

// The tag characters U+E0000..U+E007F are the ones glibc's converters pass over without an error;
// each must still be one "?". Some converters hold a letter back until they know whether a
// combining mark follows; it must neither be lost at the end of a text nor come after the "?" of the
// character that follows it.
INSTANTIATE_TEST_SUITE_P(Characters, CodePageConversion,
    testing::Values(ConversionCase { "tag_alone", "CP1251", u"\U000E0000", "?", u"?" },
        ConversionCase { "tags_between_letters", "CP1251", u"Ж\U000E0001a\U000E007Fб", "\xC6?a?\xE1", u"Ж?a?б" },
        // A flag of a region: a black flag, five tag letters and the cancel tag.
        ConversionCase { "flag_sequence", "CP1251",
            u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067"
            u"\U000E007F!",
            "???????"
            "!",
            u"???????"
            u"!" },
        ConversionCase { "beyond_the_tags", "CP1251", u"a\U000E0080\U000E0100\U0001D173b", "a???b", u"a???b" },
        // Invisible characters of the basic plane are converted as any other: the code page has
        // the soft hyphen; it lacks the others.
        ConversionCase { "invisible_in_the_basic_plane", "CP1251", u"a\u00AD\u200B\u2060\uFE0F\uFEFF\u034Fb",
            "a\xAD?????b", u"a\u00AD?????b" },
        ConversionCase { "lone_halves_and_a_tag", "CP1251", u"\xDB40x\xDC00\xDB40", "?x??", u"?x??" },
        ConversionCase { "tag_in_koi8", "KOI8-R", u"Жx\U000E0020", "\xF6x?", u"Жx?" },
        ConversionCase { "tag_in_gbk", "GBK", u"中\U000E0001文", "\xD6\xD0?\xCE\xC4", u"中?文" },
        // GB18030 has every character, the tags included.
        ConversionCase { "tag_in_gb18030", "GB18030", u"中\U000E0001", "\xD6\xD0\xD3\x36\x95\x39", {} },
        ConversionCase { "held_letter_at_the_end", "BIG5-HKSCS", u"aÊ", "a\x88\x66", {} },
        ConversionCase {
            "held_letter_before_a_missing_one", "BIG5-HKSCS", u"Ê\U000E0001Ê\u0301", "\x88\x66?\x88\x66?", u"Ê?Ê?" },
        // A shift state ends before the "?" of a missing character, which would otherwise read as half a
        // character of the other set.
        ConversionCase {
            "missing_character_in_a_shift_state", "ISO-2022-JP", u"日Ā本", "\x1B$BF|\x1B(B?\x1B$BK\\\x1B(B", u"日?本" },
        ConversionCase { "hebrew_letters_read_to_the_end", "CP1255", u"שלום", "\xF9\xEC\xE5\xED", {} },
        ConversionCase { "vietnamese_letter_at_the_end", "TCVN5712-1", u"Việt", "Vi\xD6t", {} }),
    [](const testing::TestParamInfo<ConversionCase>& param) { return std::string(param.param.name); });

} // namespace
