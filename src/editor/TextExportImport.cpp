#include "TextExportImport.h"

#include "ImportFormat.h"
#include "ImportText.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace {

struct NamedEntity {
    QStringView name;
    char32_t code;
};

constexpr NamedEntity kEntities[] = { { u"amp", U'&' }, { u"lt", U'<' }, { u"gt", U'>' }, { u"quot", U'"' },
    { u"apos", U'\'' }, { u"nbsp", U'\u00A0' }, { u"shy", U'\u00AD' }, { u"ndash", U'\u2013' }, { u"mdash", U'\u2014' },
    { u"hellip", U'\u2026' }, { u"laquo", U'\u00AB' }, { u"raquo", U'\u00BB' }, { u"lsquo", U'\u2018' },
    { u"rsquo", U'\u2019' }, { u"ldquo", U'\u201C' }, { u"rdquo", U'\u201D' }, { u"bdquo", U'\u201E' },
    { u"middot", U'\u00B7' }, { u"bull", U'\u2022' }, { u"deg", U'\u00B0' }, { u"times", U'\u00D7' },
    { u"divide", U'\u00F7' }, { u"copy", U'\u00A9' }, { u"reg", U'\u00AE' }, { u"trade", U'\u2122' },
    { u"euro", U'\u20AC' }, { u"sect", U'\u00A7' } };

constexpr qsizetype kLongestEntity = 12; // "&#x10FFFF;" and the named ones fit

// The character of an entity "&...;" (name without '&' and ';'), or -1 when it is none.
int EntityCode(QStringView name)
{
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return -1;
        bool ok = false;
        const uint code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return -1;
        // Characters a text cannot hold read as the replacement character, as browsers do.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0xFFFD;
        return static_cast<int>(code);
    }
    for (const NamedEntity& entity : kEntities)
        if (entity.name == name)
            return static_cast<int>(entity.code);
    return -1;
}

bool IsSpaceTag(QStringView tag)
{
    // "br", "/div", "div class=x", "br/"
    QStringView name = tag.startsWith(u'/') ? tag.sliced(1) : tag;
    qsizetype end = 0;
    while (end < name.size() && name[end].isLetterOrNumber())
        ++end;
    name = name.first(end);
    return name.compare(u"br", Qt::CaseInsensitive) == 0 || name.compare(u"div", Qt::CaseInsensitive) == 0;
}

std::optional<QChar> NamedSeparator(QStringView value)
{
    // The character itself, a blank or a tab as well ("#separator: ").
    if (value.size() == 1 && QStringView(u"\t,;|: ").contains(value[0]))
        return value[0];
    static constexpr std::pair<QStringView, char16_t> kNames[] = { { u"tab", u'\t' }, { u"comma", u',' },
        { u"semicolon", u';' }, { u"pipe", u'|' }, { u"colon", u':' }, { u"space", u' ' } };
    const QStringView trimmed = value.trimmed();
    if (trimmed.size() == 1 && QStringView(u",;|:").contains(trimmed[0]))
        return trimmed[0];
    for (const auto& [name, separator] : kNames)
        if (trimmed.compare(name, Qt::CaseInsensitive) == 0)
            return QChar(separator);
    return std::nullopt;
}

// The number of the line (from 1) that holds byte offset at.
qint64 LineOfOffset(QByteArrayView bytes, qsizetype at)
{
    return bytes.first(at).count('\n') + 1;
}

// The offset of the first byte that is zero or not part of well-formed UTF-8, or -1.
qsizetype FirstNonTextByte(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype whole = Utf8WholeLength(bytes);
    if (whole == bytes.size())
        return zero;
    return zero >= 0 && zero < whole ? zero : whole;
}

// The separator a file without a "#separator" header uses: the first of these in its first card.
char GuessSeparator(QByteArrayView text)
{
    const qsizetype end = text.indexOf('\n');
    const QByteArrayView line = end < 0 ? text : text.first(end);
    for (const char candidate : { '\t', ';', ',', '|', ':' })
        if (line.contains(candidate))
            return candidate;
    return '\t';
}

// Finds c at or after from in text, remembering where it found it: a walk that asks again from a
// later place reads no byte twice, so a field full of '<' without a '>' takes linear time.
class NextByte {
public:
    NextByte(QByteArrayView text, char c)
        : m_text(text)
        , m_c(c)
    {
    }
    qsizetype From(qsizetype from)
    {
        if (m_at != -1 && m_at < from)
            m_at = m_text.indexOf(m_c, from);
        return m_at;
    }

private:
    QByteArrayView m_text;
    char m_c;
    qsizetype m_at = -2; // -2: not looked for yet; -1: none after the last place asked
};

