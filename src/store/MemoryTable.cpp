/*
 * Keeps at most one memory row per word in SQLite (stability, difficulty, last answer, due second)
 * and finds from it the words that are due, the next word never met and the recall to expect.
 * Triggers carry a change of table_memory on to the sums, the cursors and the lists' copies of the
 * due second, so the statements that write it do not update those themselves. The look-ups within
 * a list read these copies, and their tables can be made only once table_memory and the list
 * tables exist. A search for a new word only reads; storing the cursor value it returns is a
 * separate call. Seeding and rescheduling go through the ids in steps and can be stopped between
 * two of them.
 */
#include "MemoryTable.h"

#include "StoreNumbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using store::Number;
using store::QueryNumber;
using store::ToNumber;

// Seventeen significant digits bring a double back unchanged when its text is read again; Qt's
// default of six would turn 1.23456789 into 1.23457.
QString Real(double value)
{
    return QString::number(value, 'g', 17);
}

// Between two steps of a long change: a question drawn meanwhile reads several times, and each read
// would otherwise wait for a step of its own.
void LetOthersThrough()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A failed query counts as no table, because value_or(0) turns it into a count of 0.
bool HasTable(CDatabase* db, const QString& name)
{
    return QueryNumber(
               db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), { name })
               .value_or(0)
        > 0;
}

// QueryMemoryRows reads these columns by position, so their order here and the order of its fields
// must change together. Each statement that uses them has to call table_memory "m".
const QString kRowColumns = QStringLiteral("m.WordId,m.Stability,m.Difficulty,m.Reviewed,m.Due,m.RightAt");
// For statements over table_memory alone; it leaves out a row whose word is not in table_words.
const QString kWordExists = QStringLiteral("EXISTS (SELECT 1 FROM table_words w WHERE w.id = m.WordId)");

// Runs a statement that selects kRowColumns. The outcome of QueryRows is not passed on, so to the
// caller a query that fails before its first row looks like one that found nothing.
std::vector<MemoryRow> QueryMemoryRows(CDatabase* db, const QString& statement, const QStringList& values)
{
    std::vector<MemoryRow> rows;
    QueryRows(
        db, statement, 6,
        [&rows](ResultRowView row) {
            if (row.size() < 6)
                return true;
            bool ok[6] = {};
            MemoryRow memory { row[0].toLongLong(&ok[0]), row[1].toDouble(&ok[1]), row[2].toDouble(&ok[2]),
                row[3].toLongLong(&ok[3]), row[4].toLongLong(&ok[4]), row[5].toLongLong(&ok[5]) };
            // A row with a value that does not read as a number is passed over whole; a 0 in its
            // place would look like a real time or stability.
            if (ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5])
                rows.push_back(memory);
            return true;
        },
        values);
    return rows;
}

} // namespace

