/*
 * Checks how a start's arguments become a request, how that request travels as one line over the
 * socket, and that the desktop entry's actions parse to the same requests. The argument cases run
 * as a table through ParseLaunchArguments, with the checks chosen by the expected outcome. The
 * socket tests turn a request into its line with SocketLine and read it back with
 * RequestFromSocketLine, which must turn down anything but the exact line. The last test reads the
 * entry from the source tree with a small parser of its own and passes each action's command
 * through ParseLaunchArguments, so menu, options and request kinds have to agree.
 */
#include "app/AskNowChannel.h"
#include "app/LaunchRequest.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>

// The command line of a start, the line it hands to a running program, and the desktop entry's
// actions, which are such command lines.
namespace {

using Kind = LaunchRequest::Kind;
using Outcome = LaunchParse::Outcome;

struct ArgumentsCase {
    const char* name;
    QStringList arguments; // after the program's name
    Outcome outcome;
    Kind kind;
    // For a Print row this piece is looked for in the output instead; a Run row leaves it empty,
    // since nothing reads it there.
    const char* error; // a piece of the message on standard error
};

// GoogleTest finds this operator when it prints the parameter of a failing case; without it the
// struct would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const ArgumentsCase& c)
{
    return out << c.name;
}

class LaunchArguments : public ::testing::TestWithParam<ArgumentsCase> { };

TEST_P(LaunchArguments, NameTheRequestOrAreRefused)
{
    const ArgumentsCase& c = GetParam();
    // The parser takes the whole command line, program name first, so the row "Empty" passes two
    // elements, the path and an empty string, and not an empty list.
    const LaunchParse parse
        = ParseLaunchArguments(QStringList { QStringLiteral("/usr/lib/lexibell/lexibell") } + c.arguments);
    EXPECT_EQ(parse.outcome, c.outcome);
    // Checked for every outcome: refused and printing rows all expect Kind::Start, so "--trainer
    // --editor" must not leave Trainer behind in the request.
    EXPECT_EQ(parse.request.kind, c.kind);
    switch (c.outcome) {
    case Outcome::Run:
        EXPECT_EQ(parse.exitStatus, 0);
        EXPECT_EQ(parse.error, QString());
        EXPECT_EQ(parse.output, QString());
        break;
    case Outcome::Refuse:
        EXPECT_EQ(parse.exitStatus, 2);
        EXPECT_TRUE(parse.error.startsWith(QLatin1String("lexibell: "))) << parse.error.toStdString();
        // The piece sits between the prefix and the closing hint, so a row pins down the reason
        // without repeating the whole message.
        EXPECT_TRUE(parse.error.contains(QLatin1String(c.error))) << parse.error.toStdString();
        EXPECT_TRUE(parse.error.endsWith(QLatin1String("Try 'lexibell --help'.\n"))) << parse.error.toStdString();
        EXPECT_EQ(parse.output, QString());
        break;
    case Outcome::Print:
        EXPECT_EQ(parse.exitStatus, 0);
        EXPECT_EQ(parse.error, QString());
        EXPECT_TRUE(parse.output.contains(QLatin1String(c.error))) << parse.output.toStdString();
        break;
    }
}

// The row's name becomes the end of the test's name, so it has to be unique and made of letters,
// digits or underscores. Some rows fix precedence: "--bogus --help" prints the help although the
// first option is unknown, and "--trainer" given twice is one request, while two different
// requests are refused.
INSTANTIATE_TEST_SUITE_P(Options, LaunchArguments,
    ::testing::Values(ArgumentsCase { "Plain", {}, Outcome::Run, Kind::Start, "" },
        ArgumentsCase { "AskNow", { "--ask-now" }, Outcome::Run, Kind::AskNow, "" },
        ArgumentsCase { "Home", { "--home" }, Outcome::Run, Kind::Home, "" },
        ArgumentsCase { "Trainer", { "--trainer" }, Outcome::Run, Kind::Trainer, "" },
        ArgumentsCase { "Editor", { "--editor" }, Outcome::Run, Kind::WordEditor, "" },
        ArgumentsCase { "Statistics", { "--statistics" }, Outcome::Run, Kind::Statistics, "" },
        ArgumentsCase { "Settings", { "--settings" }, Outcome::Run, Kind::Settings, "" },
        ArgumentsCase { "AtLogin", { "--autostart" }, Outcome::Run, Kind::Autostart, "" },
        ArgumentsCase { "AtLoginAndWindow", { "--autostart", "--trainer" }, Outcome::Refuse, Kind::Start,
            "'--autostart' and '--trainer' cannot be asked for together" },
        ArgumentsCase { "SameTwice", { "--trainer", "--trainer" }, Outcome::Run, Kind::Trainer, "" },
        ArgumentsCase {
            "TwoRequests", { "--trainer", "--editor" }, Outcome::Refuse, Kind::Start, "'--trainer' and '--editor'" },
        ArgumentsCase { "AskNowAndWindow", { "--ask-now", "--home" }, Outcome::Refuse, Kind::Start,
            "'--ask-now' and '--home' cannot be asked for together" },
        ArgumentsCase { "Unknown", { "--trainr" }, Outcome::Refuse, Kind::Start, "unknown option '--trainr'" },
        ArgumentsCase {
            "UnknownAfterKnown", { "--ask-now", "--now" }, Outcome::Refuse, Kind::Start, "unknown option '--now'" },
        ArgumentsCase { "SingleDash", { "-ask-now" }, Outcome::Refuse, Kind::Start, "unknown option '-ask-now'" },
        ArgumentsCase { "WithValue", { "--trainer=1" }, Outcome::Refuse, Kind::Start, "unknown option '--trainer=1'" },
        ArgumentsCase { "CaseMatters", { "--Trainer" }, Outcome::Refuse, Kind::Start, "unknown option '--Trainer'" },
        ArgumentsCase { "DoubleDashAlone", { "--" }, Outcome::Refuse, Kind::Start, "unknown option '--'" },
        ArgumentsCase { "Empty", { "" }, Outcome::Refuse, Kind::Start, "unexpected argument ''" },
        ArgumentsCase { "File", { "words.csv" }, Outcome::Refuse, Kind::Start, "unexpected argument 'words.csv'" },
        ArgumentsCase { "Help", { "--help" }, Outcome::Print, Kind::Start, "--statistics" },
        ArgumentsCase { "ShortHelp", { "-h" }, Outcome::Print, Kind::Start, "Usage: lexibell" },
        ArgumentsCase { "HelpAmongOthers", { "--bogus", "--help" }, Outcome::Print, Kind::Start, "--ask-now" },
        ArgumentsCase { "Version", { "--version" }, Outcome::Print, Kind::Start, "Lexibell 1.0.0.1\n" }),
    [](const ::testing::TestParamInfo<ArgumentsCase>& param) { return std::string(param.param.name); });

// The help names every option that a start takes.
TEST(LaunchHelp, ListsEveryOption)
{
    const QString help = ParseLaunchArguments({ QStringLiteral("lexibell"), QStringLiteral("--help") }).output;
    for (const char* option : { "--ask-now", "--home", "--trainer", "--editor", "--statistics", "--settings",
             "--autostart", "--help", "--version" })
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    // Only the options that run the program are here; --help and --version end in Print. Both
    // lists are kept by hand, so a new option has to be added to them to be covered.
    for (const char* option :
        { "--ask-now", "--home", "--trainer", "--editor", "--statistics", "--settings", "--autostart" })
        EXPECT_EQ(ParseLaunchArguments({ QStringLiteral("lexibell"), QLatin1String(option) }).outcome, Outcome::Run)
            << option;
}

// ---- The socket's lines ----

struct LineCase {
    Kind kind;
    const char* line;
};

TEST(LaunchSocketLines, EachRequestHasItsLineAndEachLineItsRequest)
{
    // Kind::Start is left out because it does not survive the round trip: its line is "show home",
    // which reads back as Home.
    const LineCase cases[] = {
        { Kind::AskNow, "ask-now" },
        { Kind::Home, "show home" },
        { Kind::Trainer, "show trainer" },
        { Kind::WordEditor, "show editor" },
        { Kind::Statistics, "show statistics" },
        { Kind::Settings, "show settings" },
        { Kind::Autostart, "autostart" },
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(SocketLine({ c.kind }), QByteArray(c.line));
        EXPECT_EQ(RequestFromSocketLine(c.line), LaunchRequest { c.kind }) << c.line;
    }
    // A plain start handed over brings up the home window.
    EXPECT_EQ(SocketLine({ Kind::Start }), QByteArray("show home"));
}

// `lexibell --ask-now` keeps sending what it always sent.
TEST(LaunchSocketLines, AskNowIsTheBytesItAlwaysWas)
{
    // SocketLine gives the line without its end, while the channel's constant includes the
    // newline, hence the one added here.
    EXPECT_EQ(SocketLine({ Kind::AskNow }) + '\n', AskNowChannel::kRequest.toByteArray());
}

TEST(LaunchSocketLines, AnyOtherBytesNameNothing)
{
    // The match is exact: no trimming, no folding of case, no line end, so a reader must strip the
    // newline first. The length 13 is 12 characters of "show trainer" plus the zero byte; without
    // it the array would stop at the zero and hold the valid line.
    for (const QByteArray& line : { QByteArray(), QByteArray("ask-now\n"), QByteArray("show"), QByteArray("show "),
             QByteArray("show home\n"), QByteArray("show  home"), QByteArray(" show home"), QByteArray("SHOW HOME"),
             QByteArray("show homes"), QByteArray("show start"), QByteArray("show ../trainer"),
             QByteArray("show trainer\0", 13), QByteArray("ask-now\r"), QByteArray("--trainer") })
        EXPECT_EQ(RequestFromSocketLine(line), std::nullopt) << line.toStdString();
}

// ---- The desktop entry's actions ----

// The groups of a desktop entry: name to key to value (localised keys as they are written).
std::map<QString, std::map<QString, QString>> EntryGroups(const QByteArray& text)
{
    std::map<QString, std::map<QString, QString>> groups;
    QString group;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also takes off a carriage return, so the header test below sees the closing
        // bracket as the last character.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            // Indexing creates the group at once, so a header with no keys under it is still found
            // by count().
            groups[group];
            continue;
        }
        // Split at the first equals sign, so a value may contain more of them. A line without one
        // gives -1 and a line that begins with one gives 0; both are dropped. A key repeated
        // within a group keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            groups[group][line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    return groups;
}

