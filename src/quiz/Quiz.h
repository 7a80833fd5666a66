#pragma once

#include "MemoryDraw.h"
#include "QuestionDraw.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Whose questions a quiz asks: the reminder's, which score the asked word in the word store, or
// the trainer's practice, which scores nothing.
enum class QuizPurpose { Reminder, Practice };

// How the reminder chooses its words: at random among those below the score threshold, by
// spaced repetition (SpacedDraw), or by each word's expected recall (MemoryDraw). The values are
// those of the LearningMode setting.
enum class LearningMode { ScoreThreshold = 0, SpacedRepetition = 1, ExpectedRecall = 2 };

// Which way a question goes: the word asked and meanings to choose from, the other way round, or
// either at random for each question. The values are those of the Direction setting.
enum class QuizDirection { WordToMeaning = 0, MeaningToWord = 1, Both = 2 };

// What a quiz window shows of a question: the asked text in the question field and the
// candidates on the answer buttons, by position (1 to 3 of them; the buttons beyond keep their
// captions).
struct QuizQuestion {
    QString asked;
    QStringList candidates;
    // Asked the other way round: a meaning is asked and the candidates are words.
    bool reversed = false;
    // The question's word in the vocabulary's language (the Word column of the asked row),
    // whichever side the question shows: the one text of a question that may be spoken (a
    // meaning never is). Asked the other way round, it is the answer sought, which must not be
    // said before the question has its verdict.
    QString word;
    // The locale the word is said in: its list's, or empty for the pronunciation setting's, which
    // is the language of the file's first list and of every list without a locale of its own.
    QString wordLocale;
};

// Why no question could be put up, or that one was.
enum class DrawOutcome {
    Asked,
    NoWords, // the word table holds no word (or cannot be read): UI text 40
    AllLearned, // every word has reached the threshold: UI text 41
};

enum class Verdict {
    Right,
    Wrong,
    Ignored, // the question had its verdict already
};

// One answer a quiz took, for whoever keeps account of answers.
struct QuizAnswer {
    QuizPurpose purpose;
    QString wordId; // the asked word's id as the store gave it
    int index; // the position answered
    int rightIndex;
    bool right;
};

class AnswerListener {
public:
    virtual ~AnswerListener() = default;
    // What the listener writes of an answer, to be done in the answer's own change of the word file
    // (with the reminder's score and progress, see SubmitChange): store calls on the connection it is
    // given, perhaps later and on the store's writer; empty for nothing. Asked first.
    virtual std::function<bool(CDatabase*)> AnswerWrites(const QuizAnswer& answer)
    {
        (void)answer;
        return {};
    }
    // Called for every answer the quiz takes (none for an ignored one), after the answer's change
    // has gone to the store.
    virtual void OnAnswer(const QuizAnswer& answer) { (void)answer; }
};

// The quiz of one window: it draws a question, takes an answer, scores it and says the verdict.
// The window shows what it says and passes the clicks on; it knows no control. The reminder
// window and every trainer own one each, used on the user-interface thread only; the draw and the
// score go through the word store's shared connection, which the caller passes in.
class Quiz {
public:
    // Seconds since 1 January 1970.
    using Clock = std::function<std::int64_t()>;
    // Tosses a coin: which way a question goes when both ways are asked (true: the other way round).
    using Coin = std::function<bool()>;

    // draw: nullptr for RandomDraw. clock: empty for the program's clock (lexrand::Now, which
    // tests may replace for the whole program).
    explicit Quiz(QuizPurpose purpose, std::unique_ptr<QuestionDraw> draw = nullptr, Clock clock = {});
    ~Quiz();
    Quiz(const Quiz&) = delete;
    Quiz& operator=(const Quiz&) = delete;

    // Draws a question among the words whose score is below the threshold (every word when it is
    // 0 or less), or as the draw of its learning mode chooses. Asked: m_result holds the candidates,
    // m_nRightIndex and m_strWordId the asked word, Question() what to show, the way the direction
    // says. Otherwise the earlier question stays as it was, but m_result, which then holds the row
    // of the word count.
    DrawOutcome SelectQuestion(CDatabase* db, int threshold);
    const QuizQuestion& Question() const { return m_question; }

    // Takes the answer at position index (0 to 2): Right when it is m_nRightIndex, else Wrong, and
    // m_bAnswered is set. Once a question has its verdict, answers are Ignored until ResetQuiz. A
    // reminder's answer moves the asked word's score by one, up or down, and then lets the draw
    // keep account (spaced repetition moves the word's box); practice scores nothing. What the
    // answer changes in the word file, the listener's writes included, is one change submitted to
    // the store (SubmitChange), named after the question's word: written at once, or by the store's
    // writer as soon as a busy file lets it; the verdict never waits for it.
    Verdict Answer(CDatabase* db, int index);
    // The next answer counts again (m_bAnswered cleared); the question itself stays.
    void ResetQuiz();

    // The draw that LearningMode names, for the questions from the next on; the draw stays (with
    // whatever it keeps) while the mode does not change.
    void SetLearningMode(LearningMode mode);
    LearningMode Mode() const { return m_mode; }
    // How the expected-recall mode chooses (new words a day, retention), from the next question on.
    void SetMemoryOptions(const MemoryOptions& options);
    // The way the next questions go; coin: empty for a random one of the quiz's own.
    void SetDirection(QuizDirection direction, Coin coin = {});
    QuizDirection Direction() const { return m_direction; }

    // The word lists the next questions are asked from (DrawRequest::lists); none: every word. With
    // lists, nothing to ask is NoWords when the chosen lists hold no word.
    void SetLists(std::optional<std::vector<qint64>> lists) { m_lists = std::move(lists); }
    const std::optional<std::vector<qint64>>& Lists() const { return m_lists; }

    QuizPurpose Purpose() const { return m_purpose; }
    // nullptr for none. The listener must outlive the quiz or be taken off first.
    void SetAnswerListener(AnswerListener* listener) { m_pListener = listener; }

    // The candidate rows (Word, Meaning, id), in the order drawn.
    ResultTable m_result;
    // Position of the asked word among the candidates; -1 before the first question.
    int m_nRightIndex = -1;
    // The asked word's id, as the store gave it.
    QString m_strWordId;
    // Set by a wrong answer: the right button stays enabled, and clicks on it are ignored.
    bool m_bAnswered = false;

private:
    const QuizPurpose m_purpose;
    // Shared with the answers' changes, which may run after the draw has been replaced.
    std::shared_ptr<QuestionDraw> m_pDraw;
    LearningMode m_mode = LearningMode::ScoreThreshold;
    MemoryOptions m_memoryOptions;
    QuizDirection m_direction = QuizDirection::WordToMeaning;
    Coin m_coin;
    Clock m_clock;
    QuizQuestion m_question;
    AnswerListener* m_pListener = nullptr;
    std::optional<std::vector<qint64>> m_lists;
    // The question has its verdict (right or wrong) until ResetQuiz.
    bool m_bDecided = false;
};
