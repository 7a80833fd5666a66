#include "KvtmlImport.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

// The text of the current element, child elements' texts included.
QString ReadText(QXmlStreamReader& xml)
{
    return OneLineText(xml.readElementText(QXmlStreamReader::IncludeChildElements));
}

struct Translation {
    QString text;
    QString comment;
};

Translation ReadTranslation(QXmlStreamReader& xml)
{
    Translation translation;
    bool commentSeen = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"text") {
            translation.text = ReadText(xml);
        } else if (xml.name() == u"comment" && !commentSeen) {
            commentSeen = true;
            translation.comment = ReadText(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    return translation;
}

// Reads one entry and hands its pair on; false when the sink wants no more.
bool ReadEntry(QXmlStreamReader& xml, ReadOutcome& outcome, const WordPairSink& sink)
{
    Translation word, meaning;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"translation") {
            xml.skipCurrentElement();
            continue;
        }
        const QStringView id = xml.attributes().value(QLatin1String("id")).trimmed();
        if (id == u"0")
            word = ReadTranslation(xml);
        else if (id == u"1")
            meaning = ReadTranslation(xml);
        else
            xml.skipCurrentElement();
    }
    if (meaning.text.isEmpty())
        meaning.text = word.comment;
    if (!word.text.isEmpty() && !meaning.text.isEmpty())
        return sink({ std::move(word.text), std::move(meaning.text) });
    ++outcome.skipped;
    return true;
}

} // namespace

QString OneLineText(QStringView text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text.trimmed().toString();
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF after it gives the space
        line += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    return line.trimmed();
}

namespace {

ReadOutcome ReadDocument(QXmlStreamReader& xml, const WordPairSink& sink)
{
    ReadOutcome outcome;
    if (xml.readNextStartElement() && xml.name() == u"kvtml") {
        const QString version = xml.attributes().value(QLatin1String("version")).trimmed().toString();
        if (version != u"2" && !version.startsWith(QLatin1String("2."))) {
            outcome.problem = ImportProblem::NotKvtml2;
            return outcome;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != u"entries") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() != u"entry")
                    xml.skipCurrentElement();
                else if (!ReadEntry(xml, outcome, sink))
                    return outcome;
            }
        }
        // Whatever follows the root element must still be well-formed.
        while (!xml.atEnd())
            xml.readNext();
    } else if (!xml.hasError()) {
        xml.raiseError(QStringLiteral("not a kvtml document"));
    }
    if (xml.hasError()) {
        outcome = ReadOutcome {};
        outcome.problem = ImportProblem::XmlNotWellFormed;
        outcome.line = xml.lineNumber();
    }
    return outcome;
}

} // namespace

ReadOutcome ReadKvtml(QIODevice& file, const WordPairSink& sink)
{
    QXmlStreamReader xml(&file);
    return ReadDocument(xml, sink);
}


ParsedWords ParseKvtml(const QByteArray& bytes)
{
    // Through a device the reader decodes a few kilobytes at a time, which takes a third less time
    // than decoding the whole file at once, as it does when handed the bytes.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CollectPairs([&buffer](const WordPairSink& sink) { return ReadKvtml(buffer, sink); });
}