// Can run on a file that has some or all of this already, as each statement creates only what is
// missing. The order matters to the triggers and indexes, which name tables made before them. The
// list part comes last and only where table_word_lists exists.
bool CreateMemoryTables(CDatabase* db)
{
    // Block is a whole-number division: an answer at second 50000 falls in block 50000 / 21600 =
    // 2. A changed row is first taken out of its old block and band, then added to the new one,
    // and a sum that reaches 0 is removed. Deleting a word deletes its memory, but the word is
    // gone by then, so the WHEN of table_memory_row_deleted is false and the cursor stays.
    // Deleting only the memory row lowers the cursor to that word, which is new again. CHECK (id =
    // 1) keeps cursor, calibration and model to one row each.
    return ExecSql(db,
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS table_memory(WordId INTEGER PRIMARY KEY,Stability REAL NOT NULL,"
                   "Difficulty REAL NOT NULL,Reviewed INTEGER NOT NULL,Due INTEGER NOT NULL,Introduced INTEGER NOT "
                   "NULL,"
                   "RightAt INTEGER NOT NULL DEFAULT 0,Band INTEGER NOT NULL DEFAULT 0);"
                   "CREATE INDEX IF NOT EXISTS table_memory_due ON table_memory(Due);"
                   "CREATE INDEX IF NOT EXISTS table_memory_introduced ON table_memory(Introduced);"
                   // The words by six hours of their last answer and band of stability, kept by triggers: the
                   // expected recall of a million words is read from a few thousand rows. No statement of
                   // theirs may meet a conflict: an upsert on table_memory would resolve it as its own and fail.
                   "CREATE TABLE IF NOT EXISTS table_memory_sums(Block INTEGER NOT NULL,Band INTEGER NOT NULL,"
                   "Words INTEGER NOT NULL,PRIMARY KEY(Block,Band)) WITHOUT ROWID;"
                   "CREATE TRIGGER IF NOT EXISTS table_memory_sums_added AFTER INSERT ON table_memory BEGIN "
                   "INSERT INTO table_memory_sums(Block,Band,Words) SELECT NEW.Reviewed / 21600, NEW.Band, 0 WHERE NOT "
                   "EXISTS "
                   "(SELECT 1 FROM table_memory_sums WHERE Block = NEW.Reviewed / 21600 AND Band = NEW.Band); "
                   "UPDATE table_memory_sums SET Words = Words + 1 WHERE Block = NEW.Reviewed / 21600 AND Band = "
                   "NEW.Band; "
                   "END;"
                   "CREATE TRIGGER IF NOT EXISTS table_memory_sums_removed AFTER DELETE ON table_memory BEGIN "
                   "UPDATE table_memory_sums SET Words = Words - 1 WHERE Block = OLD.Reviewed / 21600 AND Band = "
                   "OLD.Band; "
                   "DELETE FROM table_memory_sums WHERE Block = OLD.Reviewed / 21600 AND Band = OLD.Band AND Words <= "
                   "0; "
                   "END;"
                   "CREATE TRIGGER IF NOT EXISTS table_memory_sums_moved AFTER UPDATE OF Reviewed, Band ON "
                   "table_memory "
                   "BEGIN "
                   "UPDATE table_memory_sums SET Words = Words - 1 WHERE Block = OLD.Reviewed / 21600 AND Band = "
                   "OLD.Band; "
                   "DELETE FROM table_memory_sums WHERE Block = OLD.Reviewed / 21600 AND Band = OLD.Band AND Words <= "
                   "0; "
                   "INSERT INTO table_memory_sums(Block,Band,Words) SELECT NEW.Reviewed / 21600, NEW.Band, 0 WHERE NOT "
                   "EXISTS "
                   "(SELECT 1 FROM table_memory_sums WHERE Block = NEW.Reviewed / 21600 AND Band = NEW.Band); "
                   "UPDATE table_memory_sums SET Words = Words + 1 WHERE Block = NEW.Reviewed / 21600 AND Band = "
                   "NEW.Band; "
                   "END;"
                   "CREATE TRIGGER IF NOT EXISTS table_memory_word_deleted AFTER DELETE ON table_words BEGIN "
                   "DELETE FROM table_memory WHERE WordId = OLD.id; END;"
                   "CREATE TABLE IF NOT EXISTS table_memory_cursor(id INTEGER PRIMARY KEY CHECK (id = 1),"
                   "NewFrom INTEGER NOT NULL);"
                   "CREATE TRIGGER IF NOT EXISTS table_memory_row_deleted AFTER DELETE ON table_memory "
                   "WHEN EXISTS (SELECT 1 FROM table_words WHERE id = OLD.WordId) BEGIN "
                   "UPDATE table_memory_cursor SET NewFrom = OLD.WordId WHERE NewFrom > OLD.WordId; END;"
                   "CREATE TABLE IF NOT EXISTS table_memory_calibration(id INTEGER PRIMARY KEY CHECK (id = 1),"
                   "Answers REAL NOT NULL,Right REAL NOT NULL,Expected REAL NOT NULL);"
                   "CREATE TABLE IF NOT EXISTS table_memory_model(id INTEGER PRIMARY KEY CHECK (id = 1),"
                   "Parameters TEXT NOT NULL,FittedAt INTEGER NOT NULL,Answers INTEGER NOT NULL,Retention REAL NOT "
                   "NULL,"
                   "Seeded INTEGER NOT NULL);"))
        && (!HasTable(db, QStringLiteral("table_word_lists")) || CreateMemoryListTables(db));
}

// Needs table_memory, table_word_lists and table_lists to be there. After the one filling, the
// triggers on table_memory keep MemoryDue equal to Due, and a NULL there means that the word was
// never met.
bool CreateMemoryListTables(CDatabase* db)
{
    // A file whose lists came before this (or whose memory came before its lists) gains the copy of
    // each word's due second once, filled from the memory it has.
    const bool hasCopy = QueryNumber(db,
                             QStringLiteral("SELECT count(*) FROM pragma_table_info('table_word_lists') "
                                            "WHERE name = 'MemoryDue'"))
                             .value_or(0)
        > 0;
    if (!hasCopy
        && !ExecSql(db,
            QStringLiteral("ALTER TABLE table_word_lists ADD COLUMN MemoryDue INTEGER;"
                           "UPDATE table_word_lists SET MemoryDue = (SELECT m.Due FROM table_memory m WHERE "
                           "m.WordId = table_word_lists.WordId) WHERE WordId IN (SELECT WordId FROM table_memory);")))
        return false;
    // Each list has a cursor of its own in table_memory_lists. Example: with a list's NewFrom at
    // 50, moving the never met word 20 into it sets NewFrom to 20; otherwise the search from 50 on
    // would pass that word by. A word with a memory leaves the cursor alone when it is moved.
    return ExecSql(db,
        QStringLiteral(
            // A list's words with a memory in due order; words never met cost it nothing.
            "CREATE INDEX IF NOT EXISTS table_word_lists_memory_due ON table_word_lists(ListId,MemoryDue) "
            "WHERE MemoryDue IS NOT NULL;"
            "CREATE TABLE IF NOT EXISTS table_memory_lists(ListId INTEGER PRIMARY KEY,NewFrom INTEGER NOT NULL);"
            "CREATE TRIGGER IF NOT EXISTS table_memory_list_added AFTER INSERT ON table_memory BEGIN "
            "UPDATE table_word_lists SET MemoryDue = NEW.Due WHERE WordId = NEW.WordId; END;"
            "CREATE TRIGGER IF NOT EXISTS table_memory_list_due AFTER UPDATE OF Due ON table_memory BEGIN "
            "UPDATE table_word_lists SET MemoryDue = NEW.Due WHERE WordId = NEW.WordId; END;"
            // A row gone while its word stays makes the word new again, in its list too.
            "CREATE TRIGGER IF NOT EXISTS table_memory_list_removed AFTER DELETE ON table_memory "
            "WHEN EXISTS (SELECT 1 FROM table_words WHERE id = OLD.WordId) BEGIN "
            "UPDATE table_word_lists SET MemoryDue = NULL WHERE WordId = OLD.WordId; "
            "UPDATE table_memory_lists SET NewFrom = OLD.WordId WHERE NewFrom > OLD.WordId AND "
            "ListId = (SELECT ListId FROM table_word_lists WHERE WordId = OLD.WordId); END;"
            // A word never met moved into a list below its cursor is new there.
            "CREATE TRIGGER IF NOT EXISTS table_memory_list_moved AFTER UPDATE OF ListId ON table_word_lists "
            "WHEN NEW.MemoryDue IS NULL BEGIN UPDATE table_memory_lists SET NewFrom = NEW.WordId "
            "WHERE ListId = NEW.ListId AND NewFrom > NEW.WordId; END;"
            "CREATE TRIGGER IF NOT EXISTS table_memory_list_deleted AFTER DELETE ON table_lists BEGIN "
            "DELETE FROM table_memory_lists WHERE ListId = OLD.id; END;"));
}

