#pragma once

#include "WorkerThread.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// One search result: the texts of the five list columns. Text 0 is always empty (the check box
// column); then the word, the meaning, the score and the id, as the database gave them.
struct WordRecord {
    std::array<QString, 5> m_strTexts;
};

// One row of the word list. The texts 1 to 4 lie one after another in a single string, so a row
// costs one allocation besides its place in the table.
class CWordRow
{
public:
    explicit CWordRow(const WordRecord& record);

    // Text of column 0 to 4; other columns and column 0 are empty.
    QStringView Text(int column) const;

    // 1 = not ticked (as created), 0 = ticked for deletion.
    std::uint8_t m_nTick = 1;

private:
    QString m_strTexts;
    std::array<std::uint32_t, 3> m_nEnds {}; // where texts 1, 2 and 3 end in m_strTexts
};

// The rows behind one editor's word list, the loader thread that builds them, and its stop signal.
// The table lock guards the rows and also stands for the per-row lock: the loader only appends under
// it, and every read or change of a row's texts or tick takes it.
class CWordRowTable
{
public:
    // Produces the records to load; runs on the loader thread (the search runs its query here).
    using RecordSource = std::function<std::vector<WordRecord>()>;
    // Called on the loader thread as its last act, whether it ran to the end or was stopped.
    using LoadDone = std::function<void()>;

    CWordRowTable() = default;
    ~CWordRowTable();
    CWordRowTable(const CWordRowTable&) = delete;
    CWordRowTable& operator=(const CWordRowTable&) = delete;

    // Ends the previous loader, empties the table and starts a loader that builds rows from the
    // records and then calls done. Returns at once; false when no thread could be started (the
    // table then stays empty and done is not called).
    bool Load(std::vector<WordRecord> records, LoadDone done);
    bool Load(RecordSource source, LoadDone done);
    // Waits for the loader (after its done call this returns at once).
    void JoinLoader();
    // Raises the stop signal: the loader stops before its next record.
    void Stop() { m_bStop = true; }

    void Clear();
    int Count() const;

    // Text of a cell, at most maxChars characters of it.
    QString Text(int row, int column, qsizetype maxChars = -1) const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // 2 ticks every row, 1 unticks every row.
    void SetAllTicks(int state);

    // Removes the ticked rows, keeping the others in their order, and returns their ids joined by ",".
    // Runs of ticked rows go from the last to the first; aboutToRemove(first, last) and removed() are
    // called around each, without the table lock, so that a list model can follow.
    QString RemoveTicked(
        const std::function<void(int, int)>& aboutToRemove = {}, const std::function<void()>& removed = {});

private:
    void RunLoader(const RecordSource& source, const LoadDone& done);

    mutable std::mutex m_lock;
    std::vector<CWordRow> m_rows;
    std::atomic<bool> m_bStop { false };
    CWorkerThread m_loader;
};
