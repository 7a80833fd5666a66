// The KVTML reader on any bytes: it never crashes, and what it gives is importable as it stands.

#include "FuzzSupport.h"
#include "editor/ImportFormat.h"
#include "editor/KvtmlImport.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <cstdint>
#include <vector>

namespace {

// The entries the reader must account for, counted by a plain walk over the tokens: <entry> elements
// directly inside an <entries> element directly inside the root.
EntryCount KvtmlEntries(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&buffer);
    std::vector<QString> path;
    qsizetype entries = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path.push_back(xml.name().toString());
            if (path.size() == 3 && path[1] == u"entries" && path[2] == u"entry")
                ++entries;
        } else if (token == QXmlStreamReader::EndElement && !path.empty()) {
            path.pop_back();
        }
    }
    return { entries, true };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DetectImportFormat(bytes);
    const ParsedWords parsed = ParseKvtml(bytes);
    CheckParsedWords(parsed, KvtmlEntries(bytes));
    // A byte that is not UTF-8 is named with its line.
    FuzzCheck(parsed.problem != ImportProblem::NotUtf8Text || parsed.line >= 1, "a bad byte names its line");
    return 0;
}
