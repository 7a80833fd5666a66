#include "SpeechTestSupport.h"
#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/TextFit.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "platform/MessageBox.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "settings/SettingsService.h"
#include "settings/SettingsStore.h"
#include "speech/PronunciationGroup.h"
#include "speech/QtSpeechEngine.h"
#include "speech/WordSpeech.h"
#include "store/ListTable.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

namespace {

constexpr int kReminderAnswers[3] = { IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3 };
constexpr int kTrainerAnswers[3] = { IDC_PLAY_ANSWER1, IDC_PLAY_ANSWER2, IDC_PLAY_ANSWER3 };

struct Word {
    const char* word;
    const char* meaning;
};
constexpr Word kWords[] = { { "meadow", "луг" }, { "serendipity", "удача" }, { "ubiquitous", "вездесущий" } };

QStringList Words()
{
    QStringList words;
    for (const Word& w : kWords)
        words << QString::fromUtf8(w.word);
    return words;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString Stored(const SettingKey& key)
{
    return SettingsService().Stored(key);
}

// A sentinel on the speech thread's queue: once the engine has said it, everything asked before it
// has been done.
void SayMarker()
{
    static const int marker = 0;
    ProgramSpeechEngine().Say(QStringLiteral("marker"), QLocale(QStringLiteral("en_US")), &marker);
}

} // namespace

// The quiz windows and the further settings with the tests' speech plug-in, which makes no sound
// and writes down what it is asked to say. One engine serves the process, as in the program: it is
// opened in the first test that needs it and stays open for the others.
class TestSpeechWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // First: the engine is still unopened.
    void reminderOpensTheEngineOnlyForAWordToSay();
    void reminderSaysEachNewWordAloud();
    void trainerSaysInTheVocabularysLanguage_data();
    void trainerSaysInTheVocabularysLanguage();
    void aWordAskedTheOtherWayIsSaidAfterTheVerdict();
    void eachListIsSaidInItsLanguage_data();
    void eachListIsSaidInItsLanguage();
    void aNewQuestionStopsTheOldWord_data();
    void aNewQuestionStopsTheOldWord();
    void aSpeechErrorShowsNothing();
    void buttonAndTextsFit_data();
    void buttonAndTextsFit();
    void furtherSettingsListTheEnginesLanguages();
    void furtherSettingsWriteOnlyWhatTheUserChanged();
    void furtherSettingsSayWhenTheLanguageHasNoVoice();

private:
    void WriteSettings(const QByteArray& extra = QByteArray());
    void AddWords();
    void StartReminder();
    void ShowReminder();
    QPointer<CPlayDlg> OpenTrainer();
    void Shot(QWidget& window, const QString& name);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<SpeechLog> m_log;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
    CDatabase* m_db = nullptr;
    QStringList m_messages;
};

void TestSpeechWindows::init()
{
    m_home = std::make_unique<TempHome>();
    m_log = std::make_unique<SpeechLog>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    m_messages.clear();
    platform::SetMessageBoxInterceptor([this](platform::MessageKind, const QString& text) {
        m_messages << text;
        return true;
    });
}

void TestSpeechWindows::cleanup()
{
    m_dlg.reset();
    // Going, the windows stopped their words: that reaches the engine before the next test's log.
    if (ProgramSpeechEngine().Status() == SpeechStatus::Ready) {
        static const int drain = 0;
        ProgramSpeechEngine().Say(QStringLiteral("drain"), QLocale(QStringLiteral("en_US")), &drain);
        ProgramSpeechEngine().Stop(&drain);
        QTRY_VERIFY(m_log->Lines().contains(QStringLiteral("stop drain")));
    }
    CloseDatabase(m_db);
    m_db = nullptr;
    platform::SetMessageBoxInterceptor({});
    m_timers.reset();
    m_texts.reset();
    m_log.reset();
    m_home.reset();
}

void TestSpeechWindows::WriteSettings(const QByteArray& extra)
{
    WriteFile(m_home->file(QStringLiteral("properties.ini")),
        "[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=5\n" + extra);
}

