#include "CPlayDlg.h"

#include "settings/Language.h"
#include "store/QuizSelection.h"

#include <QContextMenuEvent>
#include <QPaintEvent>
#include <QShowEvent>

#include <array>

namespace {

constexpr int kCloseButton = IDCANCEL;
constexpr int kNextButton = 1021;
constexpr int kQuestionText = 1022;
constexpr std::array<int, 3> kAnswerButtons { 1023, 1024, 1004 };

constexpr int kCaptionText = 2;
constexpr int kCloseText = 9;
constexpr int kNextText = 10;

// Every word may be asked, whatever its score.
constexpr int kNoThreshold = -1;

} // namespace

CPlayDlg::CPlayDlg(CLexibellDlg* pMainDlg)
    : CLexibellDlg(pMainDlg->Texts(), nullptr, pMainDlg, IDD_PLAY)
    , m_pMainDlg(pMainDlg)
{
}

CPlayDlg::~CPlayDlg() = default;

int CPlayDlg::GetAnswerButtonId(int index) const
{
    if (index >= 0 && index < static_cast<int>(kAnswerButtons.size()))
        return kAnswerButtons[static_cast<size_t>(index)];
    return index;
}

void CPlayDlg::ResetQuiz()
{
    m_bAnswered = false;
    EnableDlgItem(kNextButton, false);
    EnableAnswerButtons(true);
    ResetAnswerFont();
}

bool CPlayDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();

    SetDlgItemText(kCloseButton, Texts()[kCloseText]);
    SetDlgItemText(kNextButton, Texts()[kNextText]);
    SetWindowText(Texts()[kCaptionText]);

    m_fontQuestion = MakeQuizFont(20, true);
    GetDlgItem(kQuestionText)->setFont(m_fontQuestion);
    m_fontAnswer = MakeQuizFont(14, false);
    for (int id : kAnswerButtons)
        GetDlgItem(id)->setFont(m_fontAnswer);

    m_bAnswered = false;
    ResetQuiz();
    PutUpQuestion();
    return true;
}

void CPlayDlg::OnCommand(int id)
{
    for (size_t i = 0; i < kAnswerButtons.size(); ++i) {
        if (id == kAnswerButtons[i]) {
            OnAnswer(static_cast<int>(i));
            return;
        }
    }
    if (id == kNextButton)
        OnNext();
    else
        platform::CDialog::OnCommand(id);
}

void CPlayDlg::OnAnswer(int index)
{
    // Next comes alive with any click, also one that is ignored below.
    EnableDlgItem(kNextButton, true);
    if (m_bAnswered)
        return;
    ShowVerdict(index, kQuestionText);
}

void CPlayDlg::OnNext()
{
    ResetQuiz();
    PutUpQuestion();
}

void CPlayDlg::PutUpQuestion()
{
    if (!SelectQuestion(m_pMainDlg->m_db, *this, kQuestionText, kNoThreshold, Texts()[UiText::NoWords],
            Texts()[UiText::AllLearned]))
        EnableAnswerButtons(false);
}

// Enter closes a trainer as Close does: either way the user has left the trainer, and a
// schedule left stopped would end the reminders until the next trainer or settings change.
void CPlayDlg::OnOK()
{
    Close(IDOK);
}

void CPlayDlg::OnCancel()
{
    Close(IDCANCEL);
}

void CPlayDlg::Close(int result)
{
    m_pMainDlg->StartReminderTimer();
    EndDialog(result);
    deleteLater();
}

void CPlayDlg::paintEvent(QPaintEvent* event)
{
    platform::CDialog::paintEvent(event);
}

void CPlayDlg::showEvent(QShowEvent* event)
{
    platform::CDialog::showEvent(event);
}

void CPlayDlg::contextMenuEvent(QContextMenuEvent* event)
{
    platform::CDialog::contextMenuEvent(event);
}