// Each action of the menu entry runs `lexibell` with an option that names its window, in both
// languages' words of the tray menu; the trainer, the word editor, the statistics and Ask now at least.
TEST(DesktopActions, EachRunsTheOptionOfItsWindow)
{
    QFile file(QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/lexibell.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto groups = EntryGroups(file.readAll());
    // The assertions before each at() matter: at() throws on a missing key, while a failed
    // assertion ends the test with a readable message.
    ASSERT_TRUE(groups.count(QStringLiteral("Desktop Entry")));
    const auto& entry = groups.at(QStringLiteral("Desktop Entry"));
    ASSERT_TRUE(entry.count(QStringLiteral("Actions")));
    // Skipping empty parts allows for a closing semicolon: "trainer;editor;" gives two actions,
    // not a third, empty one.
    const QStringList actions = entry.at(QStringLiteral("Actions")).split(u';', Qt::SkipEmptyParts);

    struct Expected {
        Kind kind;
        const char* name;
        const char* russian;
    };
    // Keyed by the action's identifier in the entry. The names are compared through fromUtf8,
    // because the Russian ones would be garbled if read as Latin-1.
    const std::map<QString, Expected> expected = {
        { QStringLiteral("ask-now"), { Kind::AskNow, "Ask now", "Спросить сейчас" } },
        { QStringLiteral("trainer"), { Kind::Trainer, "Trainer", "Тренажер" } },
        { QStringLiteral("editor"), { Kind::WordEditor, "Word editor", "Редактор слов" } },
        { QStringLiteral("statistics"), { Kind::Statistics, "Statistics", "Статистика" } },
        { QStringLiteral("settings"), { Kind::Settings, "Settings", "Настройки" } },
    };
    // The loop visits just the actions the entry lists, so a dropped one shows up here. The count
    // must match exactly: a sixth action fails until it has a row above.
    EXPECT_EQ(actions.size(), qsizetype(expected.size()));
    for (const QString& action : actions) {
        SCOPED_TRACE(action.toStdString());
        ASSERT_TRUE(expected.count(action));
        const QString groupName = QStringLiteral("Desktop Action ") + action;
        ASSERT_TRUE(groups.count(groupName));
        const auto& group = groups.at(groupName);
        const Expected& e = expected.at(action);
        EXPECT_EQ(group.at(QStringLiteral("Name")), QString::fromUtf8(e.name));
        EXPECT_EQ(group.at(QStringLiteral("Name[ru]")), QString::fromUtf8(e.russian));
        // The command line as the desktop splits it (no quoting or field codes in these).
        const QStringList exec = group.at(QStringLiteral("Exec")).split(u' ', Qt::SkipEmptyParts);
        ASSERT_FALSE(exec.isEmpty());
        // The entry's own Exec is compared whole with the action's first word, so it must be the
        // bare program with no options.
        EXPECT_EQ(exec.first(), entry.at(QStringLiteral("Exec")));
        EXPECT_FALSE(group.at(QStringLiteral("Exec")).contains(u'%'));
        // The split command already begins with the program's name, the form the parser expects,
        // so it goes in unchanged.
        const LaunchParse parse = ParseLaunchArguments(exec);
        EXPECT_EQ(parse.outcome, Outcome::Run);
        EXPECT_EQ(parse.request.kind, e.kind);
    }
}

} // namespace
