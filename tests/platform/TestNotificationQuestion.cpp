#include "platform/NotificationQuestion.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The question in a desktop notification, against a notification server of the test's own on a
// private session bus: what the server says it can do, a click on each meaning, a notification
// dismissed or expired, signals of other senders and for other notifications, a question replaced
// or taken back while its call is out, the verdict, and calls that fail or get no answer.
namespace {

using platform::NotificationQuestion;
using Closed = NotificationQuestion::Closed;
using Support = NotificationQuestion::Support;

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// A notification server as the protocol has it, writing down what it is asked.
class FakeServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notified {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expire = 0;
    };

    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    bool withholdCapabilities = false;
    bool withholdNotify = false;
    bool failNotify = false;
    QList<Notified> notified;
    QList<uint> closeCalls;
    QDBusMessage withheld;
    uint lastId = 40;

    // Answers the call held back, as Notify would have.
    void Release(QDBusConnection& bus) { bus.send(withheld.createReply(QVariant::fromValue(++lastId))); }

public slots:
    QStringList GetCapabilities()
    {
        if (withholdCapabilities) {
            setDelayedReply(true);
            withheld = message();
        }
        return capabilities;
    }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int expire)
    {
        notified.push_back({ app, replaces, icon, summary, body, actions, hints, expire });
        if (failNotify) {
            sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Full"), QStringLiteral("no room"));
            return 0;
        }
        if (withholdNotify) {
            setDelayedReply(true);
            withheld = message();
            return 0;
        }
        return replaces != 0 ? replaces : ++lastId;
    }
    void CloseNotification(uint id) { closeCalls.push_back(id); }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

// Receives the test's own marker signal, which a sender puts behind the signals it sent before:
// once the marker is in, those signals have been handled.
class Marker : public QObject {
    Q_OBJECT

signals:
    void arrived();

public slots:
    void OnMarker() { emit arrived(); }
};

} // namespace

Q_DECLARE_METATYPE(platform::NotificationQuestion::Closed)

class TestNotificationQuestion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void capabilitiesAsTheServerGivesThem_data();
    void capabilitiesAsTheServerGivesThem();
    void noServerOrNoAnswerMeansNoServer();
    void withoutABusEveryQuestionFails();
    void withoutActionsNothingIsShown();
    void clickOnEachMeaningAnswers_data();
    void clickOnEachMeaningAnswers();
    void closedWithoutAnAnswer_data();
    void closedWithoutAnAnswer();
    void onlyTheServersSignalsForTheQuestionCount();
    void wordsAreShownAsText_data();
    void wordsAreShownAsText();
    void capabilitiesAskedMeanwhileLeaveTheQuestionsTextAlone();
    void questionWithATimeEndsWhenTheServerKeepsIt();
    void replacedOrTakenBackQuestionsReportNothing();
    void verdictReplacesTheLastOneAndIsClosedWithTheRest();
    void failedOrUnansweredNotifyFails();

private:
    void Serve(bool withServer = true);
    // A question asked and shown: the server has its Notify call answered.
    void AskShown(NotificationQuestion& question, const QStringList& meanings = { "cat", "dog", "house" });
    // Sends a signal of the Notifications interface from a connection, followed by the marker, and
    // waits for the marker on the client's connection.
    void SendFrom(QDBusConnection& from, const QString& member, const QVariantList& arguments);
    void Flush(QDBusConnection& from);

    QProcess m_daemon;
    QTemporaryDir m_folder;
    QString m_address;
    int m_nConnection = 0;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_services;
    std::unique_ptr<QDBusConnection> m_other;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<Marker> m_marker;
};

void TestNotificationQuestion::initTestCase()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + m_folder.path() });
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    while (!m_daemon.canReadLine())
        QVERIFY(m_daemon.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void TestNotificationQuestion::cleanupTestCase()
{
    m_daemon.kill();
    m_daemon.waitForFinished();
}

void TestNotificationQuestion::init()
{
    auto connectNew = [this](const char* role) {
        const QString name = QStringLiteral("%1%2").arg(QLatin1String(role)).arg(++m_nConnection);
        return std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, name));
    };
    m_client = connectNew("client");
    m_services = connectNew("services");
    m_other = connectNew("other");
    for (QDBusConnection* bus : { m_client.get(), m_services.get(), m_other.get() })
        QVERIFY(bus->isConnected());
    m_marker = std::make_unique<Marker>();
    QVERIFY(m_client->connect(QString(), QStringLiteral("/test"), QStringLiteral("org.lexibell.Test"),
        QStringLiteral("Marker"), m_marker.get(), SLOT(OnMarker())));
}

