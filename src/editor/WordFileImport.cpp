#include "WordFileImport.h"

#include "ApkgImport.h"
#include "EditorText.h"
#include "ImportList.h"
#include "KvtmlImport.h"
#include "PairHandover.h"
#include "TextExportImport.h"
#include "quiz/Boxes.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/ListTable.h"
#include "store/ProgressTable.h"
#include "store/Random.h"
#include "store/WordTable.h"

#include <QIODevice>

#include <algorithm>
#include <span>
#include <thread>

namespace {

// Adds the pair into the list within the batch's transaction; a learner's grade that came with it
// puts the word in its box at once. Where the progress cannot be written (its table is gone), the
// word is added without it.
bool AddPair(CDatabase* db, qint64 listId, const WordPair& pair)
{
    if (pair.grade) {
        const BoxStep step = GradeBox(pair.grade->level, pair.grade->date, lexrand::Now());
        if (AddWordWithProgressToList(db, listId, pair.word, pair.meaning, step.box, step.due))
            return true;
    }
    return AddWordToList(db, listId, pair.word, pair.meaning);
}

// What the batches of an import came to.
struct BatchCounts {
    int tried = 0; // pairs of batches that the file took or refused, not those a busy file kept out
    int added = 0;
    int shortened = 0; // of the pairs added, those the reader cut
    int busyLeft = 0;
    QString firstBusyLeft;
};

// Stores the first pairs given in one transaction, waiting for a busy file and trying it again whole.
// The first try decides how many go in it: at most batching.most, and no more once it has run for
// batching.longest; each try after it stores the same ones. The batch's list is resolved in its
// transaction (the first batch may make it). Returns how many pairs it took; a busy file past the
// limit counts them as left.
size_t StoreBatch(CDatabase* db, std::span<const WordPair> pairs, const ImportBatching& batching, ImportList& list,
    const WordFileHead& head, BatchCounts& counts)
{
    using Clock = std::chrono::steady_clock;
    size_t length = std::min(pairs.size(), std::max<size_t>(batching.most, 1));
    bool decided = false;
    int added = 0;
    int shortened = 0;
    const WriteOutcome outcome = RunChange(db, [&](CDatabase* store) {
        added = 0;
        shortened = 0;
        const std::optional<qint64> listId = list.Resolve(store, head);
        if (!listId)
            return false;
        const Clock::time_point end = Clock::now() + batching.longest;
        size_t i = 0;
        for (; i < length; ++i) {
            // The clock is read every few pairs; a pair costs a few microseconds.
            if (!decided && i > 0 && i % 8 == 0 && Clock::now() >= end)
                break;
            if (AddPair(store, *listId, pairs[i])) {
                ++added;
                shortened += pairs[i].shortened ? 1 : 0;
            }
        }
        length = i;
        decided = true;
        return true;
    });
    switch (outcome) {
    case WriteOutcome::Committed:
        list.Committed();
        counts.tried += static_cast<int>(length);
        counts.added += added;
        counts.shortened += shortened;
        break;
    case WriteOutcome::Refused:
        counts.tried += static_cast<int>(length);
        break;
    case WriteOutcome::Busy:
        counts.busyLeft += static_cast<int>(length);
        counts.firstBusyLeft = pairs.front().word;
        break;
    }
    return length;
}

} // namespace

WordFileImport ImportWhileReading(CDatabase* db, const std::function<ReadOutcome(const WordPairSink&)>& read,
    const std::atomic<bool>* stop, const ImportBatching& batching, const ImportTarget& target)
{
    return ImportWhileReading(
        db, [&read](const WordPairSink& sink, const WordFileHeadSink&) { return read(sink); }, stop, batching, target);
}

WordFileImport ImportWhileReading(CDatabase* db, const HeadedReader& read, const std::atomic<bool>* stop,
    const ImportBatching& batching, const ImportTarget& target)
{
    PairHandover handover(stop);
    std::thread reader([&] {
        handover.Finish(read([&handover](WordPair&& pair) { return handover.Put(std::move(pair)); },
            [&handover](WordFileHead&& head) { handover.PutHead(std::move(head)); }));
    });

    ImportList list(target);
    std::optional<WordFileHead> head;
    BatchCounts counts;
    std::vector<WordPair> taken;
    bool stopped = false;
    while (!(stopped = StopRaised(stop)) && handover.Take(taken, batching.most)) {
        for (size_t next = 0; next < taken.size();) {
            if ((stopped = StopRaised(stop)))
                break;
            // Once the file has stayed busy past the limit, the rest are counted, not tried.
            if (counts.busyLeft > 0) {
                counts.busyLeft += static_cast<int>(taken.size() - next);
                break;
            }
            // A reader gives its head before its first pair.
            if (!head)
                head = handover.Head();
            next += StoreBatch(db, std::span<const WordPair>(taken).subspan(next), batching, list, *head, counts);
        }
        if (stopped)
            break;
    }
    if (stopped)
        handover.Abandon();
    reader.join();

    const ReadOutcome& outcome = handover.Outcome();
    WordFileImport import;
    import.problem = stopped ? ImportProblem::ReadingStopped : outcome.problem;
    import.line = outcome.line;
    import.detail = outcome.detail;
    import.added = counts.added;
    import.skipped = outcome.skipped + counts.tried - counts.added;
    import.shortened = counts.shortened;
    import.busyLeft = counts.busyLeft;
    import.firstBusyLeft = counts.firstBusyLeft;
    import.listId = list.Id();
    import.listName = list.Name();
    import.listMade = list.Made();
    return import;
}

