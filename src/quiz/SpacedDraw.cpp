#include "SpacedDraw.h"

#include "Boxes.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"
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
    if (request.lists)
        return DrawFromLists(db, request, rows, rightIndex);
    const std::optional<qint64> asked = AskedWord(db, request.now);
    if (!asked)
        return false;

    return ArrangeQuestion(db, *asked, WrongWords(db, *asked, 2), request.now, rows, rightIndex);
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

bool SpacedDraw::DrawFromLists(CDatabase* db, const DrawRequest& request, ResultTable& rows, int& rightIndex)
{
    const ListScope scope = ResolveLists(db, *request.lists);
    if (scope.everyWord) {
        DrawRequest plain = request;
        plain.lists.reset();
        return Draw(db, plain, rows, rightIndex);
    }
    std::optional<ListedWord> asked;
    // Every list chosen: the most overdue word of all is theirs, and the progress cursor holds.
    if (scope.everyList) {
        if (const std::optional<qint64> word = AskedWord(db, request.now))
            if (const std::optional<qint64> list = WordListOf(db, *word))
                asked = ListedWord { *word, *list };
    }
    if (!asked)
        asked = AskedWordIn(db, scope.lists, request.now);
    if (!asked)
        return false;

    std::vector<qint64> taken { asked->word };
    std::vector<qint64> wrong = WrongWordsIn(db, asked->list, taken, 2);
    if (wrong.size() < 2) {
        std::vector<qint64> others = scope.lists;
        std::erase(others, asked->list);
        std::shuffle(others.begin(), others.end(), m_random);
        for (size_t i = 0; i < others.size() && wrong.size() < 2; ++i)
            for (const qint64 id : WrongWordsIn(db, others[i], taken, 2 - wrong.size()))
                wrong.push_back(id);
    }
    return ArrangeQuestion(db, asked->word, std::move(wrong), request.now, rows, rightIndex);
}

std::optional<ListedWord> SpacedDraw::AskedWordIn(CDatabase* db, const std::vector<qint64>& lists, std::int64_t now)
{
    std::vector<std::pair<qint64, std::int64_t>> dues;
    for (const qint64 list : lists)
        if (const std::optional<std::int64_t> due = ListEarliestDue(db, list, now))
            dues.emplace_back(list, *due);
    if (!dues.empty()) {
        const std::int64_t due = std::min_element(dues.begin(), dues.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->second;
        // The words due at that second, list by list: the first and last id of each.
        std::vector<std::pair<qint64, std::pair<qint64, qint64>>> tied;
        for (const auto& [list, listDue] : dues)
            if (listDue == due)
                if (const auto ids = ListWordsDueAt(db, list, due))
                    tied.emplace_back(list, *ids);
        if (!tied.empty()) {
            ListedWord first { tied.front().second.first, tied.front().first };
            qint64 last = tied.front().second.second;
            for (const auto& [list, ids] : tied) {
                if (ids.first < first.word)
                    first = { ids.first, list };
                last = std::max(last, ids.second);
            }
            if (first.word == last)
                return first;
            // As without lists: a random id between the first and the last tied one, and the first
            // tied word at or after it, of whichever list.
            const qint64 from = Uniform(first.word, last);
            std::optional<ListedWord> at;
            for (const auto& [list, ids] : tied) {
                if (ids.second < from)
                    continue;
                if (const std::optional<qint64> word = ListWordDueAtFrom(db, list, due, from))
                    if (!at || *word < at->word)
                        at = ListedWord { *word, list };
            }
            return at ? at : first;
        }
    }
    std::optional<ListedWord> fresh;
    for (const qint64 list : lists)
        if (const std::optional<qint64> word = NewWordOf(db, list))
            if (!fresh || *word < fresh->word)
                fresh = ListedWord { *word, list };
    return fresh;
}

std::optional<qint64> SpacedDraw::NewWordOf(CDatabase* db, qint64 list)
{
    // The list's own cursor, kept as the progress cursor is: every word of the list below it has
    // left box 0. Raised as the progress cursor is, through the change queue (see NewWord).
    const auto raise = [db, list](qint64 id) {
        SubmitChange(db, std::nullopt, [list, id](CDatabase* store) { return RaiseListNewWordsFrom(store, list, id); });
    };
    const qint64 from = ListNewWordsFrom(db, list);
    if (const std::optional<qint64> word = ListNewWordFrom(db, list, from)) {
        if (*word > from)
            raise(*word);
        return word;
    }
    if (const auto ids = ListWordIdRange(db, list); ids && ids->second >= from)
        raise(ids->second + 1);
    return std::nullopt;
}

std::vector<qint64> SpacedDraw::WrongWordsIn(CDatabase* db, qint64 list, std::vector<qint64>& taken, size_t count)
{
    std::vector<qint64> chosen;
    const auto ids = ListWordIdRange(db, list);
    if (!ids || count == 0)
        return chosen;
    const auto free = [&](qint64 id) { return !Contains(taken, id) && !Contains(chosen, id); };

    // As WrongWords, within the list's words: probes from random ids, then the thin pool's way.
    for (int probe = 0; probe < kProbesPerCandidate * static_cast<int>(count) && chosen.size() < count; ++probe) {
        for (const auto& [id, box] : ListWordBoxesFrom(db, list, Uniform(ids->first, ids->second), kProbeWindow)) {
            if (box < kLearnedBox && free(id)) {
                chosen.push_back(id);
                break;
            }
        }
    }
    if (chosen.size() < count) {
        std::vector<qint64> gathered;
        if (const auto dues = ListDueRange(db, list)) {
            gathered = ListBoxedWordsDueFrom(db, list, Uniform(dues->first, dues->second), kGatherBoxed);
            if (gathered.size() < static_cast<size_t>(kGatherBoxed)) {
                for (const qint64 id : ListBoxedWordsDueFrom(db, list, dues->first, kGatherBoxed))
                    if (!Contains(gathered, id))
                        gathered.push_back(id);
            }
        }
        if (const std::optional<qint64> first = NewWordOf(db, list)) {
            for (const qint64 id : ListNewWordsIn(db, list, *first, *first + kNewWordSpan, kGatherNew))
                if (!Contains(gathered, id))
                    gathered.push_back(id);
        }
        std::erase_if(gathered, [&](qint64 id) { return !free(id); });
        std::shuffle(gathered.begin(), gathered.end(), m_random);
        for (size_t i = 0; i < gathered.size() && chosen.size() < count; ++i)
            chosen.push_back(gathered[i]);
    }
    taken.insert(taken.end(), chosen.begin(), chosen.end());
    return chosen;
}

std::int64_t SpacedDraw::Uniform(std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
}
