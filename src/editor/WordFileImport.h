#pragma once

#include "ImportFormat.h"
#include "ParsedWords.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class CTextTable;
class QIODevice;
class CDatabase;

// The outcome of one press of Import, as the editor reports it.
struct WordFileImport {
    ImportFormat format = ImportFormat::Csv;
    int added = 0;
    // Entries without a word or a meaning, and pairs the store refused; of a CSV file, whose lines
    // without both are not pairs, only the pairs the store refused.
    int skipped = 0;
    ImportProblem problem = ImportProblem::None;
    qint64 line = 0;
    QString detail;
    int shortened = 0; // of the words added, those whose word or meaning the reader cut to the limit
    // Pairs not stored because another program held the word file past the busy limit (never counted
    // as skipped), and the first of them.
    int busyLeft = 0;
    QString firstBusyLeft;
};

// Runs read on a thread of its own and inserts the pairs it hands on meanwhile, in order, one
// transaction each, as a CSV import does (waiting for a busy file, and counting the pairs left once it
// stayed busy past the limit). When the reader ends with a problem, the pairs it had
// handed on are deleted again, so a damaged file adds nothing. A raised stop (nullptr: never) is
// looked at between two words: the words inserted stay when the reader had got to the end of its
// file well, and are deleted otherwise. Words that others add meanwhile are never touched.
WordFileImport ImportWhileReading(
    CDatabase* db, const std::function<ReadOutcome(const WordPairSink&)>& read, const std::atomic<bool>* stop);

// Imports a KVTML file through ImportWhileReading, reading the device (open for reading) as it is
// parsed, so that the file is never all in memory. Runs on the import worker.
WordFileImport ImportKvtml(CDatabase* db, QIODevice& file, const std::atomic<bool>* stop);

// Imports a flashcard package through ImportWhileReading, reading the device (open for reading) as
// the archive needs it. Its reader reads the collection through before it hands on the first pair, so
// the words inserted before a stop stay. Runs on the import worker.
WordFileImport ImportApkg(CDatabase* db, QIODevice& file, const std::atomic<bool>* stop);

// Imports a word file of any kind the editor reads, told by its content: a KVTML file or a text
// export through ImportWhileReading, a CSV file line by line with the separator. Runs on the import
// worker.
WordFileImport ImportWordFile(
    CDatabase* db, const QByteArray& fileBytes, const QString& separator, const std::atomic<bool>* stop);

// The message the editor shows after an import; empty after a CSV import whose every pair was
// stored, which stays silent.
QString ImportMessage(const WordFileImport& import, const CTextTable& texts);
