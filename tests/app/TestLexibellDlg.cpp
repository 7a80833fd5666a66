/*
 * Drives the reminder window the way a user and the clock would: tray menu commands, mouse clicks
 * and keys go in, and two timers fire only when a test calls Expire on the manual timer host. A
 * test first writes properties.ini and the word file into a temporary folder, then calls Start(),
 * which creates the window and waits until it has hidden itself, so settings meant for start-up
 * have to be written before that call. The outcome is read from the schedule's state, the dialog
 * controls, the timer host's periods and start counts, and the scores in the word file, read
 * through a separate connection. Message boxes and opened addresses are caught and gathered in
 * lists instead of being shown. The transitions test runs the table of rows from
 * ScheduleTransitions.h against the real window, while the other tests each follow one path in
 * detail.
 */
#include "ScheduleTransitions.h"
#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/TextFit.h"
#include "support/WordBaseFixture.h"
#include "support/WriteLock.h"

#include "AppIcon.h"
#include "DialogTemplate.h"
#include "app/CAboutDlg.h"
#include "app/CLexibellDlg.h"
#include "app/QuizFace.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "platform/MessageBox.h"
#include "platform/ShellOpen.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/ListTable.h"
#include "store/WordBase.h"
#include "editor/CWorkWord.h"
#include "trainer/CPlayDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <iterator>
#include <memory>

namespace {

// The order matters: a position in this array is the same number as m_quiz.m_nRightIndex and as
// the answer key less one. With a right index of 2 the right button is IDC_ANSWER3, and key 3
// answers it.
constexpr int kAnswerIds[3] = { IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3 };
constexpr int kReminder = ReminderSchedule::kReminderTimerId;
constexpr int kCountdown = ReminderSchedule::kCountdownTimerId;

// The verdicts replace the question in IDC_QUESTION, so a test that needs the asked word has to
// read it before the click. They are the built-in texts, and hold for tests that load no language
// file.
const QString kRight = QStringLiteral("Ответ верный!!!!");
const QString kWrong = QStringLiteral("!!!! Ошибка !!!!");

struct Word {
    QString word;
    QString meaning;
};
// Tests rely on this order. Added to a fresh table, the words get the ids 1, 2 and 3: the score
// test expects id 2 to be "кот", spaced repetition asks "дом" first, and deleting ids above 1
// leaves "дом" alone.
const QList<Word> kThreeWords = { { "дом", "house" }, { "кот", "cat" }, { "лес", "forest" } };

// The states of the reminder schedule, as the window shows them.
using State = ReminderSchedule::State;
using enum ReminderSchedule::State;

// Scores by word, read from the word file through a connection of the test's own.
QMap<QString, int> ReadScores(const QString& path)
{
    // The map stays empty when the file cannot be opened or the query cannot be prepared, and
    // value() then gives 0 for a word. Tests that need to know the file was really read compare
    // the size with 3 first.
    QMap<QString, int> scores;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT Word, CountRight FROM table_words", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                scores.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                    sqlite3_column_int(stmt, 1));
        }
        // The statement has to be finalized before the close below, or sqlite3_close answers
        // SQLITE_BUSY and the connection stays open. After a failed prepare the pointer is null,
        // which sqlite3_finalize accepts.
        sqlite3_finalize(stmt);
    }
    // Runs after a failed open too, because SQLite usually hands back a handle even then and it
    // has to be released.
    sqlite3_close(db);
    return scores;
}

// The windows of a kind among the reminder window's children (the dialogs carry no meta-object
// of their own, so findChild cannot tell them apart).
template <class T> QList<T*> ChildrenOf(QObject* parent)
{
    // Looks at direct children alone and takes hidden ones as well. A window that closes and is
    // deleted later still counts until the event loop has deleted it, which is why tests wait for
    // a window to go with QTRY_ macros.
    QList<T*> found;
    for (QObject* child : parent->children()) {
        if (auto* window = dynamic_cast<T*>(child))
            found << window;
    }
    return found;
}
template <class T> T* ChildOf(QObject* parent)
{
    // Null when there is none. With several windows of the kind open this is the first in the list
    // of children, so tests that open two use ChildrenOf.
    const QList<T*> found = ChildrenOf<T>(parent);
    return found.isEmpty() ? nullptr : found.first();
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // The counter is the event filter itself. Qt drops the filter when the object is destroyed, so
    // a counter can be a local variable that lives shorter than the widget.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints and still does whatever it ties to
        // a paint, such as hiding.
        return false;
    }
};

// Replaces what the file held. The content is flushed when the QFile goes out of scope, so it is
// on disk once the call returns. A failed open marks the test as failed but leaves this helper
// alone; the caller goes on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// The reminder window on a real word file in a temporary program folder, with timers that fire
// only when the test says so.
class TestLexibellDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startUp_data();
    void startUp();
    void startUpLoadsTheLanguageBeforeTheStore();
    void wordsOfAFileWithoutListsFormAListNamedInTheInterfacesLanguage_data();
    void wordsOfAFileWithoutListsFormAListNamedInTheInterfacesLanguage();
    void startUpGoesOnAfterTheMessageIsAnswered_data();
    void startUpGoesOnAfterTheMessageIsAnswered();
    void startUpPlacesTheWindowAndHidesIt();
    void quizFontIsTheLargestSizeWhoseLineFits_data();
    void quizFontIsTheLargestSizeWhoseLineFits();
    void transitions_data();
    void transitions();
    void countdownStepsAndPeriod_data();
    void countdownStepsAndPeriod();
    void answerOutcome_data();
    void answerOutcome();
    void answerScoresOnlyAWholeNumberId_data();
    void answerScoresOnlyAWholeNumberId();
    void answeredWindowIgnoresLaterClicks();
    void anAnswerTheFileDoesNotKeepIsNamed_data();
    void anAnswerTheFileDoesNotKeepIsNamed();
    void fewerWordsThanButtonsLeaveTheOthersAsTheyWere();
    void keysNeitherAnswerNorClose();
    void askedForQuestionTakesTheKeyboard_data();
    void askedForQuestionTakesTheKeyboard();
    void timedReminderAfterAnAskedOneTakesNoKeyboard();
    void askNowLeavesAShownReminderAndHandsItTheKeyboard();
    void trayAsksNowFromItsMenuNotFromAClick_data();
    void trayAsksNowFromItsMenuNotFromAClick();
    void askNowBeforeStartUpHasFinishedAsksOnceItHas();
    void roadOfOneReminder();
    void askedEitherWayInEitherMode_data();
    void askedEitherWayInEitherMode();
    void learningSettingsApplyFromTheNextQuestion();
    void trayMenuFollowsTheLanguage();
    void settingsCancelledChangeNothing();
    void settingsConfirmedScheduleFromTheNewValues();
    void furtherSettingsConfirmedRereadTheRecord_data();
    void furtherSettingsConfirmedRereadTheRecord();
    void menuOpensOneMoreWindowEachTime();
    void aboutBox_data();
    void aboutBox();
    void aboutOpensFromTheMenuAndTheRightClick();
    void aboutBoxFrameIsCentredInTheWorkArea();
    void helpOpensChmOrHtml();

private:
    // Values are passed as text and written as they are, so a test can name exactly what the file
    // holds. A null lang writes no Lang line at all, which leaves the built-in texts in use.
    void WriteSettings(const QString& timerMin, const QString& timerMax, const QString& autoClose,
        const QString& notShow = QStringLiteral("0"), const QString& lang = QString());
    void AddWords(const QList<Word>& words);
    void Start();
    void Command(int id);
    void ApplySettingsInDialog(bool ok);
    void OpenTrainer();
    void CloseTrainer();
    // Sends mouse events to the button instead of calling its handler, so a disabled button does
    // nothing, just as under a real mouse.
    void Click(int id) { QTest::mouseClick(m_dlg->GetDlgItem(id), Qt::LeftButton); }
    void DriveTo(int from);
    void CheckState(State state);
    void PaintAndRunWhatItQueued();
    QString WordFile() const { return m_home->file(QString::fromLatin1(kWordBaseFileName)); }

    // The window is given the text table by reference and the timer host by pointer, and it has
    // the word file open in the temporary folder. It is therefore declared last, so that it would
    // also be destroyed first if cleanup() had not run.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
    // What the message box and shell interceptors caught during the current test, in order; init()
    // empties both lists.
    QStringList m_messages;
    QStringList m_opened;
};

// Set once for the whole run, since the lambda writes into a member that init() clears before each
// test. Help pages and the home page address thus end up in m_opened and no browser starts.
void TestLexibellDlg::initTestCase()
{
    platform::SetShellOpenInterceptor([this](const QString& target) { m_opened << target; });
}

void TestLexibellDlg::cleanupTestCase()
{
    platform::SetMessageBoxInterceptor({});
    platform::SetShellOpenInterceptor({});
}

// Gives each test a new folder, text table and timer host, so start counts begin at 0 and no word
// or setting is carried over. The interceptor notes the text and returns true at once, so a
// message box does not hold up a test unless the test installs an answerer of its own.
void TestLexibellDlg::init()
{
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    m_messages.clear();
    m_opened.clear();
    platform::SetMessageBoxInterceptor([this](platform::MessageKind, const QString& text) {
        m_messages << text;
        return true;
    });
}

