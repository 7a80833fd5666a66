/*
 * Checks which interface texts end up in the text table for a given properties.ini and set of
 * language files, and how escapes and web addresses are judged. The file-based tests write into a
 * temporary home, then call Load, which fills the table with junk before LoadLanguage, and compare
 * the entries with the file's values or with BuiltInText. Files must be written before Load, and a
 * test that loads twice keeps the files from its first half unless it overwrites them. The last
 * two suites call ExpandLanguageEscapes and IsWebAddress directly and touch no files.
 */
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "resource.h"
#include "settings/Language.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Each test gets a fresh object, so neither the home folder nor the table carries over from one
// test to the next.
class LanguageFiles : public testing::Test {
protected:
    // The folder must exist before a language file can be written into it. A fatal failure here
    // makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("Lang"))); }

    // The bytes go to the file as given, so a test picks its own line ends and encoding.
    // ASSERT_TRUE returns from this helper alone: the calling test goes on after a failed write,
    // though it is marked as failed.
    void WriteProperties(const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteBytes(m_home.file(QStringLiteral("properties.ini")), bytes));
    }
    // The name comes without its extension, which is added here.
    void WriteLanguage(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteBytes(m_home.file(QStringLiteral("Lang/") + name + QStringLiteral(".lng")), bytes));
    }
    // Loads into a table whose entries all hold junk, so an entry that is not written shows.
    void Load()
    {
        m_texts.m_strTexts.fill(QStringLiteral("junk"));
        m_texts.LoadLanguage();
    }
    // Compares the whole table with BuiltInText and skips the listed entries without looking at
    // them, so the caller has to check those itself. An empty list demands built-in texts
    // throughout.
    void ExpectBuiltInExcept(std::initializer_list<int> replaced)
    {
        for (int i = 0; i < CTextTable::kSize; ++i) {
            if (std::find(replaced.begin(), replaced.end(), i) == replaced.end()) {
                EXPECT_EQ(m_texts[i], BuiltInText(i)) << "entry " << i;
            }
        }
    }

    TempHome m_home;
    CTextTable m_texts;
};

TEST_F(LanguageFiles, NoFilesGiveBuiltInTexts)
{
    // SetUp made the folder; rmdir succeeds because nothing has been written into it yet. That
    // leaves neither a settings file nor a language folder.
    QDir(m_home.path()).rmdir(QStringLiteral("Lang"));
    Load();
    ExpectBuiltInExcept({});
    EXPECT_EQ(m_texts[UiText::Empty], QString());
    EXPECT_EQ(m_texts[UiText::ProgramName], QStringLiteral("Lexicoach"));
    EXPECT_EQ(m_texts[UiText::RightAnswer], QStringLiteral("Ответ верный!!!!"));
    EXPECT_EQ(m_texts[UiText::Next], QStringLiteral("Дальше>>"));
    EXPECT_EQ(m_texts[UiText::LanguageLabel], QStringLiteral("Выбор языка\nинтерфейса:"));
    EXPECT_EQ(m_texts[UiText::AutoCloseLabel], QStringLiteral("Автоматически закрывать окно\n через (сек.)"));
    EXPECT_EQ(m_texts[UiText::NotShowLabel],
        QStringLiteral("Не выводить слова,\nизученные больше чем (раз) (0-выводить все)"));
    EXPECT_EQ(m_texts[UiText::FirstLanguage], QStringLiteral("Русский"));
    EXPECT_EQ(m_texts[UiText::SecondLanguage], QStringLiteral("English"));
    EXPECT_EQ(m_texts[UiText::HomePagePrefix], QStringLiteral("Домашняя страница:\n\n"));
    // The address is not compared with a fixed text; it must merely be one that IsWebAddress
    // accepts.
    EXPECT_TRUE(IsWebAddress(m_texts[UiText::HomePage]));
    EXPECT_EQ(m_texts[UiText::AboutCaption], QStringLiteral("О программе"));
    for (int i = UiText::FirstExtra; i < CTextTable::kSize; ++i) {
        // Names the entries from FirstExtra on that have a built-in text. The check below works
        // both ways: a listed entry must not be empty and an unlisted one must be. A new entry
        // with a built-in text therefore has to be added here, or the test fails at its number.
        const bool builtIn = (i >= UiText::ImportSummary && i <= UiText::ImportAllFiles) || i == UiText::WordFileRefused
            || (i >= UiText::ImportNotStored && i <= UiText::ImportShortened)
            || (i >= UiText::FirstHomeText && i <= UiText::LastHomeText)
            || (i >= UiText::FirstNotificationText && i <= UiText::LastNotificationText) || i == UiText::TrayToday
            || i == UiText::FirstListName || (i >= UiText::FirstEditorText && i <= UiText::LastEditorText)
            || (i >= UiText::FirstSettingsText && i <= UiText::LastSettingsText)
            || (i >= UiText::FirstLearningText && i <= UiText::LastLearningText) || i == UiText::LearningModeRecall
            || i == UiText::MemorySettings || i == UiText::StatsMemory
            || (i >= UiText::FirstStartUpText && i <= UiText::LastStartUpText)
            || (i >= UiText::FirstPackageText && i <= UiText::LastPackageText) || i == UiText::ImportPackageNameNotUtf8
            || (i >= UiText::FirstStatisticsText && i <= UiText::LastStatisticsText)
            || (i >= UiText::FirstGateText && i <= UiText::LastGateText)
            || (i >= UiText::FirstSpeechText && i <= UiText::LastSpeechText)
            || (i >= UiText::FirstLostText && i <= UiText::LastLostText)
            || (i >= UiText::FirstListText && i <= UiText::LastListText) || i == UiText::ListChangeNames;
        EXPECT_EQ(m_texts[i].isEmpty(), !builtIn) << "entry " << i;
    }
    EXPECT_EQ(m_texts[UiText::EditWordCommand], QStringLiteral("Изменить слово"));
    EXPECT_EQ(m_texts[UiText::ExportFailed], QStringLiteral("Не удалось записать файл %1:\n%2"));
    EXPECT_EQ(m_texts[UiText::MoreSettings], QStringLiteral("Ещё..."));
    // An index just outside either end of the table gives an empty text.
    EXPECT_EQ(BuiltInText(-1), QString());
    EXPECT_EQ(BuiltInText(CTextTable::kSize), QString());
}

