#include "store/ListTestSupport.h"

#include "quiz/ListDraw.h"
#include "quiz/MemoryDraw.h"
#include "quiz/Quiz.h"
#include "quiz/SpacedDraw.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"
#include "store/MemoryTable.h"
#include "store/ProgressTable.h"
#include "support/RunWithoutRoot.h"
#include "support/WriteLock.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kNow = 1000000000; // the first draw after seeding with it is 18686
constexpr std::int64_t kHour = 3600;

// Four lists and their words, added in this order (ids 1 to 12), so that the lists' ids interleave.
const char* const kWords[][2] = {
    { "d1", "de" },
    { "e1", "en" },
    { "d2", "de" },
    { "e2", "en" },
    { "s1", "small" },
    { "d3", "de" },
    { "p1", "pair" },
    { "e3", "en" },
    { "d4", "de" },
    { "p2", "pair" },
    { "e4", "en" },
    { "d5", "de" },
};

using Names = std::vector<std::string>;

// What the wrong candidates of a question may be when its word is one of asked: each among from
// (never the asked word itself), always all of always, wrong of them.
struct Rule {
    Names asked;
    Names always;
    Names from;
    size_t wrong;
};

struct ListDrawCase {
    const char* name;
    Names chosen;
    // Out of the draw's pool: at the threshold for the random draw, learned for spaced repetition.
    Names outOfPool;
    // The words asked, in id order (the order spaced repetition asks new words in).
    Names asked;
    std::vector<Rule> rules;
};

const Names kDe { "d1", "d2", "d3", "d4", "d5" };
const Names kEn { "e1", "e2", "e3", "e4" };

