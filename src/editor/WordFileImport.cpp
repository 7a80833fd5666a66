#include "WordFileImport.h"

#include "ApkgImport.h"
#include "EditorText.h"
#include "KvtmlImport.h"
#include "PairHandover.h"
#include "TextExportImport.h"
#include "quiz/Boxes.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/ProgressTable.h"
#include "store/Random.h"
#include "store/WordTable.h"

#include <QBuffer>

#include <thread>

namespace {

// Deletes the words an import added, by their ids; false when they stay.
bool TakeBack(CDatabase* db, const std::vector<qint64>& ids)
{
    return DeleteWords(db, ids);
}

// Adds the pair in one change, waiting for a busy file; a learner's grade that came with it puts the
// word in its box at once. Where the progress cannot be written (its table is gone), the word is added
// without it.
WriteOutcome AddPair(CDatabase* db, const WordPair& pair, qint64* id)
{
    return RunChange(db, [&pair, id](CDatabase* store) {
        if (pair.grade) {
            const BoxStep step = GradeBox(pair.grade->level, pair.grade->date, lexrand::Now());
            if (AddWordWithProgress(store, pair.word, pair.meaning, step.box, step.due, id))
                return true;
        }
        return AddWord(store, pair.word, pair.meaning, id);
    });
}

// A reader that may say, by calling readThrough, that it has read its whole file well before it hands
// on its first pair.
using ReadThroughFunction
    = std::function<ReadOutcome(const WordPairSink& sink, const std::function<void()>& readThrough)>;

// ImportWhileReading, for such a reader: once it has said so, a stop keeps the words inserted, which
// are then the file's first, in order.
WordFileImport ImportReadingThrough(CDatabase* db, const ReadThroughFunction& read, const std::atomic<bool>* stop)
{
    PairHandover handover(stop);
    std::thread reader([&] {
        handover.Finish(read([&handover](WordPair&& pair) { return handover.Put(std::move(pair)); },
            [&handover] { handover.ReadThrough(); }));
    });

    int tried = 0;
    int shortened = 0;
    int busyLeft = 0;
    QString firstBusyLeft;
    std::vector<qint64> ids;
    std::vector<WordPair> batch;
    bool stopped = false;
    while (!(stopped = StopRaised(stop)) && handover.Take(batch)) {
        for (const WordPair& pair : batch) {
            if ((stopped = StopRaised(stop)))
                break;
            // Once the file has stayed busy past the limit, the rest are counted, not tried.
            if (busyLeft > 0) {
                ++busyLeft;
                continue;
            }
            qint64 id = 0;
            const WriteOutcome outcome = AddPair(db, pair, &id);
            if (outcome == WriteOutcome::Busy) {
                busyLeft = 1;
                firstBusyLeft = pair.word;
                continue;
            }
            ++tried;
            if (outcome == WriteOutcome::Committed) {
                ids.push_back(id);
                shortened += pair.shortened ? 1 : 0;
            }
        }
    }
    if (stopped)
        handover.Abandon();
    reader.join();

    const ReadOutcome& outcome = handover.Outcome();
    WordFileImport import;
    import.problem = outcome.problem;
    import.line = outcome.line;
    import.detail = outcome.detail;
    if (!handover.ReadWhole()) {
        // Nothing of a file that was not read to its end well stays.
        if (!TakeBack(db, ids))
            import.added = static_cast<int>(ids.size());
        return import;
    }
    import.added = static_cast<int>(ids.size());
    import.skipped = outcome.skipped + tried - import.added;
    import.shortened = shortened;
    import.busyLeft = busyLeft;
    import.firstBusyLeft = firstBusyLeft;
    return import;
}

} // namespace

WordFileImport ImportWhileReading(
    CDatabase* db, const std::function<ReadOutcome(const WordPairSink&)>& read, const std::atomic<bool>* stop)
{
    return ImportReadingThrough(
        db, [&read](const WordPairSink& sink, const std::function<void()>&) { return read(sink); }, stop);
}

WordFileImport ImportKvtml(CDatabase* db, QIODevice& file, const std::atomic<bool>* stop)
{
    WordFileImport import = ImportWhileReading(
        db, [&file](const WordPairSink& sink) { return ReadKvtml(file, sink); }, stop);
    import.format = ImportFormat::Kvtml;
    return import;
}

