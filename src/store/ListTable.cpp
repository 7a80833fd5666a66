/*
 * Divides the words of a SQLite word file into lists and answers queries about one list or
 * several. CreateListTables sets up the tables and triggers; from then on the triggers give an
 * added word its list, copy due times out of table_progress and lower a list's NewFrom, so code
 * that writes words or progress need not know of lists. The readers go through table_word_lists,
 * one row per word, and join the words or the progress where they need more. Many functions first
 * call HasListTables and, in a file without the tables, treat kImplicitListId as one list of all
 * words.
 */
#include "ListTable.h"

#include "ProgressTable.h"
#include "StoreNumbers.h"

#include <algorithm>
#include <climits>

namespace {

using store::Number;
using store::Placeholders;
using store::QueryNumber;
using store::QueryNumbers;
using store::QueryPairs;
using store::ToNumber;

// The boxes in which a word waits for its due time, as table_progress's statements write them.
const QString kInBoxes = QStringLiteral("BETWEEN 1 AND %1").arg(kLastProgressBox);

// The ids as the values to bind to Placeholders.
void AppendNumbers(QStringList& values, std::span<const qint64> ids)
{
    // The statements bind by position, so calls to this must come in the order in which the
    // placeholders stand in the statement's text.
    for (const qint64 id : ids)
        values << Number(id);
}

// The schema, one statement a step (a step prepares one statement).
std::vector<SqlStep> SchemaSteps()
{
    // The CASE has no ELSE, so a word outside the waiting boxes gets NULL and drops out of the
    // partial index on Due. Box 1 with Due 5000 gives 5000; Box 0 with the same Due gives NULL.
    const QString dueCopy = QStringLiteral("CASE WHEN NEW.Box %1 THEN NEW.Due END").arg(kInBoxes);
    // Order matters: the indexes and triggers name tables that must exist when they are created,
    // which includes table_words and table_progress, made elsewhere. IF NOT EXISTS lets the steps
    // run at each open, but it also keeps an object already in the file: a changed trigger body
    // under the same name never reaches such a file. Deleting a list works as a chain, since its
    // trigger deletes the words and their trigger deletes the rows of table_word_lists.
    return {
        { QStringLiteral(
              "CREATE TABLE IF NOT EXISTS table_lists(id INTEGER PRIMARY KEY AUTOINCREMENT,Name TEXT NOT NULL,"
              "WordLocale TEXT NOT NULL DEFAULT '',MeaningLocale TEXT NOT NULL DEFAULT '',"
              "Asked INTEGER NOT NULL DEFAULT 1,NewFrom INTEGER NOT NULL DEFAULT 0)"),
            {} },
        { QStringLiteral("CREATE TABLE IF NOT EXISTS table_word_lists(WordId INTEGER PRIMARY KEY,"
                         "ListId INTEGER NOT NULL,Due INTEGER)"),
            {} },
        // A list's words in id order (the rowid follows the list in every entry).
        { QStringLiteral("CREATE INDEX IF NOT EXISTS table_word_lists_by_list ON table_word_lists(ListId)"), {} },
        // A list's waiting words in due order; learned and new words cost it nothing.
        { QStringLiteral("CREATE INDEX IF NOT EXISTS table_word_lists_due ON table_word_lists(ListId,Due) "
                         "WHERE Due IS NOT NULL"),
            {} },
        // A word added by any program joins the list of the word before it: an import adds its words
        // one after another into one list, so only its first word has to be moved. No list at all
        // leaves NULL, and the word is refused.
        { QStringLiteral("CREATE TRIGGER IF NOT EXISTS table_word_lists_word_added AFTER INSERT ON table_words BEGIN "
                         "INSERT OR REPLACE INTO table_word_lists(WordId,ListId) VALUES(NEW.id,coalesce("
                         "(SELECT ListId FROM table_word_lists WHERE WordId < NEW.id ORDER BY WordId DESC LIMIT 1),"
                         "(SELECT min(id) FROM table_lists))); END"),
            {} },
        { QStringLiteral("CREATE TRIGGER IF NOT EXISTS table_word_lists_word_deleted AFTER DELETE ON table_words "
                         "BEGIN DELETE FROM table_word_lists WHERE WordId = OLD.id; END"),
            {} },
        { QStringLiteral(
              "CREATE TRIGGER IF NOT EXISTS table_lists_deleted AFTER DELETE ON table_lists BEGIN "
              "DELETE FROM table_words WHERE id IN (SELECT WordId FROM table_word_lists WHERE ListId = OLD.id); END"),
            {} },
        // A word moved into a list below its NewFrom is new there as far as anyone knows.
        { QStringLiteral("CREATE TRIGGER IF NOT EXISTS table_word_lists_moved AFTER UPDATE OF ListId ON "
                         "table_word_lists BEGIN UPDATE table_lists SET NewFrom = NEW.WordId "
                         "WHERE id = NEW.ListId AND NewFrom > NEW.WordId; END"),
            {} },
        // The due copy follows the progress, and a list's NewFrom comes down as the progress cursor's does.
        { QStringLiteral("CREATE TRIGGER IF NOT EXISTS table_word_lists_progress_added AFTER INSERT ON "
                         "table_progress BEGIN UPDATE table_word_lists SET Due = %1 WHERE WordId = NEW.WordId; END")
                .arg(dueCopy),
            {} },
        { QStringLiteral("CREATE TRIGGER IF NOT EXISTS table_word_lists_progress_changed AFTER UPDATE OF Box,Due ON "
                         "table_progress BEGIN UPDATE table_word_lists SET Due = %1 WHERE WordId = NEW.WordId; "
                         "UPDATE table_lists SET NewFrom = NEW.WordId WHERE NEW.Box < 1 AND NewFrom > NEW.WordId AND "
                         "id = (SELECT ListId FROM table_word_lists WHERE WordId = NEW.WordId); END")
                .arg(dueCopy),
            {} },
        { QStringLiteral(
              "CREATE TRIGGER IF NOT EXISTS table_word_lists_progress_deleted AFTER DELETE ON table_progress "
              "WHEN EXISTS (SELECT 1 FROM table_words WHERE id = OLD.WordId) BEGIN "
              "UPDATE table_word_lists SET Due = NULL WHERE WordId = OLD.WordId; "
              "UPDATE table_lists SET NewFrom = OLD.WordId WHERE NewFrom > OLD.WordId AND "
              "id = (SELECT ListId FROM table_word_lists WHERE WordId = OLD.WordId); END"),
            {} },
    };
}

// The statement that puts the word just added into the list; it fails (NULL is refused) when the
// list is not there, and writes nothing when the trigger put the word there already.
const QString kIntoList = QStringLiteral("UPDATE table_word_lists SET ListId = (SELECT id FROM table_lists WHERE "
                                         "id = ?) WHERE WordId = last_insert_rowid() AND ListId <> ?");
// This insert fires the trigger that writes the word's row in table_word_lists. SQLite restores
// last_insert_rowid() when a trigger ends, so the step after this one still sees the id of the
// word.
const QString kInsertWord = QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,'0')");