Names Join(std::initializer_list<Names> parts)
{
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const ListDrawCase kCases[] = {
    { "OneList", { "de" }, {}, kDe, { { kDe, {}, kDe, 2 } } },
    { "TwoLists", { "de", "en" }, {}, { "d1", "e1", "d2", "e2", "d3", "e3", "d4", "e4", "d5" },
        { { kDe, {}, kDe, 2 }, { kEn, {}, kEn, 2 } } },
    { "AListOfOneBorrowsFromTheOtherChosen", { "small", "en" }, {}, { "e1", "e2", "s1", "e3", "e4" },
        { { { "s1" }, {}, kEn, 2 }, { kEn, {}, kEn, 2 } } },
    { "AListOfTwoBorrowsOne", { "pair", "de" }, {}, { "d1", "d2", "d3", "p1", "d4", "p2", "d5" },
        { { { "p1" }, { "p2" }, Join({ { "p2" }, kDe }), 2 }, { { "p2" }, { "p1" }, Join({ { "p1" }, kDe }), 2 },
            { kDe, {}, kDe, 2 } } },
    { "NothingToBorrow", { "small" }, {}, { "s1" }, { { { "s1" }, {}, {}, 0 } } },
    { "AThinListBorrows", { "de", "en" }, { "d3", "d4", "d5" }, { "d1", "e1", "d2", "e2", "e3", "e4" },
        { { { "d1" }, { "d2" }, Join({ { "d2" }, kEn }), 2 }, { { "d2" }, { "d1" }, Join({ { "d1" }, kEn }), 2 },
            { kEn, {}, kEn, 2 } } },
    { "ListsNotChosenAreNeverAskedNorShown", { "en", "pair" }, { "e1", "e2", "e3" }, { "p1", "p2", "e4" },
        { { { "e4" }, { "p1", "p2" }, { "p1", "p2" }, 2 }, { { "p1" }, { "p2", "e4" }, { "p2", "e4" }, 2 },
            { { "p2" }, { "p1", "e4" }, { "p1", "e4" }, 2 } } },
    { "EveryList", { "de", "en", "small", "pair" }, {},
        { "d1", "e1", "d2", "e2", "s1", "d3", "p1", "e3", "d4", "p2", "e4", "d5" },
        { { kDe, {}, kDe, 2 }, { kEn, {}, kEn, 2 }, { { "s1" }, {}, Join({ kDe, kEn, { "p1", "p2" } }), 2 },
            { { "p1" }, { "p2" }, Join({ kDe, kEn, { "s1", "p2" } }), 2 },
            { { "p2" }, { "p1" }, Join({ kDe, kEn, { "s1", "p1" } }), 2 } } },
};

enum class DrawKind { Random, Spaced, Memory };

const char* KindName(DrawKind kind)
{
    switch (kind) {
    case DrawKind::Random:
        return "Random";
    case DrawKind::Spaced:
        return "Spaced";
    case DrawKind::Memory:
        return "Memory";
    }
    return "";
}

void PrintTo(const ListDrawCase& c, std::ostream* out)
{
    *out << c.name;
}

void PrintTo(DrawKind kind, std::ostream* out)
{
    *out << KindName(kind);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<DrawKind, ListDrawCase>>& info)
{
    return std::string(KindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

std::int64_t UtcDayStart(std::int64_t t)
{
    return t - t % 86400;
}

bool Has(const Names& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ListDrawFixture : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        ASSERT_TRUE(RenameList(m_db, 1, "de"));
        m_lists["de"] = 1;
        for (const char* list : { "en", "small", "pair" })
            m_lists[list] = CreateList(m_db, list).value_or(0);
        for (const auto& [word, list] : kWords) {
            qint64 id = 0;
            ASSERT_TRUE(AddWordToList(m_db, m_lists[list], word, QStringLiteral("m") + word, &id));
            m_ids[word] = id;
            m_names[id] = word;
        }
        ASSERT_EQ(m_ids["d5"], 12);
        ASSERT_EQ(ListProblems(m_db), "");
    }
    std::vector<qint64> ListIds(const Names& names)
    {
        std::vector<qint64> ids;
        for (const std::string& name : names)
            ids.push_back(m_lists.at(name));
        return ids;
    }

    // A question, by its words' names: the asked one and the others, in their order.
    struct Question {
        std::string asked;
        Names wrong;
        int rightIndex = -1;
        size_t candidates = 0;
    };
    std::optional<Question> Drawn(QuestionDraw& draw, const DrawRequest& request)
    {
        ResultTable rows;
        Question question;
        if (!draw.Draw(m_db, request, rows, question.rightIndex))
            return std::nullopt;
        question.candidates = static_cast<size_t>(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const std::string name = m_names[rows.at(i).last().toLongLong()];
            EXPECT_EQ(rows.at(i),
                (ResultRow { QString::fromStdString(name), QString::fromStdString("m" + name), rows.at(i).last() }));
            if (i == question.rightIndex)
                question.asked = name;
            else
                question.wrong.push_back(name);
        }
        return question;
    }

    std::map<std::string, qint64> m_lists;
    std::map<std::string, qint64> m_ids;
    std::map<qint64, std::string> m_names;
};

class ListDrawTable : public ListDrawFixture, public ::testing::WithParamInterface<std::tuple<DrawKind, ListDrawCase>> {
protected:
    // Checks one question against the case's rules, and notes what it showed.
    void Check(const ListDrawCase& c, const Question& question)
    {
        ASSERT_TRUE(Has(c.asked, question.asked)) << "asked " << question.asked;
        const auto rule
            = std::find_if(c.rules.begin(), c.rules.end(), [&](const Rule& r) { return Has(r.asked, question.asked); });
        ASSERT_NE(rule, c.rules.end()) << "no rule for " << question.asked;
        EXPECT_EQ(question.wrong.size(), rule->wrong) << "asked " << question.asked;
        std::set<std::string> distinct(question.wrong.begin(), question.wrong.end());
        EXPECT_EQ(distinct.size(), question.wrong.size());
        for (const std::string& name : question.wrong) {
            EXPECT_NE(name, question.asked);
            EXPECT_TRUE(Has(rule->from, name)) << name << " shown with " << question.asked;
            m_shown[rule - c.rules.begin()].insert(name);
        }
        for (const std::string& name : rule->always)
            EXPECT_TRUE(Has(question.wrong, name)) << name << " missing with " << question.asked;
        // The position is the program's generator seeded with the second: 18686 modulo the number.
        const int positions[] = { 0, 0, 0, 2 };
        EXPECT_EQ(question.rightIndex, positions[question.candidates]);
    }
    // Over many questions, every word a rule allows was shown.
    void CheckEveryCandidateShown(const ListDrawCase& c)
    {
        for (size_t i = 0; i < c.rules.size(); ++i) {
            const std::set<std::string> from(c.rules[i].from.begin(), c.rules[i].from.end());
            EXPECT_EQ(m_shown[static_cast<std::ptrdiff_t>(i)], from) << "rule " << i;
        }
    }

    std::map<std::ptrdiff_t, std::set<std::string>> m_shown;
};

// Asked from chosen lists: only their words are asked and shown, the wrong candidates come from the
// asked word's list, and a list with too few words of the pool borrows the rest from the other
// chosen lists, and only then. The random draw asks every word of the pool at random, spaced
// repetition and learning by expected recall ask new words in the order they were added; all show
// the same candidates. Expected recall's pool is every word, so its words out of the pool are gone.
TEST_P(ListDrawTable, AsksFromTheChosenListsWithCandidatesOfTheSameList)
{
    const auto& [kind, c] = GetParam();
    for (const std::string& name : c.outOfPool) {
        if (kind == DrawKind::Random)
            ASSERT_TRUE(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 3 WHERE id = ?"),
                { QString::number(m_ids[name]) }));
        else if (kind == DrawKind::Spaced)
            ASSERT_TRUE(SetWordProgress(m_db, m_ids[name], kLearnedBox, kNow - kHour));
        else
            ASSERT_TRUE(DeleteWords(m_db, std::vector<qint64> { m_ids[name] }));
    }
    const DrawRequest request { 3, kNow, ListIds(c.chosen) };

    if (kind == DrawKind::Random) {
        std::set<std::string> asked;
        for (std::uint64_t seed = 0; seed < 600; ++seed) {
            RandomDraw draw(seed);
            const std::optional<Question> question = Drawn(draw, request);
            ASSERT_TRUE(question);
            Check(c, *question);
            asked.insert(question->asked);
        }
        EXPECT_EQ(asked, std::set<std::string>(c.asked.begin(), c.asked.end()));
    } else if (kind == DrawKind::Memory) {
        MemoryOptions options;
        options.dayStart = &UtcDayStart;
        ASSERT_TRUE(MaintainMemory(m_db, kNow, options.retention, false)); // the mode begins
        for (std::uint64_t seed = 0; seed < 40; ++seed) {
            MemoryDraw draw(options, seed);
            Names asked;
            for (size_t i = 0; i < c.asked.size(); ++i) {
                const std::optional<Question> question = Drawn(draw, request);
                ASSERT_TRUE(question) << "seed " << seed << ", question " << i;
                Check(c, *question);
                asked.push_back(question->asked);
                // Answered right just now: met, and not asked again within the hour.
                ASSERT_TRUE(SaveWordMemory(m_db, { m_ids[question->asked], 1, 5, kNow, kNow + 86400, kNow }, kNow));
            }
            EXPECT_EQ(asked, c.asked) << "seed " << seed;
            // Every word of the chosen lists met and answered right within the hour.
            EXPECT_FALSE(Drawn(draw, request)) << "seed " << seed;
            // New again for the next round: the lists' cursors come down with the memory.
            ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_memory"));
        }
    } else {
        for (std::uint64_t seed = 0; seed < 100; ++seed) {
            SpacedDraw draw(seed);
            Names asked;
            while (const std::optional<Question> question = Drawn(draw, request)) {
                Check(c, *question);
                asked.push_back(question->asked);
                ASSERT_LE(asked.size(), c.asked.size());
                // Answered: it waits in box 1, still in the pool, and the next new word comes.
                ASSERT_TRUE(SetWordProgress(m_db, m_ids[question->asked], 1, kNow + kHour));
            }
            EXPECT_EQ(asked, c.asked) << "seed " << seed;
            // Back to new for the next round; the lists' cursors come down with the progress.
            ASSERT_TRUE(RawExec(m_db, "DELETE FROM table_progress WHERE Box = 1"));
        }
    }
    CheckEveryCandidateShown(c);
    EXPECT_EQ(ListProblems(m_db), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ListDrawTable,
    ::testing::Combine(
        ::testing::Values(DrawKind::Random, DrawKind::Spaced, DrawKind::Memory), ::testing::ValuesIn(kCases)),
    CaseName);

// Spaced repetition among chosen lists: the most overdue word of theirs, however overdue the words
// of the lists not chosen are; of several due at the same second in different lists, any.
TEST_F(ListDrawFixture, SpacedRepetitionAsksTheMostOverdueWordOfTheChosenLists)
{
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["d1"], 2, kNow - 50 * kHour)); // not chosen below
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["e3"], 3, kNow - 2 * kHour));
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["e2"], 3, kNow - 5 * kHour));
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["p2"], 1, kNow - 5 * kHour));
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["p1"], 1, kNow + kHour)); // not due
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["e1"], kLearnedBox, kNow - 90 * kHour));

    std::set<std::string> first;
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        SpacedDraw draw(seed);
        const std::optional<Question> question = Drawn(draw, DrawRequest { 0, kNow, ListIds({ "en", "pair" }) });
        ASSERT_TRUE(question);
        first.insert(question->asked);
    }
    EXPECT_EQ(first, (std::set<std::string> { "e2", "p2" }));

    SpacedDraw draw(1);
    const DrawRequest enOnly { 0, kNow, ListIds({ "en" }) };
    std::optional<Question> question = Drawn(draw, enOnly);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e2");
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["e2"], 4, kNow + 100 * kHour));
    question = Drawn(draw, enOnly);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e3");
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["e3"], 4, kNow + 100 * kHour));
    // Nothing of en due: its new word, though de's is older and overdue words wait elsewhere.
    question = Drawn(draw, enOnly);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e4");
    // Every list chosen: the most overdue word of all.
    question = Drawn(draw, DrawRequest { 0, kNow, ListIds({ "de", "en", "small", "pair" }) });
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "d1");
}

