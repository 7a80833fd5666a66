#include "StoreTestSupport.h"
#include "store/ProgressTable.h"
#include "support/QtPrinters.h"
#include "support/RunWithoutRoot.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

struct ReadOnlyCase {
    const char* name;
    bool wal;
    mode_t fileMode;
    mode_t folderMode;
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyCase& c)
{
    return out << c.name;
}

class ReadOnlyFileTest : public ::testing::TestWithParam<ReadOnlyCase> { };

// A word file that cannot be written opens without a message; its words can be counted, searched
// and asked, a change fails, and nothing is left beside the file.
TEST_P(ReadOnlyFileTest, WordsCanBeReadAndNothingIsLeftBehind)
{
    const ReadOnlyCase c = GetParam();
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    {
        WordBaseFixture writer;
        // The fixture has a folder of its own; the file is made there and brought over.
        ASSERT_TRUE(writer.AddWord("cat", "кошка"));
        ASSERT_TRUE(writer.AddWord("dog", "собака", 5));
        if (!c.wal) {
            ASSERT_TRUE(RawExec(writer.m_db, "PRAGMA journal_mode=DELETE"));
        }
        CloseDatabase(writer.m_db);
        writer.m_db = nullptr;
        ASSERT_TRUE(QFile::copy(writer.DatabasePath(), path));
    }
    qputenv("LEXIBELL_HOME", home.path().toUtf8());
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), c.folderMode), 0);

    const QString report = RunWithoutRoot([] {
        CDatabase* db = nullptr;
        int failures = 0;
        const bool opened = OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; });
        ResultTable rows;
        const int count = CountWords(rows, db);
        const bool found = SearchWords(db, WordField::Meaning, QStringLiteral("%кош%"), rows);
        const QString word = rows.value(0).value(0);
        // The quiz's draw: the words below a threshold of 3, here only "cat".
        ResultTable question;
        const bool asked = DrawQuestionRows(db, 3, question);
        const bool added = AddWord(db, QStringLiteral("bird"), QStringLiteral("птица"));
        const bool scored = ScoreRight(db, 1);
        CloseDatabase(db);
        return QStringLiteral("opened %1, failures %2, count %3, found %4 %5, asked %6 %7, added %8, scored %9")
            .arg(opened)
            .arg(failures)
            .arg(count)
            .arg(found)
            .arg(word)
            .arg(asked)
            .arg(question.value(0).value(0))
            .arg(added)
            .arg(scored);
    });
    chmod(QFile::encodeName(home.path()).constData(), 0700);
    EXPECT_EQ(report, "opened 1, failures 0, count 2, found 1 cat, asked 1 cat, added 0, scored 0");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
}

// A word file from an older run that cannot be written: it opens without the progress tables
// (and without a message), its words are asked as before, and nothing is left beside it.
TEST(ReadOnlyOlderFile, LacksTheProgressTablesAndOpensAsItIs)
{
    TempHome home;
    const QString path = home.file(QString::fromLatin1(kWordBaseFileName));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_TRUE(RawExec(raw, kWordTableSchema));
    ASSERT_TRUE(RawExec(raw, "INSERT INTO table_words(Word,Meaning,CountRight) VALUES('cat','кошка','0')"));
    sqlite3_close(raw);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0555), 0);

    const QString report = RunWithoutRoot([] {
        CDatabase* db = nullptr;
        int failures = 0;
        OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [&failures] { ++failures; });
        ResultTable question;
        const bool asked = DrawQuestionRows(db, 0, question);
        const QString seen = QStringLiteral("failures %1, progress %2, asked %3, box %4, moved %5")
                                 .arg(failures)
                                 .arg(HasProgressTable(db))
                                 .arg(asked)
                                 .arg(WordBox(db, 1))
                                 .arg(SetWordProgress(db, 1, 2, 0));
        CloseDatabase(db);
        return seen;
    });
    chmod(QFile::encodeName(home.path()).constData(), 0700);
    EXPECT_EQ(report, "failures 0, progress 0, asked 1, box 0, moved 0");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { kWordBaseFileName });
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFileTest,
    ::testing::Values(ReadOnlyCase { "WalFileInReadOnlyFolder", true, 0444, 0555 },
        ReadOnlyCase { "WalFileWritableInReadOnlyFolder", true, 0666, 0555 },
        ReadOnlyCase { "ReadOnlyWalFileInWritableFolder", true, 0444, 0777 },
        ReadOnlyCase { "ReadOnlyRollbackFileInWritableFolder", false, 0444, 0777 }),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& param) { return std::string(param.param.name); });

} // namespace
