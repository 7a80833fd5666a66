/*
 * Runs one job on a thread that must be joined before the next can start.
 */
#include "WorkerThread.h"

#include <system_error>

CWorkerThread::~CWorkerThread()
{
    Join();
}

bool CWorkerThread::Start(std::function<void()> job)
{
    // A finished thread stays joinable until Join; assigning over it would end the program.
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread(std::move(job));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CWorkerThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
