#include "CAboutDlg.h"

#include "DialogTemplate.h"
#include "FramePlacement.h"
#include "platform/ShellOpen.h"
#include "resource.h"
#include "settings/Language.h"

CAboutDlg::CAboutDlg(const CTextTable& texts, QWidget* parent)
    : platform::CDialog(IDD_ABOUTBOX, parent)
    , m_texts(texts)
{
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    m_placement = std::make_unique<FramePlacement>(*this, FramePlacement::Where::Centre);
    m_placement->Place();
    SetWindowText(m_texts[UiText::AboutCaption]);
    SetDlgItemText(IDC_HOMEPAGE, m_texts[UiText::HomePagePrefix] + m_texts[UiText::HomePage]);
    return true;
}

void CAboutDlg::OnCommand(int id)
{
    if (id != IDC_HOMEPAGE) {
        platform::CDialog::OnCommand(id);
        return;
    }
    // The address comes from a language file that anybody can write: hand only a web address
    // to the desktop, never a file or program.
    const QString address = m_texts[UiText::HomePage];
    if (IsWebAddress(address))
        platform::ShellOpen(address);
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    platform::CDialog::showEvent(event);
    if (m_placement)
        m_placement->Shown();
}
