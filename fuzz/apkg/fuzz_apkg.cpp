// The package reader on any bytes: it never crashes, what it gives is importable as it stands, every
// text fits an added word, and its temporary folder never stays. The first byte says what the rest is,
// so that the database reading is reached as often as the archive's: 0 (and anything not named) a
// package as it stands, 1 a collection that the target packs as collection.anki2, 2 a collection that
// it compresses with zstd and packs as collection.anki21b beside a stand-in collection.anki2.

#include "FuzzSupport.h"
#include "editor/ApkgImport.h"
#include "editor/ImportFormat.h"
#include "support/PackageBuilder.h"

#include <cstdint>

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
    CheckParsedWords(parsed);
    for (const WordPair& pair : parsed.pairs)
        FuzzCheck(pair.word.size() <= kPackageTextChars && pair.meaning.size() <= kPackageTextChars,
            "texts fit an added word");
    FuzzCheck(QDir(FuzzHome().path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        "the temporary folder is removed");
    return 0;
}
