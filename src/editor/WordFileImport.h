#pragma once

#include "ImportFormat.h"
#include "ParsedWords.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class CTextTable;
class CDatabase;

// The outcome of one press of Import, as the editor reports it.
struct WordFileImport {
    ImportFormat format = ImportFormat::Csv;
    int added = 0;
    int skipped = 0; // entries without a word or a meaning, and pairs the store refused
    ImportProblem problem = ImportProblem::None;
    qint64 line = 0;
    QString detail;
};

// Inserts the pairs in order, one transaction each, until stop is raised (tested between two
// words; nullptr never stops). Counts the pairs tried and those committed.
ImportCount InsertWordPairs(CDatabase* db, const std::vector<WordPair>& pairs, const std::atomic<bool>* stop);

// Imports a word file of any kind the editor reads. A KVTML file or a text export is read to its
// end first and refused as a whole when it is malformed; a CSV file is imported line by line with
// the separator. Runs on the import worker.
WordFileImport ImportWordFile(
    CDatabase* db, const QByteArray& fileBytes, const QString& separator, const std::atomic<bool>* stop);

// The message the editor shows after an import; empty after a CSV import, which stays silent.
QString ImportMessage(const WordFileImport& import, const CTextTable& texts);
