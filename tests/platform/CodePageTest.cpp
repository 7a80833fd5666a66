#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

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

TEST(CodePage, UndecodableBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(platform::AnsiToWide(QByteArray("a\xFF"
                                              "b")),
        QStringLiteral("a\uFFFDb"));
    ScopedCodePage codePage("CP1251");
    // 0x98 is the one byte CP1251 leaves undefined.
    EXPECT_EQ(platform::AnsiToWide(QByteArray("\xC0\x98\xC1")), QStringLiteral("А\uFFFDБ"));
}

} // namespace
