#include "store/ListTestSupport.h"

#include "quiz/ListChoice.h"
#include "quiz/Quiz.h"
#include "store/ListTable.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ids = std::vector<qint64>;

WordList Named(qint64 id, const char* name)
{
    WordList list;
    list.id = id;
    list.name = QString::fromUtf8(name);
    return list;
}

// What a choice says after the lists were set, a position chosen, and the lists set again.
struct ChoiceCase {
    const char* name;
    std::vector<WordList> before;
    int position;
    std::vector<WordList> after;
    bool changed; // what the second SetLists says
    std::optional<qint64> chosen;
    int shownAt;
    std::optional<Ids> drawn;
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c)
{
    return out << c.name;
}

const ChoiceCase kChoices[] = {
    { "AllAtFirst", { Named(1, "en"), Named(2, "de") }, 0, { Named(1, "en"), Named(2, "de") }, false, std::nullopt, 0,
        Ids { 1, 2 } },
    { "OneList", { Named(1, "en"), Named(2, "de") }, 2, { Named(1, "en"), Named(2, "de") }, false, 2, 2, Ids { 2 } },
    { "StaysWhileThere", { Named(1, "en"), Named(2, "de") }, 2, { Named(2, "Deutsch"), Named(5, "fr") }, true, 2, 1,
        Ids { 2 } },
    { "AllWhenItIsGone", { Named(1, "en"), Named(2, "de") }, 2, { Named(1, "en"), Named(3, "fr") }, true, std::nullopt,
        0, Ids { 1, 3 } },
    { "APositionBeyondIsAll", { Named(1, "en") }, 5, { Named(1, "en") }, false, std::nullopt, 0, Ids { 1 } },
    { "NoListTables", {}, 1, {}, false, std::nullopt, 0, std::nullopt },
};

class ListChoiceTable : public ::testing::TestWithParam<ChoiceCase> { };

TEST_P(ListChoiceTable, FollowsTheListsAndThePick)
{
    const ChoiceCase& c = GetParam();
    ListChoice choice;
    EXPECT_EQ(choice.SetLists(c.before), !c.before.empty());
    choice.Choose(c.position);
    EXPECT_EQ(choice.SetLists(c.after), c.changed);
    EXPECT_EQ(choice.Chosen(), c.chosen);
    EXPECT_EQ(choice.Position(), c.shownAt);
    EXPECT_EQ(choice.DrawLists(), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(Choices, ListChoiceTable, ::testing::ValuesIn(kChoices),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

class ReminderListsTest : public WordBaseTest {
protected:
    void SetUp() override
    {
        WordBaseTest::SetUp();
        m_second = CreateList(m_db, "second").value_or(0);
        m_third = CreateList(m_db, "third").value_or(0);
        ASSERT_EQ(m_third, 3);
    }

    qint64 m_second = 0;
    qint64 m_third = 0;
};

// The ticked lists; none ticked (the ticked ones deleted, or another program's doing) asks from
// every list rather than from none.
TEST_F(ReminderListsTest, AskTheTickedListsOrAllWhenNoneIs)
{
    EXPECT_EQ(ReminderLists(m_db), (Ids { 1, 2, 3 }));
    ASSERT_TRUE(SetListAsked(m_db, 1, false));
    ASSERT_TRUE(SetListAsked(m_db, m_third, false));
    EXPECT_EQ(ReminderLists(m_db), (Ids { 2 }));
    ASSERT_TRUE(DeleteList(m_db, m_second));
    EXPECT_EQ(ReminderLists(m_db), (Ids { 1, 3 }));
    EXPECT_EQ(ReminderLists(nullptr), std::nullopt);
}

// A question says in which locale its word is spoken: its list's, but nothing (the pronunciation
// setting's) for the file's first list, whatever that one holds, and for a list without one.
TEST_F(ReminderListsTest, AQuestionNamesTheLocaleOfItsWordsList)
{
    ASSERT_TRUE(SetListLocales(m_db, 1, "ru_RU", "en_US"));
    ASSERT_TRUE(SetListLocales(m_db, m_second, "de_DE", "ru_RU"));
    const std::pair<qint64, const char*> words[] = { { 1, "" }, { m_second, "de_DE" }, { m_third, "" } };
    for (const auto& [list, locale] : words) {
        ASSERT_TRUE(AddWordToList(m_db, list, QStringLiteral("w%1").arg(list), "m"));
        Quiz quiz(QuizPurpose::Practice);
        quiz.SetLists(Ids { list });
        ASSERT_EQ(quiz.SelectQuestion(m_db, 0), DrawOutcome::Asked);
        EXPECT_EQ(quiz.Question().word, QStringLiteral("w%1").arg(list));
        EXPECT_EQ(quiz.Question().wordLocale, QString::fromUtf8(locale)) << list;
    }
}

} // namespace
