#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/Reminder.h"
#include "app/ReminderNotification.h"
#include "app/ReminderSchedule.h"
#include "resource.h"
#include "platform/TimerHost.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/RemindersGroup.h"
#include "store/Random.h"
#include "store/WordBase.h"

#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

// The reminder's question in a desktop notification, against a notification server of the test's
// own on a private session bus: the further settings' choice greyed out where the server shows no
// buttons; a timed question asked there instead of in the window; a click on the right or a wrong
// meaning writes to the word file exactly what the same click in the window writes, and a verdict
// follows; a notification dismissed or expired scores nothing and the schedule goes on as after
// Hide; a server without buttons leaves the question to the window; a pause holds it back as ever.
namespace {

constexpr int kReminder = ReminderSchedule::kReminderTimerId;
// 15 June 2024, noon UTC: the draw and the log's times follow it in every run.
constexpr std::int64_t kNow = 1718452800;

std::int64_t FixedClock()
{
    return kNow;
}

// A notification server as the protocol has it, writing down what it is asked.
class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notified {
        QString summary;
        QString body;
        QStringList actions;
        int expire = 0;
        uint id = 0;
    };
    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    QList<Notified> notified;
    int capabilityCalls = 0;
    uint lastId = 0;

public slots:
    QStringList GetCapabilities()
    {
        ++capabilityCalls;
        return capabilities;
    }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap&, int expire)
    {
        const uint id = replaces != 0 ? replaces : ++lastId;
        notified.push_back({ summary, body, actions, expire, id });
        return id;
    }
    void CloseNotification(uint) { }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

// The rows of the word file's tables, as text, through a connection of the test's own.
QStringList Rows(const QString& path, const char* sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    row << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
                }
                rows << row.join(u'|');
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Everything an answer may write (scores, the log, the learning progress), each word named as the
// asked one or another: by score, two runs draw their words in an order of SQLite's own.
QStringList Written(const QString& path, const QString& askedId)
{
    const QString asked = QStringLiteral("asked");
    const QString other = QStringLiteral("other");
    QStringList rows;
    for (const QString& row : Rows(path, "SELECT id, CountRight FROM table_words")) {
        const QStringList values = row.split(u'|');
        rows << QStringLiteral("word|%1|%2").arg(values[0] == askedId ? asked : other, values[1]);
    }
    for (const QString& row : Rows(path, "SELECT WordId, Time, Right, Practice FROM table_answers")) {
        QStringList values = row.split(u'|');
        values[0] = values[0] == askedId ? asked : other;
        rows << QStringLiteral("answer|") + values.join(u'|');
    }
    for (const QString& row : Rows(path, "SELECT * FROM table_progress")) {
        QStringList values = row.split(u'|');
        values[0] = values[0] == askedId ? asked : other;
        rows << QStringLiteral("progress|") + values.join(u'|');
    }
    rows.sort();
    return rows;
}

enum class Outcome { Right, Wrong, Dismissed, Expired };

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestNotificationReminder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void settingIsGreyedWithoutButtons_data();
    void settingIsGreyedWithoutButtons();
    void questionInANotification_data();
    void questionInANotification();
    void withoutButtonsTheWindowAsks();
    void pauseHoldsTheNotificationBack();
    void askedForTheWindowTakesTheQuestionOver();
    void whereTheWindowCannotStayOnTopItSaysWhyOnce();

private:
    void Serve();
    // A program folder with three words and these settings, and the reminder window on it.
    void Start(const QByteArray& settings);
    void Stop();
    QString WordFile() const { return m_home->file(QString::fromLatin1(kWordBaseFileName)); }

    QProcess m_daemon;
    QTemporaryDir m_folder;
    QString m_address;
    int m_nConnection = 0;
    std::unique_ptr<QDBusConnection> m_services;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
};

