// Start-up to tray-ready: the Release program against startup_reference, a Qt program that makes
// the same tray icon and a dialog with the same fonts and nothing else, started in turns.
//
// The benchmark is the desktop's tray: it owns the tray selection of the X screen, so each program
// asks it to dock its icon (the "docked" moment), and it then pings the icon's window
// (_NET_WM_PING), which a Qt program answers from its event loop. The answer is the moment the
// program is tray-ready: its start-up done, its icon in the tray and its events handled. Neither
// program knows that it is timed. Besides the time from the start of the process, the processor time
// the process has used by then (all its threads, from /proc) is read at that moment.
//
// lexibell runs in a folder of its own (LEXIBELL_HOME) with the shipped settings, the language
// folder and a word file of 500 words, as after an install and a first import.
// Usage: xvfb-run -a -s "-screen 0 1920x1080x24" bench_startup [runs] [program] (an X server without a
// tray of its own; xvfb-run's own screen has 8-bit colour); program
// times another build of lexibell in its place. BENCH_STARTUP_WRAP, when set, is a command put in
// front of each program (for example "valgrind --tool=callgrind"), to profile a start with the tray;
// BENCH_STARTUP_AT_READY, when set, is a command run with the program's pid at the ready moment
// (for example "callgrind_control -d", which writes the profile up to that moment).
// Idle memory: after the timed runs, both programs start together BENCH_STARTUP_IDLE_RUNS more times
// (5 unless set; 0 skips them), are left alone for 5 s once both are tray-ready, and their resident
// set, proportional set and private memory (Rss, Pss, and Private_Clean plus Private_Dirty of
// /proc/<pid>/smaps_rollup) are read at the same moment. The proportional set shares each page among
// the processes that map it, and a page is private only while no other process maps it, so these two
// move with whatever else runs on the machine (another Qt program maps the same libraries): read
// together, both programs see the same; the resident set moves with nothing.

#include "BenchClock.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of every thread of a process so far, in milliseconds (the scheduler's own count).
double ProcessorMs(pid_t pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

struct Memory {
    double rssKb = -1;
    double pssKb = -1;
    double privateKb = -1;
};

Memory ReadMemory(pid_t pid)
{
    Memory memory;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "Rss:")
            memory.rssKb = words[1].toDouble();
        else if (words[0] == "Pss:")
            memory.pssKb = words[1].toDouble();
        else if (words[0] == "Private_Clean:" || words[0] == "Private_Dirty:")
            memory.privateKb = std::max(0.0, memory.privateKb) + words[1].toDouble();
    }
    return memory;
}

// A tray that docks nothing but tells when an icon asks to be docked and when its program answers.
class Tray {
public:
    bool Open()
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
        m_selection = Atom(selection.c_str());
        m_opcode = Atom("_NET_SYSTEM_TRAY_OPCODE");
        m_protocols = Atom("WM_PROTOCOLS");
        m_ping = Atom("_NET_WM_PING");
        const xcb_atom_t manager = Atom("MANAGER");

        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            it.data->root_visual, 0, nullptr);
        xcb_get_selection_owner_reply_t* owner
            = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr);
        const bool taken = owner && owner->owner != XCB_NONE;
        free(owner);
        if (taken) {
            std::fprintf(stderr, "this X server has a tray already\n");
            return false;
        }
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        // The answers to pings go to the root window, to whoever listens for its structure events.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_client_message_event_t announce {};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = m_root;
        announce.type = manager;
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = m_selection;
        announce.data.data32[2] = m_window;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
        xcb_flush(m_c);
        owner = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr);
        const bool ours = owner && owner->owner == m_window;
        free(owner);
        return ours;
    }

    ~Tray()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    struct Moments {
        double dockedMs = -1;
        double readyMs = -1;
        double processorMs = -1;
    };

    // Waits for one program's icon and its answer, up to timeoutMs after start.
    Moments Watch(pid_t pid, Clock::time_point start, int timeoutMs)
    {
        Moments moments;
        xcb_window_t icon = XCB_NONE;
        ++m_serial;
        while (Ms(Clock::now() - start) < timeoutMs) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_c);
            if (!event) {
                if (xcb_connection_has_error(m_c))
                    return moments;
                pollfd fd { xcb_get_file_descriptor(m_c), POLLIN, 0 };
                poll(&fd, 1, 50);
                continue;
            }
            const bool message = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE;
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message && m->window == m_window && m->type == m_opcode && m->data.data32[1] == 0 && icon == XCB_NONE) {
                moments.dockedMs = Ms(Clock::now() - start);
                icon = m->data.data32[2];
                xcb_client_message_event_t ping {};
                ping.response_type = XCB_CLIENT_MESSAGE;
                ping.format = 32;
                ping.window = icon;
                ping.type = m_protocols;
                ping.data.data32[0] = m_ping;
                ping.data.data32[1] = m_serial;
                ping.data.data32[2] = icon;
                xcb_send_event(m_c, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
                xcb_flush(m_c);
            } else if (message && m->window == m_root && m->type == m_protocols && m->data.data32[0] == m_ping
                && m->data.data32[1] == m_serial && icon != XCB_NONE && m->data.data32[2] == icon) {
                moments.readyMs = Ms(Clock::now() - start);
                moments.processorMs = ProcessorMs(pid);
                const QByteArray atReady = qgetenv("BENCH_STARTUP_AT_READY");
                if (!atReady.isEmpty())
                    std::system((atReady + ' ' + QByteArray::number(pid) + " >/dev/null").constData());
                free(event);
                return moments;
            }
            free(event);
        }
        return moments;
    }

    // Handles nothing for a while, so that no message of one program is taken for the next one's.
    void Idle(int ms)
    {
        const Clock::time_point start = Clock::now();
        while (Ms(Clock::now() - start) < ms) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
                free(event);
            pollfd fd { xcb_get_file_descriptor(m_c), POLLIN, 0 };
            poll(&fd, 1, std::max(1, ms - static_cast<int>(Ms(Clock::now() - start))));
        }
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_opcode = XCB_NONE;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    uint32_t m_serial = 0;
};

