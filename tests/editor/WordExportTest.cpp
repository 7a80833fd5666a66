/*
 * Exports word pairs to real files in a temporary home and checks the exact bytes, the result
 * returned and what is left in the folder. The tests share one path: pairs are loaded into a row
 * table, row indices pick and order them, and each pair becomes a line of word, separator and
 * meaning. The parameterized suites then tie the export to the CSV import: pairs reported as able
 * to come back must be read back unchanged, and the others must be named beforehand.
 */
#include "editor/CsvImport.h"
#include "editor/WordExport.h"
#include "editor/WordRowTable.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Pairs = std::vector<WordPair>;

// Rows keep the order of the pairs, so tests can pick them by index from 0, while the ids given to
// the records count from 1.
void LoadPairs(CWordRowTable& table, const Pairs& pairs)
{
    std::vector<WordRecord> records;
    int id = 0;
    for (const WordPair& pair : pairs)
        records.push_back({ { QString(), pair.word, pair.meaning, QStringLiteral("5"), QString::number(++id) } });
    CWordRowTable::PendingLoad load = table.BeginLoad();
    table.Load(load, records);
}

// A file that can't be opened yields a marker text instead of empty bytes, so it can't pass for an
// empty file in a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class WordExportTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_home.file(name); }
    // Folders are listed along with files, so anything an export leaves beside its target makes
    // the comparison fail.
    QStringList Files() const { return QDir(m_home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    TempHome m_home;
    CWordRowTable m_table;
};

TEST_F(WordExportTest, WritesMarkAndOneCrLfLinePerRowInTheRowsOrder)
{
    LoadPairs(m_table, { { "cat", "chat" }, { "кот", "кошка, котёнок" }, { " ox ", "bœuf" } });
    // Row 1 is left out and row 2 comes before row 0, so the output must follow this list and not
    // the table: " ox " first, then "cat".
    const std::vector<int> rows { 2, 0 };
    const ExportResult result = ExportWords(m_table, rows, u" - ", Path("out.csv"));
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.words, 2);
    EXPECT_EQ(ReadAll(Path("out.csv")), QByteArray("\xEF\xBB\xBF ox  - b\xC5\x93uf\r\ncat - chat\r\n"));

    // Writes to the same path again, so the three lines must replace the two from before. The
    // comma inside "кошка, котёнок" is expected without quotes.
    const ExportResult all = ExportWords(m_table, AllRows(m_table.Count()), u",", Path("out.csv"));
    EXPECT_EQ(all.words, 3);
    EXPECT_EQ(ReadAll(Path("out.csv")),
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("cat,chat\r\nкот,кошка, котёнок\r\n ox ,bœuf\r\n").toUtf8());
    EXPECT_EQ(Files(), QStringList { "out.csv" });
}

