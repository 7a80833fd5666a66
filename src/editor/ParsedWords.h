#pragma once

#include "CsvImport.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// Why a word file was refused as a whole.
enum class ImportProblem {
    None,
    XmlNotWellFormed, // line: where the reader stopped
    NotKvtml2, // the root names another version, or none
    NotUtf8Text, // line: the first with a zero byte or a byte sequence that is not UTF-8
    UnknownSeparator, // line: the header; detail: what it names
    UnclosedQuote, // line: where the quoted field begins
    // A flashcard package (ApkgImport.h):
    PackageNotZip, // not a zip archive, or its directory is damaged
    PackageNoCollection, // none of the collection entries
    PackageDamaged, // the collection, its packing or its database is damaged or cut short
    PackageTooLarge, // detail: the limit it would unpack past, in MB
    PackageNotCollection, // not an SQLite database, or without a notes table with flds
    PackageUnsafePath, // detail: an entry name that is absolute or holds ".."
    PackageNoTempFile, // the collection could not be written to a temporary folder
    PackageUnsupported, // encrypted, or packed by a method that cannot be read
    PackageReaderMissing, // detail: why the module that reads packages could not be loaded
    PackageNameNotUtf8, // detail: an entry name marked as UTF-8 that is not
    ReadingStopped, // the import's stop was raised while the reader worked; nothing to say
};

// How a reader's walk through a whole file ended.
struct ReadOutcome {
    int skipped = 0; // entries or lines without a word or a meaning
    ImportProblem problem = ImportProblem::None;
    qint64 line = 0;
    QString detail;
};

// The outcome of a reader that refuses its file for problem.
inline ReadOutcome Refused(ImportProblem problem, const QString& detail = QString())
{
    ReadOutcome outcome;
    outcome.problem = problem;
    outcome.detail = detail;
    return outcome;
}

// Whether an import's stop (nullptr: none) has been raised.
inline bool StopRaised(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Receives the pairs a reader finds, in the file's order, as it finds them; returns false to have
// the reader stop there, its outcome then saying nothing of the rest of the file.
using WordPairSink = std::function<bool(WordPair&& pair)>;

// What a word file says of its words as a whole, as it writes it: a title (a KVTML file's, the deck
// of a package's cards) and the locales of its words and of its meanings (a KVTML file's
// identifiers); empty where it says nothing.
struct WordFileHead {
    QString title;
    QString wordLocale;
    QString meaningLocale;
    bool operator==(const WordFileHead&) const = default;
};
// Receives a file's head once, from a reader that knows one, before the first pair it hands on.
using WordFileHeadSink = std::function<void(WordFileHead&& head)>;
// A reader that hands on pairs and its file's head.
using HeadedReader = std::function<ReadOutcome(const WordPairSink&, const WordFileHeadSink&)>;

// What a reader made of a whole file, for tests, fuzz targets and benchmarks. With a problem, pairs is
// empty: the pairs before the fault are not kept.
struct ParsedWords : ReadOutcome {
    std::vector<WordPair> pairs;
    WordFileHead head;
};

// Runs a reader to the end of its file, keeping the pairs it finds (and the head it gives).
ParsedWords CollectPairs(const std::function<ReadOutcome(const WordPairSink&)>& read);
ParsedWords CollectPairs(const HeadedReader& read);
