#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/Reminder.h"
#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "store/WordBase.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>
#include <memory>

// The pause chosen in the tray and the quiet hours, in the reminder window: what is written, what the
// tray shows, and the due reminder held back and let go.
namespace {

constexpr int kReminder = ReminderSchedule::kReminderTimerId;

// Uses a new CIniFile each time, so the result comes from the settings and not from a value the
// window holds. A key without a value reads as an empty string, which the quiet hours test relies
// on.
QString Stored(const char* key)
{
    return CIniFile().ReadString(QStringLiteral("Properties"), QString::fromLatin1(key));
}

} // namespace

class TestReminderPause : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pauseFromTheTray_data();
    void pauseFromTheTray();
    void pauseInTheFileHoldsTheFirstReminder();
    void quietHoursSwitchedOffLetTheHeldReminderGo();

private:
    // The reminder as the application object makes it, on the test's timers, with the clock given
    // (empty: the real one) and without desktop probes.
    void Start(const QByteArray& moreSettings = {}, ReminderGate::Clock clock = {});
    // Triggers the tray menu's item, in a submenu or not.
    void Command(int id);
    // With LEXIBELL_TRAY_SHOTS (a folder), a picture of the tray menu with its pause submenu open.
    void Shot(const QString& name);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<Reminder> m_reminder;
    std::unique_ptr<CLexibellDlg> m_dlg;
};

// Creates everything but the window, because each test gives Start its own settings.
void TestReminderPause::init()
{
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    // Makes the tray count as available even on a machine or test display that has none.
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "cat", "dog", "house" })
        QVERIFY(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
    CloseDatabase(db);
}

void TestReminderPause::cleanup()
{
    m_dlg.reset();
    m_reminder.reset();
    m_settings.reset();
    TrayIcon::SetTrayAvailableForTesting({});
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestReminderPause::Start(const QByteArray& moreSettings, ReminderGate::Clock clock)
{
    // One reminder at a time on the timers: the one before lets go of them first.
    m_dlg.reset();
    m_reminder.reset();
    m_settings.reset();
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=0\n" + moreSettings);
    ini.close();
    m_settings = std::make_unique<SettingsStore>();
    m_reminder = std::make_unique<Reminder>(
        *m_settings, *m_timers, clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); });
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, *m_reminder);
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestReminderPause::Command(int id)
{
    QMenu* menu = m_dlg->Tray()->Menu();
    // Gives the menu the signal it would get on opening, without putting it on the screen.
    emit menu->aboutToShow();
    QList<QAction*> actions = menu->actions();
    // The list grows while it is walked: items A, P, B with a submenu under P become A, P, B, P1,
    // P2. Hence the index, as appending would invalidate iterators. An item without data reads as
    // 0, so ids must not be 0.
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->menu())
            actions += actions[i]->menu()->actions();
        if (actions[i]->data().toInt() == id) {
            // trigger() does nothing on a disabled action, so that is reported here instead of as
            // a puzzling failure later.
            QVERIFY(actions[i]->isEnabled());
            actions[i]->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu command %1").arg(id)));
}

// Does nothing unless the variable is set, so ordinary runs open no menus. Otherwise both menus
// are opened, grabbed separately and painted side by side.
void TestReminderPause::Shot(const QString& name)
{
    const QString folder = qEnvironmentVariable("LEXIBELL_TRAY_SHOTS");
    if (folder.isEmpty())
        return;
    QMenu* menu = m_dlg->Tray()->Menu();
    emit menu->aboutToShow();
    menu->popup(QPoint(0, 0));
    // Ends up as the last item that has a submenu.
    QAction* pauseItem = nullptr;
    for (QAction* action : menu->actions())
        pauseItem = action->menu() ? action : pauseItem;
    QVERIFY(pauseItem);
    QMenu* pause = pauseItem->menu();
    const QRect item = menu->actionGeometry(pauseItem);
    pause->popup(QPoint(menu->width(), item.top()));
    // Tall enough for whichever menu reaches lower. With a menu 200 high, the item at 120 and a
    // submenu 100 high, the height is max(200, 220) = 220.
    QPixmap picture(menu->width() + pause->sizeHint().width(),
        std::max(menu->sizeHint().height(), item.top() + pause->sizeHint().height()));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, menu->grab());
    painter.drawPixmap(menu->width(), item.top(), pause->grab());
    // Painting has to be finished before the picture is saved.
    painter.end();
    QVERIFY(picture.save(folder + u'/' + name));
    pause->hide();
    menu->hide();
}

void TestReminderPause::pauseFromTheTray_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("line");
    // Chosen on 10 May 2024 at 14:20 local time.
    QTest::newRow("for 1 hour") << ID_PAUSE_HOUR << static_cast<int>(PauseLength::OneHour)
                                << QDateTime(QDate(2024, 5, 10), QTime(15, 20))
                                << QStringLiteral("Напоминания приостановлены до 15:20");
    QTest::newRow("until tomorrow morning")
        << ID_PAUSE_MORNING << static_cast<int>(PauseLength::UntilMorning) << QDateTime(QDate(2024, 5, 11), QTime(8, 0))
        << QStringLiteral("Напоминания приостановлены до 08:00 завтра");
}