TEST_F(WordExportTest, NoRowsGiveAFileWithTheMarkAlone)
{
    const ExportResult result = ExportWords(m_table, AllRows(0), u",", Path("empty.csv"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.words, 0);
    EXPECT_EQ(ReadAll(Path("empty.csv")), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(WordExportTest, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    LoadPairs(m_table, { { "cat", "chat" } });
    const ExportResult missingFolder = ExportWords(m_table, AllRows(1), u",", Path("no/such/folder/out.csv"));
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_EQ(missingFolder.words, 0);
    EXPECT_FALSE(missingFolder.error.isEmpty());

    ASSERT_TRUE(QDir(m_home.path()).mkdir("folder"));
    // The target name is taken by a folder, which must survive the failed export, still empty and
    // with nothing beside it.
    const ExportResult ontoFolder = ExportWords(m_table, AllRows(1), u",", Path("folder"));
    EXPECT_FALSE(ontoFolder.ok);
    EXPECT_EQ(Files(), QStringList { "folder" });
    EXPECT_TRUE(QDir(Path("folder")).isEmpty());
}

TEST_F(WordExportTest, AnExistingFileIsReplacedWhole)
{
    QFile old(Path("words.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Far longer than the 8 bytes that replace it, so any old tail left in place would show.
    old.write(QByteArray(10000, 'x'));
    old.close();
    LoadPairs(m_table, { { "a", "b" } });
    EXPECT_TRUE(ExportWords(m_table, AllRows(1), u",", Path("words.csv")).ok);
    // The literal is split because a hex escape takes in every hex digit after it: the "a" would
    // otherwise become part of \xBF.
    EXPECT_EQ(ReadAll(Path("words.csv")),
        QByteArray("\xEF\xBB\xBF"
                   "a,b\r\n"));
    EXPECT_EQ(Files(), QStringList { "words.csv" });
}

struct RoundTrip {
    const char* name;
    QString separator;
    Pairs pairs;
};

class WordExportRoundTrip : public ::testing::TestWithParam<RoundTrip> { };

// What the import reads back from an export is the same words and meanings, character for character.
TEST_P(WordExportRoundTrip, ImportReadsBackEveryPairAsItWas)
{
    const RoundTrip& trip = GetParam();
    TempHome home;
    CWordRowTable table;
    LoadPairs(table, trip.pairs);
    // Checked before the export, since the round trip is promised only for pairs that this check
    // doesn't name.
    ASSERT_EQ(WordsThatCannotComeBack(table, AllRows(table.Count()), trip.separator), QStringList {});
    const QString path = home.file("trip.csv");
    ASSERT_TRUE(ExportWords(table, AllRows(table.Count()), trip.separator, path).ok);
    EXPECT_EQ(ParseCsv(DecodeImportText(ReadAll(path)), ImportSeparator(trip.separator)), trip.pairs);
}

// A line is split at its first separator, so the meaning may hold more of them: "a,b,c,,d" gives
// "a" and "b,c,,d", and "end,," gives "end" and ",".
INSTANTIATE_TEST_SUITE_P(Separators, WordExportRoundTrip,
    ::testing::Values(RoundTrip { "comma", ",", { { "cat", "chat" }, { "a", "b,c,,d" }, { " blanks ", "  kept  " } } },
        RoundTrip { "semicolon", ";", { { "l'eau", "\"вода\"" }, { "x", "a,b;c" } } },
        RoundTrip { "tab", "\t", { { "Schmetterling", "бабочка" }, { "emoji 😀", "смайлик 😀" } } },
        RoundTrip { "threeCharacters", " - ", { { "apple", "pomme - fruit" }, { "one-two", "un - deux" } } },
        RoundTrip { "meaningEndsInSeparator", ",", { { "dot", "point," }, { "end", "," } } },
        RoundTrip { "cyrillicSeparator", "ж", { { "cat", "кошка" } } }),
    [](const ::testing::TestParamInfo<RoundTrip>& param) { return std::string(param.param.name); });

struct Breaker {
    const char* name;
    QString separator;
    WordPair pair;
    bool comesBack;
};

class WordExportBreakers : public ::testing::TestWithParam<Breaker> { };

TEST_P(WordExportBreakers, RowsThatCannotComeBackAreNamed)
{
    const Breaker& breaker = GetParam();
    CWordRowTable table;
    // The pair under test sits between two harmless ones, so naming a neighbour fails as well.
    LoadPairs(table, { { "fine", "ok" }, breaker.pair, { "also", "fine" } });
    const QStringList named = WordsThatCannotComeBack(table, AllRows(3), breaker.separator);
    if (breaker.comesBack) {
        EXPECT_EQ(named, QStringList {});
    } else {
        // A row without a word is named by its meaning, as "orphan" is.
        const QString name = breaker.pair.word.isEmpty() ? breaker.pair.meaning : breaker.pair.word;
        EXPECT_EQ(named, QStringList { name });
    }
}

// Only a whole separator in the word breaks a row: "a:b::c" still splits after "a:b", but
// "std::string::строка" would split after "std". Line breaks and an empty side do so too.
INSTANTIATE_TEST_SUITE_P(Rows, WordExportBreakers,
    ::testing::Values(Breaker { "separatorInWord", ",", { "a,b", "c" }, false },
        Breaker { "separatorInMeaning", ",", { "a", "b,c" }, true },
        Breaker { "longSeparatorInWord", "::", { "std::string", "строка" }, false },
        Breaker { "halfOfSeparatorInWord", "::", { "a:b", "c" }, true },
        Breaker { "lineFeedInMeaning", ",", { "a", "b\nc" }, false },
        Breaker { "carriageReturnInWord", ",", { "a\r", "b" }, false },
        Breaker { "emptyMeaning", ",", { "lonely", "" }, false },
        Breaker { "emptyWord", ",", { "", "orphan" }, false }),
    [](const ::testing::TestParamInfo<Breaker>& param) { return std::string(param.param.name); });

} // namespace