// A column name cannot be bound, so it is put into the text from two fixed names, while the list
// and the pattern are bound. SQLite keeps the order of a CROSS JOIN: the list's entries are the
// outer loop and each word is looked up by id, instead of all words being scanned.
QString ListSearchStatement(WordField field)
{
    return QStringLiteral("SELECT w.Word,w.Meaning,w.CountRight,w.id FROM table_word_lists l CROSS JOIN table_words w "
                          "ON w.id = l.WordId WHERE l.ListId = ? AND w.%1 LIKE ?")
        .arg(field == WordField::Meaning ? u"Meaning" : u"Word");
}

// The pool of the random draw: the words below the threshold, any when it is 0 or less. The list's
// index is read first, then each word by its id.
QString BelowThreshold(int threshold, QStringList& values)
{
    if (threshold <= 0)
        return {};
    // The value is appended at the moment of the call, so a caller has to call this exactly where
    // the condition's placeholder falls among its other values. With no threshold neither text nor
    // value is added, which keeps the two in step.
    values << Number(threshold);
    return QStringLiteral(" AND w.CountRight < ?");
}

} // namespace

// Can be run again on a file that has its lists: the first list is added only while table_lists is
// empty, and words are taken over only while table_word_lists is empty. A file with words but no
// lists ends with one list that holds them all. Its NewFrom is 40 if the progress cursor stands at
// 40, and 0 if the cursor has no row.
bool CreateListTables(CDatabase* db, const QString& firstName, const QString& firstWordLocale)
{
    // The list has to be inserted before the words are taken over: without a list min(id) is NULL,
    // which ListId refuses. The steps also read table_words, table_progress and
    // table_progress_cursor, so those tables must be there first.
    std::vector<SqlStep> steps = SchemaSteps();
    // A file without lists gets its first; a list made for an older file's words starts its search
    // for new words where the progress cursor stands, since every word is in it.
    steps.push_back(
        { QStringLiteral("INSERT INTO table_lists(Name,WordLocale,MeaningLocale,Asked,NewFrom) "
                         "SELECT ?,?,'',1,coalesce((SELECT NewFrom FROM table_progress_cursor WHERE id = 1),0) "
                         "WHERE NOT EXISTS (SELECT 1 FROM table_lists)"),
            { firstName, firstWordLocale } });
    // The words of a file from an older run, with their due seconds, all into it. The test comes
    // first in the join: as a condition of the word scan it would read every word at each open.
    steps.push_back({ QStringLiteral("INSERT INTO table_word_lists(WordId,ListId,Due) SELECT w.id,"
                                     "(SELECT min(id) FROM table_lists),(SELECT CASE WHEN p.Box %1 THEN p.Due END FROM "
                                     "table_progress p WHERE p.WordId = w.id) FROM (SELECT 1 WHERE NOT EXISTS "
                                     "(SELECT 1 FROM table_word_lists)) CROSS JOIN table_words w")
                          .arg(kInBoxes),
        {} });
    return ExecSqlSteps(db, steps);
}

