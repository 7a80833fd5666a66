#include "support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <memory>

// The built program started on a data folder whose settings or language file is a FIFO (a named
// pipe): once it waited for ever in open() for a writer that never came.
namespace {

constexpr int kReadyMs = 60000;
constexpr int kEndMs = 15000;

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
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_settings_files";
            static char* argv[] = { name, nullptr };
            s_app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    static void TearDownTestSuite() { s_app.reset(); }

    static inline std::unique_ptr<QCoreApplication> s_app;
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEXIBELL_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(LEXIBELL_PROBE), { QStringLiteral("hidden") });
    ASSERT_TRUE(probe.waitForStarted());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("ready\n") && probe.state() == QProcess::Running && clock.elapsed() < kReadyMs) {
        probe.waitForReadyRead(100);
        out += probe.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains("ready\n")) << "stderr:\n" << probe.readAllStandardError().toStdString();
    if (probe.state() == QProcess::Running) {
        ASSERT_EQ(::kill(static_cast<pid_t>(probe.processId()), SIGTERM), 0);
        if (!probe.waitForFinished(kEndMs)) {
            probe.kill();
            probe.waitForFinished();
            ADD_FAILURE() << "still running " << kEndMs << " ms after SIGTERM";
        }
    }
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_TRUE(IsFifo(fifo));
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, SettingsFilesProcess,
    testing::Values(OddFileCase { "settings", nullptr, "properties.ini" },
        OddFileCase { "language", "[Properties]\nLang=English\nTimerMin=30\nTimerMax=30\n", "Lang/English.lng" }));
