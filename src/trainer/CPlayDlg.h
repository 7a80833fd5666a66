#pragma once

#include "app/CLexibellDlg.h"
#include "quiz/ListChoice.h"

// The trainer: a practice window that asks the reminder window's kind of question on demand,
// one after another, with every word of the list chosen below its controls (all lists at first)
// askable and no score kept. It borrows the reminder window's store connection and reminder
// times, and restarts its reminder timer on Close. Modeless; it deletes itself once it has closed.
class CPlayDlg : public CLexibellDlg {
public:
    explicit CPlayDlg(CLexibellDlg* pMainDlg);
    ~CPlayDlg() override;

    int GetAnswerButtonId(int index) const override;
    void ResetQuiz() override;

    CLexibellDlg* const m_pMainDlg;
    // The list asked from, as the chooser shows it.
    const ListChoice& Lists() const { return m_lists; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnAnswer(int index) override;

private:
    // The lists as the word file has them now, in the chooser.
    void ShowLists();
    void OnListChosen(int position);
    void PutUpQuestion();
    void OnNext();
    void Close(int result);

    ListChoice m_lists;
};