// The draw runs on the user-interface thread, which never waits for the word file: while another
// program holds the file's write lock, a list's new word is still asked, and the list's cursor follows
// as soon as the file is free.
TEST_F(ListDrawFixture, SpacedRepetitionAsksFromAListWhileTheFileIsHeld)
{
    ASSERT_TRUE(SetWordProgress(m_db, m_ids["d1"], 1, kNow + kHour)); // not due: d2 is the list's new word
    const qint64 before = ListNewWordsFrom(m_db, m_lists["de"]);
    ASSERT_LT(before, m_ids["d2"]);
    // Were the draw to write for itself, it would wait out this limit and then give the raise up.
    m_db->SetBusyLimit(std::chrono::seconds(30));
    WriteLock lock(DatabasePath());
    ASSERT_TRUE(lock.Held());

    SpacedDraw draw(1);
    const std::optional<Question> question = Drawn(draw, DrawRequest { 0, kNow, ListIds({ "de" }) });
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "d2");
    EXPECT_EQ(ListNewWordsFrom(m_db, m_lists["de"]), before);

    lock.Release();
    ASSERT_TRUE(m_db->Changes().WaitUntilWritten(std::chrono::seconds(10)));
    EXPECT_EQ(ListNewWordsFrom(m_db, m_lists["de"]), m_ids["d2"]);
}

