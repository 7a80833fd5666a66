#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    QString text;
    int expected;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class SettingNumber : public testing::TestWithParam<NumberCase> { };

TEST_P(SettingNumber, FollowsBase10Rule)
{
    EXPECT_EQ(ParseSettingNumber(GetParam().text), GetParam().expected);
}

// White space is skipped, one sign is taken, and digits are read up to the first other character;
// with no digits the result is 0. So "0x1A" stops at the x and gives 0, and "- 5" fails at the
// space. Numbers too large are held at the limits of int, even 40 nines, which would overflow 64
// bits as well. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an
// int.
INSTANTIATE_TEST_SUITE_P(Settings, SettingNumber,
    testing::Values(NumberCase { QStringLiteral("15"), 15 }, NumberCase { QStringLiteral(" 15 abc"), 15 },
        NumberCase { QStringLiteral("abc"), 0 }, NumberCase { QStringLiteral(" -5"), -5 },
        NumberCase { QStringLiteral("+7"), 7 }, NumberCase { QString(), 0 },
        NumberCase { QStringLiteral("\t\r\n\v\f 42"), 42 }, NumberCase { QStringLiteral("007"), 7 },
        NumberCase { QStringLiteral("12abc3"), 12 }, NumberCase { QStringLiteral("0x1A"), 0 },
        NumberCase { QStringLiteral("- 5"), 0 }, NumberCase { QStringLiteral("+-3"), 0 },
        NumberCase { QStringLiteral("-"), 0 }, NumberCase { QStringLiteral("2147483647"), 2147483647 },
        NumberCase { QStringLiteral("2147483648"), 2147483647 },
        NumberCase { QStringLiteral("99999999999"), 2147483647 }, NumberCase { QString(40, u'9'), 2147483647 },
        NumberCase { QStringLiteral("-2147483648"), -2147483647 - 1 },
        NumberCase { QStringLiteral("-2147483649"), -2147483647 - 1 },
        NumberCase { QStringLiteral("-99999999999"), -2147483647 - 1 },
        // Only the ASCII digits are digits.
        NumberCase { QStringLiteral("１２"), 0 }, NumberCase { QStringLiteral("٣"), 0 }));

// The record as the running program fills it: from the settings file, read into memory.
void Load(CSettingsRecord& record)
{
    SettingsStore settings;
    settings.Load();
    record.LoadSettings(settings);
}

class SettingsFile : public testing::Test {
protected:
    QString IniPath() const { return m_home.file(QStringLiteral("properties.ini")); }

    // Values that LoadSettings must overwrite, so that a member it forgets shows.
    static CSettingsRecord Stale()
    {
        CSettingsRecord record;
        record.m_strLang = QStringLiteral("stale");
        // The learning mode and the direction are not set here; LearningSettings covers those two.
        record.m_nTimerMin = record.m_nTimerMax = record.m_nTAutoClose = record.m_nNotShow = 12345;
        return record;
    }

    // Every member against what it should hold; the member's key names a failure.
    static void ExpectMembers(
        const CSettingsRecord& record, const QString& lang, int timerMin, int timerMax, int tAutoClose, int notShow)
    {
        // These are EXPECT checks, so one wrong member does not hide the others.
        EXPECT_EQ(record.m_strLang, lang) << "Lang";
        EXPECT_EQ(record.m_nTimerMin, timerMin) << "TimerMin";
        EXPECT_EQ(record.m_nTimerMax, timerMax) << "TimerMax";
        EXPECT_EQ(record.m_nTAutoClose, tAutoClose) << "TAutoClose";
        EXPECT_EQ(record.m_nNotShow, notShow) << "NotShow";
    }

    TempHome m_home;
};

TEST_F(SettingsFile, MissingFileGivesZerosAndEmptyLanguage)
{
    CSettingsRecord record = Stale();
    Load(record);
    ExpectMembers(record, QString(), 0, 0, 0, 0);
    EXPECT_FALSE(QFileInfo::exists(IniPath())); // reading writes no defaults
}

TEST_F(SettingsFile, EachKeyFillsItsMember)
{
    ASSERT_TRUE(WriteBytes(IniPath(),
        "[other]\r\nTimerMin=1\r\n"
        "[properties]\r\n"
        "lang = English\r\n"
        "TIMERMIN=40 min\r\n"
        "TimerMax=20\r\n"
        "TAutoClose=' -5'\r\n"
        "NotShow=99999999999\r\n"));
    CSettingsRecord record = Stale();
    Load(record);
    // TimerMin larger than TimerMax: passed on as read.
    ExpectMembers(record, QStringLiteral("English"), 40, 20, -5, 2147483647);
}

