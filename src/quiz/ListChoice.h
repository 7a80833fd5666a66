#pragma once

#include "store/ListTable.h"

#include <optional>
#include <vector>

class CDatabase;

// The lists the reminders ask from: those the further settings tick (AskedLists), or every list
// when none is ticked, which comes only from elsewhere (the ticked lists deleted, another program):
// reminders that found nothing to ask would stop without a word of why. Nothing for a file without
// the list tables, whose words are all asked.
std::optional<std::vector<qint64>> ReminderLists(CDatabase* db);

// A choice of one word list or all of them, as the trainer and the statistics window offer it,
// without a widget: the window shows "all" and then Lists() by name, in this order, and passes on
// the position the user picks.
class ListChoice {
public:
    // The lists the file has now (ListNames). The list chosen stays chosen while it is among them;
    // when it has gone, all are. True when the lists, their names or the choice changed.
    bool SetLists(std::vector<WordList> lists);
    const std::vector<WordList>& Lists() const { return m_lists; }

    // 0 for all lists, i for Lists()[i - 1]; a position beyond them chooses all.
    void Choose(int position);
    int Position() const;
    // The list chosen, or none for all.
    std::optional<qint64> Chosen() const { return m_chosen; }
    // The lists a question is drawn from: the chosen one, or every list, so that a question's wrong
    // candidates come from its word's list either way. None for a file without the list tables:
    // every word, as without lists.
    std::optional<std::vector<qint64>> DrawLists() const;

private:
    std::vector<WordList> m_lists;
    std::optional<qint64> m_chosen;
};