bool HasListTables(CDatabase* db)
{
    // Both tables must be there; one alone counts 1 and is treated as none. A query without a
    // result also counts as 0, so the callers then take the path for a file without lists.
    return QueryNumber(db,
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                              "('table_lists', 'table_word_lists')"))
               .value_or(0)
        == 2;
}

// A file without list tables still yields one entry, kImplicitListId with the count of all words,
// so a caller can show it like any other list. The count is a subquery per list rather than a
// join, which keeps a list without words in the result with 0.
std::vector<WordList> WordLists(CDatabase* db)
{
    std::vector<WordList> lists;
    if (!db)
        return lists;
    if (!HasListTables(db)) {
        ResultTable scratch;
        WordList all;
        all.id = kImplicitListId;
        all.words = CountWords(scratch, db);
        lists.push_back(all);
        return lists;
    }
    // Every value is there (coalesce), so each row has all six.
    QueryRows(db,
        QStringLiteral("SELECT l.id,coalesce(l.Name,''),coalesce(l.WordLocale,''),coalesce(l.MeaningLocale,''),"
                       "coalesce(l.Asked,1),(SELECT count(*) FROM table_word_lists m WHERE m.ListId = l.id) "
                       "FROM table_lists l ORDER BY l.id"),
        6, [&lists](ResultRowView row) {
            // Guards the indexed reads below: a row with fewer columns is skipped, not read past
            // its end.
            if (row.size() == 6) {
                WordList list;
                list.id = ToNumber(row[0]).value_or(0);
                list.name = row[1].toString();
                list.wordLocale = row[2].toString();
                list.meaningLocale = row[3].toString();
                // Any number other than 0 means asked, and so does a value that is no number, so
                // damaged data does not silently take a list out of the questions.
                list.asked = ToNumber(row[4]).value_or(1) != 0;
                list.words = ToNumber(row[5]).value_or(0);
                lists.push_back(std::move(list));
            }
            return true;
        });
    return lists;
}

// Leaves out the word counts, which cost WordLists a count over each list's index entries; the
// words member keeps its default. Unlike WordLists, it returns nothing for a file without list
// tables, not the implicit list.
std::vector<WordList> ListNames(CDatabase* db)
{
    std::vector<WordList> lists;
    if (!HasListTables(db))
        return lists;
    QueryRows(db,
        QStringLiteral("SELECT id,coalesce(Name,''),coalesce(WordLocale,''),coalesce(MeaningLocale,''),"
                       "coalesce(Asked,1) FROM table_lists ORDER BY id"),
        5, [&lists](ResultRowView row) {
            if (row.size() == 5) {
                WordList list;
                list.id = ToNumber(row[0]).value_or(0);
                list.name = row[1].toString();
                list.wordLocale = row[2].toString();
                list.meaningLocale = row[3].toString();
                list.asked = ToNumber(row[4]).value_or(1) != 0;
                lists.push_back(std::move(list));
            }
            return true;
        });
    return lists;
}

// NewFrom is not given and starts at its default 0, so the search for new words begins at the
// lowest id. The table does not require unique names, so two lists may share one and only the id
// tells them apart. AUTOINCREMENT keeps the id of a deleted list from being given to a later one.
std::optional<qint64> CreateList(
    CDatabase* db, const QString& name, const QString& wordLocale, const QString& meaningLocale)
{
    qint64 id = 0;
    if (!ExecSql(db, QStringLiteral("INSERT INTO table_lists(Name,WordLocale,MeaningLocale,Asked) VALUES(?,?,?,1)"),
            { name, wordLocale, meaningLocale }, &id))
        return std::nullopt;
    return id;
}