WordFileImport ImportApkg(CDatabase* db, QIODevice& file, const std::atomic<bool>* stop)
{
    WordFileImport import = ImportReadingThrough(
        db,
        [&file, stop](const WordPairSink& sink, const std::function<void()>& readThrough) {
            return ReadApkg(file, sink, stop, ApkgLimits(), readThrough);
        },
        stop);
    import.format = ImportFormat::Apkg;
    return import;
}

WordFileImport ImportWordFile(
    CDatabase* db, const QByteArray& fileBytes, const QString& separator, const std::atomic<bool>* stop)
{
    WordFileImport import;
    switch (DetectImportFormat(fileBytes)) {
    case ImportFormat::Kvtml: {
        QBuffer buffer;
        buffer.setData(fileBytes);
        buffer.open(QIODevice::ReadOnly);
        return ImportKvtml(db, buffer, stop);
    }
    case ImportFormat::Apkg: {
        QBuffer buffer;
        buffer.setData(fileBytes);
        buffer.open(QIODevice::ReadOnly);
        return ImportApkg(db, buffer, stop);
    }
    case ImportFormat::TextExport:
        import = ImportWhileReading(
            db, [&fileBytes](const WordPairSink& sink) { return ReadTextExport(fileBytes, sink); }, stop);
        import.format = ImportFormat::TextExport;
        break;
    case ImportFormat::Csv: {
        const ImportCount count = ImportCsv(db, fileBytes, separator, stop);
        import.added = count.inserted;
        import.skipped = count.pairs - count.inserted - count.busyLeft;
        import.busyLeft = count.busyLeft;
        import.firstBusyLeft = count.firstBusyLeft;
        break;
    }
    }
    return import;
}

QString ImportMessage(const WordFileImport& import, const CTextTable& texts)
{
    switch (import.problem) {
    case ImportProblem::None: {
        // A CSV import says nothing when every line went in, and how many did not otherwise.
        QString summary;
        if (import.format != ImportFormat::Csv) {
            summary = texts[UiText::ImportSummary].arg(QString::number(import.added), QString::number(import.skipped));
            if (import.shortened > 0)
                summary += u'\n'
                    + texts[UiText::ImportShortened].arg(
                        QString::number(import.shortened), QString::number(kMaxWordText));
        } else if (import.skipped > 0) {
            summary = texts[UiText::ImportNotStored].arg(import.skipped);
        }
        if (import.busyLeft > 0) {
            if (!summary.isEmpty())
                summary += u'\n';
            summary += texts[UiText::ImportBusyLeft].arg(QString::number(import.busyLeft), import.firstBusyLeft);
        }
        return summary;
    }
    case ImportProblem::XmlNotWellFormed:
        return texts[UiText::ImportKvtmlDamaged].arg(import.line);
    case ImportProblem::NotKvtml2:
        return texts[UiText::ImportKvtmlVersion];
    case ImportProblem::NotUtf8Text:
        return texts[UiText::ImportNotUtf8].arg(import.line);
    case ImportProblem::UnknownSeparator:
        return texts[UiText::ImportUnknownSeparator].arg(QString::number(import.line), import.detail);
    case ImportProblem::UnclosedQuote:
        return texts[UiText::ImportUnclosedQuote].arg(import.line);
    case ImportProblem::PackageNotZip:
        return texts[UiText::ImportPackageNotZip];
    case ImportProblem::PackageNoCollection:
        return texts[UiText::ImportPackageNoCollection];
    case ImportProblem::PackageDamaged:
        return texts[UiText::ImportPackageDamaged];
    case ImportProblem::PackageTooLarge:
        return texts[UiText::ImportPackageTooLarge].arg(import.detail);
    case ImportProblem::PackageNotCollection:
        return texts[UiText::ImportPackageNotCollection];
    case ImportProblem::PackageUnsafePath:
        return texts[UiText::ImportPackageUnsafePath].arg(import.detail);
    case ImportProblem::PackageNoTempFile:
        return texts[UiText::ImportPackageNoTempFile];
    case ImportProblem::PackageUnsupported:
        return texts[UiText::ImportPackageUnsupported];
    case ImportProblem::PackageReaderMissing:
        return texts[UiText::ImportPackageReaderMissing].arg(import.detail);
    case ImportProblem::PackageNameNotUtf8:
        return texts[UiText::ImportPackageNameNotUtf8].arg(import.detail);
    case ImportProblem::ReadingStopped:
        return QString(); // only a closing program stops an import
    }
    return QString();
}
