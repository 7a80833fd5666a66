// The KVTML reader on any bytes: it never crashes, and what it gives is importable as it stands.

#include "editor/ImportFormat.h"
#include "editor/KvtmlImport.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsOneTrimmedLine(const QString& text)
{
    return !text.isEmpty() && !text.contains(u'\n') && !text.contains(u'\r') && text == text.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DetectImportFormat(bytes);
    const ParsedWords parsed = ParseKvtml(bytes);
    if (parsed.problem != ImportProblem::None) {
        // Nothing of a refused file may reach the store.
        if (!parsed.pairs.empty() || parsed.skipped != 0)
            std::abort();
        return 0;
    }
    if (parsed.skipped < 0)
        std::abort();
    for (const WordPair& pair : parsed.pairs)
        if (!IsOneTrimmedLine(pair.word) || !IsOneTrimmedLine(pair.meaning))
            std::abort();
    return 0;
}