// Two tables and one index are looked for by name, without a filter on the type, so a file that
// lacks only the index also gives false.
bool HasMemoryListTables(CDatabase* db)
{
    return HasMemoryTables(db)
        && QueryNumber(db,
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                              "('table_memory_lists', 'table_word_lists_memory_due', 'table_lists')"))
               .value_or(0)
        == 3;
}

// The four names must all be there; a failed query counts as 0 and gives false.
bool HasMemoryTables(CDatabase* db)
{
    return QueryNumber(db,
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                              "('table_memory', 'table_memory_cursor', 'table_memory_model', 'table_memory_sums')"))
               .value_or(0)
        == 4;
}

// Inserts the word's row or updates the one it has. Introduced is set to now on the insert alone
// and is missing from the update on purpose: a word first answered at 1000 and again at 90000
// keeps 1000, which CountIntroducedSince relies on. The WHERE EXISTS keeps a word deleted
// meanwhile from getting a row, and SQLite also needs a WHERE here to read ON CONFLICT after a
// SELECT as an upsert and not as a join. The word's id is therefore bound twice, first and last.
bool SaveWordMemory(CDatabase* db, const MemoryRow& row, std::int64_t now)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
                       "SELECT ?,?,?,?,?,?,?,? WHERE EXISTS (SELECT 1 FROM table_words WHERE id = ?) "
                       "ON CONFLICT(WordId) DO UPDATE SET Stability = excluded.Stability, "
                       "Difficulty = excluded.Difficulty, Reviewed = excluded.Reviewed, Due = excluded.Due, "
                       "RightAt = excluded.RightAt, Band = excluded.Band"),
        { Number(row.wordId), Real(row.stability), Real(row.difficulty), Number(row.reviewed), Number(row.due),
            Number(now), Number(row.rightAt), Number(StabilityBand(row.stability)), Number(row.wordId) });
}

// WordId is the primary key, so there is one row or none. Nothing is also what a failed query or
// an unreadable row gives.
std::optional<MemoryRow> WordMemory(CDatabase* db, qint64 wordId)
{
    const std::vector<MemoryRow> rows = QueryMemoryRows(
        db, QStringLiteral("SELECT %1 FROM table_memory m WHERE m.WordId = ?").arg(kRowColumns), { Number(wordId) });
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// A word due at this very second is included. The direction decides which words survive the limit:
// with dues 10, 20 and 30 and a limit of 2, earliest first gives 10 and 20, otherwise 30 and 20.
std::vector<MemoryRow> MemoryDueBy(CDatabase* db, std::int64_t now, int limit, bool earliestFirst)
{
    return QueryMemoryRows(db,
        QStringLiteral("SELECT %1 FROM table_memory m WHERE m.Due <= ? AND %2 ORDER BY m.Due %3 LIMIT %4")
            .arg(kRowColumns, kWordExists, earliestFirst ? u"ASC" : u"DESC")
            .arg(limit),
        { Number(now) });
}

// Strictly later than now, so that for the same second no word is given both here and by
// MemoryDueBy. The soonest come first.
std::vector<MemoryRow> MemoryDueAfter(CDatabase* db, std::int64_t now, int limit)
{
    return QueryMemoryRows(db,
        QStringLiteral("SELECT %1 FROM table_memory m WHERE m.Due > ? AND %2 ORDER BY m.Due LIMIT %3")
            .arg(kRowColumns, kWordExists)
            .arg(limit),
        { Number(now) });
}

// The second since itself counts. An answer to a word that has a row does not raise the number, as
// Introduced stays as it was.
std::int64_t CountIntroducedSince(CDatabase* db, std::int64_t since)
{
    return QueryNumber(db, QStringLiteral("SELECT count(*) FROM table_memory WHERE Introduced >= ?"), { Number(since) })
        .value_or(0);
}

// The inner LIMIT ends the reading early, so the result is the smaller of the due rows and the
// limit: 5000 due words with a limit of 100 give 100. A result equal to the limit means "at least
// that many".
std::int64_t CountDueWithin(CDatabase* db, std::int64_t until, int limit)
{
    return QueryNumber(db,
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM table_memory WHERE Due <= ? LIMIT %1)").arg(limit),
        { Number(until) })
        .value_or(0);
}