bool RenameList(CDatabase* db, qint64 listId, const QString& name)
{
    // An id without a list matches no row, which SQLite does not count as an error. The same holds
    // for the two setters below.
    return ExecSql(db, QStringLiteral("UPDATE table_lists SET Name = ? WHERE id = ?"), { name, Number(listId) });
}

bool SetListLocales(CDatabase* db, qint64 listId, const QString& wordLocale, const QString& meaningLocale)
{
    return ExecSql(db, QStringLiteral("UPDATE table_lists SET WordLocale = ?, MeaningLocale = ? WHERE id = ?"),
        { wordLocale, meaningLocale, Number(listId) });
}

bool SetListAsked(CDatabase* db, qint64 listId, bool asked)
{
    // Stored as 1 or 0; AskedLists picks the lists whose value is not 0.
    return ExecSql(
        db, QStringLiteral("UPDATE table_lists SET Asked = ? WHERE id = ?"), { Number(asked ? 1 : 0), Number(listId) });
}

// Deletes the list's words too, through the triggers, so words that should survive must first be
// moved with MoveWordsToList. With lists 1 and 2, deleting 1 finds one other list and goes ahead;
// deleting 2 afterwards finds none and returns false.
bool DeleteList(CDatabase* db, qint64 listId)
{
    // The last list stays: a word added by any program needs a list to go into. The condition
    // stands in the statement too, for a list deleted by another thread meanwhile.
    if (QueryNumber(db, QStringLiteral("SELECT count(*) FROM table_lists WHERE id <> ?"), { Number(listId) })
            .value_or(0)
        == 0)
        return false;
    return ExecSql(db,
        QStringLiteral("DELETE FROM table_lists WHERE id = ? AND EXISTS (SELECT 1 FROM table_lists WHERE id <> ?)"),
        { Number(listId), Number(listId) });
}

// Words already in the target are left out by ListId <> ?, so the trigger on moves does not run
// for them. For the others it lowers the target's NewFrom where needed: moving word 30 into a list
// whose NewFrom is 50 sets it to 30, so the word is found as new if it has no progress.
bool MoveWordsToList(CDatabase* db, std::span<const qint64> ids, qint64 listId)
{
    if (!db)
        return false;
    // Nothing to move counts as success, and no statement runs.
    if (ids.empty())
        return true;
    // A list that is not there gives NULL, which the table refuses: nothing moves.
    return ExecSqlForIds(db,
        QStringLiteral("UPDATE table_word_lists SET ListId = (SELECT id FROM table_lists WHERE id = ?) "
                       "WHERE ListId <> ? AND WordId IN (%1)"),
        ids, { Number(listId), Number(listId) });
}

bool AddWordToList(CDatabase* db, qint64 listId, const QString& word, const QString& meaning, qint64* id)
{
    // The trigger first puts the new word into the list of the word before it, and the second step
    // corrects that. If the word before is in list 2 and listId is 3, the row is written with 2
    // and changed to 3; if listId is 2, the second step changes nothing. No other insert may come
    // between the two, since kIntoList finds the word by last_insert_rowid().
    const SqlStep steps[] = {
        { kInsertWord, { word, meaning } },
        { kIntoList, { Number(listId), Number(listId) } },
    };
    // The tables are looked for only when the steps fail: an import adds its words one by one.
    if (ExecSqlSteps(db, steps, id))
        return true;
    // Only the implicit list in a file without list tables gets the plain insert. Where the tables
    // exist, a failure above stays a failure. The id is compared first, so a real list id costs no
    // further query.
    return listId == kImplicitListId && !HasListTables(db) && AddWord(db, word, meaning, id);
}

bool AddWordWithProgressToList(
    CDatabase* db, qint64 listId, const QString& word, const QString& meaning, int box, std::int64_t due, qint64* id)
{
    // The progress comes last because its trigger copies Due into the word's row in
    // table_word_lists, which the first step creates. The update in between inserts nothing, so
    // last_insert_rowid() is still the word's id in the third step. A box outside the waiting
    // range leaves the copied Due at NULL.
    const SqlStep steps[] = {
        { kInsertWord, { word, meaning } },
        { kIntoList, { Number(listId), Number(listId) } },
        { QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) VALUES(last_insert_rowid(),?,?)"),
            { Number(box), Number(due) } },
    };
    if (ExecSqlSteps(db, steps, id))
        return true;
    return listId == kImplicitListId && !HasListTables(db) && AddWordWithProgress(db, word, meaning, box, due, id);
}