// The window goes first, while the timers, texts and folder it works with still exist. The
// override of the tray's availability is taken back as well, or the next test would find a tray it
// did not ask for.
void TestLexibellDlg::cleanup()
{
    m_dlg.reset();
    TrayIcon::SetTrayAvailableForTesting({});
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

// Writes the whole file anew, so keys a test appended earlier are lost. [Properties] is the one
// section and stands at the top, which lets tests append further keys afterwards and have them
// land in it.
void TestLexibellDlg::WriteSettings(const QString& timerMin, const QString& timerMax, const QString& autoClose,
    const QString& notShow, const QString& lang)
{
    QByteArray ini = "[Properties]\n";
    if (!lang.isNull())
        ini += "Lang=" + lang.toUtf8() + "\n";
    ini += "TimerMin=" + timerMin.toUtf8() + "\nTimerMax=" + timerMax.toUtf8() + "\nTAutoClose=" + autoClose.toUtf8()
        + "\nNotShow=" + notShow.toUtf8() + "\n";
    WriteFile(m_home->file(QStringLiteral("properties.ini")), ini);
}

// Uses a connection of its own and closes it again, so it works before Start() and also while the
// window has the file open. The callback runs when the word table cannot be created and marks the
// test as failed.
void TestLexibellDlg::AddWords(const QList<Word>& words)
{
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    for (const Word& w : words)
        QVERIFY(AddTestWord(db, w.word, w.meaning));
    CloseDatabase(db);
}

// As the application does: create, run; the window hides at its first paint.
void TestLexibellDlg::Start()
{
    // Create() may or may not leave the window visible, hence the check before show(). The hide
    // comes out of the first paint, so the event loop has to run: QTRY_VERIFY spins it until the
    // window is gone and fails if it stays.
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

// Finds the item by the command id kept in its data and triggers it. The menu is not popped up, so
// aboutToShow is emitted by hand to run what a real opening would run first. The search covers the
// top level alone; items inside the pause submenu are not reached.
void TestLexibellDlg::Command(int id)
{
    QMenu* menu = m_dlg->Tray()->Menu();
    QVERIFY(menu);
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == id) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu command %1").arg(id)));
}

// Opens the settings from the tray and presses OK or Cancel without touching a field. OK therefore
// applies what properties.ini holds at that moment: a test changes a setting by rewriting the file
// first and then calling this with true. The last wait lasts until the dialog is deleted, so a
// following call finds its own dialog and not the old one.
void TestLexibellDlg::ApplySettingsInDialog(bool ok)
{
    Command(ID_SETTINGS);
    CPropertiesDlg* settings = ChildOf<CPropertiesDlg>(m_dlg.get());
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(settings->windowModality() != Qt::NonModal);
    QTest::mouseClick(settings->GetDlgItem(ok ? IDOK : IDCANCEL), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CPropertiesDlg>(m_dlg.get()));
}

// Opening a trainer stops the reminder timer, so a test that calls this also changes the schedule,
// not just the list of windows.
void TestLexibellDlg::OpenTrainer()
{
    Command(ID_TRAINER);
    QTRY_VERIFY(ChildOf<CPlayDlg>(m_dlg.get()));
}

// Closes through the trainer's own button, which is what starts the reminder timer again, and
// waits until the dialog has been deleted.
void TestLexibellDlg::CloseTrainer()
{
    CPlayDlg* trainer = ChildOf<CPlayDlg>(m_dlg.get());
    QVERIFY(trainer);
    QTest::mouseClick(trainer->GetDlgItem(IDCANCEL), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CPlayDlg>(m_dlg.get()));
}

// The four states of the schedule, each with what the window, the two timers and the Hide button
// and countdown label show.
void TestLexibellDlg::CheckState(State state)
{
    QCOMPARE(m_dlg->Schedule()->GetState(), state);
    const bool shown = state == Asking || state == Counting;
    if (shown) {
        // A window whose hidden flag is set hides after its next paint: after one, it must stay.
        PaintAndRunWhatItQueued();
        QVERIFY(m_dlg->isVisible());
    } else {
        // The hide may still be queued when the test gets here, so a hidden state is waited for. A
        // shown state is checked the other way round, by giving a pending hide its chance first.
        QTRY_VERIFY(!m_dlg->isVisible());
    }
    // In the two shown states the reminder timer may or may not be running: settings applied while
    // a question is up start it again. That is why it is checked here for Waiting and Stopped
    // alone, and transitions() compares it with its row.
    if (state == Waiting)
        QVERIFY(m_timers->IsRunning(kReminder));
    if (state == Stopped)
        QVERIFY(!m_timers->IsRunning(kReminder));
    QCOMPARE(m_timers->IsRunning(kCountdown), state == Counting);
    // isVisibleTo tells whether the control would be seen if the window were shown. Plain
    // isVisible would be false for everything in a hidden window and would say nothing about the
    // Hide button and the label.
    QCOMPARE(m_dlg->GetDlgItem(IDC_HIDE)->isVisibleTo(m_dlg.get()), state == Counting);
    QCOMPARE(m_dlg->GetDlgItem(IDC_COUNTDOWN)->isVisibleTo(m_dlg.get()), state == Counting);
    if (state == Asking) {
        for (int id : kAnswerIds)
            QVERIFY(m_dlg->IsDlgItemEnabled(id));
    }
}

// Waits for a paint of the reminder window and then runs what that paint queued: the hide of a
// window whose hidden flag is set has run by the time this returns.
void TestLexibellDlg::PaintAndRunWhatItQueued()
{
    // A hidden window gets no paint, so the wait below would run out; this says why in plain
    // words.
    QVERIFY(m_dlg->isVisible());
    PaintCounter paints(m_dlg.get());
    m_dlg->update();
    QTRY_VERIFY(paints.count > 0);
    // The filter sees the paint event just before the window handles it in the same call, so once
    // the count is seen to rise, the paint has finished and its queued call is posted. Sending the
    // posted MetaCall events delivers that call now instead of at some later turn of the event
    // loop.
    QCoreApplication::sendPostedEvents(m_dlg.get(), QEvent::MetaCall);
}

using namespace transitions;

// Brings a fresh window into the starting state a row names. Equal minimum and maximum of 30
// minutes make the delay exact, so transitions() can compare the period. States not named in the
// switch are reached by Start() alone. A failed check returns from this function only, so the
// caller has to look at currentTestFailed().
void TestLexibellDlg::DriveTo(int from)
{
    WriteSettings("30", "30", "30");
    if (from == StartUpNoConnection || from == FromStoppedNoConnection) {
        // A folder in the word file's place: SQLite cannot open it.
        QVERIFY(QDir(m_home->path()).mkdir(QString::fromLatin1(kWordBaseFileName)));
        Start();
        return;
    }
    // Leaving the words out still gives a working connection: the window finds a word file without
    // words, which is a different case from the folder above, where there is no connection at all.
    const bool empty = from == StartUpEmptyStore || from == FromWaitingEmptyStore;
    if (!empty)
        AddWords(kThreeWords);
    Start();
    switch (from) {
    case FromStoppedByTrainer:
        OpenTrainer();
        break;
    case FromAsking:
    case FromCounting:
    case FromAskingTimerRunning:
    case FromCountingTimerRunning:
    case FromCountingTimerRunningEmptyStore:
    case FromAskingTimerRunningEmptyStore:
        // Each of these states begins with a question on screen, and the rest is added in a fixed
        // order: a wrong answer starts the countdown, then confirmed settings start the reminder
        // timer under the shown window, then the words are deleted. The deletion comes last
        // because a question can be drawn and answered only while there are words.
        QVERIFY(m_timers->Expire(kReminder));
        QVERIFY(m_dlg->m_quiz.m_nRightIndex >= 0 && m_dlg->m_quiz.m_nRightIndex <= 2);
        // Adding 1 modulo 3 picks a wrong button whatever was drawn: a right index of 2 gives 0,
        // IDC_ANSWER1. The wrong answer is used because it leaves the right button enabled and the
        // answered flag set, which the rows look at later.
        if (from == FromCounting || from == FromCountingTimerRunning || from == FromCountingTimerRunningEmptyStore)
            Click(kAnswerIds[(m_dlg->m_quiz.m_nRightIndex + 1) % 3]);
        if (from == FromAskingTimerRunning || from == FromCountingTimerRunning
            || from == FromCountingTimerRunningEmptyStore || from == FromAskingTimerRunningEmptyStore)
            ApplySettingsInDialog(true);
        if (from == FromCountingTimerRunningEmptyStore || from == FromAskingTimerRunningEmptyStore)
            QVERIFY(ExecSql(m_dlg->m_db, QStringLiteral("DELETE FROM table_words")));
        break;
    default:
        break;
    }
}

// The rows of the schedule's own test (ScheduleTransitions.h): the window follows each of them.
void TestLexibellDlg::transitions_data()
{
    // The column holds the index of the row and not the row itself, so Row need not be made known
    // to Qt's type system. The row's name appears in the test output.
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        QTest::newRow(kRows[i].name) << int(i);
}

// Drives the window into the row's starting state, notes what it shows, lets one event happen and
// compares the result. The start counts in a row are totals since the window was made: they
// include the starts that DriveTo caused, so a change to its steps changes the numbers in the
// table.
void TestLexibellDlg::transitions()
{
    QFETCH(int, row);
    const Row& t = kRows[row];
    const int from = t.from;
    const int event = t.event;
    const State to = t.to;

    DriveTo(from);
    // A QVERIFY that fails inside DriveTo ends that function alone. Going on would judge a window
    // in the wrong state, and AnswerClick could index kAnswerIds with the -1 that stands for no
    // question.
    if (QTest::currentTestFailed())
        return;
    // Noted before the event, because several rows promise that a shown question, its buttons and
    // a running countdown are left alone.
    const int countdownBefore = m_dlg->Schedule()->Countdown();
    const QString questionBefore = m_dlg->GetDlgItemText(IDC_QUESTION);
    const int countdownStartsBefore = m_timers->StartCount(kCountdown);
    bool enabledBefore[3];
    for (int i = 0; i < 3; ++i)
        enabledBefore[i] = m_dlg->IsDlgItemEnabled(kAnswerIds[i]);

    switch (event) {
    case ReminderFires:
        QVERIFY(m_timers->Expire(kReminder));
        break;
    case CountdownStep:
        QVERIFY(m_timers->Expire(kCountdown));
        QCOMPARE(m_dlg->Schedule()->Countdown(), 9);
        QCOMPARE(m_dlg->GetDlgItemText(IDC_COUNTDOWN), QStringLiteral("9"));
        break;
    case CountdownToZero:
        // The countdown begins at 10, so ten expiries show 9 down to 0. The timer stops itself at
        // 0, and an eleventh Expire finds nothing running and returns false.
        for (int step = 9; step >= 0; --step) {
            QVERIFY(m_timers->Expire(kCountdown));
            QCOMPARE(m_dlg->GetDlgItemText(IDC_COUNTDOWN), QString::number(step));
        }
        QVERIFY(!m_timers->Expire(kCountdown));
        break;
    case AnswerClick:
        Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);
        break;
    case HideClick:
        Click(IDC_HIDE);
        break;
    case TrainerOpened:
        OpenTrainer();
        break;
    case TrainerClosed:
        // Starting states without a trainer get one first, so closing has something to close. That
        // opening stops the reminder timer as any other does, and the row's start counts cover
        // both steps.
        if (!ChildOf<CPlayDlg>(m_dlg.get()))
            OpenTrainer();
        CloseTrainer();
        break;
    case SettingsApplied:
        ApplySettingsInDialog(true);
        break;
    case AskNow:
        // Called directly and not through the tray menu. The flag is checked here, apart from the
        // state, because asking while a question is already up changes the flag but need not
        // change the state.
        m_dlg->AskNow();
        QVERIFY(m_dlg->IsAskedByUser());
        break;
    default:
        break;
    }

    CheckState(to);
    QCOMPARE(m_timers->IsRunning(kReminder), t.reminderRunning);
    // 30 minutes are 1,800,000 ms. With minimum and maximum equal there is no random part, so the
    // comparison can be exact.
    if (t.reminderRunning)
        QCOMPARE(m_timers->Period(kReminder), 30 * 60000);
    QCOMPARE(m_timers->StartCount(kReminder), t.reminderStarts);
    QCOMPARE(m_timers->StartCount(kCountdown), t.countdownStarts);

    // What particular rows promise beyond the state.
    if (event == ReminderFires && from == FromWaitingEmptyStore) {
        // With no words the window shows a message in place of a question, disables the three
        // buttons and starts counting down from 10 by itself, since there is no answer to wait
        // for. The keyboard focus stays on the text.
        QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("В базе нет слов."));
        for (int id : kAnswerIds)
            QVERIFY(!m_dlg->IsDlgItemEnabled(id));
        QCOMPARE(m_dlg->focusWidget(), m_dlg->GetDlgItem(IDC_QUESTION));
        QCOMPARE(m_dlg->GetDlgItemText(IDC_COUNTDOWN), QStringLiteral("10"));
    }
    if (event == ReminderFires
        && (from == FromCountingTimerRunningEmptyStore || from == FromAskingTimerRunningEmptyStore)) {
        // The words vanished while the window was up, so the next reminder turns the shown
        // question into the message. Unlike a new question during a running countdown, this starts
        // the countdown afresh: it is back at 10 and has one more start than before.
        QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("В базе нет слов."));
        QCOMPARE(m_dlg->Schedule()->Countdown(), 10);
        QCOMPARE(m_timers->StartCount(kCountdown), countdownStartsBefore + 1);
        for (int id : kAnswerIds)
            QVERIFY(!m_dlg->IsDlgItemEnabled(id));
    }
    if (event == ReminderFires && from == FromCountingTimerRunning) {
        // A new question; the running countdown, the buttons and the answered flag stay.
        QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(m_dlg->GetDlgItemText(IDC_QUESTION)));
        QCOMPARE(m_dlg->Schedule()->Countdown(), countdownBefore);
        QCOMPARE(m_timers->StartCount(kCountdown), countdownStartsBefore);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_dlg->IsDlgItemEnabled(kAnswerIds[i]), enabledBefore[i]);
        // The flag has to stay set: the right button may still be enabled from the wrong answer,
        // and a click on it would otherwise score the newly drawn word.
        QVERIFY(m_dlg->m_quiz.m_bAnswered);
    }
    if (event == ReminderFires && from == FromAskingTimerRunning)
        QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(m_dlg->GetDlgItemText(IDC_QUESTION)));
    if ((event == TrainerClosed || event == SettingsApplied || event == TrainerOpened || event == AskNow)
        && (from == FromAsking || from == FromCounting || from == FromAskingTimerRunning
            || from == FromCountingTimerRunning)) {
        // Opening or closing a trainer, applying settings and asking again all leave the question
        // on screen and the countdown where it was; no new word is drawn under the user's eyes.
        QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), questionBefore);
        QCOMPARE(m_dlg->Schedule()->Countdown(), countdownBefore);
    }
    if (to == Waiting && from == FromCounting) {
        // ResetQuiz: buttons enabled again, in the answer font, the answered flag cleared.
        QVERIFY(!m_dlg->m_quiz.m_bAnswered);
        for (int id : kAnswerIds) {
            QVERIFY(m_dlg->IsDlgItemEnabled(id));
            QCOMPARE(LineHeight(m_dlg->GetDlgItem(id)->font()), 14);
            QVERIFY(!m_dlg->GetDlgItem(id)->font().bold());
        }
    }
}