// Learning by expected recall among chosen lists follows its words: each list's due order and its
// new words keep up with the memory written (the copy of each word's due second), with words moved
// into a list and with memory removed; a file whose lists and memory came before the copy gains it,
// filled, when it is opened.
TEST_F(ListDrawFixture, MemoryAmongListsFollowsItsWords)
{
    const auto dueCopy = [this](const char* word) {
        return RawScalar(m_db,
            QStringLiteral("SELECT coalesce(MemoryDue, 'none') FROM table_word_lists WHERE WordId = %1")
                .arg(m_ids[word])
                .toUtf8()
                .constData());
    };
    MemoryOptions options;
    options.dayStart = &UtcDayStart;
    ASSERT_TRUE(MaintainMemory(m_db, kNow, options.retention, false));
    MemoryDraw draw(options, 1);
    const DrawRequest en { 0, kNow, ListIds({ "en" }) };
    // e1 and e3 answered right just now; e2 wrong, long ago, and due; e4 right, not due.
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["e1"], 1, 5, kNow, kNow + 86400, kNow }, kNow));
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["e2"], 1, 5, kNow - 9 * 86400, kNow - 8 * 86400, 0 }, kNow));
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["e3"], 3, 5, kNow, kNow + 3 * 86400, kNow }, kNow));
    ASSERT_TRUE(
        SaveWordMemory(m_db, { m_ids["e4"], 9, 5, kNow - 2 * kHour, kNow + 9 * 86400, kNow - 2 * kHour }, kNow));
    EXPECT_EQ(dueCopy("e3"), QByteArray::number(kNow + 3 * 86400));
    EXPECT_EQ(dueCopy("d1"), "none");
    std::optional<Question> question = Drawn(draw, en);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e2"); // due, and far more to gain than e4 asked early
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["e2"], 2, 5, kNow, kNow + 2 * 86400, kNow }, kNow));
    EXPECT_EQ(dueCopy("e2"), QByteArray::number(kNow + 2 * 86400));
    question = Drawn(draw, en);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e4"); // nothing due nor new: the only one not answered within the hour

    // d1, never met, moved into en below its cursor: new there, with en's words beside it.
    ASSERT_TRUE(MoveWordsToList(m_db, std::vector<qint64> { m_ids["d1"] }, m_lists["en"]));
    question = Drawn(draw, en);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "d1");
    for (const std::string& name : question->wrong)
        EXPECT_TRUE(Has(kEn, name)) << name;
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["d1"], 1, 5, kNow, kNow + 86400, kNow }, kNow));
    ASSERT_TRUE(SaveWordMemory(m_db, { m_ids["e4"], 9, 5, kNow, kNow + 9 * 86400, kNow }, kNow));
    EXPECT_FALSE(Drawn(draw, en));
    // A row removed by hand: its word is new again.
    ASSERT_TRUE(RawExec(
        m_db, QStringLiteral("DELETE FROM table_memory WHERE WordId = %1").arg(m_ids["e3"]).toUtf8().constData()));
    EXPECT_EQ(dueCopy("e3"), "none");
    question = Drawn(draw, en);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e3");
    EXPECT_EQ(ListProblems(m_db), "");

    // As a file of an earlier run left it: lists and memory, without the copy.
    ASSERT_TRUE(RawExec(m_db,
        "DROP INDEX table_word_lists_memory_due; DROP TABLE table_memory_lists;"
        "DROP TRIGGER table_memory_list_added; DROP TRIGGER table_memory_list_due;"
        "DROP TRIGGER table_memory_list_removed; DROP TRIGGER table_memory_list_moved;"
        "DROP TRIGGER table_memory_list_deleted; ALTER TABLE table_word_lists DROP COLUMN MemoryDue;"
        "UPDATE table_memory SET Due = Due + 60;"));
    Reopen();
    EXPECT_EQ(dueCopy("e2"), QByteArray::number(kNow + 2 * 86400 + 60));
    EXPECT_EQ(dueCopy("d1"), QByteArray::number(kNow + 86400 + 60));
    EXPECT_EQ(dueCopy("e3"), "none");
    EXPECT_EQ(dueCopy("d2"), "none");
    question = Drawn(draw, en);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->asked, "e3");
}

