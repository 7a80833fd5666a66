#pragma once

#include "store/ListTable.h"

#include <QString>

#include <optional>
#include <vector>

class CDatabase;
struct WordFileHead;

// Where an import puts its words: into a list the file has (the one the editor shows), or into a new
// list, made with the first word the word file takes, named after the file's title (a KVTML file's,
// a package's deck) or, without one, after the file itself, in the locales the file names.
struct ImportTarget {
    // The list; none: a new one.
    std::optional<qint64> listId = kImplicitListId;
    // The list's name, for the summary; for a new list, its name where the file has no title.
    QString name;

    static ImportTarget IntoList(qint64 listId, const QString& name);
    // Named after the file's name without its extension where the file has no title.
    static ImportTarget IntoNewList(const QString& filePath);
};

// The list of one import, resolved once, inside the change that stores its first word: a new list is
// made in that change's transaction, so that an import the word file takes nothing of leaves no
// empty list behind, and every later word goes to the same list by its id.
class ImportList {
public:
    explicit ImportList(ImportTarget target);

    // Inside a change, which may be tried more than once: the list's id, a new list made here first
    // (with the head's title and locales) unless a committed change made it already. None when the
    // list cannot be made.
    std::optional<qint64> Resolve(CDatabase* store, const WordFileHead& head);
    // The change that called Resolve was committed: what it made stays.
    void Committed();

    // After the import: the list the words went into (0: a new list no word came for), its name, and
    // whether the import made it.
    qint64 Id() const;
    QString Name() const;
    bool Made() const { return m_made.has_value(); }

private:
    ImportTarget m_target;
    std::optional<qint64> m_made;
    QString m_madeName;
    std::optional<qint64> m_tried; // made by the change under way, until it is committed
    QString m_triedName;
};

// A new list's name: the title, or fallback where it is empty (after trimming), and where a list is
// named so already (letter case aside), the first of "name (2)", "name (3)", ... that none is.
QString NewListName(const QString& title, const QString& fallback, const std::vector<WordList>& lists);

// A locale a word file names, as a list keeps it ("de" becomes "de_DE"): empty for a text that names
// no language.
QString ListLocale(const QString& named);