std::optional<qint64> WordListOf(CDatabase* db, qint64 wordId)
{
    if (!HasListTables(db)) {
        // Only whether a row comes back matters here: a word that exists is in the implicit list,
        // and an unknown id has no list.
        if (QueryNumber(db, QStringLiteral("SELECT id FROM table_words WHERE id = ?"), { Number(wordId) }))
            return kImplicitListId;
        return std::nullopt;
    }
    return QueryNumber(db, QStringLiteral("SELECT ListId FROM table_word_lists WHERE WordId = ?"), { Number(wordId) });
}

// There is no separate test for the list tables: without them the statement fails and the result
// is nullopt. A locale that was never set comes back as an empty string, so a caller can tell it
// from a word without a list. coalesce keeps both columns in the row even where a value is NULL.
std::optional<ListLocales> WordListLocales(CDatabase* db, qint64 wordId)
{
    ResultTable rows;
    if (!QuerySql(db,
            QStringLiteral("SELECT coalesce(l.WordLocale,''),coalesce(l.MeaningLocale,'') FROM table_word_lists m "
                           "JOIN table_lists l ON l.id = m.ListId WHERE m.WordId = ?"),
            2, rows, { Number(wordId) })
        || rows.first().size() < 2)
        return std::nullopt;
    return ListLocales { rows.first().at(0), rows.first().at(1) };
}

bool SearchWords(CDatabase* db, WordField field, const QString& pattern, qint64 listId,
    const std::function<bool(ResultRowView)>& onRow)
{
    // Without list tables any id other than the implicit one returns false, not an empty success.
    // The pattern goes to LIKE as given, so % and _ in it act as wildcards and a caller looking
    // for part of a word has to add them.
    if (!HasListTables(db))
        return listId == kImplicitListId && SearchWords(db, field, pattern, onRow);
    return QueryRowsApart(db, ListSearchStatement(field), 4, onRow, { Number(listId), pattern });
}

bool SearchWords(CDatabase* db, WordField field, const QString& pattern, qint64 listId, ResultTable& rows)
{
    // The same rules as the overload above, with the rows collected instead of handed over one by
    // one.
    if (!HasListTables(db))
        return listId == kImplicitListId && SearchWords(db, field, pattern, rows);
    return QuerySql(db, ListSearchStatement(field), 4, rows, { Number(listId), pattern });
}

// Both statements return the word, meaning, score and id in the same order, so onRow reads the
// same columns with or without lists. Neither has an ORDER BY, so a caller must not depend on the
// order of the rows.
bool ReadListWords(CDatabase* db, qint64 listId, const std::function<bool(ResultRowView)>& onRow)
{
    if (!HasListTables(db)) {
        return listId == kImplicitListId
            && QueryRowsApart(db, QStringLiteral("SELECT Word,Meaning,CountRight,id FROM table_words"), 4, onRow);
    }
    return QueryRowsApart(db,
        QStringLiteral("SELECT w.Word,w.Meaning,w.CountRight,w.id FROM table_word_lists l CROSS JOIN table_words w "
                       "ON w.id = l.WordId WHERE l.ListId = ?"),
        4, onRow, { Number(listId) });
}

bool CountWordsByScore(
    CDatabase* db, qint64 listId, const std::function<void(std::optional<QStringView> score, int words)>& onScore)
{
    if (!HasListTables(db))
        return listId == kImplicitListId && CountWordsByScore(db, onScore);
    // The list's index first, then each word by its id; a NULL score is left out of its row.
    return QueryRows(db,
        QStringLiteral("SELECT count(*),w.CountRight FROM table_word_lists l CROSS JOIN table_words w "
                       "ON w.id = l.WordId WHERE l.ListId = ? GROUP BY w.CountRight"),
        2,
        [&onScore](ResultRowView row) {
            // The count is selected first so that it stays at index 0 when the score is NULL and
            // missing. GROUP BY puts all NULL scores into one group, which arrives here as a row
            // of one column and is reported with nullopt.
            if (!row.empty())
                onScore(row.size() > 1 ? std::optional<QStringView>(row[1]) : std::nullopt, row[0].toInt());
            return true;
        },
        { Number(listId) });
}

