#include "StoreTestSupport.h"
#include "store/AnswerTable.h"
#include "store/ChangeQueue.h"
#include "store/ProgressTable.h"
#include "support/QtPrinters.h"
#include "support/WriteLock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// The word file while another connection holds its write lock, as the sqlite3 shell's BEGIN
// IMMEDIATE, a backup or a sync client does: changes of the user-interface thread wait in the queue
// and are written in order once the file is free, a worker's write waits without holding the store,
// and what the file does not take in time, or refuses, is reported by name.
namespace {

using namespace std::chrono_literals;

// What the lost-change handler heard, from whichever thread.
class Losses {
public:
    std::function<void(const LostChanges&)> Handler()
    {
        return [this](const LostChanges& lost) {
            {
                const std::lock_guard lock(m_mutex);
                m_lost.push_back(lost);
            }
            m_heard.notify_all();
        };
    }
    std::vector<LostChanges> Taken()
    {
        const std::lock_guard lock(m_mutex);
        return m_lost;
    }
    // Until reports naming count changes in all have come; false when they did not within a while.
    bool WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_heard.wait_for(lock, 30s, [this, count] {
            size_t named = 0;
            for (const LostChanges& lost : m_lost)
                named += lost.changes.size();
            return named >= count;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_heard;
    std::vector<LostChanges> m_lost;
};

ChangeName NewWord(const char* word)
{
    return ChangeName { ChangeName::Kind::NewWord, QString::fromUtf8(word) };
}

std::function<bool(CDatabase*)> Adding(const char* word, const char* meaning = "m")
{
    return [word = QString::fromUtf8(word), meaning = QString::fromUtf8(meaning)](
               CDatabase* db) { return AddWord(db, word, meaning); };
}

class BusyFileTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        SetLostChangeHandler(m_db, m_losses.Handler());
    }
    void TearDown() override
    {
        SetLostChangeHandler(m_db, {});
        WordBaseTest::TearDown();
    }
    bool Written() { return m_db->Changes().WaitUntilWritten(30s); }
    bool Waiting() { return !m_db->Changes().WaitUntilWritten(0ms); }

    Losses m_losses;
};

// Changes submitted while the file is held are queued, not written and not lost; once it is free
// they are written in the order they came: an added word, then an edit of it, then an answer.
TEST_F(BusyFileTest, QueuedChangesAreWrittenInOrderOnceTheFileIsFree)
{
    ASSERT_TRUE(AddWord("cat", "кошка"));
    WriteLock lock(DatabasePath());
    ASSERT_TRUE(lock.Held());

    EXPECT_EQ(SubmitChange(m_db, NewWord("dog"), Adding("dog", "собака")), Submitted::Queued);
    EXPECT_EQ(SubmitChange(m_db, ChangeName { ChangeName::Kind::WordEdit, QStringLiteral("пёс") },
                  [](CDatabase* db) {
                      return ExecSql(db, QStringLiteral("UPDATE table_words SET Meaning = ? WHERE Word = 'dog'"),
                          { QStringLiteral("пёс") });
                  }),
        Submitted::Queued);
    EXPECT_EQ(SubmitChange(m_db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("cat") },
                  [](CDatabase* db) {
                      return ScoreRight(db, 1) && LogAnswer(db, LoggedAnswer { 1700000000, 1, true, false });
                  }),
        Submitted::Queued);
    // Held off meanwhile, and the reads of the user-interface thread go on.
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|0" });
    EXPECT_TRUE(Waiting());

    lock.Release();
    ASSERT_TRUE(Written());
    EXPECT_EQ(Rows(), (QStringList { "cat|кошка|1", "dog|пёс|0" }));
    EXPECT_EQ(RawScalar(m_db, "SELECT count(*) FROM table_answers WHERE WordId = 1 AND Right = 1"), "1");
    EXPECT_TRUE(m_losses.Taken().empty());
    // With nothing waiting, a change is written at once again.
    EXPECT_EQ(SubmitChange(m_db, NewWord("house"), Adding("house")), Submitted::Written);
}

