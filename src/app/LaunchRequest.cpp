/*
 * Reads the command line into a LaunchParse and turns a request into its socket line and back. One
 * table of option, kind and line serves both directions, so a start that sends a line and the
 * program that receives it agree on the words. Parsing goes over the arguments twice: first for
 * help and version, which end it at once, then for requests, where the first argument that does
 * not fit ends it with a refusal.
 */
#include "LaunchRequest.h"

#include "Version.h"

namespace {

using Kind = LaunchRequest::Kind;

struct LaunchOption {
    const char* option;
    Kind kind;
    const char* line;
};

// Start is the one kind without a row. Every other kind needs one: the refusal message and
// SocketLine use what OptionOf returns without testing it for null.
constexpr LaunchOption kOptions[] = {
    { "--ask-now", Kind::AskNow, "ask-now" },
    { "--home", Kind::Home, "show home" },
    { "--trainer", Kind::Trainer, "show trainer" },
    { "--editor", Kind::WordEditor, "show editor" },
    { "--statistics", Kind::Statistics, "show statistics" },
    { "--settings", Kind::Settings, "show settings" },
    { "--autostart", Kind::Autostart, "autostart" },
};

const LaunchOption* OptionOf(Kind kind)
{
    for (const LaunchOption& option : kOptions) {
        if (option.kind == kind)
            return &option;
    }
    return nullptr;
}

QString HelpText()
{
    return QStringLiteral("Usage: lexibell [OPTION]\n"
                          "Learn foreign words. A running Lexibell for the same data folder is handed the\n"
                          "request; otherwise Lexibell starts and carries it out.\n"
                          "\n"
                          "  --ask-now      ask a question now\n"
                          "  --home         show the home window\n"
                          "  --trainer      open a trainer\n"
                          "  --editor       open the word editor\n"
                          "  --statistics   open the statistics\n"
                          "  --settings     open the settings\n"
                          "  --autostart    start as at login: no window while there is a tray\n"
                          "  -h, --help     show this help and end\n"
                          "  --version      show the version and end\n"
                          "\n"
                          "Without an option, Lexibell starts in the tray (with its home window where the\n"
                          "desktop has no tray); if it already runs, it shows its home window.\n");
}

LaunchParse Refused(const QString& why)
{
    LaunchParse parse;
    parse.outcome = LaunchParse::Outcome::Refuse;
    parse.exitStatus = 2;
    parse.error = QStringLiteral("lexibell: %1\nTry 'lexibell --help'.\n").arg(why);
    return parse;
}

LaunchParse Printed(const QString& text)
{
    LaunchParse parse;
    parse.outcome = LaunchParse::Outcome::Print;
    parse.output = text;
    return parse;
}

} // namespace

LaunchParse ParseLaunchArguments(const QStringList& arguments)
{
    LaunchParse parse;
    // Index 1 skips the program's name. This pass comes first so that help wins over errors
    // elsewhere: "--bogus --help" prints the help and is not refused.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Printed(HelpText());
        if (argument == QLatin1String("--version"))
            return Printed(QStringLiteral("%1 %2\n").arg(QLatin1String(kAppName), QLatin1String(kAppVersion)));
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const LaunchOption* found = nullptr;
        for (const LaunchOption& option : kOptions) {
            if (argument == QLatin1String(option.option))
                found = &option;
        }
        // An empty argument matches no row and does not start with '-', so it is refused as an
        // unexpected argument.
        if (!found) {
            return Refused(argument.startsWith(u'-') ? QStringLiteral("unknown option '%1'").arg(argument)
                                                     : QStringLiteral("unexpected argument '%1'").arg(argument));
        }
        // The same option twice asks for the same thing; two different ones cannot both be had.
        if (parse.request.kind != Kind::Start && parse.request.kind != found->kind)
            return Refused(QStringLiteral("'%1' and '%2' cannot be asked for together")
                               .arg(QLatin1String(OptionOf(parse.request.kind)->option), argument));
        parse.request.kind = found->kind;
    }
    // With no arguments both loops are skipped and the defaults stand: Run, Start and status 0.
    return parse;
}

QByteArray SocketLine(const LaunchRequest& request)
{
    // Start borrows Home's row, so a plain start that is handed over reads back as Home, not as
    // Start.
    const LaunchOption* option = OptionOf(request.kind == Kind::Start ? Kind::Home : request.kind);
    return QByteArray(option->line);
}

std::optional<LaunchRequest> RequestFromSocketLine(QByteArrayView line)
{
    for (const LaunchOption& option : kOptions) {
        // The whole line must match byte for byte: "show home" is found, "Show home" or "show
        // home" with a trailing space is not.
        if (line == QByteArrayView(option.line))
            return LaunchRequest { option.kind };
    }
    return std::nullopt;
}
