#include "app/TodayWatch.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdint>

// Today's figures gathered on a thread of their own: where the gather runs, how requests made while
// one runs are folded into one more, and that nothing is gathered while nobody would see it.
class TestTodayWatch : public QObject {
    Q_OBJECT

private slots:
    void gathersOffTheUserInterfaceThread();
    void requestsMeanwhileMakeOneMoreAndOnlyItIsTold();
    void nothingIsGatheredWhileNobodySeesIt();
    void destructorWaitsForTheGatherStillRunning();
};

namespace {

stats::TodaySummary Due(int words)
{
    stats::TodaySummary summary;
    summary.dueNow = words;
    return summary;
}

} // namespace

void TestTodayWatch::gathersOffTheUserInterfaceThread()
{
    std::atomic<QThread*> ranOn { nullptr };
    TodayWatch watch(
        [&ranOn] {
            return [&ranOn] {
                ranOn = QThread::currentThread();
                return Due(7);
            };
        },
        {});
    QSignalSpy gathered(&watch, &TodayWatch::gathered);
    watch.Request();
    QVERIFY(gathered.wait(10000));
    QVERIFY(ranOn.load() != nullptr);
    QVERIFY(ranOn.load() != QThread::currentThread());
    QVERIFY(watch.Latest());
    QCOMPARE(watch.Latest()->dueNow, 7);
    QVERIFY(!watch.IsGathering());
}

// An answer while the figures are being gathered makes them stale: one more gather follows, however
// many requests came meanwhile, and only its figures are told.
void TestTodayWatch::requestsMeanwhileMakeOneMoreAndOnlyItIsTold()
{
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> runs { 0 };
    TodayWatch watch(
        [&] {
            return [&] {
                const int run = ++runs;
                started.release();
                release.acquire();
                return Due(run * 10);
            };
        },
        {});
    QSignalSpy gathered(&watch, &TodayWatch::gathered);
    watch.Request();
    QVERIFY(started.tryAcquire(1, 10000));
    watch.Request();
    watch.Request();
    watch.Request();
    QVERIFY(watch.IsGathering());
    release.release();
    // The event loop runs meanwhile: the first gather's end starts the next.
    QTRY_COMPARE_WITH_TIMEOUT(runs.load(), 2, 10000);
    QVERIFY(started.tryAcquire(1, 10000));
    QCOMPARE(gathered.count(), 0);
    release.release();
    QVERIFY(gathered.wait(10000));
    QCOMPARE(gathered.count(), 1);
    QCOMPARE(gathered.first().first().value<stats::TodaySummary>().dueNow, 20);
    QCOMPARE(watch.Latest()->dueNow, 20);
    QCOMPARE(runs.load(), 2);
}

void TestTodayWatch::nothingIsGatheredWhileNobodySeesIt()
{
    bool seen = false;
    int runs = 0;
    TodayWatch watch(
        [&runs] {
            ++runs;
            return [] { return Due(1); };
        },
        [&seen] { return seen; });
    QSignalSpy gathered(&watch, &TodayWatch::gathered);
    watch.Request();
    QVERIFY(!watch.IsGathering());
    QCOMPARE(runs, 0);
    seen = true;
    watch.Request();
    QVERIFY(gathered.wait(10000));
    QCOMPARE(runs, 1);
    QCOMPARE(gathered.count(), 1);
}

// The gather may read the word file: it has ended when the watch is gone, before the file is closed.
void TestTodayWatch::destructorWaitsForTheGatherStillRunning()
{
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> finished { false };
    {
        TodayWatch watch(
            [&] {
                return [&] {
                    started.release();
                    release.acquire();
                    // Some work left after the release, which the destructor is soon in.
                    volatile std::uint64_t sum = 0;
                    for (std::uint64_t i = 0; i < 20'000'000; ++i)
                        sum = sum + i;
                    finished = true;
                    return Due(1);
                };
            },
            {});
        watch.Request();
        QVERIFY(started.tryAcquire(1, 10000));
        release.release();
    }
    QVERIFY(finished.load());
}

QTEST_GUILESS_MAIN(TestTodayWatch)
#include "TestTodayWatch.moc"
