#pragma once

#include <QByteArray>

// The kinds of word files the editor's Import button reads.
enum class ImportFormat {
    Csv, // anything that is none of the others
    Kvtml, // the XML vocabulary format, version 2
    TextExport, // the plain-text export of flashcard programs: '#' header lines, then one card a line
    Apkg, // a zip archive: a package of flashcards with its collection (ApkgImport.h)
};

// How much of a file's beginning DetectImportFormat looks at: an XML declaration, comments and a
// document type may come before the root element.
inline constexpr qsizetype kImportHeadBytes = 64 * 1024;

// Tells the kind by the file's first bytes, never by its name: a zip archive (read as a package of
// flashcards, which says so when it holds no collection), an XML document whose root element is kvtml,
// or a text whose first line is a known "#name:value" header. Everything else is CSV.
ImportFormat DetectImportFormat(const QByteArray& bytes);

// Is name (without '#', before ':') a header of the text export? Letters compared without regard to case.
bool IsTextExportHeader(QStringView name);
