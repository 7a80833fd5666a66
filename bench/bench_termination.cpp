// How long the program takes to end after SIGTERM, in the states where ending has work to do:
// the reminder window hidden and asking, the settings dialog and the word editor open, a search
// listing a million words, a CSV import running. Each run starts lexibell_probe (the program with
// a driver that puts it into the state, tests/app/LexibellProbe.cpp) on the offscreen platform in
// a temporary folder, waits for its "ready", sends SIGTERM and times the exit.
// Usage: bench_termination [runs]. Prints the median per state and its share of the 1 s goal.

#include "BenchClock.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sqlite3.h>

namespace {

constexpr int kMillion = 1000000;
constexpr int kImportLines = 200000;

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A word file made as the program makes it, holding words rows.
bool MakeWordFile(const QString& path, int words)
{
    CDatabase* db = OpenDatabase(path, { QString::fromLatin1(kWordTableSchema) });
    if (!db)
        return false;
    const QByteArray fill = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + QByteArray::number(words - 1)
        + ") INSERT INTO table_words(Word,Meaning,CountRight) SELECT 'w' || i, 'm' || i, 0 FROM n";
    const bool ok = words == 0 || sqlite3_exec(db->Handle(), fill.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    CloseDatabase(db);
    return ok;
}

struct State {
    const char* name;
    const char* settings; // properties.ini
    int words;
};

// Milliseconds from SIGTERM to the end of the process; -1 when the run failed.
double EndMs(const State& state, const QString& probe, const QString& millionFile, const QByteArray& csv)
{
    QTemporaryDir home;
    if (!WriteFile(home.filePath(QStringLiteral("properties.ini")), state.settings))
        return -1;
    const QString wordFile = home.filePath(QStringLiteral("WordsBase.dtb"));
    if (state.words == kMillion ? !QFile::copy(millionFile, wordFile) : !MakeWordFile(wordFile, state.words))
        return -1;
    QStringList args { QString::fromLatin1(state.name) };
    if (qstrcmp(state.name, "import") == 0) {
        args << home.filePath(QStringLiteral("words.csv"));
        if (!WriteFile(args.last(), csv))
            return -1;
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEXIBELL_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(probe, args);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("ready\n") && program.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    if (!out.contains("ready\n")) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    clock.restart();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const bool clean = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0
        && !QFile::exists(wordFile + QStringLiteral("-wal")) && !QFile::exists(wordFile + QStringLiteral("-shm"));
    return clean ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString probe = QStringLiteral(LEXIBELL_PROBE);

    QTemporaryDir shared;
    const QString millionFile = shared.filePath(QStringLiteral("million.dtb"));
    if (!MakeWordFile(millionFile, kMillion)) {
        std::fprintf(stderr, "cannot make the million-word file\n");
        return 1;
    }
    QByteArray csv;
    for (int i = 0; i < kImportLines; ++i)
        csv += "word" + QByteArray::number(i) + ",meaning " + QByteArray::number(i) + "\r\n";

    const char* const waiting = "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=30\nNotShow=0\n";
    const State states[] = {
        { "hidden", waiting, 3 },
        { "asking", "[Properties]\nTimerMin=0\nTimerMax=0\nTAutoClose=30\nNotShow=0\n", 3 },
        { "settings", waiting, 3 },
        { "editor", waiting, 3 },
        { "search", waiting, kMillion },
        { "import", waiting, 0 },
    };
    std::printf("%-10s %10s %10s %12s  (%d runs, SIGTERM)\n", "state", "median ms", "max ms", "of the 1 s", runs);
    int failed = 0;
    for (const State& state : states) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            const double ms = EndMs(state, probe, millionFile, csv);
            if (ms < 0)
                ++failed;
            else
                times.push_back(ms);
        }
        if (times.empty()) {
            std::printf("%-10s %10s\n", state.name, "failed");
            continue;
        }
        const double median = Median(times);
        std::printf("%-10s %10.0f %10.0f %11.0f%%\n", state.name, median, *std::max_element(times.begin(), times.end()),
            median / 10.0);
    }
    if (failed > 0)
        std::printf("%d runs did not end cleanly (status 0, no -wal or -shm)\n", failed);
    return failed > 0 ? 1 : 0;
}