void TestLexibellDlg::startUp_data()
{
    QTest::addColumn<bool>("settingsFile");
    QTest::addColumn<bool>("connection");
    QTest::addColumn<qint64>("period"); // of timer 1; -1: not running

    QTest::newRow("no connection: no reminder timer") << true << false << qint64(-1);
    QTest::newRow("connection: reminder timer from the settings") << true << true << qint64(20 * 60000);
    QTest::newRow("no properties.ini: 0 minutes raised to the minimum") << false << true << qint64(10);
}

// Checks the window right after start-up, then lets the first reminder fire to see the quiz fonts.
// The timer runs with an empty word file too, which shows that start-up depends on the connection
// and not on there being words.
void TestLexibellDlg::startUp()
{
    QFETCH(bool, settingsFile);
    QFETCH(bool, connection);
    QFETCH(qint64, period);

    if (settingsFile)
        WriteSettings("20", "20", "15");
    if (!connection)
        QVERIFY(QDir(m_home->path()).mkdir(QString::fromLatin1(kWordBaseFileName)));
    Start();

    QCOMPARE(m_dlg->m_db != nullptr, connection);
    QCOMPARE(m_timers->Period(kReminder), period);
    QVERIFY(!m_timers->IsRunning(kCountdown));
    // Without a connection the path is the folder made above, so isFile() is false. With one,
    // start-up itself has created the file, as no words were added before.
    QCOMPARE(QFileInfo(WordFile()).isFile(), connection);
    QCOMPARE(m_dlg->m_nTAutoClose, settingsFile ? 15 : 0);
    QCOMPARE(m_dlg->m_quiz.m_nRightIndex, -1);
    QCOMPARE(m_dlg->Schedule()->Countdown(), -1);
    QVERIFY(!m_dlg->m_quiz.m_bAnswered);
    QVERIFY(m_dlg->m_bHidden);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexicoach"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_HIDE), QStringLiteral("Скрыть"));

    // The quiz fonts come with the first question; until then their controls are empty.
    for (int id : { IDC_QUESTION, IDC_COUNTDOWN, IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3 })
        QCOMPARE(m_dlg->GetDlgItemText(id), QString());
    // No reminder timer runs without a connection, so the rest, which begins by letting it fire,
    // does not apply.
    if (!connection)
        return;
    // The words arrive through another connection after the window has opened the file. The
    // reminder below still finds them, because it reads the words when it asks and not at
    // start-up.
    AddWords(kThreeWords);
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(!m_dlg->GetDlgItemText(IDC_QUESTION).isEmpty());
    const QFont question = m_dlg->GetDlgItem(IDC_QUESTION)->font();
    QVERIFY(question.bold());
    QCOMPARE(LineHeight(question), 20);
    QCOMPARE(LineHeight(m_dlg->GetDlgItem(IDC_COUNTDOWN)->font()), 20);
    for (int id : kAnswerIds) {
        QCOMPARE(LineHeight(m_dlg->GetDlgItem(id)->font()), 14);
        QVERIFY(!m_dlg->GetDlgItem(id)->font().bold());
    }
}

void TestLexibellDlg::wordsOfAFileWithoutListsFormAListNamedInTheInterfacesLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("speech");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locale");

    QTest::newRow("built-in texts, no pronunciation key")
        << QString() << QString() << QStringLiteral("Мои слова") << QStringLiteral("en");
    QTest::newRow("English, German words")
        << QStringLiteral("English") << QStringLiteral("de") << QStringLiteral("My words") << QStringLiteral("de");
}

