#pragma once

#include "Database.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What a change the user made is, so that the user can be told when it was not kept.
struct ChangeName {
    enum class Kind {
        Answer, // text: the word asked
        NewWord, // text: the word added
        WordEdit, // text: the new word or meaning
        Deletion, // text: how many words
        ScoreReset, // text: how many words
        // Word lists: named apart from the kinds above, in the order of their own group of names.
        ListMade, // text: the new list's name
        ListRenamed, // text: the new name
        ListDeleted, // text: the list's name
        WordsMoved, // text: how many words
    };
    Kind kind = Kind::Answer;
    QString text;
    bool operator==(const ChangeName&) const = default;
};

// Changes the word file did not take, and why.
struct LostChanges {
    enum class Why {
        Busy, // another program held the file past the busy limit
        Refused, // the file refused them (error says how): a read-only file, a full disk
        Ending, // the program ended before the file was free
    };
    Why why = Why::Busy;
    QString error;
    std::vector<ChangeName> changes;
};

// How SubmitChange dealt with a change.
enum class Submitted {
    Written, // committed at once
    Queued, // the file was busy, or changes queued before it still wait: the store's writer keeps it
    Refused, // the file refused it; the lost-change handler has heard of it
};

// The changes of the user-interface thread, which may never wait for the word file: each is tried at
// once, and while the file is busy (another program holds its write lock) it waits here, in order,
// for the store's writer, one thread of the connection's own that tries the first of them again
// every moment and writes them all as soon as the file is free. A change is a function that makes
// store calls, all in one transaction (TryChange), so that it can be tried any number of times.
// A named change the file has not taken within the busy limit of its submission, and one it
// refuses, is given up and reported to the handler; an unnamed one (the program's own set-up)
// waits for as long as the run lasts and is never reported. The connection owns one.
class ChangeQueue {
public:
    explicit ChangeQueue(CDatabase& db);
    ~ChangeQueue();
    ChangeQueue(const ChangeQueue&) = delete;
    ChangeQueue& operator=(const ChangeQueue&) = delete;

    Submitted Submit(std::optional<ChangeName> name, std::function<bool(CDatabase*)> change);
    // Queues the connection's own unfinished set-up (CDatabase::FinishSetUp), untried.
    void QueueSetUp();
    // Called on the writer's thread, or on the submitting one for a change refused at once; never
    // while a store lock is held. An empty function hears nothing.
    void SetLostHandler(std::function<void(const LostChanges&)> handler);
    // Tells the handler of changes made elsewhere (on a worker) that were not kept.
    void Report(LostChanges::Why why, const QString& error, std::vector<ChangeName> changes);
    // Waits until nothing is queued; false when the time ran out first. For tests.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);
    // The connection's end has come nearer (CDatabase::EndWaits): the writer looks again.
    void Wake();
    // Ends the writer: what the file takes by the connection's end (EndWaits) is written, the rest
    // reported as lost on ending. Called by the connection before it closes.
    void Finish();

private:
    struct Item {
        std::optional<ChangeName> name;
        // The set-up is queued as an empty change.
        std::function<bool(CDatabase*)> change;
        CDatabase::WaitClock::time_point deadline;
    };

    WriteOutcome Try(const Item& item, QString& error);
    void Enqueue(Item item);
    void Run();

    CDatabase& m_db;
    // Held by a submitter through its try, so that a change submitted meanwhile from elsewhere comes
    // after it.
    std::mutex m_submitMutex;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The change being written stays first until it is done.
    std::deque<Item> m_items;
    bool m_bFinishing = false;
    std::function<void(const LostChanges&)> m_handler;
    std::thread m_writer;
};

// The user-interface thread's way to change the word file (ChangeQueue::Submit); nothing without
// a connection.
Submitted SubmitChange(CDatabase* db, std::optional<ChangeName> name, std::function<bool(CDatabase*)> change);
// Who hears of the changes that were not kept (ChangeQueue::SetLostHandler).
void SetLostChangeHandler(CDatabase* db, std::function<void(const LostChanges&)> handler);
// A change a worker made (RunChange) that the file did not keep, for the same handler: named, with
// how it ended (Busy or Refused, with SQLite's words) or, once the program is ending, as lost on
// ending. Nothing for a committed one.
void ReportUnkept(CDatabase* db, const ChangeName& name, WriteOutcome outcome, const QString& error);
