#include "Quiz.h"

#include "SpacedDraw.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"
#include "store/Random.h"
#include "store/WordTable.h"

#include <optional>
#include <random>
#include <utility>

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

// The pronunciation setting chooses the first list's language: it did so for every word before
// there were lists, and it is where that list's language is chosen.
QString SpokenLocale(CDatabase* db, const QString& wordId)
{
    const std::optional<qint64> id = ParseWordId(wordId);
    if (!id || WordListOf(db, *id).value_or(kImplicitListId) == kImplicitListId)
        return {};
    const std::optional<ListLocales> locales = WordListLocales(db, *id);
    return locales ? locales->word : QString();
}

} // namespace

Quiz::Quiz(QuizPurpose purpose, std::unique_ptr<QuestionDraw> draw, Clock clock)
    : m_purpose(purpose)
    , m_pDraw(draw ? std::move(draw) : std::make_unique<RandomDraw>())
    , m_clock(clock ? std::move(clock) : Clock(&lexrand::Now))
{
}

Quiz::~Quiz() = default;

void Quiz::SetLearningMode(LearningMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == LearningMode::SpacedRepetition)
        m_pDraw = std::make_unique<SpacedDraw>();
    else if (mode == LearningMode::ExpectedRecall)
        m_pDraw = std::make_unique<MemoryDraw>(m_memoryOptions);
    else
        m_pDraw = std::make_unique<RandomDraw>();
}

void Quiz::SetMemoryOptions(const MemoryOptions& options)
{
    m_memoryOptions = options;
    if (auto* draw = dynamic_cast<MemoryDraw*>(m_pDraw.get()))
        draw->SetOptions(options);
}

void Quiz::SetDirection(QuizDirection direction, Coin coin)
{
    m_direction = direction;
    if (coin) {
        m_coin = std::move(coin);
    } else if (!m_coin) {
        m_coin = [random = std::minstd_rand(std::random_device {}())]() mutable { return random() % 2 == 1; };
    }
}

DrawOutcome Quiz::SelectQuestion(CDatabase* db, int threshold)
{
    int rightIndex = -1;
    if (!m_pDraw->Draw(db, DrawRequest { threshold, m_clock(), m_lists }, m_result, rightIndex)) {
        // When the table cannot be read, the count is 0 as well: no words.
        const int words = m_lists ? CountListWords(m_result, db, *m_lists) : CountWords(m_result, db);
        return words != 0 ? DrawOutcome::AllLearned : DrawOutcome::NoWords;
    }

    m_nRightIndex = rightIndex;
    QuizQuestion question;
    question.reversed
        = m_direction == QuizDirection::MeaningToWord || (m_direction == QuizDirection::Both && m_coin && m_coin());
    for (int i = 0; i < m_result.size(); ++i) {
        const Candidate candidate = ReadCandidate(m_result.at(i));
        question.candidates << (question.reversed ? candidate.word : candidate.meaning);
        if (i == m_nRightIndex) {
            m_strWordId = candidate.id;
            question.asked = question.reversed ? candidate.meaning : candidate.word;
            question.word = candidate.word;
        }
    }
    question.wordLocale = SpokenLocale(db, m_strWordId);
    m_question = std::move(question);
    return DrawOutcome::Asked;
}

Verdict Quiz::Answer(CDatabase* db, int index)
{
    if (m_bAnswered || m_bDecided)
        return Verdict::Ignored;
    m_bDecided = true;
    const bool right = index == m_nRightIndex;
    // After a right answer every button is off; after a wrong one the right button stays on, and
    // the flag makes a click on it count for nothing.
    m_bAnswered = !right;
    const QuizAnswer answer { m_purpose, m_strWordId, index, m_nRightIndex, right };
    std::function<bool(CDatabase*)> listened = m_pListener ? m_pListener->AnswerWrites(answer) : nullptr;
    std::function<bool(CDatabase*)> change = listened;
    // The question holds the id as the store gave it; a text that is no whole number names no word.
    if (const std::optional<qint64> id = ParseWordId(m_strWordId); id && m_purpose == QuizPurpose::Reminder) {
        // Taken now: the answer's time, whenever the file lets it be written.
        const std::int64_t now = m_clock();
        // The draw's part taken now, since the draw goes on to the next question meanwhile; the draw
        // itself is held for as long as the change may run.
        change = [id = *id, right, draw = m_pDraw, record = m_pDraw->AnswerRecord(*id, right, now), listened](
                     CDatabase* store) {
            if (!(right ? ScoreRight(store, id) : ScoreWrong(store, id)))
                return false;
            // A file without the progress tables keeps the score alone.
            record(store);
            return !listened || listened(store);
        };
    }
    if (change)
        SubmitChange(db, ChangeName { ChangeName::Kind::Answer, m_question.word }, std::move(change));
    if (m_pListener)
        m_pListener->OnAnswer(answer);
    return right ? Verdict::Right : Verdict::Wrong;
}

void Quiz::ResetQuiz()
{
    m_bAnswered = false;
    m_bDecided = false;
}
