/*
 * Stores for a word the box it is in and the second it falls due, and answers what to ask next
 * from those two numbers. A word is new while it has no row or its box is below 1, waits for its
 * due second in boxes 1 to kLastProgressBox, and leaves the due queries above that. Due words are
 * found through a partial index; new words by walking table_words upward from a cursor. The cursor
 * is raised by RaiseNewWordsFrom and lowered by triggers when a word below it becomes new again,
 * so the two must agree on what new means.
 */
#include "ProgressTable.h"

#include "StoreNumbers.h"

#include <algorithm>

namespace {

using store::Number;
using store::Placeholders;
using store::QueryNumber;
using store::QueryNumbers;
using store::ToNumber;

// The boxes in which a word waits for its due time, as every statement on them writes it: the
// partial index serves only statements whose condition reads exactly as its own.
const QString kInBoxes = QStringLiteral("Box BETWEEN 1 AND %1").arg(kLastProgressBox);

// Goes only into statements that name table_progress p. It passes over a progress row whose word
// is gone.
const QString kWordExists = QStringLiteral("EXISTS (SELECT 1 FROM table_words w WHERE w.id = p.WordId)");

} // namespace

// Deleting a word sets off two triggers in turn: the first removes its progress row, and the
// second then finds the word gone and leaves the cursor alone. If only the progress row goes, the
// cursor drops to that word: from 500 to 120 for word 120, while word 700 leaves it at 500. No
// cursor row is made here; until RaiseNewWordsFrom writes one, the triggers' updates match
// nothing. An index or trigger already in the file keeps its old definition, because of IF NOT
// EXISTS.
bool CreateProgressTables(CDatabase* db)
{
    // The index holds only the words that wait in a box, so that learned words (most of a long
    // used vocabulary) cost the draw nothing.
    const QString schema
        = QStringLiteral("CREATE TABLE IF NOT EXISTS table_progress(WordId INTEGER PRIMARY KEY,Box INTEGER NOT NULL,"
                         "Due INTEGER NOT NULL);"
                         "CREATE INDEX IF NOT EXISTS table_progress_due ON table_progress(Due) WHERE %1;"
                         "CREATE TRIGGER IF NOT EXISTS table_progress_word_deleted AFTER DELETE ON table_words BEGIN "
                         "DELETE FROM table_progress WHERE WordId = OLD.id; END;"
                         "CREATE TABLE IF NOT EXISTS table_progress_cursor(id INTEGER PRIMARY KEY CHECK (id = 1),"
                         "NewFrom INTEGER NOT NULL);"
                         "CREATE TRIGGER IF NOT EXISTS table_progress_row_deleted AFTER DELETE ON table_progress "
                         "WHEN EXISTS (SELECT 1 FROM table_words WHERE id = OLD.WordId) BEGIN "
                         "UPDATE table_progress_cursor SET NewFrom = OLD.WordId WHERE NewFrom > OLD.WordId; END;"
                         "CREATE TRIGGER IF NOT EXISTS table_progress_row_reset AFTER UPDATE OF Box ON table_progress "
                         "WHEN NEW.Box < 1 BEGIN "
                         "UPDATE table_progress_cursor SET NewFrom = NEW.WordId WHERE NewFrom > NEW.WordId; END;")
              .arg(kInBoxes);
    return ExecSql(db, schema);
}

// Both tables must be there; a count that cannot be read is taken as 0 and so as no.
bool HasProgressTable(CDatabase* db)
{
    return QueryNumber(db,
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                              "('table_progress', 'table_progress_cursor')"))
               .value_or(0)
        == 2;
}

// The id is bound twice, as the value and for the check. The WHERE also lets SQLite parse ON
// CONFLICT after a SELECT, which it could otherwise take for a join condition. Moving an existing
// row to a box below 1 sets off the trigger that lowers the cursor.
bool SetWordProgress(CDatabase* db, qint64 wordId, int box, std::int64_t due)
{
    // Only for a word that is there: one deleted since it was asked gets no row.
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) SELECT ?,?,? "
                       "WHERE EXISTS (SELECT 1 FROM table_words WHERE id = ?) "
                       "ON CONFLICT(WordId) DO UPDATE SET Box = excluded.Box, Due = excluded.Due"),
        { Number(wordId), Number(box), Number(due), Number(wordId) });
}

std::optional<std::pair<int, std::int64_t>> WordProgress(CDatabase* db, qint64 wordId)
{
    ResultTable rows;
    if (!QuerySql(
            db, QStringLiteral("SELECT Box,Due FROM table_progress WHERE WordId = ?"), 2, rows, { Number(wordId) })
        || rows.first().size() < 2)
        return std::nullopt;
    const std::optional<qint64> box = ToNumber(rows.first().at(0));
    const std::optional<qint64> due = ToNumber(rows.first().at(1));
    if (!box || !due)
        return std::nullopt;
    // Clamped while still 64 bits wide, so that an outsized stored box cannot wrap in the cast: -3
    // gives 0, and anything above kLearnedBox gives kLearnedBox.
    return std::pair<int, std::int64_t>(static_cast<int>(std::clamp<qint64>(*box, 0, kLearnedBox)), *due);
}

