#include "support/TempHome.h"
#include "support/WordBaseFixture.h"
#include "support/TextFit.h"

#include "DialogTemplate.h"
#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/ListTable.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The index here is the answer position that m_nRightIndex counts in: 2 stands for
// IDC_PLAY_ANSWER3. Changing the order would make the tests click the wrong buttons.
constexpr int kAnswerIds[3] = { IDC_PLAY_ANSWER1, IDC_PLAY_ANSWER2, IDC_PLAY_ANSWER3 };

// One row for MakeStore. A score of 0 leaves the word as AddWord stored it, since AddTestWord runs
// its UPDATE for other scores only.
struct Word {
    QString word;
    QString meaning;
    int score;
};

} // namespace

// The reminder window is built but not initialised (no tray, no timers of its own running):
// the trainer needs only its connection, its reminder times and its reminder timer.
class TestPlayDlg : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of one,
    // so no row sees the store or the windows of another.
    void init();
    void cleanup();

    void opensWithTextsFontsAndAQuestion();
    void asksWordsAtOrAboveTheThreshold();
    void rightButtonHoldsTheAskedWordsMeaning();
    void answerOutcome_data();
    void answerOutcome();
    void clickOnRightButtonAfterWrongAnswerChangesNothing();
    void nextWaitsForAClickAndAsksAgain();
    void answersLeaveScoresUnchanged();
    void asksTheWayTheReminderAsks_data();
    void asksTheWayTheReminderAsks();
    void doesNotHideOnPaint();
    void closeStartsTheReminderTimer_data();
    void closeStartsTheReminderTimer();
    void closingOneOfTwoTrainersStartsTheReminderTimer();
    void noConnectionShowsNoQuestion();
    void textsFitTheirControls();
    void asksOnlyFromTheChosenList();
    void chooserFollowsTheListsOfTheFile();
    void chooserTextsFit();

private:
    void MakeStore(const QList<Word>& words);
    // Lists "en" (the first), "de" and "fr", three words each; a meaning names its list ("de:Hund").
    void MakeLists();
    // The user picks the list at this position of the chooser (0: all), by the keyboard.
    static void ChooseList(CPlayDlg* dlg, int position);
    // The lists of the question's meanings, in the order shown ("de", or "de,en" were they mixed).
    static QString ShownLists(CPlayDlg* dlg);
    QPointer<CPlayDlg> OpenTrainer();
    static void Click(CPlayDlg* dlg, int id) { QTest::mouseClick(dlg->GetDlgItem(id), Qt::LeftButton); }
    QList<int> Scores() const;

    // Holds the folder with the store file, so cleanup releases it last, after the connection is
    // closed.
    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    // m_main keeps a plain pointer to it, so it must outlive m_main.
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_main;
    // Shared with m_main but closed by cleanup, once m_main is gone.
    CDatabase* m_db = nullptr;
};

void TestPlayDlg::init()
{
    // Comes first: LEXIBELL_HOME must point at the new folder before the store is opened.
    m_home = std::make_unique<TempHome>();
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    m_timers = std::make_unique<platform::ManualTimerHost>();
    m_main = std::make_unique<CLexibellDlg>(m_texts, m_timers.get());
    // Equal bounds leave no choice of interval, so closeStartsTheReminderTimer can expect exactly
    // 7 minutes.
    m_main->m_nTimerMin = 7;
    m_main->m_nTimerMax = 7;
    m_main->m_nNotShow = 3;
}

// Tears down users before what they use: windows, then timers, connection and folder. It also runs
// after noConnectionShowsNoQuestion, where m_db is still null.
void TestPlayDlg::cleanup()
{
    m_main.reset(); // takes any trainer still open with it
    m_timers.reset();
    CloseDatabase(m_db);
    // One test object serves all the tests, so a closed connection must not stay behind for the
    // next.
    m_db = nullptr;
    m_home.reset();
}

void TestPlayDlg::MakeStore(const QList<Word>& words)
{
    // The callback runs for a start-up statement that failed. QFAIL then marks the test as failed
    // but returns from the callback only.
    QVERIFY(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("schema failed"); }));
    for (const Word& w : words)
        QVERIFY(AddTestWord(m_db, w.word, w.meaning, w.score));
    // The trainer reaches the store through the reminder window, so this is what gives it words to
    // ask.
    m_main->m_db = m_db;
}