bool CopyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The program folder after an install and a first import of 500 words.
bool MakeHome(const QString& home)
{
    if (!CopyFile(QStringLiteral(LEXIBELL_SOURCE "/packaging/properties.ini"), home + QStringLiteral("/properties.ini"))
        || !QDir(home).mkpath(QStringLiteral("Lang"))
        || !CopyFile(QStringLiteral(LEXIBELL_SOURCE "/Lang/English.lng"), home + QStringLiteral("/Lang/English.lng")))
        return false;
    CDatabase* db = OpenDatabase(home + QStringLiteral("/WordsBase.dtb"), { QString::fromLatin1(kWordTableSchema) });
    if (!db)
        return false;
    const bool ok
        = sqlite3_exec(db->Handle(),
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
              "INSERT INTO table_words(Word,Meaning,CountRight) SELECT 'word' || i, 'значение ' || i, 0 FROM n",
              nullptr, nullptr, nullptr)
        == SQLITE_OK;
    CloseDatabase(db);
    return ok;
}

struct Kind {
    const char* name;
    const char* program;
    std::vector<double> docked, ready, processor, rss, pss, own;
};

struct Started {
    pid_t pid = -1;
    Tray::Moments moments;
};

// One start of a program, up to its moments; it runs on until Stop.
Started Start(Tray& tray, const char* program, const QByteArray& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LEXIBELL_HOME=", 14) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("LEXIBELL_HOME=" + home.toStdString());
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A profiler in front of the program, when asked for.
    std::vector<std::string> words;
    const QList<QByteArray> wrap = qgetenv("BENCH_STARTUP_WRAP").split(' ');
    for (const QByteArray& word : wrap) {
        if (!word.isEmpty())
            words.push_back(word.toStdString());
    }
    words.emplace_back(program);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool wrapped = words.size() > 1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A group of its own, so that the end reaches the program behind a wrapper too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = wrapped ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                                : posix_spawn(&pid, program, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return {};
    return { pid, tray.Watch(pid, start, wrapped ? 600000 : 20000) };
}

// SIGTERM, and its end.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

Tray::Moments Run(Tray& tray, const char* program, const QByteArray& home)
{
    const Started started = Start(tray, program, home);
    Stop(started.pid);
    return started.moments;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    Tray tray;
    if (!tray.Open()) {
        std::fprintf(stderr, "cannot be the tray of DISPLAY; run under xvfb-run -a\n");
        return 1;
    }
    QTemporaryDir home;
    if (!MakeHome(home.path())) {
        std::fprintf(stderr, "cannot make the program folder\n");
        return 1;
    }
    const QByteArray homePath = home.path().toUtf8();

    const char* program = argc > 2 ? argv[2] : LEXIBELL_PROGRAM;
    Kind kinds[] = { { "lexibell", program, {}, {}, {}, {}, {}, {} },
        { "reference", REFERENCE_PROGRAM, {}, {}, {}, {}, {}, {} } };
    std::vector<double> ratios, processorRatios;
    // One start of each, unmeasured, so that both find their files in the page cache.
    for (Kind& kind : kinds)
        Run(tray, kind.program, homePath);
    for (int run = 0; run < runs; ++run) {
        // Each run starts with the other kind, so neither always follows the same one.
        double ready[2] = {}, processor[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int i = (run + k) % 2;
            const Tray::Moments m = Run(tray, kinds[i].program, homePath);
            if (m.readyMs < 0) {
                std::fprintf(stderr, "%s did not become tray-ready\n", kinds[i].name);
                return 1;
            }
            kinds[i].docked.push_back(m.dockedMs);
            kinds[i].ready.push_back(m.readyMs);
            kinds[i].processor.push_back(m.processorMs);
            ready[i] = m.readyMs;
            processor[i] = m.processorMs;
        }
        ratios.push_back(ready[0] / ready[1]);
        processorRatios.push_back(processor[0] / processor[1]);
    }
    std::printf("start to tray-ready under X (%d runs each, in turns), medians:\n", runs);
    for (const Kind& kind : kinds) {
        std::printf("  %-9s  icon docked %6.1f ms  tray-ready %6.1f ms  processor until then %6.1f ms\n", kind.name,
            Median(kind.docked), Median(kind.ready), Median(kind.processor));
    }
    std::printf("  ratio of medians: tray-ready %.3f, processor %.3f\n",
        Median(kinds[0].ready) / Median(kinds[1].ready), Median(kinds[0].processor) / Median(kinds[1].processor));
    std::printf("  ratio within a run: tray-ready %.3f (%.3f to %.3f), processor %.3f\n", Median(ratios),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
        Median(processorRatios));

    const QByteArray idleRuns = qgetenv("BENCH_STARTUP_IDLE_RUNS");
    const int memoryRuns = idleRuns.isEmpty() ? 5 : std::max(0, idleRuns.toInt());
    if (memoryRuns == 0 || !qgetenv("BENCH_STARTUP_WRAP").trimmed().isEmpty())
        return 0;
    constexpr int kSettleMs = 5000;
    for (int run = 0; run < memoryRuns; ++run) {
        // Both run together and are read at the same moment, so that whatever else maps their
        // libraries then weighs on both alike.
        Started started[2];
        for (int k = 0; k < 2; ++k) {
            const int i = (run + k) % 2;
            started[i] = Start(tray, kinds[i].program, homePath);
            if (started[i].moments.readyMs < 0) {
                std::fprintf(stderr, "%s did not become tray-ready\n", kinds[i].name);
                Stop(started[0].pid);
                Stop(started[1].pid);
                return 1;
            }
        }
        tray.Idle(kSettleMs);
        Memory memory[2];
        for (int i = 0; i < 2; ++i)
            memory[i] = ReadMemory(started[i].pid);
        for (int i = 0; i < 2; ++i)
            Stop(started[i].pid);
        for (int i = 0; i < 2; ++i) {
            if (memory[i].rssKb < 0 || memory[i].pssKb < 0 || memory[i].privateKb < 0) {
                std::fprintf(stderr, "%s: no idle memory read\n", kinds[i].name);
                return 1;
            }
            kinds[i].rss.push_back(memory[i].rssKb);
            kinds[i].pss.push_back(memory[i].pssKb);
            kinds[i].own.push_back(memory[i].privateKb);
        }
    }
    std::printf("idle memory %d s after tray-ready (%d runs, both running, read together), medians:\n",
        kSettleMs / 1000, memoryRuns);
    for (const Kind& kind : kinds)
        std::printf("  %-9s  RSS %7.0f kB  PSS %7.0f kB (%.0f to %.0f)  private %7.0f kB\n", kind.name,
            Median(kind.rss), Median(kind.pss), *std::min_element(kind.pss.begin(), kind.pss.end()),
            *std::max_element(kind.pss.begin(), kind.pss.end()), Median(kind.own));
    std::printf("  ratio of medians: RSS %.3f, PSS %.3f, private %.3f\n", Median(kinds[0].rss) / Median(kinds[1].rss),
        Median(kinds[0].pss) / Median(kinds[1].pss), Median(kinds[0].own) / Median(kinds[1].own));
    return 0;
}