void TestSpeechWindows::AddWords()
{
    QVERIFY(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    for (const Word& w : kWords)
        QVERIFY(AddTestWord(m_db, QString::fromUtf8(w.word), QString::fromUtf8(w.meaning)));
}

// As the application does: the window hides at its first paint.
void TestSpeechWindows::StartReminder()
{
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestSpeechWindows::ShowReminder()
{
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(m_dlg->isVisible());
}

// A trainer of a reminder window that is made but not started: it needs only the connection and
// the settings read.
QPointer<CPlayDlg> TestSpeechWindows::OpenTrainer()
{
    if (!m_dlg) {
        m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
        m_dlg->m_db = m_db;
        m_dlg->Settings().Load();
    }
    auto* trainer = new CPlayDlg(m_dlg.get());
    trainer->Create();
    trainer->show();
    return trainer;
}

void TestSpeechWindows::Shot(QWidget& window, const QString& name)
{
    const QString prefix = qEnvironmentVariable("LEXIBELL_SPEECH_SHOTS");
    if (!prefix.isEmpty())
        QVERIFY(window.grab().save(prefix + name + QStringLiteral(".png")));
}

void TestSpeechWindows::reminderOpensTheEngineOnlyForAWordToSay()
{
    WriteSettings();
    AddWords();
    StartReminder();
    // Start-up neither looks for the engine nor opens it, nor makes the button.
    QCOMPARE(ProgramSpeechEngine().Status(), SpeechStatus::NotLooked);
    QVERIFY(!m_dlg->SayButton());

    ShowReminder();
    auto* question = m_dlg->Item<QLabel>(IDC_QUESTION);
    const QString word = question->text();
    QVERIFY(Words().contains(word));
    // The window is up before the engine is known: the button follows once it is found.
    QVERIFY(!m_dlg->SayButton());
    QTRY_VERIFY(m_dlg->SayButton() && m_dlg->SayButton()->isVisible());
    QToolButton* say = m_dlg->SayButton();
    QCOMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Installed);
    QCOMPARE(m_log->Lines(), QStringList());

    // Beside the word, over the question text's right end; no control of the template moved.
    QCOMPARE(say->parentWidget(), question);
    // The text keeps clear of it.
    QVERIFY(!question->contentsRect().intersects(say->geometry()));
    // Inside the field's frame, which is drawn where it always was.
    auto* frame = m_dlg->findChild<QFrame*>(QStringLiteral("sayFrame"));
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), question->geometry());
    QVERIFY(frame->frameWidth() > 0);
    QVERIFY(frame->contentsRect().contains(say->geometry()));
    QVERIFY(say->geometry().center().x() > question->width() * 3 / 4);
    QCOMPARE(MovedControls(*m_dlg), QStringList());
    QCOMPARE(say->toolTip(), m_texts->operator[](UiText::SayWord));

    // The keyboard stays where the reminder put it, on the question text, before and after a click.
    // Speaking activates nothing either.
    QCOMPARE(say->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_dlg->focusWidget(), question);
    QWidget* const active = QApplication::activeWindow();
    QTest::mouseClick(say, Qt::LeftButton);
    QTRY_COMPARE(m_log->Lines(), (QStringList { "open", "say en_US " + word }));
    QCOMPARE(m_dlg->focusWidget(), question);
    QCOMPARE(QApplication::activeWindow(), active);
    QCOMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Ready);
    QVERIFY(say->isVisible());
    QVERIFY(m_messages.isEmpty());
}

void TestSpeechWindows::reminderSaysEachNewWordAloud()
{
    WriteSettings("SayNewWords=1\n");
    AddWords();
    StartReminder();
    ShowReminder();
    const QString first = m_dlg->GetDlgItemText(IDC_QUESTION);
    QTRY_COMPARE(m_log->Speech(), QStringList { "say en_US " + first });

    // An answer: the verdict takes the word's place, and the word is not said again.
    QTest::mouseClick(m_dlg->GetDlgItem(kReminderAnswers[m_dlg->m_quiz.m_nRightIndex]), Qt::LeftButton);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), m_texts->operator[](UiText::RightAnswer));
    // The window goes at the end of the countdown, and with it the word.
    for (int step = 0; step < 10; ++step)
        QVERIFY(m_timers->Expire(ReminderSchedule::kCountdownTimerId));
    QTRY_VERIFY(!m_dlg->isVisible());
    QTRY_COMPARE(m_log->Speech(), (QStringList { "say en_US " + first, "stop " + first }));

    ShowReminder();
    const QString second = m_dlg->GetDlgItemText(IDC_QUESTION);
    QTRY_COMPARE(m_log->Speech(), (QStringList { "say en_US " + first, "stop " + first, "say en_US " + second }));
    // Only words are said, never a meaning.
    for (const QString& line : m_log->Speech()) {
        if (line.startsWith(QStringLiteral("say ")))
            QVERIFY2(Words().contains(line.section(u' ', 2)), qPrintable(line));
    }
    QVERIFY(m_messages.isEmpty());
}