void TestNotificationQuestion::cleanup()
{
    for (std::unique_ptr<QDBusConnection>* bus : { &m_client, &m_services, &m_other }) {
        const QString name = (*bus)->name();
        bus->reset();
        QDBusConnection::disconnectFromBus(name);
    }
    m_server.reset();
    m_marker.reset();
}

void TestNotificationQuestion::Serve(bool withServer)
{
    m_server = std::make_unique<FakeServer>();
    if (!withServer)
        return;
    QVERIFY(m_services->registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(m_services->registerObject(
        kPath, m_server.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
}

void TestNotificationQuestion::AskShown(NotificationQuestion& question, const QStringList& meanings)
{
    const qsizetype before = m_server->notified.size();
    question.Ask(QStringLiteral("word"), QStringLiteral("body"), meanings);
    QVERIFY(question.IsAsking());
    QTRY_COMPARE(m_server->notified.size(), before + 1);
    // The reply reaches the question before anything the server sends after it.
    Flush(*m_services);
}

void TestNotificationQuestion::Flush(QDBusConnection& from)
{
    QSignalSpy arrived(m_marker.get(), &Marker::arrived);
    QVERIFY(from.send(QDBusMessage::createSignal(
        QStringLiteral("/test"), QStringLiteral("org.lexibell.Test"), QStringLiteral("Marker"))));
    QVERIFY(arrived.wait(10000));
}

void TestNotificationQuestion::SendFrom(QDBusConnection& from, const QString& member, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, member);
    signal.setArguments(arguments);
    QVERIFY(from.send(signal));
    Flush(from);
}

void TestNotificationQuestion::capabilitiesAsTheServerGivesThem_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<Support>("support");
    QTest::addColumn<bool>("markup");
    QTest::newRow("GNOME Shell") << QStringList { "actions", "body", "body-markup", "icon-static", "persistence",
        "sound" } << Support::Actions
                                 << true;
    QTest::newRow("actions, plain body") << QStringList { "actions", "body" } << Support::Actions << false;
    QTest::newRow("no actions") << QStringList { "body", "body-markup", "icon-static" } << Support::NoActions << true;
    QTest::newRow("nothing") << QStringList {} << Support::NoActions << false;
    QTest::newRow("almost") << QStringList { "action", "Actions", "body-markup-x" } << Support::NoActions << false;
}

void TestNotificationQuestion::capabilitiesAsTheServerGivesThem()
{
    QFETCH(QStringList, capabilities);
    QFETCH(Support, support);
    QFETCH(bool, markup);
    Serve();
    m_server->capabilities = capabilities;
    NotificationQuestion question(*m_client, nullptr);
    QCOMPARE(question.GetSupport(), Support::NotAsked);
    QSignalSpy known(&question, &NotificationQuestion::capabilitiesKnown);
    question.AskCapabilities();
    // The answer comes later, through the event loop.
    QCOMPARE(question.GetSupport(), Support::NotAsked);
    QVERIFY(known.wait(10000));
    QCOMPARE(question.GetSupport(), support);
    QCOMPARE(question.HasActions(), support == Support::Actions);
    QCOMPARE(question.HasBodyMarkup(), markup);
    QCOMPARE(known.count(), 1);
}

// No server on the bus, and a server that never answers (once the time allowed is up).
void TestNotificationQuestion::noServerOrNoAnswerMeansNoServer()
{
    Serve(false);
    {
        NotificationQuestion question(*m_client, nullptr);
        QSignalSpy known(&question, &NotificationQuestion::capabilitiesKnown);
        question.AskCapabilities();
        QVERIFY(known.wait(10000));
        QCOMPARE(question.GetSupport(), Support::NoServer);
    }
    Serve();
    m_server->withholdCapabilities = true;
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy known(&question, &NotificationQuestion::capabilitiesKnown);
    QSignalSpy failed(&question, &NotificationQuestion::failed);
    question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QVERIFY(known.wait(NotificationQuestion::kCallTimeoutMs * 3));
    QCOMPARE(question.GetSupport(), Support::NoServer);
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!question.IsAsking());
    QVERIFY(m_server->notified.isEmpty());
}

