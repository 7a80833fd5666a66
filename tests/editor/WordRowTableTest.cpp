#include "editor/WordRowTable.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <thread>

namespace {

// The first text is left empty so that the others sit at the index of their table column, 1 for
// the word up to 4 for the id.
WordRecord Record(const QString& word, const QString& meaning, const QString& score, const QString& id)
{
    WordRecord record;
    record.m_strTexts = { QString(), word, meaning, score, id };
    return record;
}

// Ids start at 1 while rows start at 0, so row 1 has id 2; the tests on removed ids rely on this.
// The scores run 1, 2, 0 and repeat.
std::vector<WordRecord> Records(int n)
{
    std::vector<WordRecord> records;
    for (int i = 1; i <= n; ++i)
        records.push_back(Record(QStringLiteral("word%1").arg(i), QStringLiteral("meaning%1").arg(i),
            QString::number(i % 3), QString::number(i)));
    return records;
}

// The same words as Records, but as query rows: four texts with no empty one in front.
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
    // make is called when the source runs, not when Load is called, so a test can place a delay or
    // a stop inside the load itself.
    return [make = std::move(make)](const CWordRowTable::RowSink& sink) {
        const ResultTable rows = make();
        for (const ResultRow& row : rows) {
            // The views point into rows, which dies when the source returns. The table must have
            // copied the texts by then, as the tests read them later.
            const std::vector<QStringView> views(row.begin(), row.end());
            // False from the sink means that no more rows are wanted.
            if (!sink(views))
                return;
        }
    };
}

void LoadAndWait(CWordRowTable& table, const std::vector<WordRecord>& records)
{
    CWordRowTable::PendingLoad load = table.BeginLoad();
    table.Load(load, records);
}

// The texts of the rows that the edit tests load.
QString LoadedText(int row, int column)
{
    static const QStringList rows[]
        = { { "first", "premier", "1", "10" }, { "cat", "chat", "-3", "11" }, { "last", "dernier", "7", "12" } };
    // The lists have no entry for column 0, hence the shift by one.
    return rows[row].at(column - 1);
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
    // The rows of the load before leave the table at once and go with the next load.
    CWordRowTable::PendingLoad load = table.BeginLoad();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(load.oldRows.size(), 3u);
    table.Load(load, { Record("a", "", "-2", "7"), Record("", "b", "", "8") });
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
    CWordRowTable::PendingLoad load = table.BeginLoad();
    table.Load(load, Feed([] {
        return ResultTable { { "cat", "chat", "3", "1" }, { "dog", "5" }, { "mouse", "souris", "9" } };
    }));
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
    // The third argument limits what is returned, here 127 of 200 characters, and the stored text
    // is not touched.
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
    // Row 4 is unticked again, so rows 1 and 3 remain, with the ids 2 and 4.
    table.SetTicked(4, false);

    std::vector<std::pair<int, int>> runs;
    int removed = 0;
    EXPECT_EQ(table.RemoveTicked([&](int first, int last) { runs.emplace_back(first, last); }, [&] { ++removed; }),
        (std::vector<qint64> { 2, 4 }));
    // Runs are reported from the bottom up. Removing row 3 first leaves the number of row 1 valid;
    // the other way round the second run would have moved. The second callback comes once for each
    // run.
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>> { { 3, 3 }, { 1, 1 } }));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(Column(table, 4), (QStringList { "1", "3", "5" }));
    // The ticks went with their rows, so a second call finds nothing to remove.
    EXPECT_EQ(table.RemoveTicked(), std::vector<qint64> {});
    EXPECT_EQ(table.Count(), 3);
}

// The rows named leave in one pass, the others keep their order, texts and ticks; a row that is
// not there is passed over.
TEST(WordRowTable, RemoveRowsKeepsTheOthersInOrder)
{
    CWordRowTable table;
    LoadAndWait(table, Records(6));
    table.SetTicked(2, true);
    table.SetTicked(4, true);
    table.RemoveRows(std::vector<int> { 0, 1, 4, 9 });
    EXPECT_EQ(Column(table, 4), (QStringList { "3", "4", "6" }));
    EXPECT_EQ(Column(table, 1), (QStringList { "word3", "word4", "word6" }));
    EXPECT_EQ(table.TickedRows(), std::vector<int> { 0 });
    table.RemoveRows(std::vector<int> {});
    EXPECT_EQ(table.Count(), 3);
    table.RemoveRows(std::vector<int> { 0, 1, 2 });
    EXPECT_EQ(table.Count(), 0);
}

