#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// What a start of the program asks for on its command line, and the one line in which a start hands
// it to the program already running for the same data folder (see AskNowChannel). Options:
//   --ask-now      a question now
//   --home         the home window
//   --trainer      a trainer
//   --editor       the word editor
//   --statistics   the statistics window
//   --settings     the settings dialog
//   --autostart    a start at login (the autostart entry's): no window while the desktop has a tray
//   --help, -h     what the options are, on standard output
//   --version      the program's name and version, on standard output
// A plain start asks for nothing; handed over, it shows the home window. Any other argument, or two
// requests at once, is refused with a message for standard error and status 2.
struct LaunchRequest {
    enum class Kind {
        Start, // no request: the program runs as it always did
        AskNow,
        Home,
        Trainer,
        WordEditor,
        Statistics,
        Settings,
        // Started by the session at login: nothing to show; beside a running program, nothing to do.
        Autostart,
    };
    Kind kind = Kind::Start;

    bool operator==(const LaunchRequest&) const = default;
};

// The command line read.
struct LaunchParse {
    enum class Outcome {
        Run, // start (or hand the request over)
        Print, // write output to standard output and end with status 0 (--help, --version)
        Refuse, // write error to standard error and end with status 2
    };
    Outcome outcome = Outcome::Run;
    LaunchRequest request;
    QString output;
    QString error;
    int exitStatus = 0;
};

// arguments as QCoreApplication::arguments() gives them: the program first, Qt's own options
// already taken out.
LaunchParse ParseLaunchArguments(const QStringList& arguments);

// The request's line on the socket, without its line break: "ask-now" (the bytes a start with
// --ask-now always sent), "show home" (also for a plain start), "show trainer", "show editor",
// "show statistics", "show settings", "autostart".
QByteArray SocketLine(const LaunchRequest& request);
// The request a line names, for exactly the lines SocketLine gives (without the line break);
// nothing for any other bytes. "show home" gives Home.
std::optional<LaunchRequest> RequestFromSocketLine(QByteArrayView line);
