#pragma once

#include "SettingsGroupBox.h"

#include <QDialog>

#include <vector>

class CTextTable;
class QPushButton;

// The further settings, opened from the settings dialog's "More..." button: one group box per
// concern, built in plain Qt layouts scaled by dialog units, as the template dialogs are. OK
// writes the keys whose controls the user changed and nothing else, then ends with IDOK; Cancel,
// Esc and the close box write nothing and end with IDCANCEL.
class FurtherSettingsDlg : public QDialog {
public:
    FurtherSettingsDlg(const CTextTable& texts, const std::vector<SettingsGroupBuilder>& groups, QWidget* parent);
    ~FurtherSettingsDlg() override;

    const std::vector<SettingsGroupBox*>& Groups() const { return m_groups; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    // Whether OK wrote any key.
    bool Wrote() const { return m_bWrote; }

    void accept() override;
    void reject() override;

private:
    std::vector<SettingsGroupBox*> m_groups;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bWrote = false;
};
