// The package reader on any bytes: it never crashes, what it gives is importable as it stands (for a
// collection the target packs, every note gives a pair or counts as skipped, and each pair is its note's
// whole texts cut to the editor's limit), every text fits an added word, and its temporary folder never
// stays. The first byte says what the rest is,
// so that the database reading is reached as often as the archive's: 0 (and anything not named) a
// package as it stands, 1 a collection that the target packs as collection.anki2, 2 a collection that
// it compresses with zstd and packs as collection.anki21b beside a stand-in collection.anki2.

#include "FuzzSupport.h"
#include "editor/ApkgImport.h"
#include "editor/ImportFormat.h"
#include "editor/TextExportImport.h"
#include "support/PackageBuilder.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The text of a field's HTML, whole.
QString WholeFieldText(QByteArrayView html)
{
    CImportText text(CImportText::Blanks::Collapse, std::numeric_limits<qsizetype>::max());
    AppendHtmlText(html, text);
    return text.Text();
}

// The notes of a collection, read apart from the reader: the rows its statement gives on the bytes
// opened in memory, and the pair each note with both texts gives, its whole texts cut afterwards.
// Exact when that statement runs to its end; otherwise nothing is known.
struct Notes {
    EntryCount count { std::numeric_limits<qsizetype>::max(), false };
    std::optional<std::vector<WordPair>> pairs;
};

Notes ReadNotesApart(const QByteArray& collection)
{
    Notes notes;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return notes;
    }
    QByteArray image = collection;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(image.data()), image.size(), image.size(),
            SQLITE_DESERIALIZE_READONLY)
            == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT flds FROM notes ORDER BY id", -1, &statement, nullptr) == SQLITE_OK) {
        qsizetype rows = 0;
        std::vector<WordPair> pairs;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const QByteArrayList fields = QByteArray(text, text ? sqlite3_column_bytes(statement, 0) : 0).split('\x1F');
            if (fields.size() < 2)
                continue;
            const QString word = WholeFieldText(fields[0]);
            const QString meaning = WholeFieldText(fields[1]);
            WordPair pair { WholeTextCut(word), WholeTextCut(meaning),
                word.size() > kMaxWordText || meaning.size() > kMaxWordText };
            if (!pair.word.isEmpty() && !pair.meaning.isEmpty())
                pairs.push_back(std::move(pair));
        }
        if (stepped == SQLITE_DONE) {
            notes.count = { rows, true };
            notes.pairs = std::move(pairs);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return notes;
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
    // A package as it stands is not unpacked a second time to read its notes, nor is a collection the
    // reader refused read apart: what it refused may take any time to read.
    const bool readApart = (mode == 1 || mode == 2) && parsed.problem == ImportProblem::None;
    const Notes notes = readApart ? ReadNotesApart(rest) : Notes();
    CheckParsedWords(parsed, notes.count);
    for (const WordPair& pair : parsed.pairs)
        FuzzCheck(pair.word.size() <= kMaxWordText && pair.meaning.size() <= kMaxWordText, "texts fit an added word");
    // Each pair is its note's whole texts cut, and says it was cut exactly when one of them is longer.
    if (parsed.problem == ImportProblem::None && notes.pairs)
        FuzzCheck(parsed.pairs == *notes.pairs, "the pairs are the notes' whole texts cut");
    FuzzCheck(QDir(FuzzHome().path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        "the temporary folder is removed");
    return 0;
}
