#pragma once

#include "ImportList.h"
#include "quiz/ListChoice.h"

#include <QString>

#include <vector>

// The word editor's lists without a widget: which list the editor works in (ListChoice, shown above
// its word list: one list, or all), where its adds and imports go, and which of its list commands
// can run.

// The list a word added in the editor goes into: the one chosen, or the first where all are shown;
// kImplicitListId for a file without lists.
qint64 AddingList(const ListChoice& choice);
// The name of that list, for the import's summary.
QString AddingListName(const ListChoice& choice);

// Where an import goes: into the list adds go into, or into a new one named after the file.
ImportTarget ImportTargetOf(const ListChoice& choice, bool newList, const QString& filePath);

// The lists ticked words can be moved into: every list but the one chosen.
std::vector<WordList> MoveTargets(const ListChoice& choice);

// Which of the list commands can run with these lists: a new list once the file has lists; a new
// name and a deletion for the list chosen (never for all, and the last list is never deleted); a move
// of ticked words into another list.
struct ListCommands {
    bool make = false;
    bool rename = false;
    bool remove = false;
    bool move = false;
    bool operator==(const ListCommands&) const = default;
};
ListCommands AllowedListCommands(const ListChoice& choice, bool anyTicked);

// A list's name as typed: without blanks at either end, cut to the editor's limit; empty names none.
QString TypedListName(const QString& typed);

// The caption of a command's window: the command's text without the dots that say it asks first.
QString CommandCaption(const QString& command);
