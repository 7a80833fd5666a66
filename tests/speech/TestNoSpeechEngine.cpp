#include "SpeechTestSupport.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "platform/MessageBox.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/SettingsService.h"
#include "speech/PronunciationGroup.h"
#include "speech/QtSpeechEngine.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

constexpr int kReminderAnswers[3] = { IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3 };

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Whether this run has the tests' engine failing to open, rather than no engine at all.
bool EngineFailsToOpen()
{
    return qEnvironmentVariable("LEXIBELL_TEST_SPEECH_FAIL") == QLatin1String("open");
}

} // namespace

// A system without a speech engine, run twice: with no speech plug-in to be found, and with the
// tests' plug-in failing to open its engine, as where the speech service is missing. Either way the
// windows show no speaker button and otherwise work exactly as without pronunciation, no box
// appears, and the further settings say what to install.
class TestNoSpeechEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reminderWorksWithoutTheButton();
    void trainerWorksWithoutTheButton();
    void furtherSettingsSayWhatToInstall();

private:
    void WriteSettings(const QByteArray& extra);
    void AddWords();
    void CheckNoButton(CLexibellDlg& dlg, int questionId);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<SpeechLog> m_log;
    CTextTable m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    CDatabase* m_db = nullptr;
    QStringList m_messages;
};

void TestNoSpeechEngine::init()
{
    m_home = std::make_unique<TempHome>();
    m_log = std::make_unique<SpeechLog>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    m_messages.clear();
    platform::SetMessageBoxInterceptor([this](platform::MessageKind, const QString& text) {
        m_messages << text;
        return true;
    });
}

void TestNoSpeechEngine::cleanup()
{
    CloseDatabase(m_db);
    m_db = nullptr;
    platform::SetMessageBoxInterceptor({});
    m_timers.reset();
    m_log.reset();
    m_home.reset();
}

void TestNoSpeechEngine::WriteSettings(const QByteArray& extra)
{
    WriteFile(m_home->file(QStringLiteral("properties.ini")),
        "[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=5\n" + extra);
}

void TestNoSpeechEngine::AddWords()
{
    QVERIFY(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    QVERIFY(AddTestWord(m_db, QStringLiteral("meadow"), QStringLiteral("луг")));
    QVERIFY(AddTestWord(m_db, QStringLiteral("serendipity"), QStringLiteral("удача")));
    QVERIFY(AddTestWord(m_db, QStringLiteral("ubiquitous"), QStringLiteral("вездесущий")));
}

// Once the engine is known to be missing: no button, the question text's whole width for the text,
// the controls where the template has them, and no box.
void TestNoSpeechEngine::CheckNoButton(CLexibellDlg& dlg, int questionId)
{
    QTRY_COMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Unavailable);
    QCoreApplication::processEvents();
    QVERIFY(!dlg.SayButton() || dlg.SayButton()->isHidden());
    // The text has the field's whole width within its frame, and the frame is drawn as the
    // template's field draws it: by the field itself, or (where a button showed for a moment,
    // while the engine was not yet known to fail) by a frame of the same kind under it.
    auto* question = dlg.Item<QLabel>(questionId);
    platform::CDialog plain(dlg.Template().id);
    plain.Create();
    auto* plainQuestion = plain.Item<QLabel>(questionId);
    QCOMPARE(question->contentsRect(), plainQuestion->contentsRect());
    const QFrame* frame = question->frameShape() != QFrame::NoFrame
        ? question
        : dlg.findChild<QFrame*>(QStringLiteral("sayFrame"), Qt::FindDirectChildrenOnly);
    QVERIFY(frame);
    QCOMPARE(frame->frameStyle(), plainQuestion->frameStyle());
    QCOMPARE(frame->lineWidth(), plainQuestion->lineWidth());
    QCOMPARE(frame->geometry(), question->geometry());
    QCOMPARE(MovedControls(dlg), QStringList());
    QVERIFY(m_messages.isEmpty());
}