WordFileImport ImportWordFile(
    CDatabase* db, QIODevice& file, const QString& separator, const std::atomic<bool>* stop, const ImportTarget& target)
{
    const ImportFormat format = DetectImportFormat(file.peek(kImportHeadBytes));
    const ImportBatching batching;
    WordFileImport outcome;
    switch (format) {
    case ImportFormat::Kvtml:
        outcome = ImportWhileReading(
            db, [&file](const WordPairSink& sink, const WordFileHeadSink& head) { return ReadKvtml(file, sink, head); },
            stop, batching, target);
        break;
    case ImportFormat::Apkg:
        outcome = ImportWhileReading(
            db,
            [&file, stop](const WordPairSink& sink, const WordFileHeadSink& head) {
                return ReadApkg(file, sink, stop, ApkgLimits(), head);
            },
            stop, batching, target);
        break;
    case ImportFormat::TextExport: {
        // Read whole, as a CSV file is, and let go of at once.
        const QByteArray bytes = file.readAll();
        file.close();
        outcome = ImportWhileReading(
            db, [&bytes](const WordPairSink& sink) { return ReadTextExport(bytes, sink); }, stop, batching, target);
        break;
    }
    case ImportFormat::Csv: {
        const QByteArray bytes = file.readAll();
        file.close();
        const ImportCount count = ImportCsv(db, bytes, separator, stop, target);
        outcome.added = count.inserted;
        outcome.skipped = count.pairs - count.inserted - count.busyLeft;
        outcome.busyLeft = count.busyLeft;
        outcome.firstBusyLeft = count.firstBusyLeft;
        outcome.listId = count.listId;
        outcome.listName = count.listName;
        outcome.listMade = count.listMade;
        break;
    }
    }
    outcome.format = format;
    return outcome;
}

QString ImportMessage(const WordFileImport& import, const CTextTable& texts)
{
    const QString added = QString::number(import.added);
    QString message;
    switch (import.problem) {
    case ImportProblem::None:
        // A CSV import says nothing when every line went in, and how many did not otherwise.
        if (import.format != ImportFormat::Csv) {
            message = texts[UiText::ImportSummary].arg(added, QString::number(import.skipped));
            if (import.shortened > 0)
                message += u'\n'
                    + texts[UiText::ImportShortened].arg(
                        QString::number(import.shortened), QString::number(kMaxWordText));
        } else if (import.skipped > 0) {
            message = texts[UiText::ImportNotStored].arg(import.skipped);
        } else if (import.listMade) {
            // A new list is news, also of a CSV file.
            message = texts[UiText::ImportSummary].arg(added, QString::number(import.skipped));
        }
        break;
    // A file refused partway keeps the words before the fault, and says how many.
    case ImportProblem::XmlNotWellFormed:
        message = texts[UiText::ImportKvtmlDamaged].arg(QString::number(import.line), added);
        break;
    case ImportProblem::NotUtf8Text:
        message = texts[UiText::ImportNotUtf8].arg(QString::number(import.line), added);
        break;
    case ImportProblem::UnclosedQuote:
        message = texts[UiText::ImportUnclosedQuote].arg(QString::number(import.line), added);
        break;
    case ImportProblem::PackageDamaged:
        message = texts[UiText::ImportPackageDamaged].arg(added);
        break;
    // Found before the first word goes in: at the root, in the header, or before the first note is
    // handed on (a package's notes are read through first).
    case ImportProblem::NotKvtml2:
        message = texts[UiText::ImportKvtmlVersion];
        break;
    case ImportProblem::UnknownSeparator:
        message = texts[UiText::ImportUnknownSeparator].arg(QString::number(import.line), import.detail);
        break;
    case ImportProblem::PackageNotZip:
        message = texts[UiText::ImportPackageNotZip];
        break;
    case ImportProblem::PackageNoCollection:
        message = texts[UiText::ImportPackageNoCollection];
        break;
    case ImportProblem::PackageTooLarge:
        message = texts[UiText::ImportPackageTooLarge].arg(import.detail);
        break;
    case ImportProblem::PackageNotCollection:
        message = texts[UiText::ImportPackageNotCollection];
        break;
    case ImportProblem::PackageUnsafePath:
        message = texts[UiText::ImportPackageUnsafePath].arg(import.detail);
        break;
    case ImportProblem::PackageNoTempFile:
        message = texts[UiText::ImportPackageNoTempFile];
        break;
    case ImportProblem::PackageUnsupported:
        message = texts[UiText::ImportPackageUnsupported];
        break;
    case ImportProblem::PackageReaderMissing:
        message = texts[UiText::ImportPackageReaderMissing].arg(import.detail);
        break;
    case ImportProblem::PackageNameNotUtf8:
        message = texts[UiText::ImportPackageNameNotUtf8].arg(import.detail);
        break;
    case ImportProblem::ReadingStopped:
        return QString(); // only a closing program stops an import
    }
    // Where the words went.
    if (!message.isEmpty() && import.added > 0 && !import.listName.isEmpty())
        message += u'\n' + texts[UiText::ListLabel] + u' ' + import.listName;
    if (import.busyLeft > 0) {
        if (!message.isEmpty())
            message += u'\n';
        message += texts[UiText::ImportBusyLeft].arg(QString::number(import.busyLeft), import.firstBusyLeft);
    }
    return message;
}