// Hands the UTF-8 text of bytes to out; with doubled, each pair of quotes is one quote (the inside
// of a quoted field).
void AppendLiteral(QByteArrayView bytes, bool doubled, CImportText& out)
{
    if (!doubled) {
        out.AppendUtf8(bytes);
        return;
    }
    for (qsizetype quote; !bytes.isEmpty() && (quote = bytes.indexOf('"')) >= 0;) {
        out.AppendUtf8(bytes.first(quote + 1));
        bytes = bytes.sliced(std::min(quote + 2, bytes.size()));
    }
    out.AppendUtf8(bytes);
}

// The walk of HtmlToText over UTF-8 bytes. Its marks ('<', '>', '&', ';', "<!--", "-->") are ASCII, so
// they are found among the bytes; only the text between them is decoded, and the walk ends once out
// is cut. With doubled, the bytes are the inside of a quoted field, whose pairs of quotes are one
// quote: no mark is a quote, so they matter only in the text handed on.
void AppendHtml(QByteArrayView html, bool doubled, CImportText& out)
{
    NextByte closeTag(html, '>');
    qsizetype literal = 0; // start of the text not yet handed on
    qsizetype i = 0;
    const auto skipTo = [&](qsizetype end, char16_t replacement) {
        AppendLiteral(html.sliced(literal, i - literal), doubled, out);
        if (replacement)
            out.Append(QChar(replacement));
        i = end;
        literal = end;
    };
    while (i < html.size() && !out.IsCut()) {
        const char c = html[i];
        if (c == '<') {
            if (html.sliced(i).startsWith("<!--")) {
                const qsizetype end = html.indexOf("-->", i + 4);
                skipTo(end < 0 ? html.size() : end + 3, 0);
                continue;
            }
            const qsizetype end = closeTag.From(i + 1);
            if (end > i + 1 && html[i + 1] != ' ') {
                // Enough of the tag to tell its name: a name longer than "div" is no space tag.
                const QByteArrayView tag = html.sliced(i + 1, end - i - 1);
                const bool space = IsSpaceTag(QString::fromUtf8(tag.first(std::min<qsizetype>(tag.size(), 32))));
                skipTo(end + 1, space ? u' ' : 0);
                continue;
            }
        } else if (c == '&') {
            // A ';' farther than the longest entity ends none, nor does one after non-ASCII bytes.
            const QByteArrayView ahead = html.sliced(i + 1, std::min(kLongestEntity, html.size() - i - 1));
            const qsizetype semicolon = ahead.indexOf(';');
            if (semicolon > 0) {
                const int code = EntityCode(QString::fromUtf8(ahead.first(semicolon)));
                if (code >= 0) {
                    const char32_t character = static_cast<char32_t>(code);
                    skipTo(i + 1 + semicolon + 1, 0);
                    if (character != U'\u00AD') // a soft hyphen only marks where a word may break
                        out.Append(QString::fromUcs4(&character, 1));
                    continue;
                }
            }
        }
        ++i;
    }
    if (!out.IsCut())
        AppendLiteral(html.sliced(literal, i - literal), doubled, out);
}

} // namespace

void AppendHtmlText(QByteArrayView html, CImportText& out)
{
    AppendHtml(html, false, out);
}

QString HtmlToText(QStringView html)
{
    CImportText text(CImportText::Blanks::Collapse, std::numeric_limits<qsizetype>::max());
    AppendHtmlText(html.toUtf8(), text);
    return text.Text();
}