TEST_F(LanguageFiles, PartialTranslationReplacesOnlyItsKeys)
{
    WriteProperties("[Properties]\r\nLang=English\r\n");
    QByteArray file = "[Translations]\r\n";
    for (int i = 1; i <= 10; ++i)
        file += QByteArray::number(i) + "=E" + QByteArray::number(i) + "\r\n";
    WriteLanguage(QStringLiteral("English"), file);
    Load();
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(m_texts[i], QStringLiteral("E%1").arg(i));
    ExpectBuiltInExcept({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
}

// An entry that holds a group of texts, one a line: a file that gives fewer lines (one from before the
// group grew) or an empty line leaves the built-in text's line in force.
TEST_F(LanguageFiles, GroupEntryLinesFallBackToTheBuiltInOnes)
{
    WriteProperties("[Properties]\r\nLang=English\r\n");
    // The doubled backslash puts a backslash and an n into the file, which become a line break on
    // loading. Entry 143 thus has three lines with the middle one empty, and entry 147 has two.
    WriteLanguage(QStringLiteral("English"),
        "[Translations]\r\n143=the answer to %1\\n\\nthe change to %1\r\n147=New list...\\nRename list...\r\n");
    Load();
    EXPECT_EQ(TextLine(m_texts, UiText::LostChangeNames, 0), QStringLiteral("the answer to %1"));
    EXPECT_EQ(TextLine(m_texts, UiText::LostChangeNames, 1), QStringLiteral("новое слово «%1»"));
    EXPECT_EQ(TextLine(m_texts, UiText::LostChangeNames, 2), QStringLiteral("the change to %1"));
    EXPECT_EQ(TextLine(m_texts, UiText::LostChangeNames, 4), QStringLiteral("сброс счёта слов: %1"));
    EXPECT_EQ(TextLine(m_texts, UiText::LostChangeNames, 5), QString());
    EXPECT_EQ(TextLine(m_texts, UiText::ListCommands, 1), QStringLiteral("Rename list..."));
    EXPECT_EQ(TextLine(m_texts, UiText::ListCommands, 2), QStringLiteral("Удалить список"));
    EXPECT_EQ(TextLine(m_texts, UiText::ListCommands, 3), QStringLiteral("Переместить отмеченные в список"));
    // The file has no key for this entry or the next one checked, so the whole group is the
    // built-in one.
    EXPECT_EQ(TextLine(m_texts, UiText::ImportTargets, 1), QStringLiteral("В новый список"));
    EXPECT_EQ(TextLine(m_texts, UiText::ListChangeNames, 3), QStringLiteral("перемещение слов в другой список: %1"));
}

TEST_F(LanguageFiles, MissingLangKeyMeansRussianButEmptyValueDoesNot)
{
    // No properties.ini exists yet, so the Lang key is missing and the file named after the
    // default language is the one read.
    WriteLanguage(QStringLiteral("Русский"), "[Translations]\n1=Ru\n");
    Load();
    EXPECT_EQ(m_texts[UiText::ProgramName], QStringLiteral("Ru"));

    // An empty name names the file ".lng", which does not exist here.
    WriteProperties("[Properties]\nLang=\n");
    // Loading again refills the table with junk, so the "Ru" of the first load cannot linger and
    // hide a mistake.
    Load();
    ExpectBuiltInExcept({});
}

TEST_F(LanguageFiles, EscapesAndEmptyValues)
{
    WriteProperties("[Properties]\nLang=Test\n");
    // The section name is in small letters here and is still found. Entry 9 holds two backslashes
    // and an n between quotes: the quotes go, the blanks inside them stay, and the second
    // backslash forms the line break with the n while the first remains.
    WriteLanguage(QStringLiteral("Test"),
        "[translations]\n"
        "6=word\\nother\n"
        "7=word\\tother\n"
        "8=\n"
        "9=\"  \\\\n  \"\n"
        "44=http://example.org/test\n"
        "149=last\n");
    Load();
    EXPECT_EQ(m_texts[UiText::RightAnswer], QStringLiteral("word\nother"));
    EXPECT_EQ(m_texts[UiText::WrongAnswer], QStringLiteral("word\tother"));
    EXPECT_EQ(m_texts[UiText::Hide], QString()); // present but empty: not the built-in text
    EXPECT_EQ(m_texts[UiText::Close], QStringLiteral("  \\\n  "));
    EXPECT_EQ(m_texts[UiText::HomePage], QStringLiteral("http://example.org/test"));
    EXPECT_EQ(m_texts[UiText::Count - 1], QStringLiteral("last"));
    ExpectBuiltInExcept({ 6, 7, 8, 9, 44, 149 });
}

TEST_F(LanguageFiles, OnlyFirst511CharactersCountBeforeEscapes)
{
    WriteProperties("[Properties]\nLang=Long\n");
    // Entry 6: the 511th character is the backslash of "\n", so the escape is cut in half.
    // Entry 7: the escape ends at character 511 and is replaced.
    WriteLanguage(QStringLiteral("Long"),
        "[Translations]\n6=" + QByteArray(510, 'a') + "\\n" + QByteArray(88, 'b') + "\n7=" + QByteArray(509, 'a')
            + "\\n" + QByteArray(89, 'b') + "\n");
    Load();
    // Shows that the cut comes before the escapes are replaced. Entry 6 keeps 510 letters and a
    // lone backslash; entry 7 keeps 509 letters and a line break, 510 characters in the end.
    // Replacing first would give entry 6 its line break and leave entry 7 one b.
    EXPECT_EQ(m_texts[UiText::RightAnswer], QString(510, u'a') + u'\\');
    EXPECT_EQ(m_texts[UiText::WrongAnswer], QString(509, u'a') + u'\n');
}

TEST_F(LanguageFiles, OtherKeysHaveNoEffect)
{
    WriteProperties("[Properties]\nLang=Keys\n");
    // Keys are matched as written, not by their numeric value: 044 is not 44, +5 is not 5 and 1.0
    // is not 1. 150 is one past the last entry, and a key in another section does not count.
    WriteLanguage(QStringLiteral("Keys"), "[Translations]\n044=x\n150=x\n-1=x\n+5=x\n1.0=x\n[Other]\n2=x\n");
    Load();
    ExpectBuiltInExcept({});
}

TEST_F(LanguageFiles, ReadsUtf16AndEightBitFiles)
{
    // Sets the code page in which the 8-bit files further down are read. Greek and Japanese do not
    // exist in CP1251, so the first half passes only if the files are recognised as UTF-16.
    ScopedCodePage codePage("CP1251");
    WriteProperties(Utf16File(QStringLiteral("[Properties]\r\nLang=Ελληνικά\r\n")));
    WriteLanguage(QStringLiteral("Ελληνικά"), Utf16File(QStringLiteral("[Translations]\r\n1=Λεξικό\\n日本\r\n")));
    Load();
    EXPECT_EQ(m_texts[UiText::ProgramName], QStringLiteral("Λεξικό\n日本"));

    WriteProperties("[Properties]\r\nLang=\xD2\xE5\xF1\xF2\r\n"); // "Тест" in CP1251
    // The name decoded from properties.ini has to match this file name, so a wrong code page would
    // already fail at finding the file.
    WriteLanguage(QStringLiteral("Тест"), "[Translations]\r\n1=\xD1\xEB\xEE\xE2\xE0\xF0\xFC\r\n");
    Load();
    EXPECT_EQ(m_texts[UiText::ProgramName], QStringLiteral("Словарь"));
}

// The language named in properties.ini, the language files in Lang, and the one whose entry 1 the
// table should hold (empty: none, the built-in texts stay).
struct LookupCase {
    const char* lang;
    std::vector<const char*> files;
    const char* used;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of its type.
// Without it a failure would show the raw bytes of the case.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << '"' << c.lang << '"';
    for (const char* file : c.files)
        *os << ' ' << file;
}

// The base already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LanguageLookup : public LanguageFiles, public testing::WithParamInterface<LookupCase> { };

TEST_P(LanguageLookup, ExactNameFirstThenRegardlessOfCase)
{
    const LookupCase& c = GetParam();
    WriteProperties("[Properties]\nLang=" + QByteArray(c.lang) + "\n");
    for (const char* file : c.files) {
        const QString name = QString::fromUtf8(file);
        // Each file holds its own name as entry 1, which tells afterwards which one was read.
        // WriteLanguage would not do, as the names here carry their own endings. Cases whose names
        // differ only in case need a file system that keeps them apart.
        ASSERT_TRUE(
            WriteBytes(m_home.file(QStringLiteral("Lang/") + name), "[Translations]\n1=" + name.toUtf8() + "\n"));
    }
    Load();
    if (*c.used == '\0') {
        ExpectBuiltInExcept({});
    } else {
        EXPECT_EQ(m_texts[UiText::ProgramName], QString::fromUtf8(c.used));
        ExpectBuiltInExcept({ 1 });
    }
}

// An exact name wins over the others, as "english" does among three spellings. With no exact
// match, "eNGLISH" takes ENGLISH.lng, the first of the three by character code though written
// last. Letter case is ignored beyond ASCII too, but a shortened name, a further ending or a
// missing one does not match.
INSTANTIATE_TEST_SUITE_P(Language, LanguageLookup,
    testing::Values(LookupCase { "english", { "English.lng" }, "English.lng" },
        LookupCase { "ENGLISH", { "English.lng" }, "English.lng" },
        LookupCase { "English", { "ENGLISH.LNG" }, "ENGLISH.LNG" },
        LookupCase { "English", { "ENGLISH.lng", "English.lng", "english.lng" }, "English.lng" },
        LookupCase { "english", { "ENGLISH.lng", "English.lng", "english.lng" }, "english.lng" },
        LookupCase { "eNGLISH", { "english.lng", "English.lng", "ENGLISH.lng" }, "ENGLISH.lng" },
        LookupCase { "русский", { "Русский.lng" }, "Русский.lng" }, LookupCase { "englis", { "English.lng" }, "" },
        LookupCase { "english", { "English.lng.bak", "English" }, "" }, LookupCase { "", { "English.lng" }, "" }));

struct EscapeCase {
    QString in;
    QString out;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << '"' << c.in.toStdString() << '"';
}

class LanguageEscapes : public testing::TestWithParam<EscapeCase> { };

TEST_P(LanguageEscapes, ReplaceTabThenLineBreak)
{
    EXPECT_EQ(ExpandLanguageEscapes(GetParam().in), GetParam().out);
}

// A backslash does not protect the one after it: two backslashes and an n give a backslash and a
// line break. Capital letters, other letters and a backslash at the end stay as they are.
INSTANTIATE_TEST_SUITE_P(Language, LanguageEscapes,
    testing::Values(EscapeCase { QStringLiteral("a\\nb"), QStringLiteral("a\nb") },
        EscapeCase { QStringLiteral("a\\tb"), QStringLiteral("a\tb") },
        EscapeCase { QStringLiteral("\\t\\n\\n"), QStringLiteral("\t\n\n") },
        EscapeCase { QStringLiteral("a\\xb"), QStringLiteral("a\\xb") },
        EscapeCase { QStringLiteral("\\\\n"), QStringLiteral("\\\n") },
        EscapeCase { QStringLiteral("\\\\t"), QStringLiteral("\\\t") },
        EscapeCase { QStringLiteral("\\N\\T"), QStringLiteral("\\N\\T") },
        EscapeCase { QStringLiteral("end\\"), QStringLiteral("end\\") },
        EscapeCase { QStringLiteral("\\"), QStringLiteral("\\") }, EscapeCase { QString(), QString() }));

struct AddressCase {
    const char* address;
    bool web;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << '"' << c.address << '"';
}

class WebAddress : public testing::TestWithParam<AddressCase> { };

TEST_P(WebAddress, OnlyHttpAndHttpsWithHost)
{
    EXPECT_EQ(IsWebAddress(QString::fromUtf8(GetParam().address)), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(Language, WebAddress,
    testing::Values(AddressCase { "http://example.org", true }, AddressCase { "https://lexibell.example.org/", true },
        AddressCase { "HTTPS://Example.org/path?q=1#top", true }, AddressCase { "http://127.0.0.1:8080/", true },
        AddressCase { "http://", false }, AddressCase { "http:example.org", false },
        AddressCase { "file:///etc/passwd", false }, AddressCase { "javascript:alert(1)", false },
        AddressCase { "/usr/bin/lexibell", false }, AddressCase { "help.chm", false },
        AddressCase { "example.org", false }, AddressCase { "mailto:", false },
        AddressCase { "mailto:someone@example.org", false }, AddressCase { "ftp://example.org/", false },
        AddressCase { "", false }));

} // namespace
