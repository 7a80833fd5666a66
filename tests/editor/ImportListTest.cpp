/*
 * Checks how words and whole files land in the right list: which name a new list gets, which list
 * adds and imports go to, and what the word file holds afterwards. The naming and choice tests
 * call the editor functions on values in memory. The import tests build a file as bytes, run it
 * through ImportBytes with an ImportTarget for a new or an existing list, then read the database
 * back with ListOf and compare it with the reported result. Each of those tests opens its own
 * WordBaseFixture, so no stored data passes between them.
 */
#include "EditorTestSupport.h"
#include "ImportTestSupport.h"
#include "support/PackageBuilder.h"
#include "support/QtPrinters.h"
#include "support/WriteLock.h"

#include "editor/EditorLists.h"
#include "editor/ImportList.h"
#include "editor/WordFileImport.h"
#include "store/ListTable.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>
#include <thread>

namespace {

// Leaves the locales at their defaults. Names are read as UTF-8, so Cyrillic literals survive.
WordList Named(qint64 id, const char* name)
{
    WordList list;
    list.id = id;
    list.name = QString::fromUtf8(name);
    return list;
}

// The title is the first choice for the name, and the fallback serves when the title is blank. The
// lists are those already there, whose names count as taken.
struct NameCase {
    const char* name;
    QString title;
    QString fallback;
    std::vector<WordList> lists;
    QString expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewListNames : public testing::TestWithParam<NameCase> { };

TEST_P(NewListNames, TakeTheTitleOrTheFileAndAreNotTakenTwice)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(NewListName(c.title, c.fallback, c.lists), c.expected);
}

// A name is taken whatever its case, yet the new one keeps its own spelling: "tiere" beside
// "Tiere" becomes "tiere (2)". The number is the lowest free one, not one past the highest: with
// "Tiere", "Tiere (2)" and "Tiere (4)" in use the result is "Tiere (3)". A title of 600 characters
// is cut to 511.
INSTANTIATE_TEST_SUITE_P(Names, NewListNames,
    testing::Values(NameCase { "title", "Tiere", "animals", {}, "Tiere" },
        NameCase { "blank_title_gives_the_file", "  \t", "animals", {}, "animals" },
        NameCase { "trimmed", " Tiere ", "animals", {}, "Tiere" },
        NameCase { "taken_in_another_case", "tiere", "x", { Named(1, "Мои слова"), Named(2, "Tiere") }, "tiere (2)" },
        NameCase { "next_free_number", "Tiere", "x",
            { Named(1, "Tiere"), Named(2, "Tiere (2)"), Named(3, "Tiere (4)") }, "Tiere (3)" },
        NameCase { "cut_to_the_limit", QString(600, u'я'), "x", {}, QString(511, u'я') }),
    [](const testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(ListLocale, KeepsLocalesOfALanguageOnly)
{
    // Spaces are trimmed, a hyphen becomes an underscore, and a bare language gains a territory,
    // so "de" gives "de_DE". "C", an unknown code, a language's name or overlong text gives an
    // empty string, which means no locale.
    const std::pair<const char*, const char*> cases[] = {
        { "de", "de_DE" },
        { " en_GB ", "en_GB" },
        { "pt-BR", "pt_BR" },
        { "ru_RU", "ru_RU" },
        { "", "" },
        { "C", "" },
        { "xx", "" },
        { "Deutsch", "" },
        { "de_DE_and_a_lot_more_text_than_any_locale", "" },
    };
    for (const auto& [named, kept] : cases)
        EXPECT_EQ(ListLocale(QString::fromUtf8(named)), QString::fromUtf8(kept)) << named;
}

// The editor's choice of list decides where adds and imports go and which list commands can run.
TEST(EditorLists, FollowTheChoice)
{
    ListChoice choice;
    // A file without the list tables has one list of every word, and nothing to choose.
    EXPECT_EQ(AddingList(choice), kImplicitListId);
    // A value-initialised ListCommands has every flag false, so even making a list is refused
    // here.
    EXPECT_EQ(AllowedListCommands(choice, true), ListCommands {});
    EXPECT_EQ(ImportTargetOf(choice, true, QStringLiteral("/x/words.csv")).listId, kImplicitListId);

    // With lists set but none chosen yet, adds go to the first list, while every list is still
    // offered as a target for moving words.
    choice.SetLists({ Named(3, "English"), Named(5, "Deutsch"), Named(8, "Глава 1") });
    EXPECT_EQ(AddingList(choice), 3);
    EXPECT_EQ(AddingListName(choice), QStringLiteral("English"));
    EXPECT_EQ(MoveTargets(choice).size(), size_t(3));
    EXPECT_EQ(AllowedListCommands(choice, false), (ListCommands { true, false, false, false }));
    // The second argument changes just the last flag, so moving words needs it to be true. Rename
    // and delete stay off because no single list is chosen.
    EXPECT_EQ(AllowedListCommands(choice, true), (ListCommands { true, false, false, true }));

    // Positions of lists count from 1 here: 2 picks the second list, id 5, not the third.
    choice.Choose(2);
    EXPECT_EQ(AddingList(choice), 5);
    EXPECT_EQ(AddingListName(choice), QStringLiteral("Deutsch"));
    // The chosen list is left out, since its words are already there. The others keep their order.
    const std::vector<WordList> targets = MoveTargets(choice);
    ASSERT_EQ(targets.size(), size_t(2));
    EXPECT_EQ(targets[0].id, 3);
    EXPECT_EQ(targets[1].id, 8);
    EXPECT_EQ(AllowedListCommands(choice, true), (ListCommands { true, true, true, true }));
    // False as the second argument asks for the chosen list, and the path then has no say in the
    // name.
    const ImportTarget into = ImportTargetOf(choice, false, QStringLiteral("/x/words.csv"));
    EXPECT_EQ(into.listId, 5);
    EXPECT_EQ(into.name, QStringLiteral("Deutsch"));
    const ImportTarget fresh = ImportTargetOf(choice, true, QStringLiteral("/x/Tiere.de-ru.csv"));
    // A list still to be made has no id, and the name comes from the path. Just the last suffix is
    // dropped, so "Tiere.de-ru.csv" keeps its ".de-ru". A file called ".csv" would have nothing
    // left, so it keeps its whole name.
    EXPECT_EQ(fresh.listId, std::nullopt);
    EXPECT_EQ(fresh.name, QStringLiteral("Tiere.de-ru"));
    EXPECT_EQ(ImportTargetOf(choice, true, QStringLiteral("/x/.csv")).name, QStringLiteral(".csv"));

    // The last list can be renamed, never deleted, and has nowhere to move words to.
    choice.SetLists({ Named(5, "Deutsch") });
    EXPECT_EQ(AllowedListCommands(choice, true), (ListCommands { true, true, false, false }));
    EXPECT_TRUE(MoveTargets(choice).empty());
}

// Typed names obey the same 511 character limit as names taken from files, and a blank one comes
// back empty. A caption loses its trailing dots whether they are three full stops or the single
// ellipsis character.
TEST(EditorLists, NamesAndCaptions)
{
    EXPECT_EQ(TypedListName(QStringLiteral("  Tiere \n")), QStringLiteral("Tiere"));
    EXPECT_EQ(TypedListName(QStringLiteral("   ")), QString());
    EXPECT_EQ(TypedListName(QString(600, u'w')), QString(511, u'w'));
    EXPECT_EQ(CommandCaption(QStringLiteral("Новый список...")), QStringLiteral("Новый список"));
    EXPECT_EQ(CommandCaption(QStringLiteral("Rename list\u2026")), QStringLiteral("Rename list"));
    EXPECT_EQ(CommandCaption(QStringLiteral("Delete list")), QStringLiteral("Delete list"));
}

// The list, its words and its locales as the file holds them.
struct StoredList {
    QString name;
    QString wordLocale;
    QString meaningLocale;
    QStringList words;
};

// An id that no list has leaves the name and locales empty, so a missing list shows up as a failed
// comparison. The first column of each row is the word.
StoredList ListOf(CDatabase* db, qint64 id)
{
    StoredList stored;
    for (const WordList& list : ListNames(db)) {
        if (list.id == id) {
            stored.name = list.name;
            stored.wordLocale = list.wordLocale;
            stored.meaningLocale = list.meaningLocale;
        }
    }
    ReadListWords(db, id, [&stored](ResultRowView row) {
        stored.words << row[0].toString();
        return true;
    });
    return stored;
}

// A file imported into a new list: the list is named after the file's title (KVTML) or deck
// (package), else after the file itself, with the locales a KVTML file names, and takes every word.
struct NewListCase {
    // The path need not exist: the content comes from the bytes in the case, and the path supplies
    // the fallback name.
    const char* name;
    QByteArray file;
    QString separator;
    const char* path;
    StoredList expected;
};

void PrintTo(const NewListCase& c, std::ostream* os)
{
    *os << c.name;
}

// Identifier 0 is the German side and becomes the word, identifier 1 the Russian meaning. Later
// tests rely on there being exactly two entries, and one case strips the title by its exact text,
// so keep that element in one piece.
const QByteArray kTitledKvtml = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><information><title>Tiere</title>"
                                "</information><identifiers><identifier id=\"0\"><locale>de</locale></identifier>"
                                "<identifier id=\"1\"><locale>ru</locale></identifier></identifiers><entries>"
                                "<entry><translation id=\"0\"><text>Katze</text></translation><translation id=\"1\">"
                                "<text>кошка</text></translation></entry><entry><translation id=\"0\"><text>Hund"
                                "</text></translation><translation id=\"1\"><text>собака</text></translation></entry>"
                                "</entries></kvtml>\n";

QByteArray DeckPackage()
{
    // The decks column has to be added before the UPDATE below can fill it. The named local also
    // keeps the bytes alive while constData() points into them.
    const QByteArray schema = QByteArray(kCollectionSchema) + "ALTER TABLE col ADD COLUMN decks text;";
    return MakeZip({ { "collection.anki2",
        MakeDatabase(schema.constData(), { NoteFields({ "gatto", "кот" }), NoteFields({ "cane", "пёс" }) },
            R"(UPDATE col SET decks = '{"1":{"name":"Italiano"}}';)") } });
}

class ImportIntoANewList : public testing::TestWithParam<NewListCase> { };

TEST_P(ImportIntoANewList, NamesItAfterTheFile)
{
    const NewListCase& c = GetParam();
    WordBaseFixture base;
    // A word already in list 1 lets the test show that the import leaves that list alone.
    ASSERT_TRUE(base.AddWord("old", "alt"));
    const WordFileImport import
        = ImportBytes(base.db(), c.file, c.separator, nullptr, ImportTarget::IntoNewList(QString::fromUtf8(c.path)));
    EXPECT_EQ(import.problem, ImportProblem::None);
    EXPECT_TRUE(import.listMade);
    EXPECT_EQ(import.listName, c.expected.name);
    // Id 1 is the list that was there before. Stopping here avoids comparing the contents of the
    // wrong list.
    ASSERT_GT(import.listId, 1);
    const StoredList stored = ListOf(base.db(), import.listId);
    EXPECT_EQ(stored.name, c.expected.name);
    EXPECT_EQ(stored.wordLocale, c.expected.wordLocale);
    EXPECT_EQ(stored.meaningLocale, c.expected.meaningLocale);
    EXPECT_EQ(stored.words, c.expected.words);
    EXPECT_EQ(ListOf(base.db(), 1).words, QStringList { "old" });
    EXPECT_EQ(ListNames(base.db()).size(), size_t(2));
}

// Removing the title from the KVTML makes the name fall back to "animals" while the locales stay.
// The text export is passed a comma, but its own "#separator:tab" line wins, so "uno" is split off
// correctly.
INSTANTIATE_TEST_SUITE_P(Files, ImportIntoANewList,
    testing::Values(NewListCase { "kvtml_title_and_locales", kTitledKvtml, ",", "/x/animals.kvtml",
                        { "Tiere", "de_DE", "ru_RU", { "Katze", "Hund" } } },
        NewListCase { "kvtml_without_title", QByteArray(kTitledKvtml).replace("<title>Tiere</title>", ""), ",",
            "/x/animals.kvtml", { "animals", "de_DE", "ru_RU", { "Katze", "Hund" } } },
        NewListCase { "package_deck", DeckPackage(), ",", "/x/deck.apkg", { "Italiano", "", "", { "gatto", "cane" } } },
        NewListCase { "csv_file_name", "un;one\ndeux;two\n", ";", "/x/Französisch 1.csv",
            { "Französisch 1", "", "", { "un", "deux" } } },
        NewListCase { "text_export_file_name", "#separator:tab\nuno\tone\n", ",", "/x/cards.txt",
            { "cards", "", "", { "uno" } } }),
    [](const testing::TestParamInfo<NewListCase>& param) { return std::string(param.param.name); });

// A list is made only with a word the file takes: a file without words, or one the word file takes
// nothing of, leaves none behind. A second import of the same file makes a list of another name.
TEST(ImportIntoANewList, ComesOnlyWithAWord)
{
    WordBaseFixture base;
    const ImportTarget target = ImportTarget::IntoNewList(QStringLiteral("/x/words.csv"));
    // No line contains the comma, so no word is found, and a list id of 0 reports that no list was
    // made.
    const WordFileImport empty = ImportBytes(base.db(), "no separator here\n", QStringLiteral(","), nullptr, target);
    EXPECT_FALSE(empty.listMade);
    EXPECT_EQ(empty.listId, 0);
    EXPECT_EQ(ListNames(base.db()).size(), size_t(1));

    // With query_only on, SQLite refuses writes on this connection, so the file parses but nothing
    // can be stored. It must be off again before the imports below.
    ASSERT_TRUE(RawExec(base.db(), "PRAGMA query_only = ON"));
    const WordFileImport refused = ImportBytes(base.db(), kTitledKvtml, QStringLiteral(","), nullptr, target);
    EXPECT_EQ(refused.added, 0);
    EXPECT_FALSE(refused.listMade);
    ASSERT_TRUE(RawExec(base.db(), "PRAGMA query_only = OFF"));
    EXPECT_EQ(ListNames(base.db()).size(), size_t(1));

    // Both rounds import the same bytes to the same target. The second finds "words" taken and
    // gets "words (2)", with its own copies of both words.
    for (const char* expected : { "words", "words (2)" }) {
        const WordFileImport csv = ImportBytes(base.db(), "a,1\nb,2\n", QStringLiteral(","), nullptr, target);
        EXPECT_EQ(csv.added, 2);
        EXPECT_EQ(csv.listName, QString::fromUtf8(expected));
        EXPECT_EQ(ListOf(base.db(), csv.listId).words, (QStringList { "a", "b" }));
    }
    EXPECT_EQ(ListNames(base.db()).size(), size_t(3));
}

// The words of an import into a list there is go there, whichever list the word before them is in
// (the trigger's rule for words others add), a line at a time as much as a batch at a time.
TEST(ImportIntoAList, TakesEveryWordOfTheFile)
{
    WordBaseFixture base;
    const std::optional<qint64> second = CreateList(base.db(), QStringLiteral("second"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(base.AddWord("first", "1"));
    const ImportTarget target = ImportTarget::IntoList(*second, QStringLiteral("second"));
    const WordFileImport csv = ImportBytes(base.db(), "a,1\nb,2\n", QStringLiteral(","), nullptr, target);
    const WordFileImport kvtml = ImportBytes(base.db(), kTitledKvtml, QStringLiteral(","), nullptr, target);
    EXPECT_EQ(csv.listId, *second);
    EXPECT_EQ(kvtml.listId, *second);
    EXPECT_FALSE(kvtml.listMade);
    EXPECT_EQ(ListOf(base.db(), 1).words, QStringList { "first" });
    EXPECT_EQ(ListOf(base.db(), *second).words, (QStringList { "a", "b", "Katze", "Hund" }));
    // The list was not renamed after the file's title.
    EXPECT_EQ(ListOf(base.db(), *second).name, QStringLiteral("second"));

    // A list deleted before the import refuses every word, which land nowhere else.
    ASSERT_TRUE(DeleteList(base.db(), *second));
    // The target still carries the id of the deleted list. Both words count as skipped, and none
    // falls back to list 1.
    const WordFileImport gone = ImportBytes(base.db(), kTitledKvtml, QStringLiteral(","), nullptr, target);
    EXPECT_EQ(gone.added, 0);
    EXPECT_EQ(gone.skipped, 2);
    EXPECT_EQ(base.Rows(), QStringList { "first|1|0" });
}

// A batch that finds the file busy is tried again whole, the new list with it: once the file is
// free, there is one new list, holding every word.
TEST(ImportIntoANewList, ABusyFileMakesItOnce)
{
    using namespace std::chrono_literals;
    WordBaseFixture base;
    // The wait has to outlast the time the lock below is held, or the import would give up before
    // the file is free.
    base.db()->SetBusyLimit(30s);
    std::promise<void> tried;
    // The seen flag matters because a retry runs the INSERT again, and setting a promise twice
    // throws.
    struct Trace {
        std::promise<void>* tried;
        bool seen = false;
    } trace { &tried };
    // SQLite calls this on the importing thread as a statement starts, which tells the test that
    // the import has reached the making of the list.
    sqlite3_trace_v2(
        base.db()->Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* self, void*, void* sql) {
            auto* t = static_cast<Trace*>(self);
            if (!t->seen && QByteArrayView(static_cast<const char*>(sql)).startsWith("INSERT INTO table_lists")) {
                t->seen = true;
                t->tried->set_value();
            }
            return 0;
        },
        &trace);
    // Taken before the thread starts, so the first attempt is sure to meet a busy file. The
    // pointer lets the lock be released in mid-test.
    auto lock = std::make_unique<WriteLock>(base.DatabasePath());
    ASSERT_TRUE(lock->Held());
    WordFileImport import;
    std::thread importing([&] {
        import = ImportBytes(base.db(), kTitledKvtml, QStringLiteral(","), nullptr,
            ImportTarget::IntoNewList(QStringLiteral("/x/a.kvtml")));
    });
    // Releasing the lock before this point could let the first attempt succeed, and no retry would
    // be tested. The main thread leaves the connection and the result alone until join() returns.
    tried.get_future().wait();
    lock.reset();
    importing.join();
    // The callback points at locals that are destroyed before the fixture, so it is removed while
    // they still exist.
    sqlite3_trace_v2(base.db()->Handle(), 0, nullptr, nullptr);
    EXPECT_EQ(import.added, 2);
    EXPECT_TRUE(import.listMade);
    // The first list plus one new one. A list left behind by the failed attempt would make it
    // three.
    EXPECT_EQ(ListNames(base.db()).size(), size_t(2));
    EXPECT_EQ(ListOf(base.db(), import.listId).words, (QStringList { "Katze", "Hund" }));
}

} // namespace
