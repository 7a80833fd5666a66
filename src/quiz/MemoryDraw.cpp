#include "MemoryDraw.h"

#include "Boxes.h"
#include "ListDraw.h"
#include "store/AnswerTable.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"
#include "store/MemoryTable.h"
#include "store/ProgressTable.h"
#include "store/Random.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Candidates read from each end of the due index.
constexpr int kCandidates = 16;
// Of each of several chosen lists, at least this many.
constexpr int kListCandidates = 4;
// A probe for a wrong candidate: a random id, the first word at or after it.
constexpr int kProbes = 8;
// The log replayed for starting states: the latest answers, as many as the fit reads.
constexpr int kReplayedAnswers = 100000;

} // namespace

QString ParametersText(const fsrs::Parameters& w)
{
    QStringList numbers;
    for (const double value : w)
        numbers << QString::number(value, 'g', 17);
    return numbers.join(u' ');
}

std::optional<fsrs::Parameters> ParseParameters(const QString& text)
{
    const QStringList numbers = text.split(u' ', Qt::SkipEmptyParts);
    if (numbers.size() != static_cast<qsizetype>(fsrs::kParameterCount))
        return std::nullopt;
    fsrs::Parameters w {};
    for (size_t i = 0; i < fsrs::kParameterCount; ++i) {
        bool ok = false;
        w[i] = numbers[static_cast<qsizetype>(i)].toDouble(&ok);
        if (!ok || !std::isfinite(w[i]))
            return std::nullopt;
    }
    return w;
}

recall::Memory ToMemory(const MemoryRow& row)
{
    return { { row.stability, row.difficulty }, row.reviewed };
}

std::int64_t DueSecond(
    const fsrs::Model& model, const fsrs::MemoryState& state, std::int64_t reviewed, double retention)
{
    // Whole days, at least one, as the model's own scheduler gives them: the same day's reviews add
    // little stability, so a word is not due again before the next day.
    const double days = std::clamp(model.IntervalDays(state.stability, retention), 1.0, 1e7);
    return reviewed + static_cast<std::int64_t>(std::lround(days)) * 86400;
}

bool ReplayLog(CDatabase* db, const fsrs::Model& model, double retention, std::int64_t now)
{
    std::vector<MemoryRow> replayed;
    const std::vector<ReminderAnswer> answers = ReminderAnswers(db, now, kReplayedAnswers);
    for (size_t i = 0; i < answers.size();) {
        recall::Memory memory;
        std::int64_t rightAt = 0;
        const qint64 word = answers[i].wordId;
        for (; i < answers.size() && answers[i].wordId == word; ++i) {
            const std::int64_t at = std::max(answers[i].time, memory.reviewed);
            memory.state = recall::AfterAnswer(model, memory, at, answers[i].right);
            memory.reviewed = at;
            rightAt = answers[i].right ? at : 0;
        }
        replayed.push_back({ word, memory.state.stability, memory.state.difficulty, memory.reviewed,
            DueSecond(model, memory.state, memory.reviewed, retention), rightAt });
    }
    return UpsertReplayedMemory(db, replayed);
}

bool StartingStates(CDatabase* db, const fsrs::Model& model, double retention, std::int64_t now,
    std::optional<qint64> answersAfter, const StopAsked& stop)
{
    // 1. The log: each word's answers in time order, replayed.
    bool ok = ReplayLog(db, model, retention, now);

    // 2 and 3. Boxes and scores, by the boxes' intervals.
    BoxStates boxes;
    for (int b = 1; b <= 8; ++b) {
        const auto i = static_cast<size_t>(b);
        boxes.interval[i] = b <= kLastProgressBox ? BoxInterval(b) : 2 * BoxInterval(kLastProgressBox);
        boxes.stability[i]
            = std::max(fsrs::kMinStability, static_cast<double>(boxes.interval[i]) / recall::kSecondsPerDay);
        boxes.difficulty[i]
            = std::clamp(model.InitialDifficulty(b == 1 ? fsrs::Grade::Again : fsrs::Grade::Good), 1.0, 10.0);
    }
    boxes.interval[kLearnedBox] = 0; // a learned word's Due is the moment it was learned
    const double daysPerStability = model.IntervalDays(1, retention);
    if (HasProgressTable(db))
        ok = SeedMemoryFromBoxes(db, boxes, daysPerStability, stop) && ok;
    return SeedMemoryFromScores(db, boxes, daysPerStability, now, answersAfter, stop) && ok;
}

