#include "support/QtPrinters.h"

#include "speech/SpeechChoice.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct EngineCase {
    const char* name;
    QStringList installed;
    QString wanted;
    QString chosen;
};

class ChooseSpeechEngineTest : public ::testing::TestWithParam<EngineCase> { };

TEST_P(ChooseSpeechEngineTest, ChoosesAmongTheInstalledEngines)
{
    const EngineCase& c = GetParam();
    EXPECT_EQ(ChooseSpeechEngine(c.installed, c.wanted), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseSpeechEngineTest,
    ::testing::Values(EngineCase { "none", {}, "", "" },
        EngineCase { "speechServiceFirst", { "flite", "other", "speechd" }, "", "speechd" },
        EngineCase { "thenTheEnglishSynthesizer", { "other", "flite" }, "", "flite" },
        EngineCase { "thenTheFirstByName", { "zeta", "alpha" }, "", "alpha" },
        EngineCase { "theOneWanted", { "speechd", "lexibelltest" }, "lexibelltest", "lexibelltest" },
        // An engine named but not installed is none: the one asked for, or silence.
        EngineCase { "theOneWantedMissing", { "speechd", "flite" }, "lexibelltest", "" }),
    [](const auto& test) { return std::string(test.param.name); });

struct LocaleCase {
    const char* name;
    QStringList offered;
    QString setting;
    QString resolved; // empty: none
};

class ResolveSpeechLocaleTest : public ::testing::TestWithParam<LocaleCase> { };

TEST_P(ResolveSpeechLocaleTest, FindsTheVocabularysLanguage)
{
    const LocaleCase& c = GetParam();
    QList<QLocale> offered;
    for (const QString& name : c.offered)
        offered << QLocale(name);
    const std::optional<QLocale> resolved = ResolveSpeechLocale(offered, c.setting);
    EXPECT_EQ(resolved ? resolved->name() : QString(), c.resolved);
}

const QStringList kOffered { "ru_RU", "en_US", "de_DE", "en_GB", "C", "fr_CH", "fr_FR" };

INSTANTIATE_TEST_SUITE_P(Cases, ResolveSpeechLocaleTest,
    ::testing::Values(LocaleCase { "languageAndCountry", kOffered, "en_GB", "en_GB" },
        // "en" is English of the United States, as a locale name without a country reads.
        LocaleCase { "languageAlone", kOffered, "en", "en_US" }, LocaleCase { "russian", kOffered, "ru", "ru_RU" },
        LocaleCase { "bcp47Form", kOffered, "de-DE", "de_DE" },
        // Another country of a language offered: the first of that language by name.
        LocaleCase { "otherCountry", kOffered, "en_AU", "en_GB" },
        LocaleCase { "otherCountryOrderedByName", { "fr_FR", "fr_CH" }, "fr_CA", "fr_CH" },
        LocaleCase { "languageNotOffered", kOffered, "ja_JP", "" }, LocaleCase { "nothingOffered", {}, "en", "" },
        LocaleCase { "onlyTheCLocale", { "C" }, "en", "" },
        // A setting that names no language is none, not the engine's "C" locale.
        LocaleCase { "empty", kOffered, "", "" }, LocaleCase { "cLocale", kOffered, "C", "" },
        LocaleCase { "garbage", kOffered, "@@", "" }, LocaleCase { "spaces", kOffered, " ru_RU ", "ru_RU" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SpeakableLocales, DropTheCLocaleAndDoublesAndSortByName)
{
    const QList<QLocale> speakable
        = SpeakableLocales({ QLocale("ru_RU"), QLocale::c(), QLocale("en_US"), QLocale("ru_RU"), QLocale("de_DE") });
    QStringList names;
    for (const QLocale& locale : speakable)
        names << locale.name();
    EXPECT_EQ(names, (QStringList { "de_DE", "en_US", "ru_RU" }));
}

TEST(LocaleDisplayName, LanguageAsItsSpeakersWriteItCapitalisedWithTheCountryWhereNeeded)
{
    EXPECT_EQ(LocaleDisplayName(QLocale("ru_RU")), QStringLiteral("Русский"));
    EXPECT_EQ(LocaleDisplayName(QLocale("de_DE")), QStringLiteral("Deutsch"));
    EXPECT_EQ(LocaleDisplayName(QLocale("fr_FR")), QStringLiteral("Français"));
    // Names that tell the country themselves.
    EXPECT_EQ(LocaleDisplayName(QLocale("en_US")), QStringLiteral("American English"));
    EXPECT_EQ(LocaleDisplayName(QLocale("en_GB")), QStringLiteral("British English"));
    EXPECT_EQ(LocaleDisplayName(QLocale("fr_CH")), QStringLiteral("Français suisse"));
    EXPECT_EQ(LocaleDisplayName(QLocale("de_AT")), QStringLiteral("Österreichisches Deutsch"));
    // A country other than the language's usual one, which the name does not tell.
    EXPECT_EQ(LocaleDisplayName(QLocale("ru_UA")), QStringLiteral("Русский (Украина)"));
    // A language of no country.
    EXPECT_EQ(LocaleDisplayName(QLocale("eo")), QStringLiteral("Esperanto"));
}

} // namespace
