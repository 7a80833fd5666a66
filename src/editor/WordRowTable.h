#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// One search result: the texts of the five list columns. Text 0 is always empty (the check box
// column); then the word, the meaning, the score and the id, as the database gave them.
struct WordRecord {
    std::array<QString, 5> m_strTexts;
};

// Where the texts of one load's rows live: large blocks filled one text after another, so a row
// costs no allocation of its own. Blocks never move; the arena goes when no load and no table
// needs it any more.
class CTextArena {
public:
    // Room for n characters.
    char16_t* Allocate(size_t n);

private:
    static constexpr size_t kBlockChars = 64 * 1024;

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_pNext = nullptr;
    size_t m_nFree = 0;
};

// One row of the word list: where its texts lie in the arena of its load, and its tick state.
class CWordRow {
public:
    CWordRow(CTextArena& arena, const WordRecord& record);
    // From a search's result row: word, meaning, score and id, with NULL columns left out. A row
    // that another program wrote with NULLs is shorter; its last text is always the id (never
    // NULL), which goes to the id column, and the others fill word, meaning and score in order.
    CWordRow(CTextArena& arena, ResultRowView row);

    // Text of column 0 to 4; other columns and column 0 are empty.
    QStringView Text(int column) const;
    // Replaces the text of column 1 to 4; a text no longer than the row's texts were is written
    // in their place, a longer one moves them to new room in the arena.
    void SetText(CTextArena& arena, int column, QStringView text);

    // 1 = not ticked (as created), 0 = ticked for deletion.
    std::uint8_t m_nTick = 1;

private:
    void Pack(CTextArena& arena, QStringView word, QStringView meaning, QStringView score, QStringView id);
    // Writes the four texts one after another from out on, and where each ends.
    void Place(char16_t* out, const std::array<QStringView, 4>& parts);

    char16_t* m_pTexts = nullptr;
    std::array<std::uint32_t, 4> m_nEnds {}; // where the word, meaning, score and id end
};

// The rows behind one editor's word list and the stop signal of the load that builds them. The table
// lock guards the rows and also stands for the per-row lock: a load only appends under it, and every
// read or change of a row's texts or tick takes it. A load runs on a thread of its caller's (the
// editor's search job): BeginLoad on the user-interface thread empties the table at once, and Load
// builds the rows elsewhere, so the window never waits for them; what the table no longer needs (the
// old rows, their texts) goes with the PendingLoad, on the thread that drops it.
class CWordRowTable {
public:
    // A search's result rows handed to the sink as they come; the sink returns false when the load
    // was stopped.
    using RowSink = std::function<bool(ResultRowView)>;
    using ResultSource = std::function<void(const RowSink&)>;

    // One load under way: its stop signal and the arena its rows' texts go into, and the rows and
    // texts of the load before it, released with it.
    struct PendingLoad {
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<CTextArena> arena;
        std::vector<CWordRow> oldRows;
        std::shared_ptr<CTextArena> oldArena;
    };

    CWordRowTable() = default;
    CWordRowTable(const CWordRowTable&) = delete;
    CWordRowTable& operator=(const CWordRowTable&) = delete;

    // Raises the stop of the load before (it adds no more rows), empties the table and begins a load.
    PendingLoad BeginLoad();
    // Builds the load's rows from the records, appending each as it is built, or from a search's
    // result rows, taken straight into rows without a copy in between and shown in one piece at the
    // end; nothing once the load's stop is raised. On any thread.
    void Load(PendingLoad& load, const std::vector<WordRecord>& records);
    void Load(PendingLoad& load, const ResultSource& source);
    // Raises the stop signal of the running load: it adds no more rows.
    void Stop();

    // Releases every row; a running load adds no more.
    void Clear();
    int Count() const;

    // Text of a cell, at most maxChars characters of it.
    QString Text(int row, int column, qsizetype maxChars = -1) const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // 2 ticks every row, 1 unticks every row.
    void SetAllTicks(int state);
    // Replaces a cell's text (column 1 to 4); false for a row or column that is not there. Not while
    // a load is under way: its loader fills the same arena.
    bool SetText(int row, int column, QStringView text);

    // The ticked rows, in order.
    std::vector<int> TickedRows() const;
    // The ids of the rows named, in their order; a row whose id text is no whole number is passed over.
    std::vector<qint64> Ids(std::span<const int> rows) const;
    // Shows the score of the rows named as "0". Not while a load is under way.
    void ResetScores(std::span<const int> rows);
    // Calls visit(word, meaning) for each of the rows named, in their order, under the table lock;
    // rows that are not there are passed over. The views are valid only during the call.
    void VisitRows(std::span<const int> rows, const std::function<void(QStringView, QStringView)>& visit) const;

    // Removes the ticked rows, keeping the others in their order, and returns their ids in order (as
    // Ids gives them).
    // Runs of ticked rows go from the last to the first; aboutToRemove(first, last) and removed() are
    // called around each, without the table lock, so that a list model can follow.
    std::vector<qint64> RemoveTicked(
        const std::function<void(int, int)>& aboutToRemove = {}, const std::function<void()>& removed = {});
    // Removes the rows named (in ascending order), keeping the others in their order, in one pass.
    void RemoveRows(std::span<const int> rows);

private:
    using StopSignal = std::shared_ptr<std::atomic<bool>>;

    mutable std::mutex m_lock;
    std::vector<CWordRow> m_rows;
    std::shared_ptr<CTextArena> m_pArena; // the texts of m_rows
    // Each load has a stop signal of its own, so that raising the old one can never stop the new.
    StopSignal m_pStop;
};
