#include "MemoryDraw.h"

#include "Boxes.h"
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

bool StartingStates(CDatabase* db, const fsrs::Model& model, double retention, std::int64_t now)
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
        ok = SeedMemoryFromBoxes(db, boxes, daysPerStability) && ok;
    ok = SeedMemoryFromScores(db, boxes, daysPerStability, now) && ok;
    return ok;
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

bool MemoryDraw::Prepare(CDatabase* db, std::int64_t now)
{
    if (!HasMemoryTables(db))
        return false;
    const double retention = std::clamp(m_options.retention, 0.5, 0.99);
    std::optional<MemoryModelRow> stored = MemoryModel(db);
    if (!stored)
        stored = MemoryModelRow { ParametersText(fsrs::kDefaultParameters), 0, 0, retention, false };
    if (stored->parameters != m_parameters) {
        m_model = fsrs::Model(ParseParameters(stored->parameters).value_or(fsrs::kDefaultParameters));
        m_parameters = stored->parameters;
    }
    if (!stored->seeded) {
        StartingStates(db, m_model, retention, now);
        stored->seeded = true;
        stored->retention = retention;
        SaveMemoryModel(db, *stored);
        m_bCaughtUp = true;
    } else if (!m_bCaughtUp) {
        ReplayLog(db, m_model, stored->retention, now);
        m_bCaughtUp = true;
    }
    if (std::abs(stored->retention - retention) > 1e-9) {
        RescheduleMemory(db, m_model.IntervalDays(1, retention));
        stored->retention = retention;
        SaveMemoryModel(db, *stored);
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

std::optional<qint64> MemoryDraw::AskedWord(CDatabase* db, std::int64_t now)
{
    // The words whose recall the model expects lowest: due ones from both ends of the due order.
    std::vector<MemoryRow> candidates = MemoryDueBy(db, now, kCandidates, true);
    const auto add = [&candidates](const std::vector<MemoryRow>& rows) {
        for (const MemoryRow& row : rows) {
            if (std::none_of(
                    candidates.begin(), candidates.end(), [&](const MemoryRow& r) { return r.wordId == row.wordId; }))
                candidates.push_back(row);
        }
    };
    add(MemoryDueBy(db, now, kCandidates, false));
    if (m_options.dueFirst) {
        if (const std::optional<qint64> due = BestGain(candidates, now))
            return due;
    }
    // A new word gains its whole recall at the horizon after a first meeting.
    const double newGain = m_model.Retrievability(m_options.horizonDays, m_model.InitialStability(fsrs::Grade::Again));
    const bool allowance = CountIntroducedSince(db, DayStart(now)) < m_options.newPerDay;
    if (allowance && m_options.dueFirst) {
        if (const std::optional<qint64> word = NextNewMemoryWord(db))
            return word;
    }
    // Then the words due next (early), against a new word, for a reminder that finds nothing due.
    add(MemoryDueAfter(db, now, kCandidates));
    double gain = -1e300;
    const std::optional<qint64> best = BestGain(candidates, now, &gain);
    if ((allowance || m_options.newWhenIdle) && (!best || newGain > gain)) {
        if (const std::optional<qint64> word = NextNewMemoryWord(db))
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
    if (!Prepare(db, request.now))
        return RandomDraw().Draw(db, request, rows, rightIndex);
    const std::optional<qint64> asked = AskedWord(db, request.now);
    if (!asked)
        return false;

    std::vector<qint64> order = WrongWords(db, *asked, 2);
    // The generator the other draws use: the position is a function of the second.
    lexrand::Seed(static_cast<std::uint32_t>(request.now));
    const int right = lexrand::Next() % static_cast<int>(order.size() + 1);
    order.insert(order.begin() + right, *asked);

    ResultTable read;
    if (!ReadWordRows(db, order, read))
        return false;
    // A word deleted since it was chosen is missing from the rows.
    const QString askedId = QString::number(*asked);
    const auto at = std::find_if(read.begin(), read.end(), [&](const ResultRow& row) { return row.last() == askedId; });
    if (at == read.end())
        return false;
    rightIndex = static_cast<int>(at - read.begin());
    m_nChoices = static_cast<int>(read.size());
    rows = std::move(read);
    return true;
}

void MemoryDraw::RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now)
{
    if (!HasMemoryTables(db))
        return;
    recall::Memory memory;
    if (const std::optional<MemoryRow> row = WordMemory(db, wordId))
        memory = ToMemory(*row);
    // A clock set back: the answer counts as given at the last one.
    const std::int64_t at = std::max(now, memory.reviewed);
    const fsrs::MemoryState next = recall::AfterAnswer(m_model, memory, at, right, m_nChoices);
    const double retention = std::clamp(m_options.retention, 0.5, 0.99);
    SaveWordMemory(db,
        { wordId, next.stability, next.difficulty, at, DueSecond(m_model, next, at, retention), right ? at : 0 }, now);
}
