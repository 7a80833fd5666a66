#pragma once

#include "ListDraw.h"
#include "QuestionDraw.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// Spaced repetition's draw, from the learner's progress (store/ProgressTable.h, quiz/Boxes.h):
//  - the asked word is the most overdue one: the earliest due time at or before now, among the
//    words in boxes 1 to 7; of several due at that same second, one at random;
//  - when none is due, a new word (box 0): the one with the lowest id, the first added;
//  - when there is none either, nothing is asked (the quiz then says UI text 41, or 40 when the
//    table holds no word);
//  - the wrong candidates are up to two other words of the draw's pool, which is every word not
//    learned (new, due or not yet due), taken at random: each from a random id, the first word of
//    the pool among the next 64 in id order, tried up to 8 times; where the pool is too thin for
//    that, from the boxed words due around a random time and the first new words;
//  - the asked word's position is the program's generator seeded with the second, modulo the number
//    of candidates, as in the other draw; the wrong ones fill the other positions in drawn order.
// The score threshold plays no part. A file without the progress tables (read-only, from an older
// run) is asked as RandomDraw asks it. Every step is a look-up in an index, so that a draw takes
// the same few milliseconds whatever the size of the vocabulary.
// Asked from chosen lists (quiz/ListDraw.h), the same rules hold among the chosen lists' words, each
// list's through its own indexes: the most overdue of them, else the new one with the lowest id;
// the wrong candidates from the asked word's list, then from the other chosen lists.
class SpacedDraw final : public QuestionDraw {
public:
    // The random choices (ties, wrong candidates) follow the seed; by default a random one.
    explicit SpacedDraw(std::uint64_t seed = std::random_device {}());

    bool Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex) override;
    // Moves the word to the box the box rule gives (NextBox).
    void RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now) override;

    // The id of the word the draw would ask at that second, if any (see above).
    std::optional<qint64> AskedWord(CDatabase* db, std::int64_t now);

private:
    bool DrawFromLists(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex);
    std::optional<ListedWord> AskedWordIn(CDatabase* db, const std::vector<qint64>& lists, std::int64_t now);
    std::optional<qint64> NewWordOf(CDatabase* db, qint64 list);
    std::vector<qint64> WrongWordsIn(CDatabase* db, qint64 list, std::vector<qint64>& taken, size_t count);
    std::optional<qint64> OverdueWord(CDatabase* db, std::int64_t now);
    std::optional<qint64> NewWord(CDatabase* db);
    std::vector<qint64> WrongWords(CDatabase* db, qint64 asked, size_t count);
    std::int64_t Uniform(std::int64_t low, std::int64_t high);

    std::mt19937_64 m_random;
};
