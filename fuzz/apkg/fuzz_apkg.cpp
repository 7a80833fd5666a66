// The package reader on any bytes: it never crashes, what it gives is importable as it stands (for a
// collection the target packs, every note gives a pair or counts as skipped), every text fits an added
// word, and its temporary folder never stays. The first byte says what the rest is,
// so that the database reading is reached as often as the archive's: 0 (and anything not named) a
// package as it stands, 1 a collection that the target packs as collection.anki2, 2 a collection that
// it compresses with zstd and packs as collection.anki21b beside a stand-in collection.anki2.

#include "FuzzSupport.h"
#include "editor/ApkgImport.h"
#include "editor/ImportFormat.h"
#include "support/PackageBuilder.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace {

// The notes of a collection, counted apart from the reader: the rows its statement gives on the bytes
// opened in memory. Exact when that statement runs to its end; otherwise nothing is known.
EntryCount CountNotes(const QByteArray& collection)
{
    const EntryCount unknown { std::numeric_limits<qsizetype>::max(), false };
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return unknown;
    }
    QByteArray image = collection;
    EntryCount count = unknown;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(image.data()), image.size(), image.size(),
            SQLITE_DESERIALIZE_READONLY)
            == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT flds FROM notes ORDER BY id", -1, &statement, nullptr) == SQLITE_OK) {
        qsizetype rows = 0;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW)
            ++rows;
        if (stepped == SQLITE_DONE)
            count = { rows, true };
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    const QByteArray rest = input.Rest().toByteArray();
    QByteArray package;
    switch (mode) {
    case 1:
        package = MakeZip({ { "collection.anki2", rest } });
        break;
    case 2:
        package = MakeZip({ { "collection.anki2", "stand-in" }, { "collection.anki21b", ZstdCompress(rest), false } });
        break;
    default:
        package = rest;
        DetectImportFormat(package);
        break;
    }
    // A few megabytes are plenty to unpack; a bomb of the full limit would only slow the run.
    ApkgLimits limits;
    limits.maxUnpacked = qint64(4) << 20;
    limits.ratioFrom = qint64(1) << 20;
    limits.tempParent = FuzzHome().path();
    const ParsedWords parsed = ParseApkg(package, limits);
    // A package as it stands is not unpacked a second time to count its notes.
    CheckParsedWords(parsed,
        mode == 1 || mode == 2 ? CountNotes(rest) : EntryCount { std::numeric_limits<qsizetype>::max(), false });
    for (const WordPair& pair : parsed.pairs)
        FuzzCheck(pair.word.size() <= kPackageTextChars && pair.meaning.size() <= kPackageTextChars,
            "texts fit an added word");
    FuzzCheck(QDir(FuzzHome().path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        "the temporary folder is removed");
    return 0;
}
