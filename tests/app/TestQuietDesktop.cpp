#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "platform/DoNotDisturb.h"
#include "platform/TimerHost.h"
#include "settings/Language.h"
#include "store/WordBase.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Do not disturb as the desktops publish it, on a private session bus of the test's own with
// stand-ins for the desktops' services, and a stand-in gsettings on the PATH: the monitor's answers,
// and a reminder held back while the desktop asks for quiet.
namespace {

using Answer = platform::DoNotDisturb::Answer;

// KDE Plasma's notification server.
class PlasmaNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ Inhibited)

public:
    // A property read from the bus ends up here. Counting the reads lets a test tell a fresh
    // question from a reused answer; the getter is const, so the counter has to be mutable.
    bool Inhibited() const
    {
        ++reads;
        return inhibited;
    }
    bool inhibited = false;
    mutable int reads = 0;
};

// A server that publishes the property with another type.
class OddNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(QString Inhibited READ Inhibited)

public:
    // The text says true, but it is a string and not a boolean. The matching row expects No, so
    // the value must not be converted.
    QString Inhibited() const { return QStringLiteral("true"); }
};

// dunst's control interface.
class Dunst : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dunstproject.cmd0")
    Q_PROPERTY(bool paused READ paused)

public:
    bool paused() const { return isPaused; }
    bool isPaused = false;
};

// Xfce's settings daemon with the notification daemon's channel.
class Xfconf : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")

public:
    // True and False are a stored boolean, Nothing gives an error reply, and NoReply leaves the
    // caller without any reply.
    enum class Holds { True, False, Nothing, NoReply };
    Holds holds = Holds::Nothing;

public slots:
    // Reachable from the bus because it is a slot and Serve exports the slots. The result is
    // wrapped in QDBusVariant, so it travels as a D-Bus variant holding a boolean.
    QDBusVariant GetProperty(const QString& channel, const QString& property)
    {
        if (holds == Holds::NoReply) {
            // Without this, QtDBus would send the empty return value as a reply at once, and the
            // caller would never have to time out.
            setDelayedReply(true);
            m_withheld = message();
            return {};
        }
        if (channel != QLatin1String("xfce4-notifyd") || property != QLatin1String("/do-not-disturb")
            || holds == Holds::Nothing) {
            // After an error reply QtDBus ignores the return value, so the empty variant below
            // does not reach the caller.
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.PropertyNotFound"), QStringLiteral("no property"));
            return {};
        }
        return QDBusVariant(holds == Holds::True);
    }

private:
    QDBusMessage m_withheld;
};

// A run is logged before anything can fail, so unsuccessful calls are counted too. Schema and key
// joined by a dot name the answer file: "get org.gnome.desktop.notifications show-banners" reads
// org.gnome.desktop.notifications.show-banners. No such file means exit status 1. For "hang", exec
// lets sleep take over the shell's own process, so ending that process leaves no sleep behind.
const char* const kGSettings = R"sh(#!/bin/sh
# gsettings get SCHEMA KEY, answered from the files the test writes.
echo "$*" >> "$LEXIBELL_TEST_GSETTINGS/runs"
[ "$1" = get ] || exit 1
f="$LEXIBELL_TEST_GSETTINGS/$2.$3"
[ -f "$f" ] || { echo "No such schema" >&2; exit 1; }
[ "$(cat "$f")" = hang ] && exec sleep 30
cat "$f"
)sh";

// A desktop for one case.
struct Desktop {
    // The defaults describe a desktop with no service at all. plasma, oddPlasma and dunst share
    // one bus name and object path, so Serve exports just one of them, the first that is set in
    // that order.
    bool plasma = false;
    bool plasmaInhibited = false;
    bool oddPlasma = false;
    bool dunstPaused = false;
    bool dunst = false;
    // Has an effect only together with xfconfd, which puts the service on the bus.
    Xfconf::Holds xfconf = Xfconf::Holds::Nothing;
    bool xfconfd = false;
    QString session; // XDG_CURRENT_DESKTOP
    // Doubles as the name of the answer file. When it is empty no file is written, and the script
    // fails as if the schema were missing.
    QString gsettingsKey; // schema.key
    QString gsettingsValue;
};

} // namespace

// Lets QTest carry these types in data columns. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Desktop)
Q_DECLARE_METATYPE(platform::DoNotDisturb::Answer)

class TestQuietDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void answersWhatTheDesktopSays_data();
    void answersWhatTheDesktopSays();
    void silentServiceCountsAsNoOnceItsTimeIsUp_data();
    void silentServiceCountsAsNoOnceItsTimeIsUp();
    void eachAnswerServesOneQuestion();
    void reminderWaitsWhileTheDesktopAsksForQuiet();

private:
    void Serve(const Desktop& desktop);
    // The answer once it has come.
    static Answer Settled(platform::DoNotDisturb& dnd);
    int GSettingsRuns() const;

    QProcess m_daemon;
    QString m_address;
    QTemporaryDir m_fakes;
    // The environment as it was before the suite, put back in cleanupTestCase.
    QByteArray m_oldPath;
    QByteArray m_oldSession;
    // Held by pointer because the connection exists only from Serve to cleanup. The objects below
    // are registered on it and owned here.
    std::unique_ptr<QDBusConnection> m_services;
    std::unique_ptr<PlasmaNotifications> m_plasma;
    std::unique_ptr<OddNotifications> m_oddPlasma;
    std::unique_ptr<Dunst> m_dunst;
    std::unique_ptr<Xfconf> m_xfconf;
    // Keeps connection names unique: connectToBus hands back the existing connection when a name
    // is already in use.
    int m_nConnection = 0;
};

