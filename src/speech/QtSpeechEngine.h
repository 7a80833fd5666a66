#pragma once

#include "SpeechEngine.h"

#include <functional>
#include <memory>

class QThread;

// The program's speech engine: Qt's text-to-speech, through whichever speech plug-in is installed
// (ChooseSpeechEngine), on a thread of its own. Opening an engine may take seconds (the speech
// service is started on first use) or never end (a service that does not answer), and looking for
// the plug-ins reads their files; none of that may hold up a reminder, so the user-interface
// thread only posts work to that thread and hears the results through the engine's status.
// The thread starts with the first Look.
class QtSpeechEngine : public SpeechEngine {
public:
    explicit QtSpeechEngine(QObject* parent = nullptr);
    // Ends the thread, waiting a quarter of a second at most: a thread held up inside a speech
    // service that does not answer is left to the end of the process.
    ~QtSpeechEngine() override;

protected:
    void DoLook() override;
    void DoOpen() override;
    void DoSay(const QString& text, const QLocale& locale) override;
    void DoStop() override;

private:
    class Worker;
    struct Link;

    // Runs work on the speech thread, in the order posted; nothing once the thread has ended.
    void Post(std::function<void(Worker&)> work);
    // Ends the thread, closing the text-to-speech object on it where the thread's jobs are still
    // delivered, and waits a quarter of a second at most. At the end of the application's run, and
    // when the engine goes. As the process ends, the ended thread is left to its end too.
    void EndThread(bool jobsDelivered, bool processEnding);

    std::shared_ptr<Link> m_link;
    QThread* m_pThread = nullptr;
    Worker* m_pWorker = nullptr;
    QString m_strEngine;
    bool m_bEnded = false;
};

// The program's one speech engine, made (not started) at the first call and deleted with the
// application object.
SpeechEngine& ProgramSpeechEngine();
