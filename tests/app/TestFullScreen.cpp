/*
 * Drives the check for a full-screen active window, and the reminder that waits on it, over a live
 * X connection. The xcb helpers write window properties directly, and Window() supplies a real
 * widget to carry them. One test sets size, state and type row by row and compares
 * platform::ActiveWindowIsFullScreen() with the expected answer. The other runs the reminder
 * window with manual timers, so each expiry is one look at the screen. The active window is named
 * on the root, which outlives the test windows, so cleanup() has to clear it after each row.
 */
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "platform/FullScreen.h"
#include "platform/TimerHost.h"
#include "settings/Language.h"
#include "store/WordBase.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The full-screen check on an X server of the test's own (Xvfb, no window manager): the test plays
// the window manager's part and sets _NET_WM_STATE on its windows and _NET_ACTIVE_WINDOW on the root.
namespace {

// Borrows Qt's own connection, which must not be closed here. Under another platform plugin there
// is no such interface to call, which is why initTestCase() insists on xcb.
xcb_connection_t* Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name)
{
    xcb_connection_t* c = Connection();
    // The 0 asks the server to create an atom it does not know yet; a bare server may not have met
    // these names. The reply is allocated by xcb and has to be freed.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// Replaces the whole list, so nothing of an earlier call remains. An empty list leaves the
// property in place with no atoms in it.
void SetAtoms(xcb_window_t window, const char* property, const std::vector<const char*>& names)
{
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(Atom(name));
    xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, window, Atom(property), XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
    // xcb only queues requests; the flush sends them to the server.
    xcb_flush(Connection());
}

// What a window manager says when the window gets the keyboard; 0 for none.
void SetActive(xcb_window_t window)
{
    xcb_change_property(
        Connection(), XCB_PROP_MODE_REPLACE, Root(), Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(Connection());
}

enum class Size { Small, WholeScreen };

// A window of another program, as the test's X client.
std::unique_ptr<QWidget> Window(Size size)
{
    // Returns null when the window is not exposed in time. QVERIFY cannot stand here, since it
    // returns without a value, so the callers verify the pointer.
    auto window = std::make_unique<QWidget>();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->setGeometry(size == Size::WholeScreen ? screen : QRect(screen.topLeft() + QPoint(40, 40), QSize(200, 150)));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void activeWindow_data();
    void activeWindow();
    void reminderWaitsForAFullScreenWindow_data();
    void reminderWaitsForAFullScreenWindow();
};

void TestFullScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestFullScreen::cleanup()
{
    SetActive(XCB_WINDOW_NONE);
}

void TestFullScreen::activeWindow_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("state");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("fullScreen");

    const QStringList none;
    const int small = static_cast<int>(Size::Small);
    const int whole = static_cast<int>(Size::WholeScreen);
    // This window has both signs of full screen, the size and the state, and still must not count
    // because it is not the active one.
    QTest::newRow("no active window") << false << whole << QStringList { "_NET_WM_STATE_FULLSCREEN" } << false << false;
    QTest::newRow("ordinary window") << true << small << none << false << false;
    QTest::newRow("full-screen state") << true << small << QStringList { "_NET_WM_STATE_FULLSCREEN" } << false << true;
    // The full-screen atom stands second, so a check that read only the first atom would fail
    // here.
    QTest::newRow("full screen among other states")
        << true << small << QStringList { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN" } << false << true;
    QTest::newRow("maximized") << true << small
                               << QStringList { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }
                               << false << false;
    QTest::newRow("covers the screen") << true << whole << none << false << true;
    // Same size as the row above; the desktop type alone turns the answer to false.
    QTest::newRow("desktop background") << true << whole << none << true << false;
}

void TestFullScreen::activeWindow()
{
    QFETCH(bool, active);
    QFETCH(int, size);
    QFETCH(QStringList, state);
    QFETCH(bool, desktop);
    QFETCH(bool, fullScreen);

    std::unique_ptr<QWidget> window = Window(static_cast<Size>(size));
    QVERIFY(window);
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Owns the bytes that the pointers in `atoms` refer to, so it must live until SetAtoms() has
    // run.
    std::vector<QByteArray> names;
    for (const QString& atom : state)
        names.push_back(atom.toLatin1());
    std::vector<const char*> atoms;
    for (const QByteArray& name : names)
        atoms.push_back(name.constData());
    SetAtoms(id, "_NET_WM_STATE", atoms);
    if (desktop)
        SetAtoms(id, "_NET_WM_WINDOW_TYPE", { "_NET_WM_WINDOW_TYPE_DESKTOP" });
    SetActive(active ? id : static_cast<xcb_window_t>(XCB_WINDOW_NONE));
    QCOMPARE(platform::ActiveWindowIsFullScreen(), fullScreen);

    // A window manager may name a window that has gone meanwhile.
    window.reset();
    // For the active rows the root still names the destroyed window, so the check has to cope with
    // an id that no longer exists.
    QCOMPARE(platform::ActiveWindowIsFullScreen(), false);
}

void TestFullScreen::reminderWaitsForAFullScreenWindow_data()
{
    QTest::addColumn<bool>("hold");
    QTest::newRow("HoldWhenBusy on") << true;
    QTest::newRow("HoldWhenBusy missing") << false;
}

// A reminder that falls due over a full-screen window waits, looking again every 30 s (the timer
// seam stands in for the wait), and shows at the first look after the window has left full screen.
// Without HoldWhenBusy it shows at its moment, as it always did.
void TestFullScreen::reminderWaitsForAFullScreenWindow()
{
    QFETCH(bool, hold);
    TempHome home;
    QFile ini(home.file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Equal minimum and maximum leave nothing to chance in the delay. The second row omits the key
    // altogether, which tests the default.
    ini.write(QByteArray("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=0\n")
        + (hold ? "HoldWhenBusy=1\n" : ""));
    ini.close();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "cat", "dog", "house" })
        QVERIFY(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
    CloseDatabase(db);

    // Small on purpose: only the state makes it full screen, so removing the state later is enough
    // to end the hold.
    std::unique_ptr<QWidget> film = Window(Size::Small);
    QVERIFY(film);
    const auto id = static_cast<xcb_window_t>(film->winId());
    SetAtoms(id, "_NET_WM_STATE", { "_NET_WM_STATE_FULLSCREEN" });
    SetActive(id);

    CTextTable texts;
    // Declared before the dialog, which is given its address, so it is destroyed after it.
    platform::ManualTimerHost timers;
    auto dlg = std::make_unique<CLexibellDlg>(texts, &timers);
    dlg->Create();
    if (!dlg->isVisible())
        dlg->show();
    QTRY_VERIFY(!dlg->isVisible());
    ReminderSchedule* schedule = dlg->Schedule();
    constexpr int kReminder = ReminderSchedule::kReminderTimerId;

    QVERIFY(timers.Expire(kReminder));
    if (!hold) {
        QCOMPARE(schedule->GetState(), ReminderSchedule::Asking);
        QVERIFY(dlg->isVisible());
        return;
    }
    // Two rounds show that the hold repeats. Only the first round expires the timer; the second
    // leaves it running for the look after the film.
    for (int look = 0; look < 2; ++look) {
        QCOMPARE(schedule->HeldFor(), ReminderGate::Reason::FullScreen);
        QCOMPARE(timers.Period(kReminder), ReminderGate::kBusyRecheckMs);
        QCOMPARE(schedule->GetState(), ReminderSchedule::Waiting);
        QVERIFY(!dlg->isVisible());
        // No question has been drawn yet: the hold comes before the quiz.
        QCOMPARE(dlg->m_quiz.m_nRightIndex, -1);
        if (look == 0)
            QVERIFY(timers.Expire(kReminder));
    }

    // The film ends: the window leaves full screen and is an ordinary window again.
    SetAtoms(id, "_NET_WM_STATE", {});
    QVERIFY(timers.Expire(kReminder));
    QVERIFY(!schedule->IsHeld());
    QCOMPARE(schedule->GetState(), ReminderSchedule::Asking);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->m_quiz.m_nRightIndex >= 0);
    // The answer's countdown runs as usual.
    QTest::mouseClick(dlg->GetDlgItem(dlg->GetAnswerButtonId(dlg->m_quiz.m_nRightIndex)), Qt::LeftButton);
    QCOMPARE(schedule->GetState(), ReminderSchedule::Counting);
    // TAutoClose=10 spread over ten steps gives 1000 ms a step.
    QCOMPARE(timers.Period(ReminderSchedule::kCountdownTimerId), 1000);
}

QTEST_MAIN(TestFullScreen)
#include "TestFullScreen.moc"
