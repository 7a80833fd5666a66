#pragma once

#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// What a quiz asks of its draw for one question.
struct DrawRequest {
    DrawRequest() = default;
    // A constructor rather than an aggregate, so that a request made as { threshold, now } asks
    // every word without naming the lists.
    DrawRequest(int askedBelow, std::int64_t second, std::optional<std::vector<qint64>> fromLists = std::nullopt)
        : threshold(askedBelow)
        , now(second)
        , lists(std::move(fromLists))
    {
    }

    // Only words whose score is below it are asked; 0 or less asks every word.
    int threshold = 0;
    // Seconds since 1 January 1970, from the quiz's clock.
    std::int64_t now = 0;
    // The word lists asked from (their ids, store/ListTable.h); none: every word, as the word file
    // has always been asked. With lists, a question's wrong candidates come from its word's list,
    // and from the other lists asked only where that list has too few (see quiz/ListDraw.h).
    std::optional<std::vector<qint64>> lists;
};

// How the candidates of a question are chosen. A quiz holds one draw and asks it for every
// question; another way of choosing (the most overdue word first, say) is another draw.
class QuestionDraw {
public:
    virtual ~QuestionDraw() = default;

    // Reads 1 to 3 candidate rows (Word, Meaning, id, as the store gives them) into rows and sets
    // rightIndex to the position of the asked word among them. False when nothing can be asked;
    // rows may then hold anything and rightIndex is left alone.
    virtual bool Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex) = 0;

    // A reminder's answer to a word this draw asked, after its score has moved: a draw that keeps
    // account of its words' progress moves it here. The trainer's answers never come here. It runs
    // within the answer's change (see Quiz::Answer), perhaps later and on the store's writer, so it
    // may use nothing but the connection it is given.
    virtual void RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now)
    {
        (void)db, (void)wordId, (void)right, (void)now;
    }
    // RecordAnswer for the answer to the question just drawn, with what it needs of the draw taken
    // now: the answer's change may run later, on the store's writer, while the draw goes on to the
    // next question on this thread. The draw must outlive the function. By default RecordAnswer
    // itself, for a draw whose RecordAnswer reads nothing of the draw.
    virtual std::function<void(CDatabase*)> AnswerRecord(qint64 wordId, bool right, std::int64_t now)
    {
        return [this, wordId, right, now](CDatabase* db) { RecordAnswer(db, wordId, right, now); };
    }
};

// The program's draw: up to three random words below the threshold, in the order SQLite gives
// them; the asked one is at the first number the program's generator gives after seeding with
// the request's second, modulo the number of rows. Asked from lists, the asked word is one at
// random of theirs below the threshold and the others come from its list (DrawRandomFromLists).
class RandomDraw final : public QuestionDraw {
public:
    // The choices among lists follow the seed; by default a random one.
    explicit RandomDraw(std::uint64_t seed = std::random_device {}());

    bool Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex) override;

private:
    std::mt19937_64 m_random;
};
