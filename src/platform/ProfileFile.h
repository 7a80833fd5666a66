#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The private profile (INI) file functions the program relies on:
//  - lines end at LF; a CR right before it, or at the very end of the file, belongs to the line end;
//  - section and key names match without regard to case;
//  - a value is the text after the first "=", without leading and trailing blanks,
//    and without one pair of matching double or single quotes around it;
//  - a value longer than bufferChars - 1 characters is cut to that many;
//  - writing replaces a value in its line, appends a missing key at the end of its section,
//    a missing section at the end of the file, and creates a missing file (in an existing folder);
//  - a file that begins with the UTF-16LE byte-order mark is read and written as UTF-16LE (a stray
//    last byte, half a character, is ignored and not written back),
//    any other file in the 8-bit code page (CodePage.h); a new file is 8-bit.
// The file is opened, read or rewritten, and closed on every call. Only a regular file of at most
// kMaxProfileBytes is read (RegularFile.h); anything else reads as a missing file and is never
// written.

inline constexpr qint64 kMaxProfileBytes = 1 << 20;

QString GetPrivateProfileString(
    const QString& section, const QString& key, const QString& defaultValue, int bufferChars, const QString& file);

// Every entry of one section, read in one pass by the rules above: Value() gives what
// GetPrivateProfileString gives for a key, without reading the file again for each key.
class ProfileSection {
public:
    // No entries, as for a file without the section.
    ProfileSection() = default;
    ProfileSection(const QString& section, const QString& file);
    QString Value(const QString& key, const QString& defaultValue, int bufferChars) const;
    bool operator==(const ProfileSection& other) const { return m_values == other.m_values; }

private:
    QHash<QString, QString> m_values; // by case-folded key; the first entry of a key counts
};

// Returns whether the file was written. A write is refused (false, file untouched) for names or values
// with line breaks, a key that is empty, holds "=" or begins with "[", a section name with "]", and a
// file that is read-only or cannot be read. The file is replaced only by a complete new copy; new lines
// end as the file's lines do ("\r\n" in a new file).
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file);

} // namespace platform
