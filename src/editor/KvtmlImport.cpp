#include "KvtmlImport.h"

#include "ImportText.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Hands a KVTML file's bytes on to the XML reader and, in a UTF-8 document, stops before the
// first byte that is not UTF-8, remembering its line. The XML reader checks the encoding a block of
// a few kilobytes at a time and names the line where that block begins (line 1 in a small file),
// and it takes a sequence cut off by the end of the file without a word; stopped here, it ends
// before the damage, and the problem can name the line the bad byte is on.
class CUtf8Gate : public QIODevice {
public:
    explicit CUtf8Gate(QIODevice& source)
        : m_source(source)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_checked - m_handed + QIODevice::bytesAvailable(); }

    // The line of the first byte that is not UTF-8, once the reader has come to it; 0 while none.
    qint64 BadLine() const { return m_badLine; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        while (m_handed == m_checked && !m_bEnded)
            Fill();
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(maxSize, m_checked - m_handed));
        std::copy_n(m_pending.constData() + m_handed, n, data);
        m_handed += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kChunk = 64 * 1024;

    void Fill()
    {
        m_pending.remove(0, m_handed);
        m_checked -= m_handed;
        m_handed = 0;
        const qsizetype had = m_pending.size();
        m_pending.resize(had + kChunk);
        const qint64 got = m_source.read(m_pending.data() + had, kChunk);
        m_pending.resize(had + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        const bool sourceEnded = got <= 0;
        if (!m_bHeadSeen) {
            m_bHeadSeen = true;
            m_bCheck = IsUtf8Document(m_pending);
        }
        if (!m_bCheck) {
            m_checked = m_pending.size();
            m_bEnded = sourceEnded;
            return;
        }
        const QByteArrayView unchecked = QByteArrayView(m_pending).sliced(m_checked);
        bool incomplete = false;
        const qsizetype whole = Utf8WholeLength(unchecked, &incomplete);
        CountLines(unchecked.first(whole));
        m_checked += whole;
        if (whole < unchecked.size() && (!incomplete || sourceEnded)) {
            m_badLine = m_line;
            m_pending.truncate(m_checked);
            m_bEnded = true;
            return;
        }
        m_bEnded = sourceEnded;
    }

    // Lines end as the XML reader counts them: at LF, at CR, and at CR LF once.
    void CountLines(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            if (c == '\r')
                ++m_line;
            else if (c == '\n' && !m_bAfterCr)
                ++m_line;
            m_bAfterCr = c == '\r';
        }
    }

    // Does the XML reader read the document as UTF-8? As it decides: a byte-order mark or the way
    // '<' is written tells UTF-16 or UTF-32; otherwise the encoding the XML declaration names, UTF-8
    // when it names none. Anything else is left to the reader.
    static bool IsUtf8Document(QByteArrayView head)
    {
        const std::optional<QStringConverter::Encoding> encoding
            = QStringConverter::encodingForData(head, char16_t('<'));
        if (encoding && *encoding != QStringConverter::Utf8)
            return false;
        if (head.startsWith("\xEF\xBB\xBF"))
            head = head.sliced(3);
        if (!head.startsWith("<?xml"))
            return true;
        const qsizetype end = head.indexOf("?>");
        if (end < 0)
            return false;
        static const QRegularExpression declared(QStringLiteral("\\sencoding\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
        const QRegularExpressionMatch match = declared.match(QString::fromLatin1(head.first(end)));
        if (!match.hasMatch())
            return true;
        const QString name = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
        return QStringConverter::encodingForName(name.toLatin1().constData()) == QStringConverter::Utf8;
    }

    QIODevice& m_source;
    QByteArray m_pending; // read from the source
    qsizetype m_handed = 0; // of m_pending, the bytes handed on
    qsizetype m_checked = 0; // of m_pending, the bytes that may be handed on
    bool m_bHeadSeen = false;
    bool m_bCheck = false;
    bool m_bEnded = false;
    qint64 m_line = 1;
    bool m_bAfterCr = false;
    qint64 m_badLine = 0;
};

// The text of the current element, child elements' texts included, as it is stored. Each piece of
// text goes into the result as the XML reader gives it, so no text longer than the editor's limit
// is built.
CImportText ReadText(QXmlStreamReader& xml)
{
    CImportText text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text.Append(xml.text());
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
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
            const int number = ReadText(xml).Text().toInt(&ok);
            if (ok)
                level = number;
        } else if (xml.name() == u"date" && !dateSeen) {
            dateSeen = true;
            date = GradeDate(ReadText(xml).Text());
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!level || *level < 1)
        return std::nullopt;
    return LearnerGrade { *level, date };
}

