#include "CPlayDlg.h"

#include "app/QuizFace.h"
#include "resource.h"
#include "settings/Settings.h"
#include "settings/Language.h"

#include <QComboBox>

namespace {

// Every word may be asked, whatever its score.
constexpr int kNoThreshold = -1;

} // namespace

CPlayDlg::CPlayDlg(CLexibellDlg* pMainDlg)
    : CLexibellDlg(*pMainDlg, IDD_PLAY)
    , m_pMainDlg(pMainDlg)
{
}

CPlayDlg::~CPlayDlg() = default;

int CPlayDlg::GetAnswerButtonId(int index) const
{
    switch (index) {
    case 0:
        return IDC_PLAY_ANSWER1;
    case 1:
        return IDC_PLAY_ANSWER2;
    case 2:
        return IDC_PLAY_ANSWER3;
    default:
        return index;
    }
}

void CPlayDlg::ResetQuiz()
{
    m_quiz.ResetQuiz();
    EnableDlgItem(IDC_NEXT, false);
    Face()->EnableAnswerButtons(true);
    Face()->ResetAnswerFont();
}

bool CPlayDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    MakeFace(IDC_PLAY_QUESTION);

    SetDlgItemText(IDCANCEL, Texts()[UiText::Close]);
    SetDlgItemText(IDC_NEXT, Texts()[UiText::Next]);
    SetDlgItemText(IDC_PLAY_LIST_LABEL, Texts()[UiText::ListLabel]);
    SetWindowText(Texts()[UiText::Trainer]);
    if (auto* chooser = Item<QComboBox>(IDC_PLAY_LIST))
        connect(chooser, &QComboBox::activated, this, &CPlayDlg::OnListChosen);

    Face()->MakeFonts();

    m_quiz.m_bAnswered = false;
    ResetQuiz();
    PutUpQuestion();
    return true;
}

void CPlayDlg::OnCommand(int id)
{
    if (id == IDC_NEXT)
        OnNext();
    else
        CLexibellDlg::OnCommand(id);
}

void CPlayDlg::OnAnswer(int index)
{
    // Next comes alive with any click, also one that is ignored below.
    EnableDlgItem(IDC_NEXT, true);
    // A practice quiz scores nothing; the connection is the reminder window's all the same.
    const Verdict verdict = m_quiz.Answer(m_db, index);
    if (verdict != Verdict::Ignored)
        Face()->ShowVerdict(verdict, m_quiz.m_nRightIndex);
}

void CPlayDlg::OnNext()
{
    ResetQuiz();
    PutUpQuestion();
}

void CPlayDlg::ShowLists()
{
    auto* chooser = Item<QComboBox>(IDC_PLAY_LIST);
    // A list made, renamed or deleted meanwhile shows from the next question on.
    const bool changed = m_lists.SetLists(ListNames(m_db));
    if (!chooser || (!changed && chooser->count() > 0))
        return;
    chooser->clear();
    chooser->addItem(Texts()[UiText::AllLists]);
    for (const WordList& list : m_lists.Lists())
        chooser->addItem(list.name);
    chooser->setCurrentIndex(m_lists.Position());
}

void CPlayDlg::OnListChosen(int position)
{
    m_lists.Choose(position);
    ResetQuiz();
    PutUpQuestion();
}

void CPlayDlg::PutUpQuestion()
{
    // Practice asks the way the reminder does; which words it asks stays its own: those of the
    // list chosen here, every list's at first.
    ShowLists();
    m_quiz.SetLists(m_lists.DrawLists());
    m_quiz.SetDirection(static_cast<QuizDirection>(Record().m_nDirection));
    if (!Face()->ShowDraw(m_quiz.SelectQuestion(m_db, kNoThreshold), m_quiz.Question()))
        Face()->EnableAnswerButtons(false);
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
