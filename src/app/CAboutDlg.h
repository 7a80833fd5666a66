#pragma once

#include "platform/Dialog.h"

#include <memory>

class CTextTable;
class FramePlacement;

// The About box: name and version, and a button that opens the home page of UI text 44.
class CAboutDlg : public platform::CDialog {
public:
    explicit CAboutDlg(const CTextTable& texts, QWidget* parent = nullptr);
    ~CAboutDlg() override;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;

private:
    const CTextTable& m_texts;
    // The box is centred by its frame, title bar included.
    std::unique_ptr<FramePlacement> m_placement;
};