// The same capped count within one list, read from its copies of the due second without touching
// table_memory. Words never met have a NULL there and are not counted.
std::int64_t ListCountDueWithin(CDatabase* db, qint64 listId, std::int64_t until, int limit)
{
    return QueryNumber(db,
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM table_word_lists WHERE ListId = ? AND MemoryDue IS NOT "
                       "NULL AND MemoryDue <= ? LIMIT %1)")
            .arg(limit),
        { Number(listId), Number(until) })
        .value_or(0);
}

// A range of the due index; the rows of deleted words went with them.
constexpr auto kCountDueBefore = "SELECT count(*) FROM table_memory WHERE Due < ?";

// A word due exactly at before is not counted, unlike in CountDueWithin, and there is no cap.
std::int64_t CountDueBefore(CDatabase* db, std::int64_t before)
{
    return QueryNumber(db, QString::fromLatin1(kCountDueBefore), { Number(before) }).value_or(0);
}

// Runs the same statement as CountDueBefore, but through QueryRowsApart. The count stays 0 when no
// row arrives, so a failure cannot be told from nothing being due.
std::int64_t CountDueBeforeApart(CDatabase* db, std::int64_t before)
{
    std::int64_t count = 0;
    QueryRowsApart(db, QString::fromLatin1(kCountDueBefore), 1,
        [&count](ResultRowView row) {
            if (!row.empty())
                count = ToNumber(row[0]).value_or(0);
            // A count gives a single row, so there is nothing to go on for.
            return false;
        },
        { Number(before) });
    return count;
}

// The cursor spares the search the long run of words met already. With the cursor at 10, rows for
// words 10 and 11 and none for 12, both word and raiseTo become 12. When no word is new and the
// highest id is 40, word stays empty and raiseTo becomes 41. A file without a cursor row is
// searched from 0.
NewMemoryWord FindNewMemoryWord(CDatabase* db)
{
    const qint64 from
        = QueryNumber(db, QStringLiteral("SELECT NewFrom FROM table_memory_cursor WHERE id = 1")).value_or(0);
    NewMemoryWord found;
    found.word = QueryNumber(db,
        QStringLiteral("SELECT w.id FROM table_words w WHERE w.id >= ? AND NOT EXISTS "
                       "(SELECT 1 FROM table_memory m WHERE m.WordId = w.id) ORDER BY w.id LIMIT 1"),
        { Number(from) });
    // Every word between the cursor and the one found has a row: the next search starts there.
    const qint64 raiseTo = found.word
        ? *found.word
        : QueryNumber(db, QStringLiteral("SELECT max(id) + 1 FROM table_words")).value_or(from);
    // Left empty when the cursor would not move, which tells the caller that there is nothing to
    // store.
    if (raiseTo > from)
        found.raiseTo = raiseTo;
    return found;
}

// Creates the cursor row or raises it; the WHERE of the update ignores an id that is not higher,
// so with 50 stored a late call with 30 changes nothing. Lowering is left to the trigger on
// deleted memory rows.
bool RaiseMemoryNewFrom(CDatabase* db, qint64 id)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_memory_cursor(id,NewFrom) VALUES(1,?) ON CONFLICT(id) DO UPDATE SET "
                       "NewFrom = excluded.NewFrom WHERE NewFrom < excluded.NewFrom"),
        { Number(id) });
}

// SQLite keeps the order of the tables in a CROSS JOIN, so the list's due index is walked first
// and the LIMIT can end the walk early. With a plain JOIN it might start from table_memory and
// sort. There is no test for the word itself, as its row in table_word_lists goes when the word is
// deleted.
std::vector<MemoryRow> ListMemoryDueBy(CDatabase* db, qint64 listId, std::int64_t now, int limit, bool earliestFirst)
{
    // The list's range of its due index, each row's memory by its id.
    return QueryMemoryRows(db,
        QStringLiteral("SELECT %1 FROM table_word_lists l CROSS JOIN table_memory m ON m.WordId = l.WordId "
                       "WHERE l.ListId = ? AND l.MemoryDue IS NOT NULL AND l.MemoryDue <= ? "
                       "ORDER BY l.MemoryDue %2 LIMIT %3")
            .arg(kRowColumns, earliestFirst ? u"ASC" : u"DESC")
            .arg(limit),
        { Number(listId), Number(now) });
}