namespace {

// The answers logged after lastAnswer, each moved onto the state its word has by now (given before
// them or by them), and the starting states marked given, in one change: an answer committed before
// it is in the log it reads, and one committed after it finds the states given and moves its word
// itself (MemoryDraw::RecordAnswer).
bool FinishStartingStates(
    CDatabase* db, const fsrs::Model& model, double retention, qint64 lastAnswer, const MemoryModelRow& stored)
{
    return RunChange(db, [&](CDatabase* store) {
        for (const ReminderAnswer& answer : ReminderAnswersAfter(store, lastAnswer)) {
            recall::Memory memory;
            if (const std::optional<MemoryRow> row = WordMemory(store, answer.wordId)) {
                if (row->reviewed >= answer.time)
                    continue;
                memory = ToMemory(*row);
            }
            const fsrs::MemoryState next = recall::AfterAnswer(model, memory, answer.time, answer.right);
            SaveWordMemory(store,
                { answer.wordId, next.stability, next.difficulty, answer.time,
                    DueSecond(model, next, answer.time, retention), answer.right ? answer.time : 0 },
                answer.time);
        }
        MemoryModelRow seeded = stored;
        seeded.seeded = true;
        seeded.retention = retention;
        return SaveMemoryModel(store, seeded);
    }) == WriteOutcome::Committed;
}

} // namespace

bool MaintainMemory(CDatabase* db, std::int64_t now, double retention, bool replayLog, std::optional<qint64> lastAnswer,
    const StopAsked& stop)
{
    if (!HasMemoryTables(db))
        return false;
    retention = std::clamp(retention, 0.5, 0.99);
    const std::optional<MemoryModelRow> found = MemoryModel(db);
    const MemoryModelRow stored
        = found.value_or(MemoryModelRow { ParametersText(fsrs::kDefaultParameters), 0, 0, retention, false });
    const fsrs::Model model(ParseParameters(stored.parameters).value_or(fsrs::kDefaultParameters));
    if (!stored.seeded) {
        // Answers given from here on may or may not be in the log replayed: those after it are
        // moved on top of the states once they are given.
        const qint64 after = lastAnswer.value_or(LastAnswerId(db));
        StartingStates(db, model, retention, now, HasAnswerTable(db) ? std::optional(after) : std::nullopt, stop);
        // Stopped, they are given again next time: rows written stay, and none is written twice.
        return !(stop && stop()) && FinishStartingStates(db, model, retention, after, stored);
    }
    if (replayLog)
        ReplayLog(db, model, stored.retention, now);
    if (std::abs(stored.retention - retention) > 1e-9) {
        if (!RescheduleMemory(db, model.IntervalDays(1, retention), stop) && stop && stop())
            return true;
        MemoryModelRow rescheduled = stored;
        rescheduled.retention = retention;
        SaveMemoryModel(db, rescheduled);
    }
    return true;
}

MemoryDraw::MemoryDraw(MemoryOptions options, std::uint64_t seed)
    : m_options(std::move(options))
    , m_random(seed)
{
}

void MemoryDraw::SetOptions(MemoryOptions options)
{
    m_options = std::move(options);
}

std::int64_t MemoryDraw::DayStart(std::int64_t now) const
{
    if (m_options.dayStart)
        return m_options.dayStart(now);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(now);
    return local.date().startOfDay().toSecsSinceEpoch();
}

bool MemoryDraw::Prepare(CDatabase* db)
{
    if (!HasMemoryTables(db))
        return false;
    const std::optional<MemoryModelRow> stored = MemoryModel(db);
    if (!stored || !stored->seeded)
        return false;
    if (stored->parameters != m_parameters) {
        m_model = fsrs::Model(ParseParameters(stored->parameters).value_or(fsrs::kDefaultParameters));
        m_parameters = stored->parameters;
    }
    return true;
}

std::optional<qint64> MemoryDraw::BestGain(const std::vector<MemoryRow>& rows, std::int64_t now, double* gain) const
{
    const std::int64_t quick = now - static_cast<std::int64_t>(m_options.quickRepeatMinutes) * 60;
    const std::int64_t horizon = now + static_cast<std::int64_t>(m_options.horizonDays) * 86400;
    std::optional<qint64> best;
    double bestGain = -1e300;
    for (const MemoryRow& row : rows) {
        if (row.rightAt > quick && row.rightAt <= now)
            continue;
        const double expected = recall::ExpectedGain(m_model, ToMemory(row), now, horizon, m_nChoices,
            m_options.knownBonus ? std::clamp(m_options.retention, 0.5, 0.99) : 0, m_options.knownDays);
        if (expected > bestGain) {
            bestGain = expected;
            best = row.wordId;
        }
    }
    if (gain)
        *gain = bestGain;
    return best;
}

