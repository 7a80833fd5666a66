#pragma once

#include "Database.h"

// What a window that asks quiz questions offers to the question selection:
// texts by control id, the answer button of each position, and the members of the question.
class CQuestionWindow {
public:
    virtual ~CQuestionWindow() = default;

    // Control id of the answer button at position 0, 1 or 2; any other value is returned unchanged.
    virtual int GetAnswerButtonId(int index) const = 0;
    virtual void SetDlgItemText(int id, const QString& text) = 0;

    ResultTable m_result;
    int m_nRightIndex = -1;
    QString m_strWordId;
};