// Continues where ListMemoryDueBy ends: strictly after now, the soonest first.
std::vector<MemoryRow> ListMemoryDueAfter(CDatabase* db, qint64 listId, std::int64_t now, int limit)
{
    return QueryMemoryRows(db,
        QStringLiteral("SELECT %1 FROM table_word_lists l CROSS JOIN table_memory m ON m.WordId = l.WordId "
                       "WHERE l.ListId = ? AND l.MemoryDue IS NOT NULL AND l.MemoryDue > ? "
                       "ORDER BY l.MemoryDue LIMIT %2")
            .arg(kRowColumns)
            .arg(limit),
        { Number(listId), Number(now) });
}

// Works as FindNewMemoryWord does, with the list's own cursor. The NULL in MemoryDue replaces the
// look into table_memory, so the result is right only while the triggers keep that copy.
NewMemoryWord FindListNewMemoryWord(CDatabase* db, qint64 listId)
{
    const qint64 from
        = QueryNumber(db, QStringLiteral("SELECT NewFrom FROM table_memory_lists WHERE ListId = ?"), { Number(listId) })
              .value_or(0);
    NewMemoryWord found;
    found.word = QueryNumber(db,
        QStringLiteral("SELECT WordId FROM table_word_lists WHERE ListId = ? AND WordId >= ? AND MemoryDue IS NULL "
                       "ORDER BY WordId LIMIT 1"),
        { Number(listId), Number(from) });
    // With no new word left, the cursor may go just past the list's highest id. A list without
    // words leaves raiseTo empty.
    const qint64 raiseTo = found.word
        ? *found.word
        : QueryNumber(
            db, QStringLiteral("SELECT max(WordId) + 1 FROM table_word_lists WHERE ListId = ?"), { Number(listId) })
              .value_or(from);
    if (raiseTo > from)
        found.raiseTo = raiseTo;
    return found;
}

// Like RaiseMemoryNewFrom for one list, but only while the list exists: the trigger that removes
// its cursor runs when the list is deleted, and a row written after that would stay for good.
bool RaiseListMemoryNewFrom(CDatabase* db, qint64 listId, qint64 id)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_memory_lists(ListId,NewFrom) SELECT ?,? WHERE EXISTS "
                       "(SELECT 1 FROM table_lists WHERE id = ?) ON CONFLICT(ListId) DO UPDATE SET "
                       "NewFrom = excluded.NewFrom WHERE NewFrom < excluded.NewFrom"),
        { Number(listId), Number(id), Number(listId) });
}

// Bands are evenly spaced on a logarithmic scale, kBandsPerE of them for each factor of e.
// Stability 1 is band 0, since its logarithm is 0, and smaller ones are negative. The clamp keeps
// 0 and negative values, which have no logarithm, at 0.001. SumRecall turns a band back into a
// stability, so a change of the scale needs the stored bands computed anew.
int StabilityBand(double stability)
{
    return static_cast<int>(std::lround(std::log(std::clamp(stability, 0.001, 1e6)) * kBandsPerE));
}

// An estimate: the words of a block and band are treated as one, so the work grows with the rows
// of sums and not with the words. With factor 1 and decay 0.5, ten words of band 0 answered one
// day ago add 10 * (1 + 1 * 1 / 1)^-0.5, about 7.07. kSumBlock must equal the 21600 seconds the
// triggers divide by, or the times come out wrong.
double SumRecall(CDatabase* db, std::int64_t at, double factor, double decay)
{
    double sum = 0;
    QueryRows(db, QStringLiteral("SELECT Block,Band,Words FROM table_memory_sums WHERE Words > 0"), 3,
        [&](ResultRowView row) {
            if (row.size() < 3)
                return true;
            // The middle of the block and of the band.
            const double reviewed = static_cast<double>(row[0].toLongLong()) * kSumBlock + kSumBlock / 2.0;
            const double stability = std::exp(row[1].toDouble() / kBandsPerE);
            // The middle of the current block can lie after at; such words count as answered just
            // now. A negative number of days would give a recall above 1, or the power of a
            // negative number.
            const double days = std::max(0.0, (static_cast<double>(at) - reviewed) / 86400);
            sum += row[2].toDouble() * std::pow(1 + factor * days / stability, -decay);
            return true;
        });
    return sum;
}