// Words without a progress row are not counted, because the join needs one; a caller gets the
// number of untouched words by subtracting from the list's word count.
std::vector<std::pair<int, qint64>> ProgressRowsByBox(CDatabase* db, qint64 listId)
{
    if (!HasListTables(db))
        return listId == kImplicitListId ? ProgressRowsByBox(db) : std::vector<std::pair<int, qint64>> {};
    std::vector<std::pair<int, qint64>> counts;
    // A list row stands for a word that is there: the trigger removes it with the word.
    QueryRows(db,
        QStringLiteral("SELECT p.Box,count(*) FROM table_word_lists l CROSS JOIN table_progress p "
                       "ON p.WordId = l.WordId WHERE l.ListId = ? GROUP BY p.Box"),
        2,
        [&counts](ResultRowView row) {
            if (row.size() == 2) {
                const std::optional<qint64> box = ToNumber(row[0]);
                const std::optional<qint64> count = ToNumber(row[1]);
                // Clamping happens after grouping, so the same box can appear in more than one
                // pair and a caller has to add them up. Boxes -1 and 0 with counts 2 and 5 give
                // (0, 2) and (0, 5).
                if (box && count)
                    counts.emplace_back(static_cast<int>(std::clamp<qint64>(*box, 0, kLearnedBox)), *count);
            }
            return true;
        },
        { Number(listId) });
    return counts;
}

// The lists are tested with IN, so an id given twice does not count its words twice. The result
// table is working space for the query; the number comes back as the return value.
int CountListWords(ResultTable& result, CDatabase* db, std::span<const qint64> lists)
{
    if (!HasListTables(db)) {
        if (std::find(lists.begin(), lists.end(), kImplicitListId) != lists.end())
            return CountWords(result, db);
        return 0;
    }
    if (lists.empty())
        return 0;
    QStringList values;
    AppendNumbers(values, lists);
    if (!QuerySql(db,
            QStringLiteral("SELECT count(*) FROM table_word_lists WHERE ListId IN (%1)")
                .arg(Placeholders(lists.size())),
            1, result, values)
        || result.isEmpty() || result.first().isEmpty())
        return 0;
    // The count is read as 64 bits and capped before the cast: 3000000000 would become 2147483647
    // instead of a negative number.
    return static_cast<int>(std::min<qint64>(ToNumber(result.first().first()).value_or(0), INT_MAX));
}

std::optional<std::vector<qint64>> AskedLists(CDatabase* db)
{
    // nullopt means the file has no list tables, so no choice of lists applies. An empty vector
    // means there are lists but none is asked. A caller must keep the two apart.
    if (!HasListTables(db))
        return std::nullopt;
    return QueryNumbers(db, QStringLiteral("SELECT id FROM table_lists WHERE Asked <> 0 ORDER BY id"));
}

std::optional<std::vector<qint64>> AllLists(CDatabase* db)
{
    // As in AskedLists, nullopt stands for a file without list tables.
    if (!HasListTables(db))
        return std::nullopt;
    return QueryNumbers(db, QStringLiteral("SELECT id FROM table_lists ORDER BY id"));
}

