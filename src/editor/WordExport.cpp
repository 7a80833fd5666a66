/*
 * Turns table rows into UTF-8 lines and saves them through a QSaveFile. ExportWords has VisitRows
 * fill one buffer by way of AppendExportLine, writes that buffer once the visit has returned, and
 * commits after the last block. WordsThatCannotComeBack walks rows the same way but writes
 * nothing, so a caller can run it first on the same rows and separator.
 */
#include "WordExport.h"

#include "WordRowTable.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <numeric>

namespace {

// Rows formatted and written at a time; the table lock is held only while they are formatted.
constexpr size_t kChunkRows = 4096;

void AppendUtf8(QByteArray& out, QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype start = out.size();
    // requiredSpace is an upper bound: the buffer grows to it, then shrinks to the bytes really
    // encoded, 2 for "é".
    out.resize(start + encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

bool HasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

void AppendExportLine(QByteArray& out, QStringView word, QStringView meaning, QStringView separator)
{
    AppendUtf8(out, word);
    AppendUtf8(out, separator);
    AppendUtf8(out, meaning);
    out += "\r\n";
}

std::vector<int> AllRows(int count)
{
    // A negative count gives an empty list; cast unclamped, it would become a huge size.
    std::vector<int> rows(static_cast<size_t>(std::max(count, 0)));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QStringList WordsThatCannotComeBack(const CWordRowTable& table, std::span<const int> rows, QStringView separator)
{
    QStringList words;
    table.VisitRows(rows, [&](QStringView word, QStringView meaning) {
        if (word.contains(separator) || HasLineBreak(word) || HasLineBreak(meaning) || word.isEmpty()
            || meaning.isEmpty())
            words << (word.isEmpty() ? meaning : word).toString();
    });
    return words;
}

ExportResult ExportWords(
    const CWordRowTable& table, std::span<const int> rows, QStringView separator, const QString& path)
{
    ExportResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    // A write that fails leaves the file in error, and then commit drops the temporary file.
    bool written = file.write(kUtf8Mark) == qsizetype(sizeof(kUtf8Mark) - 1);
    QByteArray chunk;
    // 10000 rows go out as blocks of 4096, 4096 and 1808; no rows leave just the mark.
    for (size_t first = 0; written && first < rows.size(); first += kChunkRows) {
        // resize(0) keeps the capacity, so later blocks reuse the memory.
        chunk.resize(0);
        table.VisitRows(
            rows.subspan(first, std::min(kChunkRows, rows.size() - first)), [&](QStringView word, QStringView meaning) {
                AppendExportLine(chunk, word, meaning, separator);
                ++result.words;
            });
        written = file.write(chunk) == chunk.size();
    }
    // After a failed write commit is not reached, and the QSaveFile's destructor discards the
    // temporary file.
    if (!written || !file.commit()) {
        result.error = file.errorString();
        // Lines were counted while being formatted, before their write was known to succeed.
        result.words = 0;
        return result;
    }
    result.ok = true;
    return result;
}
