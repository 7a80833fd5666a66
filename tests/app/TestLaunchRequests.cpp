#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/DesktopReach.h"
#include "app/HomeDlg.h"
#include "app/LaunchRequest.h"
#include "app/ReminderSchedule.h"
#include "app/TodayWatch.h"
#include "app/TrayIcon.h"
#include "app/WindowOpener.h"
#include "editor/CWorkWord.h"
#include "platform/MessageBox.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"
#include "settings/Language.h"
#include "stats/StatisticsDlg.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <functional>
#include <memory>

// What a start of the program asks for, as the reminder window carries it out (the same windows the
// tray's items open); the home window standing in for a tray that is not there, or goes; its
// commands; and the tooltip's line about today.
namespace {

using Kind = LaunchRequest::Kind;
constexpr int kReminder = ReminderSchedule::kReminderTimerId;
constexpr int kCountdown = ReminderSchedule::kCountdownTimerId;

template <class T> T* VisibleChild(QObject* parent)
{
    for (QObject* child : parent->children()) {
        auto* window = dynamic_cast<T*>(child);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

// What is open besides the hidden reminder window, as names.
QStringList OpenWindows(CLexibellDlg& dlg)
{
    QStringList open;
    if (dlg.isVisible())
        open << QStringLiteral("reminder");
    if (dlg.Reach()->Home() && dlg.Reach()->Home()->isVisible())
        open << QStringLiteral("home");
    if (VisibleChild<CPlayDlg>(&dlg))
        open << QStringLiteral("trainer");
    if (VisibleChild<CWorkWord>(&dlg))
        open << QStringLiteral("editor");
    if (dlg.Windows()->Statistics() && dlg.Windows()->Statistics()->isVisible())
        open << QStringLiteral("statistics");
    if (VisibleChild<CPropertiesDlg>(&dlg))
        open << QStringLiteral("settings");
    return open;
}

} // namespace

class TestLaunchRequests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachRequestOpensWhatTheTrayOpens_data();
    void eachRequestOpensWhatTheTrayOpens();
    void requestsDuringStartUpComeOnceItHasFinished();
    void homeWindowStandsInForTheTray_data();
    void homeWindowStandsInForTheTray();
    void homeCommandsReachTheTraysSlots();
    void homeFollowsTheSettingsApplied();
    void tooltipSaysWhatIsDueAndAnsweredToday();

private:
    void WriteSettings(const QByteArray& more = {});
    void Start();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
};

void TestLaunchRequests::init()
{
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "cat", "dog", "house" })
        QVERIFY(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
    CloseDatabase(db);
    WriteSettings();
    platform::SetMessageBoxInterceptor([](platform::MessageKind, const QString&) { return true; });
}

