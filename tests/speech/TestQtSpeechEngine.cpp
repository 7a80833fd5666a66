/*
 * Drives QtSpeechEngine and judges it by its status and by the log the tests' plug-in writes.
 * Environment variables steer the plug-in: where it logs, what fails, which locales it offers and
 * how long opening takes, so a test sets them before the step they are to affect. The engine works
 * asynchronously, so tests wait with QTRY_COMPARE for a status or a log line before they go on. A
 * plain QCOMPARE on the log means that the lines must be there already.
 */
#include "speech/QtSpeechEngine.h"
#include "support/ScopedVariable.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>
#include <QTimer>

#include <memory>

namespace {

QStringList LocaleNames(const QList<QLocale>& locales)
{
    QStringList names;
    for (const QLocale& locale : locales)
        names << locale.name();
    return names;
}

} // namespace

// The program's speech engine on the tests' speech plug-in (tests/speech/plugin), which makes no
// sound and writes down what it is asked to do.
class TestQtSpeechEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void looksWithoutOpening();
    void opensWhenAskedWithTheLocalesItOffers();
    void saysInTheLocaleGivenAndStops();
    void noEngineInstalled_data();
    void noEngineInstalled();
    void aFailedTextChangesNothing();
    void aSlowServiceHoldsUpNoCaller();
    void closesAtTheEndOfTheRun();
    // Last: it leaves a thread held up in the speech service.
    void goesAtOnceWhileTheServiceHangs();

private:
    QStringList Log() const;
    void OpenEngine(QtSpeechEngine& engine);

    // The folder outlives m_log, the variable that points into it; cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVariable> m_log;
};

// If a check fails here, Qt Test runs none of the test functions. The run must be started with the
// tests' plug-in findable and LEXIBELL_SPEECH_ENGINE naming it; the first message lists the
// engines that were found.
void TestQtSpeechEngine::initTestCase()
{
    QVERIFY2(QTextToSpeech::availableEngines().contains(QStringLiteral("lexibelltest")),
        qPrintable(QTextToSpeech::availableEngines().join(u',')));
    QCOMPARE(qEnvironmentVariable("LEXIBELL_SPEECH_ENGINE"), QStringLiteral("lexibelltest"));
}

void TestQtSpeechEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log = std::make_unique<ScopedVariable>("LEXIBELL_TEST_SPEECH_LOG", m_dir->filePath("log").toUtf8());
}

void TestQtSpeechEngine::cleanup()
{
    m_log.reset();
    m_dir.reset();
}

