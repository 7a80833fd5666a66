#pragma once

#include "Database.h"

class CQuestionWindow;

// Draws up to three random words whose score is below the threshold (every word when the
// threshold is 0 or less) and puts the question into the window. Returns false when nothing can
// be asked, with allLearnedText in the question text when the table holds words, else noWordsText.
bool SelectQuestion(CDatabase* db, CQuestionWindow& window, int questionTextId, int threshold,
    const QString& noWordsText, const QString& allLearnedText);
