/*
 * Holds the rows of a word list and lets a load fill them on one thread while another reads them.
 * BeginLoad swaps the old rows out and hands the loader a fresh arena and stop signal; Load then
 * packs the texts of each row into that arena and publishes rows under the table lock. A row keeps
 * only a pointer and four end offsets, so its arena must live as long as the row does. Reads copy
 * texts out under the lock, except VisitRows, which lends views during its callback.
 */
#include "WordRowTable.h"

#include "store/WordTable.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

char16_t* CTextArena::Allocate(size_t n)
{
    // A long text gets a block of its own, so that it wastes no room in the shared one.
    if (n > kBlockChars / 8) {
        // With blocks of 65536 characters, the limit is 8192. The shared block's position stays
        // untouched, so later short texts go on filling it.
        m_blocks.emplace_back(new char16_t[n]);
        return m_blocks.back().get();
    }
    // What is left of the old block is given up. Since n is at most 8192 here, that is never more
    // than 8191 characters.
    if (n > m_nFree) {
        m_blocks.emplace_back(new char16_t[kBlockChars]);
        m_pNext = m_blocks.back().get();
        m_nFree = kBlockChars;
    }
    char16_t* texts = m_pNext;
    m_pNext += n;
    m_nFree -= n;
    return texts;
}

CWordRow::CWordRow(CTextArena& arena, const WordRecord& record)
{
    const auto& t = record.m_strTexts;
    Pack(arena, t[1], t[2], t[3], t[4]);
}

CWordRow::CWordRow(CTextArena& arena, ResultRowView row)
{
    const size_t n = row.size();
    // The bound i + 1 < n keeps the last text, the id, out of the ordinary columns. With three
    // texts, text(0) and text(1) give the first two, text(2) is empty and row[2] becomes the id.
    const auto text = [&](size_t i) { return i + 1 < n ? row[i] : QStringView(); };
    Pack(arena, text(0), text(1), text(2), n > 0 ? row[n - 1] : QStringView());
}

void CWordRow::Pack(CTextArena& arena, QStringView word, QStringView meaning, QStringView score, QStringView id)
{
    // All four texts share one allocation, which is why a single pointer is enough for the row.
    const size_t total = static_cast<size_t>(word.size() + meaning.size() + score.size() + id.size());
    Place(total > 0 ? arena.Allocate(total) : nullptr, { word, meaning, score, id });
}

void CWordRow::Place(char16_t* out, const std::array<QStringView, 4>& parts)
{
    m_pTexts = out;
    std::uint32_t end = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::copy(parts[i].utf16(), parts[i].utf16() + parts[i].size(), out + end);
        end += static_cast<std::uint32_t>(parts[i].size());
        m_nEnds[i] = end;
    }
}

QStringView CWordRow::Text(int column) const
{
    if (column < 1 || column > 4)
        return {};
    // Each text begins where the one before it ends. With ends 3, 8, 9 and 11, column 2 covers
    // characters 3 to 7 and column 4 covers 9 and 10.
    const std::uint32_t begin = column == 1 ? 0 : m_nEnds[static_cast<size_t>(column - 2)];
    const std::uint32_t end = m_nEnds[static_cast<size_t>(column - 1)];
    return QStringView(m_pTexts + begin, static_cast<qsizetype>(end - begin));
}

void CWordRow::SetText(CTextArena& arena, int column, QStringView text)
{
    if (column < 1 || column > 4)
        return;
    // The texts are copied out first because Place may write over the very characters that Text's
    // views point to.
    QString parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = i + 1 == column ? text.toString() : Text(i + 1).toString();
    const size_t total = static_cast<size_t>(parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size());
    // The room a row was given is its alone, so a text that fits is written over the old ones.
    if (total > m_nEnds[3])
        m_pTexts = nullptr;
    Place(m_pTexts ? m_pTexts : arena.Allocate(total), { parts[0], parts[1], parts[2], parts[3] });
}