// 0 stands alike for a word without a row, a row that could not be read and a stored box of 0.
int WordBox(CDatabase* db, qint64 wordId)
{
    const auto progress = WordProgress(db, wordId);
    return progress ? progress->first : 0;
}

bool AddWordWithProgress(
    CDatabase* db, const QString& word, const QString& meaning, int box, std::int64_t due, qint64* id)
{
    // The order matters: last_insert_rowid() is the new word's id only while no other insert has
    // come between on this connection.
    const SqlStep steps[] = {
        { QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,'0')"), { word, meaning } },
        { QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) VALUES(last_insert_rowid(),?,?)"),
            { Number(box), Number(due) } },
    };
    return ExecSqlSteps(db, steps, id);
}

std::optional<std::int64_t> EarliestDue(CDatabase* db, std::int64_t now)
{
    return QueryNumber(db,
        QStringLiteral("SELECT p.Due FROM table_progress p WHERE p.%1 AND p.Due <= ? AND %2 ORDER BY p.Due LIMIT 1")
            .arg(kInBoxes, kWordExists),
        { Number(now) });
}

// The lowest and highest id among the waiting words due at exactly this second; a single word
// gives its id twice. With ids 4, 9 and 30 the pair is (4, 30), and WordDueAtFrom then finds the
// next word from any id between: from 10 it gives 30.
std::optional<std::pair<qint64, qint64>> WordsDueAt(CDatabase* db, std::int64_t due)
{
    const QString first = QStringLiteral(
        "SELECT p.WordId FROM table_progress p WHERE p.%1 AND p.Due = ? AND %2 ORDER BY p.WordId %3 LIMIT 1");
    const std::optional<qint64> low = QueryNumber(db, first.arg(kInBoxes, kWordExists, u"ASC"), { Number(due) });
    const std::optional<qint64> high = QueryNumber(db, first.arg(kInBoxes, kWordExists, u"DESC"), { Number(due) });
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

std::optional<qint64> WordDueAtFrom(CDatabase* db, std::int64_t due, qint64 fromId)
{
    return QueryNumber(db,
        QStringLiteral("SELECT p.WordId FROM table_progress p WHERE p.%1 AND p.Due = ? AND p.WordId >= ? AND %2 "
                       "ORDER BY p.WordId LIMIT 1")
            .arg(kInBoxes, kWordExists),
        { Number(due), Number(fromId) });
}

// A row in a box below 1 counts as none, which is why the reset trigger lowers the cursor too.
// Words that are not new are stepped over one by one, so starting from NewWordsFrom keeps the walk
// short.
std::optional<qint64> NewWordFrom(CDatabase* db, qint64 fromId)
{
    return QueryNumber(db,
        QStringLiteral("SELECT w.id FROM table_words w WHERE w.id >= ? AND NOT EXISTS "
                       "(SELECT 1 FROM table_progress p WHERE p.WordId = w.id AND p.Box >= 1) ORDER BY w.id LIMIT 1"),
        { Number(fromId) });
}

// Both ends of the range are included. SQLite takes a negative limit as no limit.
std::vector<qint64> NewWordsIn(CDatabase* db, qint64 fromId, qint64 toId, int limit)
{
    return QueryNumbers(db,
        QStringLiteral("SELECT w.id FROM table_words w WHERE w.id BETWEEN ? AND ? AND NOT EXISTS "
                       "(SELECT 1 FROM table_progress p WHERE p.WordId = w.id AND p.Box >= 1) ORDER BY w.id LIMIT %1")
            .arg(limit),
        { Number(fromId), Number(toId) });
}

// Without a cursor row the search starts from id 0.
qint64 NewWordsFrom(CDatabase* db)
{
    return QueryNumber(db, QStringLiteral("SELECT NewFrom FROM table_progress_cursor WHERE id = 1")).value_or(0);
}

// Only ever moves the cursor up: at 500, an id of 300 changes nothing and 800 sets it to 800.
// Every word below the id must already be in box 1 or higher, or a search from the cursor would
// miss it.
bool RaiseNewWordsFrom(CDatabase* db, qint64 id)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_progress_cursor(id,NewFrom) VALUES(1,?) "
                       "ON CONFLICT(id) DO UPDATE SET NewFrom = excluded.NewFrom WHERE NewFrom < excluded.NewFrom"),
        { Number(id) });
}