// A pause writes its end to PauseUntil and shows in the tray; a reminder that falls due meanwhile
// waits, drawing nothing; Resume writes the pause off and the held reminder shows at once.
void TestReminderPause::pauseFromTheTray()
{
    QFETCH(int, command);
    QFETCH(int, length);
    QFETCH(QDateTime, end);
    QFETCH(QString, line);
    Start({}, [] { return QDateTime(QDate(2024, 5, 10), QTime(14, 20)); });
    QSystemTrayIcon* icon = m_dlg->Tray()->Icon();
    QVERIFY(icon);
    // The line about today comes once its figures are gathered, a moment after start-up: the three
    // words are all asked (no threshold), none answered yet.
    const QString today = QStringLiteral("Lexicoach\nК повторению: 3, ответов сегодня: 0");
    QTRY_COMPARE(icon->toolTip(), today);

    Command(command);
    QCOMPARE(Stored("PauseUntil"), QString::number(end.toSecsSinceEpoch()));
    QCOMPARE(m_dlg->Record().m_nPauseUntil, end.toSecsSinceEpoch());
    // The pause's line below it.
    QCOMPARE(icon->toolTip(), today + u'\n' + line);
    QCOMPARE(m_dlg->Tray()->PauseText(), line);
    Shot(QStringLiteral("tray-paused-%1.png").arg(length));

    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->HeldFor(), ReminderGate::Reason::Paused);
    QCOMPARE(m_timers->Period(kReminder), ReminderGate::kLongestWaitMs);
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->m_quiz.m_nRightIndex, -1);

    Command(ID_RESUME);
    QCOMPARE(Stored("PauseUntil"), QStringLiteral("0"));
    QCOMPARE(icon->toolTip(), today);
    QCOMPARE(m_timers->Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
    QVERIFY(m_dlg->isVisible());
    QVERIFY(m_dlg->m_quiz.m_nRightIndex >= 0);
}

// A pause stored by an earlier run is in force from the start; one that is over is none.
void TestReminderPause::pauseInTheFileHoldsTheFirstReminder()
{
    // Ten minutes ahead is far beyond the length of the test, so the pause cannot run out during
    // it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Start("PauseUntil=" + QByteArray::number(now + 600) + "\n");
    QVERIFY(!m_dlg->Tray()->PauseText().isEmpty());
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->HeldFor(), ReminderGate::Reason::Paused);
    QVERIFY(!m_dlg->isVisible());
    // Assigning in Start would build the new window before destroying the old one, leaving two on
    // the same timers for a moment.
    m_dlg.reset();

    Start("PauseUntil=" + QByteArray::number(now - 1) + "\n");
    QVERIFY(m_dlg->Tray()->PauseText().isEmpty());
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
    // Resume has nothing to end, and the key is left as it is.
    QMenu* pause = nullptr;
    for (QAction* action : m_dlg->Tray()->Menu()->actions())
        pause = action->menu() ? action->menu() : pause;
    QVERIFY(pause);
    // Resume is the last entry of the pause submenu.
    QVERIFY(!pause->actions().last()->isEnabled());
}

// A reminder held by the quiet hours shows as soon as they are switched off in the further settings.
void TestReminderPause::quietHoursSwitchedOffLetTheHeldReminderGo()
{
    // An hour either way puts the present inside the range at any time of day. At 23:30 it is
    // 22:30 to 00:30, so the range may also cross midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray from = now.addSecs(-3600).toString(QStringLiteral("HH:mm")).toLatin1();
    const QByteArray to = now.addSecs(3600).toString(QStringLiteral("HH:mm")).toLatin1();
    Start("QuietFrom=" + from + "\nQuietTo=" + to + "\n");
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->HeldFor(), ReminderGate::Reason::QuietHours);
    QVERIFY(!m_dlg->isVisible());

    Command(ID_SETTINGS);
    CPropertiesDlg* settings = m_dlg->findChild<CPropertiesDlg*>();
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    QTest::mouseClick(settings->GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    FurtherSettingsDlg* further = settings->FurtherSettings();
    QVERIFY(further);
    auto* quiet = further->findChild<QCheckBox*>(QStringLiteral("quiet"));
    QVERIFY(quiet);
    // Ticked because the settings file holds quiet hours; the click below therefore switches them
    // off.
    QVERIFY(quiet->isChecked());
    QTest::mouseClick(quiet, Qt::LeftButton);
    QTest::mouseClick(further->OkButton(), Qt::LeftButton);
    // OK in the further settings takes effect by itself: the stored start is gone and the held
    // reminder is brought forward while the first dialog is still open.
    QCOMPARE(Stored("QuietFrom"), QString());
    QCOMPARE(m_timers->Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
    // Only closes the outer dialog; the reminder has already been shown by then.
    QTest::mouseClick(settings->GetDlgItem(IDCANCEL), Qt::LeftButton);
}

// The test class is defined in this source file, so its generated moc code is included at the end.
QTEST_MAIN(TestReminderPause)
#include "TestReminderPause.moc"