ReadOutcome ReadTextExport(const QByteArray& bytes, const WordPairSink& sink)
{
    ReadOutcome result;
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    if (const qsizetype bad = FirstNonTextByte(data); bad >= 0) {
        result.problem = ImportProblem::NotUtf8Text;
        result.line = LineOfOffset(data, bad);
        return result;
    }
    // The file is read as UTF-8 bytes: every mark of it (separators, quotes, line ends, '#') is
    // ASCII, and only the words and meanings taken are decoded, each up to the editor's limit.
    const qsizetype size = data.size();

    // Headers: the '#' lines at the top.
    qsizetype pos = 0;
    qint64 line = 1;
    std::optional<QChar> separator;
    bool html = false;
    std::set<qsizetype> ignoredColumns;
    while (pos < size && data[pos] == '#') {
        const qsizetype end = data.indexOf('\n', pos);
        const qsizetype next = end < 0 ? size : end + 1;
        const QString headerText = QString::fromUtf8(data.sliced(pos + 1, (end < 0 ? size : end) - pos - 1));
        QStringView header(headerText);
        if (header.endsWith(u'\r'))
            header.chop(1);
        const qsizetype colon = header.indexOf(u':');
        const QStringView name = colon < 0 ? header : header.first(colon).trimmed();
        const QStringView value = colon < 0 ? QStringView() : header.sliced(colon + 1);
        if (name.compare(u"separator", Qt::CaseInsensitive) == 0) {
            separator = NamedSeparator(value);
            if (!separator) {
                result.problem = ImportProblem::UnknownSeparator;
                result.line = line;
                result.detail = value.trimmed().left(20).toString();
                return result;
            }
        } else if (name.compare(u"html", Qt::CaseInsensitive) == 0) {
            html = value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (name.endsWith(u" column", Qt::CaseInsensitive) && IsTextExportHeader(name)) {
            bool ok = false;
            const qsizetype column = value.trimmed().toLongLong(&ok);
            if (ok && column >= 1)
                ignoredColumns.insert(column - 1);
        }
        pos = next;
        ++line;
    }
    const char sep = separator ? static_cast<char>(separator->unicode()) : GuessSeparator(data.sliced(pos));
    const CImportText::Blanks blanks = html ? CImportText::Blanks::Collapse : CImportText::Blanks::Keep;

    // Cards: fields divided by the separator, quoted fields across line ends. Only the word and the
    // meaning are read into texts; the other fields are passed over.
    while (pos < size) {
        CImportText word(blanks), meaning(blanks);
        int taken = 0;
        qsizetype column = 0;
        bool onlyAnEmptyField = true;
        for (bool cardEnded = false; !cardEnded; ++column) {
            QByteArrayView quoted; // the inside of a quoted field, its quotes still doubled
            bool doubled = false;
            if (pos < size && data[pos] == '"') {
                const qint64 quoteLine = line;
                const qsizetype start = ++pos;
                for (;;) {
                    if (pos >= size) {
                        result = ReadOutcome {};
                        result.problem = ImportProblem::UnclosedQuote;
                        result.line = quoteLine;
                        return result;
                    }
                    const char c = data[pos++];
                    if (c == '"') {
                        if (pos < size && data[pos] == '"') {
                            doubled = true;
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n')
                        ++line;
                }
                quoted = data.sliced(start, pos - 1 - start);
            }
            // The rest of the field, after a closing quote as well, up to the separator or the line end.
            qsizetype end = pos;
            while (end < size && data[end] != sep && data[end] != '\n')
                ++end;
            const QByteArrayView rest = data.sliced(pos, end - pos);
            pos = end;
            cardEnded = pos >= size || data[pos] == '\n';
            if (cardEnded && pos < size)
                ++line;
            ++pos;

            // A CR before the line end is not part of the field; as a text it would become a blank
            // and go, so it matters only to tell an empty line.
            const qsizetype length = quoted.size() + rest.size();
            const char last = !rest.isEmpty() ? rest.back() : !quoted.isEmpty() ? quoted.back() : '\0';
            const bool empty = length == 0 || (cardEnded && length == 1 && last == '\r');
            onlyAnEmptyField = column == 0 && empty;

            if (ignoredColumns.count(column) || taken >= 2)
                continue;
            CImportText& text = taken++ == 0 ? word : meaning;
            if (!html) {
                AppendLiteral(quoted, doubled, text);
                text.AppendUtf8(rest);
            } else if (rest.isEmpty()) {
                AppendHtml(quoted, doubled, text);
            } else if (quoted.isEmpty()) {
                AppendHtml(rest, false, text);
            } else {
                // Text after a closing quote belongs to the same field, and a tag may run across.
                QByteArray joined = quoted.toByteArray();
                if (doubled)
                    joined.replace("\"\"", "\"");
                joined.append(rest);
                AppendHtml(joined, false, text);
            }
        }
        if (onlyAnEmptyField && column == 1)
            continue; // an empty line
        const QString wordText = word.Text();
        const QString meaningText = meaning.Text();
        if (!wordText.isEmpty() && !meaningText.isEmpty()) {
            if (!sink({ wordText, meaningText, word.IsCut() || meaning.IsCut() }))
                break;
            continue;
        }
        ++result.skipped;
    }
    return result;
}

ParsedWords ParseTextExport(const QByteArray& bytes)
{
    return CollectPairs([&bytes](const WordPairSink& sink) { return ReadTextExport(bytes, sink); });
}
