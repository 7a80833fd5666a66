/*
 * Hands each read and write of properties.ini to the platform's profile functions; the shorter
 * read is the longer one with an empty default.
 */
#include "IniFile.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

namespace {
// Counts the closing null as well, so 260 leaves 259 characters of a value.
constexpr int kValueChars = 260;
}

QString CIniFile::GetIniPath() const
{
    return platform::ProgramFilePath(QStringLiteral("properties.ini"));
}

QString CIniFile::ReadString(const QString& section, const QString& key) const
{
    return ReadString(section, key, QString());
}

QString CIniFile::ReadString(const QString& section, const QString& key, const QString& whenMissing) const
{
    return platform::GetPrivateProfileString(section, key, whenMissing, kValueChars, GetIniPath());
}

void CIniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    platform::WritePrivateProfileString(section, key, value, GetIniPath());
}