TEST(WordRowTable, SetAllTicksTicksAndUnticksEveryRow)
{
    CWordRowTable table;
    LoadAndWait(table, Records(4));
    // 2 ticks the rows and 1 unticks them.
    table.SetAllTicks(2);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(table.IsTicked(row));
    table.SetAllTicks(1);
    table.SetTicked(0, true);
    // After unticking, row 0 alone was ticked again; further ids here would mean that some ticks
    // had survived.
    EXPECT_EQ(table.RemoveTicked(), std::vector<qint64> { 1 });
    table.SetAllTicks(2);
    std::vector<std::pair<int, int>> runs;
    EXPECT_EQ(table.RemoveTicked([&](int first, int last) { runs.emplace_back(first, last); }),
        (std::vector<qint64> { 2, 3, 4 }));
    // Ticked neighbours are joined into one run, so three rows cause a single call.
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ(table.Count(), 0);
}

// A load stopped while it runs, or one that another load has followed, builds no rows into the table,
// whichever thread ran it: the later load's rows stay.
TEST(WordRowTable, StoppedLoadBuildsNoRows)
{
    CWordRowTable table;
    CWordRowTable::PendingLoad stopped = table.BeginLoad();
    table.Load(stopped, Feed([&table] {
        table.Stop();
        return Results(100);
    }));
    EXPECT_EQ(table.Count(), 0);

    CWordRowTable::PendingLoad first = table.BeginLoad();
    CWordRowTable::PendingLoad second = table.BeginLoad();
    std::thread late([&] { table.Load(first, Records(5)); });
    late.join();
    EXPECT_EQ(table.Count(), 0);
    table.Load(second, Feed([] { return Results(2); }));
    std::thread later([&] { table.Load(first, Feed([] { return Results(7); })); });
    later.join();
    EXPECT_EQ(Column(table, 1), (QStringList { "word1", "word2" }));
}

// One edit of the middle row. The name becomes part of the test's name, so it can hold no blanks.
struct CellEdit {
    const char* name;
    int column;
    QString text;
};

class WordRowTableEdit : public ::testing::TestWithParam<CellEdit> { };

// Rows lie next to each other in the arena: an edit of the middle row, shorter or longer than its
// texts were, must change that one cell and leave every other cell of every row as it was.
TEST_P(WordRowTableEdit, ChangesOneCellAndNothingAround)
{
    const CellEdit& edit = GetParam();
    CWordRowTable table;
    LoadAndWait(table,
        { Record("first", "premier", "1", "10"), Record("cat", "chat", "-3", "11"),
            Record("last", "dernier", "7", "12") });
    // Ticked beforehand to see that an edit leaves the tick alone.
    table.SetTicked(1, true);
    ASSERT_TRUE(table.SetText(1, edit.column, edit.text));
    for (int row = 0; row < 3; ++row) {
        for (int column = 1; column <= 4; ++column) {
            const QString before = LoadedText(row, column);
            EXPECT_EQ(table.Text(row, column), row == 1 && column == edit.column ? edit.text : before)
                << "row " << row << " column " << column;
        }
    }
    EXPECT_TRUE(table.IsTicked(1));
    // A second edit of the same row works from where the first left it.
    ASSERT_TRUE(table.SetText(1, 2, QStringLiteral("m")));
    EXPECT_EQ(table.Text(1, 2), QStringLiteral("m"));
    EXPECT_EQ(table.Text(1, 4), QStringLiteral("11"));
}

// The new texts are shorter than, longer than and as long as the old ones. 300 characters in place
// of "cat" need far more room than the row had, and an empty meaning leaves a cell of length zero
// between two filled ones.
INSTANTIATE_TEST_SUITE_P(Cells, WordRowTableEdit,
    ::testing::Values(CellEdit { "shorterWord", 1, QStringLiteral("c") },
        CellEdit { "longerWord", 1, QString(300, u'ж') }, CellEdit { "emptyMeaning", 2, QString() },
        CellEdit { "longerMeaning", 2, QStringLiteral("chat, matou, minet") },
        CellEdit { "score", 3, QStringLiteral("0") }, CellEdit { "sameLength", 1, QStringLiteral("dog") }),
    [](const ::testing::TestParamInfo<CellEdit>& param) { return std::string(param.param.name); });