// What a quiz says when its chosen lists have nothing to ask: no words where they hold none (none
// chosen, or only lists that are gone), every word learned where they hold words.
TEST_F(ListDrawFixture, NothingToAskFromTheChosenListsSaysWhy)
{
    for (const bool spaced : { false, true }) {
        Quiz quiz(QuizPurpose::Reminder,
            spaced ? std::unique_ptr<QuestionDraw>(std::make_unique<SpacedDraw>(1)) : std::make_unique<RandomDraw>(1),
            [] { return kNow; });
        quiz.SetLists(std::vector<qint64> {});
        EXPECT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::NoWords);
        quiz.SetLists(std::vector<qint64> { 99 });
        EXPECT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::NoWords);
        for (const char* word : { "p1", "p2" }) {
            if (spaced)
                ASSERT_TRUE(SetWordProgress(m_db, m_ids[word], kLearnedBox, kNow));
            else
                ASSERT_TRUE(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 5 WHERE id = ?"),
                    { QString::number(m_ids[word]) }));
        }
        quiz.SetLists(ListIds({ "pair" }));
        EXPECT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::AllLearned);
        EXPECT_EQ(quiz.m_result, ResultTable { { "2" } }); // the count of the chosen lists' words
        // The lists asked again from every word: what the quiz always asked.
        quiz.SetLists(std::nullopt);
        ASSERT_EQ(quiz.SelectQuestion(m_db, 3), DrawOutcome::Asked);
        EXPECT_NE(quiz.Question().asked, "p1");
        EXPECT_NE(quiz.Question().asked, "p2");
    }
}