// Start-up has to bring a file that holds nothing but the word table up to date: its words go into
// one list that is asked, named in the language of the interface and given the locale of the
// pronunciation setting. Without that setting the locale is "en". The words and their count are
// kept.
void TestLexibellDlg::wordsOfAFileWithoutListsFormAListNamedInTheInterfacesLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, speech);
    QFETCH(QString, name);
    QFETCH(QString, locale);

    WriteSettings("20", "20", "15", "0", language);
    if (!speech.isEmpty()) {
        QFile file(m_home->file(QStringLiteral("properties.ini")));
        // Appending keeps what WriteSettings wrote; the key falls into [Properties], the last
        // section in the file.
        QVERIFY(file.open(QIODevice::Append));
        file.write("SpeechLanguage=" + speech.toLatin1() + "\n");
    }
    if (!language.isEmpty()) {
        QVERIFY(CopyEnglishFile(m_home->path()));
    }
    // A word file of an older run: the word table alone.
    sqlite3* older = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(WordFile()).constData(), &older), SQLITE_OK);
    QCOMPARE(sqlite3_exec(older,
                 "CREATE TABLE table_words(id INTEGER PRIMARY KEY AUTOINCREMENT, Word TEXT, Meaning TEXT, "
                 "CountRight INTEGER);INSERT INTO table_words(Word,Meaning,CountRight) VALUES('a','б',2),('c','д',0)",
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before Start(), so the window meets the file as an earlier run would have left it,
    // with no other connection on it.
    sqlite3_close(older);
    Start();

    const std::vector<WordList> lists = WordLists(m_dlg->m_db);
    QCOMPARE(lists.size(), size_t(1));
    QCOMPARE(lists[0].name, name);
    QCOMPARE(lists[0].wordLocale, locale);
    QCOMPARE(lists[0].words, qint64(2));
    QVERIFY(lists[0].asked);
}

void TestLexibellDlg::startUpLoadsTheLanguageBeforeTheStore()
{
    // A word file that is no database makes the table statement fail: its message must already
    // speak the chosen language, so the language is loaded before the store is opened.
    WriteSettings("5", "5", "10", "0", "Deutsch");
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Lang")));
    // Three texts are enough to see that the file is in use at three points: 1 is the window
    // title, 8 the Hide button and 39 the message about the table.
    WriteFile(
        m_home->file(QStringLiteral("Lang/Deutsch.lng")), "[Translations]\n1=Lexi DE\n8=Weg\n39=Tabelle geht nicht\n");
    // SQLite reads the header late: opening such a file succeeds, and the first statement fails
    // because the 4096 bytes are no database. A folder in the file's place fails earlier, at the
    // opening, and brings no message.
    WriteFile(WordFile(), QByteArray(4096, 'x'));
    Start();
    QCOMPARE(m_messages, QStringList { QStringLiteral("Tabelle geht nicht") });
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexi DE"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_HIDE), QStringLiteral("Weg"));
    QCOMPARE(m_dlg->m_nTimerMin, 5);
}

void TestLexibellDlg::startUpGoesOnAfterTheMessageIsAnswered_data()
{
    QTest::addColumn<bool>("windowGoesFirst");
    QTest::newRow("answered") << false;
    QTest::newRow("the window goes before the answer") << true;
}

void TestLexibellDlg::startUpGoesOnAfterTheMessageIsAnswered()
{
    QFETCH(bool, windowGoesFirst);

    // With 0 minutes the first reminder is due at once: it must not come up under the box.
    WriteSettings("0", "0", "0");
    WriteFile(WordFile(), QByteArray(4096, 'x'));
    // Holds the box open: the answerer stores the finish callback and returns, and start-up goes
    // on only when the test calls answer(). Start() can still return meanwhile, since the window
    // hides without waiting for the answer.
    std::function<void()> answer;
    platform::SetMessageBoxAnswerer(
        [this, &answer](platform::MessageKind, const QString& text, std::function<void(bool)> finish) {
            m_messages << text;
            answer = [finish = std::move(finish)] { finish(true); };
        });
    Start();
    QCOMPARE(m_messages, QStringList { BuiltInText(UiText::TableNotCreated) });
    QVERIFY(answer);
    QVERIFY(m_dlg->m_db);
    QCOMPARE(m_timers->StartCount(kReminder), 0);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexibell")); // the template's, not yet UI text 1

    if (windowGoesFirst) {
        // The callback outlives the window that asked. Calling it must do nothing then; going on
        // with start-up would work on a destroyed window.
        m_dlg.reset();
        answer(); // nothing left to go on with
        return;
    }
    answer();
    QVERIFY(m_timers->IsRunning(kReminder));
    // 0 minutes are raised to the smallest period of 10 ms, so a reminder set to 0 still runs on a
    // timer and does not fire from within start-up.
    QCOMPARE(m_timers->Period(kReminder), 10);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexicoach"));
    QCOMPARE(m_dlg->Schedule()->Countdown(), -1);
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
}

void TestLexibellDlg::quizFontIsTheLargestSizeWhoseLineFits_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bold");
    // The three heights of the quiz, and others whose search starts far from the boundary, on
    // either side of it, or at the smallest size.
    for (const int height : { 20, 14, 18, 1, 11, 26, 37, 52 }) {
        QTest::addRow("%d bold", height) << height << true;
        QTest::addRow("%d", height) << height << false;
    }
}

// Compares MakeQuizFont with a plain search. The wanted height counts in pixels at 96 dpi and is
// scaled to the screen: 20 stays 20 at 96 dpi and becomes 30 at 144 dpi. The font must have the
// largest size, in steps of a quarter pixel, whose line height is no more than that.
void TestLexibellDlg::quizFontIsTheLargestSizeWhoseLineFits()
{
    QFETCH(int, height);
    QFETCH(bool, bold);
    const QFont font = MakeQuizFont(height, bold);
    QCOMPARE(font.bold(), bold);
    // Every quarter pixel up to four times the line, looked at one by one.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const int line = qMax(1, qRound(height * dpi / 96.0));
    QFont probe(font);
    int largest = 1;
    for (int quarterPixels = 1; quarterPixels <= 4 * line; ++quarterPixels) {
        // Quarter pixels to points: 50 quarters are 12.5 pixels, and at 96 dpi 12.5 * 72 / 96 =
        // 9.375 points. The loop does not stop at the first size that is too tall; it keeps the
        // last one that fits, so it does not rely on the heights growing evenly.
        probe.setPointSizeF(quarterPixels / 4.0 * 72.0 / dpi);
        if (QFontMetrics(probe).height() <= line)
            largest = quarterPixels;
    }
    // Turns points back into quarter pixels, 9.375 giving 50 again at 96 dpi. Rounding takes out
    // what floating point adds, so whole numbers are compared.
    QCOMPARE(qRound(font.pointSizeF() * dpi / 72.0 * 4), largest);
}

// The window sits in the lower right corner of the work area, frame included, stays on top and has
// no close button. Sizes are compared through MapDialogRect because the layout is given in dialog
// units, whose size in pixels depends on the font.
void TestLexibellDlg::startUpPlacesTheWindowAndHidesIt()
{
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(m_dlg->frameGeometry().bottomRight(), area.bottomRight());
    QCOMPARE(m_dlg->size(), m_dlg->MapDialogRect(0, 0, 141, 135).size());
    QVERIFY(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowCloseButtonHint));
    // The program's icon, in every size it ships.
    QCOMPARE(m_dlg->windowIcon().cacheKey(), AppIcon().cacheKey());
    QCOMPARE(m_dlg->windowIcon().availableSizes().size(), 6);
    // Control rectangles in dialog units: position, then width and height.
    struct Place {
        int id, x, y, cx, cy;
    };
    for (const Place& c : { Place { IDC_QUESTION, 6, 7, 128, 31 }, Place { IDC_ANSWER1, 6, 41, 128, 18 },
             Place { IDC_ANSWER2, 6, 66, 128, 18 }, Place { IDC_ANSWER3, 6, 90, 128, 18 },
             Place { IDC_HIDE, 9, 113, 63, 14 }, Place { IDC_COUNTDOWN, 78, 113, 56, 14 } })
        QCOMPARE(m_dlg->GetDlgItem(c.id)->geometry(), m_dlg->MapDialogRect(c.x, c.y, c.cx, c.cy));

    // Shown by the reminder, it stays where it was placed.
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->frameGeometry().bottomRight(), area.bottomRight());
    // A reminder that comes by the clock must not take the keyboard from the program the user is
    // typing in.
    QVERIFY(m_dlg->testAttribute(Qt::WA_ShowWithoutActivating));
}

// The countdown has ten steps, and a step is a tenth of the closing time cut down to whole
// seconds: 45 s give 45 / 10 = 4 s. 15 s give steps of 1 s, so the window closes after 10 s and
// not 15. 0 s would give a period of 0, which is raised to 10 ms.
void TestLexibellDlg::countdownStepsAndPeriod_data()
{
    QTest::addColumn<QString>("autoClose");
    QTest::addColumn<qint64>("period");

    QTest::newRow("10 s: steps of 1 s") << "10" << qint64(1000);
    QTest::newRow("15 s: steps of 1 s, 10 s in all") << "15" << qint64(1000);
    QTest::newRow("45 s: steps of 4 s") << "45" << qint64(4000);
    QTest::newRow("60 s: steps of 6 s") << "60" << qint64(6000);
    QTest::newRow("0 s: the minimum period") << "0" << qint64(10);
}

void TestLexibellDlg::countdownStepsAndPeriod()
{
    QFETCH(QString, autoClose);
    QFETCH(qint64, period);

    WriteSettings("5", "5", autoClose);
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);
    QCOMPARE(m_timers->Period(kCountdown), period);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_COUNTDOWN), QStringLiteral("10"));
    // Stops at 1 on purpose: up to there the window has to stay visible, and the step to 0 is
    // taken apart below, since it also stops the timer and hides the window.
    for (int step = 9; step > 0; --step) {
        QVERIFY(m_timers->Expire(kCountdown));
        QCOMPARE(m_dlg->Schedule()->Countdown(), step);
        QVERIFY(m_dlg->isVisible());
    }
    QVERIFY(m_timers->Expire(kCountdown));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_COUNTDOWN), QStringLiteral("0"));
    QVERIFY(!m_timers->IsRunning(kCountdown));
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestLexibellDlg::answerOutcome_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("right");
    for (int clicked = 0; clicked < 3; ++clicked) {
        for (int right = 0; right < 3; ++right)
            QTest::addRow("clicked %d, right %d", kAnswerIds[clicked], kAnswerIds[right]) << clicked << right;
    }
}

