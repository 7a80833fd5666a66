#pragma once

#include "SettingsSchema.h"

#include <QString>

// Reads and writes the keys of the settings schema in properties.ini, through CIniFile and so by
// its file rules (a value is at most 259 characters). Keeps no state; make one where it is needed.
class SettingsService {
public:
    // The key's text as the file holds it; empty when the file, the section or the key is missing.
    QString Stored(const SettingKey& key) const;
    // The key's text, or the setting's value for a missing key.
    QString Text(const TextSetting& setting) const;
    // The key's number by the wcstol rule, held within the setting's range; the setting's value
    // for a missing key.
    int Number(const NumberSetting& setting) const;

    // Writes the text as it stands (the settings dialog writes what its controls hold, unchecked).
    // Success is not reported.
    void Store(const SettingKey& key, const QString& text) const;
    // Writes the number in decimal.
    void Store(const NumberSetting& setting, int value) const;
};