struct Translation {
    CImportText text;
    CImportText comment;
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
    const QString wordText = word.text.Text();
    QString meaningText = meaning.text.Text();
    const CImportText& meaningSource = meaningText.isEmpty() ? word.comment : meaning.text;
    if (meaningText.isEmpty())
        meaningText = word.comment.Text();
    // The grade of asking for the meaning; else that of asking for the word.
    if (!wordText.isEmpty() && !meaningText.isEmpty())
        return sink({ wordText, meaningText, word.text.IsCut() || meaningSource.IsCut(),
            meaning.grade ? meaning.grade : word.grade });
    ++outcome.skipped;
    return true;
}

// The first <title> of <information>.
void ReadInformation(QXmlStreamReader& xml, WordFileHead& head)
{
    bool titleSeen = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"title" && !titleSeen) {
            titleSeen = true;
            head.title = ReadText(xml).Text();
        } else {
            xml.skipCurrentElement();
        }
    }
}

// The first <locale> of the identifiers of translation 0 (the words) and 1 (the meanings).
void ReadIdentifiers(QXmlStreamReader& xml, WordFileHead& head)
{
    bool wordSeen = false;
    bool meaningSeen = false;
    while (xml.readNextStartElement()) {
        const QStringView id = xml.attributes().value(QLatin1String("id")).trimmed();
        const bool word = id == u"0" && !wordSeen;
        const bool meaning = id == u"1" && !meaningSeen;
        if (xml.name() != u"identifier" || (!word && !meaning)) {
            xml.skipCurrentElement();
            continue;
        }
        (word ? wordSeen : meaningSeen) = true;
        bool localeSeen = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"locale" && !localeSeen) {
                localeSeen = true;
                (word ? head.wordLocale : head.meaningLocale) = ReadText(xml).Text();
            } else {
                xml.skipCurrentElement();
            }
        }
    }
}

ReadOutcome ReadDocument(QXmlStreamReader& xml, const WordPairSink& sink, const WordFileHeadSink& headSink)
{
    ReadOutcome outcome;
    WordFileHead head;
    bool headGiven = false;
    // The information and identifiers come before the entries in every file the format describes.
    const auto giveHead = [&] {
        if (!headGiven && headSink)
            headSink(std::move(head));
        headGiven = true;
    };
    if (xml.readNextStartElement() && xml.name() == u"kvtml") {
        const QString version = xml.attributes().value(QLatin1String("version")).trimmed().toString();
        if (version != u"2" && !version.startsWith(QLatin1String("2."))) {
            outcome.problem = ImportProblem::NotKvtml2;
            return outcome;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == u"information" && !headGiven) {
                ReadInformation(xml, head);
                continue;
            }
            if (xml.name() == u"identifiers" && !headGiven) {
                ReadIdentifiers(xml, head);
                continue;
            }
            if (xml.name() != u"entries") {
                xml.skipCurrentElement();
                continue;
            }
            giveHead();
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

ReadOutcome ReadKvtml(QIODevice& file, const WordPairSink& sink, const WordFileHeadSink& head)
{
    CUtf8Gate gate(file);
    QXmlStreamReader xml(&gate);
    bool stopped = false;
    ReadOutcome outcome = ReadDocument(
        xml,
        [&sink, &stopped](WordPair&& pair) {
            stopped = !sink(std::move(pair));
            return !stopped;
        },
        head);
    // Stopped before a byte that is not UTF-8, the reader either found its data ending there, or a
    // fault before it, which is the file's first.
    const qint64 badLine = gate.BadLine();
    const bool earlierFault = outcome.problem == ImportProblem::XmlNotWellFormed
        && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError;
    if (badLine > 0 && !stopped && outcome.problem != ImportProblem::NotKvtml2 && !earlierFault) {
        outcome = ReadOutcome {};
        outcome.problem = ImportProblem::NotUtf8Text;
        outcome.line = badLine;
    }
    return outcome;
}

ParsedWords ParseKvtml(const QByteArray& bytes)
{
    // Through a device the reader decodes a few kilobytes at a time, which takes a third less time
    // than decoding the whole file at once, as it does when handed the bytes.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CollectPairs(
        [&buffer](const WordPairSink& sink, const WordFileHeadSink& head) { return ReadKvtml(buffer, sink, head); });
}
