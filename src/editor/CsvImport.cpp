/*
 * Turns the bytes of a text file into word and meaning pairs and stores them line by line.
 * Decoding comes first, then one walk over the lines that both the plain parser and the import use
 * through a callback. The import runs a separate change for each pair and reports back to the list
 * object after a commit, so a new list comes into being together with its first stored word.
 */
#include "CsvImport.h"

#include "EditorText.h"
#include "ParsedWords.h"
#include "platform/CodePage.h"
#include "store/ListTable.h"

#include <QStringDecoder>

namespace {

// The decoder drops the byte-order mark at the start.
QString DecodeUtf16(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return DecodeUtf16(bytes, QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return DecodeUtf16(bytes, QStringConverter::Utf16BE);
    return platform::AnsiToWide(bytes);
}

QString ImportSeparator(const QString& typed)
{
    // The text is not trimmed, so a blank or a tab typed as the separator stays one.
    const QString separator = CutText(typed, kMaxSeparator);
    return separator.isEmpty() ? QStringLiteral(",") : separator;
}

void ForEachCsvPair(QStringView text, QStringView separator,
    const std::function<void(QStringView word, QStringView meaning)>& pair, const std::atomic<bool>* stop)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (stop && *stop)
            return;
        qsizetype end = text.indexOf(u'\n', pos);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(pos, end - pos);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Move on before the line is judged: the continue below would otherwise read the same line
        // forever.
        pos = next;

        // An empty separator would be found at 0 in every line, so it counts as not found. With
        // "," the line "a,b,c" gives at = 1, hence the word "a" and the meaning "b,c".
        const qsizetype at = separator.isEmpty() ? -1 : line.indexOf(separator);
        if (at <= 0)
            continue;
        const QStringView meaning = line.sliced(at + separator.size());
        if (!meaning.isEmpty())
            pair(line.first(at), meaning);
    }
}

std::vector<WordPair> ParseCsv(QStringView text, QStringView separator)
{
    std::vector<WordPair> pairs;
    // The views point into text, so each pair is copied to outlive it.
    ForEachCsvPair(text, separator, [&](QStringView word, QStringView meaning) {
        pairs.push_back({ word.toString(), meaning.toString() });
    });
    return pairs;
}

ImportCount ImportCsv(CDatabase* db, const QByteArray& fileBytes, const QString& separator,
    const std::atomic<bool>* stop, const ImportTarget& target)
{
    const QString text = DecodeImportText(fileBytes);
    ImportCount count;
    ImportList list(target);
    ForEachCsvPair(
        text, separator,
        [&](QStringView word, QStringView meaning) {
            ++count.pairs;
            // After the first busy line this stays false, and later lines only raise the counter
            // below. With five pairs and the third one busy, pairs is 5, inserted 2 and busyLeft
            // 3.
            if (count.busyLeft == 0) {
                const QString added = word.toString();
                const auto change = [&](CDatabase* store) {
                    // The empty head offers no title or locale, so a new list takes its name from
                    // the target. Without a list id the change returns false and adds no word.
                    const std::optional<qint64> listId = list.Resolve(store, WordFileHead {});
                    return listId && AddWordToList(store, *listId, added, meaning.toString());
                };
                switch (RunChange(db, change)) {
                case WriteOutcome::Committed:
                    list.Committed();
                    ++count.inserted;
                    return;
                case WriteOutcome::Refused:
                    return;
                case WriteOutcome::Busy:
                    count.firstBusyLeft = added;
                    break;
                }
            }
            ++count.busyLeft;
        },
        stop);
    // Read only after the walk, because a new list has no id until a line has been committed.
    count.listId = list.Id();
    count.listName = list.Name();
    count.listMade = list.Made();
    return count;
}