void TestPlayDlg::MakeLists()
{
    MakeStore({});
    QVERIFY(RenameList(m_db, 1, QStringLiteral("en")));
    const qint64 de = CreateList(m_db, QStringLiteral("de")).value_or(0);
    const qint64 fr = CreateList(m_db, QStringLiteral("fr")).value_or(0);
    QCOMPARE(fr, 3);
    const std::pair<qint64, QStringList> words[] = { { 1, { "cat", "dog", "house" } },
        { de, { "Hund", "Katze", "Maus" } }, { fr, { "chat", "chien", "maison" } } };
    for (const auto& [list, names] : words) {
        const QString prefix = list == 1 ? "en:" : list == de ? "de:" : "fr:";
        for (const QString& word : names)
            QVERIFY(AddWordToList(m_db, list, word, prefix + word));
    }
}

void TestPlayDlg::ChooseList(CPlayDlg* dlg, int position)
{
    auto* chooser = dlg->Item<QComboBox>(IDC_PLAY_LIST);
    QVERIFY(chooser);
    QTest::keyClick(chooser, Qt::Key_Home);
    for (int i = 0; i < position; ++i)
        QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(chooser->currentIndex(), position);
}

QString TestPlayDlg::ShownLists(CPlayDlg* dlg)
{
    QStringList lists;
    for (int id : kAnswerIds)
        lists << dlg->GetDlgItemText(id).section(u':', 0, 0);
    lists.removeDuplicates();
    return lists.join(u',');
}

QPointer<CPlayDlg> TestPlayDlg::OpenTrainer()
{
    // As the tray command does: the reminder timer stops while a trainer is open.
    m_main->StopReminderTimer();
    // Not deleted here: the trainer releases itself when closed, and one still open goes with
    // m_main in cleanup.
    auto* dlg = new CPlayDlg(m_main.get());
    dlg->Create();
    dlg->show();
    // A window that is not exposed in time gives a warning only; the checks that follow still run.
    if (!QTest::qWaitForWindowExposed(dlg))
        qWarning("trainer not exposed");
    return dlg;
}

QList<int> TestPlayDlg::Scores() const
{
    ResultTable rows;
    QList<int> scores;
    // A failed query gives an empty list, which matches none of the expected lists and so fails
    // the calling test.
    if (QuerySql(m_db, QStringLiteral("SELECT CountRight FROM table_words ORDER BY id"), 1, rows))
        for (const ResultRow& row : rows)
            scores << row.value(0).toInt();
    return scores;
}

