#pragma once

#include "QuestionDraw.h"

#include <cstdint>
#include <random>
#include <vector>

// What the draws share when a quiz asks from chosen word lists (DrawRequest::lists):
//  - only the words of the chosen lists are asked;
//  - a question's wrong candidates come from the list of its word, so that the buttons show
//    meanings in one language; only where that list has too few words of the draw's pool do the
//    missing ones come from the other chosen lists;
//  - the asked word's position is the program's generator seeded with the second, modulo the
//    number of candidates, as in every draw.

// The lists a draw may ask from, as the word file has them.
struct ListScope {
    // A file without the list tables, whose one list (kImplicitListId) was chosen: every word is
    // asked as without lists.
    bool everyWord = false;
    // The chosen lists the file has, each once, in id order.
    std::vector<qint64> lists;
    // They are every list the file has.
    bool everyList = false;
};
ListScope ResolveLists(CDatabase* db, const std::vector<qint64>& chosen);

// A word and the list it is in.
struct ListedWord {
    qint64 word = 0;
    qint64 list = 0;
};

// Up to count words of the lists whose score is below the threshold (any score when it is 0 or
// less), none of them in taken, each at random among those left; the words found join taken.
// Random ids within the lists' ranges of ids are looked up 64 at a time, a word counting only for
// a look-up in its own list's range, so that every word is as likely as any other. Where 8 rounds
// of look-ups find too few (most words at the threshold, or ids far apart), the rest are taken at
// random from all the lists' words, which reads them all.
std::vector<ListedWord> FindListedWords(CDatabase* db, const std::vector<qint64>& lists, int threshold, size_t count,
    std::vector<qint64>& taken, std::mt19937_64& random);

// RandomDraw asked from lists: the asked word at random among the chosen lists' words below the
// threshold, and up to two others from its list, then from the other chosen lists.
bool DrawRandomFromLists(
    CDatabase* db, const DrawRequest& request, std::mt19937_64& random, ResultTable& rows, int& rightIndex);

// Reads the question's rows: the asked word at the position the program's generator gives for the
// second, the wrong ones in the other places in their order. False when the asked word is gone.
bool ArrangeQuestion(
    CDatabase* db, qint64 asked, std::vector<qint64> wrong, std::int64_t now, ResultTable& rows, int& rightIndex);
