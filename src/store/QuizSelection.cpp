#include "QuizSelection.h"

#include "QuestionWindow.h"
#include "Random.h"
#include "WordTable.h"

namespace {

// A candidate row holds Word, Meaning and id. A NULL value (only another program writes one)
// makes the row shorter, and then nobody can tell which value is missing: such a row shows
// empty texts and has no id, so an answer to it scores nothing.
struct Candidate {
    QString word;
    QString meaning;
    QString id;
};

Candidate ReadCandidate(const ResultRow& row)
{
    if (row.size() < 3)
        return {};
    return { row.at(0), row.at(1), row.at(2) };
}

} // namespace

bool SelectQuestion(CDatabase* db, CQuestionWindow& window, int questionTextId, int threshold,
    const QString& noWordsText, const QString& allLearnedText)
{
    if (!DrawQuestionRows(db, threshold, window.m_result)) {
        const int count = CountWords(window.m_result, db);
        window.SetDlgItemText(questionTextId, count != 0 ? allLearnedText : noWordsText);
        return false;
    }

    const int n = static_cast<int>(window.m_result.size());
    // The same generator as the reminder schedule: the position is a function of the second.
    window.m_nRightIndex = lexrand::DrawSeededWithTime() % n;

    for (int i = 0; i < n; ++i) {
        const Candidate candidate = ReadCandidate(window.m_result.at(i));
        window.SetDlgItemText(window.GetAnswerButtonId(i), candidate.meaning);
        if (i == window.m_nRightIndex)
            window.m_strWordId = candidate.id;
    }
    window.SetDlgItemText(questionTextId, ReadCandidate(window.m_result.at(window.m_nRightIndex)).word);
    return true;
}