// Computes Due anew from Reviewed and Stability, which stay as they are, so a run that was stopped
// can simply be started again. Stopping gives false and keeps the steps already done; an empty
// table gives true.
bool RescheduleMemory(CDatabase* db, double daysPerStability, const StopAsked& stop)
{
    const std::optional<qint64> low = QueryNumber(db, QStringLiteral("SELECT min(WordId) FROM table_memory"));
    const std::optional<qint64> high = QueryNumber(db, QStringLiteral("SELECT max(WordId) FROM table_memory"));
    if (!low || !high)
        return true;
    // Ids in steps: a million words would otherwise hold the connection for a second or two.
    constexpr qint64 kStep = kMemoryStep;
    bool ok = true;
    for (qint64 from = *low; from <= *high; from += kStep) {
        if (stop && stop())
            return false;
        if (from != *low)
            LetOthersThrough();
        // The interval is in whole days, from 1 to 1e7. With a stability of 3.4 and 1 day per
        // stability it rounds to 3, and Due is Reviewed + 259200; a stability of 0.2 rounds to 0
        // and is raised to 1 day. The change of Due also fires the trigger that updates the lists'
        // copies. A failed step makes the result false, but the later ones still run.
        ok = ExecSql(db,
                 QStringLiteral("UPDATE table_memory SET Due = Reviewed + 86400 * max(1, CAST(round(min(Stability * ?, "
                                "1e7)) AS INTEGER)) "
                                "WHERE WordId BETWEEN ? AND ?"),
                 { Real(daysPerStability), Number(from), Number(std::min(*high, from + kStep - 1)) })
            && ok;
        // This step reached the highest id. Leaving here also keeps from from being raised past
        // the range of qint64 when the ids are very large.
        if (from > *high - kStep)
            break;
    }
    return ok;
}

// Writes rows worked out from the answer log, 500 to a call: 1200 rows go as 500, 500 and 200. The
// WHERE of the update compares the last answers, so a row saved from a later answer while the
// replay ran is kept; an equal time is overwritten. A row made here counts as introduced at its
// last answer, and one that exists keeps its Introduced. A failed batch does not stop the next.
bool UpsertReplayedMemory(CDatabase* db, const std::vector<MemoryRow>& rows)
{
    constexpr size_t kBatch = 500;
    bool ok = true;
    for (size_t first = 0; first < rows.size(); first += kBatch) {
        std::vector<SqlStep> steps;
        for (size_t i = first; i < std::min(rows.size(), first + kBatch); ++i) {
            const MemoryRow& row = rows[i];
            steps.push_back(
                { QStringLiteral(
                      "INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt) "
                      "SELECT ?,?,?,?,?,?,? WHERE EXISTS (SELECT 1 FROM table_words WHERE id = ?) "
                      "ON CONFLICT(WordId) DO UPDATE SET Stability = excluded.Stability, "
                      "Difficulty = excluded.Difficulty, Reviewed = excluded.Reviewed, Due = excluded.Due, "
                      "RightAt = excluded.RightAt WHERE table_memory.Reviewed <= excluded.Reviewed"),
                    { Number(row.wordId), Real(row.stability), Real(row.difficulty), Number(row.reviewed),
                        Number(row.due), Number(row.reviewed), Number(row.rightAt), Number(row.wordId) } });
        }
        ok = ExecSqlSteps(db, steps) && ok;
    }
    return ok;
}

// The fields are read by position from the columns named in the statement. Unlike in
// QueryMemoryRows, a text that is not a number is read as 0.
std::optional<MemoryModelRow> MemoryModel(CDatabase* db)
{
    ResultTable rows;
    if (!QuerySql(db,
            QStringLiteral("SELECT Parameters,FittedAt,Answers,Retention,Seeded FROM table_memory_model WHERE id = 1"),
            5, rows)
        || rows.first().size() < 5)
        return std::nullopt;
    const ResultRow& row = rows.first();
    return MemoryModelRow { row[0], row[1].toLongLong(), row[2].toLongLong(), row[3].toDouble(), row[4].toInt() != 0 };
}

// Replaces the whole row or creates it. SaveMemoryFit only updates, so it has no effect until this
// has been called once.
bool SaveMemoryModel(CDatabase* db, const MemoryModelRow& row)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_memory_model(id,Parameters,FittedAt,Answers,Retention,Seeded) "
                       "VALUES(1,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET Parameters = excluded.Parameters, "
                       "FittedAt = excluded.FittedAt, Answers = excluded.Answers, Retention = excluded.Retention, "
                       "Seeded = excluded.Seeded"),
        { row.parameters, Number(row.fittedAt), Number(row.answers), Real(row.retention), Number(row.seeded ? 1 : 0) });
}

// Records a fit and leaves Retention and Seeded alone. Empty parameters mean that only the time
// moves on: the earlier parameters stay, together with the number of answers they came from.
bool SaveMemoryFit(CDatabase* db, std::int64_t fittedAt, const QString& parameters, std::int64_t answers)
{
    if (parameters.isEmpty())
        return ExecSql(
            db, QStringLiteral("UPDATE table_memory_model SET FittedAt = ? WHERE id = 1"), { Number(fittedAt) });
    return ExecSql(db,
        QStringLiteral("UPDATE table_memory_model SET FittedAt = ?, Parameters = ?, Answers = ? WHERE id = 1"),
        { Number(fittedAt), parameters, Number(answers) });
}

namespace {

// CASE <box> WHEN 1 THEN ? ... END, with the values of boxes 1 to 8 bound in order.
QString ByBox(const QString& box, QStringList& values, auto value)
{
    QString cases = QStringLiteral("CASE ") + box;
    // There is no ELSE, so a box outside 1 to 8 gives NULL. The seeding statements would then drop
    // the word without an error, as INSERT OR IGNORE skips a row that breaks NOT NULL; that is why
    // their box expressions are limited to this range.
    for (int b = 1; b <= 8; ++b) {
        cases += QStringLiteral(" WHEN %1 THEN ?").arg(b);
        values << value(static_cast<size_t>(b));
    }
    return cases + QStringLiteral(" END");
}

} // namespace

