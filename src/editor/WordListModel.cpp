/*
 * Presents the rows of a shared row table to a Qt view as a flat grid of five columns. Texts and
 * ticks stay in the table and are fetched cell by cell; the model itself keeps the headings, the
 * edit settings and the number of rows the view has been told about. That number moves only
 * between a begin and an end signal, so the view and the model agree on it. Edits pass through a
 * store callback before they reach the table, while ticks go straight there.
 */
#include "WordListModel.h"

#include "EditorText.h"
#include "WordRowTable.h"

#include <algorithm>

namespace {

bool IsTextColumn(int column)
{
    return column == 1 || column == 2;
}

} // namespace

WordListModel::WordListModel(CWordRowTable& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

void WordListModel::SetHeadings(const QStringList& headings)
{
    m_headings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int WordListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : m_nRows;
}

int WordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant WordListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Column 0 has a check box and no text. The cut applies to display alone: the edit role below
    // fetches the text without it, so an editor does not open on a shortened text and store that
    // back.
    if (role == Qt::DisplayRole && index.column() > 0)
        return m_table.Text(index.row(), index.column(), kMaxCellText);
    if (role == Qt::EditRole && IsTextColumn(index.column()))
        return m_table.Text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return m_table.IsTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    // value() gives an empty string when fewer headings were set than there are columns.
    return m_headings.value(section);
}

Qt::ItemFlags WordListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    if (m_bEditable && IsTextColumn(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool WordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (role == Qt::EditRole && IsTextColumn(index.column())) {
        // Cut like an added word; an empty text would leave a word that no quiz can ask.
        const QString text = CutText(value.toString(), kMaxEditText);
        // The store is asked last, once the other checks have passed, and the table changes only
        // after it accepts. A refused edit thus leaves the cell as it was.
        if (!m_bEditable || text.isEmpty() || !m_storeEdit || !m_storeEdit(index.row(), index.column(), text))
            return false;
        m_table.SetText(index.row(), index.column(), text);
        emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
        return true;
    }
    if (role != Qt::CheckStateRole || index.column() != 0)
        return false;
    // A partly checked state counts as unticked. Ticking does not depend on whether editing is
    // allowed.
    m_table.SetTicked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    emit dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

void WordListModel::Reload()
{
    beginResetModel();
    m_nRows = m_table.Count();
    endResetModel();
}

void WordListModel::ShowNone()
{
    beginResetModel();
    m_nRows = 0;
    endResetModel();
}

void WordListModel::SetAllTicks(int state)
{
    m_table.SetAllTicks(state);
    // With no rows shown, the last index would be row -1, so nothing is announced.
    if (m_nRows > 0)
        emit dataChanged(index(0, 0), index(m_nRows - 1, 0), { Qt::CheckStateRole });
}

void WordListModel::ResetScores(std::span<const int> rows)
{
    m_table.ResetScores(rows);
    if (rows.empty())
        return;
    // The rows may come in any order, so one range spanning them all is announced, clamped to the
    // rows shown. Rows 7, 2 and 40 with 30 rows shown give 2 to 29.
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    const int top = std::max(*first, 0), bottom = std::min(*last, m_nRows - 1);
    if (top <= bottom)
        emit dataChanged(index(top, 3), index(bottom, 3), { Qt::DisplayRole });
}

std::vector<qint64> WordListModel::RemoveTicked()
{
    // As RemoveRows takes them out: ticks spread over a long list leave in one pass, not one for each
    // run of ticked rows, which held the window for minutes at a million rows.
    const std::vector<int> ticked = m_table.TickedRows();
    // The ids must be read before the removal, after which these row numbers no longer name the
    // same rows.
    std::vector<qint64> ids = m_table.Ids(ticked);
    RemoveRows(ticked);
    return ids;
}

void WordListModel::RemoveRows(std::span<const int> rows)
{
    // A few runs leave the list where it was scrolled; many at once reload it, which costs a
    // pass over the rows instead of one for each run.
    constexpr size_t kMostRuns = 64;
    std::vector<std::pair<size_t, size_t>> runs; // first and end, as positions in rows
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows 3, 4, 5, 9 give the runs (0, 3) and (3, 4): positions in the span, with the end
        // excluded.
        if (!runs.empty() && rows[i] == rows[i - 1] + 1)
            runs.back().second = i + 1;
        else
            runs.emplace_back(i, i + 1);
    }
    if (runs.size() > kMostRuns) {
        beginResetModel();
        m_table.RemoveRows(rows);
        m_nRows = m_table.Count();
        endResetModel();
        return;
    }
    // Going from the last run to the first keeps the row numbers of the runs still to come valid,
    // since a removal shifts only the rows after it.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const int first = rows[run->first];
        const int last = rows[run->second - 1];
        if (first < 0 || last >= m_nRows)
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        m_table.RemoveRows(rows.subspan(run->first, run->second - run->first));
        m_nRows -= last - first + 1;
        endRemoveRows();
    }
}
