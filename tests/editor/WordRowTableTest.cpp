#include "editor/WordRowTable.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <future>
#include <thread>

namespace {

WordRecord Record(const QString& word, const QString& meaning, const QString& score, const QString& id)
{
    WordRecord record;
    record.m_strTexts = { QString(), word, meaning, score, id };
    return record;
}

std::vector<WordRecord> Records(int n)
{
    std::vector<WordRecord> records;
    for (int i = 1; i <= n; ++i)
        records.push_back(Record(QStringLiteral("word%1").arg(i), QStringLiteral("meaning%1").arg(i),
            QString::number(i % 3), QString::number(i)));
    return records;
}

ResultTable Results(int n)
{
    ResultTable rows;
    for (int i = 1; i <= n; ++i)
        rows.append({ QStringLiteral("word%1").arg(i), QStringLiteral("meaning%1").arg(i), "0", QString::number(i) });
    return rows;
}

// Hands the rows of a table to the loader one by one, as a query does.
CWordRowTable::ResultSource Feed(std::function<ResultTable()> make)
{
    return [make = std::move(make)](const CWordRowTable::RowSink& sink) {
        const ResultTable rows = make();
        for (const ResultRow& row : rows) {
            const std::vector<QStringView> views(row.begin(), row.end());
            if (!sink(views))
                return;
        }
    };
}

void LoadAndWait(CWordRowTable& table, std::vector<WordRecord> records)
{
    std::promise<void> done;
    ASSERT_TRUE(table.Load(std::move(records), [&done] { done.set_value(); }));
    done.get_future().wait();
    table.JoinLoader();
}

QStringList Column(const CWordRowTable& table, int column)
{
    QStringList texts;
    for (int row = 0; row < table.Count(); ++row)
        texts << table.Text(row, column);
    return texts;
}

TEST(WordRowTable, LoadBuildsUntickedRowsInOrderAndReplacesTheLastLoad)
{
    CWordRowTable table;
    LoadAndWait(table, Records(3));
    LoadAndWait(table, { Record("a", "", "-2", "7"), Record("", "b", "", "8") });
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(Column(table, 1), (QStringList { "a", "" }));
    EXPECT_EQ(Column(table, 2), (QStringList { "", "b" }));
    EXPECT_EQ(Column(table, 3), (QStringList { "-2", "" }));
    EXPECT_EQ(Column(table, 4), (QStringList { "7", "8" }));
    EXPECT_EQ(Column(table, 0), (QStringList { "", "" }));
    EXPECT_EQ(table.Text(0, 5), QString());
    EXPECT_EQ(table.Text(2, 1), QString());
    EXPECT_FALSE(table.IsTicked(0));
    EXPECT_FALSE(table.IsTicked(1));
}

// Rows that another program wrote with NULL columns come shorter from the query; the id, never
// NULL, stays in the id column so that the row can still be deleted.
TEST(WordRowTable, ResultRowsWithNullColumnsKeepTheirIdInTheIdColumn)
{
    CWordRowTable table;
    std::promise<void> done;
    ASSERT_TRUE(table.Load(Feed([] {
        return ResultTable { { "cat", "chat", "3", "1" }, { "dog", "5" }, { "mouse", "souris", "9" } };
    }),
        [&done] { done.set_value(); }));
    done.get_future().wait();
    table.JoinLoader();
    EXPECT_EQ(Column(table, 1), (QStringList { "cat", "dog", "mouse" }));
    EXPECT_EQ(Column(table, 2), (QStringList { "chat", "", "souris" }));
    EXPECT_EQ(Column(table, 3), (QStringList { "3", "", "" }));
    EXPECT_EQ(Column(table, 4), (QStringList { "1", "5", "9" }));
}

TEST(WordRowTable, CellTextIsCutButTheRowKeepsItWhole)
{
    CWordRowTable table;
    const QString word(200, u'ж');
    LoadAndWait(table, { Record(word, "m", "0", "1") });
    EXPECT_EQ(table.Text(0, 1, 127), QString(127, u'ж'));
    EXPECT_EQ(table.Text(0, 1), word);
}

TEST(WordRowTable, RemoveTickedGivesTheirIdsAndKeepsTheOthersInOrder)
{
    CWordRowTable table;
    LoadAndWait(table, Records(5));
    table.SetTicked(1, true);
    table.SetTicked(3, true);
    table.SetTicked(4, true);
    table.SetTicked(4, false);

    std::vector<std::pair<int, int>> runs;
    int removed = 0;
    EXPECT_EQ(table.RemoveTicked([&](int first, int last) { runs.emplace_back(first, last); }, [&] { ++removed; }),
        QStringLiteral("2,4"));
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>> { { 3, 3 }, { 1, 1 } }));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(Column(table, 4), (QStringList { "1", "3", "5" }));
    EXPECT_EQ(table.RemoveTicked(), QString());
    EXPECT_EQ(table.Count(), 3);
}

TEST(WordRowTable, SetAllTicksTicksAndUnticksEveryRow)
{
    CWordRowTable table;
    LoadAndWait(table, Records(4));
    table.SetAllTicks(2);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(table.IsTicked(row));
    table.SetAllTicks(1);
    table.SetTicked(0, true);
    EXPECT_EQ(table.RemoveTicked(), QStringLiteral("1"));
    table.SetAllTicks(2);
    std::vector<std::pair<int, int>> runs;
    EXPECT_EQ(
        table.RemoveTicked([&](int first, int last) { runs.emplace_back(first, last); }), QStringLiteral("2,3,4"));
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ(table.Count(), 0);
}

TEST(WordRowTable, StoppedLoaderBuildsNoMoreRowsAndStillReports)
{
    CWordRowTable table;
    std::promise<void> done;
    ASSERT_TRUE(table.Load(Feed([&table] {
        table.Stop();
        return Results(100);
    }),
        [&done] { done.set_value(); }));
    done.get_future().wait();
    table.JoinLoader();
    EXPECT_EQ(table.Count(), 0);
}

TEST(WordRowTable, DestructionWaitsForTheLoader)
{
    std::atomic<bool> reported { false };
    {
        CWordRowTable table;
        ASSERT_TRUE(table.Load(Feed([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return Results(1000);
        }),
            [&reported] { reported = true; }));
    }
    EXPECT_TRUE(reported);
}

TEST(WordRowTable, ClearEmptiesTheTable)
{
    CWordRowTable table;
    LoadAndWait(table, Records(3));
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Text(0, 1), QString());
    table.SetTicked(0, true); // no row: nothing happens
    EXPECT_FALSE(table.IsTicked(0));
}

} // namespace