// The daemon stays in the foreground, so it remains a child that cleanupTestCase can kill. It
// creates its socket in the temporary folder and prints the resulting address on standard output,
// where it is read back.
void TestQuietDesktop::initTestCase()
{
    // A session bus of the test's own, before anything in the process connects to one.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + m_fakes.path() });
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    // Output can arrive in pieces, so wait for a whole line before reading the address.
    while (!m_daemon.canReadLine())
        QVERIFY(m_daemon.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // Has to precede the first sessionBus() call, since Qt opens that connection once and keeps it
    // for the process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    QFile script(m_fakes.filePath(QStringLiteral("gsettings")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kGSettings);
    script.close();
    // The script is started as a program, which needs the execute permission.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_oldPath = qgetenv("PATH");
    m_oldSession = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", m_fakes.path().toUtf8() + ':' + m_oldPath);
}

void TestQuietDesktop::cleanupTestCase()
{
    // The environment goes back first; the daemon would run on by itself, so it is killed and then
    // waited for before its QProcess is destroyed.
    qputenv("PATH", m_oldPath);
    qputenv("XDG_CURRENT_DESKTOP", m_oldSession);
    m_daemon.kill();
    m_daemon.waitForFinished();
}

// Runs before each data row. Emptying the folder removes the previous row's answer file and run
// log, so GSettingsRuns counts from zero. Clearing XDG_CURRENT_DESKTOP keeps the machine's real
// desktop, or the previous row's, from deciding the result.
void TestQuietDesktop::init()
{
    const QString answers = m_fakes.filePath(QStringLiteral("answers"));
    QDir(answers).removeRecursively();
    QVERIFY(QDir().mkpath(answers));
    qputenv("LEXIBELL_TEST_GSETTINGS", answers.toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void TestQuietDesktop::cleanup()
{
    // Dropping the handle does not close the connection, because Qt keeps it under its name;
    // disconnectFromBus does. The connection goes before the exported objects, and the bus names
    // it owned become free for the next row.
    if (m_services) {
        const QString name = m_services->name();
        m_services.reset();
        QDBusConnection::disconnectFromBus(name);
    }
    m_plasma.reset();
    m_oddPlasma.reset();
    m_dunst.reset();
    m_xfconf.reset();
}

// The desktop's services, each on the bus under its own name, from a connection of their own.
void TestQuietDesktop::Serve(const Desktop& desktop)
{
    // The first call gives "services1", the next "services2". Connecting by address keeps this
    // separate from the shared sessionBus() connection, so the services appear on the bus as
    // another client.
    const QString name = QStringLiteral("services%1").arg(++m_nConnection);
    m_services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, name));
    QVERIFY(m_services->isConnected());
    const QString notifications = QStringLiteral("/org/freedesktop/Notifications");
    if (desktop.plasma || desktop.oddPlasma || desktop.dunst)
        QVERIFY(m_services->registerService(QStringLiteral("org.freedesktop.Notifications")));
    // State is set before the object is exported, so a caller cannot read the default instead.
    if (desktop.plasma) {
        m_plasma = std::make_unique<PlasmaNotifications>();
        m_plasma->inhibited = desktop.plasmaInhibited;
        QVERIFY(m_services->registerObject(notifications, m_plasma.get(), QDBusConnection::ExportAllProperties));
    } else if (desktop.oddPlasma) {
        m_oddPlasma = std::make_unique<OddNotifications>();
        QVERIFY(m_services->registerObject(notifications, m_oddPlasma.get(), QDBusConnection::ExportAllProperties));
    } else if (desktop.dunst) {
        m_dunst = std::make_unique<Dunst>();
        m_dunst->isPaused = desktop.dunstPaused;
        QVERIFY(m_services->registerObject(notifications, m_dunst.get(), QDBusConnection::ExportAllProperties));
    }
    if (desktop.xfconfd) {
        m_xfconf = std::make_unique<Xfconf>();
        m_xfconf->holds = desktop.xfconf;
        QVERIFY(m_services->registerService(QStringLiteral("org.xfce.Xfconf")));
        // GetProperty is a slot, so slots are exported here where the notification servers export
        // properties.
        QVERIFY(m_services->registerObject(
            QStringLiteral("/org/xfce/Xfconf"), m_xfconf.get(), QDBusConnection::ExportAllSlots));
    }
    if (!desktop.session.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", desktop.session.toUtf8());
    if (!desktop.gsettingsKey.isEmpty()) {
        // Written where the script looks, with the newline a command's output would end in. The
        // file is flushed and closed when it goes out of scope, before the test asks anything.
        QFile answer(QString::fromUtf8(qgetenv("LEXIBELL_TEST_GSETTINGS")) + u'/' + desktop.gsettingsKey);
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(desktop.gsettingsValue.toUtf8() + '\n');
    }
}

// The spy is in place before Ask, so a quick answer cannot be missed. An answer known at once is
// returned as it is. If no signal comes in 10 seconds the result is NotYetKnown, which fails the
// caller's comparison.
Answer TestQuietDesktop::Settled(platform::DoNotDisturb& dnd)
{
    QSignalSpy answered(&dnd, &platform::DoNotDisturb::answered);
    const Answer first = dnd.Ask();
    if (first != Answer::NotYetKnown)
        return first;
    if (!answered.wait(10000))
        return Answer::NotYetKnown;
    // Fetches the answer that has just arrived and uses it up, so a later call to Settled starts a
    // new question.
    return dnd.Ask();
}

// The script writes one line per run, so newlines are runs. No log file means it was not started.
int TestQuietDesktop::GSettingsRuns() const
{
    QFile runs(QString::fromUtf8(qgetenv("LEXIBELL_TEST_GSETTINGS")) + QStringLiteral("/runs"));
    if (!runs.open(QIODevice::ReadOnly))
        return 0;
    return runs.readAll().count('\n');
}

// The last column is the number of gsettings runs expected. It is 0 where the session is not one
// whose settings are read that way, which shows that no process is started needlessly.
void TestQuietDesktop::answersWhatTheDesktopSays_data()
{
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("gsettingsRuns");

    auto plasma = [](bool inhibited) {
        Desktop d;
        d.plasma = true;
        d.plasmaInhibited = inhibited;
        return d;
    };
    auto xfce = [](Xfconf::Holds holds) {
        Desktop d;
        d.xfconfd = true;
        d.xfconf = holds;
        return d;
    };
    auto gsettings = [](const char* session, const char* key, const char* value) {
        Desktop d;
        d.session = QString::fromLatin1(session);
        d.gsettingsKey = QString::fromLatin1(key);
        d.gsettingsValue = QString::fromLatin1(value);
        return d;
    };
    QTest::newRow("no desktop service") << Desktop() << Answer::No << 0;
    QTest::newRow("Plasma inhibited") << plasma(true) << Answer::Yes << 0;
    QTest::newRow("Plasma not inhibited") << plasma(false) << Answer::No << 0;
    Desktop odd;
    odd.oddPlasma = true;
    QTest::newRow("Inhibited not a boolean") << odd << Answer::No << 0;
    // Streaming copies the value into the row, so changing dunst afterwards leaves the earlier row
    // as it was.
    Desktop dunst;
    dunst.dunst = true;
    dunst.dunstPaused = true;
    QTest::newRow("dunst paused") << dunst << Answer::Yes << 0;
    dunst.dunstPaused = false;
    QTest::newRow("dunst running") << dunst << Answer::No << 0;
    QTest::newRow("Xfce do not disturb") << xfce(Xfconf::Holds::True) << Answer::Yes << 0;
    QTest::newRow("Xfce off") << xfce(Xfconf::Holds::False) << Answer::No << 0;
    QTest::newRow("Xfce never set") << xfce(Xfconf::Holds::Nothing) << Answer::No << 0;
    // The GNOME and Cinnamon keys say whether notifications are shown, so "false" means quiet. The
    // MATE key below has the opposite sense, where "true" means quiet.
    QTest::newRow("GNOME banners off") << gsettings("GNOME", "org.gnome.desktop.notifications.show-banners", "false")
                                       << Answer::Yes << 1;
    QTest::newRow("GNOME banners on") << gsettings("GNOME", "org.gnome.desktop.notifications.show-banners", "true")
                                      << Answer::No << 1;
    // The variable is a colon-separated list, so GNOME has to be recognised as one entry of it.
    QTest::newRow("GNOME under another name")
        << gsettings("ubuntu:GNOME", "org.gnome.desktop.notifications.show-banners", "false") << Answer::Yes << 1;
    // No answer file is written, so the script exits with an error. That counts as No, yet the run
    // is still logged.
    QTest::newRow("GNOME schema missing") << gsettings("GNOME", "", "") << Answer::No << 1;
    // The stored value would mean quiet, but the session is KDE, so the key must not be read at
    // all.
    QTest::newRow("GNOME key read only in GNOME")
        << gsettings("KDE", "org.gnome.desktop.notifications.show-banners", "false") << Answer::No << 0;
    QTest::newRow("Cinnamon notifications off")
        << gsettings("X-Cinnamon", "org.cinnamon.desktop.notifications.display-notifications", "false") << Answer::Yes
        << 1;
    QTest::newRow("MATE do not disturb") << gsettings("MATE", "org.mate.NotificationDaemon.do-not-disturb", "true")
                                         << Answer::Yes << 1;
    QTest::newRow("MATE off") << gsettings("MATE", "org.mate.NotificationDaemon.do-not-disturb", "false") << Answer::No
                              << 1;
    // Plasma is present and says no while Xfce says yes: a single yes decides.
    Desktop both = xfce(Xfconf::Holds::True);
    both.plasma = true;
    QTest::newRow("one of two says quiet") << both << Answer::Yes << 0;
}

void TestQuietDesktop::answersWhatTheDesktopSays()
{
    QFETCH(Desktop, desktop);
    QFETCH(Answer, answer);
    QFETCH(int, gsettingsRuns);
    Serve(desktop);
    platform::DoNotDisturb dnd;
    QCOMPARE(Settled(dnd), answer);
    QCOMPARE(GSettingsRuns(), gsettingsRuns);
    // Settled may call Ask twice, but the second call only collects the answer, so the property is
    // read once.
    if (m_plasma)
        QCOMPARE(m_plasma->reads, 1);
}

// A service that does not answer holds the answer back until its time is up, and then counts as
// no; the caller is never kept waiting meanwhile.
void TestQuietDesktop::silentServiceCountsAsNoOnceItsTimeIsUp_data()
{
    QTest::addColumn<Desktop>("desktop");
    Desktop xfconfd;
    xfconfd.xfconfd = true;
    xfconfd.xfconf = Xfconf::Holds::NoReply;
    QTest::newRow("D-Bus service") << xfconfd;
    Desktop gnome;
    gnome.session = QStringLiteral("GNOME");
    gnome.gsettingsKey = QStringLiteral("org.gnome.desktop.notifications.show-banners");
    gnome.gsettingsValue = QStringLiteral("hang");
    QTest::newRow("gsettings") << gnome;
}

void TestQuietDesktop::silentServiceCountsAsNoOnceItsTimeIsUp()
{
    QFETCH(Desktop, desktop);
    Serve(desktop);
    platform::DoNotDisturb dnd;
    QSignalSpy answered(&dnd, &platform::DoNotDisturb::answered);
    QCOMPARE(dnd.Ask(), Answer::NotYetKnown);
    // Well inside the time allowed the answer is still out, and asking again starts nothing new.
    QVERIFY(!answered.wait(platform::DoNotDisturb::kCallTimeoutMs / 2));
    QCOMPARE(dnd.Ask(), Answer::NotYetKnown);
    // A generous upper limit that serves both rows; the signal must come even though the service
    // stayed silent.
    QVERIFY(answered.wait(platform::DoNotDisturb::kProcessTimeoutMs * 3));
    QCOMPARE(dnd.Ask(), Answer::No);
}

// An answer serves the next question only: the one after asks the desktop again, so a decision never
// rests on what the desktop said before the last one.
void TestQuietDesktop::eachAnswerServesOneQuestion()
{
    Desktop desktop;
    desktop.plasma = true;
    desktop.plasmaInhibited = true;
    Serve(desktop);
    platform::DoNotDisturb dnd;
    QCOMPARE(Settled(dnd), Answer::Yes);
    QCOMPARE(m_plasma->reads, 1);
    m_plasma->inhibited = false;
    // The Yes was used up by the first Settled. Had it been kept, Ask would return it here and the
    // count would stay at 1.
    QCOMPARE(Settled(dnd), Answer::No);
    QCOMPARE(m_plasma->reads, 2);
}

// HoldWhenBusy on, the desktop in do-not-disturb mode: the due reminder waits, looks again every 30 s,
// and shows at the first look after the desktop has left the mode, its question drawn then.
void TestQuietDesktop::reminderWaitsWhileTheDesktopAsksForQuiet()
{
    Desktop desktop;
    desktop.plasma = true;
    desktop.plasmaInhibited = true;
    Serve(desktop);

    TempHome home;
    QFile ini(home.file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // HoldWhenBusy=1 is what makes the reminder consult the desktop.
    ini.write("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=0\nHoldWhenBusy=1\n");
    ini.close();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "cat", "dog", "house" })
        QVERIFY(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
    CloseDatabase(db);

    CTextTable texts;
    // Timers fire only through Expire, so no real minutes pass. Declared before the window, which
    // holds a pointer to it, and therefore destroyed after it.
    platform::ManualTimerHost timers;
    auto dlg = std::make_unique<CLexibellDlg>(texts, &timers);
    dlg->Create();
    if (!dlg->isVisible())
        dlg->show();
    QTRY_VERIFY(!dlg->isVisible());
    ReminderSchedule* schedule = dlg->Schedule();
    constexpr int kReminder = ReminderSchedule::kReminderTimerId;

    // Due: the desktop is asked; the answer, once there, is looked at at once.
    QVERIFY(timers.Expire(kReminder));
    QCOMPARE(schedule->HeldFor(), ReminderGate::Reason::AskingDesktop);
    QCOMPARE(timers.Period(kReminder), ReminderGate::kAskingRecheckMs);
    QTRY_COMPARE(timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    QVERIFY(timers.Expire(kReminder));
    QCOMPARE(schedule->HeldFor(), ReminderGate::Reason::DoNotDisturb);
    QCOMPARE(timers.Period(kReminder), ReminderGate::kBusyRecheckMs);
    QCOMPARE(schedule->GetState(), ReminderSchedule::Waiting);
    QVERIFY(!dlg->isVisible());
    // -1 means no question has been drawn yet.
    QCOMPARE(dlg->m_quiz.m_nRightIndex, -1);

    // Still quiet at the next look.
    QVERIFY(timers.Expire(kReminder));
    QTRY_COMPARE(timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    QVERIFY(timers.Expire(kReminder));
    QCOMPARE(schedule->HeldFor(), ReminderGate::Reason::DoNotDisturb);
    // Two looks, four expiries, but only two reads: the second expiry of a look uses the answer
    // already there.
    QCOMPARE(m_plasma->reads, 2);

    // The desktop leaves the mode: the next look shows the reminder with a question.
    m_plasma->inhibited = false;
    QVERIFY(timers.Expire(kReminder));
    QTRY_COMPARE(timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    QVERIFY(timers.Expire(kReminder));
    QVERIFY(!schedule->IsHeld());
    QCOMPARE(schedule->GetState(), ReminderSchedule::Asking);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->m_quiz.m_nRightIndex >= 0);
    // While the question is open no further reminder is timed.
    QVERIFY(!timers.IsRunning(kReminder));
}

// The Q_OBJECT classes are defined in this source file, so their generated code has to be included
// here, after them.
QTEST_MAIN(TestQuietDesktop)
#include "TestQuietDesktop.moc"
