// The text export reader on any bytes: it never crashes, and what it gives is importable as it stands.

#include "FuzzSupport.h"
#include "editor/ImportFormat.h"
#include "editor/TextExportImport.h"

#include <cstdint>
#include <limits>

namespace {

// The most cards the file can hold: a card begins a line, which holds more than a CR, and the '#'
// lines at the top are headers. (A quoted field may take a card over several lines.)
EntryCount MostCards(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype cards = 0;
    bool headers = true;
    while (!bytes.isEmpty()) {
        const qsizetype lf = bytes.indexOf('\n');
        QByteArrayView line = lf < 0 ? bytes : bytes.first(lf);
        bytes = lf < 0 ? QByteArrayView() : bytes.sliced(lf + 1);
        if (headers && line.startsWith('#'))
            continue;
        headers = false;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            ++cards;
    }
    return { cards, false };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DetectImportFormat(bytes);
    const ParsedWords parsed = ParseTextExport(bytes);
    CheckParsedWords(parsed, MostCards(bytes));
    // Every refusal names the line it stopped at.
    FuzzCheck(parsed.problem == ImportProblem::None || parsed.line >= 1, "a refusal names its line");
    // A field read as HTML comes out as one line with single blanks.
    const QString text = HtmlToText(QString::fromUtf8(bytes));
    FuzzCheck(text == text.simplified(), "HTML field is one simplified line");
    // Cut as it is read, a field is the whole field cut, as HTML and as plain text.
    const qsizetype unlimited = std::numeric_limits<qsizetype>::max();
    CImportText wholeHtml(CImportText::Blanks::Collapse, unlimited), cutHtml(CImportText::Blanks::Collapse);
    AppendHtmlText(bytes, wholeHtml);
    AppendHtmlText(bytes, cutHtml);
    CheckCutAsWhole(wholeHtml, cutHtml);
    CImportText wholePlain(CImportText::Blanks::Keep, unlimited), cutPlain;
    wholePlain.AppendUtf8(bytes);
    cutPlain.AppendUtf8(bytes);
    CheckCutAsWhole(wholePlain, cutPlain);
    return 0;
}
