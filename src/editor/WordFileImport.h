#pragma once

#include "ImportFormat.h"
#include "ImportList.h"
#include "ParsedWords.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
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
    // The list the words went into (0: a new list that no word came for), its name, and whether the
    // import made it.
    qint64 listId = 0;
    QString listName;
    bool listMade = false;
};

// How an import that reads as it goes groups its words into transactions: each batch takes at most
// `most` pairs, and no more once it has run for `longest`, so that no transaction holds the shared
// connection (and with it the user-interface thread's calls) for long. Chosen by measurement
// (bench/bench_import's batch sizes, bench/bench_stall's waits).
struct ImportBatching {
    size_t most = 500;
    std::chrono::microseconds longest { 4000 };
};

// Runs read on a thread of its own and inserts the pairs it hands on meanwhile, in order, in short
// transactions of a batch of pairs each (batching). A batch is committed whole or not at all: one that
// finds the file busy waits and is tried again whole; once one has waited past the busy limit, its
// pairs and every one after them are counted as not stored and are not tried. A pair the store
// refuses (and every pair of a batch the file refuses) is skipped. Whatever ends the import early (a
// damaged file, a raised stop, looked at between two batches; nullptr: never) leaves the words
// committed so far: the file's first importable pairs, in order, which the outcome counts. Words that
// others add meanwhile are never touched. Every word goes into the target's list, resolved once, in
// the transaction of the first batch (which makes a new list, named after the head the reader gave
// before its first pair); a batch whose list is not there (deleted meanwhile) is refused whole.
WordFileImport ImportWhileReading(CDatabase* db, const HeadedReader& read, const std::atomic<bool>* stop,
    const ImportBatching& batching = {}, const ImportTarget& target = {});
// The same for a reader that gives no head.
WordFileImport ImportWhileReading(CDatabase* db, const std::function<ReadOutcome(const WordPairSink&)>& read,
    const std::atomic<bool>* stop, const ImportBatching& batching = {}, const ImportTarget& target = {});

// Imports a word file of any kind the editor reads, read through the device (open for reading) and told
// by its first bytes, once: a KVTML file, a text export and a flashcard package through
// ImportWhileReading (a KVTML file and a package read from the device as they are parsed, so that
// they are never all in memory; a text export read whole), a CSV file read whole and imported line by
// line with the separator, one transaction per line (ImportCsv). A file read whole is closed before its
// words go in. The words go into the target's list. Runs on the import's job.
WordFileImport ImportWordFile(CDatabase* db, QIODevice& file, const QString& separator, const std::atomic<bool>* stop,
    const ImportTarget& target = {});

// The message the editor shows after an import; empty after a CSV import into a list there was whose
// every pair was stored, which stays silent, and after a stop. A file refused partway says how many
// words came in. Where words came in, its last line names their list.
QString ImportMessage(const WordFileImport& import, const CTextTable& texts);