// A change is one transaction of all its store calls: a score and a log row both or neither, and a
// change tried again while the file was busy is counted once.
TEST_F(BusyFileTest, AChangeIsOneTransactionTriedWhole)
{
    ASSERT_TRUE(AddWord("cat", "кошка"));
    // The second call fails: the first is not kept either, and it is a refusal, said at once.
    EXPECT_EQ(SubmitChange(m_db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("cat") },
                  [](CDatabase* db) {
                      return ScoreRight(db, 1) && ExecSql(db, QStringLiteral("INSERT INTO no_such_table VALUES(1)"));
                  }),
        Submitted::Refused);
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|0" });
    const std::vector<LostChanges> lost = m_losses.Taken();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].why, LostChanges::Why::Refused);
    EXPECT_EQ(lost[0].changes, std::vector<ChangeName> { (ChangeName { ChangeName::Kind::Answer, "cat" }) });
    EXPECT_FALSE(lost[0].error.isEmpty());

    // A call whose failure the change passes over leaves the rest to commit; one of several
    // statements failing takes back only its own.
    EXPECT_EQ(
        SubmitChange(m_db, NewWord("x"),
            [](CDatabase* db) {
                const SqlStep steps[] = {
                    { QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES('half','m','0')"), {} },
                    { QStringLiteral("INSERT INTO no_such_table VALUES(1)"), {} },
                };
                ExecSqlSteps(db, steps);
                return ScoreRight(db, 1);
            }),
        Submitted::Written);
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|1" });

    // Tried while the file is held, again and again: the score moves once.
    std::atomic<int> tries = 0;
    std::promise<void> thirdTry;
    {
        WriteLock lock(DatabasePath());
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(SubmitChange(m_db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("cat") },
                      [&tries, &thirdTry](CDatabase* db) {
                          if (++tries == 3)
                              thirdTry.set_value();
                          return ScoreRight(db, 1) && ScoreRight(db, 1);
                      }),
            Submitted::Queued);
        ASSERT_EQ(thirdTry.get_future().wait_for(30s), std::future_status::ready);
    }
    ASSERT_TRUE(Written());
    EXPECT_EQ(Rows(), QStringList { "cat|кошка|3" });
}

// SQLite can end a change's transaction itself partway (a full disk, an I/O error; here a ROLLBACK
// among its statements stands in): what the change does after that runs nowhere, rather than being
// committed on its own while the change is reported refused.
TEST_F(BusyFileTest, NothingOfAChangeRunsOnceSqliteHasEndedItsTransaction)
{
    EXPECT_EQ(TryChange(m_db,
                  [](CDatabase* db) {
                      const bool before = ::AddWord(db, QStringLiteral("before"), QStringLiteral("m"));
                      ExecSql(db, QStringLiteral("ROLLBACK"));
                      const bool after = ::AddWord(db, QStringLiteral("after"), QStringLiteral("m"));
                      return before && !after;
                  }),
        WriteOutcome::Refused);
    EXPECT_EQ(Rows(), QStringList {});
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);
}

// A call of several statements that fails takes back its own part: within a change of several calls
// through its savepoint, so the change may pass over it and commit the rest; within a change of one
// call, which has no savepoint, by refusing the whole change even when the change passes over it. The
// call here fails in its second batch of ids, after the first has run.
class OneCallChangeTest : public BusyFileTest, public ::testing::WithParamInterface<ChangeCalls> { };