void TestLaunchRequests::cleanup()
{
    m_dlg.reset();
    TrayIcon::SetTrayAvailableForTesting({});
    TrayIcon::SetLooksForTesting({});
    platform::SetMessageBoxInterceptor({});
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestLaunchRequests::WriteSettings(const QByteArray& more)
{
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=1\n" + more);
}

void TestLaunchRequests::Start()
{
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestLaunchRequests::eachRequestOpensWhatTheTrayOpens_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<int>("state");
    QTest::newRow("plain start") << int(Kind::Start) << QStringList {} << int(ReminderSchedule::Waiting);
    QTest::newRow("at login") << int(Kind::Autostart) << QStringList {} << int(ReminderSchedule::Waiting);
    QTest::newRow("ask now") << int(Kind::AskNow) << QStringList { "reminder" } << int(ReminderSchedule::Asking);
    QTest::newRow("home") << int(Kind::Home) << QStringList { "home" } << int(ReminderSchedule::Waiting);
    // A trainer stops the reminder timer, as the tray's item does.
    QTest::newRow("trainer") << int(Kind::Trainer) << QStringList { "trainer" } << int(ReminderSchedule::Stopped);
    QTest::newRow("editor") << int(Kind::WordEditor) << QStringList { "editor" } << int(ReminderSchedule::Waiting);
    QTest::newRow("statistics") << int(Kind::Statistics) << QStringList { "statistics" }
                                << int(ReminderSchedule::Waiting);
    QTest::newRow("settings") << int(Kind::Settings) << QStringList { "settings" } << int(ReminderSchedule::Waiting);
}

void TestLaunchRequests::eachRequestOpensWhatTheTrayOpens()
{
    QFETCH(int, kind);
    QFETCH(QStringList, open);
    QFETCH(int, state);
    Start();
    QCOMPARE(OpenWindows(*m_dlg), QStringList {});
    m_dlg->Reach()->Launch({ static_cast<Kind>(kind) });
    QTRY_COMPARE(OpenWindows(*m_dlg), open);
    QCOMPARE(int(m_dlg->Schedule()->GetState()), state);
    // A question asked for takes the keyboard, as from the tray.
    QCOMPARE(m_dlg->IsAskedByUser(), kind == int(Kind::AskNow));
}

// While the start-up message is up, what later starts ask for waits; it comes in the order asked
// once start-up has finished.
void TestLaunchRequests::requestsDuringStartUpComeOnceItHasFinished()
{
    QFile word(m_home->file(QString::fromLatin1(kWordBaseFileName)));
    QVERIFY(word.open(QIODevice::WriteOnly | QIODevice::Truncate));
    word.write(QByteArray(4096, 'x'));
    word.close();
    std::function<void()> answer;
    platform::SetMessageBoxAnswerer([&answer](platform::MessageKind, const QString&, std::function<void(bool)> finish) {
        answer = [finish = std::move(finish)] { finish(true); };
    });
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    QVERIFY(answer);
    m_dlg->Reach()->Launch({ Kind::Statistics });
    m_dlg->Reach()->Launch({ Kind::Home });
    QVERIFY(!m_dlg->Reach()->Home());
    QVERIFY(!m_dlg->Windows()->Statistics());
    answer();
    QTRY_VERIFY(m_dlg->Reach()->Home() && m_dlg->Reach()->Home()->isVisible());
    QVERIFY(m_dlg->Windows()->Statistics() && m_dlg->Windows()->Statistics()->isVisible());
    platform::SetMessageBoxAnswerer({});
}

void TestLaunchRequests::homeWindowStandsInForTheTray_data()
{
    QTest::addColumn<bool>("trayAtStart");
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<bool>("trayComesWhileLooking");
    QTest::addColumn<bool>("shownAtStart");
    QTest::addColumn<bool>("shownLater");

    QTest::newRow("no tray") << false << false << false << true << true;
    QTest::newRow("tray") << true << false << false << false << false;
    QTest::newRow("tray at login") << true << true << false << false << false;
    // At login the panel may start after the program: the home window waits for the first looks.
    QTest::newRow("no tray at login, none found") << false << true << false << false << true;
    QTest::newRow("no tray at login, one comes") << false << true << true << false << false;
}

void TestLaunchRequests::homeWindowStandsInForTheTray()
{
    QFETCH(bool, trayAtStart);
    QFETCH(bool, atLogin);
    QFETCH(bool, trayComesWhileLooking);
    QFETCH(bool, shownAtStart);
    QFETCH(bool, shownLater);
    bool tray = trayAtStart;
    TrayIcon::SetTrayAvailableForTesting([&tray] { return tray; });
    TrayIcon::SetLooksForTesting({ 3, 20, 20 });
    Start();
    m_dlg->Reach()->FollowTray(atLogin);
    const auto homeShown = [this] { return m_dlg->Reach()->Home() && m_dlg->Reach()->Home()->isVisible(); };
    QCOMPARE(homeShown(), shownAtStart);
    if (trayComesWhileLooking)
        tray = true;
    // The first looks are over.
    QTRY_VERIFY(!m_dlg->Tray()->StillLooking());
    QCOMPARE(homeShown(), shownLater);
    QCOMPARE(m_dlg->Tray()->Icon() != nullptr, tray);
}

// The home window's buttons reach what the tray's items reach; and once the tray goes, the home
// window comes up, and the icon again once a tray is back.
void TestLaunchRequests::homeCommandsReachTheTraysSlots()
{
    bool tray = true;
    TrayIcon::SetTrayAvailableForTesting([&tray] { return tray; });
    TrayIcon::SetLooksForTesting({ 3, 20, 20 });
    Start();
    m_dlg->Reach()->FollowTray(false);
    QVERIFY(!m_dlg->Reach()->Home());
    tray = false;
    QTRY_VERIFY(m_dlg->Reach()->Home() && m_dlg->Reach()->Home()->isVisible());
    QVERIFY(!m_dlg->Tray()->Icon());
    HomeDlg* home = m_dlg->Reach()->Home();

    QTest::mouseClick(home->Button(HomeDlg::Command::Trainer), Qt::LeftButton);
    QTRY_VERIFY(VisibleChild<CPlayDlg>(m_dlg.get()));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Stopped);
    VisibleChild<CPlayDlg>(m_dlg.get())->close();

    // The pause's menu, one hour: written, and shown in the home window as in the tray.
    QTest::mouseClick(home->Button(HomeDlg::Command::Pause), Qt::LeftButton);
    home->PauseMenu()->actions().at(0)->trigger();
    QVERIFY(CIniFile().ReadString(QStringLiteral("Properties"), QStringLiteral("PauseUntil")).toLongLong() > 0);
    QVERIFY(!m_dlg->Tray()->PauseText().isEmpty());
    QCOMPARE(home->PauseLabel()->text(), m_dlg->Tray()->PauseText());
    QCOMPARE(home->Button(HomeDlg::Command::Pause)->text(), QStringLiteral("Продолжить"));
    QTest::mouseClick(home->Button(HomeDlg::Command::Pause), Qt::LeftButton);
    QCOMPARE(CIniFile().ReadString(QStringLiteral("Properties"), QStringLiteral("PauseUntil")), QStringLiteral("0"));
    QCOMPARE(home->PauseLabel()->text(), QString());

    QTest::mouseClick(home->Button(HomeDlg::Command::AskNow), Qt::LeftButton);
    QTRY_VERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);

    // Closing hides it; the program runs on.
    home->close();
    QVERIFY(!home->isVisible());
    QCOMPARE(m_dlg->Reach()->Home(), home);

    tray = true;
    QTRY_VERIFY(m_dlg->Tray()->Icon());
    QVERIFY(!home->isVisible());
}

