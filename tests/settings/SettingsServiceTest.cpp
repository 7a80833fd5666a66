/*
 * Checks that the settings service reads and writes properties.ini by typed keys, each with a
 * default of its own and, for numbers, a range. The read cases compare the text as stored with the
 * value made from it, then check that reading left the file alone. The write test stores values,
 * compares the file byte for byte and reads them back through the same service. Both work in a
 * temporary program folder.
 */
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "settings/SettingsService.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <variant>

namespace {

// Keys of the tests' own, in a section no program key uses.
constexpr char kTestSection[] = "Test";
constexpr TextSetting kTestText { { kTestSection, "Text" }, u"по умолчанию" };
// The default is 7 and the range 1 to 10. The default serves only a missing key; a key that is
// present is parsed and then held in the range.
constexpr NumberSetting kTestNumber { { kTestSection, "Number" }, 7, 1, 10 };
// No range is given, so negative numbers come back unchanged.
constexpr NumberSetting kTestWide { { kTestSection, "Wide" }, -3 };

struct ReadCase {
    const char* name;
    QByteArray file; // empty: no properties.ini
    // The alternative held decides whether the test calls Text or Number. It is a pointer, so the
    // setting has to outlive the case, as these namespace-scope constants do.
    std::variant<const TextSetting*, const NumberSetting*> setting;
    // Empty both for a missing key and for an empty value; only the value below tells the two
    // apart.
    QString stored; // Stored()
    QString value; // Text() or Number(), as text
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c)
{
    return out << c.name;
}

class SettingsServiceRead : public testing::TestWithParam<ReadCase> {
protected:
    TempHome m_home;
};

TEST_P(SettingsServiceRead, StoredTextAndValue)
{
    const ReadCase& c = GetParam();
    const QString path = m_home.file(QStringLiteral("properties.ini"));
    if (!c.file.isEmpty()) {
        ASSERT_TRUE(WriteBytes(path, c.file));
    }
    const SettingsService service;
    if (const auto* text = std::get_if<const TextSetting*>(&c.setting)) {
        EXPECT_EQ(service.Stored(**text), c.stored);
        EXPECT_EQ(service.Text(**text), c.value);
    } else {
        const NumberSetting& number = *std::get<const NumberSetting*>(c.setting);
        EXPECT_EQ(service.Stored(number), c.stored);
        EXPECT_EQ(QString::number(service.Number(number)), c.value);
    }
    // Reading writes nothing, defaults least of all.
    if (c.file.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(path));
    } else {
        EXPECT_EQ(ReadBytes(path), c.file);
    }
}

// Stored gives the text before any number is made of it: "15 abc" stays whole, while Number reads
// 15 and lowers it to 10. An empty Number is present, so it reads as 0 and is raised to 1, whereas
// a missing one gives 7. Spaces around a value are dropped unless quotes hold them. The case names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsServiceRead,
    testing::Values(
        // The language: missing means the built-in language, present but empty the language "".
        ReadCase { "LangNoFile", {}, &settings::kLang, "", "Русский" },
        ReadCase { "LangMissing", "[Properties]\nTimerMin=5\n", &settings::kLang, "", "Русский" },
        ReadCase { "LangEmpty", "[Properties]\nLang=\n", &settings::kLang, "", "" },
        ReadCase { "LangOtherCase", "[PROPERTIES]\nlang = English\n", &settings::kLang, "English", "English" },
        ReadCase { "LangQuoted", "[Properties]\nLang=\" Deutsch \"\n", &settings::kLang, " Deutsch ", " Deutsch " },
        // The four numbers: missing, empty or without digits is 0; the wcstol rule; no range.
        ReadCase { "TimerMinNoFile", {}, &settings::kTimerMin, "", "0" },
        ReadCase { "TimerMinDigits", "[Properties]\nTimerMin=15 min\n", &settings::kTimerMin, "15 min", "15" },
        ReadCase { "TimerMaxLetters", "[Properties]\nTimerMax=abc\n", &settings::kTimerMax, "abc", "0" },
        ReadCase { "TAutoCloseNegative", "[Properties]\nTAutoClose= -5\n", &settings::kTAutoClose, "-5", "-5" },
        ReadCase {
            "NotShowHuge", "[Properties]\nNotShow=99999999999\n", &settings::kNotShow, "99999999999", "2147483647" },
        ReadCase { "NotShowInOtherSection", "[Other]\nNotShow=4\n", &settings::kNotShow, "", "0" },
        // A key of the schema with a value of its own when missing and a range.
        ReadCase { "TextMissing", "[Properties]\nText=x\n", &kTestText, "", "по умолчанию" },
        ReadCase { "TextPresent", "[Test]\nText=да\n", &kTestText, "да", "да" },
        ReadCase { "NumberMissing", {}, &kTestNumber, "", "7" },
        ReadCase { "NumberInRange", "[Test]\nNumber=4\n", &kTestNumber, "4", "4" },
        ReadCase { "NumberAbove", "[Test]\nNumber=15 abc\n", &kTestNumber, "15 abc", "10" },
        ReadCase { "NumberBelow", "[Test]\nNumber=-5\n", &kTestNumber, "-5", "1" },
        ReadCase { "NumberEmptyIsZeroHeldInRange", "[Test]\nNumber=\n", &kTestNumber, "", "1" },
        ReadCase { "WideMissing", "[Test]\n", &kTestWide, "", "-3" },
        ReadCase { "WideEmpty", "[Test]\nWide=\n", &kTestWide, "", "0" }),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

class SettingsServiceWrite : public testing::Test {
protected:
    TempHome m_home;
};

TEST_F(SettingsServiceWrite, WritesTextAsItStandsAndNumbersInDecimal)
{
    const SettingsService service;
    service.Store(settings::kLang, QStringLiteral("English"));
    // An empty text keeps the key in the file with nothing after the equals sign. A number key
    // accepts text as well, and this one reads back as 0.
    service.Store(settings::kTimerMin, QString());
    // 12 is above the maximum of 10. Store does not apply the range, so the file gets 12 and only
    // Number lowers it.
    service.Store(kTestNumber, 12);
    service.Store(kTestWide, -40);
    EXPECT_EQ(ReadBytes(m_home.file(QStringLiteral("properties.ini"))),
        QByteArray("[Properties]\r\nLang=English\r\nTimerMin=\r\n[Test]\r\nNumber=12\r\nWide=-40\r\n"));
    // Written as asked, read within the range.
    EXPECT_EQ(service.Number(kTestNumber), 10);
    EXPECT_EQ(service.Number(kTestWide), -40);
    EXPECT_EQ(service.Number(settings::kTimerMin), 0);
    EXPECT_EQ(service.Text(settings::kLang), QStringLiteral("English"));
}

} // namespace