// A word file of the run before lists that cannot be written: it has its progress but no list
// tables, so its one list (kImplicitListId) is every word, and both draws ask it as without lists.
TEST(ReadOnlyFileWithoutLists, IsAskedAsOneList)
{
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_TRUE(RawExec(raw, kWordTableSchema));
    ASSERT_TRUE(RawExec(raw,
        "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','кошка','0'),('dog','собака','0');"
        "CREATE TABLE table_progress(WordId INTEGER PRIMARY KEY,Box INTEGER NOT NULL,Due INTEGER NOT NULL);"
        "CREATE TABLE table_progress_cursor(id INTEGER PRIMARY KEY CHECK (id = 1),NewFrom INTEGER NOT NULL);"
        "INSERT INTO table_progress VALUES(2,3,5);"));
    sqlite3_close(raw);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0555), 0);

    const QString report = RunWithoutRoot([] {
        CDatabase* db = nullptr;
        OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}, { "Мои слова", "en_US" });
        QStringList seen;
        for (const bool spaced : { false, true }) {
            Quiz quiz(QuizPurpose::Reminder,
                spaced ? std::unique_ptr<QuestionDraw>(std::make_unique<SpacedDraw>(1))
                       : std::make_unique<RandomDraw>(1),
                [] { return kNow; });
            quiz.SetLists(std::vector<qint64> { kImplicitListId });
            const DrawOutcome one = quiz.SelectQuestion(db, 0);
            const QString asked = quiz.Question().asked;
            const int candidates = static_cast<int>(quiz.Question().candidates.size());
            quiz.SetLists(std::vector<qint64> { 2 });
            const DrawOutcome other = quiz.SelectQuestion(db, 0);
            seen << QStringLiteral("%1: %2 %3 %4, other list %5")
                        .arg(spaced ? "spaced" : "random")
                        .arg(one == DrawOutcome::Asked)
                        .arg(spaced ? asked : QStringLiteral("-"))
                        .arg(candidates)
                        .arg(other == DrawOutcome::NoWords ? "no words" : "asked");
        }
        CloseDatabase(db);
        return seen.join(u"; ");
    });
    chmod(QFile::encodeName(home.path()).constData(), 0700);
    // Spaced repetition asks the overdue word first, as it does without lists.
    EXPECT_EQ(report, "random: 1 - 2, other list no words; spaced: 1 dog 2, other list no words");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
}

} // namespace