void TestSpeechWindows::trainerSaysInTheVocabularysLanguage_data()
{
    QTest::addColumn<QByteArray>("setting"); // null: no key
    QTest::addColumn<QString>("locale"); // empty: nothing said

    // The engine offers en_US, en_GB, ru_RU and de_DE.
    QTest::newRow("missing: English") << QByteArray() << "en_US";
    QTest::newRow("language and country") << QByteArray("en_GB") << "en_GB";
    QTest::newRow("language alone") << QByteArray("ru") << "ru_RU";
    QTest::newRow("another country") << QByteArray("en_AU") << "en_GB";
    QTest::newRow("German") << QByteArray("de_DE") << "de_DE";
    QTest::newRow("no voice") << QByteArray("fr_FR") << QString();
}

void TestSpeechWindows::trainerSaysInTheVocabularysLanguage()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, locale);

    WriteSettings("SayNewWords=1\n" + (setting.isNull() ? QByteArray() : "SpeechLanguage=" + setting + "\n"));
    AddWords();
    QPointer<CPlayDlg> trainer = OpenTrainer();
    const QString word = trainer->GetDlgItemText(IDC_PLAY_QUESTION);
    QTRY_COMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Ready);
    SayMarker();
    QTRY_VERIFY(m_log->Speech().contains(QStringLiteral("say en_US marker")));
    // What was said before the marker (which stops a word still being said).
    QStringList said = m_log->Speech().filter(QRegularExpression(QStringLiteral("^say ")));
    said.removeAll(QStringLiteral("say en_US marker"));
    if (locale.isEmpty()) {
        QCOMPARE(said, QStringList());
        QVERIFY(!trainer->SayButton() || trainer->SayButton()->isHidden());
    } else {
        QCOMPARE(said, QStringList { "say " + locale + u' ' + word });
        QVERIFY(trainer->SayButton() && trainer->SayButton()->isVisible());
    }
}

void TestSpeechWindows::eachListIsSaidInItsLanguage_data()
{
    QTest::addColumn<int>("position"); // in the trainer's chooser
    QTest::addColumn<QString>("said"); // empty: nothing

    // SpeechLanguage is en_GB; the engine offers en_US, en_GB, ru_RU and de_DE.
    QTest::newRow("the first list: the setting's, whatever it holds") << 1 << "say en_GB meadow";
    QTest::newRow("a list in German") << 2 << "say de_DE Wiese";
    QTest::newRow("a list in Russian, by its language alone") << 3 << "say ru_RU луг";
    QTest::newRow("a list without a language: the setting's") << 4 << "say en_GB prairie";
    QTest::newRow("a list in a language without a voice") << 5 << QString();
}

// A word is said in its list's language; the pronunciation setting is the language of the file's
// first list and of every list without one.
void TestSpeechWindows::eachListIsSaidInItsLanguage()
{
    QFETCH(int, position);
    QFETCH(QString, said);

    WriteSettings("SayNewWords=1\nSpeechLanguage=en_GB\n");
    QVERIFY(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    QVERIFY(SetListLocales(m_db, 1, QStringLiteral("ru_RU"), QString()));
    QVERIFY(AddWordToList(m_db, 1, QStringLiteral("meadow"), QStringLiteral("луг")));
    const struct {
        const char* locale;
        const char* word;
    } lists[] = { { "de_DE", "Wiese" }, { "ru", "луг" }, { "", "prairie" }, { "fr_FR", "pré" } };
    for (const auto& list : lists) {
        const std::optional<qint64> id = CreateList(m_db, QStringLiteral("list"), QString::fromUtf8(list.locale));
        QVERIFY(id);
        QVERIFY(AddWordToList(m_db, *id, QString::fromUtf8(list.word), QStringLiteral("meaning")));
    }
    QPointer<CPlayDlg> trainer = OpenTrainer();
    QTRY_COMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Ready);
    const auto markers = [this] { return m_log->Speech().count(QStringLiteral("say en_US marker")); };
    SayMarker();
    QTRY_COMPARE(markers(), 1);

    auto* chooser = trainer->Item<QComboBox>(IDC_PLAY_LIST);
    QVERIFY(chooser);
    // As a pick from its list does: at once, with no list on the way.
    chooser->setCurrentIndex(position);
    emit chooser->activated(position);
    SayMarker();
    QTRY_COMPARE(markers(), 2);
    const QStringList lines = m_log->Speech();
    const qsizetype first = lines.indexOf(QStringLiteral("say en_US marker"));
    const QStringList between = lines.mid(first + 1, lines.lastIndexOf(QStringLiteral("say en_US marker")) - first - 1)
                                    .filter(QRegularExpression(QStringLiteral("^say ")));
    QCOMPARE(between, said.isEmpty() ? QStringList() : QStringList { said });
    QCOMPARE(trainer->SayButton() && trainer->SayButton()->isVisible(), !said.isEmpty());
}