// A session without a bus (none started, or its address wrong): every question fails at once, so the
// window asks; nothing waits for an answer that cannot come.
void TestNotificationQuestion::withoutABusEveryQuestionFails()
{
    const QString name = QStringLiteral("nobus%1").arg(++m_nConnection);
    {
        QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), name);
        QVERIFY(!none.isConnected());
        NotificationQuestion question(none, nullptr);
        QSignalSpy known(&question, &NotificationQuestion::capabilitiesKnown);
        question.AskCapabilities();
        QVERIFY(known.wait(10000));
        QCOMPARE(question.GetSupport(), Support::NoServer);
        QSignalSpy failed(&question, &NotificationQuestion::failed);
        question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("cat"), QStringLiteral("dog") }, 60000);
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!question.IsAsking());
        // A verdict has nowhere to go either, and says nothing.
        question.ShowVerdict(QStringLiteral("right"), QString());
    }
    QDBusConnection::disconnectFromBus(name);
}

void TestNotificationQuestion::withoutActionsNothingIsShown()
{
    Serve();
    m_server->capabilities = { QStringLiteral("body"), QStringLiteral("body-markup") };
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy failed(&question, &NotificationQuestion::failed);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(question.GetSupport(), Support::NoActions);
    QVERIFY(m_server->notified.isEmpty());
    QVERIFY(!question.IsAsking());
    QCOMPARE(answered.count(), 0);
}

void TestNotificationQuestion::clickOnEachMeaningAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "0" << 0;
    QTest::newRow("second") << "1" << 1;
    QTest::newRow("third") << "2" << 2;
}

// The notification carries the word and the three meanings as actions; a click answers once,
// and the question's notification is closed; its closing afterwards reports nothing more.
void TestNotificationQuestion::clickOnEachMeaningAnswers()
{
    QFETCH(QString, key);
    QFETCH(int, index);
    Serve();
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    QSignalSpy closed(&question, &NotificationQuestion::closed);
    QSignalSpy failed(&question, &NotificationQuestion::failed);
    question.Ask(QStringLiteral("meadow"), QStringLiteral("Lexicoach"),
        { QStringLiteral("луг"), QStringLiteral("дорога"), QStringLiteral("лес") }, 0);
    QTRY_COMPARE(m_server->notified.size(), 1);
    Flush(*m_services);
    const FakeServer::Notified& shown = m_server->notified.first();
    QCOMPARE(shown.app, QStringLiteral("Lexibell"));
    QCOMPARE(shown.icon, QStringLiteral("lexibell"));
    QCOMPARE(shown.replaces, 0u);
    QCOMPARE(shown.summary, QStringLiteral("meadow"));
    QCOMPARE(shown.body, QStringLiteral("Lexicoach"));
    QCOMPARE(shown.actions, (QStringList { "0", "луг", "1", "дорога", "2", "лес" }));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("lexibell"));
    QCOMPARE(shown.expire, 0);
    const uint id = m_server->lastId;

    emit m_server->ActionInvoked(id, key);
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().first().toInt(), index);
    QVERIFY(!question.IsAsking());
    QTRY_COMPARE(m_server->closeCalls, QList<uint> { id });

    // What the server does next is no news: the question is answered.
    emit m_server->NotificationClosed(id, 3);
    emit m_server->ActionInvoked(id, key);
    Flush(*m_services);
    QCOMPARE(answered.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(failed.count(), 0);
}

void TestNotificationQuestion::closedWithoutAnAnswer_data()
{
    QTest::addColumn<uint>("reason");
    QTest::addColumn<Closed>("closed");
    QTest::newRow("expired") << 1u << Closed::Expired;
    QTest::newRow("dismissed") << 2u << Closed::Dismissed;
    QTest::newRow("closed by a call") << 3u << Closed::ClosedByCall;
    QTest::newRow("undefined") << 4u << Closed::Undefined;
    QTest::newRow("unknown reason") << 7u << Closed::Undefined;
    QTest::newRow("no reason") << 0u << Closed::Undefined;
}

void TestNotificationQuestion::closedWithoutAnAnswer()
{
    QFETCH(uint, reason);
    QFETCH(Closed, closed);
    Serve();
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    QSignalSpy closedSpy(&question, &NotificationQuestion::closed);
    AskShown(question);
    const uint id = m_server->lastId;
    emit m_server->NotificationClosed(id, reason);
    QVERIFY(closedSpy.wait(10000));
    QCOMPARE(closedSpy.count(), 1);
    QCOMPARE(closedSpy.first().first().value<Closed>(), closed);
    QVERIFY(!question.IsAsking());
    // A click that comes late is no answer.
    emit m_server->ActionInvoked(id, QStringLiteral("0"));
    Flush(*m_services);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(closedSpy.count(), 1);
}