// Tries the nine pairs of clicked and right button. For clicked 0 and right 2 the question is
// rewritten so that IDC_ANSWER3 holds the asked word; the click on IDC_ANSWER1 is then wrong, that
// word's score becomes -1 and the other two stay at 0.
void TestLexibellDlg::answerOutcome()
{
    QFETCH(int, clicked);
    QFETCH(int, right);

    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));

    // The drawn position depends on the clock; make the question say the button `right` holds
    // the asked word, whose id the update uses.
    const QString rightMeaning = m_dlg->GetDlgItemText(kAnswerIds[right]);
    QString askedWord;
    QString askedId;
    // A result row holds the word at 0, the meaning at 1 and the id at 2. The meaning on the
    // chosen button leads to the word and the id that the score update needs. Both fields below
    // have to be set together, or the verdict and the score would speak of different words.
    for (const ResultRow& row : m_dlg->m_quiz.m_result) {
        if (row.value(1) == rightMeaning) {
            askedWord = row.value(0);
            askedId = row.value(2);
        }
    }
    QVERIFY(!askedId.isEmpty());
    m_dlg->m_quiz.m_nRightIndex = right;
    m_dlg->m_quiz.m_strWordId = askedId;

    Click(kAnswerIds[clicked]);

    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), clicked == right ? kRight : kWrong);
    for (int i = 0; i < 3; ++i) {
        // After a wrong answer the right button alone stays enabled and is stressed in bold at
        // line height 18. After a right answer the three are disabled and keep the normal font of
        // height 14.
        const bool enabled = clicked != right && i == right;
        QCOMPARE(m_dlg->IsDlgItemEnabled(kAnswerIds[i]), enabled);
        const QFont font = m_dlg->GetDlgItem(kAnswerIds[i])->font();
        QCOMPARE(font.bold(), enabled);
        QCOMPARE(LineHeight(font), enabled ? 18 : 14);
    }
    // The flag is set by a wrong answer only. After a right one no button is enabled, so there is
    // no further click to guard against.
    QCOMPARE(m_dlg->m_quiz.m_bAnswered, clicked != right);
    QVERIFY(m_timers->IsRunning(kCountdown));

    const QMap<QString, int> scores = ReadScores(WordFile());
    QCOMPARE(scores.size(), 3);
    for (auto it = scores.begin(); it != scores.end(); ++it)
        QCOMPARE(it.value(), it.key() == askedWord ? (clicked == right ? 1 : -1) : 0);
}

// Only the first row names an existing word. 9 is a whole number, but the table ends at id 3. The
// others are not plain whole numbers, though a lenient conversion could read some of them as 2;
// the last would match any word if it were read as part of a condition.
void TestLexibellDlg::answerScoresOnlyAWholeNumberId_data()
{
    QTest::addColumn<QString>("wordId");
    QTest::addColumn<QString>("scored");
    QTest::newRow("id 2") << QStringLiteral("2") << QStringLiteral("кот");
    QTest::newRow("no word") << QStringLiteral("9") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("decimal point") << QStringLiteral("2.0") << QString();
    QTest::newRow("blank") << QStringLiteral(" 2") << QString();
    QTest::newRow("quoted condition") << QStringLiteral("2' OR '1'='1") << QString();
}

// The asked word's id is held as text; the answer scores the word it names, and a text that is
// no whole number names none: every score stays as it was.
void TestLexibellDlg::answerScoresOnlyAWholeNumberId()
{
    QFETCH(QString, wordId);
    QFETCH(QString, scored);

    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    // Replaced after the question was drawn, so the verdict and the score part ways: the verdict
    // goes by the position of the button and still says right, while the score goes by this text.
    m_dlg->m_quiz.m_strWordId = wordId;

    Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);

    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kRight);
    QVERIFY(m_timers->IsRunning(kCountdown));
    const QMap<QString, int> scores = ReadScores(WordFile());
    QCOMPARE(scores.size(), 3);
    // When no word is to be scored, scored is empty and equals none of the keys, so 0 is expected
    // throughout.
    for (auto it = scores.begin(); it != scores.end(); ++it)
        QCOMPARE(it.value(), it.key() == scored ? 1 : 0);
}

void TestLexibellDlg::answeredWindowIgnoresLaterClicks()
{
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    const int right = m_dlg->m_quiz.m_nRightIndex;
    Click(kAnswerIds[(right + 1) % 3]);
    // One step is taken before the second click so that a restart would show: a new countdown
    // would stand at 10, not at 9.
    QVERIFY(m_timers->Expire(kCountdown));
    const QMap<QString, int> afterWrong = ReadScores(WordFile());

    // The right button is still enabled; clicking it runs no second update and no new countdown.
    Click(kAnswerIds[right]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kWrong);
    QCOMPARE(m_dlg->Schedule()->Countdown(), 9);
    QCOMPARE(m_timers->StartCount(kCountdown), 1);
    QCOMPARE(ReadScores(WordFile()), afterWrong);
    QVERIFY(m_dlg->IsDlgItemEnabled(kAnswerIds[right]));

    // A second wrong answer takes the score below -1 after the next question.
    Click(IDC_HIDE);
    QTRY_VERIFY(!m_dlg->isVisible());
    QVERIFY(!m_dlg->m_quiz.m_bAnswered);
}

void TestLexibellDlg::anAnswerTheFileDoesNotKeepIsNamed_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("held by another program past the limit") << true;
    QTest::newRow("refused") << false;
}

// The verdict comes at once whatever the file does; an answer the file does not keep is named in a
// message, and nothing of it is in the file.
void TestLexibellDlg::anAnswerTheFileDoesNotKeepIsNamed()
{
    using namespace std::chrono_literals;
    QFETCH(bool, busy);
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    std::unique_ptr<WriteLock> lock;
    if (busy) {
        // Shortens the wait for a held file, so the test need not sit through the normal limit. It
        // has to be set before the answer, since the update triggered by it is what waits.
        m_dlg->m_db->SetBusyLimit(100ms);
        lock = std::make_unique<WriteLock>(WordFile());
        QVERIFY(lock->Held());
    } else {
        // query_only lets the connection read, so a question can still be drawn, but makes SQLite
        // refuse the update. Its error text is part of the expected message below.
        QCOMPARE(sqlite3_exec(m_dlg->m_db->Handle(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QVERIFY(m_timers->Expire(kReminder));
    // Taken before the click, as the message has to name the word and the verdict then stands
    // where the question was.
    const QString asked = m_dlg->m_quiz.Question().word;
    Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kRight);

    const QString named = QStringLiteral("ответ на слово «%1»").arg(asked);
    const QString message = busy
        ? BuiltInText(UiText::ChangesLostBusy).arg(named)
        : BuiltInText(UiText::ChangesLostRefused).arg(named, QStringLiteral("attempt to write a readonly database"));
    // Waited for, because the verdict may be on screen before the file has given up on the change.
    // Comparing the whole list also shows that there is one message and no second.
    QTRY_COMPARE(m_messages, QStringList { message });
    lock.reset();
    QCOMPARE(sqlite3_exec(m_dlg->m_db->Handle(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int score : ReadScores(WordFile()))
        QCOMPARE(score, 0);
}

void TestLexibellDlg::fewerWordsThanButtonsLeaveTheOthersAsTheyWere()
{
    WriteSettings("5", "5", "10");
    AddWords({ kThreeWords.first() });
    Start();

    // One word: position 0 holds its meaning; the other buttons keep their empty captions and stay
    // enabled, and a click on one counts as a wrong answer for the asked word.
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("дом"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_ANSWER1), QStringLiteral("house"));
    for (int id : { IDC_ANSWER2, IDC_ANSWER3 }) {
        QCOMPARE(m_dlg->GetDlgItemText(id), QString());
        QVERIFY(m_dlg->IsDlgItemEnabled(id));
    }
    Click(IDC_ANSWER3);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kWrong);
    QCOMPARE(ReadScores(WordFile()).value(QStringLiteral("дом")), -1);
    Click(IDC_HIDE);

    // Three words, then one again: the buttons beyond it keep the meanings of the earlier question.
    for (const Word& w : kThreeWords.mid(1))
        QVERIFY(AddTestWord(m_dlg->m_db, w.word, w.meaning));
    QVERIFY(m_timers->Expire(kReminder));
    QStringList earlier;
    for (int id : kAnswerIds)
        earlier << m_dlg->GetDlgItemText(id);
    // The positions are drawn at random, so the captions are compared sorted. The unsorted list is
    // kept for the end, where the second and third button must still show the same texts in the
    // same places.
    QStringList sorted = earlier;
    sorted.sort();
    QCOMPARE(sorted, (QStringList { "cat", "forest", "house" }));
    Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);
    Click(IDC_HIDE);
    QVERIFY(ExecSql(m_dlg->m_db, QStringLiteral("DELETE FROM table_words WHERE id > 1")));
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("дом"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_ANSWER1), QStringLiteral("house"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_ANSWER2), earlier[1]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_ANSWER3), earlier[2]);
}

