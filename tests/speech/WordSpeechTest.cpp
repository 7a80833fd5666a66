#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "quiz/Quiz.h"
#include "settings/SettingsStore.h"
#include "speech/SpeechEngine.h"
#include "speech/WordSpeech.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <memory>
#include <optional>

namespace {

// An engine of the test's own: it writes down what it is asked to do, and looks and opens when the
// test says so.
class FakeEngine : public SpeechEngine {
public:
    using SpeechEngine::Looked;
    using SpeechEngine::Opened;

    QStringList calls;

protected:
    void DoLook() override { calls << "look"; }
    void DoOpen() override { calls << "open"; }
    void DoSay(const QString& text, const QLocale& locale) override { calls << "say " + locale.name() + " " + text; }
    void DoStop() override { calls << "stop"; }
};

struct Case {
    const char* name;
    // Steps, for the window's speech unless they begin with "other:" (a second window's):
    //   settings <0|1> <language>   what properties.ini holds from now on
    //   show <word>                 a question that shows the word (meanings on the buttons)
    //   showMeaning <word>          a question that shows the word's meaning (words on the buttons)
    //   showIn <locale> <word>      a question that shows a word whose list has a locale of its own
    //   verdict, gone, click, settingsChanged
    //   looked, notInstalled, opened <locale,...>, openFailed   what the engine finds
    QStringList steps;
    // The engine's calls, joined by "; ".
    QString calls;
    bool canSay;
};

class WordSpeechTest : public ::testing::TestWithParam<Case> { };

TEST_P(WordSpeechTest, SaysTheRightWordAtTheRightTime)
{
    const Case& c = GetParam();
    FakeEngine engine;
    SpeechSettings settings;
    auto source = [&settings] { return settings; };
    WordSpeech speech(&engine, source);
    WordSpeech other(&engine, source);
    std::optional<bool> signalled;
    QObject::connect(&speech, &WordSpeech::canSayChanged, [&signalled](bool canSay) { signalled = canSay; });

    for (const QString& step : c.steps) {
        QString command = step.section(u' ', 0, 0);
        const QString argument = step.section(u' ', 1);
        WordSpeech* target = &speech;
        if (command.startsWith(QStringLiteral("other:"))) {
            target = &other;
            command = command.mid(6);
        }
        if (command == "settings") {
            settings = { argument.section(u' ', 0, 0) == "1", argument.section(u' ', 1) };
        } else if (command == "show" || command == "showMeaning" || command == "showIn") {
            QuizQuestion question;
            question.word = argument;
            if (command == "showIn") {
                question.wordLocale = argument.section(u' ', 0, 0);
                question.word = argument.section(u' ', 1);
            }
            question.reversed = command == "showMeaning";
            question.asked = question.reversed ? "meaning of " + argument : argument;
            question.candidates = QStringList { "one", "two", "three" };
            target->QuestionShown(question);
        } else if (command == "verdict") {
            target->VerdictShown();
        } else if (command == "gone") {
            target->QuestionGone();
        } else if (command == "click") {
            target->SayWord();
        } else if (command == "settingsChanged") {
            target->SettingsChanged();
        } else if (command == "looked" || command == "notInstalled") {
            engine.Looked(command == "looked");
        } else if (command == "opened" || command == "openFailed") {
            QList<QLocale> locales;
            for (const QString& name : argument.split(u',', Qt::SkipEmptyParts))
                locales << QLocale(name);
            engine.Opened(locales);
        } else {
            FAIL() << "unknown step " << step.toStdString();
        }
    }
    EXPECT_EQ(engine.calls.join("; "), c.calls);
    EXPECT_EQ(speech.CanSay(), c.canSay);
    if (signalled)
        EXPECT_EQ(*signalled, speech.CanSay()) << "the last signal tells the state";
    else
        EXPECT_FALSE(speech.CanSay()) << "the button shows only when told";
}

INSTANTIATE_TEST_SUITE_P(Cases, WordSpeechTest,
    ::testing::Values(
        // The engine is looked for with the first word and opened only when a word is to be said;
        // the button shows as soon as an engine is known to be installed.
        Case { "lookedForWithTheFirstWord", { "settings 0 en", "show alpha" }, "look", false },
        Case { "installedShowsTheButton", { "settings 0 en", "show alpha", "looked" }, "look", true },
        Case { "clickOpensThenSays", { "settings 0 en", "show alpha", "looked", "click", "opened en_US,ru_RU" },
            "look; open; say en_US alpha", true },
        Case { "clickWhileLookingSaysOnceOpen", { "settings 0 en", "show alpha", "click", "looked", "opened en_US" },
            "look; open; say en_US alpha", true },
        Case { "eachClickSaysAgain", { "settings 0 en", "show alpha", "looked", "click", "opened en_US", "click" },
            "look; open; say en_US alpha; say en_US alpha", true },
        // Say each new word aloud.
        Case { "newWordsSaidOfTheirOwnAccord", { "settings 1 en", "show alpha", "looked", "opened en_US", "show beta" },
            "look; open; say en_US alpha; stop; say en_US beta", true },
        Case { "onlyTheNewestWordOnceOpen", { "settings 1 en", "show alpha", "looked", "show beta", "opened en_US" },
            "look; open; say en_US beta", true },
        Case { "theVerdictSaysNothingMore", { "settings 1 en", "show alpha", "looked", "opened en_US", "verdict" },
            "look; open; say en_US alpha", true },
        Case { "offByDefault", { "settings 0 en", "show alpha", "looked", "show beta" }, "look", true },
        // In the vocabulary's language.
        Case { "inTheLanguageSet", { "settings 1 ru", "show alpha", "looked", "opened en_US,ru_RU" },
            "look; open; say ru_RU alpha", true },
        Case { "englishOfAnotherCountry", { "settings 1 en_AU", "show alpha", "looked", "opened ru_RU,en_GB" },
            "look; open; say en_GB alpha", true },
        Case { "noVoiceForTheLanguage", { "settings 1 fr", "show alpha", "looked", "opened en_US,ru_RU", "click" },
            "look; open", false },
        // A word of a list with a language of its own is said in it.
        Case { "inItsListsLanguage", { "settings 1 en", "showIn de_DE alpha", "looked", "opened en_US,de_DE" },
            "look; open; say de_DE alpha", true },
        Case { "eachWordInItsListsLanguage",
            { "settings 1 en", "showIn de_DE alpha", "looked", "opened en_US,de_DE", "show beta" },
            "look; open; say de_DE alpha; stop; say en_US beta", true },
        Case { "noVoiceForItsList", { "settings 1 en", "showIn fr_FR alpha", "looked", "opened en_US", "click" },
            "look; open", false },
        Case { "aLanguageChosenLater",
            { "settings 0 fr", "show alpha", "looked", "click", "opened en_US", "settings 0 en", "settingsChanged",
                "click" },
            "look; open; say en_US alpha", true },
        // A word that is the answer sought is kept until the verdict.
        Case { "answerNotSaidBeforeTheVerdict", { "settings 0 en", "showMeaning alpha", "looked", "click" }, "look",
            false },
        Case { "answerSaidOnRequestAfterTheVerdict",
            { "settings 0 en", "showMeaning alpha", "looked", "verdict", "click", "opened en_US" },
            "look; open; say en_US alpha", true },
        Case { "answerSaidAtTheVerdictOfItsOwnAccord",
            { "settings 1 en", "showMeaning alpha", "looked", "verdict", "opened en_US" },
            "look; open; say en_US alpha", true },
        // Stopping: a new question or none stops this window's word, not another window's.
        Case { "noQuestionStopsAndHides",
            { "settings 0 en", "show alpha", "looked", "click", "opened en_US", "gone", "click" },
            "look; open; say en_US alpha; stop", false },
        Case { "anotherWindowsWordIsLeftAlone",
            { "settings 0 en", "show alpha", "looked", "click", "opened en_US", "other:show beta", "other:click",
                "show gamma" },
            "look; open; say en_US alpha; say en_US beta", true },
        Case { "aWordAskedBeforeOpenIsDroppedWithItsQuestion",
            { "settings 0 en", "show alpha", "looked", "click", "gone", "opened en_US" }, "look; open", false },
        // No engine, or none that opens: no button, nothing said.
        Case { "noneInstalled", { "settings 1 en", "show alpha", "notInstalled", "click" }, "look", false },
        Case { "openFails", { "settings 0 en", "show alpha", "looked", "click", "openFailed", "click" }, "look; open",
            false },
        // A row without a word (only another program writes NULLs) has nothing to say.
        Case { "noWord", { "settings 1 en", "show" }, "", false }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WordSpeech, StopsItsWordWhenItGoes)
{
    FakeEngine engine;
    auto speech = std::make_unique<WordSpeech>(&engine, [] { return SpeechSettings { true, "en" }; });
    QuizQuestion question;
    question.word = "alpha";
    speech->QuestionShown(question);
    engine.Looked(true);
    engine.Opened({ QLocale("en_US") });
    speech.reset();
    EXPECT_EQ(engine.calls.join("; "), "look; open; say en_US alpha; stop");
}

struct SettingsCase {
    const char* name;
    QByteArray file;
    bool sayNewWords;
    QString language;
};

class SpeechSettingsTest : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(SpeechSettingsTest, ReadFromThePropertiesFile)
{
    const SettingsCase& c = GetParam();
    TempHome home;
    if (!c.file.isNull()) {
        QFile file(home.file("properties.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
    }
    SettingsStore store;
    store.Load();
    const SpeechSettings settings = ReadSpeechSettings(store);
    EXPECT_EQ(settings.sayNewWords, c.sayNewWords);
    EXPECT_EQ(settings.language, c.language);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeechSettingsTest,
    ::testing::Values(
        // Missing: nothing said of its own accord, in English.
        SettingsCase { "noFile", QByteArray(), false, "en" },
        SettingsCase { "keysMissing", "[Properties]\nTimerMin=5\n", false, "en" },
        SettingsCase { "set", "[Properties]\nSayNewWords=1\nSpeechLanguage=ru_RU\n", true, "ru_RU" },
        SettingsCase { "off", "[Properties]\nSayNewWords=0\n", false, "en" },
        SettingsCase { "anyOtherNumberIsOn", "[Properties]\nSayNewWords=7\n", true, "en" },
        SettingsCase { "emptyLanguage", "[Properties]\nSpeechLanguage=\n", false, "" }),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