void TestNotificationReminder::initTestCase()
{
    // A session bus of the test's own, before anything in the process connects to one.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + m_folder.path() });
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    while (!m_daemon.canReadLine())
        QVERIFY(m_daemon.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    lexrand::SetClockForTesting(&FixedClock);
}

void TestNotificationReminder::cleanupTestCase()
{
    lexrand::SetClockForTesting(nullptr);
    m_daemon.kill();
    m_daemon.waitForFinished();
}

void TestNotificationReminder::init()
{
    Serve();
}

void TestNotificationReminder::cleanup()
{
    Stop();
    const QString name = m_services->name();
    m_services.reset();
    QDBusConnection::disconnectFromBus(name);
    m_server.reset();
}

void TestNotificationReminder::Serve()
{
    const QString name = QStringLiteral("services%1").arg(++m_nConnection);
    m_services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, name));
    QVERIFY(m_services->isConnected());
    m_server = std::make_unique<Server>();
    QVERIFY(m_services->registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(m_services->registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_server.get(),
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
}

void TestNotificationReminder::Start(const QByteArray& settings)
{
    Stop();
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=0\n" + settings);
    ini.close();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "cat", "dog", "house" })
        QVERIFY(AddTestWord(db, QString::fromLatin1(word), QString::fromLatin1(word).toUpper()));
    CloseDatabase(db);
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestNotificationReminder::Stop()
{
    m_dlg.reset();
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestNotificationReminder::settingIsGreyedWithoutButtons_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("with actions") << QStringList { "actions", "body", "body-markup" } << true;
    QTest::newRow("without actions") << QStringList { "body", "body-markup" } << false;
}

void TestNotificationReminder::settingIsGreyedWithoutButtons()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, enabled);
    m_server->capabilities = capabilities;
    TempHome home;
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    FurtherSettingsDlg dlg(texts, { &MakeRemindersGroup }, nullptr);
    dlg.show();
    auto* box = dlg.findChild<QCheckBox*>(QStringLiteral("notify"));
    auto* why = dlg.findChild<QLabel*>(QStringLiteral("notifyWhy"));
    QVERIFY(box && why);
    QCOMPARE(box->text(), QStringLiteral("Спрашивать в уведомлении рабочего стола, а не в окне"));
    // Until the desktop has said, the choice cannot be made.
    QVERIFY(!box->isEnabled());
    QTRY_COMPARE(m_server->capabilityCalls, 1);
    // Once the answer is in: the box enabled, or the line saying why not.
    QTRY_VERIFY(enabled ? box->isEnabled() : why->isVisibleTo(&dlg));
    QCOMPARE(box->isEnabled(), enabled);
    QCOMPARE(why->isVisibleTo(&dlg), !enabled);
    QCOMPARE(why->text(),
        enabled ? QString()
                : QStringLiteral("Уведомления этого рабочего стола не показывают кнопок, поэтому спрашивает окно."));
    if (enabled) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        QFile ini(home.file(QStringLiteral("properties.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[Properties]\r\nAskInNotification=1\r\n"));
    }
}

void TestNotificationReminder::questionInANotification_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<Outcome>("outcome");
    for (const auto& [name, mode] : { std::pair { "by score", QByteArray("LearningMode=0\n") },
             std::pair { "spaced", QByteArray("LearningMode=1\n") } }) {
        QTest::addRow("%s, right", name) << mode << Outcome::Right;
        QTest::addRow("%s, wrong", name) << mode << Outcome::Wrong;
    }
    QTest::newRow("dismissed") << QByteArray("LearningMode=1\n") << Outcome::Dismissed;
    QTest::newRow("expired") << QByteArray("LearningMode=0\n") << Outcome::Expired;
}