std::optional<std::pair<qint64, qint64>> ListWordIdRange(CDatabase* db, qint64 listId)
{
    // Each of the two reads one end of the list's range of the index.
    const std::optional<qint64> low = QueryNumber(
        db, QStringLiteral("SELECT min(WordId) FROM table_word_lists WHERE ListId = ?"), { Number(listId) });
    const std::optional<qint64> high = QueryNumber(
        db, QStringLiteral("SELECT max(WordId) FROM table_word_lists WHERE ListId = ?"), { Number(listId) });
    // min and max over no rows are NULL, so an empty list has no range. The range includes both
    // ends but may hold ids of other lists: a list with words 3, 8 and 20 gives (3, 20), and 10
    // may belong elsewhere.
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

// Returns pairs of word id and list id for those ids that are in one of the lists, in id order;
// the rest are dropped, and an id given twice comes back once.
std::vector<std::pair<qint64, qint64>> ListedWordsAmong(
    CDatabase* db, std::span<const qint64> ids, std::span<const qint64> lists, int threshold)
{
    if (ids.empty() || lists.empty())
        return {};
    QStringList values;
    AppendNumbers(values, ids);
    AppendNumbers(values, lists);
    // Each id is one look-up of the word's row, and one of its score where a threshold applies.
    const QString join = threshold > 0 ? QStringLiteral(" CROSS JOIN table_words w ON w.id = l.WordId") : QString();
    // The values now follow the text: ids, lists, threshold. Ids 5 and 9, list 2 and threshold 4
    // bind 5, 9, 2, 4 to IN (?,?), IN (?) and < ?. The condition names the alias w, so the join
    // above has to be added under the same test, a threshold above 0.
    const QString below = BelowThreshold(threshold, values);
    return QueryPairs(db,
        QStringLiteral(
            "SELECT l.WordId,l.ListId FROM table_word_lists l%1 WHERE l.WordId IN (%2) AND l.ListId IN (%3)%4 "
            "ORDER BY l.WordId")
            .arg(join, Placeholders(ids.size()), Placeholders(lists.size()), below),
        values);
}

std::vector<std::pair<qint64, qint64>> RandomListedWords(
    CDatabase* db, std::span<const qint64> lists, int threshold, std::span<const qint64> except, int limit)
{
    // SQLite takes a negative LIMIT as no limit, so without this test a limit of -1 would return
    // the whole pool.
    if (lists.empty() || limit <= 0)
        return {};
    QStringList values;
    AppendNumbers(values, lists);
    const QString below = BelowThreshold(threshold, values);
    QString left;
    // The excluded ids are appended last because their condition stands after the lists and the
    // threshold in the statement.
    if (!except.empty()) {
        left = QStringLiteral(" AND l.WordId NOT IN (%1)").arg(Placeholders(except.size()));
        AppendNumbers(values, except);
    }
    // SQLite gives each matching row a random key and keeps the first ones, so the whole pool is
    // read however small the limit is. No word is drawn twice, and a pool smaller than the limit
    // comes back complete, in random order.
    return QueryPairs(db,
        QStringLiteral("SELECT l.WordId,l.ListId FROM table_word_lists l CROSS JOIN table_words w ON w.id = l.WordId "
                       "WHERE l.ListId IN (%1)%2%3 ORDER BY RANDOM() LIMIT %4")
            .arg(Placeholders(lists.size()), below, left)
            .arg(limit),
        values);
}

std::optional<std::int64_t> ListEarliestDue(CDatabase* db, qint64 listId, std::int64_t now)
{
    // Due IS NOT NULL repeats the condition of the partial index table_word_lists_due, here and in
    // the queries below, so that SQLite can use that index. With words due at 100 and 250, now =
    // 200 gives 100 and now = 50 gives nothing.
    return QueryNumber(db,
        QStringLiteral("SELECT Due FROM table_word_lists WHERE ListId = ? AND Due IS NOT NULL AND Due <= ? "
                       "ORDER BY Due LIMIT 1"),
        { Number(listId), Number(now) });
}

std::optional<std::pair<qint64, qint64>> ListWordsDueAt(CDatabase* db, qint64 listId, std::int64_t due)
{
    // WordId is the rowid, which orders index entries that have the same list and due time, so
    // each end is read without sorting. Words 4, 9 and 15 due at the same second give (4, 15); ids
    // between them may be due at another time or be in another list.
    const QString end = QStringLiteral("SELECT WordId FROM table_word_lists WHERE ListId = ? AND Due IS NOT NULL AND "
                                       "Due = ? ORDER BY WordId %1 LIMIT 1");
    const std::optional<qint64> low = QueryNumber(db, end.arg(u"ASC"), { Number(listId), Number(due) });
    const std::optional<qint64> high = QueryNumber(db, end.arg(u"DESC"), { Number(listId), Number(due) });
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

std::optional<qint64> ListWordDueAtFrom(CDatabase* db, qint64 listId, std::int64_t due, qint64 fromId)
{
    // Finds the next word at or after fromId that is due at exactly this second. With words 4, 9
    // and 15 due then, fromId 10 gives 15 and fromId 16 gives nothing.
    return QueryNumber(db,
        QStringLiteral("SELECT WordId FROM table_word_lists WHERE ListId = ? AND Due IS NOT NULL AND Due = ? AND "
                       "WordId >= ? ORDER BY WordId LIMIT 1"),
        { Number(listId), Number(due), Number(fromId) });
}

std::optional<std::pair<std::int64_t, std::int64_t>> ListDueRange(CDatabase* db, qint64 listId)
{
    // Covers only waiting words, since others have a NULL Due. A single waiting word gives the
    // same value for both ends; none gives nullopt.
    const QString end = QStringLiteral(
        "SELECT Due FROM table_word_lists WHERE ListId = ? AND Due IS NOT NULL ORDER BY Due %1 LIMIT 1");
    const std::optional<qint64> low = QueryNumber(db, end.arg(u"ASC"), { Number(listId) });
    const std::optional<qint64> high = QueryNumber(db, end.arg(u"DESC"), { Number(listId) });
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

std::vector<qint64> ListBoxedWordsDueFrom(CDatabase* db, qint64 listId, std::int64_t due, int limit)
{
    // The order is by Due alone, so a caller should not rely on the order of words due at the same
    // second.
    return QueryNumbers(db,
        QStringLiteral("SELECT WordId FROM table_word_lists WHERE ListId = ? AND Due IS NOT NULL AND Due >= ? "
                       "ORDER BY Due LIMIT %1")
            .arg(limit),
        { Number(listId), Number(due) });
}

std::optional<qint64> ListNewWordFrom(CDatabase* db, qint64 listId, qint64 fromId)
{
    // A word is new when it has no progress row or its box is below 1; a learned word has a higher
    // box and is passed over. If word 3 is in box 2, word 4 has no progress and word 5 is in box
    // 0, then fromId 3 gives 4 and fromId 5 gives 5.
    return QueryNumber(db,
        QStringLiteral("SELECT l.WordId FROM table_word_lists l WHERE l.ListId = ? AND l.WordId >= ? AND NOT EXISTS "
                       "(SELECT 1 FROM table_progress p WHERE p.WordId = l.WordId AND p.Box >= 1) "
                       "ORDER BY l.WordId LIMIT 1"),
        { Number(listId), Number(fromId) });
}

std::vector<qint64> ListNewWordsIn(CDatabase* db, qint64 listId, qint64 fromId, qint64 toId, int limit)
{
    // Both ends are included, and a fromId above toId matches nothing. What counts as new is the
    // same as in ListNewWordFrom, and the two conditions have to stay alike.
    return QueryNumbers(db,
        QStringLiteral("SELECT l.WordId FROM table_word_lists l WHERE l.ListId = ? AND l.WordId BETWEEN ? AND ? AND "
                       "NOT EXISTS (SELECT 1 FROM table_progress p WHERE p.WordId = l.WordId AND p.Box >= 1) "
                       "ORDER BY l.WordId LIMIT %1")
            .arg(limit),
        { Number(listId), Number(fromId), Number(toId) });
}

qint64 ListNewWordsFrom(CDatabase* db, qint64 listId)
{
    // The id where the list's search for new words may start. The triggers lower it when a word
    // below it is moved in, falls back under box 1 or loses its progress. An unknown list gives 0,
    // which skips nothing.
    return QueryNumber(db, QStringLiteral("SELECT NewFrom FROM table_lists WHERE id = ?"), { Number(listId) })
        .value_or(0);
}

bool RaiseListNewWordsFrom(CDatabase* db, qint64 listId, qint64 id)
{
    // The last condition lets the value only rise: 20 offered against a stored 35 changes nothing.
    // Pass an id only when the list has no new word below it, because a search that starts at
    // NewFrom would not see such a word.
    return ExecSql(db, QStringLiteral("UPDATE table_lists SET NewFrom = ? WHERE id = ? AND NewFrom < ?"),
        { Number(id), Number(listId), Number(id) });
}

std::vector<std::pair<qint64, int>> ListWordBoxesFrom(CDatabase* db, qint64 listId, qint64 fromId, int limit)
{
    std::vector<std::pair<qint64, int>> words;
    // The LEFT JOIN keeps words without progress, with box 0. Results come in id order, so a list
    // can be read in pages by passing the last id plus 1: with words 3, 7 and 9 and a limit of 2,
    // fromId 0 gives 3 and 7, and fromId 8 gives 9.
    QueryRows(db,
        QStringLiteral("SELECT l.WordId,coalesce(p.Box,0) FROM table_word_lists l LEFT JOIN table_progress p "
                       "ON p.WordId = l.WordId WHERE l.ListId = ? AND l.WordId >= ? ORDER BY l.WordId LIMIT %1")
            .arg(limit),
        2,
        [&words](ResultRowView row) {
            const std::optional<qint64> id = row.empty() ? std::nullopt : ToNumber(row[0]);
            if (!id)
                return true;
            // A box that is no number (written by another program) counts as new, as everywhere.
            const std::optional<qint64> box = row.size() > 1 ? ToNumber(row[1]) : std::nullopt;
            // A number outside the range is pulled to its nearest end, so a caller can use the box
            // as an index from 0 to kLearnedBox.
            words.emplace_back(*id, box ? static_cast<int>(std::clamp<qint64>(*box, 0, kLearnedBox)) : 0);
            return true;
        },
        { Number(listId), Number(fromId) });
    return words;
}