// Settings applied while the home window is open: it speaks the new language and counts by the new
// threshold at once.
void TestLaunchRequests::homeFollowsTheSettingsApplied()
{
    Start();
    m_dlg->Reach()->ShowHome();
    HomeDlg* home = m_dlg->Reach()->Home();
    QVERIFY(home && home->isVisible());
    QCOMPARE(home->DueLabel()->text(), QStringLiteral("К повторению сейчас: 3"));
    QVERIFY(CopyEnglishFile(m_home->path()));
    {
        CDatabase* db = nullptr;
        QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
        QVERIFY(ExecSql(db, QStringLiteral("UPDATE table_words SET CountRight = 2 WHERE Word = 'cat'")));
        CloseDatabase(db);
    }
    WriteSettings("Lang=English\n");
    m_dlg->Settings().Load();
    m_dlg->ApplySettings();
    QCOMPARE(home->Button(HomeDlg::Command::Trainer)->text(), QStringLiteral("Trainer"));
    QCOMPARE(home->DueLabel()->text(), QStringLiteral("Due now: 2"));
}

// The tooltip's second line: the words due now and today's reminder answers, gathered anew once an
// answered reminder has gone; an open home window gets the same figures.
void TestLaunchRequests::tooltipSaysWhatIsDueAndAnsweredToday()
{
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    Start();
    QSystemTrayIcon* icon = m_dlg->Tray()->Icon();
    QVERIFY(icon);
    QTRY_COMPARE(icon->toolTip(), QStringLiteral("Lexicoach\nК повторению: 3, ответов сегодня: 0"));
    m_dlg->Reach()->ShowHome();
    QCOMPARE(m_dlg->Reach()->Home()->DueLabel()->text(), QStringLiteral("К повторению сейчас: 3"));

    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(m_dlg->isVisible());
    QTest::mouseClick(m_dlg->GetDlgItem(m_dlg->GetAnswerButtonId(m_dlg->m_quiz.m_nRightIndex)), Qt::LeftButton);
    for (int step = 0; step < 10; ++step)
        QVERIFY(m_timers->Expire(kCountdown));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
    // The word answered has reached the threshold of 1: two are due now.
    QTRY_COMPARE(icon->toolTip(), QStringLiteral("Lexicoach\nК повторению: 2, ответов сегодня: 1"));
    QTRY_COMPARE(m_dlg->Reach()->Home()->DueLabel()->text(), QStringLiteral("К повторению сейчас: 2"));
    QCOMPARE(m_dlg->Reach()->Home()->AnswersLabel()->text(), QStringLiteral("Ответов: 1, верных: 1 (100%)"));
}

QTEST_MAIN(TestLaunchRequests)
#include "TestLaunchRequests.moc"