void TestPlayDlg::opensWithTextsFontsAndAQuestion()
{
    MakeStore({ { "дом", "house", 0 }, { "кот", "cat", 0 }, { "лес", "forest", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Тренажер"));
    QCOMPARE(dlg->GetDlgItemText(IDCANCEL), QStringLiteral("Закрыть"));
    QCOMPARE(dlg->GetDlgItemText(IDC_NEXT), QStringLiteral("Дальше>>"));

    const QFont question = dlg->GetDlgItem(IDC_PLAY_QUESTION)->font();
    QVERIFY(question.bold());
    QCOMPARE(LineHeight(question), 20);
    for (int id : kAnswerIds) {
        QVERIFY(dlg->IsDlgItemEnabled(id));
        QVERIFY(!dlg->GetDlgItem(id)->font().bold());
        QCOMPARE(LineHeight(dlg->GetDlgItem(id)->font()), 14);
    }
    QVERIFY(!dlg->IsDlgItemEnabled(IDC_NEXT));
    // Which word comes first is left to chance, so only its membership in the store is checked.
    QVERIFY(QStringList({ "дом", "кот", "лес" }).contains(dlg->GetDlgItemText(IDC_PLAY_QUESTION)));
    // Opening a trainer leaves the reminder timer stopped.
    QVERIFY(!m_timers->IsRunning(ReminderSchedule::kReminderTimerId));
    // A trainer runs no schedule of its own, and has no tray icon or window menu.
    QVERIFY(!dlg->Schedule());
    QVERIFY(!dlg->Tray());
    QVERIFY(!dlg->SystemMenu());
}

void TestPlayDlg::asksWordsAtOrAboveTheThreshold()
{
    // The reminder window would ask none of these (NotShow is 3).
    MakeStore({ { "alpha", "a", 3 }, { "beta", "b", 7 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QVERIFY(QStringList({ "alpha", "beta" }).contains(dlg->GetDlgItemText(IDC_PLAY_QUESTION)));
    QVERIFY(dlg->IsDlgItemEnabled(kAnswerIds[0]));
    // Two words fill only the first two positions, so a right index of 2 would name a button with
    // no word behind it.
    QCOMPARE(dlg->m_quiz.m_nRightIndex >= 0 && dlg->m_quiz.m_nRightIndex < 2, true);
}

void TestPlayDlg::rightButtonHoldsTheAskedWordsMeaning()
{
    // Each meaning is "m-" plus its word, so the expected answer follows from the question: "two"
    // needs "m-two".
    MakeStore({ { "one", "m-one", 0 }, { "two", "m-two", 0 }, { "three", "m-three", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    for (int round = 0; round < 3; ++round) {
        const QString asked = dlg->GetDlgItemText(IDC_PLAY_QUESTION);
        QVERIFY(dlg->m_quiz.m_nRightIndex >= 0 && dlg->m_quiz.m_nRightIndex < 3);
        QCOMPARE(dlg->GetDlgItemText(kAnswerIds[dlg->m_quiz.m_nRightIndex]), QStringLiteral("m-") + asked);
        QStringList shown;
        for (int id : kAnswerIds)
            shown << dlg->GetDlgItemText(id);
        // Sorted because the order on the buttons varies; the comparison then also shows that no
        // meaning appears twice.
        shown.sort();
        QCOMPARE(shown, (QStringList { "m-one", "m-three", "m-two" }));
        Click(dlg, kAnswerIds[dlg->m_quiz.m_nRightIndex]);
        QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), m_texts[UiText::RightAnswer]);
        Click(dlg, IDC_NEXT);
    }
}

void TestPlayDlg::answerOutcome_data()
{
    QTest::addColumn<int>("clicked"); // position 0 to 2
    QTest::addColumn<int>("right");

    // Crosses each clicked position with each right one, nine rows in all. The row names show
    // control ids, while the data holds positions.
    for (int clicked = 0; clicked < 3; ++clicked)
        for (int right = 0; right < 3; ++right)
            QTest::addRow("clicked %d right %d", kAnswerIds[clicked], kAnswerIds[right]) << clicked << right;
}

void TestPlayDlg::answerOutcome()
{
    QFETCH(int, clicked);
    QFETCH(int, right);

    MakeStore({ { "one", "m-one", 0 }, { "two", "m-two", 0 }, { "three", "m-three", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    // The drawn position depends on the clock; the answer handling only compares with it.
    dlg->m_quiz.m_nRightIndex = right;
    Click(dlg, kAnswerIds[clicked]);

    QVERIFY(dlg->IsDlgItemEnabled(IDC_NEXT));
    if (clicked == right) {
        QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), QStringLiteral("Ответ верный!!!!"));
        for (int id : kAnswerIds)
            QVERIFY2(!dlg->IsDlgItemEnabled(id), qPrintable(QString::number(id)));
        // The emphasis font is for pointing out a missed answer, so after a right one no button is
        // bold.
        for (int id : kAnswerIds)
            QVERIFY(!dlg->GetDlgItem(id)->font().bold());
    } else {
        QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), QStringLiteral("!!!! Ошибка !!!!"));
        // With position 0 clicked and 2 right, buttons 0 and 1 are disabled at line height 14, and
        // button 2 stays enabled, bold, at 18.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(dlg->IsDlgItemEnabled(kAnswerIds[i]), i == right);
            const QFont font = dlg->GetDlgItem(kAnswerIds[i])->font();
            QCOMPARE(font.bold(), i == right);
            QCOMPARE(LineHeight(font), i == right ? 18 : 14);
        }
    }
}

void TestPlayDlg::clickOnRightButtonAfterWrongAnswerChangesNothing()
{
    MakeStore({ { "one", "m-one", 1 }, { "two", "m-two", 2 }, { "three", "m-three", 3 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    dlg->m_quiz.m_nRightIndex = 1;
    Click(dlg, kAnswerIds[0]);
    // Set after a wrong answer; nextWaitsForAClickAndAsksAgain expects it to stay false after a
    // right one.
    QVERIFY(dlg->m_quiz.m_bAnswered);

    // The right button is still enabled here, so this click does reach the trainer and must not
    // turn the error into a right answer.
    Click(dlg, kAnswerIds[1]);
    QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), m_texts[UiText::WrongAnswer]);
    QVERIFY(dlg->IsDlgItemEnabled(IDC_NEXT));
    QVERIFY(!dlg->IsDlgItemEnabled(kAnswerIds[0]));
    QVERIFY(dlg->IsDlgItemEnabled(kAnswerIds[1]));
    QVERIFY(!dlg->IsDlgItemEnabled(kAnswerIds[2]));
    QCOMPARE(LineHeight(dlg->GetDlgItem(kAnswerIds[1])->font()), 18);
    // The scores differ from each other and from 0, so a raised, lowered or reset one would show.
    QCOMPARE(Scores(), (QList<int> { 1, 2, 3 }));
}

void TestPlayDlg::nextWaitsForAClickAndAsksAgain()
{
    MakeStore({ { "one", "m-one", 0 }, { "two", "m-two", 0 }, { "three", "m-three", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QVERIFY(!dlg->IsDlgItemEnabled(IDC_NEXT));
    Click(dlg, IDC_NEXT); // disabled: nothing happens
    QVERIFY(QStringList({ "one", "two", "three" }).contains(dlg->GetDlgItemText(IDC_PLAY_QUESTION)));

    // Fixes the right position at 2, which makes the click on position 0 a wrong answer.
    dlg->m_quiz.m_nRightIndex = 2;
    Click(dlg, kAnswerIds[0]);
    QVERIFY(dlg->IsDlgItemEnabled(IDC_NEXT));

    Click(dlg, IDC_NEXT);
    QVERIFY(!dlg->IsDlgItemEnabled(IDC_NEXT));
    // Next must clear the mark of the wrong answer, or the new question would count as already
    // answered.
    QVERIFY(!dlg->m_quiz.m_bAnswered);
    QVERIFY(QStringList({ "one", "two", "three" }).contains(dlg->GetDlgItemText(IDC_PLAY_QUESTION)));
    for (int id : kAnswerIds) {
        QVERIFY(dlg->IsDlgItemEnabled(id));
        QVERIFY(!dlg->GetDlgItem(id)->font().bold());
        QCOMPARE(LineHeight(dlg->GetDlgItem(id)->font()), 14);
    }

    // A right answer enables Next as well.
    Click(dlg, kAnswerIds[dlg->m_quiz.m_nRightIndex]);
    QVERIFY(dlg->IsDlgItemEnabled(IDC_NEXT));
    QVERIFY(!dlg->m_quiz.m_bAnswered);
}

void TestPlayDlg::answersLeaveScoresUnchanged()
{
    MakeStore({ { "one", "m-one", -2 }, { "two", "m-two", 0 }, { "three", "m-three", 5 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    for (int round = 0; round < 4; ++round) {
        const int right = dlg->m_quiz.m_nRightIndex;
        // Even rounds answer right and odd ones wrong; the remainder keeps the neighbour in range,
        // so a right index of 2 gives 0. The index is read anew each round because Next draws
        // another question.
        Click(dlg, kAnswerIds[round % 2 == 0 ? right : (right + 1) % 3]);
        Click(dlg, IDC_NEXT);
    }
    QCOMPARE(Scores(), (QList<int> { -2, 0, 5 }));
}

void TestPlayDlg::asksTheWayTheReminderAsks_data()
{
    // Word to meaning with the settings that init leaves is covered by
    // rightButtonHoldsTheAskedWordsMeaning, so it has no row here.
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("mode");
    QTest::newRow("meaning to word") << 1 << 0;
    QTest::newRow("meaning to word, spaced repetition") << 1 << 1;
    QTest::newRow("word to meaning, spaced repetition") << 0 << 1;
}

// The trainer asks in the reminder's direction; which words it asks stays its own, whatever the
// learning mode, and it scores nothing and moves no box.
void TestPlayDlg::asksTheWayTheReminderAsks()
{
    QFETCH(int, direction);
    QFETCH(int, mode);
    MakeStore({ { "one", "m-one", 0 }, { "two", "m-two", 9 }, { "three", "m-three", 5 } });
    m_main->Record().m_nDirection = direction;
    m_main->Record().m_nLearningMode = mode;
    QPointer<CPlayDlg> dlg = OpenTrainer();
    const QStringList words { "one", "two", "three" };
    QSet<QString> asked;
    for (int round = 0; round < 12; ++round) {
        const QString question = dlg->GetDlgItemText(IDC_PLAY_QUESTION);
        const QString word = direction == 1 ? question.mid(2) : question;
        QVERIFY2(words.contains(word), qPrintable(question));
        QVERIFY(direction != 1 || question.startsWith(QStringLiteral("m-")));
        asked << word;
        QStringList shown;
        for (int id : kAnswerIds)
            shown << dlg->GetDlgItemText(id);
        shown.sort();
        QCOMPARE(shown,
            direction == 1 ? (QStringList { "one", "three", "two" }) : (QStringList { "m-one", "m-three", "m-two" }));
        const int right = dlg->m_quiz.m_nRightIndex;
        QCOMPARE(dlg->GetDlgItemText(kAnswerIds[right]), direction == 1 ? word : QStringLiteral("m-") + word);
        Click(dlg, kAnswerIds[round % 2 == 0 ? right : (right + 1) % 3]);
        QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION),
            m_texts[round % 2 == 0 ? UiText::RightAnswer : UiText::WrongAnswer]);
        Click(dlg, IDC_NEXT);
    }
    QVERIFY(asked.size() > 1); // at random, over words above the threshold as well
    QCOMPARE(Scores(), (QList<int> { 0, 9, 5 }));
    ResultTable rows;
    QVERIFY(QuerySql(m_db, QStringLiteral("SELECT count(*) FROM table_progress"), 1, rows));
    QCOMPARE(rows.value(0).value(0), QStringLiteral("0"));
}

void TestPlayDlg::doesNotHideOnPaint()
{
    MakeStore({ { "one", "m-one", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    dlg->m_bHidden = true; // would hide the reminder window at its next paint
    // repaint paints at once, so a hiding call queued by the paint is already waiting when the
    // events are processed.
    dlg->repaint();
    // The reminder window hides through a queued call after its paint; let any such call run.
    QCoreApplication::processEvents();
    QVERIFY(dlg->isVisible());
}

void TestPlayDlg::closeStartsTheReminderTimer_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Close") << false;
    QTest::newRow("Enter (OK)") << true;
}

void TestPlayDlg::closeStartsTheReminderTimer()
{
    QFETCH(bool, byEnter);

    MakeStore({ { "one", "m-one", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QVERIFY(!m_timers->IsRunning(ReminderSchedule::kReminderTimerId));
    // The starts are counted because IsRunning alone could not tell one start from two.
    const int starts = m_timers->StartCount(ReminderSchedule::kReminderTimerId);

    if (byEnter) {
        // After a right answer no answer button can hold the focus.
        Click(dlg, kAnswerIds[dlg->m_quiz.m_nRightIndex]);
        // Puts the focus on the window itself, so that Return reaches the dialog and not a button.
        dlg->setFocus();
        QTest::keyClick(dlg.data(), Qt::Key_Return);
    } else {
        Click(dlg, IDCANCEL);
    }
    QCOMPARE(m_timers->StartCount(ReminderSchedule::kReminderTimerId), starts + 1);
    // 7 minutes of 60000 ms each, 420000 ms, from the equal bounds set in init.
    QCOMPARE(m_timers->Period(ReminderSchedule::kReminderTimerId), 7 * 60000);
    // The release may need the event loop, which QTRY_VERIFY runs while it waits.
    QTRY_VERIFY(dlg.isNull()); // the window is released
    QVERIFY(!m_timers->IsRunning(ReminderSchedule::kCountdownTimerId));
}

void TestPlayDlg::closingOneOfTwoTrainersStartsTheReminderTimer()
{
    MakeStore({ { "one", "m-one", 0 }, { "two", "m-two", 0 } });
    QPointer<CPlayDlg> first = OpenTrainer();
    QPointer<CPlayDlg> second = OpenTrainer();
    QVERIFY(!m_timers->IsRunning(ReminderSchedule::kReminderTimerId));

    // Closing one trainer is enough to start the timer, even while the other is still open.
    QTest::keyClick(first.data(), Qt::Key_Escape);
    QVERIFY(m_timers->IsRunning(ReminderSchedule::kReminderTimerId));
    QTRY_VERIFY(first.isNull());
    QVERIFY(second && second->isVisible());

    // The other trainer still works, and its Close starts the timer again.
    Click(second, kAnswerIds[second->m_quiz.m_nRightIndex]);
    QCOMPARE(second->GetDlgItemText(IDC_PLAY_QUESTION), m_texts[UiText::RightAnswer]);
    // Stopped again, so that the start counted below can only come from closing the second
    // trainer.
    m_main->StopReminderTimer();
    const int starts = m_timers->StartCount(ReminderSchedule::kReminderTimerId);
    Click(second, IDCANCEL);
    QCOMPARE(m_timers->StartCount(ReminderSchedule::kReminderTimerId), starts + 1);
    QVERIFY(m_timers->IsRunning(ReminderSchedule::kReminderTimerId));
}

void TestPlayDlg::noConnectionShowsNoQuestion()
{
    // MakeStore is left out on purpose; the reminder window has no connection to pass on.
    QVERIFY(!m_main->m_db);
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), QStringLiteral("В базе нет слов."));
    for (int id : kAnswerIds)
        QVERIFY(!dlg->IsDlgItemEnabled(id));
    QVERIFY(!dlg->IsDlgItemEnabled(IDC_NEXT));

    // Next stays out of reach, and Close still restarts the schedule.
    Click(dlg, IDC_NEXT);
    QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), QStringLiteral("В базе нет слов."));
    Click(dlg, IDCANCEL);
    QVERIFY(m_timers->IsRunning(ReminderSchedule::kReminderTimerId));
}

void TestPlayDlg::textsFitTheirControls()
{
    // Long words and meanings, two of them in several words, put the wrapping and the button
    // widths to the test.
    MakeStore({ { "ubiquitous", "вездесущий", 0 }, { "serendipity", "счастливая случайность", 0 },
        { "perseverance", "настойчивость, упорство", 0 } });
    QPointer<CPlayDlg> dlg = OpenTrainer();
    // Joined into one string so that a failure prints which controls are too small.
    QCOMPARE(CutTexts(*dlg).join(u','), QString());

    // Saves a picture of the window when the variable names a file; unset, the step is skipped and
    // the test is the same.
    const QString shot = qEnvironmentVariable("LEXIBELL_TRAINER_SHOT");
    if (!shot.isEmpty())
        QVERIFY(dlg->grab().save(shot));
    // After a wrong answer the right meaning stands in the larger emphasis font.
    Click(dlg, kAnswerIds[(dlg->m_quiz.m_nRightIndex + 1) % 3]);
    // Checked a second time because the larger bold font needs more width for the same meaning.
    QCOMPARE(CutTexts(*dlg).join(u','), QString());
    const QString wrongShot = qEnvironmentVariable("LEXIBELL_TRAINER_WRONG_SHOT");
    if (!wrongShot.isEmpty())
        QVERIFY(dlg->grab().save(wrongShot));
}

// The chooser below the controls of old: all lists at first, then one list, whose words alone are
// asked, each question's meanings from its word's list either way; scores stay as they were.
void TestPlayDlg::asksOnlyFromTheChosenList()
{
    MakeLists();
    QPointer<CPlayDlg> dlg = OpenTrainer();
    QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_LIST_LABEL), QStringLiteral("Список:"));
    auto* chooser = dlg->Item<QComboBox>(IDC_PLAY_LIST);
    QVERIFY(chooser && chooser->isVisible());
    QStringList items;
    for (int i = 0; i < chooser->count(); ++i)
        items << chooser->itemText(i);
    QCOMPARE(items, (QStringList { "Все списки", "en", "de", "fr" }));
    QCOMPARE(chooser->currentIndex(), 0);
    QCOMPARE(CutTexts(*dlg).join(u','), QString());

    const auto askAll = [&dlg](int rounds) {
        QSet<QString> shown;
        for (int round = 0; round < rounds; ++round) {
            shown << ShownLists(dlg);
            Click(dlg, kAnswerIds[dlg->m_quiz.m_nRightIndex]);
            Click(dlg, IDC_NEXT);
        }
        return shown;
    };
    QCOMPARE(askAll(60), (QSet<QString> { "en", "de", "fr" }));

    // A question of the chosen list comes at once, and only its words after it.
    ChooseList(dlg, 2);
    QCOMPARE(dlg->Lists().Chosen(), std::optional<qint64>(2));
    QVERIFY(!dlg->IsDlgItemEnabled(IDC_NEXT));
    // Drawn at random: in 60 rounds each of three words is missed with a chance of (2/3)^60, about 3e-11.
    QSet<QString> words;
    for (int round = 0; round < 60; ++round) {
        QCOMPARE(ShownLists(dlg), QStringLiteral("de"));
        words << dlg->GetDlgItemText(IDC_PLAY_QUESTION);
        Click(dlg, kAnswerIds[(dlg->m_quiz.m_nRightIndex + 1) % 3]);
        Click(dlg, IDC_NEXT);
    }
    QCOMPARE(words, (QSet<QString> { "Hund", "Katze", "Maus" }));

    ChooseList(dlg, 0);
    QCOMPARE(dlg->Lists().Chosen(), std::nullopt);
    QCOMPARE(askAll(60), (QSet<QString> { "en", "de", "fr" }));
    QCOMPARE(Scores(), (QList<int> { 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

// Lists made, renamed or deleted while the trainer is open show from its next question; the list
// chosen, once deleted, gives way to all lists. A file without lists offers all of them alone.
void TestPlayDlg::chooserFollowsTheListsOfTheFile()
{
    MakeLists();
    QPointer<CPlayDlg> dlg = OpenTrainer();
    auto* chooser = dlg->Item<QComboBox>(IDC_PLAY_LIST);
    ChooseList(dlg, 3);
    QVERIFY(RenameList(m_db, 3, QStringLiteral("Français")));
    const qint64 it = CreateList(m_db, QStringLiteral("it")).value_or(0);
    QVERIFY(AddWordToList(m_db, it, QStringLiteral("gatto"), QStringLiteral("it:gatto")));
    Click(dlg, kAnswerIds[0]);
    Click(dlg, IDC_NEXT);
    QStringList items;
    for (int i = 0; i < chooser->count(); ++i)
        items << chooser->itemText(i);
    QCOMPARE(items, (QStringList { "Все списки", "en", "de", "Français", "it" }));
    QCOMPARE(chooser->currentIndex(), 3);
    QCOMPARE(ShownLists(dlg), QStringLiteral("fr"));

    QVERIFY(DeleteList(m_db, 3));
    Click(dlg, kAnswerIds[0]);
    Click(dlg, IDC_NEXT);
    QCOMPARE(chooser->count(), 4);
    QCOMPARE(chooser->currentIndex(), 0);
    QCOMPARE(dlg->Lists().Chosen(), std::nullopt);
    QVERIFY(dlg->IsDlgItemEnabled(kAnswerIds[0]));

    // A list of one word, chosen alone, is asked with its one meaning: lists not chosen lend none.
    ChooseList(dlg, 3);
    QCOMPARE(dlg->GetDlgItemText(IDC_PLAY_QUESTION), QStringLiteral("gatto"));
    QCOMPARE(dlg->m_quiz.m_result.size(), 1);
    QCOMPARE(dlg->GetDlgItemText(kAnswerIds[dlg->m_quiz.m_nRightIndex]), QStringLiteral("it:gatto"));
}

// Lists as a learner keeps them, one of them chosen: the label, the list names and the words
// fit. LEXIBELL_TRAINER_LISTS_SHOT, when set, names the picture of it.
void TestPlayDlg::chooserTextsFit()
{
    MakeStore({});
    QVERIFY(RenameList(m_db, 1, QStringLiteral("English")));
    const qint64 de = CreateList(m_db, QStringLiteral("Deutsch"), QStringLiteral("de_DE")).value_or(0);
    QVERIFY(CreateList(m_db, QStringLiteral("Глава 3")));
    for (const auto& [word, meaning] : { std::pair("meadow", "луг"), std::pair("forest", "лес") })
        QVERIFY(AddWordToList(m_db, 1, QString::fromUtf8(word), QString::fromUtf8(meaning)));
    for (const auto& [word, meaning] : { std::pair("die Katze", "кошка"), std::pair("der Hund", "собака"),
             std::pair("die Maus", "мышь"), std::pair("der Schmetterling", "бабочка") })
        QVERIFY(AddWordToList(m_db, de, QString::fromUtf8(word), QString::fromUtf8(meaning)));
    QPointer<CPlayDlg> dlg = OpenTrainer();
    ChooseList(dlg, 2);
    QCOMPARE(dlg->Item<QComboBox>(IDC_PLAY_LIST)->currentText(), QStringLiteral("Deutsch"));
    QCOMPARE(CutTexts(*dlg).join(u','), QString());
    const QString shot = qEnvironmentVariable("LEXIBELL_TRAINER_LISTS_SHOT");
    if (!shot.isEmpty())
        QVERIFY(dlg->grab().save(shot));
}

// Supplies main with the application object that the windows need. The include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPlayDlg)
#include "TestPlayDlg.moc"
