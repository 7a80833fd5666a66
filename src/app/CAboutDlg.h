#pragma once

#include "platform/Dialog.h"

class CTextTable;

// The About box: name and version, and a button that opens the home page of UI text 44.
class CAboutDlg : public platform::CDialog {
public:
    explicit CAboutDlg(const CTextTable& texts, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    const CTextTable& m_texts;
};
