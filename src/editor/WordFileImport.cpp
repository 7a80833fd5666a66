#include "WordFileImport.h"

#include "KvtmlImport.h"
#include "TextExportImport.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/WordTable.h"

ImportCount InsertWordPairs(CDatabase* db, const std::vector<WordPair>& pairs, const std::atomic<bool>* stop)
{
    ImportCount count;
    for (const WordPair& pair : pairs) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        ++count.pairs;
        if (AddWord(db, pair.word, pair.meaning))
            ++count.inserted;
    }
    return count;
}

WordFileImport ImportWordFile(
    CDatabase* db, const QByteArray& fileBytes, const QString& separator, const std::atomic<bool>* stop)
{
    WordFileImport import;
    import.format = DetectImportFormat(fileBytes);
    if (import.format == ImportFormat::Csv) {
        const ImportCount count = ImportCsv(db, fileBytes, separator, stop);
        import.added = count.inserted;
        import.skipped = count.pairs - count.inserted;
        return import;
    }
    ParsedWords parsed = import.format == ImportFormat::Kvtml ? ParseKvtml(fileBytes) : ParseTextExport(fileBytes);
    import.problem = parsed.problem;
    import.line = parsed.line;
    import.detail = parsed.detail;
    if (parsed.problem != ImportProblem::None)
        return import;
    const ImportCount count = InsertWordPairs(db, parsed.pairs, stop);
    import.added = count.inserted;
    import.skipped = parsed.skipped + count.pairs - count.inserted;
    return import;
}

QString ImportMessage(const WordFileImport& import, const CTextTable& texts)
{
    switch (import.problem) {
    case ImportProblem::None:
        if (import.format == ImportFormat::Csv)
            return QString();
        return texts[UiText::ImportSummary].arg(QString::number(import.added), QString::number(import.skipped));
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
    }
    return QString();
}