void CWordRowTable::Stop()
{
    // Raised under the table lock: a load tests it under the same lock before each append, so once
    // this returns no row of that load can come in.
    std::lock_guard lock(m_lock);
    if (m_pStop)
        *m_pStop = true;
}

CWordRowTable::PendingLoad CWordRowTable::BeginLoad()
{
    // The signal and the arena are allocated before the lock is taken, so a failure here leaves
    // the table and the running load as they were.
    PendingLoad load;
    load.stop = std::make_shared<std::atomic<bool>>(false);
    load.arena = std::make_shared<CTextArena>();
    std::lock_guard lock(m_lock);
    // Stopping the old load and emptying the table happen under one lock, so no old row can slip
    // in among the new ones.
    if (m_pStop)
        *m_pStop = true;
    m_pStop = load.stop;
    load.oldRows.swap(m_rows);
    load.oldArena = std::exchange(m_pArena, load.arena);
    return load;
}

void CWordRowTable::Load(PendingLoad& load, const std::vector<WordRecord>& records)
{
    // The load tests its own signal, not m_pStop, which may already belong to a newer load.
    const std::atomic<bool>& stop = *load.stop;
    {
        std::lock_guard lock(m_lock);
        try {
            if (!stop)
                m_rows.reserve(records.size());
        } catch (const std::bad_alloc&) {
            // The rows then grow one by one; those that do not fit are left out.
        }
    }
    for (const auto& record : records) {
        try {
            // The arena is this load's alone; its texts are seen only through rows published under the lock.
            CWordRow row(*load.arena, record);
            // Taken anew for each row and only after its texts are packed, so readers get their
            // turn between rows.
            std::lock_guard lock(m_lock);
            if (stop)
                break;
            m_rows.push_back(std::move(row));
        } catch (const std::bad_alloc&) {
            continue;
        }
    }
}

void CWordRowTable::Load(PendingLoad& load, const ResultSource& source)
{
    const std::atomic<bool>& stop = *load.stop;
    // The rows are built as the query delivers them, with no table of strings in between, and
    // published at once at the end: the list shows a search's result in one piece.
    std::vector<CWordRow> rows;
    source([&](ResultRowView row) {
        // This test only ends the query early; the one under the lock below decides whether the
        // rows are shown.
        if (stop)
            return false;
        try {
            rows.emplace_back(*load.arena, row);
        } catch (const std::bad_alloc&) {
            // A row that cannot be allocated is left out.
        }
        return true;
    });
    std::lock_guard lock(m_lock);
    if (!stop)
        m_rows.swap(rows);
}

void CWordRowTable::Clear()
{
    // Declared outside the locked block, so the old rows and texts are freed after the lock is
    // released.
    std::vector<CWordRow> oldRows;
    std::shared_ptr<CTextArena> oldArena;
    {
        std::lock_guard lock(m_lock);
        if (m_pStop)
            *m_pStop = true;
        oldRows.swap(m_rows);
        // The table has no arena from here until the next BeginLoad; a running load still holds
        // its own reference.
        oldArena = std::move(m_pArena);
    }
}

int CWordRowTable::Count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_rows.size());
}

QString CWordRowTable::Text(int row, int column, qsizetype maxChars) const
{
    std::lock_guard lock(m_lock);
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return {};
    QStringView text = m_rows[static_cast<size_t>(row)].Text(column);
    if (maxChars >= 0 && text.size() > maxChars)
        text = text.first(maxChars);
    // Copied while the lock is held, since the view's characters may be overwritten once it is
    // released.
    return text.toString();
}

bool CWordRowTable::IsTicked(int row) const
{
    std::lock_guard lock(m_lock);
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() && m_rows[static_cast<size_t>(row)].m_nTick == 0;
}

void CWordRowTable::SetTicked(int row, bool ticked)
{
    std::lock_guard lock(m_lock);
    if (row >= 0 && static_cast<size_t>(row) < m_rows.size())
        m_rows[static_cast<size_t>(row)].m_nTick = ticked ? 0 : 1;
}

