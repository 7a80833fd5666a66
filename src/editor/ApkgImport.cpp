#include "ApkgImport.h"

#include "ApkgImportFolder.h"
#include "PackageUnpack.h"
#include "TextExportImport.h"
#include "platform/Module.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The name the chosen collection is written under in the temporary folder.
constexpr char kUnpackedName[] = "collection.db";

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct SqliteFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

ImportProblem SqliteProblem(int code)
{
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_ERROR: // no such table or column, a view in its place, ...
    case SQLITE_AUTH:
        return ImportProblem::PackageNotCollection;
    case SQLITE_INTERRUPT:
        return ImportProblem::ReadingStopped;
    default:
        return ImportProblem::PackageDamaged;
    }
}

// The connection checks the stop this often (in virtual machine steps) while a statement runs: in a
// sort of the notes, a row costs a few steps.
constexpr int kStopCheckSteps = 1000;

// Runs a statement that reads the schema; false, with the problem, when it fails.
bool StepAll(sqlite3* db, const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row, ImportProblem* problem)
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, SqliteFinalize> statement(raw);
    if (prepared != SQLITE_OK) {
        *problem = SqliteProblem(sqlite3_extended_errcode(db));
        return false;
    }
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(raw)) == SQLITE_ROW)
        row(raw);
    if (stepped != SQLITE_DONE) {
        *problem = SqliteProblem(stepped);
        return false;
    }
    return true;
}

// The notes must be a table whose columns are all stored. A view, a virtual table or a column that
// SQLite computes (generated, or hidden in a virtual table) would run the collection's own code for
// every row read, and that code can take any time and memory (a printf of a few hundred megabytes a
// row), however small the file; such a collection is refused before a note is read. The tables the
// deck's name is read from are read only when they are such tables too.
ImportProblem TableProblem(sqlite3* db, const char* table)
{
    ImportProblem problem = ImportProblem::None;
    QByteArray type;
    if (!StepAll(
            db, QByteArray("PRAGMA main.table_list('") + table + "')",
            [&type](sqlite3_stmt* row) { type = reinterpret_cast<const char*>(sqlite3_column_text(row, 2)); },
            &problem))
        return problem;
    if (type != "table")
        return ImportProblem::PackageNotCollection;
    bool computed = false;
    if (!StepAll(
            db, QByteArray("PRAGMA main.table_xinfo('") + table + "')",
            [&computed](sqlite3_stmt* row) { computed = computed || sqlite3_column_int(row, 6) != 0; }, &problem))
        return problem;
    return computed ? ImportProblem::PackageNotCollection : ImportProblem::None;
}

// The longest list of decks (the older collections' JSON text) that is read for the deck's name;
// a few kilobytes in a package of one deck.
constexpr int kMaxDecksText = 4 << 20;

// A deck's name as a list's: plain text, blanks collapsed, cut to the editor's limit; a newer
// collection divides the levels of a name by 0x1F, an older one by "::", as the program shows them.
QString DeckNameText(QByteArrayView utf8)
{
    CImportText name(CImportText::Blanks::Collapse);
    name.AppendUtf8(utf8.toByteArray().replace('\x1F', "::"));
    return name.Text();
}

// The name of the deck that most of the collection's cards are in (of equals, the lowest id): from
// the decks table of a newer collection, else from the decks of the col table (JSON) of an older one.
// Empty where the collection does not say, or says it in tables that are not plain.
QString DeckName(sqlite3* db)
{
    ImportProblem problem = ImportProblem::None;
    if (TableProblem(db, "cards") != ImportProblem::None)
        return QString();
    // Only whole numbers are grouped, so no long value of a hostile file is ever sorted.
    std::optional<sqlite3_int64> deck;
    if (!StepAll(
            db, "SELECT did FROM cards WHERE typeof(did) = 'integer' GROUP BY did ORDER BY count(*) DESC, did LIMIT 1",
            [&deck](sqlite3_stmt* row) { deck = sqlite3_column_int64(row, 0); }, &problem)
        || !deck)
        return QString();
    QString name;
    if (TableProblem(db, "decks") == ImportProblem::None) {
        StepAll(
            db,
            "SELECT name FROM decks WHERE id = " + QByteArray::number(*deck)
                + " AND length(name) <= " + QByteArray::number(kMaxDecksText) + " LIMIT 1",
            [&name](sqlite3_stmt* row) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
                name = DeckNameText(QByteArrayView(text, text ? sqlite3_column_bytes(row, 0) : 0));
            },
            &problem);
        if (!name.isEmpty())
            return name;
    }
    if (TableProblem(db, "col") != ImportProblem::None)
        return QString();
    QByteArray decks;
    StepAll(
        db, "SELECT decks FROM col WHERE length(decks) <= " + QByteArray::number(kMaxDecksText) + " LIMIT 1",
        [&decks](sqlite3_stmt* row) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
            decks = QByteArray(text, text ? sqlite3_column_bytes(row, 0) : 0);
        },
        &problem);
    const QJsonValue entry = QJsonDocument::fromJson(decks).object().value(QString::number(*deck));
    return DeckNameText(entry.toObject().value(QLatin1String("name")).toString().toUtf8());
}

