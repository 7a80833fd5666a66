/*
 * Tells the kind of a word file from its content. The zip signature is looked for in the raw
 * bytes; the XML and header line checks share one decoded head, so a large file is not decoded
 * whole. What matches none of them is CSV.
 */
#include "ImportFormat.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

namespace {

QString DecodeHead(const QByteArray& bytes)
{
    // The smaller size keeps first() within a file shorter than the limit.
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), kImportHeadBytes));
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(head);
    }
    if (head.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(head.sliced(3));
    // Text in another code page may decode to replacement characters here, but the ASCII names the
    // checks look for survive.
    return QString::fromUtf8(head);
}

bool IsKvtml(QStringView head)
{
    const QStringView text = head.trimmed();
    if (!text.startsWith(u'<'))
        return false;
    constexpr QStringView kRoot = u"<kvtml";
    for (qsizetype at = text.indexOf(kRoot); at >= 0; at = text.indexOf(kRoot, at + 1)) {
        const qsizetype next = at + kRoot.size();
        // The name must end here: "<kvtml>" counts, "<kvtmlx>" does not and the search goes on.
        if (next < text.size() && (text[next].isSpace() || text[next] == u'>' || text[next] == u'/'))
            return true;
    }
    return false;
}

bool IsTextExport(const QString& head)
{
    if (!head.startsWith(u'#'))
        return false;
    const qsizetype end = head.indexOf(u'\n');
    const QStringView line = QStringView(head).first(end < 0 ? head.size() : end);
    const qsizetype colon = line.indexOf(u':');
    // For "#separator:tab" the colon is at 10, so the 9 characters after '#' are the name. A
    // missing colon (-1) and an empty name (1) both fail.
    return colon > 1 && IsTextExportHeader(line.sliced(1, colon - 1));
}

} // namespace

bool IsTextExportHeader(QStringView name)
{
    static constexpr QStringView kHeaders[] = { u"separator", u"html", u"tags", u"columns", u"notetype", u"deck",
        u"notetype column", u"deck column", u"tags column", u"guid column", u"if matches" };
    // Spaces around the name do not count, so "# Deck :" is a header too.
    const QStringView trimmed = name.trimmed();
    for (QStringView header : kHeaders)
        if (trimmed.compare(header, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ImportFormat DetectImportFormat(const QByteArray& bytes)
{
    // A zip archive begins with a file's local header, or an empty one with its directory's end.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return ImportFormat::Apkg;
    const QString head = DecodeHead(bytes);
    if (IsKvtml(head))
        return ImportFormat::Kvtml;
    if (IsTextExport(head))
        return ImportFormat::TextExport;
    return ImportFormat::Csv;
}
