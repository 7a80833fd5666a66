#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "settings/SettingsStore.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

// The settings in memory: what each kind of key reads as, when the file is read, and what is said
// when the values change.
namespace {

constexpr NumberSetting kRanged { { "Test", "Ranged" }, 7, 1, 10 };
constexpr TextSetting kWord { { "Test", "Word" }, u"missing" };
constexpr TimeSetting kAt { { { "Test", "At" }, u"" } };
constexpr InstantSetting kWhen { { { "Test", "When" }, u"" } };

class SettingsStoreTest : public testing::Test {
protected:
    SettingsStoreTest()
    {
        QObject::connect(&m_settings, &SettingsStore::changed, [this] { ++m_nChanges; });
    }

    void Write(const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteBytes(m_home.file(QStringLiteral("properties.ini")), bytes));
    }
    QByteArray File() const { return ReadBytes(m_home.file(QStringLiteral("properties.ini"))); }

    TempHome m_home;
    SettingsStore m_settings;
    int m_nChanges = 0;
};

struct KeyCase {
    const char* name;
    QByteArray file; // the section [Test]'s lines
    int ranged;
    QString word;
    QString storedWord;
    QTime at;
    qint64 when;
};

class SettingsStoreKeys : public SettingsStoreTest, public testing::WithParamInterface<KeyCase> { };

TEST_P(SettingsStoreKeys, ReadAsTheSchemaSays)
{
    const KeyCase& c = GetParam();
    Write("[Properties]\nTimerMin=5\n[Test]\n" + c.file);
    m_settings.Load();
    EXPECT_EQ(m_settings.Number(kRanged), c.ranged);
    EXPECT_EQ(m_settings.Text(kWord), c.word);
    EXPECT_EQ(m_settings.Stored(kWord), c.storedWord);
    EXPECT_EQ(m_settings.Time(kAt), c.at);
    EXPECT_EQ(m_settings.Instant(kWhen), c.when);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreKeys,
    testing::Values(KeyCase { "missing", "", 7, "missing", "", QTime(), 0 },
        KeyCase { "empty", "Ranged=\nWord=\nAt=\nWhen=\n", 1, "", "", QTime(), 0 },
        KeyCase { "set", "ranged=4\nWORD='two words'\nAt= 7:05 \nWhen=1715331600\n", 4, "two words", "two words",
            QTime(7, 5), 1715331600 },
        KeyCase { "outOfRange", "Ranged=99 bottles\nAt=24:00\nWhen=-5\n", 10, "missing", "", QTime(), 0 },
        KeyCase { "belowRange", "Ranged=-3\nAt=23:60\nWhen=1234567890123\n", 1, "missing", "", QTime(), 0 }),
    [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

// Read once, served from memory: the file changing underneath changes nothing until it is read again.
TEST_F(SettingsStoreTest, ServesWhatItReadUntilReadAgain)
{
    Write("[Properties]\nTimerMin=15\nLang=English\n");
    m_settings.Load();
    EXPECT_EQ(m_nChanges, 1);
    Write("[Properties]\nTimerMin=30\n");
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 15);
    EXPECT_EQ(m_settings.Text(settings::kLang), QStringLiteral("English"));

    m_settings.Load();
    EXPECT_EQ(m_nChanges, 2);
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 30);
    EXPECT_EQ(m_settings.Text(settings::kLang), QStringLiteral("Русский")); // missing again
    // The same file again: nothing changed, nothing said.
    m_settings.Load();
    EXPECT_EQ(m_nChanges, 2);
}

// Before the first reading every key is missing; a file without the section changes nothing.
TEST_F(SettingsStoreTest, NothingReadIsEveryKeyMissing)
{
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 0);
    EXPECT_EQ(m_settings.Text(settings::kLang), QStringLiteral("Русский"));
    Write("[Other]\nTimerMin=15\n");
    m_settings.Load();
    EXPECT_EQ(m_nChanges, 0);
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 0);
}

// Store writes each key in its order and reads the file once more: memory holds what a reading of
// the file gives, quotes and blanks dropped, and changed() comes once.
TEST_F(SettingsStoreTest, StoreWritesInOrderThenReadsTheFile)
{
    m_settings.Load();
    m_settings.Store({ { settings::kLang, QStringLiteral("English") }, { settings::kTimerMin, QStringLiteral("10") },
        { settings::kNotShow, QStringLiteral(" '3' ") } });
    EXPECT_EQ(File(), QByteArray("[Properties]\r\nLang=English\r\nTimerMin=10\r\nNotShow= '3' \r\n"));
    EXPECT_EQ(m_nChanges, 1);
    EXPECT_EQ(m_settings.Text(settings::kLang), QStringLiteral("English"));
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 10);
    EXPECT_EQ(m_settings.Stored(settings::kNotShow), QStringLiteral("3"));
    // Storing what is there already changes nothing in memory.
    m_settings.Store(settings::kTimerMin, QStringLiteral("10"));
    EXPECT_EQ(m_nChanges, 1);
}

// A write the file refuses (read-only) leaves memory with what the file holds, as a reading would.
TEST_F(SettingsStoreTest, RefusedWriteLeavesWhatTheFileHolds)
{
    Write("[Properties]\nTimerMin=5\n");
    ASSERT_TRUE(QFile::setPermissions(m_home.file(QStringLiteral("properties.ini")), QFile::ReadOwner));
    m_settings.Load();
    m_settings.Store(settings::kTimerMin, QStringLiteral("20"));
    EXPECT_EQ(m_settings.Number(settings::kTimerMin), 5);
    EXPECT_EQ(m_nChanges, 1);
    ASSERT_TRUE(
        QFile::setPermissions(m_home.file(QStringLiteral("properties.ini")), QFile::ReadOwner | QFile::WriteOwner));
}

// A section other than the program's is read the first time one of its keys is asked for, and
// again with every reading after that.
TEST_F(SettingsStoreTest, OtherSectionsAreReadWhenAskedFor)
{
    Write("[Test]\nRanged=3\n");
    m_settings.Load();
    EXPECT_EQ(m_nChanges, 0);
    EXPECT_EQ(m_settings.Number(kRanged), 3);
    Write("[Test]\nRanged=4\n");
    m_settings.Load();
    EXPECT_EQ(m_nChanges, 1);
    EXPECT_EQ(m_settings.Number(kRanged), 4);
}

} // namespace