// Asked from meaning to word, the word is the answer sought: neither the button nor the automatic
// speech gives it away before the verdict.
void TestSpeechWindows::aWordAskedTheOtherWayIsSaidAfterTheVerdict()
{
    WriteSettings("SayNewWords=1\n");
    AddWords();
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->m_db = m_db;
    m_dlg->Settings().Load();
    m_dlg->Record().m_nDirection = static_cast<int>(QuizDirection::MeaningToWord);
    QPointer<CPlayDlg> trainer = OpenTrainer();
    QVERIFY(trainer->m_quiz.Question().reversed);
    const QString word = trainer->m_quiz.Question().word;
    QVERIFY(Words().contains(word));
    QVERIFY(!Words().contains(trainer->GetDlgItemText(IDC_PLAY_QUESTION)));
    SayMarker();
    QTRY_VERIFY(m_log->Speech().contains(QStringLiteral("say en_US marker")));
    QCOMPARE(m_log->Speech().filter(QRegularExpression(QStringLiteral("^say "))),
        QStringList { QStringLiteral("say en_US marker") });
    QVERIFY(!trainer->SayButton() || trainer->SayButton()->isHidden());

    // A wrong answer: the verdict, the right word on its button, and the word said.
    const int right = trainer->m_quiz.m_nRightIndex;
    QCOMPARE(trainer->GetDlgItemText(kTrainerAnswers[right]), word);
    QTest::mouseClick(trainer->GetDlgItem(kTrainerAnswers[(right + 1) % 3]), Qt::LeftButton);
    QCOMPARE(trainer->GetDlgItemText(IDC_PLAY_QUESTION), m_texts->operator[](UiText::WrongAnswer));
    QTRY_VERIFY(m_log->Speech().contains("say en_US " + word));
    QTRY_VERIFY(trainer->SayButton() && trainer->SayButton()->isVisible());
}

void TestSpeechWindows::aNewQuestionStopsTheOldWord_data()
{
    QTest::addColumn<bool>("sayNewWords");
    QTest::newRow("on request") << false;
    QTest::newRow("each new word aloud") << true;
}

void TestSpeechWindows::aNewQuestionStopsTheOldWord()
{
    QFETCH(bool, sayNewWords);

    WriteSettings(sayNewWords ? "SayNewWords=1\n" : "");
    AddWords();
    QPointer<CPlayDlg> trainer = OpenTrainer();
    const QString first = trainer->GetDlgItemText(IDC_PLAY_QUESTION);
    QTRY_VERIFY(trainer->SayButton() && trainer->SayButton()->isVisible());
    if (!sayNewWords)
        QTest::mouseClick(trainer->SayButton(), Qt::LeftButton);
    QTRY_COMPARE(m_log->Speech(), QStringList { "say en_US " + first });

    // Next: the word still being said stops, whatever comes after it.
    QTest::mouseClick(trainer->GetDlgItem(IDC_PLAY_ANSWER1), Qt::LeftButton);
    QTest::mouseClick(trainer->GetDlgItem(IDC_NEXT), Qt::LeftButton);
    const QString second = trainer->GetDlgItemText(IDC_PLAY_QUESTION);
    SayMarker();
    QTRY_VERIFY(m_log->Speech().contains(QStringLiteral("say en_US marker")));
    QStringList expected { "say en_US " + first, "stop " + first };
    if (sayNewWords)
        expected << "say en_US " + second << "stop " + second;
    expected << QStringLiteral("say en_US marker");
    QCOMPARE(m_log->Speech(), expected);
}