void TestNotificationReminder::questionInANotification()
{
    QFETCH(QByteArray, mode);
    QFETCH(Outcome, outcome);

    // The window's way first, on a word file of its own: what a click there writes.
    Start(mode);
    QVERIFY(m_timers->Expire(kReminder));
    QVERIFY(m_dlg->isVisible());
    const auto clickedOf = [outcome](int right) { return outcome == Outcome::Wrong ? (right + 1) % 3 : right; };
    if (outcome == Outcome::Right || outcome == Outcome::Wrong)
        QTest::mouseClick(
            m_dlg->GetDlgItem(m_dlg->GetAnswerButtonId(clickedOf(m_dlg->m_quiz.m_nRightIndex))), Qt::LeftButton);
    else
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_HIDE), Qt::LeftButton);
    const QStringList windowWrote = Written(WordFile(), m_dlg->m_quiz.m_strWordId);

    // A question in a notification.
    Start(mode + "AskInNotification=1\n");
    QCOMPARE(m_timers->StartCount(kReminder), 1);
    QVERIFY(m_timers->Expire(kReminder));
    QTRY_COMPARE(m_server->notified.size(), 1);
    const QString id = m_dlg->m_quiz.m_strWordId;
    const QStringList before = Written(WordFile(), id);
    const int right = m_dlg->m_quiz.m_nRightIndex;
    const int clicked = clickedOf(right);
    const Server::Notified question = m_server->notified.first();
    const QuizQuestion& asked = m_dlg->m_quiz.Question();
    QCOMPARE(question.summary, asked.asked);
    QCOMPARE(question.body, QString());
    QCOMPARE(question.actions,
        (QStringList {
            "0", asked.candidates.value(0), "1", asked.candidates.value(1), "2", asked.candidates.value(2) }));
    QCOMPARE(question.expire, ReminderNotification::kQuestionMs);
    // The window stays out of sight; the question waits for its answer.
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
    QCOMPARE(Written(WordFile(), id), before);

    switch (outcome) {
    case Outcome::Right:
    case Outcome::Wrong:
        emit m_server->ActionInvoked(question.id, QString::number(clicked));
        break;
    case Outcome::Dismissed:
        emit m_server->NotificationClosed(question.id, 2);
        break;
    case Outcome::Expired:
        emit m_server->NotificationClosed(question.id, 1);
        break;
    }
    // The schedule goes on at once: the reminder timer runs again, as after the window's quiz.
    QTRY_COMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
    QCOMPARE(m_timers->StartCount(kReminder), 2);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(Written(WordFile(), id), windowWrote);
    if (outcome == Outcome::Dismissed || outcome == Outcome::Expired) {
        QCOMPARE(Written(WordFile(), id), before);
        QCOMPARE(m_server->notified.size(), 1);
        return;
    }
    // One answer logged, the word's score moved by one.
    QCOMPARE(Rows(WordFile(), "SELECT Time, WordId, Right, Practice FROM table_answers"),
        QStringList { QStringLiteral("%1|%2|%3|0").arg(kNow).arg(id).arg(outcome == Outcome::Right ? 1 : 0) });
    QCOMPARE(Rows(WordFile(), qPrintable(QStringLiteral("SELECT CountRight FROM table_words WHERE id = ") + id)),
        QStringList { outcome == Outcome::Right ? "1" : "-1" });
    // And the verdict, with the right meaning after a wrong answer.
    QTRY_COMPARE(m_server->notified.size(), 2);
    const Server::Notified verdict = m_server->notified.at(1);
    QVERIFY(verdict.actions.isEmpty());
    QCOMPARE(verdict.expire, 10000);
    if (outcome == Outcome::Right) {
        QCOMPARE(verdict.summary, QStringLiteral("Ответ верный!!!!"));
        QCOMPARE(verdict.body, asked.asked);
    } else {
        QCOMPARE(verdict.summary, QStringLiteral("!!!! Ошибка !!!!"));
        QCOMPARE(verdict.body, QStringLiteral("Правильный ответ: ") + asked.candidates.value(right));
    }
}

