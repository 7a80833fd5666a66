#include "ListDraw.h"

#include "store/ListTable.h"
#include "store/ProgressTable.h"
#include "store/Random.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kLookUpsPerRound = 64;
constexpr int kRounds = 8;

bool Contains(const std::vector<qint64>& ids, qint64 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A list's ids from low to high, width of them.
struct IdRange {
    qint64 list;
    qint64 low;
    std::uint64_t width;
};

} // namespace

ListScope ResolveLists(CDatabase* db, const std::vector<qint64>& chosen)
{
    ListScope scope;
    if (!HasListTables(db)) {
        scope.everyWord = db && Contains(chosen, kImplicitListId);
        return scope;
    }
    const std::vector<qint64> all = AllLists(db).value_or(std::vector<qint64> {});
    for (const qint64 list : all)
        if (Contains(chosen, list))
            scope.lists.push_back(list);
    scope.everyList = !all.empty() && scope.lists.size() == all.size();
    return scope;
}

std::vector<ListedWord> FindListedWords(CDatabase* db, const std::vector<qint64>& lists, int threshold, size_t count,
    std::vector<qint64>& taken, std::mt19937_64& random)
{
    std::vector<ListedWord> found;
    if (count == 0 || lists.empty())
        return found;
    std::vector<IdRange> ranges;
    std::uint64_t total = 0;
    // Widths far beyond any vocabulary (ids written by another program) are cut, so that the sum
    // stays within 64 bits for any number of lists; ids past the cut are found by the read of all.
    constexpr std::uint64_t kWidest = std::uint64_t { 1 } << 40;
    for (const qint64 list : lists) {
        if (const auto ids = ListWordIdRange(db, list)) {
            const std::uint64_t width
                = std::min(static_cast<std::uint64_t>(ids->second) - static_cast<std::uint64_t>(ids->first), kWidest)
                + 1;
            ranges.push_back({ list, ids->first, width });
            total += width;
        }
    }
    if (ranges.empty())
        return found;

    const auto take = [&](const ListedWord& word) {
        found.push_back(word);
        taken.push_back(word.word);
    };
    std::uniform_int_distribution<std::uint64_t> position(0, total - 1);
    for (int round = 0; round < kRounds && found.size() < count; ++round) {
        std::vector<ListedWord> lookUps;
        std::vector<qint64> ids;
        for (int i = 0; i < kLookUpsPerRound; ++i) {
            std::uint64_t at = position(random);
            size_t r = 0;
            while (at >= ranges[r].width)
                at -= ranges[r++].width;
            const qint64 id = static_cast<qint64>(static_cast<std::uint64_t>(ranges[r].low) + at);
            lookUps.push_back({ id, ranges[r].list });
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<ListedWord> hits;
        for (const auto& [word, list] : ListedWordsAmong(db, ids, lists, threshold)) {
            // Counted only when looked up in its own list's range: a word of another list found
            // there would make the words after long runs of another list's ids likelier.
            const bool own = std::any_of(lookUps.begin(), lookUps.end(),
                [&](const ListedWord& lookUp) { return lookUp.word == word && lookUp.list == list; });
            if (own && !Contains(taken, word))
                hits.push_back({ word, list });
        }
        std::shuffle(hits.begin(), hits.end(), random);
        for (size_t i = 0; i < hits.size() && found.size() < count; ++i)
            take(hits[i]);
    }
    if (found.size() < count) {
        const auto rest = RandomListedWords(db, lists, threshold, taken, static_cast<int>(count - found.size()));
        for (const auto& [word, list] : rest)
            take({ word, list });
    }
    return found;
}

bool DrawRandomFromLists(
    CDatabase* db, const DrawRequest& request, std::mt19937_64& random, ResultTable& rows, int& rightIndex)
{
    const ListScope scope = ResolveLists(db, request.lists.value_or(std::vector<qint64> {}));
    if (scope.everyWord) {
        DrawRequest plain = request;
        plain.lists.reset();
        return RandomDraw(random()).Draw(db, plain, rows, rightIndex);
    }
    std::vector<qint64> taken;
    const std::vector<ListedWord> asked = FindListedWords(db, scope.lists, request.threshold, 1, taken, random);
    if (asked.empty())
        return false;
    const qint64 list = asked.front().list;
    std::vector<qint64> wrong;
    for (const ListedWord& word : FindListedWords(db, { list }, request.threshold, 2, taken, random))
        wrong.push_back(word.word);
    if (wrong.size() < 2) {
        std::vector<qint64> others = scope.lists;
        std::erase(others, list);
        for (const ListedWord& word : FindListedWords(db, others, request.threshold, 2 - wrong.size(), taken, random))
            wrong.push_back(word.word);
    }
    return ArrangeQuestion(db, asked.front().word, std::move(wrong), request.now, rows, rightIndex);
}

bool ArrangeQuestion(
    CDatabase* db, qint64 asked, std::vector<qint64> wrong, std::int64_t now, ResultTable& rows, int& rightIndex)
{
    // The generator the other draws use: the position is a function of the second.
    lexrand::Seed(static_cast<std::uint32_t>(now));
    const int right = lexrand::Next() % static_cast<int>(wrong.size() + 1);
    wrong.insert(wrong.begin() + right, asked);

    ResultTable read;
    if (!ReadWordRows(db, wrong, read))
        return false;
    // A word deleted since it was chosen (by the editor's worker, say) is missing from the rows.
    const QString askedId = QString::number(asked);
    const auto at = std::find_if(read.begin(), read.end(), [&](const ResultRow& row) { return row.last() == askedId; });
    if (at == read.end())
        return false;
    rightIndex = static_cast<int>(at - read.begin());
    rows = std::move(read);
    return true;
}