void TestSpeechWindows::aSpeechErrorShowsNothing()
{
    WriteSettings();
    AddWords();
    StartReminder();
    ShowReminder();
    const QString word = m_dlg->GetDlgItemText(IDC_QUESTION);
    QTRY_VERIFY(m_dlg->SayButton() && m_dlg->SayButton()->isVisible());
    QToolButton* say = m_dlg->SayButton();
    {
        ScopedVariable failing("LEXIBELL_TEST_SPEECH_FAIL", "say");
        QTest::mouseClick(say, Qt::LeftButton);
        QTRY_COMPARE(m_log->Speech(), QStringList { "fail " + word });
    }
    // No box, and the window goes on as it was: the word, the button, the answers.
    QCoreApplication::processEvents();
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), word);
    QVERIFY(say->isVisible());
    for (int id : kReminderAnswers)
        QVERIFY(m_dlg->IsDlgItemEnabled(id));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::State::Asking);
    // And the next request is said.
    QTest::mouseClick(say, Qt::LeftButton);
    QTRY_COMPARE(m_log->Speech(), (QStringList { "fail " + word, "say en_US " + word }));
}

void TestSpeechWindows::buttonAndTextsFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

// Where the button shows, the question text makes room for it: the word, the verdicts and the
// messages still fit, in both languages. LEXIBELL_SPEECH_SHOTS, when set, is the prefix of the
// pictures' file names.
void TestSpeechWindows::buttonAndTextsFit()
{
    QFETCH(bool, english);

    const QString suffix = english ? QStringLiteral("-en") : QString();
    if (english) {
        QVERIFY(CopyEnglishFile(m_home->path()));
    }
    WriteSettings(english ? "Lang=English\n" : "");
    AddWords();
    StartReminder();
    ShowReminder();
    QTRY_VERIFY(m_dlg->SayButton() && m_dlg->SayButton()->isVisible());
    QCOMPARE(CutTexts(*m_dlg), QStringList());
    Shot(*m_dlg, "reminder" + suffix);
    QTest::mouseClick(m_dlg->GetDlgItem(kReminderAnswers[(m_dlg->m_quiz.m_nRightIndex + 1) % 3]), Qt::LeftButton);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), m_texts->operator[](UiText::WrongAnswer));
    QVERIFY(m_dlg->SayButton()->isVisible());
    QCOMPARE(CutTexts(*m_dlg), QStringList());
    Shot(*m_dlg, "reminder-wrong" + suffix);

    QPointer<CPlayDlg> trainer = OpenTrainer();
    QTRY_VERIFY(trainer->SayButton() && trainer->SayButton()->isVisible());
    QCOMPARE(CutTexts(*trainer), QStringList());
    QCOMPARE(MovedControls(*trainer), QStringList());
    Shot(*trainer, "trainer" + suffix);
    for (int entry : { UiText::RightAnswer, UiText::WrongAnswer }) {
        trainer->SetDlgItemText(IDC_PLAY_QUESTION, m_texts->operator[](entry));
        QCOMPARE(CutTexts(*trainer), QStringList());
    }

    // Without a word (none can be drawn), no button and the whole width for the message.
    ExecSql(m_db, QStringLiteral("DELETE FROM table_words"), {});
    QTest::mouseClick(trainer->GetDlgItem(IDC_PLAY_ANSWER1), Qt::LeftButton);
    QTest::mouseClick(trainer->GetDlgItem(IDC_NEXT), Qt::LeftButton);
    QCOMPARE(trainer->GetDlgItemText(IDC_PLAY_QUESTION), m_texts->operator[](UiText::NoWords));
    QVERIFY(trainer->SayButton()->isHidden());
    auto* frame = trainer->findChild<QFrame*>(QStringLiteral("sayFrame"));
    const int width = frame->frameWidth();
    QCOMPARE(trainer->Item<QLabel>(IDC_PLAY_QUESTION)->contentsMargins(), QMargins(width, width, width, width));

    // The further settings in the language, with the group as the program lists it.
    FurtherSettingsDlg further(*m_texts, FurtherSettingsGroups(), nullptr);
    further.show();
    auto* group = further.findChild<SettingsGroupBox*>(QStringLiteral("pronunciation"));
    QVERIFY(group);
    QCOMPARE(group->title(), m_texts->operator[](UiText::PronunciationGroup));
    QCOMPARE(group->findChild<QCheckBox*>()->text(), m_texts->operator[](UiText::SayNewWords));
    QVERIFY(QTest::qWaitForWindowExposed(&further));
    Shot(further, "further-settings" + suffix);
}