// A server whose notifications have no buttons cannot ask: the window shows the question, as without
// the setting.
void TestNotificationReminder::withoutButtonsTheWindowAsks()
{
    m_server->capabilities = { QStringLiteral("body") };
    Start("AskInNotification=1\n");
    QVERIFY(m_timers->Expire(kReminder));
    QTRY_VERIFY(m_dlg->isVisible());
    QCOMPARE(m_server->capabilityCalls, 1);
    QVERIFY(m_server->notified.isEmpty());
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), m_dlg->m_quiz.Question().asked);
    QTest::mouseClick(m_dlg->GetDlgItem(m_dlg->GetAnswerButtonId(m_dlg->m_quiz.m_nRightIndex)), Qt::LeftButton);
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Counting);
    QCOMPARE(Rows(WordFile(), "SELECT count(*) FROM table_answers"), QStringList { "1" });
}

// The considerate rules hold for the notification as for the window: paused, the due reminder waits
// and the desktop is not even asked.
void TestNotificationReminder::pauseHoldsTheNotificationBack()
{
    Start("AskInNotification=1\nPauseUntil=" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) + '\n');
    QVERIFY(m_timers->Expire(kReminder));
    QCOMPARE(m_dlg->Schedule()->HeldFor(), ReminderGate::Reason::Paused);
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
    // Nothing went to the bus: the next call the server sees is the settings' own.
    CTextTable texts;
    FurtherSettingsDlg dlg(texts, { &MakeRemindersGroup }, nullptr);
    QTRY_COMPARE(m_server->capabilityCalls, 1);
    QVERIFY(m_server->notified.isEmpty());
}

// Asked for (the tray's Ask now, `lexibell --ask-now`) while a notification asks: the window takes the
// question over and the notification is taken back.
void TestNotificationReminder::askedForTheWindowTakesTheQuestionOver()
{
    Start("AskInNotification=1\n");
    QVERIFY(m_timers->Expire(kReminder));
    QTRY_COMPARE(m_server->notified.size(), 1);
    const QString asked = m_dlg->m_quiz.Question().asked;
    m_dlg->AskNow();
    QVERIFY(m_dlg->isVisible());
    QVERIFY(m_dlg->IsAskedByUser());
    QCOMPARE(m_dlg->GetDlgItemText(IDC_QUESTION), asked);
    // A click on the notification now counts for nothing.
    emit m_server->ActionInvoked(m_server->notified.first().id, QString::number(m_dlg->m_quiz.m_nRightIndex));
    QTest::mouseClick(m_dlg->GetDlgItem(m_dlg->GetAnswerButtonId(m_dlg->m_quiz.m_nRightIndex)), Qt::LeftButton);
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Counting);
    QTRY_COMPARE(Rows(WordFile(), "SELECT count(*) FROM table_answers"), QStringList { "1" });
    QCOMPARE(m_server->notified.size(), 1);
}

// A session whose windows cannot stay on top (Wayland without XWayland) asks every timed question in a
// notification, the key or not, and the first one says why.
void TestNotificationReminder::whereTheWindowCannotStayOnTopItSaysWhyOnce()
{
    Start({});
    ReminderNotification* notification = m_dlg->Notification();
    QVERIFY(notification);
    notification->SayWhyOnce();
    m_dlg->Running().SetNotifier(notification, true);
    for (int question = 0; question < 2; ++question) {
        QVERIFY(m_timers->Expire(kReminder));
        QTRY_COMPARE(m_server->notified.size(), question + 1);
        QVERIFY(!m_dlg->isVisible());
        emit m_server->NotificationClosed(m_server->notified.last().id, 2);
        QTRY_COMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Waiting);
    }
    QCOMPARE(m_server->notified.at(0).body,
        QStringLiteral("В этом сеансе окно напоминания не может стоять поверх других окон, поэтому вопросы "
                       "приходят уведомлениями."));
    QCOMPARE(m_server->notified.at(1).body, QString());
}

QTEST_MAIN(TestNotificationReminder)
#include "TestNotificationReminder.moc"