TEST_P(OneCallChangeTest, AFailedCallKeepsNothingOfIt)
{
    ASSERT_TRUE(RawExec(m_db,
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
        "INSERT INTO table_words(Word, Meaning, CountRight) SELECT 'w' || x, 'm', '0' FROM n"));
    ASSERT_TRUE(RawExec(m_db,
        "CREATE TEMP TRIGGER refuse AFTER UPDATE ON table_words WHEN OLD.id = 1500 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<qint64> ids(2000);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<qint64>(ids.size() - i); // the store binds them in id order
    const auto scored = [this] {
        ResultTable rows;
        EXPECT_TRUE(QuerySql(m_db, QStringLiteral("SELECT count(*) FROM table_words WHERE CountRight = 7"), 1, rows));
        return rows.value(0).value(0);
    };
    const ChangeCalls calls = GetParam();
    bool failed = false;
    const WriteOutcome outcome = TryChange(
        m_db,
        [&](CDatabase* db) {
            failed = !ExecSqlForIds(db, QStringLiteral("UPDATE table_words SET CountRight = 7 WHERE id IN (%1)"), ids);
            return true;
        },
        nullptr, calls);
    EXPECT_TRUE(failed);
    EXPECT_EQ(outcome, calls == ChangeCalls::One ? WriteOutcome::Refused : WriteOutcome::Committed);
    EXPECT_EQ(scored(), QStringLiteral("0"));
    EXPECT_NE(sqlite3_get_autocommit(m_db->Handle()), 0);

    // Without the refusal the same change commits every batch.
    ASSERT_TRUE(RawExec(m_db, "DROP TRIGGER refuse"));
    EXPECT_EQ(TryChange(
                  m_db,
                  [&](CDatabase* db) {
                      return ExecSqlForIds(
                          db, QStringLiteral("UPDATE table_words SET CountRight = 7 WHERE id IN (%1)"), ids);
                  },
                  nullptr, calls),
        WriteOutcome::Committed);
    EXPECT_EQ(scored(), QStringLiteral("2000"));
}

INSTANTIATE_TEST_SUITE_P(Calls, OneCallChangeTest, ::testing::Values(ChangeCalls::Several, ChangeCalls::One),
    [](const ::testing::TestParamInfo<ChangeCalls>& param) {
        return param.param == ChangeCalls::One ? std::string("One") : std::string("Several");
    });

// A named change the file has not taken within the busy limit is given up and reported, with every
// other one that has waited as long, in order; an unnamed one (the program's own set-up) waits on
// and is written once the file is free.
TEST_F(BusyFileTest, WhatTheFileDoesNotTakeInTimeIsReportedByName)
{
    m_db->SetBusyLimit(200ms);
    WriteLock lock(DatabasePath());
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(SubmitChange(m_db, NewWord("dog"), Adding("dog")), Submitted::Queued);
    EXPECT_EQ(SubmitChange(m_db, std::nullopt, Adding("setup")), Submitted::Queued);
    EXPECT_EQ(SubmitChange(m_db, NewWord("house"), Adding("house")), Submitted::Queued);
    // The writer reports once the limit has passed; the set-up still waits.
    ASSERT_TRUE(m_losses.WaitFor(2));
    EXPECT_TRUE(Waiting());
    const std::vector<LostChanges> lost = m_losses.Taken();
    std::vector<ChangeName> names;
    for (const LostChanges& report : lost) {
        EXPECT_EQ(report.why, LostChanges::Why::Busy);
        names.insert(names.end(), report.changes.begin(), report.changes.end());
    }
    EXPECT_EQ(names, (std::vector<ChangeName> { NewWord("dog"), NewWord("house") }));

    lock.Release();
    ASSERT_TRUE(Written());
    EXPECT_EQ(Rows(), QStringList { "setup|m|0" });
}

// Without the limit's wait: a change the file refuses is reported at once and not retried; the next
// one is written.
TEST_F(BusyFileTest, ARefusalIsToldAtOnce)
{
    ASSERT_TRUE(RawExec(m_db, "PRAGMA query_only = 1"));
    EXPECT_EQ(SubmitChange(m_db, NewWord("dog"), Adding("dog")), Submitted::Refused);
    ASSERT_TRUE(RawExec(m_db, "PRAGMA query_only = 0"));
    EXPECT_EQ(SubmitChange(m_db, NewWord("cat"), Adding("cat")), Submitted::Written);
    EXPECT_EQ(Rows(), QStringList { "cat|m|0" });
    const std::vector<LostChanges> lost = m_losses.Taken();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].why, LostChanges::Why::Refused);
    EXPECT_EQ(lost[0].changes, std::vector<ChangeName> { NewWord("dog") });
    EXPECT_EQ(lost[0].error, QStringLiteral("attempt to write a readonly database"));
}