void TestLexibellDlg::keysNeitherAnswerNorClose()
{
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);

    // A key typed for another program must not answer: the keyboard lands on the question text.
    QWidget* focus = m_dlg->focusWidget();
    QCOMPARE(focus, m_dlg->GetDlgItem(IDC_QUESTION));
    for (Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape })
        QTest::keyClick(focus, key);
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    QTest::keyClick(m_dlg.get(), Qt::Key_Return);
    // The dialog refuses to close, so close() returns false. Without that a window manager's close
    // command would end a question unanswered.
    QVERIFY(!m_dlg->close());

    // A hide would be queued and run after a paint. One paint is forced, so that the check of the
    // visible window cannot pass merely because the hide has not run yet.
    PaintAndRunWhatItQueued();
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), asked);
    QVERIFY(!m_timers->IsRunning(kCountdown));
    for (int score : ReadScores(WordFile()))
        QCOMPARE(score, 0);
}

// A question the user asked for (the tray's left click, `lexibell --ask-now`) takes the keyboard:
// 1, 2 and 3 answer the buttons in their order (the keypad's too), Esc hides it unanswered.
void TestLexibellDlg::askedForQuestionTakesTheKeyboard_data()
{
    // The keypad sends the same key codes with a modifier added, so the row with the modifier
    // shows that it is not taken for a different key.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::newRow("1") << int(Qt::Key_1) << false;
    QTest::newRow("2") << int(Qt::Key_2) << false;
    QTest::newRow("3") << int(Qt::Key_3) << false;
    QTest::newRow("keypad 3") << int(Qt::Key_3) << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
}

// The right button is drawn at random, so a digit row may turn out right or wrong; the
// expectations are worked out from the position instead of being fixed in the row. Esc takes a
// separate path: back to Waiting with no score changed.
void TestLexibellDlg::askedForQuestionTakesTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    WriteSettings("30", "30", "10");
    AddWords(kThreeWords);
    Start();
    m_dlg->AskNow();
    CheckState(Asking);
    QVERIFY(m_dlg->IsAskedByUser());
    // Shown to be activated (the offscreen platform activates every window it shows; the test of
    // the focus on a real display is TestReminderFocus).
    QVERIFY(!m_dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    // Space and Enter still answer nothing: the keyboard is on the question text.
    QCOMPARE(m_dlg->focusWidget(), m_dlg->GetDlgItem(IDC_QUESTION));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);
    const int right = m_dlg->m_quiz.m_nRightIndex;

    QTest::keyClick(m_dlg->focusWidget(), Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    const QMap<QString, int> scores = ReadScores(WordFile());
    if (key == Qt::Key_Escape) {
        CheckState(Waiting);
        QVERIFY(!m_dlg->IsAskedByUser());
        for (int score : scores)
            QCOMPARE(score, 0);
        return;
    }
    // The digit keys follow one another in Qt's enumeration, so the difference is the position:
    // Key_3 gives 2, the third button.
    const int position = key - Qt::Key_1;
    CheckState(Counting);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), position == right ? kRight : kWrong);
    QCOMPARE(scores.value(asked), position == right ? 1 : -1);
    // After a wrong answer only the right button is left, and its key changes nothing more.
    QTest::keyClick(m_dlg->focusWidget(), Qt::Key(Qt::Key_1 + right));
    QCOMPARE(ReadScores(WordFile()).value(asked), position == right ? 1 : -1);
    // Esc hides the verdict as Hide does.
    QTest::keyClick(m_dlg->focusWidget(), Qt::Key_Escape);
    CheckState(Waiting);
}

// A timed reminder after one the user asked for is timed again: it takes no keyboard, and the keys
// answer nothing.
void TestLexibellDlg::timedReminderAfterAnAskedOneTakesNoKeyboard()
{
    WriteSettings("30", "30", "10");
    AddWords(kThreeWords);
    Start();
    m_dlg->AskNow();
    QVERIFY(!m_dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    QTest::keyClick(m_dlg->focusWidget(), Qt::Key_Escape);
    CheckState(Waiting);

    // The asked flag and the activation attribute are left over from the question before, and this
    // showing has to set both back. If either stayed, a reminder coming by itself would take the
    // keyboard or read digits as answers.
    QVERIFY(m_timers->Expire(kReminder));
    CheckState(Asking);
    QVERIFY(!m_dlg->IsAskedByUser());
    QVERIFY(m_dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(m_dlg->focusWidget(), m_dlg->GetDlgItem(IDC_QUESTION));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);
    for (Qt::Key key : { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Escape })
        QTest::keyClick(m_dlg->focusWidget(), key);
    CheckState(Asking);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), asked);
    for (int score : ReadScores(WordFile()))
        QCOMPARE(score, 0);
}

// Asked for while a timed reminder is up: that question stays (no new one is drawn), and since the
// user asked, it takes the keyboard.
void TestLexibellDlg::askNowLeavesAShownReminderAndHandsItTheKeyboard()
{
    WriteSettings("30", "30", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);
    // The id is compared along with the text, since the score goes by the id; a redraw that
    // happened to hit the same word would not be told apart, but one that hit another would.
    const QString wordId = m_dlg->m_quiz.m_strWordId;
    QVERIFY(!m_dlg->IsAskedByUser());

    m_dlg->AskNow();
    CheckState(Asking);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), asked);
    QCOMPARE(m_dlg->m_quiz.m_strWordId, wordId);
    QVERIFY(m_dlg->IsAskedByUser());
    QVERIFY(!m_dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    // The key for the right button: a right index of 2 gives Key_3.
    QTest::keyClick(m_dlg->focusWidget(), Qt::Key(Qt::Key_1 + m_dlg->m_quiz.m_nRightIndex));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kRight);
    QCOMPARE(ReadScores(WordFile()).value(asked), 1);
}

void TestLexibellDlg::trayAsksNowFromItsMenuNotFromAClick_data()
{
    QTest::addColumn<int>("reason"); // a click on the icon; -1: the menu's Ask now
    QTest::addColumn<bool>("asks");
    QTest::newRow("menu item") << -1 << true;
    QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

// The tray is declared available before Start(), so that there is an icon to click although the
// test platform has none. A click is imitated by emitting the icon's signal with its reason, and
// -1, which is no reason Qt uses, stands for the menu item.
void TestLexibellDlg::trayAsksNowFromItsMenuNotFromAClick()
{
    QFETCH(int, reason);
    QFETCH(bool, asks);
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    WriteSettings("30", "30", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_dlg->Tray()->Icon());
    if (reason < 0)
        Command(ID_ASK_NOW);
    else
        emit m_dlg->Tray()->Icon()->activated(QSystemTrayIcon::ActivationReason(reason));
    CheckState(asks ? Asking : Waiting);
    QCOMPARE(m_dlg->IsAskedByUser(), asks);
}

void TestLexibellDlg::askNowBeforeStartUpHasFinishedAsksOnceItHas()
{
    WriteSettings("30", "30", "10");
    WriteFile(WordFile(), QByteArray(4096, 'x'));
    std::function<void()> answer;
    platform::SetMessageBoxAnswerer([&answer](platform::MessageKind, const QString&, std::function<void(bool)> finish) {
        answer = [finish = std::move(finish)] { finish(true); };
    });
    Start();
    QVERIFY(answer);
    // Start-up is still waiting for the message to be answered, so the wish is kept and nothing
    // shows. Once answer() has run it is carried out, with the asked flag set as for a question
    // asked later.
    m_dlg->AskNow();
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_timers->StartCount(kCountdown), 0);

    answer();
    // Nothing can be asked from a file that is no word file: the message and its countdown.
    CheckState(Counting);
    QVERIFY(m_dlg->IsAskedByUser());
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("В базе нет слов."));
}

// Follows one reminder from the timer to the next question and on to the closing of the window,
// and checks the word file along the way.
void TestLexibellDlg::roadOfOneReminder()
{
    WriteSettings("5", "5", "20");
    AddWords(kThreeWords);
    Start();
    QCOMPARE(m_timers->Period(kReminder), 5 * 60000);

    // 1. Timer 1 fires: the window shows with a question and the timer stops.
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(m_dlg->isVisible());
    QVERIFY(!m_dlg->m_bHidden);
    QVERIFY(!m_timers->IsRunning(kReminder));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);
    QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(asked));
    const int right = m_dlg->m_quiz.m_nRightIndex;
    const QString rightMeaning = m_dlg->GetDlgItemText(kAnswerIds[right]);
    for (const Word& w : kThreeWords) {
        if (w.word == asked)
            QCOMPARE(rightMeaning, w.meaning);
    }

    // 2. A wrong answer: verdict, the right button emphasised, score -1 in the file.
    Click(kAnswerIds[(right + 2) % 3]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kWrong);
    QVERIFY(m_dlg->GetDlgItem(kAnswerIds[right])->font().bold());
    QCOMPARE(ReadScores(WordFile()).value(asked), -1);

    // 3. The countdown: 10 steps of 2 s, then the window hides and timer 1 runs again.
    QCOMPARE(m_timers->Period(kCountdown), 2000);
    for (int step = 0; step < 10; ++step)
        QVERIFY(m_timers->Expire(kCountdown));
    QTRY_VERIFY(!m_dlg->isVisible());
    QVERIFY(m_timers->IsRunning(kReminder));
    QCOMPARE(m_timers->Period(kReminder), 5 * 60000);
    // One start came from start-up and one from the hiding; the timer does not run while the
    // question is on screen.
    QCOMPARE(m_timers->StartCount(kReminder), 2);

    // 4. Once hidden, the word file alone holds the change: a copy without its log reads it.
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath(QStringLiteral("copy.dtb"));
    // Copies the main file without its -wal file. A score that still stood in the log would be
    // missing from the copy and read as 0, so this passes only if the log was written back when
    // the window hid.
    QVERIFY(QFile::copy(WordFile(), copy));
    QCOMPARE(ReadScores(copy).value(asked), -1);

    // 5. The next reminder asks again with every button enabled.
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(m_dlg->isVisible());
    for (int id : kAnswerIds)
        QVERIFY(m_dlg->IsDlgItemEnabled(id));

    // 6. The window closes the connection when it goes: the log is folded in and removed.
    m_dlg.reset();
    QVERIFY(!QFile::exists(WordFile() + QStringLiteral("-wal")));
}

