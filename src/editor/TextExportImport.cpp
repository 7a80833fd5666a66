#include "TextExportImport.h"

#include "ImportFormat.h"
#include "KvtmlImport.h"

#include <QStringDecoder>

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
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString ignored = decoder.decode(bytes);
    if (!decoder.hasError())
        return zero;
    // The error path only: find the line by decoding line after line.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        QStringDecoder line(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        ignored = line.decode(bytes.sliced(start, end - start));
        if (line.hasError())
            return zero >= 0 && zero < start ? zero : start;
        start = end;
    }
    return zero >= 0 ? zero : bytes.size();
}

// The separator a file without a "#separator" header uses: the first of these in its first card.
QChar GuessSeparator(QStringView text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QStringView line = end < 0 ? text : text.first(end);
    for (const char16_t candidate : { u'\t', u';', u',', u'|', u':' })
        if (line.contains(QChar(candidate)))
            return QChar(candidate);
    return QChar(u'\t');
}

// The first place of a text in html at or after a position, for positions that only grow: the last
// answer is kept while it still holds, so a field of many '<' without a '>' (or '&' without ';') is not
// searched to its end once for each of them.
class ForwardFind {
public:
    ForwardFind(QStringView html, QStringView what)
        : m_html(html)
        , m_what(what)
    {
    }
    qsizetype From(qsizetype from)
    {
        if (!m_searched || (m_at >= 0 && m_at < from)) {
            m_at = m_html.indexOf(m_what, from);
            m_searched = true;
        }
        return m_at;
    }

private:
    QStringView m_html;
    QStringView m_what;
    qsizetype m_at = -1;
    bool m_searched = false;
};

} // namespace

QString HtmlToText(QStringView html)
{
    if (!html.contains(u'<') && !html.contains(u'&'))
        return html.toString().simplified();
    QString text;
    text.reserve(html.size());
    ForwardFind commentEnd(html, u"-->"), tagEnd(html, u">"), entityEnd(html, u";");
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            if (html.sliced(i).startsWith(u"<!--")) {
                const qsizetype end = commentEnd.From(i + 4);
                i = end < 0 ? html.size() : end + 3;
                continue;
            }
            const qsizetype end = tagEnd.From(i + 1);
            if (end > i + 1 && html[i + 1] != u' ') {
                if (IsSpaceTag(html.sliced(i + 1, end - i - 1)))
                    text += u' ';
                i = end + 1;
                continue;
            }
        } else if (c == u'&') {
            const qsizetype end = entityEnd.From(i + 1);
            if (end > i + 1 && end - i <= kLongestEntity) {
                const int code = EntityCode(html.sliced(i + 1, end - i - 1));
                if (code >= 0) {
                    const char32_t character = static_cast<char32_t>(code);
                    if (character != U'\u00AD') // a soft hyphen only marks where a word may break
                        text += QString::fromUcs4(&character, 1);
                    i = end + 1;
                    continue;
                }
            }
        }
        text += c;
        ++i;
    }
    return text.simplified();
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
    const QString text = QString::fromUtf8(data);
    const QStringView all(text);

    // Headers: the '#' lines at the top.
    qsizetype pos = 0;
    qint64 line = 1;
    std::optional<QChar> separator;
    bool html = false;
    std::set<qsizetype> ignoredColumns;
    while (pos < all.size() && all[pos] == u'#') {
        qsizetype end = all.indexOf(u'\n', pos);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        QStringView header = all.sliced(pos + 1, (end < 0 ? all.size() : end) - pos - 1);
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
    const QChar sep = separator.value_or(GuessSeparator(all.sliced(pos)));

    // Cards: fields divided by the separator, quoted fields across line ends.
    std::vector<QString> fields;
    QString field;
    // Hands the card's pair on; false when the sink wants no more.
    const auto addCard = [&] {
        if (fields.size() == 1 && fields[0].isEmpty())
            return true; // an empty line
        QString word, meaning;
        int taken = 0;
        for (size_t column = 0; column < fields.size() && taken < 2; ++column) {
            if (ignoredColumns.count(static_cast<qsizetype>(column)))
                continue;
            (taken++ == 0 ? word : meaning) = html ? HtmlToText(fields[column]) : OneLineText(fields[column]);
        }
        if (!word.isEmpty() && !meaning.isEmpty())
            return sink({ std::move(word), std::move(meaning) });
        ++result.skipped;
        return true;
    };
    while (pos < all.size()) {
        fields.clear();
        bool cardEnded = false;
        while (!cardEnded) {
            field.clear();
            if (pos < all.size() && all[pos] == u'"') {
                const qint64 quoteLine = line;
                ++pos;
                for (;;) {
                    if (pos >= all.size()) {
                        result = ReadOutcome {};
                        result.problem = ImportProblem::UnclosedQuote;
                        result.line = quoteLine;
                        return result;
                    }
                    const QChar c = all[pos++];
                    if (c == u'"') {
                        if (pos < all.size() && all[pos] == u'"') {
                            field += u'"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    if (c == u'\n')
                        ++line;
                    field += c;
                }
            }
            // The rest of the field, after a closing quote as well, up to the separator or the line end.
            qsizetype end = pos;
            while (end < all.size() && all[end] != sep && all[end] != u'\n')
                ++end;
            field += all.sliced(pos, end - pos);
            pos = end;
            if (pos >= all.size() || all[pos] == u'\n') {
                if (field.endsWith(u'\r'))
                    field.chop(1);
                cardEnded = true;
                if (pos < all.size())
                    ++line;
            }
            ++pos;
            fields.push_back(field);
        }
        if (!addCard())
            break;
    }
    return result;
}

ParsedWords ParseTextExport(const QByteArray& bytes)
{
    return CollectPairs([&bytes](const WordPairSink& sink) { return ReadTextExport(bytes, sink); });
}
