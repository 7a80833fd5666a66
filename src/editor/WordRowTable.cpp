#include "WordRowTable.h"

#include <new>

CWordRow::CWordRow(const WordRecord& record)
{
    const auto& t = record.m_strTexts;
    m_strTexts.reserve(t[1].size() + t[2].size() + t[3].size() + t[4].size());
    for (int i = 1; i <= 4; ++i) {
        m_strTexts += t[static_cast<size_t>(i)];
        if (i < 4)
            m_nEnds[static_cast<size_t>(i - 1)] = static_cast<std::uint32_t>(m_strTexts.size());
    }
}

QStringView CWordRow::Text(int column) const
{
    if (column < 1 || column > 4)
        return {};
    const qsizetype begin = column == 1 ? 0 : m_nEnds[static_cast<size_t>(column - 2)];
    const qsizetype end = column == 4 ? m_strTexts.size() : m_nEnds[static_cast<size_t>(column - 1)];
    return QStringView(m_strTexts).sliced(begin, end - begin);
}

CWordRowTable::~CWordRowTable()
{
    Stop();
    m_loader.Join();
}

bool CWordRowTable::Load(std::vector<WordRecord> records, LoadDone done)
{
    auto shared = std::make_shared<std::vector<WordRecord>>(std::move(records));
    return Load(RecordSource([shared] { return std::move(*shared); }), std::move(done));
}

bool CWordRowTable::Load(RecordSource source, LoadDone done)
{
    Stop();
    m_loader.Join();
    Clear();
    m_bStop = false;
    return m_loader.Start([this, source = std::move(source), done = std::move(done)] { RunLoader(source, done); });
}

void CWordRowTable::RunLoader(const RecordSource& source, const LoadDone& done)
{
    std::vector<WordRecord> records = source();
    {
        std::lock_guard lock(m_lock);
        try {
            m_rows.reserve(records.size());
        } catch (const std::bad_alloc&) {
            // The rows then grow one by one; those that do not fit are left out.
        }
    }
    for (WordRecord& record : records) {
        if (m_bStop)
            break;
        try {
            CWordRow row(record);
            std::lock_guard lock(m_lock);
            m_rows.push_back(std::move(row));
        } catch (const std::bad_alloc&) {
            continue;
        }
        record = WordRecord(); // the texts now live in the row
    }
    records = {};
    if (done)
        done();
}

void CWordRowTable::JoinLoader()
{
    m_loader.Join();
}

void CWordRowTable::Clear()
{
    std::vector<CWordRow> old;
    {
        std::lock_guard lock(m_lock);
        old.swap(m_rows);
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

QString CWordRowTable::RemoveTicked(
    const std::function<void(int, int)>& aboutToRemove, const std::function<void()>& removed)
{
    QString ids;
    std::vector<std::pair<int, int>> runs;
    {
        std::lock_guard lock(m_lock);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].m_nTick != 0)
                continue;
            const QStringView id = m_rows[i].Text(4);
            if (!id.isEmpty()) {
                if (!ids.isEmpty())
                    ids += u',';
                ids += id;
            }
            const int index = static_cast<int>(i);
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