TEST_F(SettingsFile, EmptyAndLetterValuesReadAsZero)
{
    ASSERT_TRUE(WriteBytes(IniPath(), "[Properties]\nLang=\nTimerMin=abc\nTimerMax=\nTAutoClose=\"\"\nNotShow=\n"));
    CSettingsRecord record = Stale();
    Load(record);
    ExpectMembers(record, QString(), 0, 0, 0, 0);
}

TEST_F(SettingsFile, ReadsUtf16File)
{
    ScopedCodePage codePage("CP1251");
    ASSERT_TRUE(WriteBytes(IniPath(),
        Utf16File(QStringLiteral("[Properties]\r\nLang=Ελληνικά\r\nTimerMin=10\r\n"
                                 "TimerMax=30\r\nTAutoClose=15\r\nNotShow=3\r\n"))));
    CSettingsRecord record;
    Load(record);
    ExpectMembers(record, QStringLiteral("Ελληνικά"), 10, 30, 15, 3);
}

TEST_F(SettingsFile, ValuesAreCutTo259Characters)
{
    // The cut comes before the number is read: the 260th character, a 2, is gone.
    ASSERT_TRUE(WriteBytes(
        IniPath(), "[Properties]\nLang=" + QByteArray(300, 'L') + "\nTimerMin=" + QByteArray(258, '0') + "12\n"));
    CSettingsRecord record;
    Load(record);
    EXPECT_EQ(record.m_strLang, QString(259, u'L'));
    EXPECT_EQ(record.m_nTimerMin, 1);
}

TEST_F(SettingsFile, IniFileWritesAndReadsInProgramFolder)
{
    const CIniFile ini;
    EXPECT_EQ(ini.GetIniPath(), IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Properties"), QStringLiteral("TimerMin")), QString());
    ini.WriteString(QStringLiteral("Properties"), QStringLiteral("TimerMin"), QStringLiteral("10"));
    ini.WriteString(QStringLiteral("Properties"), QStringLiteral("TimerMax"), QStringLiteral("30"));
    EXPECT_EQ(ReadBytes(IniPath()), QByteArray("[Properties]\r\nTimerMin=10\r\nTimerMax=30\r\n"));
    CSettingsRecord record;
    Load(record);
    EXPECT_EQ(record.m_nTimerMin, 10);
    EXPECT_EQ(record.m_nTimerMax, 30);

    // The path is worked out on every call, so the same object follows the program folder.
    TempHome other;
    EXPECT_EQ(ini.GetIniPath(), other.file(QStringLiteral("properties.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Properties"), QStringLiteral("TimerMin")), QString());
}

// The learning mode and the direction: missing means the way the program always asked (a random word
// below the threshold, its meaning to choose); a value out of range is held to the nearest one.
struct LearningCase {
    const char* name;
    // Placed right after NotShow in [Properties], so each key needs its own line end.
    QByteArray lines;
    int mode;
    int direction;
};

void PrintTo(const LearningCase& c, std::ostream* os)
{
    *os << c.name;
}

class LearningSettings : public testing::TestWithParam<LearningCase> {
protected:
    TempHome m_home;
};

TEST_P(LearningSettings, AreReadIntoTheRecord)
{
    ASSERT_TRUE(
        WriteBytes(m_home.file(QStringLiteral("properties.ini")), "[Properties]\nNotShow=3\n" + GetParam().lines));
    CSettingsRecord record;
    record.m_nLearningMode = record.m_nDirection = 12345;
    Load(record);
    EXPECT_EQ(record.m_nLearningMode, GetParam().mode);
    EXPECT_EQ(record.m_nDirection, GetParam().direction);
    EXPECT_EQ(record.m_nNotShow, 3);
}

INSTANTIATE_TEST_SUITE_P(Keys, LearningSettings,
    testing::Values(LearningCase { "missing", "", 0, 0 },
        LearningCase { "spaced_meaning_to_word", "LearningMode=1\nDirection=1\n", 1, 1 },
        LearningCase { "both_ways", "Direction=2\n", 0, 2 },
        LearningCase { "held_in_range", "LearningMode=7\nDirection=-1\n", 2, 0 },
        LearningCase { "not_numbers", "LearningMode=spaced\nDirection=\n", 0, 0 }),
    [](const testing::TestParamInfo<LearningCase>& param) { return std::string(param.param.name); });

// The settings a new user starts with choose learning by the model of memory; the other keys are the
// program's.
TEST(PackagedSettings, ChooseLearningByTheModelOfMemory)
{
    TempHome home;
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/properties.ini"), home.file(QStringLiteral("properties.ini"))));
    CSettingsRecord record;
    Load(record);
    EXPECT_EQ(record.m_nLearningMode, 2);
    EXPECT_EQ(record.m_nDirection, 0);
    EXPECT_EQ(record.m_nTimerMin, 10);
    EXPECT_EQ(record.m_nTimerMax, 30);
    EXPECT_EQ(record.m_nTAutoClose, 15);
    EXPECT_EQ(record.m_nNotShow, 5);
}

} // namespace
