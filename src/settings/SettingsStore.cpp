/*
 * Keeps whole sections of the settings file in memory and answers reads from them. Load reads the
 * sections again and emits changed when one differs; Store writes through SettingsService and then
 * loads, so memory follows the file.
 */
#include "SettingsStore.h"

#include "IniFile.h"
#include "SettingsService.h"

namespace {

// As the profile functions read a value: at most 259 characters.
constexpr int kValueChars = 260;

} // namespace

SettingsStore::SettingsStore(QObject* parent)
    : QObject(parent)
{
    // Entered empty so that the first Load has this section to read; until then its keys count as
    // missing.
    m_sections.emplace(QString::fromLatin1(settings::kProperties), platform::ProfileSection());
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Load()
{
    const QString file = CIniFile().GetIniPath();
    bool differs = false;
    for (auto& [name, section] : m_sections) {
        platform::ProfileSection read(name, file);
        // An equal section is left alone, so loading an unchanged file emits nothing.
        if (read == section)
            continue;
        section = std::move(read);
        differs = true;
    }
    // Emitted once, after the loop, so that a listener finds all the sections already renewed.
    if (differs)
        emit changed();
}

const platform::ProfileSection& SettingsStore::Section(const char* name) const
{
    const QString key = QString::fromLatin1(name);
    auto it = m_sections.find(key);
    // A section not held yet is read from the file on first use; from then on Load renews it too.
    if (it == m_sections.end())
        it = m_sections.emplace(key, platform::ProfileSection(key, CIniFile().GetIniPath())).first;
    return it->second;
}

QString SettingsStore::Stored(const SettingKey& key) const
{
    return Section(key.section).Value(QString::fromLatin1(key.name), QString(), kValueChars);
}

QString SettingsStore::Text(const TextSetting& setting) const
{
    return Section(setting.section)
        .Value(QString::fromLatin1(setting.name), QString::fromUtf16(setting.whenMissing), kValueChars);
}

int SettingsStore::Number(const NumberSetting& setting) const
{
    // A missing key reads as its value written out, which the number rule reads back as it is.
    return setting.Parse(
        Section(setting.section)
            .Value(QString::fromLatin1(setting.name), QString::number(setting.whenMissing), kValueChars));
}

QTime SettingsStore::Time(const TimeSetting& setting) const
{
    return setting.Parse(Text(setting));
}

qint64 SettingsStore::Instant(const InstantSetting& setting) const
{
    return setting.Parse(Text(setting));
}

void SettingsStore::Store(const std::vector<std::pair<SettingKey, QString>>& values)
{
    const SettingsService service;
    for (const auto& [key, text] : values)
        service.Store(key, text);
    // One load after all the writes: several values stored together give at most one changed
    // signal.
    Load();
}

void SettingsStore::Store(const SettingKey& key, const QString& text)
{
    Store({ { key, text } });
}