TEST(WordRowTable, SetTextRefusesCellsThatAreNotThere)
{
    CWordRowTable table;
    // Nothing is loaded yet, so even row 0 does not exist.
    EXPECT_FALSE(table.SetText(0, 1, QStringLiteral("x")));
    LoadAndWait(table, Records(2));
    EXPECT_FALSE(table.SetText(2, 1, QStringLiteral("x")));
    EXPECT_FALSE(table.SetText(-1, 1, QStringLiteral("x")));
    // Columns 0 and 5 lie just outside the editable range; the row itself is there.
    EXPECT_FALSE(table.SetText(0, 0, QStringLiteral("x")));
    EXPECT_FALSE(table.SetText(0, 5, QStringLiteral("x")));
    EXPECT_EQ(Column(table, 1), (QStringList { "word1", "word2" }));
}

TEST(WordRowTable, TickedRowsTheirIdsAndScoresReset)
{
    CWordRowTable table;
    LoadAndWait(table,
        { Record("a", "1", "12345", "1"), Record("b", "2", "-4", "2"), Record("c", "3", "", "3"),
            Record("d", "4", "9", "4") });
    table.SetTicked(0, true);
    table.SetTicked(2, true);
    table.SetTicked(3, true);
    const std::vector<int> ticked = table.TickedRows();
    EXPECT_EQ(ticked, (std::vector<int> { 0, 2, 3 }));
    // Ids are looked up by row: rows 0, 2 and 3 have the ids 1, 3 and 4.
    EXPECT_EQ(table.Ids(ticked), (std::vector<qint64> { 1, 3, 4 }));
    table.ResetScores(ticked);
    // A long score, an empty one and a short one all become "0", while the unticked row keeps its
    // -4. The neighbouring texts must survive the change of length.
    EXPECT_EQ(Column(table, 3), (QStringList { "0", "-4", "0", "0" }));
    EXPECT_EQ(Column(table, 1), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(Column(table, 4), (QStringList { "1", "2", "3", "4" }));
    EXPECT_TRUE(table.IsTicked(0));
    table.SetAllTicks(1);
    EXPECT_EQ(table.TickedRows(), std::vector<int> {});
    // With four rows, 4 is one past the end and -1 lies before the start. Both are passed over.
    const std::vector<int> outside { 4, -1 };
    EXPECT_EQ(table.Ids(outside), std::vector<qint64> {});
    table.ResetScores(outside);
    EXPECT_EQ(Column(table, 3), (QStringList { "0", "-4", "0", "0" }));
}

// The ids handed to the store are numbers; a row whose id text is none (another program's row, say)
// is still removed from the list but names no word.
TEST(WordRowTable, IdsThatAreNoWholeNumbersArePassedOver)
{
    CWordRowTable table;
    LoadAndWait(table,
        { Record("a", "m", "0", "7"), Record("b", "m", "0", ""), Record("c", "m", "0", "1) OR (1=1"),
            Record("d", "m", "0", "-2"), Record("e", "m", "0", "3.0"), Record("f", "m", "0", "9223372036854775807") });
    table.SetAllTicks(2);
    // Three of the six ids remain. A sign is accepted and so is the largest 64-bit value, while an
    // empty text, "3.0" and a text that merely starts with a digit are not.
    const std::vector<qint64> expected { 7, -2, 9223372036854775807 };
    EXPECT_EQ(table.Ids(table.TickedRows()), expected);
    EXPECT_EQ(table.RemoveTicked(), expected);
    EXPECT_EQ(table.Count(), 0);
}

TEST(WordRowTable, VisitRowsGivesWordAndMeaningOfTheNamedRowsInTheirOrder)
{
    CWordRowTable table;
    LoadAndWait(table, Records(4));
    QStringList seen;
    // Rows come back in the order asked for, not in table order, and 7 and -1 name no row, so five
    // numbers give three visits.
    const std::vector<int> rows { 3, 0, 7, -1, 2 };
    table.VisitRows(
        rows, [&](QStringView word, QStringView meaning) { seen << word.toString() + u'|' + meaning.toString(); });
    EXPECT_EQ(seen, (QStringList { "word4|meaning4", "word1|meaning1", "word3|meaning3" }));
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
