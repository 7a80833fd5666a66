/*
 * Answers the editor's questions about its lists from a ListChoice alone, without touching the
 * database. Adds and imports share one rule for their target list, so both go to the same place
 * unless a new list is asked for.
 */
#include "EditorLists.h"

#include "EditorText.h"

#include <algorithm>

qint64 AddingList(const ListChoice& choice)
{
    if (const std::optional<qint64> chosen = choice.Chosen())
        return *chosen;
    return choice.Lists().empty() ? kImplicitListId : choice.Lists().front().id;
}

QString AddingListName(const ListChoice& choice)
{
    const qint64 id = AddingList(choice);
    // For a file without lists the implicit id matches nothing here, and the name stays empty.
    const auto it = std::find_if(
        choice.Lists().begin(), choice.Lists().end(), [id](const WordList& list) { return list.id == id; });
    return it == choice.Lists().end() ? QString() : it->name;
}

ImportTarget ImportTargetOf(const ListChoice& choice, bool newList, const QString& filePath)
{
    // A file without the list tables cannot take a new list; its words all go into its one list.
    if (newList && !choice.Lists().empty())
        return ImportTarget::IntoNewList(filePath);
    return ImportTarget::IntoList(AddingList(choice), AddingListName(choice));
}

std::vector<WordList> MoveTargets(const ListChoice& choice)
{
    // Where all lists are shown, Chosen() is empty and differs from every id, so each list becomes
    // a target.
    std::vector<WordList> targets;
    for (const WordList& list : choice.Lists())
        if (list.id != choice.Chosen())
            targets.push_back(list);
    return targets;
}

ListCommands AllowedListCommands(const ListChoice& choice, bool anyTicked)
{
    ListCommands commands;
    const bool hasLists = !choice.Lists().empty();
    commands.make = hasLists;
    commands.rename = choice.Chosen().has_value();
    commands.remove = choice.Chosen().has_value() && choice.Lists().size() > 1;
    commands.move = anyTicked && choice.Lists().size() > 1;
    return commands;
}

QString TypedListName(const QString& typed)
{
    // The second trim is needed because the cut can fall right after a blank inside the name.
    return CutText(typed.trimmed(), kMaxWordText).trimmed();
}

QString CommandCaption(const QString& command)
{
    // Outer blanks go first so that the dots are last; "New list ..." loses its dots, then the
    // blank before them.
    QString caption = command.trimmed();
    while (caption.endsWith(u'.') || caption.endsWith(u'\u2026'))
        caption.chop(1);
    return caption.trimmed();
}