std::optional<qint64> MemoryDraw::NewWord(CDatabase* db, const std::vector<qint64>* lists)
{
    // The draw runs on the user-interface thread, which may not wait for a busy file; should a
    // cursor not be raised, the next search only looks a little longer.
    if (!lists) {
        const NewMemoryWord found = FindNewMemoryWord(db);
        if (found.raiseTo)
            SubmitChange(
                db, std::nullopt, [id = *found.raiseTo](CDatabase* store) { return RaiseMemoryNewFrom(store, id); });
        return found.word;
    }
    std::optional<qint64> word;
    for (const qint64 list : *lists) {
        const NewMemoryWord found = FindListNewMemoryWord(db, list);
        if (found.raiseTo)
            SubmitChange(db, std::nullopt,
                [list, id = *found.raiseTo](CDatabase* store) { return RaiseListMemoryNewFrom(store, list, id); });
        if (found.word && (!word || *found.word < *word))
            word = found.word;
    }
    return word;
}

bool MemoryDraw::Overrated(CDatabase* db) const
{
    const std::optional<MemoryCalibration> calibration = ReadMemoryCalibration(db);
    return calibration && calibration->answers >= kCalibrationAnswers
        && calibration->right < calibration->expected * (1 - m_options.overratedBy);
}

bool MemoryDraw::WithinReviewBudget(CDatabase* db, std::int64_t now, const std::vector<qint64>* lists) const
{
    const std::int64_t lastDay[] = { now - 86400, now + 1 };
    const std::vector<AnswerCounts> answered = CountAnswers(db, lastDay);
    const int pace = answered.empty() ? 0 : answered.front().right + answered.front().wrong;
    // Nothing answered in the last day says nothing of the pace.
    if (pace <= 0)
        return true;
    const int budget = static_cast<int>(std::ceil(m_options.reviewBudget * pace));
    std::int64_t due = 0;
    if (!lists)
        due = CountDueWithin(db, now + 86400, budget);
    else
        for (const qint64 list : *lists)
            if (due < budget)
                due += ListCountDueWithin(db, list, now + 86400, static_cast<int>(budget - due));
    return due < budget;
}

std::optional<qint64> MemoryDraw::AskedWord(CDatabase* db, std::int64_t now, const std::vector<qint64>* lists)
{
    std::vector<MemoryRow> candidates;
    const auto add = [&candidates](const std::vector<MemoryRow>& rows) {
        for (const MemoryRow& row : rows) {
            if (std::none_of(
                    candidates.begin(), candidates.end(), [&](const MemoryRow& r) { return r.wordId == row.wordId; }))
                candidates.push_back(row);
        }
    };
    // The words whose recall the model expects lowest: due ones from both ends of the due order. Of
    // several chosen lists, as many from each as make the number up, and a few at least.
    const int ofList = lists && !lists->empty() ? std::max(kListCandidates,
                           (kCandidates + static_cast<int>(lists->size()) - 1) / static_cast<int>(lists->size()))
                                                : kCandidates;
    const auto addDue = [&](bool earliestFirst) {
        if (!lists)
            add(MemoryDueBy(db, now, kCandidates, earliestFirst));
        else
            for (const qint64 list : *lists)
                add(ListMemoryDueBy(db, list, now, ofList, earliestFirst));
    };
    addDue(true);
    addDue(false);
    if (m_options.dueFirst) {
        if (const std::optional<qint64> due = BestGain(candidates, now))
            return due;
    }
    // A new word gains its whole recall at the horizon after a first meeting.
    const double newGain = m_model.Retrievability(m_options.horizonDays, m_model.InitialStability(fsrs::Grade::Again));
    bool allowance = CountIntroducedSince(db, DayStart(now)) < m_options.newPerDay;
    if (allowance && m_options.reviewBudget > 0 && Overrated(db))
        allowance = WithinReviewBudget(db, now, lists);
    if (allowance && m_options.dueFirst) {
        if (const std::optional<qint64> word = NewWord(db, lists))
            return word;
    }
    // Then the words due next (early), against a new word, for a reminder that finds nothing due.
    if (!lists)
        add(MemoryDueAfter(db, now, kCandidates));
    else
        for (const qint64 list : *lists)
            add(ListMemoryDueAfter(db, list, now, ofList));
    double gain = -1e300;
    const std::optional<qint64> best = BestGain(candidates, now, &gain);
    if ((allowance || m_options.newWhenIdle) && (!best || newGain > gain)) {
        if (const std::optional<qint64> word = NewWord(db, lists))
            return word;
    }
    return best;
}

