#include "QtSpeechEngine.h"

#include "SpeechChoice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// How long the end of the program waits for the speech thread, which closes the engine in a few
// milliseconds unless the speech service holds it up.
constexpr unsigned long kEndWaitMs = 250;

// Speech threads, with their workers, left to the end of the process: held up in a speech service
// when their engine went, or ended as the process ends (a thread that has said it is done still
// runs its last steps, which drop its own thread data; the process may end first). Never
// destroyed, so that they stay reachable to the very end.
std::vector<std::pair<QThread*, QObject*>>& KeptThreads()
{
    static auto* threads = new std::vector<std::pair<QThread*, QObject*>>;
    return *threads;
}

} // namespace

// The way back from the speech thread to the engine: cut when the engine goes, so that a thread
// left behind never reaches a deleted engine.
struct QtSpeechEngine::Link {
    std::mutex mutex;
    QtSpeechEngine* engine = nullptr;

    // Runs report on the engine's thread, if the engine is still there.
    void Report(std::function<void(QtSpeechEngine&)> report)
    {
        std::lock_guard lock(mutex);
        if (!engine)
            return;
        QtSpeechEngine* target = engine;
        QMetaObject::invokeMethod(
            target, [target, report = std::move(report)] { report(*target); }, Qt::QueuedConnection);
    }
};

// Lives on the speech thread, with the text-to-speech object it opens.
class QtSpeechEngine::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Link> link)
        : m_link(std::move(link))
    {
    }

    void Look()
    {
        const QString name
            = ChooseSpeechEngine(QTextToSpeech::availableEngines(), qEnvironmentVariable("LEXIBELL_SPEECH_ENGINE"));
        m_link->Report([name](QtSpeechEngine& engine) {
            engine.m_strEngine = name;
            engine.Looked(!name.isEmpty());
        });
    }

    void Open(const QString& name)
    {
        m_pSpeech = new QTextToSpeech(name, this);
        QList<QLocale> locales;
        if (m_pSpeech->state() != QTextToSpeech::Error)
            locales = SpeakableLocales(m_pSpeech->availableLocales());
        // A word that cannot be said is not said; nothing is shown for it. The reminder window is
        // where the person works on something else, and a box there would be worse than silence.
        m_link->Report([locales](QtSpeechEngine& engine) { engine.Opened(locales); });
    }

    void Say(const QString& text, const QLocale& locale)
    {
        if (!m_pSpeech)
            return;
        // The speech service says texts one after another; a new word replaces the old one.
        m_pSpeech->stop(QTextToSpeech::BoundaryHint::Immediate);
        if (m_pSpeech->locale() != locale)
            m_pSpeech->setLocale(locale);
        m_pSpeech->say(text);
    }

    void Stop()
    {
        if (m_pSpeech)
            m_pSpeech->stop(QTextToSpeech::BoundaryHint::Immediate);
    }

    // Closes the text-to-speech object on the thread it was made on, and ends the thread.
    void Close()
    {
        delete m_pSpeech;
        QThread::currentThread()->quit();
    }

private:
    std::shared_ptr<Link> m_link;
    QPointer<QTextToSpeech> m_pSpeech;
};

QtSpeechEngine::QtSpeechEngine(QObject* parent)
    : SpeechEngine(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->engine = this;
    // The run's end, while jobs are still delivered: the text-to-speech object closes on its own
    // thread, where a speech service that does not answer can hold up nothing but that thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { EndThread(true, true); });
}

QtSpeechEngine::~QtSpeechEngine()
{
    // Once the application object has gone (the engine goes with it) a thread's jobs are no longer
    // delivered.
    const bool appThere = QCoreApplication::instance() != nullptr;
    EndThread(appThere, !appThere);
}

void QtSpeechEngine::EndThread(bool jobsDelivered, bool processEnding)
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->engine = nullptr;
    }
    // No thread is started again.
    m_bEnded = true;
    QThread* thread = std::exchange(m_pThread, nullptr);
    Worker* worker = std::exchange(m_pWorker, nullptr);
    if (!thread)
        return;
    if (jobsDelivered)
        QMetaObject::invokeMethod(
            worker, [worker] { worker->Close(); }, Qt::QueuedConnection);
    else
        thread->quit();
    if (!thread->wait(kEndWaitMs)) {
        // Held up inside the speech service: deleting a running thread would end the process
        // with an error, so the thread and its worker are left to the process's end.
        KeptThreads().emplace_back(thread, worker);
        return;
    }
    if (processEnding) {
        KeptThreads().emplace_back(thread, worker);
        return;
    }
    // The thread has ended, and nothing runs on it any more: its worker (and the text-to-speech
    // object, where it was not closed there) go here.
    delete worker;
    delete thread;
}

void QtSpeechEngine::Post(std::function<void(Worker&)> work)
{
    if (m_bEnded)
        return;
    if (!m_pThread) {
        m_pThread = new QThread;
        m_pThread->setObjectName(QStringLiteral("speech"));
        m_pWorker = new Worker(m_link);
        m_pWorker->moveToThread(m_pThread);
        m_pThread->start(QThread::LowPriority);
    }
    Worker* worker = m_pWorker;
    QMetaObject::invokeMethod(
        worker, [worker, work = std::move(work)] { work(*worker); }, Qt::QueuedConnection);
}

void QtSpeechEngine::DoLook()
{
    Post([](Worker& worker) { worker.Look(); });
}

void QtSpeechEngine::DoOpen()
{
    Post([name = m_strEngine](Worker& worker) { worker.Open(name); });
}

void QtSpeechEngine::DoSay(const QString& text, const QLocale& locale)
{
    Post([text, locale](Worker& worker) { worker.Say(text, locale); });
}

void QtSpeechEngine::DoStop()
{
    Post([](Worker& worker) { worker.Stop(); });
}

SpeechEngine& ProgramSpeechEngine()
{
    static QPointer<SpeechEngine> engine;
    if (!engine)
        engine = new QtSpeechEngine(QCoreApplication::instance());
    return *engine;
}