// Reads the file afresh at each call, so QTRY_COMPARE sees lines as they arrive. A log not yet
// created gives no lines.
QStringList TestQtSpeechEngine::Log() const
{
    QFile file(m_dir->filePath("log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Open() returns before the engine is ready, hence the wait.
void TestQtSpeechEngine::OpenEngine(QtSpeechEngine& engine)
{
    engine.Open();
    QTRY_COMPARE(engine.Status(), SpeechStatus::Ready);
}

void TestQtSpeechEngine::looksWithoutOpening()
{
    QtSpeechEngine engine;
    QSignalSpy statuses(&engine, &SpeechEngine::statusChanged);
    engine.Look();
    QTRY_COMPARE(engine.Status(), SpeechStatus::Installed);
    // Exactly two changes: Looking, then Installed.
    QCOMPARE(statuses.size(), 2);
    QCOMPARE(statuses.at(0).at(0).value<SpeechStatus>(), SpeechStatus::Looking);
    // Looking reads the plug-ins' descriptions; no engine was made.
    QCOMPARE(Log(), QStringList());
    // A second look at an engine already found reports no change, so the count stays at two.
    engine.Look();
    QCOMPARE(statuses.size(), 2);
}

void TestQtSpeechEngine::opensWhenAskedWithTheLocalesItOffers()
{
    QtSpeechEngine engine;
    OpenEngine(engine);
    QCOMPARE(Log(), QStringList { "open" });
    // Without the engine's "C" locale, by name.
    QCOMPARE(LocaleNames(engine.Locales()), (QStringList { "de_DE", "en_GB", "en_US", "ru_RU" }));
    // Opening an engine that is ready does nothing: the log keeps its single "open".
    engine.Open();
    QCoreApplication::processEvents();
    QCOMPARE(Log(), QStringList { "open" });
}

void TestQtSpeechEngine::saysInTheLocaleGivenAndStops()
{
    QtSpeechEngine engine;
    // The engine tells its callers apart by address. Both values are 0, but two objects have two
    // addresses, and that is all a caller needs here.
    const int window = 0;
    const int otherWindow = 0;
    // Nothing is said before the engine is open.
    engine.Say("early", QLocale("en_US"), &window);
    OpenEngine(engine);

    engine.Say("alpha", QLocale("en_GB"), &window);
    // Waits until the word is being said, so that the stops below have something to act on.
    QTRY_COMPARE(Log(), (QStringList { "open", "say en_GB alpha" }));
    // This window said nothing and the next one said alpha; the two calls together give a single
    // "stop alpha".
    engine.Stop(&otherWindow);
    engine.Stop(&window);
    QTRY_COMPARE(Log().size(), 3);
    QCOMPARE(Log().last(), "stop alpha");

    // A new text replaces the one being said.
    engine.Say("beta", QLocale("ru_RU"), &otherWindow);
    // Comes from another window than beta did, and still replaces it. With the three lines logged
    // before, that makes six: say beta, stop beta, say gamma.
    engine.Say("gamma", QLocale("en_US"), &window);
    QTRY_COMPARE(Log().size(), 6);
    QCOMPARE(Log().mid(3), (QStringList { "say ru_RU beta", "stop beta", "say en_US gamma" }));
}

// Three ways to end up Unavailable. The log column shows how far each gets: the plug-in never
// asked, asked but failing, or opened and then of no use.
void TestQtSpeechEngine::noEngineInstalled_data()
{
    QTest::addColumn<QByteArray>("engineWanted");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QByteArray>("locales");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("none of that name") << QByteArray("nosuchengine") << QByteArray() << QByteArray() << QStringList();
    QTest::newRow("cannot be opened") << QByteArray("lexibelltest") << QByteArray("open") << QByteArray()
                                      << QStringList { "open failed" };
    // The engine opens, but its one locale is "C", which Locales() leaves out, so there is nothing
    // to speak in.
    QTest::newRow("no voice") << QByteArray("lexibelltest") << QByteArray() << QByteArray("C")
                              << QStringList { "open" };
}

void TestQtSpeechEngine::noEngineInstalled()
{
    QFETCH(QByteArray, engineWanted);
    QFETCH(QByteArray, fail);
    QFETCH(QByteArray, locales);
    QFETCH(QStringList, log);

    // Set before the engine exists and, being declared first, kept until after it is destroyed.
    ScopedVariable wanted("LEXIBELL_SPEECH_ENGINE", engineWanted);
    ScopedVariable failing("LEXIBELL_TEST_SPEECH_FAIL", fail);
    ScopedVariable offered("LEXIBELL_TEST_SPEECH_LOCALES", locales);
    QtSpeechEngine engine;
    engine.Open();
    QTRY_COMPARE(engine.Status(), SpeechStatus::Unavailable);
    QVERIFY(engine.Locales().isEmpty());
    const int window = 0;
    // Without an engine both calls are accepted and leave no trace in the log.
    engine.Say("alpha", QLocale("en_US"), &window);
    engine.Stop(&window);
    QCoreApplication::processEvents();
    QCOMPARE(Log(), log);
}

void TestQtSpeechEngine::aFailedTextChangesNothing()
{
    QtSpeechEngine engine;
    OpenEngine(engine);
    const int window = 0;
    {
        ScopedVariable failing("LEXIBELL_TEST_SPEECH_FAIL", "say");
        engine.Say("alpha", QLocale("en_US"), &window);
        // The wait belongs inside the block: the text is handled after Say() returns, and by then
        // the variable must still be set.
        QTRY_COMPARE(Log(), (QStringList { "open", "fail alpha" }));
    }
    QCOMPARE(engine.Status(), SpeechStatus::Ready);
    engine.Say("beta", QLocale("en_US"), &window);
    // The failure cost just the one text; the same engine says the next without being opened
    // again.
    QTRY_COMPARE(Log(), (QStringList { "open", "fail alpha", "say en_US beta" }));
}

void TestQtSpeechEngine::aSlowServiceHoldsUpNoCaller()
{
    // The speech service takes a second to start, as it may the first time.
    ScopedVariable slow("LEXIBELL_TEST_SPEECH_OPEN_MS", "1000");
    QtSpeechEngine engine;
    engine.Open();
    const int window = 0;
    engine.Say("alpha", QLocale("en_US"), &window);
    // The calls came back at once, and the caller's events run while the engine opens.
    bool ranMeanwhile = false;
    // Runs at the first turn of the event loop, inside the wait below. Had Open() blocked for the
    // second, the status would be Ready by then and the flag would stay false.
    QTimer::singleShot(0, this, [&] { ranMeanwhile = engine.Status() != SpeechStatus::Ready; });
    QTRY_VERIFY(ranMeanwhile);
    QTRY_COMPARE(engine.Status(), SpeechStatus::Ready);
    // No "say" line: a text given while the engine opens is dropped, not kept for later.
    QCOMPARE(Log(), (QStringList { "opening", "open" }));
}

void TestQtSpeechEngine::closesAtTheEndOfTheRun()
{
    QtSpeechEngine engine;
    OpenEngine(engine);
    const int window = 0;
    engine.Say("alpha", QLocale("en_US"), &window);
    QTRY_COMPARE(Log(), (QStringList { "open", "say en_US alpha" }));
    // The application's event loop ends, as the program's run does: the engine stops the word and
    // closes then, on its own thread, and says nothing after.
    QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
    QCOMPARE(QCoreApplication::exec(), 0);
    const QStringList closed { "open", "say en_US alpha", "stop alpha", "close" };
    // Compared without waiting, so the stop and the close must be finished by the time exec()
    // returns.
    QCOMPARE(Log(), closed);
    engine.Say("beta", QLocale("en_US"), &window);
    engine.Stop(&window);
    QCoreApplication::processEvents();
    QCOMPARE(Log(), closed);
}

void TestQtSpeechEngine::goesAtOnceWhileTheServiceHangs()
{
    // A speech service that never answers: the engine, and so the program, still ends.
    ScopedVariable hanging("LEXIBELL_TEST_SPEECH_OPEN_MS", "600000");
    // Held by pointer so that the test picks the moment of destruction.
    auto engine = std::make_unique<QtSpeechEngine>();
    engine->Open();
    // The engine must be inside the held-up opening before it is destroyed; otherwise the test
    // would only destroy an idle one.
    QTRY_COMPARE(Log(), QStringList { "opening" });
    QCOMPARE(engine->Status(), SpeechStatus::Opening);
    // Has to return while the opening still has most of its ten minutes to go. The log then shows
    // neither "open" nor "close".
    engine.reset();
    QCOMPARE(Log(), QStringList { "opening" });
}

// No window is made in these tests, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestQtSpeechEngine)
#include "TestQtSpeechEngine.moc"