void TestSpeechWindows::furtherSettingsListTheEnginesLanguages()
{
    WriteSettings();
    m_texts->LoadLanguage();
    FurtherSettingsDlg further(*m_texts, FurtherSettingsGroups(), nullptr);
    auto* group = further.findChild<SettingsGroupBox*>(QStringLiteral("pronunciation"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Произношение"));
    auto* list = group->findChild<QComboBox*>(QStringLiteral("speechLanguage"));
    QVERIFY(list);
    further.show();
    // Opening the list opens the engine; then the list holds what the engine offers.
    list->showPopup();
    QTRY_COMPARE(list->count(), 4);
    list->hidePopup();
    QStringList shown;
    QStringList stored;
    for (int i = 0; i < list->count(); ++i) {
        shown << list->itemText(i);
        stored << list->itemData(i).toString();
    }
    QCOMPARE(stored, (QStringList { "en_US", "en_GB", "de_DE", "ru_RU" }));
    QCOMPARE(shown,
        (QStringList { QStringLiteral("American English"), QStringLiteral("British English"), QStringLiteral("Deutsch"),
            QStringLiteral("Русский") }));
    // A missing key means English, as the program says the words.
    QCOMPARE(list->currentData().toString(), QStringLiteral("en_US"));
    QVERIFY(list->isEnabled());
    QVERIFY(group->findChild<QLabel*>(QStringLiteral("speechNote"))->isHidden());
    QVERIFY(!group->findChild<QCheckBox*>()->isChecked());
    Shot(further, QStringLiteral("further-settings"));
}

void TestSpeechWindows::furtherSettingsWriteOnlyWhatTheUserChanged()
{
    WriteSettings();
    m_texts->LoadLanguage();
    {
        // Looked at and left as it was: Apply writes neither key.
        FurtherSettingsDlg further(*m_texts, { &MakePronunciationGroup }, nullptr);
        further.show();
        auto* list = further.findChild<QComboBox*>(QStringLiteral("speechLanguage"));
        list->showPopup();
        QTRY_COMPARE(list->count(), 4);
        list->hidePopup();
        QTest::mouseClick(further.OkButton(), Qt::LeftButton);
        QVERIFY(!further.Wrote());
        QCOMPARE(Stored(settings::kSayNewWords), QString());
        QCOMPARE(Stored(settings::kSpeechLanguage), QString());
    }
    {
        FurtherSettingsDlg further(*m_texts, { &MakePronunciationGroup }, nullptr);
        further.show();
        auto* list = further.findChild<QComboBox*>(QStringLiteral("speechLanguage"));
        const int russian = list->findData(QStringLiteral("ru_RU"));
        QVERIFY(russian >= 0);
        list->setCurrentIndex(russian);
        emit list->activated(russian);
        further.findChild<QCheckBox*>()->setChecked(true);
        QTest::mouseClick(further.OkButton(), Qt::LeftButton);
        QVERIFY(further.Wrote());
        QCOMPARE(Stored(settings::kSayNewWords), QStringLiteral("1"));
        QCOMPARE(Stored(settings::kSpeechLanguage), QStringLiteral("ru_RU"));
    }
    // A trainer opened now says its words in Russian, of its own accord.
    AddWords();
    QPointer<CPlayDlg> trainer = OpenTrainer();
    QTRY_COMPARE(m_log->Speech(), QStringList { "say ru_RU " + trainer->GetDlgItemText(IDC_PLAY_QUESTION) });
}

void TestSpeechWindows::furtherSettingsSayWhenTheLanguageHasNoVoice()
{
    WriteSettings("SpeechLanguage=fr_FR\n");
    m_texts->LoadLanguage();
    FurtherSettingsDlg further(*m_texts, { &MakePronunciationGroup }, nullptr);
    further.show();
    auto* list = further.findChild<QComboBox*>(QStringLiteral("speechLanguage"));
    list->showPopup();
    QTRY_COMPARE(list->count(), 5);
    list->hidePopup();
    // The language set comes first, chosen, with a word on why nothing will be said.
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentData().toString(), QStringLiteral("fr_FR"));
    QCOMPARE(list->currentText(), QStringLiteral("Français"));
    auto* note = further.findChild<QLabel*>(QStringLiteral("speechNote"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), m_texts->operator[](UiText::NoVoiceForLanguage));
    // Choosing a language with a voice takes the note away.
    const int german = list->findData(QStringLiteral("de_DE"));
    list->setCurrentIndex(german);
    emit list->activated(german);
    QVERIFY(note->isHidden());
    QCOMPARE(list->currentData().toString(), QStringLiteral("de_DE"));
}

QTEST_MAIN(TestSpeechWindows)
#include "TestSpeechWindows.moc"
