#pragma once

#include "Database.h"
#include "WordTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Word lists, in tables of their own beside table_words, which stays as it is:
//  - table_lists: one row per list (id, never given out again; Name; WordLocale and MeaningLocale,
//    locale names such as "de_DE", empty where the list has none; Asked, 1 when the reminders ask
//    from it; NewFrom, below which every word of the list has left box 0).
//  - table_word_lists: one row per word (WordId; ListId; Due, a copy of the word's due second while
//    it waits in boxes 1 to 7, NULL otherwise, so that each list has its own due order).
// Every word is in exactly one list, whichever program writes the file: a trigger puts each word
// added to table_words into the list of the word before it (the first list when there is none), a
// trigger removes a word's row with the word, and deleting a list deletes its words, with their
// progress, by a trigger too. A word file always has a list: the last one cannot be deleted.
// A file without these tables (read-only, from an older run) holds one list of every word, with
// the id kImplicitListId, asked by the reminders, without a name or a locale of its own.
// Ids are bound, never written into a statement. Nothing is done without a connection.

inline constexpr qint64 kImplicitListId = 1;

struct WordList {
    qint64 id = 0;
    QString name;
    QString wordLocale;
    QString meaningLocale;
    bool asked = true;
    qint64 words = 0;

    bool operator==(const WordList&) const = default;
};

// Creates the tables, their indexes and triggers where they are missing, in one transaction. A file
// without lists (new, or from an older run) gets its first one, named firstName, its words in
// firstWordLocale, asked by the reminders, holding every word the file has, with its progress. False
// when they could not be created (a file that cannot be written). Called when the file is opened,
// after the progress tables.
bool CreateListTables(CDatabase* db, const QString& firstName, const QString& firstWordLocale);
// Whether the file has the list tables.
bool HasListTables(CDatabase* db);

// Every list, in the order they were made, with the number of its words.
std::vector<WordList> WordLists(CDatabase* db);
// Every list, in the order they were made, without counting its words (words stays 0): for the
// windows that offer a choice of lists. Nothing for a file without the list tables.
std::vector<WordList> ListNames(CDatabase* db);
// A new list, asked by the reminders, without words; its id, or nothing when it could not be made.
std::optional<qint64> CreateList(
    CDatabase* db, const QString& name, const QString& wordLocale = {}, const QString& meaningLocale = {});
bool RenameList(CDatabase* db, qint64 listId, const QString& name);
bool SetListLocales(CDatabase* db, qint64 listId, const QString& wordLocale, const QString& meaningLocale);
bool SetListAsked(CDatabase* db, qint64 listId, bool asked);
// Deletes the list and its words with their progress (the answer log keeps its rows), in one
// transaction. False, with nothing deleted, for the file's only list.
bool DeleteList(CDatabase* db, qint64 listId);

// Moves the words named into the list, all or none, in one transaction; ids that name no word are
// passed over. False, with nothing moved, when the list is not there.
bool MoveWordsToList(CDatabase* db, std::span<const qint64> ids, qint64 listId);

// Adds a word with score 0 into the list, as AddWord adds it; id, when given, receives its id.
// False, with nothing added, when the list is not there (deleted meanwhile, say): an import resolves
// its list once and adds each of its words with that id, so none of them lands in another list.
bool AddWordToList(CDatabase* db, qint64 listId, const QString& word, const QString& meaning, qint64* id = nullptr);
// The same with the word's progress, as AddWordWithProgress adds it.
bool AddWordWithProgressToList(CDatabase* db, qint64 listId, const QString& word, const QString& meaning, int box,
    std::int64_t due, qint64* id = nullptr);

// The list a word is in.
std::optional<qint64> WordListOf(CDatabase* db, qint64 wordId);
// The locales of a word's list (empty texts where the list has none): the word is said in the first.
struct ListLocales {
    QString word;
    QString meaning;

    bool operator==(const ListLocales&) const = default;
};
std::optional<ListLocales> WordListLocales(CDatabase* db, qint64 wordId);