namespace {

// Runs the statement for each step of ids from the lowest word's to the highest's, its last two "?"
// bound to the step's ends: a million words in one statement would hold the connection for seconds.
bool ForIdSteps(CDatabase* db, const QString& statement, const QStringList& values, const StopAsked& stop)
{
    const std::optional<qint64> low = QueryNumber(db, QStringLiteral("SELECT min(id) FROM table_words"));
    const std::optional<qint64> high = QueryNumber(db, QStringLiteral("SELECT max(id) FROM table_words"));
    // A file without words has nothing to change, which counts as success.
    if (!low || !high)
        return true;
    bool ok = true;
    for (qint64 from = *low;; from += kMemoryStep) {
        if (stop && stop())
            return false;
        if (from != *low)
            LetOthersThrough();
        // Compares the distance to the highest id and does not add first, so that a step near the
        // largest qint64 does not overflow. The last step ends exactly at the highest id.
        const qint64 to = *high - from < kMemoryStep ? *high : from + kMemoryStep - 1;
        // The ends go onto a fresh copy of the values; added to the same list, they would pile up
        // from step to step.
        ok = ExecSql(db, statement, QStringList(values) << Number(from) << Number(to)) && ok;
        if (to >= *high)
            break;
    }
    return ok;
}

} // namespace

// Takes the last answer to be the box's due second less the box's interval. Due 1000000 with an
// interval of 259200 gives Reviewed 740800; a stability of 3 at 1 day per stability then leads
// back to Due 1000000. Introduced gets the same second as Reviewed. OR IGNORE keeps the memory a
// word already has, so the seeding can be run again after a stop. Words in box 0 stay new.
bool SeedMemoryFromBoxes(CDatabase* db, const BoxStates& boxes, double daysPerStability, const StopAsked& stop)
{
    // The outer statement's "?" comes first in the text, so it is bound first.
    QStringList values { Real(daysPerStability) };
    const QString box = QStringLiteral("min(max(p.Box,1),8)");
    // Each ByBox call adds its eight values as it builds its text, so the calls must run in the
    // order in which the texts stand in the statement: 1 + 4 * 8 = 33 values, then the two ends of
    // the step.
    const QString stability = ByBox(box, values, [&](size_t b) { return Real(boxes.stability[b]); });
    const QString difficulty = ByBox(box, values, [&](size_t b) { return Real(boxes.difficulty[b]); });
    const QString interval = ByBox(box, values, [&](size_t b) { return Number(boxes.interval[b]); });
    const QString band = ByBox(box, values, [&](size_t b) { return Number(StabilityBand(boxes.stability[b])); });
    return ForIdSteps(db,
        QStringLiteral(
            "INSERT OR IGNORE INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
            "SELECT WordId, s, d, r, r + 86400 * max(1, CAST(round(min(s * ?, 1e7)) AS INTEGER)), r, 0, b FROM "
            "(SELECT p.WordId AS WordId, %1 AS s, %2 AS d, p.Due - (%3) AS r, %4 AS b FROM table_progress p "
            "JOIN table_words w ON w.id = p.WordId WHERE p.Box >= 1 AND p.WordId BETWEEN ? AND ?)")
            .arg(stability, difficulty, interval, band),
        values, stop);
}

// For words with a score, whose last answer is unknown: each counts as answered now. Scores below
// 1 give no row and those above 7 count as 7. A score that is NULL or a blob is left out by the
// typeof test. As in SeedMemoryFromBoxes, a memory that exists is kept.
bool SeedMemoryFromScores(CDatabase* db, const BoxStates& boxes, double daysPerStability, std::int64_t now,
    std::optional<qint64> answersAfter, const StopAsked& stop)
{
    QStringList values { Real(daysPerStability) };
    const QString box = QStringLiteral("min(w.sc,7)");
    const QString stability = ByBox(box, values, [&](size_t b) { return Real(boxes.stability[b]); });
    const QString difficulty = ByBox(box, values, [&](size_t b) { return Real(boxes.difficulty[b]); });
    // Stands between the difficulties and the bands because its "?" does so in the statement.
    values << Number(now);
    const QString band = ByBox(box, values, [&](size_t b) { return Number(StabilityBand(boxes.stability[b])); });
    // The score as it was before the answers logged after answersAfter, which move it by one each.
    QString since = QStringLiteral("0");
    // Takes back the answers that ReminderAnswersAfter would return for the same id. A CountRight
    // of 5 with two right answers and one wrong since then gives 5 - (2 - 1) = 4. The coalesce
    // covers a word without such answers, whose sum is NULL and would make the score NULL too.
    if (answersAfter) {
        since = QStringLiteral("coalesce((SELECT sum(CASE WHEN a.Right <> 0 THEN 1 ELSE -1 END) FROM table_answers a "
                               "WHERE a.id > ? AND a.WordId = table_words.id AND a.Practice = 0), 0)");
        // Bound only when the text above with its "?" is used, otherwise the ends of the step
        // would move to the wrong places.
        values << Number(*answersAfter);
    }
    return ForIdSteps(db,
        QStringLiteral(
            "INSERT OR IGNORE INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
            "SELECT WordId, s, d, r, r + 86400 * max(1, CAST(round(min(s * ?, 1e7)) AS INTEGER)), r, 0, b FROM "
            "(SELECT w.id AS WordId, %1 AS s, %2 AS d, CAST(? AS INTEGER) AS r, %3 AS b FROM "
            "(SELECT id, CAST(CountRight AS INTEGER) - %4 AS sc FROM table_words WHERE id BETWEEN ? AND ? "
            "AND typeof(CountRight) IN ('integer','real','text')) w WHERE w.sc >= 1)")
            .arg(stability, difficulty, band, since),
        values, stop);
}

