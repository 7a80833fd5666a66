#include "SpacedDraw.h"

#include "Boxes.h"
#include "store/ChangeQueue.h"
#include "store/ProgressTable.h"
#include "store/Random.h"

#include <algorithm>

namespace {

// A probe for a wrong candidate looks at this many words from a random id on, and a candidate is
// probed for this many times before the thin pool's way is taken.
constexpr int kProbeWindow = 64;
constexpr int kProbesPerCandidate = 8;
// The thin pool's way gathers this many boxed words and this many new words to choose from.
constexpr int kGatherBoxed = 32;
constexpr int kGatherNew = 4;
// The new words are looked for among this many ids from the first new one on, so that words with
// progress between them (from an import with grades) cost a bounded time.
constexpr qint64 kNewWordSpan = 1024;

bool Contains(const std::vector<qint64>& ids, qint64 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

SpacedDraw::SpacedDraw(std::uint64_t seed)
    : m_random(seed)
{
}

bool SpacedDraw::Draw(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    if (!HasProgressTable(db))
        return RandomDraw().Draw(db, request, rows, rightIndex);
    const std::optional<qint64> asked = AskedWord(db, request.now);
    if (!asked)
        return false;

    std::vector<qint64> order = WrongWords(db, *asked, 2);
    // The generator the other draw uses: the position is a function of the second.
    lexrand::Seed(static_cast<std::uint32_t>(request.now));
    const int right = lexrand::Next() % static_cast<int>(order.size() + 1);
    order.insert(order.begin() + right, *asked);

    ResultTable read;
    if (!ReadWordRows(db, order, read))
        return false;
    // A word deleted since it was chosen (by the editor's worker, say) is missing from the rows.
    const QString askedId = QString::number(*asked);
    const auto at = std::find_if(read.begin(), read.end(), [&](const ResultRow& row) { return row.last() == askedId; });
    if (at == read.end())
        return false;
    rightIndex = static_cast<int>(at - read.begin());
    rows = std::move(read);
    return true;
}

void SpacedDraw::RecordAnswer(CDatabase* db, qint64 wordId, bool right, std::int64_t now)
{
    const BoxStep step = NextBox(WordBox(db, wordId), right, now);
    SetWordProgress(db, wordId, step.box, step.due);
}

std::optional<qint64> SpacedDraw::AskedWord(CDatabase* db, std::int64_t now)
{
    if (const std::optional<qint64> overdue = OverdueWord(db, now))
        return overdue;
    return NewWord(db);
}

std::optional<qint64> SpacedDraw::OverdueWord(CDatabase* db, std::int64_t now)
{
    const std::optional<std::int64_t> due = EarliestDue(db, now);
    if (!due)
        return std::nullopt;
    const std::optional<std::pair<qint64, qint64>> tied = WordsDueAt(db, *due);
    if (!tied)
        return std::nullopt;
    if (tied->first == tied->second)
        return tied->first;
    // Ties come from imports, whose words lie next to each other: a random id between the first and
    // the last tied one, and the tied word at or after it.
    const std::optional<qint64> word = WordDueAtFrom(db, *due, Uniform(tied->first, tied->second));
    return word ? word : tied->first;
}

std::optional<qint64> SpacedDraw::NewWord(CDatabase* db)
{
    // The draw runs on the user-interface thread, which may not wait for a busy file; should the
    // cursor not be raised, the next search only looks a little longer.
    const auto raise = [db](qint64 id) {
        SubmitChange(db, std::nullopt, [id](CDatabase* store) { return RaiseNewWordsFrom(store, id); });
    };
    const qint64 from = NewWordsFrom(db);
    if (const std::optional<qint64> word = NewWordFrom(db, from)) {
        // Every word between the cursor and this one has left box 0: the next search starts here.
        if (*word > from)
            raise(*word);
        return word;
    }
    if (const auto ids = WordIdRange(db); ids && ids->second >= from)
        raise(ids->second + 1);
    return std::nullopt;
}

std::vector<qint64> SpacedDraw::WrongWords(CDatabase* db, qint64 asked, size_t count)
{
    std::vector<qint64> chosen;
    const auto ids = WordIdRange(db);
    if (!ids)
        return chosen;
    const auto free = [&](qint64 id) { return id != asked && !Contains(chosen, id); };

    for (int probe = 0; probe < kProbesPerCandidate * static_cast<int>(count) && chosen.size() < count; ++probe) {
        for (const auto& [id, box] : WordBoxesFrom(db, Uniform(ids->first, ids->second), kProbeWindow)) {
            if (box < kLearnedBox && free(id)) {
                chosen.push_back(id);
                break;
            }
        }
    }
    if (chosen.size() == count)
        return chosen;

    // A pool too thin for the probes: most words are learned. Its boxed words are in the due index
    // and its new words follow the cursor, so a few of each are gathered and chosen from.
    std::vector<qint64> gathered;
    if (const auto dues = DueRange(db)) {
        gathered = BoxedWordsDueFrom(db, Uniform(dues->first, dues->second), kGatherBoxed);
        if (gathered.size() < static_cast<size_t>(kGatherBoxed)) {
            for (const qint64 id : BoxedWordsDueFrom(db, dues->first, kGatherBoxed))
                if (!Contains(gathered, id))
                    gathered.push_back(id);
        }
    }
    if (const std::optional<qint64> first = NewWord(db)) {
        for (const qint64 id : NewWordsIn(db, *first, *first + kNewWordSpan, kGatherNew))
            if (!Contains(gathered, id))
                gathered.push_back(id);
    }
    std::erase_if(gathered, [&](qint64 id) { return !free(id); });
    std::shuffle(gathered.begin(), gathered.end(), m_random);
    for (size_t i = 0; i < gathered.size() && chosen.size() < count; ++i)
        chosen.push_back(gathered[i]);
    return chosen;
}

std::int64_t SpacedDraw::Uniform(std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
}