void TestNoSpeechEngine::reminderWorksWithoutTheButton()
{
    // Each new word is to be said: where an engine is installed, it is opened at once.
    WriteSettings("SayNewWords=1\n");
    AddWords();
    CLexibellDlg dlg(m_texts, m_timers.get());
    dlg.Create();
    if (!dlg.isVisible())
        dlg.show();
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(dlg.isVisible());
    const QString word = dlg.GetDlgItemText(IDC_QUESTION);
    CheckNoButton(dlg, IDC_QUESTION);
    // The first test of the run: where an engine is installed it was asked to open, and failed; the
    // button showed while it was not yet known to fail. Where none is installed, no button was
    // ever made.
    QCOMPARE(m_log->Lines(), EngineFailsToOpen() ? QStringList { "open failed" } : QStringList());
    QCOMPARE(dlg.SayButton() != nullptr, EngineFailsToOpen());

    // The quiz goes on as it always did.
    QCOMPARE(dlg.GetDlgItemText(IDC_QUESTION), word);
    QCOMPARE(dlg.Schedule()->GetState(), ReminderSchedule::State::Asking);
    QTest::mouseClick(dlg.GetDlgItem(kReminderAnswers[dlg.m_quiz.m_nRightIndex]), Qt::LeftButton);
    QCOMPARE(dlg.GetDlgItemText(IDC_QUESTION), m_texts[UiText::RightAnswer]);
    QCOMPARE(dlg.Schedule()->GetState(), ReminderSchedule::State::Counting);
    QVERIFY(!dlg.SayButton() || dlg.SayButton()->isHidden());
    QVERIFY(m_messages.isEmpty());
}

void TestNoSpeechEngine::trainerWorksWithoutTheButton()
{
    WriteSettings(QByteArray());
    AddWords();
    CLexibellDlg main(m_texts, m_timers.get());
    main.m_db = m_db;
    QPointer<CPlayDlg> trainer = new CPlayDlg(&main);
    trainer->Create();
    trainer->show();
    CheckNoButton(*trainer, IDC_PLAY_QUESTION);
    QTest::mouseClick(trainer->GetDlgItem(IDC_PLAY_ANSWER1), Qt::LeftButton);
    QVERIFY(trainer->IsDlgItemEnabled(IDC_NEXT));
    QTest::mouseClick(trainer->GetDlgItem(IDC_NEXT), Qt::LeftButton);
    CheckNoButton(*trainer, IDC_PLAY_QUESTION);
    main.m_db = nullptr;
}

void TestNoSpeechEngine::furtherSettingsSayWhatToInstall()
{
    WriteSettings(QByteArray());
    FurtherSettingsDlg further(m_texts, { &MakePronunciationGroup }, nullptr);
    further.show();
    auto* list = further.findChild<QComboBox*>(QStringLiteral("speechLanguage"));
    QVERIFY(list);
    list->showPopup();
    list->hidePopup();
    QTRY_COMPARE(ProgramSpeechEngine().Status(), SpeechStatus::Unavailable);
    auto* note = further.findChild<QLabel*>(QStringLiteral("speechNote"));
    QTRY_VERIFY(note->isVisible());
    QCOMPARE(note->text(), m_texts[UiText::NoSpeechEngine]);
    QVERIFY(note->text().contains(QStringLiteral("qt6-speech-speechd-plugin")));
    // The language set stays shown, and nothing else can be chosen.
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentData().toString(), QStringLiteral("en"));
    // The setting to say each new word can still be made, for when an engine is installed.
    further.findChild<QCheckBox*>()->setChecked(true);
    QTest::mouseClick(further.OkButton(), Qt::LeftButton);
    QCOMPARE(SettingsService().Stored(settings::kSayNewWords), QStringLiteral("1"));
    QCOMPARE(SettingsService().Stored(settings::kSpeechLanguage), QString());
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(TestNoSpeechEngine)
#include "TestNoSpeechEngine.moc"
