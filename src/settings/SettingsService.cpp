/*
 * Reads and writes single settings directly in the file, with a new CIniFile for each call. The
 * schema's Latin-1 names become QStrings on the way, and Number passes its text through the
 * setting's own Parse.
 */
#include "SettingsService.h"

#include "IniFile.h"

namespace {

QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

QString SettingsService::Stored(const SettingKey& key) const
{
    return CIniFile().ReadString(Latin1(key.section), Latin1(key.name));
}

QString SettingsService::Text(const TextSetting& setting) const
{
    return CIniFile().ReadString(
        Latin1(setting.section), Latin1(setting.name), QString::fromUtf16(setting.whenMissing));
}

int SettingsService::Number(const NumberSetting& setting) const
{
    // A missing key reads as its value written out, which the number rule reads back as it is.
    const QString text
        = CIniFile().ReadString(Latin1(setting.section), Latin1(setting.name), QString::number(setting.whenMissing));
    // Parse also holds the number within the range: a LearningMode of "7" gives 2.
    return setting.Parse(text);
}

void SettingsService::Store(const SettingKey& key, const QString& text) const
{
    CIniFile().WriteString(Latin1(key.section), Latin1(key.name), text);
}

void SettingsService::Store(const NumberSetting& setting, int value) const
{
    // The QString argument selects the overload for a SettingKey, which does the writing.
    Store(setting, QString::number(value));
}
