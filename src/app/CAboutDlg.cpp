#include "CAboutDlg.h"

#include "DialogTemplate.h"
#include "platform/ShellOpen.h"
#include "settings/Language.h"

namespace {
constexpr int kHomePageButton = 1038;
}

CAboutDlg::CAboutDlg(const CTextTable& texts, QWidget* parent)
    : platform::CDialog(IDD_ABOUTBOX, parent)
    , m_texts(texts)
{
}

bool CAboutDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    SetWindowText(m_texts[45]);
    SetDlgItemText(kHomePageButton, m_texts[43] + m_texts[44]);
    return true;
}

void CAboutDlg::OnCommand(int id)
{
    if (id != kHomePageButton) {
        platform::CDialog::OnCommand(id);
        return;
    }
    // The address comes from a language file that anybody can write: hand only a web address
    // to the desktop, never a file or program.
    const QString address = m_texts[44];
    if (IsWebAddress(address))
        platform::ShellOpen(address);
}
