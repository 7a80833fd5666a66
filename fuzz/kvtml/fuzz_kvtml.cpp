// The KVTML reader on any bytes: it never crashes, and what it gives is importable as it stands.

#include "FuzzSupport.h"
#include "editor/ImportFormat.h"
#include "editor/KvtmlImport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DetectImportFormat(bytes);
    const ParsedWords parsed = ParseKvtml(bytes);
    CheckParsedWords(parsed);
    // A byte that is not UTF-8 is named with its line.
    FuzzCheck(parsed.problem != ImportProblem::NotUtf8Text || parsed.line >= 1, "a bad byte names its line");
    return 0;
}
