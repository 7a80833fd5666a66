#pragma once

#include "SettingsSchema.h"

#include <QGroupBox>
#include <QString>

#include <functional>
#include <vector>

class CDatabase;
class CTextTable;
class QCheckBox;
class QFormLayout;
class QSpinBox;

// One group of further settings: a titled box whose controls are bound to keys of the settings
// schema. Each control shows its key's value when it is added; WriteChanged() writes the keys
// whose controls the user changed, and only those, so that a key nobody touched stays out of the
// file and keeps meaning what the program does without it.
class SettingsGroupBox : public QGroupBox {
public:
    explicit SettingsGroupBox(const QString& title, QWidget* parent = nullptr);

    // A number in a spin box limited to the setting's range, after a label.
    QSpinBox* AddNumber(const NumberSetting& setting, const QString& label);
    // An on/off setting (0 off, anything else on, written as 0 or 1) as a check box.
    QCheckBox* AddFlag(const NumberSetting& setting, const QString& text);
    // Any other control, placed by the caller (Form()): value gives the text to store for what the
    // control shows now. Bind it once the control shows the stored value.
    void Bind(const SettingKey& key, std::function<QString()> value);
    // A control that stands for something else than a key (a file of the desktop's, say): apply is
    // called with value's text when that differs from the text it gave when bound. Writes no key.
    void BindApply(std::function<QString()> value, std::function<void(const QString&)> apply);
    QFormLayout* Form() const { return m_pForm; }

    // Writes each key whose control shows another value than it showed when bound, and applies
    // each other binding whose control does; true when any key was written.
    bool WriteChanged() const;

private:
    struct Binding {
        SettingKey key;
        std::function<QString()> value;
        QString shown;
        std::function<void(const QString&)> apply; // set: no key, this instead
    };

    QFormLayout* m_pForm;
    std::vector<Binding> m_bindings;
};

// Makes one group of the further-settings dialog, with the texts of the UI text table.
using SettingsGroupBuilder = std::function<SettingsGroupBox*(const CTextTable& texts, QWidget* parent)>;

// The groups of the further-settings dialog, in the order shown: one builder per concern, each
// kept in a file of its own (FurtherSettingsGroups.cpp lists them). db: the word file, for the
// lists the reminders ask from (no such group without it).
std::vector<SettingsGroupBuilder> FurtherSettingsGroups(CDatabase* db = nullptr);