// A write on a worker waits for the file without holding the store: the user-interface thread reads
// and submits meanwhile, and the worker's word is in once the file is free. Past the limit it gives up.
TEST_F(BusyFileTest, AWorkerWaitsWithoutHoldingTheStore)
{
    ASSERT_TRUE(AddWord("cat", "m"));
    auto lock = std::make_unique<WriteLock>(DatabasePath());
    ASSERT_TRUE(lock->Held());
    std::promise<bool> added;
    std::thread worker([this, &added] { added.set_value(AddWord("dog", "m")); });
    std::future<bool> done = added.get_future();
    // The worker cannot be done while the lock is held; the reads of this thread are not held up by it.
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout);
    ResultTable rows;
    EXPECT_EQ(CountWords(rows, m_db), 1);
    EXPECT_EQ(SubmitChange(m_db, NewWord("house"), Adding("house")), Submitted::Queued);
    lock->Release();
    EXPECT_TRUE(done.get());
    worker.join();
    ASSERT_TRUE(Written());
    EXPECT_EQ(CountWords(rows, m_db), 3);

    m_db->SetBusyLimit(100ms);
    lock = std::make_unique<WriteLock>(DatabasePath());
    ASSERT_TRUE(lock->Held());
    EXPECT_FALSE(AddWord("bird", "m"));
    EXPECT_EQ(RunChange(m_db, Adding("bird")), WriteOutcome::Busy);
}

// The end of the run: a write that waits gives up within the bound, and what is still queued is
// reported as lost on ending when the connection closes.
TEST_F(BusyFileTest, TheEndCutsTheWaitsShort)
{
    WriteLock lock(DatabasePath());
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(SubmitChange(m_db, NewWord("dog"), Adding("dog")), Submitted::Queued);
    std::promise<WriteOutcome> outcome;
    std::thread worker([this, &outcome] { outcome.set_value(RunChange(m_db, Adding("cat"))); });
    EndWrites(m_db, 50ms);
    EXPECT_EQ(outcome.get_future().get(), WriteOutcome::Busy);
    worker.join();
    CloseDatabase(m_db);
    m_db = nullptr;
    const std::vector<LostChanges> lost = m_losses.Taken();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].why, LostChanges::Why::Ending);
    EXPECT_EQ(lost[0].changes, std::vector<ChangeName> { NewWord("dog") });
}

// A start on a file in the rollback journal that another program holds: the store opens without
// waiting and makes the answer log and the progress tables, and switches to WAL, once it is free.
TEST(BusyStart, TheTablesComeOnceTheFileIsFree)
{
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_TRUE(RawExec(db, kWordTableSchema));
        ASSERT_TRUE(RawExec(db, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','m','0')"));
        sqlite3_close(db);
    }
    WriteLock lock(path);
    ASSERT_TRUE(lock.Held());
    CDatabase* db = nullptr;
    int failures = 0;
    ASSERT_TRUE(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; }));
    EXPECT_EQ(failures, 0);
    ResultTable rows;
    EXPECT_EQ(CountWords(rows, db), 1);
    EXPECT_FALSE(HasAnswerTable(db));
    EXPECT_FALSE(HasProgressTable(db));
    // An answer given meanwhile waits behind the set-up, so that its log row finds the table.
    EXPECT_EQ(SubmitChange(db, ChangeName { ChangeName::Kind::Answer, QStringLiteral("cat") },
                  [](CDatabase* store) {
                      return ScoreRight(store, 1) && LogAnswer(store, LoggedAnswer { 1700000000, 1, true, false });
                  }),
        Submitted::Queued);

    lock.Release();
    ASSERT_TRUE(db->Changes().WaitUntilWritten(30s));
    EXPECT_TRUE(HasAnswerTable(db));
    EXPECT_TRUE(HasProgressTable(db));
    EXPECT_EQ(RawScalar(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(RawScalar(db, "SELECT CountRight FROM table_words"), "1");
    EXPECT_EQ(RawScalar(db, "SELECT count(*) FROM table_answers"), "1");
    // The reader of searches works on the file now in WAL mode.
    EXPECT_TRUE(SearchWords(db, WordField::Word, QStringLiteral("c%"), [](ResultRowView) { return true; }));
    CloseDatabase(db);
}

} // namespace