// Reads the notes of the unpacked collection, read-only, through a connection of its own. No value
// may be longer than lengthLimit bytes.
ReadOutcome ReadNotes(const QString& path, const WordPairSink& sink, const WordFileHeadSink& head,
    const std::atomic<bool>* stop, int lengthLimit)
{
    // Immutable: SQLite reads the file alone, makes no journal, log or shared-memory file beside it and
    // takes no lock; nobody else knows the file.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<sqlite3, SqliteClose> db(handle);
    if (opened != SQLITE_OK)
        return Refused(ImportProblem::PackageNotCollection);
    // The file comes from outside: no view, trigger or schema-named function runs, and cells are
    // checked as they are read.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, lengthLimit);
    sqlite3_exec(handle, "PRAGMA cell_size_check=ON; PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    if (stop)
        sqlite3_progress_handler(
            handle, kStopCheckSteps,
            [](void* flag) { return StopRaised(static_cast<const std::atomic<bool>*>(flag)) ? 1 : 0; },
            const_cast<std::atomic<bool>*>(stop));
    if (const ImportProblem problem = TableProblem(handle, "notes"); problem != ImportProblem::None)
        return Refused(problem);

    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(handle, "SELECT flds FROM notes ORDER BY id", -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, SqliteFinalize> statement(raw);
    if (prepared != SQLITE_OK)
        return Refused(SqliteProblem(sqlite3_extended_errcode(handle)));

    // A failure while stepping: the table is there, so anything but a stop is damage.
    const auto stepFailure = [](int stepped) {
        const ImportProblem problem = SqliteProblem(stepped);
        return Refused(problem == ImportProblem::ReadingStopped ? problem : ImportProblem::PackageDamaged);
    };
    // First the statement is run through, handing nothing on (a fraction of the time the inserts take):
    // damage anywhere refuses the collection before its first note goes, and the notes handed on are
    // then its first, in order, whatever ends the reading later. And what the notes' texts come to, all
    // told, is bounded: the texts of a sound collection are stored in it, each once, so they cannot come
    // to much more than its size (UTF-16 text grows by half as UTF-8), while rows that all read one long
    // declared default, or share one chain of overflow pages, give far more.
    const qint64 textLimit = 2 * QFileInfo(path).size();
    qint64 textRead = 0;
    for (;;) {
        if (StopRaised(stop))
            return Refused(ImportProblem::ReadingStopped);
        const int stepped = sqlite3_step(raw);
        if (stepped == SQLITE_DONE)
            break;
        if (stepped != SQLITE_ROW)
            return stepFailure(stepped);
        const int type = sqlite3_column_type(raw, 0);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            textRead += sqlite3_column_bytes(raw, 0);
            if (textRead > textLimit)
                return Refused(ImportProblem::PackageDamaged);
        }
    }
    sqlite3_reset(raw);
    if (head)
        head(WordFileHead { DeckName(handle), QString(), QString() });

    ReadOutcome outcome;
    for (;;) {
        if (StopRaised(stop))
            return Refused(ImportProblem::ReadingStopped);
        const int stepped = sqlite3_step(raw);
        if (stepped == SQLITE_DONE)
            return outcome;
        if (stepped != SQLITE_ROW)
            return stepFailure(stepped);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const QByteArrayView fields(text, text ? sqlite3_column_bytes(raw, 0) : 0);
        const qsizetype first = fields.indexOf('\x1F');
        const qsizetype second = first < 0 ? -1 : fields.indexOf('\x1F', first + 1);
        if (first < 0) {
            ++outcome.skipped;
            continue;
        }
        const qsizetype end = second < 0 ? fields.size() : second;
        const CImportText word = PackageFieldText(fields.first(first));
        const CImportText meaning = PackageFieldText(fields.sliced(first + 1, end - first - 1));
        QString wordText = word.Text();
        QString meaningText = meaning.Text();
        if (wordText.isEmpty() || meaningText.isEmpty()) {
            ++outcome.skipped;
            continue;
        }
        if (!sink({ std::move(wordText), std::move(meaningText), word.IsCut() || meaning.IsCut() }))
            return outcome;
    }
}

} // namespace

CImportText PackageFieldText(QByteArrayView html)
{
    CImportText text(CImportText::Blanks::Collapse);
    AppendHtmlText(html, text);
    return text;
}

ReadOutcome ReadApkg(QIODevice& package, const WordPairSink& sink, const std::atomic<bool>* stop,
    const ApkgLimits& limits, const WordFileHeadSink& head)
{
    const QString parent = limits.tempParent.isEmpty() ? QDir::tempPath() : limits.tempParent;
    // What an import ended by a kill left behind goes at the next one.
    CApkgImportFolder::RemoveStale(parent);
    const CApkgImportFolder folder(parent);
    if (!folder.IsValid())
        return Refused(ImportProblem::PackageNoTempFile);
    QString error;
    const auto unpack = reinterpret_cast<UnpackCollectionFunction*>(
        platform::ModuleSymbol(kPackageModule, kUnpackCollectionSymbol, &error));
    if (!unpack)
        return Refused(ImportProblem::PackageReaderMissing, error);
    const QString path = folder.FilePath(QString::fromLatin1(kUnpackedName));
    const ReadOutcome unpacked = unpack(package, path, stop, limits);
    if (unpacked.problem != ImportProblem::None)
        return unpacked;
    // No value is longer than the collection could have unpacked to (its entry's limit is at most the
    // whole package's).
    const qint64 lengthLimit = std::min<qint64>(limits.UnpackLimit(package.size()), std::numeric_limits<int>::max());
    return ReadNotes(path, sink, head, stop, static_cast<int>(lengthLimit));
}

ParsedWords ParseApkg(const QByteArray& bytes, const ApkgLimits& limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CollectPairs([&](const WordPairSink& sink, const WordFileHeadSink& head) {
        return ReadApkg(buffer, sink, nullptr, limits, head);
    });
}
