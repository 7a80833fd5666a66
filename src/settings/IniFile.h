#pragma once

#include <QString>

// Reads and writes single values of properties.ini in the program folder. Keeps no state:
// every call works out the path anew and opens, reads or rewrites and closes the file.
class CIniFile {
public:
    QString GetIniPath() const;
    // The key's value (at most 259 characters), or the empty text when file, section or key is missing.
    QString ReadString(const QString& section, const QString& key) const;
    // The same, with whenMissing for a missing file, section or key; a key present with an empty
    // value reads as the empty text.
    QString ReadString(const QString& section, const QString& key, const QString& whenMissing) const;
    // Success is not reported.
    void WriteString(const QString& section, const QString& key, const QString& value) const;
};
