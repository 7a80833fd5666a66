/*
 * Holds the chosen list by its id, not its position, so that the choice survives a reload that
 * reorders or renames the lists; positions are worked out from the lists SetLists stored last.
 */
#include "ListChoice.h"

#include <algorithm>
#include <utility>

std::optional<std::vector<qint64>> ReminderLists(CDatabase* db)
{
    std::optional<std::vector<qint64>> asked = AskedLists(db);
    // No value and an empty vector differ: only the empty one is widened to every list.
    if (asked && asked->empty())
        return AllLists(db);
    return asked;
}

bool ListChoice::SetLists(std::vector<WordList> lists)
{
    const std::optional<qint64> before = m_chosen;
    // Compared before the move below replaces m_lists; a changed order counts as a change too.
    const bool same = lists.size() == m_lists.size()
        && std::equal(lists.begin(), lists.end(), m_lists.begin(),
            [](const WordList& a, const WordList& b) { return a.id == b.id && a.name == b.name; });
    m_lists = std::move(lists);
    if (m_chosen
        && std::none_of(m_lists.begin(), m_lists.end(), [this](const WordList& l) { return l.id == *m_chosen; }))
        m_chosen.reset();
    return !same || m_chosen != before;
}

void ListChoice::Choose(int position)
{
    if (position >= 1 && position <= static_cast<int>(m_lists.size()))
        m_chosen = m_lists[static_cast<size_t>(position - 1)].id;
    else
        m_chosen.reset();
}

int ListChoice::Position() const
{
    if (!m_chosen)
        return 0;
    const auto it
        = std::find_if(m_lists.begin(), m_lists.end(), [this](const WordList& l) { return l.id == *m_chosen; });
    // Position 0 means all, so the first list is 1.
    return it == m_lists.end() ? 0 : static_cast<int>(it - m_lists.begin()) + 1;
}

std::optional<std::vector<qint64>> ListChoice::DrawLists() const
{
    if (m_chosen)
        return std::vector<qint64> { *m_chosen };
    // No value leaves the draw unrestricted, whereas an empty vector would name no list.
    if (m_lists.empty())
        return std::nullopt;
    std::vector<qint64> all;
    all.reserve(m_lists.size());
    for (const WordList& list : m_lists)
        all.push_back(list.id);
    return all;
}
