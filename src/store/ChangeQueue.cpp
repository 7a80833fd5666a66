/*
 * Tries a change on the submitting thread and leaves it to a single writer thread when the file is
 * busy or earlier changes still wait. m_mutex guards the queue, the finishing flag and the
 * handler; it is released around each try and each handler call, so that changes can be queued
 * while the writer works. The connection must bound the waits (EndWaits) before it calls Finish,
 * because the writer leaves only once the queue is empty.
 */
#include "ChangeQueue.h"

#include <utility>

ChangeQueue::ChangeQueue(CDatabase& db)
    : m_db(db)
{
}

ChangeQueue::~ChangeQueue()
{
    Finish();
}

Submitted ChangeQueue::Submit(std::optional<ChangeName> name, std::function<bool(CDatabase*)> change)
{
    const std::lock_guard submitting(m_submitMutex);
    Item item { std::move(name), std::move(change), CDatabase::WaitClock::time_point::max() };
    // The program's own set-up waits for as long as the run lasts; the user's changes a limit.
    if (item.name)
        item.deadline = m_db.WaitDeadline();
    {
        const std::lock_guard lock(m_mutex);
        // Behind changes that still wait, in order.
        if (!m_items.empty() && !m_bFinishing) {
            Enqueue(std::move(item));
            return Submitted::Queued;
        }
    }
    QString error;
    const WriteOutcome outcome = Try(item, error);
    if (outcome == WriteOutcome::Committed)
        return Submitted::Written;
    if (outcome == WriteOutcome::Refused) {
        if (item.name)
            Report(LostChanges::Why::Refused, error, { *item.name });
        return Submitted::Refused;
    }
    {
        const std::lock_guard lock(m_mutex);
        // Once Finish has begun the writer may be gone already, so a change still busy is given up
        // here rather than queued where nothing would take it out.
        if (!m_bFinishing) {
            Enqueue(std::move(item));
            return Submitted::Queued;
        }
    }
    if (item.name)
        Report(LostChanges::Why::Ending, QString(), { *item.name });
    return Submitted::Refused;
}

void ChangeQueue::QueueSetUp()
{
    const std::lock_guard lock(m_mutex);
    Enqueue(Item { std::nullopt, {}, CDatabase::WaitClock::time_point::max() });
}

void ChangeQueue::Enqueue(Item item)
{
    // Under m_mutex. One thread for the connection's whole life, made when a change first waits.
    m_items.push_back(std::move(item));
    if (!m_writer.joinable())
        m_writer = std::thread([this] { Run(); });
    m_changed.notify_all();
}

WriteOutcome ChangeQueue::Try(const Item& item, QString& error)
{
    if (!item.change)
        return m_db.FinishSetUp();
    return TryChange(&m_db, item.change, &error);
}

void ChangeQueue::SetLostHandler(std::function<void(const LostChanges&)> handler)
{
    const std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void ChangeQueue::Report(LostChanges::Why why, const QString& error, std::vector<ChangeName> changes)
{
    // Called through a copy and without m_mutex, so the handler may itself replace the handler.
    std::function<void(const LostChanges&)> handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler && !changes.empty())
        handler(LostChanges { why, error, std::move(changes) });
}

bool ChangeQueue::WaitUntilWritten(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The change being tried stays in the queue, so an empty queue also means that none is in
    // progress.
    return m_changed.wait_for(lock, timeout, [this] { return m_items.empty(); });
}

void ChangeQueue::Wake()
{
    {
        // The end time is guarded by another mutex. Passing through m_mutex makes sure the writer
        // has either not yet compared the end time or is already waiting; otherwise the
        // notification could fall between the two and be missed.
        const std::lock_guard lock(m_mutex);
    }
    m_changed.notify_all();
}

void ChangeQueue::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bFinishing = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

void ChangeQueue::Run()
{
    std::unique_lock lock(m_mutex);
    int attempt = 0;
    for (;;) {
        m_changed.wait(lock, [this] { return !m_items.empty() || m_bFinishing; });
        if (m_items.empty())
            return;
        // Only this thread takes items out, so the first stays while it is tried without the lock.
        const Item& first = m_items.front();
        // Changes may be appended meanwhile: push_back on a deque leaves references to its
        // elements valid.
        lock.unlock();
        QString error;
        const WriteOutcome outcome = Try(first, error);
        lock.lock();
        if (outcome != WriteOutcome::Busy) {
            // Copied out before pop_front destroys the item, for the report made without the lock.
            std::optional<ChangeName> refused;
            if (outcome == WriteOutcome::Refused)
                refused = m_items.front().name;
            m_items.pop_front();
            attempt = 0;
            m_changed.notify_all();
            if (refused) {
                lock.unlock();
                Report(LostChanges::Why::Refused, error, { *refused });
                lock.lock();
            }
            continue;
        }
        // The file is still busy: what has waited past its limit, or past the end, is given up
        // together, in the order it came.
        const CDatabase::WaitClock::time_point now = CDatabase::WaitClock::now();
        const CDatabase::WaitClock::time_point endBy = m_db.EndBy();
        const bool ending = now >= endBy;
        std::vector<ChangeName> lost;
        // The earliest moment at which something left in the queue is to be given up; the pause
        // below never runs past it.
        CDatabase::WaitClock::time_point next = endBy;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (ending || it->deadline <= now) {
                if (it->name)
                    lost.push_back(*it->name);
                // The next change in line starts again with the shortest pause.
                if (it == m_items.begin())
                    attempt = 0;
                it = m_items.erase(it);
            } else {
                next = std::min(next, it->deadline);
                ++it;
            }
        }
        if (m_items.empty())
            m_changed.notify_all();
        if (!lost.empty()) {
            lock.unlock();
            Report(ending ? LostChanges::Why::Ending : LostChanges::Why::Busy, QString(), std::move(lost));
            lock.lock();
        }
        // Asked again because the lock was free during the report, when new changes may have come.
        if (m_items.empty())
            continue;
        // A moment's pause, cut short by the end; a change submitted meanwhile waits behind.
        const auto pause = now + CDatabase::RetryPause(attempt++);
        // Only a changed end time cuts the pause short; the notification for a new item finds the
        // condition false and the wait goes on. Pauses run 2, 4, 8 ms and so on up to 100; with a
        // limit 30 ms away, a pause of 64 ms ends after 30, and the first change gets one more try
        // before it is given up.
        m_changed.wait_until(lock, std::min(pause, next), [this, endBy] { return m_db.EndBy() != endBy; });
    }
}

Submitted SubmitChange(CDatabase* db, std::optional<ChangeName> name, std::function<bool(CDatabase*)> change)
{
    if (!db)
        return Submitted::Refused;
    return db->Changes().Submit(std::move(name), std::move(change));
}

void SetLostChangeHandler(CDatabase* db, std::function<void(const LostChanges&)> handler)
{
    if (db)
        db->Changes().SetLostHandler(std::move(handler));
}

void ReportUnkept(CDatabase* db, const ChangeName& name, WriteOutcome outcome, const QString& error)
{
    if (!db || outcome == WriteOutcome::Committed)
        return;
    LostChanges::Why why = outcome == WriteOutcome::Busy ? LostChanges::Why::Busy : LostChanges::Why::Refused;
    // A worker's wait stops at its busy limit or at the connection's end, and both come back as
    // Busy; the clock tells them apart.
    if (outcome == WriteOutcome::Busy && CDatabase::WaitClock::now() >= db->EndBy())
        why = LostChanges::Why::Ending;
    db->Changes().Report(why, outcome == WriteOutcome::Refused ? error : QString(), { name });
}