std::vector<qint64> MemoryDraw::WrongWords(CDatabase* db, qint64 asked, size_t count)
{
    std::vector<qint64> chosen;
    const auto ids = WordIdRange(db);
    if (!ids)
        return chosen;
    for (int probe = 0; probe < kProbes * static_cast<int>(count) && chosen.size() < count; ++probe) {
        const qint64 from = std::uniform_int_distribution<qint64>(ids->first, ids->second)(m_random);
        for (const auto& [id, box] : WordBoxesFrom(db, from, static_cast<int>(count) + 1)) {
            (void)box;
            if (id != asked && std::find(chosen.begin(), chosen.end(), id) == chosen.end()) {
                chosen.push_back(id);
                break;
            }
        }
    }
    return chosen;
}

bool MemoryDraw::Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    // Until the memory has its starting states (a few seconds once per file, off this thread), the
    // reminder asks as the program always asked.
    if (!Prepare(db))
        return RandomDraw(m_random()).Draw(db, request, rows, rightIndex);
    if (request.lists)
        return DrawFromLists(db, request, rows, rightIndex);
    const std::optional<qint64> asked = AskedWord(db, request.now);
    if (!asked || !ArrangeQuestion(db, *asked, WrongWords(db, *asked, 2), request.now, rows, rightIndex))
        return false;
    m_nChoices = static_cast<int>(rows.size());
    return true;
}

bool MemoryDraw::DrawFromLists(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    const ListScope scope = ResolveLists(db, *request.lists);
    if (scope.everyWord) {
        DrawRequest plain = request;
        plain.lists.reset();
        return Draw(db, plain, rows, rightIndex);
    }
    // Every list chosen: the word of the whole vocabulary, by the indexes of every word.
    const bool byList = !scope.everyList;
    if (byList && !HasMemoryListTables(db))
        return RandomDraw(m_random()).Draw(db, request, rows, rightIndex);
    const std::optional<qint64> asked = AskedWord(db, request.now, byList ? &scope.lists : nullptr);
    if (!asked)
        return false;
    const std::optional<qint64> list = WordListOf(db, *asked);
    if (!list)
        return false;
    // Any word of its list, as without lists any word; then of the other chosen lists, only where
    // its own has too few.
    std::vector<qint64> taken { *asked };
    std::vector<qint64> wrong;
    for (const ListedWord& word : FindListedWords(db, { *list }, 0, 2, taken, m_random))
        wrong.push_back(word.word);
    if (wrong.size() < 2) {
        std::vector<qint64> others = scope.lists;
        std::erase(others, *list);
        for (const ListedWord& word : FindListedWords(db, others, 0, 2 - wrong.size(), taken, m_random))
            wrong.push_back(word.word);
    }
    if (!ArrangeQuestion(db, *asked, std::move(wrong), request.now, rows, rightIndex))
        return false;
    m_nChoices = static_cast<int>(rows.size());
    return true;
}

namespace {

void RecordMemoryAnswer(
    CDatabase* db, const fsrs::Model& model, double retention, int choices, qint64 wordId, bool right, std::int64_t now)
{
    // Before the starting states are given the answer stays in the log, from which their upkeep
    // moves the word once they are (MaintainMemory).
    if (!HasMemoryTables(db))
        return;
    if (const std::optional<MemoryModelRow> stored = MemoryModel(db); !stored || !stored->seeded)
        return;
    recall::Memory memory;
    if (const std::optional<MemoryRow> row = WordMemory(db, wordId))
        memory = ToMemory(*row);
    // A clock set back: the answer counts as given at the last one.
    const std::int64_t at = std::max(now, memory.reviewed);
    // How often the model expects a word met before to be answered right, against how often it is.
    if (memory.state.Known())
        AddToMemoryCalibration(db, right, recall::ChanceRight(recall::RecallAt(model, memory, at), choices));
    const fsrs::MemoryState next = recall::AfterAnswer(model, memory, at, right, choices);
    SaveWordMemory(db,
        { wordId, next.stability, next.difficulty, at, DueSecond(model, next, at, retention), right ? at : 0 }, now);
}

} // namespace

void MemoryDraw::RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now)
{
    RecordMemoryAnswer(db, m_model, std::clamp(m_options.retention, 0.5, 0.99), m_nChoices, wordId, right, now);
}

std::function<void(CDatabase*)> MemoryDraw::AnswerRecord(qint64 wordId, bool right, std::int64_t now)
{
    return [model = m_model, retention = std::clamp(m_options.retention, 0.5, 0.99), choices = m_nChoices, wordId,
               right, now](CDatabase* db) { RecordMemoryAnswer(db, model, retention, choices, wordId, right, now); };
}