// The keys are appended to the settings: Direction=1 swaps question and answers, LearningMode=1
// turns on spaced repetition. Without them both are off.
void TestLexibellDlg::askedEitherWayInEitherMode_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("spaced");

    QTest::newRow("word to meaning, random words") << QByteArray() << false << false;
    QTest::newRow("meaning to word, random words") << QByteArray("Direction=1\n") << true << false;
    QTest::newRow("word to meaning, spaced repetition") << QByteArray("LearningMode=1\n") << false << true;
    QTest::newRow("meaning to word, spaced repetition") << QByteArray("LearningMode=1\nDirection=1\n") << true << true;
}

// Asked the other way round, the reminder shows a meaning and the buttons show words; the verdict
// and the score are the same. Spaced repetition asks the first new word and puts it in box 1.
void TestLexibellDlg::askedEitherWayInEitherMode()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, reversed);
    QFETCH(bool, spaced);
    WriteSettings("5", "5", "10");
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(keys);
    // Closed before Start(), so the appended keys have left the buffer and the window reads them.
    ini.close();
    AddWords(kThreeWords);
    Start();

    QVERIFY(m_timers->Expire(kReminder));
    const QString asked = m_dlg->GetDlgItemText(IDC_QUESTION);
    QStringList shown;
    for (int id : kAnswerIds)
        shown << m_dlg->GetDlgItemText(id);
    const int right = m_dlg->m_quiz.m_nRightIndex;
    const Word* word = nullptr;
    // Finds the pair behind the question by the side that was asked. With "house" on screen and
    // the direction reversed this is the pair of "дом", which must then be on the right button.
    // The pointer stays valid because it points into the constant list.
    for (const Word& w : kThreeWords) {
        if ((reversed ? w.meaning : w.word) == asked)
            word = &w;
    }
    QVERIFY2(word, qPrintable(asked));
    if (spaced)
        QCOMPARE(word->word, QStringLiteral("дом"));
    QCOMPARE(shown.at(right), reversed ? word->word : word->meaning);
    shown.sort();
    QCOMPARE(shown, reversed ? (QStringList { "дом", "кот", "лес" }) : (QStringList { "cat", "forest", "house" }));

    Click(kAnswerIds[right]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), kRight);
    QCOMPARE(ReadScores(WordFile()).value(word->word), 1);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(WordFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The join gives a line per word that has a box. Random words leave the progress table empty
    // but present, so preparing the statement succeeds in both modes; spaced repetition gives
    // "дом:1".
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT w.Word, p.Box FROM table_progress p JOIN table_words w ON w.id = p.WordId",
                 -1, &stmt, nullptr),
        SQLITE_OK);
    QStringList boxes;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        boxes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + u':'
                + QString::number(sqlite3_column_int(stmt, 1));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QCOMPARE(boxes, spaced ? QStringList { QStringLiteral("дом:1") } : QStringList {});
}

// The learning group of the further settings, confirmed: the next reminder asks the new way.
void TestLexibellDlg::learningSettingsApplyFromTheNextQuestion()
{
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(m_dlg->GetDlgItemText(IDC_QUESTION)));

    Command(ID_SETTINGS);
    CPropertiesDlg* settings = ChildOf<CPropertiesDlg>(m_dlg.get());
    QVERIFY(settings);
    // The further settings take effect with their own OK: the record already holds the new values
    // below, and cancelling the outer dialog afterwards does not take them back.
    QTest::mouseClick(settings->GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    FurtherSettingsDlg* further = settings->FurtherSettings();
    QVERIFY(further);
    auto* direction = further->findChild<QComboBox*>(QStringLiteral("direction"));
    auto* mode = further->findChild<QComboBox*>(QStringLiteral("learningMode"));
    QVERIFY(direction && mode);
    QCOMPARE(direction->currentIndex(), 0);
    QCOMPARE(mode->currentIndex(), 0);
    direction->setCurrentIndex(1);
    mode->setCurrentIndex(1);
    QTest::mouseClick(further->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(!settings->FurtherSettings());
    QCOMPARE(m_dlg->Record().m_nDirection, 1);
    QCOMPARE(m_dlg->Record().m_nLearningMode, 1);
    QTest::mouseClick(settings->GetDlgItem(IDCANCEL), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CPropertiesDlg>(m_dlg.get()));

    // The question on screen stays as it was; the next one is a meaning, of the first new word.
    QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(m_dlg->GetDlgItemText(IDC_QUESTION)));
    // Finishes the old question first. The new direction and mode apply when a word is drawn, so
    // it takes another reminder to see them.
    Click(kAnswerIds[m_dlg->m_quiz.m_nRightIndex]);
    Click(IDC_HIDE);
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), QStringLiteral("house"));
    QCOMPARE(m_dlg->m_quiz.Mode(), LearningMode::SpacedRepetition);
}

void TestLexibellDlg::trayMenuFollowsTheLanguage()
{
    // A desktop with a tray, which the offscreen platform does not have.
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    WriteSettings("5", "5", "10");
    Start();
    // Flattens the menu into pairs of command id and text. Separators come out as 0 with an empty
    // text, and the pause item as 0 with its own text, followed by the items of its submenu.
    // aboutToShow is emitted first, as at a real opening.
    auto menuTexts = [this] {
        emit m_dlg->Tray()->Menu()->aboutToShow();
        // The items, those of the pause submenu after its own.
        QList<QPair<int, QString>> items;
        for (QAction* action : m_dlg->Tray()->Menu()->actions()) {
            items << qMakePair(action->data().toInt(), action->text());
            if (action->menu()) {
                for (QAction* sub : action->menu()->actions())
                    items << qMakePair(sub->data().toInt(), sub->text());
            }
        }
        return items;
    };
    using Items = QList<QPair<int, QString>>;
    QCOMPARE(menuTexts(),
        (Items { { ID_TRAINER, "Тренажер" }, { ID_WORDEDITOR, "Редактор слов" }, { ID_SETTINGS, "Настройки" },
            { ID_HELP, "Помощь" }, { ID_ABOUT, "О программе" }, { ID_STATISTICS, "Статистика" }, { 0, "" },
            { ID_ASK_NOW, "Спросить сейчас" }, { 0, "Пауза" }, { ID_PAUSE_HOUR, "На 1 час" },
            { ID_PAUSE_MORNING, "До завтрашнего утра" }, { ID_RESUME, "Продолжить" }, { ID_QUIT, "Выход" } }));

    // English chosen in the settings dialog, with a language file for it.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Lang")));
    // Has to exist before the settings are confirmed, since that is when the language is loaded.
    // It holds a text for each item compared below; the differing title shows that the window is
    // relabelled too.
    WriteFile(m_home->file(QStringLiteral("Lang/English.lng")),
        "[Translations]\n1=Lexicoach EN\n2=Trainer\n3=Word editor\n4=Settings\n5=About\n8=Hide\n42=Help\n"
        "85=Statistics\n104=Pause reminders\n105=For 1 hour\n106=Until tomorrow morning\n107=Resume\n108=Quit\n116=Ask "
        "now\n");
    WriteSettings("5", "5", "10", "0", "English");
    ApplySettingsInDialog(true);

    QCOMPARE(menuTexts(),
        (Items { { ID_TRAINER, "Trainer" }, { ID_WORDEDITOR, "Word editor" }, { ID_SETTINGS, "Settings" },
            { ID_HELP, "Help" }, { ID_ABOUT, "About" }, { ID_STATISTICS, "Statistics" }, { 0, "" },
            { ID_ASK_NOW, "Ask now" }, { 0, "Pause reminders" }, { ID_PAUSE_HOUR, "For 1 hour" },
            { ID_PAUSE_MORNING, "Until tomorrow morning" }, { ID_RESUME, "Resume" }, { ID_QUIT, "Quit" } }));
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexicoach EN"));
    QCOMPARE(m_dlg->GetDlgItemText(IDC_HIDE), QStringLiteral("Hide"));
    // The icon keeps its tooltip's first line, whatever the language, and carries the rebuilt menu.
    QSystemTrayIcon* tray = m_dlg->Tray()->Icon();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip().section(u'\n', 0, 0), QStringLiteral("Lexicoach"));
    // The menu is built anew for the new language, and the icon has to be given the new one;
    // otherwise a right click would open the former.
    QCOMPARE(tray->contextMenu(), m_dlg->Tray()->Menu());
}

void TestLexibellDlg::settingsCancelledChangeNothing()
{
    WriteSettings("5", "5", "10");
    Start();
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Lang")));
    WriteFile(m_home->file(QStringLiteral("Lang/English.lng")), "[Translations]\n1=Lexicoach EN\n");
    // The file now differs from what the window has read, so an accidental reload would show in
    // the minutes or in the title. After Cancel the timer has not been restarted either: one
    // start, with the 5 minutes from before.
    WriteSettings("30", "30", "10", "0", "English");
    ApplySettingsInDialog(false);
    QCOMPARE(m_timers->StartCount(kReminder), 1);
    QCOMPARE(m_timers->Period(kReminder), 5 * 60000);
    QCOMPARE(m_dlg->m_nTimerMin, 5);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Lexicoach"));
}

