#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class CWordRowTable;

// The export file: UTF-8 with a byte-order mark, one "word<separator>meaning" line per row, each
// ending in CR LF, which the CSV import reads back with the same separator.
inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Appends one line of the file.
void AppendExportLine(QByteArray& out, QStringView word, QStringView meaning, QStringView separator);

// Rows 0 to count-1, every row the list shows.
std::vector<int> AllRows(int count);

// The rows an import with this separator would not bring back as they are: a word that holds the
// separator (the import divides at its first occurrence), a word or meaning with a line break, an
// empty word or meaning (the import passes such lines over). Each is named by its word, or by its
// meaning when the word is empty.
QStringList WordsThatCannotComeBack(const CWordRowTable& table, std::span<const int> rows, QStringView separator);

struct ExportResult {
    bool ok = false;
    qint64 words = 0; // lines written
    QString error; // why the file could not be written
};

// Writes the rows, in their order, to a temporary file beside path and puts it in path's place
// only once every line is written, so a failure leaves whatever was there before. The table's rows
// must not change meanwhile; the table lock is taken for a few thousand rows at a time, so the list
// can be drawn while a long export runs on another thread.
ExportResult ExportWords(
    const CWordRowTable& table, std::span<const int> rows, QStringView separator, const QString& path);
