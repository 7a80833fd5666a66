// The profile file reader and writer on any file. Input: a mode byte (bit 0: the 8-bit code page is
// CP1251, else UTF-8), the section, the key and the value of one write (a line each, UTF-8), then the
// file's bytes. A write that reports success must read back, must leave every other entry as it was,
// and must change nothing when it is made again; a refused write must leave the file alone.

#include "FuzzSupport.h"

#include "platform/ProfileFile.h"

#include <QList>
#include <QPair>

namespace {

constexpr int kWholeValue = 1 << 20;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Names and values lose blanks and tabs around them, nothing else.
QString Trim(QString text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

// A value as a reader sees it: blanks around it dropped, then one pair of matching quotes.
QString AsRead(const QString& written)
{
    QString value = Trim(written);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The section and key names of the file's entry lines, found in a rough pass of our own, to look up before
// and after the write. A name the pass gets wrong only reads as missing both times.
QList<QPair<QString, QString>> EntryNames(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    else
        text = platform::AnsiToWide(bytes.constData(), bytes.size());
    QList<QPair<QString, QString>> names;
    QString section;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = Trim(line);
        if (trimmed.startsWith(u'['))
            section = Trim(trimmed.mid(1).section(u']', 0, 0));
        else if (line.contains(u'='))
            names.append({ section, Trim(line.section(u'=', 0, 0)) });
    }
    return names;
}

QString ReadValue(const QString& section, const QString& key, const QString& file)
{
    return platform::ProfileSection(section, file).Value(key, QStringLiteral("\x01missing"), kWholeValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    FuzzInput input(data, size);
    UseCodePageOf(input);
    // The profile functions take zero-terminated texts, so no name or value holds U+0000.
    QString section = QString::fromUtf8(input.Line()).remove(QChar(0));
    QString key = QString::fromUtf8(input.Line()).remove(QChar(0));
    QString value = QString::fromUtf8(input.Line()).remove(QChar(0));
    const QByteArray before = input.Rest().toByteArray();
    const bool utf16 = before.startsWith("\xFF\xFE");
    if (!utf16) {
        // An 8-bit file holds only what its code page can; a character it lacks is written as "?".
        section = CodePageTrip(section);
        key = CodePageTrip(key);
        value = CodePageTrip(value);
    }

    const QString file = FuzzHome().filePath(QStringLiteral("fuzz.ini"));
    FuzzCheck(WriteWholeFile(file, before), "writing the input file");

    const auto names = EntryNames(before);
    QList<QString> valuesBefore;
    for (const auto& [s, k] : names)
        valuesBefore.append(ReadValue(s, k, file));

    if (!platform::WritePrivateProfileString(section, key, value, file)) {
        FuzzCheck(ReadWholeFile(file) == before, "a refused write changed the file");
        return 0;
    }
    FuzzCheck(ReadValue(section, key, file) == AsRead(value), "the written value does not read back");
    const QString sectionName = Trim(section).toCaseFolded();
    const QString keyName = Trim(key).toCaseFolded();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].first.toCaseFolded() == sectionName && names[i].second.toCaseFolded() == keyName)
            continue;
        FuzzCheck(ReadValue(names[i].first, names[i].second, file) == valuesBefore[i], "another entry changed");
    }

    const QByteArray written = ReadWholeFile(file);
    FuzzCheck(written.startsWith("\xFF\xFE") == utf16, "the file changed its encoding");
    FuzzCheck(!utf16 || written.size() % 2 == 0, "a UTF-16 file with an odd number of bytes");
    FuzzCheck(platform::WritePrivateProfileString(section, key, value, file), "the same write again was refused");
    FuzzCheck(ReadWholeFile(file) == written, "the same write again changed the file");
    return 0;
}
