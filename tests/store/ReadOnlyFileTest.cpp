#include "StoreTestSupport.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Runs body as a user for whom the file modes count. The tests run as root, whom no mode stops:
// then body runs in a child process that has given up root for nobody. Returns body's text, or a
// text that says what went wrong.
QString RunWithoutRoot(const std::function<QString()>& body)
{
    if (geteuid() != 0)
        return body();
    int out[2];
    if (pipe(out) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        QByteArray text = "<cannot become nobody>";
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)
            text = body().toUtf8();
        const ssize_t written = write(out[1], text.constData(), static_cast<size_t>(text.size()));
        _exit(written == text.size() ? 0 : 1);
    }
    close(out[1]);
    QByteArray text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed> ") + QString::fromUtf8(text);
    return QString::fromUtf8(text);
}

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

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFileTest,
    ::testing::Values(ReadOnlyCase { "WalFileInReadOnlyFolder", true, 0444, 0555 },
        ReadOnlyCase { "WalFileWritableInReadOnlyFolder", true, 0666, 0555 },
        ReadOnlyCase { "ReadOnlyWalFileInWritableFolder", true, 0444, 0777 },
        ReadOnlyCase { "ReadOnlyRollbackFileInWritableFolder", false, 0444, 0777 }),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& param) { return std::string(param.param.name); });

} // namespace
