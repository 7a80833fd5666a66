#include "support/FileBytes.h"
#include "support/TestProcess.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The built program started on a data folder whose settings or language file is a FIFO (a named
// pipe): once it waited for ever in open() for a writer that never came.
namespace {

struct OddFileCase {
    const char* name;
    const char* properties; // the settings file's text, or nullptr where it is the FIFO
    const char* fifo; // the FIFO's path in the data folder
};

void PrintTo(const OddFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsFilesProcess : public testing::TestWithParam<OddFileCase> {
protected:
    static void SetUpTestSuite() { TestApplication::Make("test_settings_files"); }
    static void TearDownTestSuite() { TestApplication::Drop(); }
};

bool IsFifo(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

// The program starts, runs with the file's settings or texts missing, leaves the FIFO as it is and
// ends on SIGTERM as ever.
TEST_P(SettingsFilesProcess, FifoIsNotWaitedOn)
{
    const OddFileCase& c = GetParam();
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Lang")));
    if (c.properties) {
        ASSERT_TRUE(WriteBytes(home.filePath(QStringLiteral("properties.ini")), c.properties));
    }
    const QString fifo = home.filePath(QString::fromLatin1(c.fifo));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcessEnvironment env = TestProcess::Environment(home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    TestProcess probe;
    ASSERT_TRUE(probe.Start(QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("hidden") }, env));
    EXPECT_FALSE(probe.Line("ready").isEmpty()) << "stderr:\n" << probe.Errors().toStdString();
    if (probe.Process().state() == QProcess::Running) {
        EXPECT_TRUE(probe.End(SIGTERM)) << "still running " << TestProcess::kEndMs << " ms after SIGTERM";
    }
    EXPECT_TRUE(probe.EndedWell());
    EXPECT_TRUE(IsFifo(fifo));
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, SettingsFilesProcess,
    testing::Values(OddFileCase { "settings", nullptr, "properties.ini" },
        OddFileCase { "language", "[Properties]\nLang=English\nTimerMin=30\nTimerMax=30\n", "Lang/English.lng" }));