void CWordRowTable::SetAllTicks(int state)
{
    std::lock_guard lock(m_lock);
    for (CWordRow& row : m_rows)
        row.m_nTick = state == 2 ? 0 : 1;
}

bool CWordRowTable::SetText(int row, int column, QStringView text)
{
    std::lock_guard lock(m_lock);
    // The arena is missing before the first BeginLoad and after Clear.
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || column < 1 || column > 4 || !m_pArena)
        return false;
    m_rows[static_cast<size_t>(row)].SetText(*m_pArena, column, text);
    return true;
}

std::vector<int> CWordRowTable::TickedRows() const
{
    std::vector<int> rows;
    std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].m_nTick == 0)
            rows.push_back(static_cast<int>(i));
    return rows;
}

std::vector<qint64> CWordRowTable::Ids(std::span<const int> rows) const
{
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    std::lock_guard lock(m_lock);
    for (const int row : rows)
        if (row >= 0 && static_cast<size_t>(row) < m_rows.size())
            if (const std::optional<qint64> id = ParseWordId(m_rows[static_cast<size_t>(row)].Text(4)))
                ids.push_back(*id);
    return ids;
}

void CWordRowTable::ResetScores(std::span<const int> rows)
{
    static constexpr char16_t kZero[] = u"0";
    std::lock_guard lock(m_lock);
    for (const int row : rows)
        if (row >= 0 && static_cast<size_t>(row) < m_rows.size() && m_pArena)
            m_rows[static_cast<size_t>(row)].SetText(*m_pArena, 3, QStringView(kZero));
}

void CWordRowTable::VisitRows(
    std::span<const int> rows, const std::function<void(QStringView, QStringView)>& visit) const
{
    std::lock_guard lock(m_lock);
    for (const int row : rows) {
        if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
            continue;
        const CWordRow& r = m_rows[static_cast<size_t>(row)];
        // The lock is not recursive, so visit must not call back into this table.
        visit(r.Text(1), r.Text(2));
    }
}

std::vector<qint64> CWordRowTable::RemoveTicked(
    const std::function<void(int, int)>& aboutToRemove, const std::function<void()>& removed)
{
    std::vector<qint64> ids;
    std::vector<std::pair<int, int>> runs;
    {
        std::lock_guard lock(m_lock);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].m_nTick != 0)
                continue;
            // A ticked row without a readable id is still removed; it just adds nothing to the
            // result.
            if (const std::optional<qint64> id = ParseWordId(m_rows[i].Text(4)))
                ids.push_back(*id);
            const int index = static_cast<int>(i);
            // Neighbouring rows are merged: ticks on 1, 2 and 5 give the runs (1, 2) and (5, 5).
            // Erasing (5, 5) first leaves the indexes of (1, 2) valid.
            if (!runs.empty() && runs.back().second == index - 1)
                runs.back().second = index;
            else
                runs.emplace_back(index, index);
        }
    }
    // Only the user-interface thread changes rows outside a load, so the runs stay valid between
    // the locks.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (aboutToRemove)
            aboutToRemove(run->first, run->second);
        {
            std::lock_guard lock(m_lock);
            m_rows.erase(m_rows.begin() + run->first, m_rows.begin() + run->second + 1);
        }
        if (removed)
            removed();
    }
    return ids;
}

void CWordRowTable::RemoveRows(std::span<const int> rows)
{
    std::lock_guard lock(m_lock);
    size_t kept = 0;
    size_t next = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Skips negative and repeated entries, which would otherwise block the ones after them.
        while (next < rows.size() && rows[next] < static_cast<int>(i))
            ++next;
        if (next < rows.size() && rows[next] == static_cast<int>(i))
            continue;
        // Rows that stay move down over the gaps. Removing 1 and 3 from five rows moves row 2 to 1
        // and row 4 to 2; kept ends at 3 and the tail is erased.
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(kept), m_rows.end());
}
