#pragma once

#include "SettingsSchema.h"
#include "platform/ProfileFile.h"

#include <QObject>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// The settings of properties.ini in memory, for every reader of the running program: the file is
// read in one pass (Load), at start and after the user confirmed a settings dialog, and each key is
// then served from here by the schema's rules (what a missing key means, how its text reads, its
// range). Writing goes through the file's rules (SettingsService) and is followed by one reading
// of the file, so that what is held here is what the file says, also where a write failed.
// changed() says when what is held has changed.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    explicit SettingsStore(QObject* parent = nullptr);
    ~SettingsStore() override;

    // Reads the file again, each section asked for so far in one pass.
    void Load();

    // The key's text as the file holds it; empty when the file, the section or the key is missing.
    QString Stored(const SettingKey& key) const;
    // The key's text, or the setting's value for a missing key.
    QString Text(const TextSetting& setting) const;
    // The key's number (the setting's value for a missing key), held within its range.
    int Number(const NumberSetting& setting) const;
    // The key's time of day; invalid for a missing key or a text that is no time.
    QTime Time(const TimeSetting& setting) const;
    // The key's instant in Unix seconds; 0 for a missing key or a text that is none.
    qint64 Instant(const InstantSetting& setting) const;

    // Writes each key in the order given, its text as it stands (nothing is checked), then reads
    // the file again. Success is not reported.
    void Store(const std::vector<std::pair<SettingKey, QString>>& values);
    void Store(const SettingKey& key, const QString& text);

signals:
    // What is held has changed: after a Load or a Store that found other values in the file.
    void changed();

private:
    const platform::ProfileSection& Section(const char* name) const;

    // By section name as the schema writes it; a section is read the first time it is asked for.
    mutable std::map<QString, platform::ProfileSection> m_sections;
};