std::optional<std::pair<qint64, qint64>> WordIdRange(CDatabase* db)
{
    // Each of the two reads one end of the table's tree.
    const std::optional<qint64> low = QueryNumber(db, QStringLiteral("SELECT min(id) FROM table_words"));
    // Asked separately because SQLite goes straight to an end of the tree only for a lone min or
    // max; both in one SELECT would scan the table.
    const std::optional<qint64> high = QueryNumber(db, QStringLiteral("SELECT max(id) FROM table_words"));
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

// The left join keeps words without a row, as box 0. To read on, pass the last id received plus
// one.
std::vector<std::pair<qint64, int>> WordBoxesFrom(CDatabase* db, qint64 fromId, int limit)
{
    std::vector<std::pair<qint64, int>> words;
    QueryRows(db,
        QStringLiteral("SELECT w.id, coalesce(p.Box, 0) FROM table_words w LEFT JOIN table_progress p "
                       "ON p.WordId = w.id WHERE w.id >= ? ORDER BY w.id LIMIT %1")
            .arg(limit),
        2,
        [&words](ResultRowView row) {
            if (row.size() == 2) {
                bool idOk = false, boxOk = false;
                const qint64 id = row[0].toLongLong(&idOk);
                const qint64 box = row[1].toLongLong(&boxOk);
                // A row without a readable id is dropped, while an unreadable box only makes the
                // word count as box 0.
                if (idOk)
                    words.emplace_back(id, boxOk ? static_cast<int>(std::clamp<qint64>(box, 0, kLearnedBox)) : 0);
            }
            return true;
        },
        { Number(fromId) });
    return words;
}

std::vector<qint64> BoxedWordsDueFrom(CDatabase* db, std::int64_t due, int limit)
{
    // The two texts are filled in by one call and the limit by the next, so neither text may
    // contain a place marker of its own.
    return QueryNumbers(db,
        QStringLiteral("SELECT p.WordId FROM table_progress p WHERE p.%1 AND p.Due >= ? AND %2 ORDER BY p.Due LIMIT %3")
            .arg(kInBoxes, kWordExists)
            .arg(limit),
        { Number(due) });
}

// Reads the two ends of the partial index alone, without looking the words up in table_words.
std::optional<std::pair<std::int64_t, std::int64_t>> DueRange(CDatabase* db)
{
    const QString end = QStringLiteral("SELECT Due FROM table_progress WHERE %1 ORDER BY Due %2 LIMIT 1");
    const std::optional<qint64> low = QueryNumber(db, end.arg(kInBoxes, u"ASC"));
    const std::optional<qint64> high = QueryNumber(db, end.arg(kInBoxes, u"DESC"));
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

// Gives the rows in the order of ids, which IN does not promise. Each id takes one bound value, so
// their number must stay within SQLite's limit on parameters.
bool ReadWordRows(CDatabase* db, const std::vector<qint64>& ids, ResultTable& rows)
{
    if (ids.empty())
        return false;
    QStringList values;
    for (const qint64 id : ids)
        values << Number(id);
    ResultTable found;
    if (!QuerySql(db,
            QStringLiteral("SELECT Word,Meaning,id FROM table_words WHERE id IN (%1)").arg(Placeholders(ids.size())), 3,
            found, values))
        return false;
    // The id is never NULL, so it is the last value of each row whatever else is missing.
    ResultTable ordered;
    // Ids 7, 3, 7 give three rows in that order, and an id that names no word is left out. The
    // scan for each id suits short lists.
    for (const qint64 id : ids) {
        const QString text = Number(id);
        for (const ResultRow& row : found) {
            if (!row.isEmpty() && row.last() == text) {
                ordered.append(row);
                break;
            }
        }
    }
    // Replaced only here, so the earlier returns leave the caller's rows as they were.
    rows = std::move(ordered);
    return !rows.isEmpty();
}

// Words without a progress row are not counted. Grouping is by the stored box and clamping comes
// after, so stored boxes -1 and 0 give two entries for box 0, to be added up by the caller. The
// order of the entries is not fixed.
std::vector<std::pair<int, qint64>> ProgressRowsByBox(CDatabase* db)
{
    std::vector<std::pair<int, qint64>> counts;
    // A join rather than EXISTS: SQLite walks both tables in id order, in half the time.
    QueryRows(db,
        QStringLiteral("SELECT p.Box, count(*) FROM table_progress p JOIN table_words w ON w.id = p.WordId "
                       "GROUP BY p.Box"),
        2, [&counts](ResultRowView row) {
            if (row.size() == 2) {
                bool boxOk = false, countOk = false;
                const qint64 box = row[0].toLongLong(&boxOk);
                const qint64 count = row[1].toLongLong(&countOk);
                if (boxOk && countOk)
                    counts.emplace_back(static_cast<int>(std::clamp<qint64>(box, 0, kLearnedBox)), count);
            }
            return true;
        });
    return counts;
}
