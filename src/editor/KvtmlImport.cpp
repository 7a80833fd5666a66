#include "KvtmlImport.h"

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace {

// The text of the current element, child elements' texts included.
QString ReadText(QXmlStreamReader& xml)
{
    return OneLineText(xml.readElementText(QXmlStreamReader::IncludeChildElements));
}

// An ISO 8601 date and time; one that names no offset is taken as UTC: the file does not say
// where it was written, and so the same file gives the same times wherever it is imported.
std::optional<qint64> GradeDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    if (date.timeSpec() == Qt::LocalTime)
        date = QDateTime(date.date(), date.time(), QTimeZone::utc());
    return date.toSecsSinceEpoch();
}

// A learner's grade: the first <currentgrade> (a whole number) and the first <date> inside
// <grade>. None for level 0 (never practised), below, or without a number.
std::optional<LearnerGrade> ReadGrade(QXmlStreamReader& xml)
{
    std::optional<int> level;
    std::optional<qint64> date;
    bool dateSeen = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"currentgrade" && !level) {
            bool ok = false;
            const int number = ReadText(xml).toInt(&ok);
            if (ok)
                level = number;
        } else if (xml.name() == u"date" && !dateSeen) {
            dateSeen = true;
            date = GradeDate(ReadText(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!level || *level < 1)
        return std::nullopt;
    return LearnerGrade { *level, date };
}

struct Translation {
    QString text;
    QString comment;
    std::optional<LearnerGrade> grade;
};

// otherId: the translation a grade of this one is counted from; a grade that names another
// (fromid) is passed over.
Translation ReadTranslation(QXmlStreamReader& xml, QStringView otherId)
{
    Translation translation;
    bool commentSeen = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"text") {
            translation.text = ReadText(xml);
        } else if (xml.name() == u"comment" && !commentSeen) {
            commentSeen = true;
            translation.comment = ReadText(xml);
        } else if (xml.name() == u"grade" && !translation.grade) {
            const QStringView from = xml.attributes().value(QLatin1String("fromid")).trimmed();
            if (from.isEmpty() || from == otherId)
                translation.grade = ReadGrade(xml);
            else
                xml.skipCurrentElement();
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
            word = ReadTranslation(xml, u"1");
        else if (id == u"1")
            meaning = ReadTranslation(xml, u"0");
        else
            xml.skipCurrentElement();
    }
    if (meaning.text.isEmpty())
        meaning.text = word.comment;
    // The grade of asking for the meaning; else that of asking for the word.
    if (!word.text.isEmpty() && !meaning.text.isEmpty())
        return sink({ std::move(word.text), std::move(meaning.text), meaning.grade ? meaning.grade : word.grade });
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