// The inner query takes the newest answers by id, the outer one puts each word's answers together
// in order of time. With ids 1 to 5 and a limit of 3, answers 3 to 5 are returned, so a word's
// earliest answers may be missing. Practice answers and those of deleted words are left out before
// the limit applies.
std::vector<ReminderAnswer> ReminderAnswers(CDatabase* db, std::int64_t until, int limit)
{
    std::vector<ReminderAnswer> answers;
    QueryRowsApart(db,
        QStringLiteral("SELECT WordId,Time,Right FROM (SELECT a.id,a.WordId,a.Time,a.Right FROM table_answers a "
                       "WHERE a.Practice = 0 AND a.Time <= ? AND EXISTS (SELECT 1 FROM table_words w WHERE "
                       "w.id = a.WordId) ORDER BY a.id DESC LIMIT %1) ORDER BY WordId, Time, id")
            .arg(limit),
        3,
        [&answers](ResultRowView row) {
            if (row.size() == 3) {
                bool ok[3] = {};
                const ReminderAnswer answer { row[0].toLongLong(&ok[0]), row[1].toLongLong(&ok[1]),
                    row[2].toInt(&ok[2]) != 0 };
                if (ok[0] && ok[1] && ok[2])
                    answers.push_back(answer);
            }
            return true;
        },
        { Number(until) });
    return answers;
}

// Marks a place in the log: what is added later has a higher id and is found by
// ReminderAnswersAfter. An empty log gives 0.
qint64 LastAnswerId(CDatabase* db)
{
    return QueryNumber(db, QStringLiteral("SELECT coalesce(max(id),0) FROM table_answers")).value_or(0);
}

// In the order in which they were logged, not grouped by word as ReminderAnswers gives them, and
// without a limit.
std::vector<ReminderAnswer> ReminderAnswersAfter(CDatabase* db, qint64 afterId)
{
    std::vector<ReminderAnswer> answers;
    QueryRows(db,
        QStringLiteral("SELECT a.WordId,a.Time,a.Right FROM table_answers a WHERE a.id > ? AND a.Practice = 0 "
                       "AND EXISTS (SELECT 1 FROM table_words w WHERE w.id = a.WordId) ORDER BY a.id"),
        3,
        [&answers](ResultRowView row) {
            if (row.size() == 3) {
                bool ok[3] = {};
                const ReminderAnswer answer { row[0].toLongLong(&ok[0]), row[1].toLongLong(&ok[1]),
                    row[2].toInt(&ok[2]) != 0 };
                if (ok[0] && ok[1] && ok[2])
                    answers.push_back(answer);
            }
            return true;
        },
        { Number(afterId) });
    return answers;
}

// The three are fading sums, so Answers is usually not a whole number; they mean something only in
// relation to each other, as in Right / Answers beside Expected / Answers.
std::optional<MemoryCalibration> ReadMemoryCalibration(CDatabase* db)
{
    ResultTable rows;
    if (!QuerySql(
            db, QStringLiteral("SELECT Answers,Right,Expected FROM table_memory_calibration WHERE id = 1"), 3, rows)
        || rows.first().size() < 3)
        return std::nullopt;
    const ResultRow& row = rows.first();
    return MemoryCalibration { row[0].toDouble(), row[1].toDouble(), row[2].toDouble() };
}

// Each new answer first shrinks the old sums by kCalibrationKept, so that recent answers weigh
// more. If it were 0.5, Answers would go 1, 1.5, 1.75 and approach 2. All three sums must shrink
// by the same factor or their ratios would drift. In the update a bare column is the stored value,
// and excluded holds that of this answer.
bool AddToMemoryCalibration(CDatabase* db, bool right, double expected)
{
    return ExecSql(db,
        QStringLiteral("INSERT INTO table_memory_calibration(id,Answers,Right,Expected) VALUES(1,1,?,?) "
                       "ON CONFLICT(id) DO UPDATE SET Answers = ? * Answers + 1, Right = ? * Right + excluded.Right, "
                       "Expected = ? * Expected + excluded.Expected"),
        { Number(right ? 1 : 0), Real(expected), Real(kCalibrationKept), Real(kCalibrationKept),
            Real(kCalibrationKept) });
}
