#pragma once

#include "platform/Dialog.h"

class CTextTable;
class QComboBox;

// The settings dialog: shows the five values stored in properties.ini and writes all five
// back when the user confirms. It keeps no settings of its own; the caller rereads them.
class CPropertiesDlg : public platform::CDialog {
public:
    explicit CPropertiesDlg(const CTextTable& texts, QWidget* parent = nullptr);
    ~CPropertiesDlg() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void DoDataExchange();

    const CTextTable& m_texts;
    QComboBox* m_comboLang = nullptr;
    QComboBox* m_comboTimerMin = nullptr;
    QComboBox* m_comboTimerMax = nullptr;
    QComboBox* m_comboAutoClose = nullptr;
};
