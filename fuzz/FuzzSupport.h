#pragma once

#include "editor/ImportText.h"
#include "editor/ParsedWords.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Helpers shared by the fuzz targets. A failed check aborts, which both libFuzzer and the seed
// replay report as a fault, with the input that caused it.

inline void FuzzCheck(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The input taken apart front to back: a byte, then lines up to LF, then the rest. Past the end
// everything is empty, so every input is a valid one.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
    {
    }

    uint8_t Byte()
    {
        if (m_rest.isEmpty())
            return 0;
        const auto byte = static_cast<uint8_t>(m_rest.front());
        m_rest = m_rest.sliced(1);
        return byte;
    }

    QByteArrayView Line()
    {
        const qsizetype lf = m_rest.indexOf('\n');
        const QByteArrayView line = lf < 0 ? m_rest : m_rest.first(lf);
        m_rest = lf < 0 ? QByteArrayView() : m_rest.sliced(lf + 1);
        return line;
    }

    bool AtEnd() const { return m_rest.isEmpty(); }
    QByteArrayView Rest() const { return m_rest; }

private:
    QByteArrayView m_rest;
};

// A program folder of the fuzz run's own (in memory where /dev/shm exists), so no target touches
// the user's files; LEXIBELL_HOME points at it from the first call on.
inline const QTemporaryDir& FuzzHome()
{
    static const QTemporaryDir home = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/lexibell-fuzz-XXXXXX"));
    }();
    static const bool set = qputenv("LEXIBELL_HOME", home.path().toUtf8());
    FuzzCheck(home.isValid() && set, "temporary program folder");
    return home;
}

inline bool WriteWholeFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes.data(), bytes.size()) == bytes.size();
}

inline QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chooses the 8-bit code page ("UTF-8" or "CP1251"), choosing anew only when it changes.
inline void UseCodePage(const char* name)
{
    if (qgetenv("LEXIBELL_CODEPAGE") == name)
        return;
    qputenv("LEXIBELL_CODEPAGE", name);
    platform::ResetCodePage();
}

// The input size most targets take: longer inputs find nothing new and only slow a run down.
inline constexpr size_t kMaxFuzzInput = 64 * 1024;

// Chooses the 8-bit code page from bit 0 of the input's next byte (set: CP1251, else UTF-8), the
// first choice of the targets that read 8-bit text; true for UTF-8.
inline bool UseCodePageOf(FuzzInput& input)
{
    const bool utf8 = !(input.Byte() & 1);
    UseCodePage(utf8 ? "UTF-8" : "CP1251");
    return utf8;
}

// What a text becomes after a trip through the code page and back.
inline QString CodePageTrip(const QString& text)
{
    return platform::AnsiToWide(platform::WideToAnsi(text));
}

// How many entries (or cards) a file holds, counted apart from its reader: exactly, or only as many
// as it can hold at most.
struct EntryCount {
    qsizetype entries;
    bool exact;
};

// What a word-file reader gives is importable as it stands: nothing of a refused file, and
// otherwise words and meanings that are each one non-empty line without blanks at either end, no
// longer than the editor keeps, and never cut inside a surrogate pair. Every entry of the file gives a
// pair or counts as skipped, once, and nothing else counts.
inline void CheckParsedWords(const ParsedWords& parsed, EntryCount count)
{
    if (parsed.problem != ImportProblem::None) {
        FuzzCheck(parsed.pairs.empty() && parsed.skipped == 0, "a refused file gives no words");
        return;
    }
    const qsizetype accounted = static_cast<qsizetype>(parsed.pairs.size()) + parsed.skipped;
    FuzzCheck(count.exact ? accounted == count.entries : accounted <= count.entries,
        "pairs and skipped entries add up to the file's entries");
    const auto isOneTrimmedLine = [](const QString& text) {
        return !text.isEmpty() && !text.contains(u'\n') && !text.contains(u'\r') && text == text.trimmed();
    };
    const auto fits = [](const QString& text, bool shortened) {
        return text.size() <= kMaxWordText && !(shortened && text.back().isHighSurrogate());
    };
    for (const WordPair& pair : parsed.pairs) {
        FuzzCheck(
            isOneTrimmedLine(pair.word) && isOneTrimmedLine(pair.meaning), "word and meaning are one trimmed line");
        FuzzCheck(fits(pair.word, pair.shortened) && fits(pair.meaning, pair.shortened),
            "word and meaning fit the editor's limit, pairs whole");
        FuzzCheck(!pair.grade || pair.grade->level >= 1, "a learner's grade has a level of 1 or more");
    }
    // The head names a new list: one line of the editor's limit at most, as a word is.
    for (const QString& text : { parsed.head.title, parsed.head.wordLocale, parsed.head.meaningLocale })
        FuzzCheck((text.isEmpty() || isOneTrimmedLine(text)) && text.size() <= kMaxWordText,
            "the head's texts are one trimmed line within the limit");
}

// A whole text as it is stored once cut to the limit: CutText, and the blanks the cut leaves at its
// end dropped.
inline QString WholeTextCut(const QString& all)
{
    QString cut = CutText(all, kMaxWordText);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

// A text cut to the limit as it is read is the whole text cut to the limit (WholeTextCut); it says it
// was cut exactly when the whole is longer.
inline void CheckCutAsWhole(const CImportText& whole, const CImportText& cut)
{
    const QString all = whole.Text();
    FuzzCheck(cut.Text() == WholeTextCut(all), "a text cut as it is read is the whole text cut");
    FuzzCheck(cut.IsCut() == (all.size() > kMaxWordText), "a text says whether it was cut");
}