// Signals that do not come from the server that showed the question, or that name another
// notification or a key the question did not offer, change nothing; the server's own click then
// answers.
void TestNotificationQuestion::onlyTheServersSignalsForTheQuestionCount()
{
    Serve();
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    QSignalSpy closed(&question, &NotificationQuestion::closed);
    AskShown(question);
    const uint id = m_server->lastId;

    SendFrom(*m_other, QStringLiteral("ActionInvoked"), { id, QStringLiteral("0") });
    SendFrom(*m_other, QStringLiteral("NotificationClosed"), { id, 2u });
    // The program's own connection is no server either.
    SendFrom(*m_client, QStringLiteral("ActionInvoked"), { id, QStringLiteral("0") });
    SendFrom(*m_services, QStringLiteral("ActionInvoked"), { id + 1, QStringLiteral("0") });
    SendFrom(*m_services, QStringLiteral("NotificationClosed"), { id + 1, 2u });
    for (const char* key : { "default", "3", "-1", "01", "+1", " 1", "", "1.0" })
        SendFrom(*m_services, QStringLiteral("ActionInvoked"), { id, QString::fromLatin1(key) });
    // The right member on another interface or path.
    QDBusMessage elsewhere
        = QDBusMessage::createSignal(QStringLiteral("/elsewhere"), kInterface, QStringLiteral("ActionInvoked"));
    elsewhere << id << QStringLiteral("0");
    QVERIFY(m_services->send(elsewhere));
    Flush(*m_services);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(closed.count(), 0);
    QVERIFY(question.IsAsking());

    emit m_server->ActionInvoked(id, QStringLiteral("1"));
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.first().first().toInt(), 1);
}

void TestNotificationQuestion::wordsAreShownAsText_data()
{
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::newRow("server reads markup") << true << "&lt;b&gt;cat&lt;/b&gt; &amp;amp; &lt;a href=&quot;x&quot;&gt;";
    QTest::newRow("server shows the body as it is") << false << "<b>cat</b> &amp; <a href=\"x\">";
}

// The word and the meanings are the user's data: where the server reads markup in the body, it is
// escaped so that it shows as typed; the summary and the actions are plain text by the protocol.
void TestNotificationQuestion::wordsAreShownAsText()
{
    QFETCH(bool, markup);
    QFETCH(QString, body);
    Serve();
    m_server->capabilities = { QStringLiteral("actions") };
    if (markup)
        m_server->capabilities << QStringLiteral("body-markup");
    NotificationQuestion question(*m_client, nullptr);
    const QString typed = QStringLiteral("<b>cat</b> &amp; <a href=\"x\">");
    question.Ask(typed, typed, { typed, QStringLiteral("<i>"), QStringLiteral("&") });
    QTRY_COMPARE(m_server->notified.size(), 1);
    QCOMPARE(m_server->notified.first().body, body);
    QCOMPARE(m_server->notified.first().summary, typed);
    QCOMPARE(m_server->notified.first().actions, (QStringList { "0", typed, "1", "<i>", "2", "&" }));
    QCOMPARE(NotificationQuestion::BodyText(typed, markup), body);
}

// The settings may ask what the server can do while a question's own answer is out: the question
// goes by the answer it asked for.
void TestNotificationQuestion::capabilitiesAskedMeanwhileLeaveTheQuestionsTextAlone()
{
    Serve();
    m_server->capabilities = { QStringLiteral("actions"), QStringLiteral("body-markup") };
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy known(&question, &NotificationQuestion::capabilitiesKnown);
    question.Ask(QStringLiteral("word"), QStringLiteral("<i>"), { QStringLiteral("a"), QStringLiteral("b") });
    question.AskCapabilities();
    QTRY_COMPARE(m_server->notified.size(), 1);
    QCOMPARE(m_server->notified.first().body, QStringLiteral("&lt;i&gt;"));
    QTRY_COMPARE(known.count(), 1);
    QVERIFY(question.HasBodyMarkup());
}

// A server that keeps the notification past the time it was given (GNOME lists it until the user
// clears the list) or never says anything more: the question is closed, as expired, a moment
// after its time; a click that comes later is no answer.
void TestNotificationQuestion::questionWithATimeEndsWhenTheServerKeepsIt()
{
    Serve();
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    QSignalSpy closed(&question, &NotificationQuestion::closed);
    question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("a"), QStringLiteral("b") }, 200);
    QTRY_COMPARE(m_server->notified.size(), 1);
    QCOMPARE(m_server->notified.first().expire, 200);
    const uint id = m_server->lastId;
    QVERIFY(closed.wait(200 + NotificationQuestion::kExpiryGraceMs * 5));
    QCOMPARE(closed.first().first().value<Closed>(), Closed::Expired);
    QVERIFY(!question.IsAsking());
    QTRY_COMPARE(m_server->closeCalls, QList<uint> { id });
    emit m_server->ActionInvoked(id, QStringLiteral("0"));
    emit m_server->NotificationClosed(id, 3);
    Flush(*m_services);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(closed.count(), 1);
}

