// The CSV import on any file: decoded, parsed and stored into an in-memory word table, then read back.
// Input: a mode byte (bit 0: the 8-bit code page is CP1251, else UTF-8), the separator as typed (one line,
// UTF-8), then the file's bytes.

#include "FuzzSupport.h"

#include "editor/CsvImport.h"
#include "store/WordBase.h"

#include <vector>

namespace {

CDatabase* WordTable()
{
    static CDatabase* const db = OpenDatabase(QStringLiteral(":memory:"), { QString::fromLatin1(kWordTableSchema) });
    FuzzCheck(db != nullptr, "opening the in-memory word table");
    return db;
}

// A stored text as the editor's search reads it back.
QString ReadBack(const QString& text)
{
    const QByteArray stored = platform::WideToAnsi(text);
    QString back;
    platform::AppendAnsiToWide(stored.constData(), stored.size(), back);
    return back;
}

// The pairs must be the importable lines, in order, each put together again from word, separator and meaning.
void CheckPairsAreTheLines(const QString& text, const QString& separator, const std::vector<WordPair>& pairs)
{
    size_t next = 0;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype at = line.indexOf(separator);
        if (at <= 0 || at + separator.size() == line.size())
            continue;
        FuzzCheck(next < pairs.size(), "an importable line was passed over");
        const WordPair& pair = pairs[next++];
        FuzzCheck(!pair.word.contains(separator), "the word holds the separator");
        FuzzCheck(pair.word + separator + pair.meaning == line, "a pair is not its line");
    }
    FuzzCheck(next == pairs.size(), "a pair that is no line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    FuzzInput input(data, size);
    UseCodePageOf(input);
    const QString separator = ImportSeparator(QString::fromUtf8(input.Line()));
    const QByteArray bytes = input.Rest().toByteArray();
    FuzzCheck(!separator.isEmpty() && separator.size() <= kMaxSeparator, "the separator");

    const QString text = DecodeImportText(bytes);
    const std::vector<WordPair> pairs = ParseCsv(text, separator);
    CheckPairsAreTheLines(text, separator, pairs);

    CDatabase* db = WordTable();
    FuzzCheck(ExecSql(db, QStringLiteral("DELETE FROM table_words")), "emptying the word table");
    const ImportCount count = ImportCsv(db, bytes, separator);
    FuzzCheck(count.pairs == static_cast<int>(pairs.size()), "the import found other pairs than the parser");
    FuzzCheck(count.inserted == count.pairs, "a pair was not stored");

    // Stored words come back as the code page carries them, read as the editor's search reads them.
    size_t row = 0;
    QueryRows(db, QStringLiteral("SELECT Word,Meaning,CountRight FROM table_words ORDER BY id"), 3,
        [&](ResultRowView values) {
            FuzzCheck(row < pairs.size(), "more rows than pairs");
            FuzzCheck(values.size() == 3, "a column came back NULL");
            FuzzCheck(values[0] == ReadBack(pairs[row].word), "the word came back changed");
            FuzzCheck(values[1] == ReadBack(pairs[row].meaning), "the meaning came back changed");
            FuzzCheck(values[2] == u"0", "a new word's score is not 0");
            ++row;
            return true;
        });
    FuzzCheck(row == pairs.size(), "fewer rows than pairs");
    return 0;
}