// SearchWords within one list: the same rows, in the same order, of the list's words only.
bool SearchWords(CDatabase* db, WordField field, const QString& pattern, qint64 listId,
    const std::function<bool(ResultRowView)>& onRow);
bool SearchWords(CDatabase* db, WordField field, const QString& pattern, qint64 listId, ResultTable& rows);
// Every word of the list, for its export: Word, Meaning, CountRight and id (NULL columns left out),
// in id order, through the reading connection.
bool ReadListWords(CDatabase* db, qint64 listId, const std::function<bool(ResultRowView)>& onRow);

// CountWordsByScore within one list: the number of the list's words at each score.
bool CountWordsByScore(
    CDatabase* db, qint64 listId, const std::function<void(std::optional<QStringView> score, int words)>& onScore);
// ProgressRowsByBox within one list: for each Box value of a row of one of the list's words, the
// number of such rows.
std::vector<std::pair<int, qint64>> ProgressRowsByBox(CDatabase* db, qint64 listId);

// The number of words in the lists named, read through the caller's result table as CountWords
// reads; 0 when the query fails.
int CountListWords(ResultTable& result, CDatabase* db, std::span<const qint64> lists);

// The lists the reminders ask from, and every list: nothing for a file without the list tables,
// whose words are all asked.
std::optional<std::vector<qint64>> AskedLists(CDatabase* db);
std::optional<std::vector<qint64>> AllLists(CDatabase* db);

// Look-ups of the draws that ask from chosen lists; each is a look-up in an index.

// The smallest and largest id of the list's words.
std::optional<std::pair<qint64, qint64>> ListWordIdRange(CDatabase* db, qint64 listId);
// Which of the ids are words of one of the lists, below the threshold (any score when it is 0 or
// less): each such word with its list, in id order.
std::vector<std::pair<qint64, qint64>> ListedWordsAmong(
    CDatabase* db, std::span<const qint64> ids, std::span<const qint64> lists, int threshold);
// Up to limit words of the lists below the threshold but those named in except, at random, with
// their lists. It reads every word of the lists: for lists whose words the look-ups above miss.
std::vector<std::pair<qint64, qint64>> RandomListedWords(
    CDatabase* db, std::span<const qint64> lists, int threshold, std::span<const qint64> except, int limit);

// The earliest due second, at or before now, of a word of the list in boxes 1 to 7.
std::optional<std::int64_t> ListEarliestDue(CDatabase* db, qint64 listId, std::int64_t now);
// The smallest and largest id of the list's words in boxes 1 to 7 due at that very second.
std::optional<std::pair<qint64, qint64>> ListWordsDueAt(CDatabase* db, qint64 listId, std::int64_t due);
// The first word of the list in boxes 1 to 7 due at that second whose id is fromId or above.
std::optional<qint64> ListWordDueAtFrom(CDatabase* db, qint64 listId, std::int64_t due, qint64 fromId);
// The earliest and latest due second of the list's words in boxes 1 to 7.
std::optional<std::pair<std::int64_t, std::int64_t>> ListDueRange(CDatabase* db, qint64 listId);
// Up to limit words of the list in boxes 1 to 7 due at or after the second, in order of due time.
std::vector<qint64> ListBoxedWordsDueFrom(CDatabase* db, qint64 listId, std::int64_t due, int limit);

// The lowest id, fromId or above, of a word of the list in box 0.
std::optional<qint64> ListNewWordFrom(CDatabase* db, qint64 listId, qint64 fromId);
// Up to limit words of the list in box 0 with ids from fromId to toId, in id order.
std::vector<qint64> ListNewWordsIn(CDatabase* db, qint64 listId, qint64 fromId, qint64 toId, int limit);
// NewFrom of the list; 0 when it has none.
qint64 ListNewWordsFrom(CDatabase* db, qint64 listId);
// Raises the list's NewFrom to id (never lowers it).
bool RaiseListNewWordsFrom(CDatabase* db, qint64 listId, qint64 id);
// Up to limit words of the list from fromId on, in id order, each with its box (0 without a row).
std::vector<std::pair<qint64, int>> ListWordBoxesFrom(CDatabase* db, qint64 listId, qint64 fromId, int limit);
