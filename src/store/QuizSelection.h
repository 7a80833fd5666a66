#pragma once

#include "Database.h"

class CQuestionWindow;
class CTextTable;

// Draws up to three random words whose score is below the threshold (every word when the
// threshold is 0 or less) and puts the question into the window. Returns false, with UI text
// 41 or 40 in the question text, when nothing can be asked.
bool SelectQuestion(CDatabase* db, CQuestionWindow& window, int questionTextId, int threshold, const CTextTable& texts);