void TestLexibellDlg::settingsConfirmedScheduleFromTheNewValues()
{
    WriteSettings("5", "5", "10");
    Start();
    QCOMPARE(m_timers->Period(kReminder), 5 * 60000);

    Command(ID_SETTINGS);
    CPropertiesDlg* settings = ChildOf<CPropertiesDlg>(m_dlg.get());
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    const std::pair<int, QString> choices[]
        = { { IDC_TIMER_MIN, QStringLiteral("10") }, { IDC_TIMER_MAX, QStringLiteral("30") } };
    for (const auto& [id, text] : choices) {
        auto* combo = settings->Item<QComboBox>(id);
        QVERIFY(combo);
        // The entry is looked up by its text, so the test does not depend on the order of the
        // list.
        const int index = combo->findText(text);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
    }
    QTest::mouseClick(settings->GetDlgItem(IDOK), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CPropertiesDlg>(m_dlg.get()));

    QCOMPARE(m_dlg->m_nTimerMin, 10);
    QCOMPARE(m_dlg->m_nTimerMax, 30);
    // The reminder restarted once more, with a delay drawn from 10 to 30 minutes, not from 5 to 5.
    QCOMPARE(m_timers->StartCount(kReminder), 2);
    QVERIFY(m_timers->IsRunning(kReminder));
    const qint64 period = m_timers->Period(kReminder);
    // The delay is the minimum plus a random number of whole minutes below the difference: from 10
    // to 30 that is 10 + 0 up to 10 + 19, so 29 is the largest and 30 itself is not drawn.
    QVERIFY2(period >= 10 * 60000 && period <= 29 * 60000, qPrintable(QString::number(period)));
    QVERIFY(period % 60000 == 0);
}

void TestLexibellDlg::furtherSettingsConfirmedRereadTheRecord_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("a key written") << true;
    QTest::newRow("nothing written") << false;
}

void TestLexibellDlg::furtherSettingsConfirmedRereadTheRecord()
{
    QFETCH(bool, change);

    WriteSettings("5", "5", "10", "3");
    Start();
    Command(ID_SETTINGS);
    CPropertiesDlg* settings = ChildOf<CPropertiesDlg>(m_dlg.get());
    QVERIFY(settings);
    // A group on a key of the test's own, which no user sees.
    static constexpr NumberSetting kTestNumber { { "Test", "Number" }, 7, 1, 10 };
    settings->SetFurtherSettingsGroups({ [](const CTextTable&, QWidget* parent) {
        auto* group = new SettingsGroupBox(QStringLiteral("test"), parent);
        group->AddNumber(kTestNumber, QStringLiteral("number"));
        return group;
    } });
    // Another program changed the file meanwhile: the record shows when it was read again.
    WriteSettings("5", "5", "10", "8");

    QTest::mouseClick(settings->GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    FurtherSettingsDlg* further = settings->FurtherSettings();
    QVERIFY(further);
    if (change)
        further->findChild<QSpinBox*>()->setValue(2);
    QTest::mouseClick(further->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(!settings->FurtherSettings());

    // Read again only when a key was written; the reminder timer runs on as it was.
    QCOMPARE(m_dlg->m_nNotShow, change ? 8 : 3);
    QCOMPARE(m_timers->StartCount(kReminder), 1);
    QVERIFY(settings->isVisible());
    QTest::mouseClick(settings->GetDlgItem(IDCANCEL), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CPropertiesDlg>(m_dlg.get()));
    QCOMPARE(m_timers->StartCount(kReminder), 1);
}

void TestLexibellDlg::menuOpensOneMoreWindowEachTime()
{
    WriteSettings("5", "5", "10");
    AddWords(kThreeWords);
    Start();

    Command(ID_WORDEDITOR);
    Command(ID_WORDEDITOR);
    const QList<CWorkWord*> editors = ChildrenOf<CWorkWord>(m_dlg.get());
    QCOMPARE(editors.size(), 2);
    for (CWorkWord* editor : editors)
        QVERIFY(editor->isVisible());

    // Two trainers: each opening stops timer 1, each Close starts it again.
    Command(ID_TRAINER);
    Command(ID_TRAINER);
    const QList<CPlayDlg*> trainers = ChildrenOf<CPlayDlg>(m_dlg.get());
    QCOMPARE(trainers.size(), 2);
    QVERIFY(!m_timers->IsRunning(kReminder));
    // Closing one of the two trainers is enough to start the timer again, although the other is
    // still open. That is the second start, after the one at start-up.
    QTest::mouseClick(trainers.first()->GetDlgItem(IDCANCEL), Qt::LeftButton);
    QVERIFY(m_timers->IsRunning(kReminder));
    QCOMPARE(m_timers->StartCount(kReminder), 2);
    QTRY_COMPARE(ChildrenOf<CPlayDlg>(m_dlg.get()).size(), 1);

    // The windows go before the connection closes with the reminder window.
    m_dlg.reset();
    QVERIFY(!QFile::exists(WordFile() + QStringLiteral("-wal")));
}

// An address is passed on only if it begins with http or https. A path, a file address, a script
// or an empty text is shown in the box but a click on it opens nothing.
void TestLexibellDlg::aboutBox_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://lexibell.example.org/" << true;
    QTest::newRow("http") << "http://lexibell.example.org/words" << true;
    QTest::newRow("a program") << "/usr/bin/xterm" << false;
    QTest::newRow("a file address") << "file:///etc/passwd" << false;
    QTest::newRow("a script") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLexibellDlg::aboutBox()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);

    // The texts are loaded first and the address is put in afterwards, as loading would overwrite
    // it. The box is built on the text table alone; no reminder window is needed.
    m_texts->LoadLanguage();
    m_texts->m_strTexts[UiText::HomePage] = address;
    CAboutDlg about(*m_texts);
    about.Create();
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(about.GetDlgItemText(IDC_HOMEPAGE), QStringLiteral("Домашняя страница:\n\n") + address);

    QTest::mouseClick(about.GetDlgItem(IDC_HOMEPAGE), Qt::LeftButton);
    QCOMPARE(m_opened, opened ? QStringList { address } : QStringList {});
    QVERIFY(about.isVisible());

    QTest::mouseClick(about.GetDlgItem(IDOK), Qt::LeftButton);
    QTRY_VERIFY(!about.isVisible());
}

void TestLexibellDlg::aboutOpensFromTheMenuAndTheRightClick()
{
    WriteSettings("5", "5", "10");
    Start();

    // Each use of the menu item opens one more modeless box; each closes by itself.
    Command(ID_ABOUT);
    Command(ID_ABOUT);
    QList<CAboutDlg*> boxes = ChildrenOf<CAboutDlg>(m_dlg.get());
    QCOMPARE(boxes.size(), 2);
    for (CAboutDlg* box : boxes) {
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::NonModal);
    }
    QTest::keyClick(boxes.first(), Qt::Key_Escape);
    QTRY_COMPARE(ChildrenOf<CAboutDlg>(m_dlg.get()).size(), 1);
    QVERIFY(ChildOf<CAboutDlg>(m_dlg.get())->isVisible());
    QTest::mouseClick(ChildOf<CAboutDlg>(m_dlg.get())->GetDlgItem(IDOK), Qt::LeftButton);
    QTRY_COMPARE(ChildrenOf<CAboutDlg>(m_dlg.get()).size(), 0);

    // The right click on the shown window offers the About item, which opens a modal box.
    QVERIFY(m_timers->Expire(kReminder));
    // The event is built and sent by hand with a position inside the window, since the menu comes
    // from the context menu event and not from the mouse button itself.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), m_dlg->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_dlg.get(), &click);
    QMenu* menu = m_dlg->SystemMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("&About Lexibell..."));
    // Triggering an action in code does not close its menu as a click would, so it is hidden first
    // and does not stand open over the modal box.
    menu->hide();
    menu->actions().first()->trigger();
    CAboutDlg* modal = ChildOf<CAboutDlg>(m_dlg.get());
    QVERIFY(modal);
    QVERIFY(modal->isVisible());
    QVERIFY(modal->windowModality() != Qt::NonModal);
    QTest::mouseClick(modal->GetDlgItem(IDOK), Qt::LeftButton);
    QTRY_VERIFY(!ChildOf<CAboutDlg>(m_dlg.get()));
}

void TestLexibellDlg::aboutBoxFrameIsCentredInTheWorkArea()
{
    WriteSettings("5", "5", "10");
    Start();
    Command(ID_ABOUT);
    CAboutDlg* about = ChildOf<CAboutDlg>(m_dlg.get());
    QVERIFY(about);
    // The frame belongs to the window system and its size is known only once the window is really
    // on screen. Before that frameGeometry() may equal the inner geometry, which the check below
    // would reject.
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = about->frameGeometry();
    QVERIFY2(frame != about->geometry(), "the platform gives the window no frame");
    // Centred to the pixel: the space left and right, and above and below, differ by one at most.
    QVERIFY(qAbs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1);
    QVERIFY(qAbs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1);
}

// The choice is made each time the command is used: help.html is opened until a help.chm appears
// in the program folder, and then that one, without a restart. The list is emptied in between so
// that the second comparison sees the second call alone.
void TestLexibellDlg::helpOpensChmOrHtml()
{
    WriteSettings("5", "5", "10");
    Start();
    Command(ID_HELP);
    QCOMPARE(m_opened, QStringList { m_home->file(QStringLiteral("help.html")) });

    WriteFile(m_home->file(QStringLiteral("help.chm")), "ITSF");
    m_opened.clear();
    Command(ID_HELP);
    QCOMPARE(m_opened, QStringList { m_home->file(QStringLiteral("help.chm")) });
}

// Makes a main() that creates the application object and runs the private slots as tests. The
// class with Q_OBJECT is declared in a source file and not in a header, so its generated moc code
// has to be included after it.
QTEST_MAIN(TestLexibellDlg)
#include "TestLexibellDlg.moc"
