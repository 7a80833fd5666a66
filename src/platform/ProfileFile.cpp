#include "ProfileFile.h"

#include "CodePage.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <cstring>

namespace platform {

namespace {

// One line of the file. Lines that a write does not touch go back out as the bytes they came in as,
// so a byte the code page cannot decode survives a write elsewhere in the file.
struct Line {
    QByteArray raw; // the line's bytes, without its line end
    QByteArray end; // "\r\n", "\n" or, for a last line without one, "\r" or nothing (in the file's encoding)
    QString text;
};

struct Document {
    bool utf16 = false; // begins with the UTF-16LE byte-order mark
    QList<Line> lines;

    QByteArray Encode(const QString& text) const
    {
        if (!utf16)
            return WideToAnsi(text);
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }

    QString Decode(const QByteArray& raw) const
    {
        if (!utf16)
            return AnsiToWide(raw);
        QString text(raw.size() / 2, Qt::Uninitialized);
        std::memcpy(text.data(), raw.constData(), static_cast<size_t>(text.size()) * 2);
        return text;
    }
};

constexpr char kBom[] = "\xFF\xFE";

Document Parse(QByteArray bytes)
{
    Document doc;
    doc.utf16 = bytes.startsWith(QByteArray(kBom, 2));
    // A stray last byte of a UTF-16 file is half a character: it is dropped, and a write leaves it out.
    // Kept, it would sit before the line end a write appends and shift every later line by one byte.
    if (doc.utf16 && bytes.size() % 2 != 0)
        bytes.chop(1);
    const qsizetype unit = doc.utf16 ? 2 : 1;
    const QByteArray lf = doc.utf16 ? QByteArray("\n\0", 2) : QByteArray("\n");
    const QByteArray cr = doc.utf16 ? QByteArray("\r\0", 2) : QByteArray("\r");
    auto isLf = [&](qsizetype at) {
        return at + unit <= bytes.size()
            && std::memcmp(bytes.constData() + at, lf.constData(), static_cast<size_t>(unit)) == 0;
    };

    qsizetype start = doc.utf16 ? 2 : 0;
    while (start < bytes.size()) {
        qsizetype lineEnd = start;
        while (lineEnd < bytes.size() && !isLf(lineEnd))
            lineEnd += unit;
        Line line;
        line.raw = bytes.mid(start, lineEnd - start);
        if (lineEnd < bytes.size())
            line.end = lf;
        // A CR before the LF, or at the very end of the file, is part of the line end, never of a value:
        // a line added after the last one must not turn a value's CR into a CR LF.
        if (line.raw.endsWith(cr)) {
            line.raw.chop(unit);
            line.end.prepend(cr);
        }
        line.text = doc.Decode(line.raw);
        doc.lines.append(line);
        start = lineEnd + unit;
    }
    // An editor may have put a UTF-8 byte-order mark before the first line.
    if (!doc.utf16 && !doc.lines.isEmpty() && doc.lines.first().text.startsWith(QChar(0xFEFF)))
        doc.lines.first().text.remove(0, 1);
    return doc;
}

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool SameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// "[name]" gives the section's name.
bool IsSectionLine(const QString& text, QString* name)
{
    const QString trimmed = TrimBlanks(text);
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u']');
    *name = TrimBlanks(QStringView(trimmed).mid(1, close < 0 ? -1 : close - 1));
    return true;
}

// "key=value" gives the key and the position of the "=".
bool IsEntryLine(const QString& text, QString* key, qsizetype* equals)
{
    *equals = text.indexOf(u'=');
    if (*equals < 0)
        return false;
    *key = TrimBlanks(QStringView(text).left(*equals));
    return true;
}

QString ValueOf(const QString& text, qsizetype equals)
{
    QString value = TrimBlanks(QStringView(text).mid(equals + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// Where a key is, or where it would go.
struct Place {
    int keyLine = -1; // the key's line
    qsizetype equals = 0; // its "=" in that line
    int insertAt = -1; // after the last non-blank line of the first matching section; -1 without one
};

Place Find(const Document& doc, const QString& section, const QString& key)
{
    Place place;
    bool inSection = false;
    bool inFirstSection = false; // only the first section of that name takes new keys
    for (int i = 0; i < doc.lines.size(); ++i) {
        const QString& text = doc.lines[i].text;
        QString name;
        if (IsSectionLine(text, &name)) {
            inSection = SameName(name, section);
            inFirstSection = inSection && place.insertAt < 0;
            if (inFirstSection)
                place.insertAt = i + 1;
            continue;
        }
        if (inSection && IsEntryLine(text, &name, &place.equals) && SameName(name, key)) {
            place.keyLine = i;
            return place;
        }
        if (inFirstSection && !TrimBlanks(text).isEmpty())
            place.insertAt = i + 1;
    }
    return place;
}

bool ReadFile(const QString& file, QByteArray* bytes)
{
    return ReadRegularFile(file, kMaxProfileBytes, bytes) == FileRead::Read;
}

QString CutToBuffer(QString text, int bufferChars)
{
    if (bufferChars <= 1)
        return QString();
    if (text.size() > bufferChars - 1) {
        text.truncate(bufferChars - 1);
        // Half a surrogate pair is no character.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

ProfileSection::ProfileSection(const QString& section, const QString& file)
{
    QByteArray bytes;
    if (!ReadFile(file, &bytes))
        return;
    const Document doc = Parse(bytes);
    const QString sectionName = TrimBlanks(section);
    bool inSection = false;
    for (const Line& line : doc.lines) {
        QString name;
        qsizetype equals = 0;
        if (IsSectionLine(line.text, &name))
            inSection = SameName(name, sectionName);
        else if (inSection && IsEntryLine(line.text, &name, &equals) && !m_values.contains(name.toCaseFolded()))
            m_values.insert(name.toCaseFolded(), ValueOf(line.text, equals));
    }
}

QString ProfileSection::Value(const QString& key, const QString& defaultValue, int bufferChars) const
{
    const auto it = m_values.constFind(TrimBlanks(key).toCaseFolded());
    return CutToBuffer(it == m_values.cend() ? defaultValue : *it, bufferChars);
}

QString GetPrivateProfileString(
    const QString& section, const QString& key, const QString& defaultValue, int bufferChars, const QString& file)
{
    return ProfileSection(section, file).Value(key, defaultValue, bufferChars);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    const QString sectionName = TrimBlanks(section);
    const QString keyName = TrimBlanks(key);
    // Names or values that would split into other lines, sections or keys would change more than this value.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || sectionName.contains(u']')
        || keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u'['))
        return false;

    const QFileInfo info(file);
    QByteArray bytes;
    if (info.exists()) {
        // Never replace a file we could not read, or one the user made read-only.
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isFile() || !info.isWritable() || !(info.permissions() & anyWrite) || !ReadFile(file, &bytes))
            return false;
    }
    Document doc = Parse(bytes);

    // New lines end like the file's lines do; a new file gets CR LF.
    const QByteArray lf = doc.utf16 ? QByteArray("\n\0", 2) : QByteArray("\n");
    QByteArray eol = doc.utf16 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
    for (const Line& line : doc.lines) {
        if (line.end.endsWith(lf)) {
            eol = line.end;
            break;
        }
    }
    auto insert = [&](int at, const QString& text) {
        // The last line gets a line end; a lone CR it ended with stays and takes an LF.
        if (at > 0 && !doc.lines[at - 1].end.endsWith(lf)) {
            QByteArray& end = doc.lines[at - 1].end;
            end = end.isEmpty() ? eol : end + lf;
        }
        doc.lines.insert(at, Line { doc.Encode(text), eol, text });
    };

    const Place place = Find(doc, sectionName, keyName);
    if (place.keyLine >= 0) {
        Line& line = doc.lines[place.keyLine];
        line.text = line.text.left(place.equals + 1) + value;
        line.raw = doc.Encode(line.text);
    } else if (place.insertAt >= 0) {
        insert(place.insertAt, keyName + u'=' + value);
    } else {
        insert(doc.lines.size(), u'[' + sectionName + u']');
        insert(doc.lines.size(), keyName + u'=' + value);
    }

    QByteArray out = doc.utf16 ? QByteArray(kBom, 2) : QByteArray();
    for (const Line& line : doc.lines)
        out += line.raw + line.end;

    // A new file replaces the old one only once it is complete; permissions carry over.
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    if (save.write(out) != out.size()) {
        save.cancelWriting();
        return false;
    }
    return save.commit();
}

} // namespace platform
