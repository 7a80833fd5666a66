#pragma once

#include "platform/Dialog.h"
#include "settings/SettingsGroupBox.h"

#include <utility>
#include <vector>

class CTextTable;
class FurtherSettingsDlg;
class QComboBox;
class SettingsStore;

// The settings dialog: shows the five values stored in properties.ini and writes all five back when
// the user confirms, through the settings in memory, which then read the file again. It keeps no
// settings of its own.
// Its "More..." button opens the further settings (FurtherSettingsDlg), modal to it, which write
// their own keys when confirmed there, whatever becomes of this dialog.
class CPropertiesDlg : public platform::CDialog {
    Q_OBJECT

public:
    CPropertiesDlg(const CTextTable& texts, SettingsStore& settings, QWidget* parent = nullptr);
    ~CPropertiesDlg() override;

    // The groups the further settings show; FurtherSettingsGroups() unless a test says otherwise.
    void SetFurtherSettingsGroups(std::vector<SettingsGroupBuilder> groups) { m_furtherGroups = std::move(groups); }
    // The further-settings dialog while it is open, else nullptr.
    FurtherSettingsDlg* FurtherSettings() const { return m_pFurther; }

signals:
    // The further settings were confirmed and wrote at least one key.
    void furtherSettingsWritten();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void DoDataExchange();
    void OpenFurtherSettings();

    const CTextTable& m_texts;
    SettingsStore& m_settings;
    std::vector<SettingsGroupBuilder> m_furtherGroups;
    FurtherSettingsDlg* m_pFurther = nullptr;
    QComboBox* m_comboLang = nullptr;
    QComboBox* m_comboTimerMin = nullptr;
    QComboBox* m_comboTimerMax = nullptr;
    QComboBox* m_comboAutoClose = nullptr;
};
