#include "editor/JobRunner.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

enum Kind : int { First, Second };

// Long enough that only a wait that never ends runs past it.
constexpr std::chrono::seconds kHang { 10 };

// Tells, as it goes, on which thread it went and whether the job's completion had run by then, which
// it waits for a while.
struct Held {
    std::shared_future<void> completed;
    std::promise<std::thread::id>* releasedOn = nullptr;
    std::atomic<bool>* completedFirst = nullptr;
    ~Held()
    {
        if (!releasedOn)
            return;
        *completedFirst = completed.wait_for(kHang) == std::future_status::ready;
        releasedOn->set_value(std::this_thread::get_id());
    }
};

} // namespace

class TestJobRunner : public QObject {
    Q_OBJECT

private slots:
    void completionComesOnTheWindowsThreadWithTheResult();
    void aKindRunsOnceAtATimeBesideOthers();
    void aHeldKindHoldsUntilReleasedOrDone();
    void whatTheWorkHeldGoesOnItsThreadAfterItsEndWasTold();
    void stopReachesTheJobsOfItsKind();
    void destructionJoinsAndDropsTheCompletions();
};

void TestJobRunner::completionComesOnTheWindowsThreadWithTheResult()
{
    QObject owner;
    CJobRunner runner(&owner);
    int changes = 0;
    runner.SetChanged([&] { ++changes; });
    std::thread::id workedOn;
    std::optional<int> result;
    std::thread::id doneOn;
    bool heldInDone = true;
    QVERIFY(runner.Start(
        First,
        [&workedOn](const CJobRunner::StopFlag&) {
            workedOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            result = value;
            doneOn = std::this_thread::get_id();
            heldInDone = runner.IsHeld(First);
        }));
    QVERIFY(runner.IsRunning(First));
    QVERIFY(runner.IsHeld(First));
    QVERIFY(runner.IsBusy());
    QCOMPARE(changes, 1);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, 42);
    QCOMPARE(doneOn, std::this_thread::get_id());
    QVERIFY(workedOn != std::this_thread::get_id());
    // By the time done runs the kind is free again, so that done may start the next job.
    QVERIFY(!heldInDone);
    QVERIFY(!runner.IsBusy());
    QCOMPARE(changes, 2);
}

void TestJobRunner::aKindRunsOnceAtATimeBesideOthers()
{
    CJobRunner runner(nullptr);
    std::promise<void> go;
    std::shared_future<void> going = go.get_future().share();
    int done = 0;
    const auto wait = [going](const CJobRunner::StopFlag&) { going.wait(); };
    QVERIFY(runner.Start(First, wait, [&done] { ++done; }));
    QVERIFY(!runner.Start(First, wait, [&done] { done += 100; }));
    QVERIFY(runner.Start(Second, wait, [&done] { ++done; }));
    QVERIFY(runner.IsRunning(First) && runner.IsRunning(Second));
    go.set_value();
    QTRY_COMPARE(done, 2);
    QVERIFY(!runner.IsBusy());
    // Free again: the kind runs a new job.
    QVERIFY(runner.Start(
        First, [](const CJobRunner::StopFlag&) {}, [&done] { ++done; }));
    QTRY_COMPARE(done, 3);
}

void TestJobRunner::aHeldKindHoldsUntilReleasedOrDone()
{
    CJobRunner runner(nullptr);
    int changes = 0;
    runner.SetChanged([&] { ++changes; });
    runner.Hold(First);
    QVERIFY(runner.IsHeld(First));
    QVERIFY(!runner.IsRunning(First));
    QVERIFY(!runner.IsBusy());
    QVERIFY(!runner.IsHeld(Second));
    runner.Release(First);
    QVERIFY(!runner.IsHeld(First));

    runner.Hold(First);
    bool done = false;
    QVERIFY(runner.Start(
        First, [](const CJobRunner::StopFlag&) {}, [&done] { done = true; }));
    QVERIFY(runner.IsBusy());
    QTRY_VERIFY(done);
    QVERIFY(!runner.IsHeld(First));
    QCOMPARE(changes, 5);
}

// A search's old rows go on its job's thread once the list shows the new ones: the work's captures
// are released there, and only after its completion had come back to the window's thread.
void TestJobRunner::whatTheWorkHeldGoesOnItsThreadAfterItsEndWasTold()
{
    CJobRunner runner(nullptr);
    std::promise<void> completed;
    std::promise<std::thread::id> releasedOn;
    std::atomic<bool> completedFirst = false;
    auto held = std::make_shared<Held>();
    held->completed = completed.get_future().share();
    held->releasedOn = &releasedOn;
    held->completedFirst = &completedFirst;
    QVERIFY(runner.Start(
        First, [held](const CJobRunner::StopFlag&) {}, [&completed] { completed.set_value(); }));
    held.reset();
    std::future<std::thread::id> released = releasedOn.get_future();
    QTRY_VERIFY(released.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QVERIFY(released.get() != std::this_thread::get_id());
    QVERIFY(completedFirst);
}

void TestJobRunner::stopReachesTheJobsOfItsKind()
{
    CJobRunner runner(nullptr);
    std::atomic<bool> secondStopped = false;
    bool firstSawStop = false;
    const auto untilStopped = [](const CJobRunner::StopFlag& stop) {
        const auto end = std::chrono::steady_clock::now() + kHang;
        while (!stop && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        return stop.load();
    };
    QVERIFY(runner.Start(First, untilStopped, [&firstSawStop](bool stopped) { firstSawStop = stopped; }));
    QVERIFY(runner.Start(
        Second,
        [&secondStopped](const CJobRunner::StopFlag& stop) {
            // Ends at once; its stop is not the first's.
            secondStopped = stop.load();
        },
        [] {}));
    runner.Stop(First);
    QTRY_VERIFY(!runner.IsBusy());
    QVERIFY(firstSawStop);
    QVERIFY(!secondStopped);
}

// The runner goes while a job runs, one that ends only when stopped, and while another job's
// completion waits in the queue: the jobs are joined (the stopped one had seen its stop), and neither
// completion ever runs.
void TestJobRunner::destructionJoinsAndDropsTheCompletions()
{
    QObject owner;
    std::promise<void> go;
    std::atomic<bool> ended = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> quickEnded = false;
    bool done = false;
    {
        CJobRunner runner(&owner);
        QVERIFY(runner.Start(
            First,
            [&ended, going = go.get_future().share()](const CJobRunner::StopFlag&) {
                going.wait();
                ended = true;
            },
            [&done] { done = true; }));
        QVERIFY(runner.Start(
            Second,
            [&stopped](const CJobRunner::StopFlag& stop) {
                const auto end = std::chrono::steady_clock::now() + kHang;
                while (!stop && std::chrono::steady_clock::now() < end)
                    std::this_thread::yield();
                stopped = stop.load();
            },
            [&done] { done = true; }));
        QVERIFY(runner.Start(
            2,
            [&quickEnded](const CJobRunner::StopFlag&) {
                quickEnded = true;
                quickEnded.notify_all();
            },
            [&done] { done = true; }));
        // Waited for without turning the event loop, which would run the completion.
        quickEnded.wait(false);
        runner.Stop(Second);
        go.set_value();
    }
    QVERIFY(ended);
    QVERIFY(stopped);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!done);
    // The runner's context went with it.
    QVERIFY(owner.children().isEmpty());
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "TestJobRunner.moc"
