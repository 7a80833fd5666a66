#include "StoreTestSupport.h"

#include "store/WordTable.h"

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ids = std::vector<qint64>;
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// ---- An id given as text ----

struct IdText {
    const char16_t* text;
    std::optional<qint64> id;
};

class ParseWordIdTest : public ::testing::TestWithParam<IdText> { };

TEST_P(ParseWordIdTest, TakesWholeDecimalNumbersOnly)
{
    EXPECT_EQ(ParseWordId(QStringView(GetParam().text)), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseWordIdTest,
    ::testing::Values(IdText { u"1", 1 }, IdText { u"0", 0 }, IdText { u"007", 7 }, IdText { u"-12", -12 },
        IdText { u"-0", 0 }, IdText { u"9223372036854775807", kMax }, IdText { u"-9223372036854775808", kMin },
        IdText { u"9223372036854775808", std::nullopt }, IdText { u"-9223372036854775809", std::nullopt },
        IdText { u"99999999999999999999", std::nullopt }, IdText { u"", std::nullopt }, IdText { u"-", std::nullopt },
        IdText { u"+1", std::nullopt }, IdText { u" 1", std::nullopt }, IdText { u"1 ", std::nullopt },
        IdText { u"1.0", std::nullopt }, IdText { u"1e3", std::nullopt }, IdText { u"0x10", std::nullopt },
        IdText { u"1' OR '1'='1", std::nullopt }, IdText { u"1) OR (1=1", std::nullopt },
        IdText { u"\u0661", std::nullopt }, IdText { u"\uff11", std::nullopt }));

// ---- Lists of ids ----

enum class ListChange { Delete, Reset };

std::string Name(ListChange change)
{
    return change == ListChange::Delete ? "Delete" : "Reset";
}

void PrintTo(ListChange change, std::ostream* out)
{
    *out << Name(change);
}

bool Apply(ListChange change, CDatabase* db, const Ids& ids)
{
    return change == ListChange::Delete ? DeleteWords(db, ids) : ResetWordScores(db, ids);
}

// The ids from first to last, step by step.
Ids Range(qint64 first, qint64 last, qint64 step = 1)
{
    Ids ids;
    for (qint64 id = first; step > 0 ? id <= last : id >= last; id += step)
        ids.push_back(id);
    return ids;
}

// Words 1 to n, each with its id as its score, so that a reset shows.
class IdListTest : public WordBaseTest {
protected:
    void Fill(int n)
    {
        std::vector<std::pair<QByteArray, QByteArray>> words;
        for (int i = 1; i <= n; ++i)
            words.emplace_back(QByteArray("w") + QByteArray::number(i), QByteArray("m"));
        AddTestWordsAtOnce(m_db, words);
        ASSERT_TRUE(RawExec(m_db, "UPDATE table_words SET CountRight = id"));
        ASSERT_EQ(Scores().size(), static_cast<size_t>(n));
    }
    // Every stored word's score by id, read past the store.
    std::map<qint64, qint64> Scores() const
    {
        std::map<qint64, qint64> scores;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db->Handle(), "SELECT id, CountRight FROM table_words", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            scores[sqlite3_column_int64(stmt, 0)] = sqlite3_column_int64(stmt, 1);
        sqlite3_finalize(stmt);
        return scores;
    }
    // What words 1 to n look like after the change to the listed ids (and only to them).
    static std::map<qint64, qint64> Expected(ListChange change, int n, const Ids& ids)
    {
        const std::set<qint64> listed(ids.begin(), ids.end());
        std::map<qint64, qint64> scores;
        for (qint64 id = 1; id <= n; ++id) {
            if (!listed.count(id))
                scores[id] = id;
            else if (change == ListChange::Reset)
                scores[id] = 0;
        }
        return scores;
    }
};

struct IdListCase {
    const char* name;
    int words;
    std::function<Ids()> ids;
};

void PrintTo(const IdListCase& listCase, std::ostream* out)
{
    *out << listCase.name;
}

const IdListCase kListCases[] = {
    { "Empty", 20, [] { return Ids {}; } },
    { "One", 20, [] { return Ids { 7 }; } },
    { "NonePresent", 20,
        [] {
            return Ids { 0, -1, 21, 1000, kMax, kMin };
        } },
    { "SomePresentWithRepeats", 20,
        [] {
            return Ids { 3, 3, 25, 1, 20, -4, 3 };
        } },
    { "AllDescending", 20,
        [] {
            return Ids { 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
        } },
    // One batch of bound ids holds 999.
    { "ExactlyOneBatch", 1200, [] { return Range(1, 999); } },
    { "OneBeyondABatch", 1200, [] { return Range(2, 1001); } },
    { "TwoFullBatches", 2100, [] { return Range(1998, 1, -1); } },
    // Beyond the most values SQLite binds to one statement (32766), half of them naming no word.
    { "BeyondSqlitesVariableLimit", 40000, [] { return Range(1, 80000, 2); } },
};

class IdListChangeTest : public IdListTest,
                         public ::testing::WithParamInterface<std::tuple<ListChange, IdListCase>> { };

TEST_P(IdListChangeTest, ChangesExactlyTheListedWords)
{
    const auto& [change, listCase] = GetParam();
    Fill(listCase.words);
    const Ids ids = listCase.ids();
    EXPECT_TRUE(Apply(change, m_db, ids));
    EXPECT_EQ(Scores(), Expected(change, listCase.words, ids));
    // Nothing stays open: the next change commits on its own.
    EXPECT_TRUE(::AddWord(m_db, "after", "m"));
}

INSTANTIATE_TEST_SUITE_P(Lists, IdListChangeTest,
    ::testing::Combine(::testing::Values(ListChange::Delete, ListChange::Reset), ::testing::ValuesIn(kListCases)),
    [](const auto& test) { return Name(std::get<0>(test.param)) + std::get<1>(test.param).name; });

// ---- A failure part of the way through a list ----

// Words 1 to 2500 take three batches: 1-999, 1000-1998 and 1999-2500. The word file refuses to
// change one of them; nothing of the list may stay changed, whichever batch meets the refusal.
class IdListFailureTest : public IdListTest, public ::testing::WithParamInterface<std::tuple<ListChange, qint64>> { };

TEST_P(IdListFailureTest, LeavesNothingHalfDone)
{
    const auto& [change, refused] = GetParam();
    constexpr int kWords = 2500;
    Fill(kWords);
    const QByteArray trigger = "CREATE TRIGGER refuse BEFORE "
        + QByteArray(change == ListChange::Delete ? "DELETE" : "UPDATE")
        + " ON table_words WHEN old.id = " + QByteArray::number(refused) + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_TRUE(RawExec(m_db, trigger.constData()));
    const std::map<qint64, qint64> before = Scores();

    EXPECT_FALSE(Apply(change, m_db, Range(1, kWords)));
    EXPECT_EQ(Scores(), before);

    // The connection is left without a transaction: the next change commits, and so does the
    // same list once the file takes it.
    EXPECT_TRUE(::AddWord(m_db, "after", "m"));
    ASSERT_TRUE(RawExec(m_db, "DROP TRIGGER refuse"));
    EXPECT_TRUE(Apply(change, m_db, Range(1, kWords)));
    std::map<qint64, qint64> expected = Expected(change, kWords, Range(1, kWords));
    expected[kWords + 1] = 0;
    EXPECT_EQ(Scores(), expected);
}

INSTANTIATE_TEST_SUITE_P(Batches, IdListFailureTest,
    ::testing::Combine(::testing::Values(ListChange::Delete, ListChange::Reset), ::testing::Values(1, 1500, 2500)),
    [](const auto& test) {
        return Name(std::get<0>(test.param)) + "RefusedAt" + std::to_string(std::get<1>(test.param));
    });

// ---- Another thread meanwhile ----

// Another thread's change waits for the whole list, however many batches it takes: it neither lands
// in the list's transaction (where the list's rollback would take it back, or its BEGIN would fail)
// nor commits the batches done so far. The other thread's add starts while the first batch runs, and
// the list then fails in its last batch.
TEST_F(IdListTest, AnotherThreadsChangeWaitsForTheWholeList)
{
    constexpr int kWords = 2500;
    Fill(kWords);
    sqlite3* handle = m_db->Handle();

    std::future<bool> added;
    auto midway = [this, &added] {
        added = std::async(std::launch::async, [this] { return ::AddWord(m_db, "meanwhile", "m"); });
        // Long enough for the add to queue for the connection; it must not get it before the list is done.
        EXPECT_EQ(added.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    };
    using Midway = decltype(midway);
    ASSERT_EQ(sqlite3_create_function(
                  handle, "midway", 0, SQLITE_UTF8, &midway,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      (*static_cast<Midway*>(sqlite3_user_data(context)))();
                      sqlite3_result_null(context);
                  },
                  nullptr, nullptr),
        SQLITE_OK);
    // Temporary triggers: the function exists on this connection only.
    ASSERT_TRUE(RawExec(m_db,
        "CREATE TEMP TRIGGER midway BEFORE DELETE ON main.table_words WHEN old.id = 1 BEGIN SELECT midway(); END"));
    ASSERT_TRUE(RawExec(m_db,
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.table_words WHEN old.id = 2400 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const std::map<qint64, qint64> before = Scores();

    EXPECT_FALSE(DeleteWords(m_db, Range(1, kWords)));
    ASSERT_TRUE(added.valid());
    EXPECT_TRUE(added.get());

    std::map<qint64, qint64> expected = before;
    expected[kWords + 1] = 0;
    EXPECT_EQ(Scores(), expected);
    ASSERT_TRUE(RawExec(m_db, "DROP TRIGGER temp.midway"));
    ASSERT_TRUE(RawExec(m_db, "DROP TRIGGER temp.refuse"));
}

} // namespace