// A new question replaces one still open, which is closed and reports nothing; a question taken
// back while its Notify call is out is closed as soon as its id comes.
void TestNotificationQuestion::replacedOrTakenBackQuestionsReportNothing()
{
    Serve();
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy answered(&question, &NotificationQuestion::answered);
    QSignalSpy closed(&question, &NotificationQuestion::closed);
    QSignalSpy failed(&question, &NotificationQuestion::failed);
    AskShown(question);
    const uint first = m_server->lastId;
    AskShown(question);
    const uint second = m_server->lastId;
    QVERIFY(second != first);
    QTRY_COMPARE(m_server->closeCalls, QList<uint> { first });
    emit m_server->NotificationClosed(first, 3);
    emit m_server->ActionInvoked(first, QStringLiteral("0"));
    Flush(*m_services);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(closed.count(), 0);

    m_server->withholdNotify = true;
    question.Ask(QStringLiteral("late"), QString(), { QStringLiteral("a"), QStringLiteral("b") });
    QTRY_COMPARE(m_server->notified.size(), 3);
    QTRY_COMPARE(m_server->closeCalls, (QList<uint> { first, second }));
    question.CloseAll();
    QVERIFY(!question.IsAsking());
    m_server->Release(*m_services);
    const uint late = m_server->lastId;
    QTRY_COMPARE(m_server->closeCalls, (QList<uint> { first, second, late }));
    emit m_server->ActionInvoked(late, QStringLiteral("0"));
    Flush(*m_services);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(failed.count(), 0);
}

// The verdict has no actions and its body is escaped as the question's is; a second one replaces
// the first in place; CloseAll closes it with the question; its own closing reports nothing.
void TestNotificationQuestion::verdictReplacesTheLastOneAndIsClosedWithTheRest()
{
    Serve();
    m_server->capabilities << QStringLiteral("body-markup");
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy closed(&question, &NotificationQuestion::closed);
    AskShown(question);
    const uint asked = m_server->lastId;
    emit m_server->ActionInvoked(asked, QStringLiteral("2"));
    QTRY_COMPARE(m_server->closeCalls, QList<uint> { asked });

    question.ShowVerdict(QStringLiteral("!!!! Wrong !!!!"), QStringLiteral("The right answer: <луг>"), 5000);
    QTRY_COMPARE(m_server->notified.size(), 2);
    const FakeServer::Notified verdict = m_server->notified.at(1);
    QCOMPARE(verdict.summary, QStringLiteral("!!!! Wrong !!!!"));
    QCOMPARE(verdict.body, QStringLiteral("The right answer: &lt;луг&gt;"));
    QCOMPARE(verdict.actions, QStringList {});
    QCOMPARE(verdict.replaces, 0u);
    QCOMPARE(verdict.expire, 5000);
    const uint verdictId = m_server->lastId;
    Flush(*m_services);

    question.ShowVerdict(QStringLiteral("Right answer!"), QString());
    QTRY_COMPARE(m_server->notified.size(), 3);
    QCOMPARE(m_server->notified.at(2).replaces, verdictId);
    Flush(*m_services);

    question.CloseAll();
    QTRY_COMPARE(m_server->closeCalls, (QList<uint> { asked, verdictId }));
    emit m_server->NotificationClosed(verdictId, 3);
    Flush(*m_services);
    QCOMPARE(closed.count(), 0);
}

// A server that refuses the notification, or never answers the call: the question fails, and the
// caller asks in the window instead.
void TestNotificationQuestion::failedOrUnansweredNotifyFails()
{
    Serve();
    m_server->failNotify = true;
    NotificationQuestion question(*m_client, nullptr);
    QSignalSpy failed(&question, &NotificationQuestion::failed);
    question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QVERIFY(failed.wait(10000));
    QVERIFY(!question.IsAsking());

    m_server->failNotify = false;
    m_server->withholdNotify = true;
    question.Ask(QStringLiteral("word"), QString(), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QVERIFY(question.IsAsking());
    QVERIFY(failed.wait(NotificationQuestion::kCallTimeoutMs * 3));
    QCOMPARE(failed.count(), 2);
    QVERIFY(!question.IsAsking());
}

QTEST_GUILESS_MAIN(TestNotificationQuestion)
#include "TestNotificationQuestion.moc"
