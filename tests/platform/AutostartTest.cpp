/*
 * Exercises Autostart against real desktop entries on disk: turning it on and off, reading its
 * state, and building the command an entry runs. The fixture gives each test its own user and
 * system folders, and Make builds an Autostart whenever one is needed, so the files carry the
 * state from one step to the next. Tests put bytes in place, call SetEnabled and compare the
 * result byte for byte, with desktop-file-validate judging entries that were written. The command
 * tests change environment variables through ScopedEnv, which puts them back, and the last one has
 * a desktop launcher run the entry for real.
 */
#include "support/FileBytes.h"
#include "support/QtPrinters.h"

#include "platform/Autostart.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <sys/stat.h>

using platform::Autostart;

namespace {

const QString kCommand = QStringLiteral("/opt/lexibell/bin/lexibell");

// desktop-file-validate's verdict on an entry: empty when valid, otherwise what it said.
QString ValidationErrors(const QString& path)
{
    // A missing validator comes back as an error text, so the tests that expect an empty string
    // fail instead of passing unchecked.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return QStringLiteral("desktop-file-validate is missing (scripts/install-deps.sh installs it)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, { path });
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(validate.readAll());
    // Either sign is enough: a non-zero exit, or "error" in the output. Warnings without that word
    // and with exit code 0 count as valid, and a silent failure still gives a non-empty text.
    if (validate.exitCode() != 0 || said.contains(QLatin1String("error")))
        return said.isEmpty() ? QStringLiteral("exit code %1").arg(validate.exitCode()) : said;
    return QString();
}

// Environment variables set for one test and restored after it.
class ScopedEnv {
public:
    void Set(const char* name, const QByteArray& value)
    {
        // Has to come before qputenv; afterwards the value saved would be the test's own.
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name)
    {
        Remember(name);
        qunsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind as an empty string.
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_old) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void Remember(const char* name)
    {
        // Just the first change to a name is recorded. The AutostartLaunch test sets LEXIBELL_HOME
        // and later unsets it; recording the second change too would make the destructor end by
        // putting back the test's value.
        for (const auto& [known, value] : m_old) {
            if (known == name)
                return;
        }
        // qgetenv returns an empty array for an unset variable and for an empty one alike, so
        // qEnvironmentVariableIsSet tells them apart.
        m_old.push_back(
            { QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_old;
};

// A user folder and a system folder of the test's own.
class AutostartFolders : public testing::Test {
protected:
    Autostart Make(const QString& command = kCommand) const
    {
        return Autostart(m_user.filePath(QStringLiteral("config/autostart")), { SystemFolder() }, command);
    }
    QString UserEntry() const { return Make().EntryPath(); }
    QString SystemFolder() const { return m_system.filePath(QStringLiteral("autostart")); }
    QString SystemEntry() const { return SystemFolder() + QStringLiteral("/lexibell.desktop"); }

    // GoogleTest's ASSERT macros need a void function, and a failure here leaves Put alone, not
    // the test that called it. Missing parent folders are made first.
    static void Put(const QString& path, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(WriteBytes(path, text));
    }

    QTemporaryDir m_user;
    QTemporaryDir m_system;
};

// An entry made by hand: another command, keys of the user's, a comment, a group of the user's
// whose Hidden is none of the program's business.
const QByteArray kHandMade = "# mine\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Lexibell (French)\n"
                             "Exec=env LEXIBELL_HOME=/home/me/french lexibell\n"
                             "X-GNOME-Autostart-Delay=20\n"
                             "\n"
                             "[X-Mine]\n"
                             "Hidden=true\n";

} // namespace

// ---- on and off in an empty folder ----

TEST_F(AutostartFolders, WritesAValidEntryAndRemovesIt)
{
    const Autostart autostart = Make();
    EXPECT_FALSE(autostart.IsEnabled());
    // Asking for the state must not create the folder.
    EXPECT_FALSE(QFileInfo::exists(autostart.UserFolder()));

    QString error;
    ASSERT_TRUE(autostart.SetEnabled(true, &error)) << error.toStdString();
    EXPECT_TRUE(autostart.IsEnabled());
    const QByteArray written = ReadBytes(autostart.EntryPath());
    EXPECT_EQ(written, Autostart::EntryText(kCommand));
    EXPECT_TRUE(written.contains("\nExec=/opt/lexibell/bin/lexibell\n"));
    EXPECT_EQ(ValidationErrors(autostart.EntryPath()), QString());
    // Nothing but the entry: the save leaves no file of its own behind.
    EXPECT_EQ(QDir(autostart.UserFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "lexibell.desktop" });

    // Already on: nothing to do.
    ASSERT_TRUE(autostart.SetEnabled(true));
    EXPECT_EQ(ReadBytes(autostart.EntryPath()), written);

    ASSERT_TRUE(autostart.SetEnabled(false, &error)) << error.toStdString();
    EXPECT_FALSE(autostart.IsEnabled());
    EXPECT_FALSE(QFileInfo::exists(autostart.EntryPath()));
    ASSERT_TRUE(autostart.SetEnabled(false));
}

TEST_F(AutostartFolders, FolderThatCannotBeMadeIsAFailureWithItsReason)
{
    const Autostart autostart = Make();
    // A plain file at the folder's path makes creating the folder fail for root too, which a
    // read-only parent would not.
    Put(autostart.UserFolder(), "a file where the folder should be\n");
    QString error;
    EXPECT_FALSE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(error.contains(autostart.UserFolder())) << error.toStdString();
    EXPECT_FALSE(autostart.IsEnabled());
    EXPECT_EQ(ReadBytes(autostart.UserFolder()), "a file where the folder should be\n");
}

// ---- what counts as on ----

struct StateCase {
    const char* name;
    std::optional<QByteArray> user; // the user's entry, or none
    std::optional<QByteArray> system; // the system's, or none
    bool enabled;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutostartState : public AutostartFolders, public testing::WithParamInterface<StateCase> { };

TEST_P(AutostartState, IsEnabledAsTheSessionReadsTheEntries)
{
    const StateCase& c = GetParam();
    if (c.user)
        Put(UserEntry(), *c.user);
    if (c.system)
        Put(SystemEntry(), *c.system);
    EXPECT_EQ(Make().IsEnabled(), c.enabled);
}

// kCommand has to stand above this, because namespace-scope objects in one file are initialised in
// order.
const QByteArray kOwn = Autostart::EntryText(kCommand);

// A user's entry decides alone when there is one: hidden, it turns off a visible system entry, and
// visible, it overrides a hidden one. The system entry counts when the user has none. Blanks
// around "=" are ignored, Hidden counts in the [Desktop Entry] group and not in another, and an
// Exec line with no group header makes no entry.
INSTANTIATE_TEST_SUITE_P(Entries, AutostartState,
    testing::Values(StateCase { "none", std::nullopt, std::nullopt, false },
        StateCase { "own", kOwn, std::nullopt, true },
        StateCase { "ownHidden", kOwn + "Hidden=true\n", std::nullopt, false },
        StateCase { "hiddenWithBlanks", "[Desktop Entry]\nExec=lexibell\nHidden = true\n", std::nullopt, false },
        StateCase { "hiddenFalse", "[Desktop Entry]\nExec=lexibell\nHidden=false\n", std::nullopt, true },
        StateCase {
            "gnomeDisabled", "[Desktop Entry]\nExec=lexibell\nX-GNOME-Autostart-enabled=false\n", std::nullopt, false },
        StateCase {
            "gnomeEnabled", "[Desktop Entry]\nExec=lexibell\nX-GNOME-Autostart-enabled=true\n", std::nullopt, true },
        StateCase { "handMadeHiddenOnlyInAnotherGroup", kHandMade, std::nullopt, true },
        StateCase { "notAnEntry", "Exec=lexibell\n", std::nullopt, false },
        StateCase { "systemOnly", std::nullopt, kOwn, true },
        StateCase { "systemHidden", std::nullopt, kOwn + "Hidden=true\n", false },
        StateCase { "userHidesSystem", kOwn + "Hidden=true\n", kOwn, false },
        StateCase { "userOverridesHiddenSystem", kOwn, kOwn + "Hidden=true\n", true }),
    [](const testing::TestParamInfo<StateCase>& row) { return std::string(row.param.name); });

TEST_F(AutostartFolders, LinkLeadingNowhereIsNoEntry)
{
    ASSERT_TRUE(QDir().mkpath(Make().UserFolder()));
    ASSERT_TRUE(QFile::link(m_user.filePath(QStringLiteral("gone.desktop")), UserEntry()));
    EXPECT_FALSE(Make().IsEnabled());
    ASSERT_TRUE(Make().SetEnabled(true));
    // Writing through the link would have created gone.desktop and left the link in place; the new
    // entry has to replace it.
    EXPECT_FALSE(QFileInfo(UserEntry()).isSymLink());
    EXPECT_EQ(ReadBytes(UserEntry()), kOwn);
}

// ---- the user's entry changed no more than needed ----

TEST_F(AutostartFolders, HandMadeEntryIsHiddenAndShownAgainLineForLine)
{
    Put(UserEntry(), kHandMade);
    ASSERT_TRUE(Make().IsEnabled());

    ASSERT_TRUE(Make().SetEnabled(false));
    EXPECT_FALSE(Make().IsEnabled());
    QByteArray hidden = kHandMade;
    // Hidden=true goes after the last key of the [Desktop Entry] group, before the blank line; at
    // the end of the file it would land in [X-Mine] and hide nothing.
    hidden.replace("X-GNOME-Autostart-Delay=20\n", "X-GNOME-Autostart-Delay=20\nHidden=true\n");
    EXPECT_EQ(ReadBytes(UserEntry()), hidden);
    EXPECT_EQ(ValidationErrors(UserEntry()), QString());

    ASSERT_TRUE(Make().SetEnabled(true));
    EXPECT_TRUE(Make().IsEnabled());
    // Taking the line out again must give back the first bytes exactly, with the Hidden=true of
    // [X-Mine] still there.
    EXPECT_EQ(ReadBytes(UserEntry()), kHandMade);
}

TEST_F(AutostartFolders, HandMadeEntryTurnedOnKeepsItsCommandAndLosesOnlyWhatHidIt)
{
    // Both Hidden lines have to go, since one left behind would still hide the entry, while the
    // GNOME key is kept and flipped to true. Exec stays at /usr/local/bin/lexibell and does not
    // become kCommand.
    Put(UserEntry(),
        "[Desktop Entry]\nType=Application\nName=Mine\nHidden=true\nExec=/usr/local/bin/lexibell\n"
        "X-GNOME-Autostart-enabled=false\nHidden=true\n");
    ASSERT_FALSE(Make().IsEnabled());
    ASSERT_TRUE(Make().SetEnabled(true));
    EXPECT_TRUE(Make().IsEnabled());
    EXPECT_EQ(ReadBytes(UserEntry()),
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/local/bin/lexibell\nX-GNOME-Autostart-enabled=true\n");
}

TEST_F(AutostartFolders, OwnEntryTurnedOnAgainNamesTheProgramOfNow)
{
    // Unlike a hand-made entry, one with the program's own text gets the current command:
    // /old/place/lexibell gives way to kCommand, and the Hidden line goes too.
    Put(UserEntry(), Autostart::EntryText(QStringLiteral("/old/place/lexibell")) + "Hidden=true\n");
    ASSERT_FALSE(Make().IsEnabled());
    ASSERT_TRUE(Make().SetEnabled(true));
    EXPECT_EQ(ReadBytes(UserEntry()), kOwn);
}

// ---- entries the program cannot read ----

QByteArray Utf16(const char* text)
{
    const QString wide = QString::fromUtf8(text);
    // utf16() gives code units in the machine's byte order, which agrees with the FF FE mark on a
    // little-endian machine. Both lengths are given because ASCII letters carry zero bytes here,
    // which would end a C string.
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
}

struct UnreadableCase {
    const char* name;
    std::optional<QByteArray> text; // the file's bytes; none: a FIFO
    const char* reason; // in the error
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutostartUnreadable : public AutostartFolders, public testing::WithParamInterface<UnreadableCase> { };

// Whatever the user meant by such a file, the program cannot change it without losing some of it:
// turned on or off, it stays byte for byte, and turning on says why nothing was done. A system
// entry beside it does not count: the user's file decides.
TEST_P(AutostartUnreadable, IsLeftAsItIsAndSaysSo)
{
    const UnreadableCase& c = GetParam();
    Put(SystemEntry(), kOwn);
    if (c.text) {
        Put(UserEntry(), *c.text);
    } else {
        ASSERT_TRUE(QDir().mkpath(Make().UserFolder()));
        // Opening a FIFO to read blocks until a writer comes, and none does here; the kind of file
        // has to be checked before it is opened, or the test hangs.
        ASSERT_EQ(::mkfifo(QFile::encodeName(UserEntry()).constData(), 0600), 0);
    }
    const Autostart autostart = Make();
    EXPECT_FALSE(autostart.IsEnabled());
    QString error;
    EXPECT_FALSE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("left as it is"))) << error.toStdString();
    // Off is already the state, so there is nothing to do and the call succeeds, though the same
    // file made turning on fail.
    EXPECT_TRUE(autostart.SetEnabled(false));
    if (c.text)
        EXPECT_EQ(ReadBytes(UserEntry()), *c.text);
    else
        EXPECT_TRUE(QFileInfo(UserEntry()).exists() && !QFileInfo(UserEntry()).isFile());
    // QDir::System is needed for the FIFO row, since entryList leaves FIFOs out without it. The
    // list also shows that no temporary file was left beside the entry.
    EXPECT_EQ(
        QDir(autostart.UserFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "lexibell.desktop" });
}

// In the first three rows no line reads exactly as the group header: the UTF-16 text has a zero
// byte after each letter, and the UTF-8 mark puts three bytes before the bracket. The 1 << 20 x's
// alone fill 1 MiB, so the lines around them take the file over it.
INSTANTIATE_TEST_SUITE_P(Entries, AutostartUnreadable,
    testing::Values(UnreadableCase { "noGroup", QByteArray("not an entry at all\n"), "no [Desktop Entry] group" },
        UnreadableCase { "utf16", Utf16("[Desktop Entry]\nExec=lexibell\n"), "no [Desktop Entry] group" },
        UnreadableCase {
            "byteOrderMark", QByteArray("\xEF\xBB\xBF[Desktop Entry]\nExec=lexibell\n"), "no [Desktop Entry] group" },
        // Its last line once fell past what was read, and Hidden=true after it.
        UnreadableCase { "overOneMiB",
            "[Desktop Entry]\nExec=lexibell\n# " + QByteArray(1 << 20, 'x') + "\nComment=the last line\n",
            "larger than 1 MiB" },
        UnreadableCase { "fifo", std::nullopt, "not a file" }),
    [](const testing::TestParamInfo<UnreadableCase>& row) { return std::string(row.param.name); });

// A hand-made entry so near the limit that hiding it would carry it over: left as it is too.
TEST_F(AutostartFolders, EntryThatWouldGrowOverTheLimitIsLeftAsItIs)
{
    QByteArray text = "[Desktop Entry]\nExec=lexibell\n# ";
    // The lines so far take 32 bytes, so 1048576 - 32 - 1 = 1048543 x's and a newline make exactly
    // 1 MiB.
    text += QByteArray((1 << 20) - text.size() - 1, 'x') + '\n';
    ASSERT_EQ(text.size(), 1 << 20);
    Put(UserEntry(), text);
    // Exactly 1 MiB is still read; the 12 bytes of "Hidden=true\n" would make it 1048588.
    ASSERT_TRUE(Make().IsEnabled());
    QString error;
    EXPECT_FALSE(Make().SetEnabled(false, &error));
    EXPECT_TRUE(error.contains(QLatin1String("larger than 1 MiB"))) << error.toStdString();
    EXPECT_EQ(ReadBytes(UserEntry()), text);
}

// A file of blanks holds nothing to lose: turned on, the program's entry takes its place.
TEST_F(AutostartFolders, BlankFileIsReplacedWhenTurnedOn)
{
    // Blanks count as no entry rather than as an unreadable one, unlike the "noGroup" row, where
    // turning on fails.
    Put(UserEntry(), " \n\n");
    EXPECT_FALSE(Make().IsEnabled());
    ASSERT_TRUE(Make().SetEnabled(true));
    EXPECT_EQ(ReadBytes(UserEntry()), kOwn);
}

TEST_F(AutostartFolders, SystemEntryIsHiddenByTheUsersOwnAndShownAgain)
{
    Put(SystemEntry(), kOwn);
    ASSERT_TRUE(Make().IsEnabled());

    ASSERT_TRUE(Make().SetEnabled(false));
    EXPECT_FALSE(Make().IsEnabled());
    // Turning off writes a hidden entry into the user's folder, where it takes precedence; the
    // system's file keeps its bytes.
    EXPECT_EQ(ReadBytes(UserEntry()), kOwn + "Hidden=true\n");
    EXPECT_EQ(ValidationErrors(UserEntry()), QString());
    EXPECT_EQ(ReadBytes(SystemEntry()), kOwn);

    ASSERT_TRUE(Make().SetEnabled(true));
    EXPECT_TRUE(Make().IsEnabled());
    // The user's entry stays, now visible, instead of being deleted to let the system's one
    // through.
    EXPECT_EQ(ReadBytes(UserEntry()), kOwn);
}

// A user who copied the applications menu's entry as a link: turned off, the link becomes a hidden
// file of the user's own, and the file it led to is left alone.
TEST_F(AutostartFolders, LinkedEntryIsReplacedNotFollowed)
{
    // This lies in "applications", beside the autostart folder, so the link is what makes
    // Autostart see the file.
    const QString menuEntry = m_system.filePath(QStringLiteral("applications/lexibell.desktop"));
    const QByteArray packaged = ReadBytes(QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/lexibell.desktop"));
    ASSERT_FALSE(packaged.isEmpty());
    Put(menuEntry, packaged);
    ASSERT_TRUE(QDir().mkpath(Make().UserFolder()));
    ASSERT_TRUE(QFile::link(menuEntry, UserEntry()));
    ASSERT_TRUE(Make().IsEnabled());

    ASSERT_TRUE(Make().SetEnabled(false));
    EXPECT_FALSE(Make().IsEnabled());
    EXPECT_FALSE(QFileInfo(UserEntry()).isSymLink());
    EXPECT_EQ(ReadBytes(menuEntry), packaged);
    EXPECT_TRUE(ReadBytes(UserEntry()).contains("\nHidden=true\n"));
    EXPECT_EQ(ValidationErrors(UserEntry()), QString());
}

// ---- the menu's entry ----

// The applications menu's entry with its actions (the windows it opens from the launcher) is one the
// desktops take; an action named without its group would not be.
TEST_F(AutostartFolders, PackagedMenuEntryIsValid)
{
    const QString packaged = QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/lexibell.desktop");
    EXPECT_EQ(ValidationErrors(packaged), QString());
    QByteArray broken = ReadBytes(packaged);
    // Without an Actions line the replace would change nothing, and the check for an invalid copy
    // would fail for the wrong reason.
    ASSERT_TRUE(broken.contains("\nActions="));
    broken.replace("\nActions=", "\nActions=gone;");
    const QString copy = m_user.filePath(QStringLiteral("lexibell.desktop"));
    Put(copy, broken);
    EXPECT_NE(ValidationErrors(copy), QString());
}

// ---- where the folders are ----

struct FolderCase {
    const char* name;
    std::optional<QByteArray> configHome;
    std::optional<QByteArray> configDirs;
    const char* user; // relative to HOME when it does not start with "/"
    QStringList system;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutostartFolderNames : public testing::TestWithParam<FolderCase> { };

TEST_P(AutostartFolderNames, FollowTheXdgFolderVariables)
{
    const FolderCase& c = GetParam();
    ScopedEnv env;
    env.Set("HOME", "/home/someone");
    if (c.configHome)
        env.Set("XDG_CONFIG_HOME", *c.configHome);
    else
        env.Unset("XDG_CONFIG_HOME");
    if (c.configDirs)
        env.Set("XDG_CONFIG_DIRS", *c.configDirs);
    else
        env.Unset("XDG_CONFIG_DIRS");
    EXPECT_EQ(Autostart::UserAutostartFolder(), QString::fromUtf8(c.user));
    EXPECT_EQ(Autostart::SystemAutostartFolders(), c.system);
}

// An empty variable counts as unset. Relative paths and empty parts are skipped, and if nothing
// remains the default is used: "xdg:also" gives /etc/xdg/autostart, while "/a:/b/:relative::/c"
// gives the folders for /a, /b and /c in that order. A trailing slash is not doubled: "/cfg/"
// gives "/cfg/autostart".
INSTANTIATE_TEST_SUITE_P(Environment, AutostartFolderNames,
    testing::Values(
        FolderCase { "unset", std::nullopt, std::nullopt, "/home/someone/.config/autostart", { "/etc/xdg/autostart" } },
        FolderCase { "empty", "", "", "/home/someone/.config/autostart", { "/etc/xdg/autostart" } },
        FolderCase {
            "relativeIsIgnored", "conf", "xdg:also", "/home/someone/.config/autostart", { "/etc/xdg/autostart" } },
        FolderCase { "given", "/cfg/", "/a:/b/:relative::/c", "/cfg/autostart",
            { "/a/autostart", "/b/autostart", "/c/autostart" } }),
    [](const testing::TestParamInfo<FolderCase>& row) { return std::string(row.param.name); });

// ---- the command ----

struct QuoteCase {
    const char* argument;
    const char* exec;
};

class ExecQuoting : public testing::TestWithParam<QuoteCase> { };

TEST_P(ExecQuoting, QuotesReservedCharactersAndEscapesTheValue)
{
    EXPECT_EQ(Autostart::QuoteExecArgument(QString::fromUtf8(GetParam().argument)), QString::fromUtf8(GetParam().exec));
}

// Two layers stack up. Quoting puts a backslash before a double quote, dollar sign, backtick or
// backslash, and then the string value doubles each backslash: /a"b becomes "/a\"b" and then
// "/a\\"b", and the one backslash of /a\b ends as four. A percent sign is doubled but needs no
// quotes by itself; an empty argument needs them, or it would vanish.
INSTANTIATE_TEST_SUITE_P(Arguments, ExecQuoting,
    testing::Values(QuoteCase { "/usr/bin/lexibell", "/usr/bin/lexibell" },
        QuoteCase { "LEXIBELL_HOME=/home/me/слова", "LEXIBELL_HOME=/home/me/слова" },
        QuoteCase { "/home/my words/lexibell", "\"/home/my words/lexibell\"" }, QuoteCase { "/a\"b", "\"/a\\\\\"b\"" },
        QuoteCase { "/a$b`c", "\"/a\\\\$b\\\\`c\"" }, QuoteCase { "/a\\b", "\"/a\\\\\\\\b\"" },
        QuoteCase { "/100%", "/100%%" }, QuoteCase { "/it's 100%", "\"/it's 100%%\"" }, QuoteCase { "~/x", "\"~/x\"" },
        QuoteCase { "", "\"\"" }, QuoteCase { "/a\tb", "\"/a\\tb\"" }));

struct CommandCase {
    const char* name;
    bool launcher; // LEXIBELL_LAUNCHER names an executable file
    const char* launcherValue; // used when launcher is false; nullptr: unset
    const char* home; // LEXIBELL_HOME, relative to the test folder; nullptr: unset
    bool homeSet; // LEXIBELL_HOME_SET=1
    const char* codePage; // LEXIBELL_CODEPAGE; nullptr: unset
    const char* expected; // %L the launcher, %E the program, %H the test folder
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgramCommand : public testing::TestWithParam<CommandCase> { };

TEST_P(ProgramCommand, NamesWhatStartedTheProgramWithItsVariables)
{
    const CommandCase& c = GetParam();
    // The space in the template makes paths under this folder need quotes, which the expected
    // texts with %H already write out.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lexibell test-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString launcher = dir.filePath(QStringLiteral("bin/lexibell"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(launcher).path()));
    ASSERT_TRUE(WriteBytes(launcher, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ScopedEnv env;
    // Each of the four variables is either set or unset, so the values of the shell that runs the
    // tests have no effect.
    if (c.launcher)
        env.Set("LEXIBELL_LAUNCHER", QFile::encodeName(launcher));
    else if (c.launcherValue)
        env.Set("LEXIBELL_LAUNCHER", QByteArray(c.launcherValue).replace("%H", QFile::encodeName(dir.path())));
    else
        env.Unset("LEXIBELL_LAUNCHER");
    if (c.home)
        env.Set("LEXIBELL_HOME", QByteArray(c.home).replace("%H", QFile::encodeName(dir.path())));
    else
        env.Unset("LEXIBELL_HOME");
    if (c.homeSet)
        env.Set("LEXIBELL_HOME_SET", "1");
    else
        env.Unset("LEXIBELL_HOME_SET");
    if (c.codePage)
        env.Set("LEXIBELL_CODEPAGE", c.codePage);
    else
        env.Unset("LEXIBELL_CODEPAGE");

    QString expected = QString::fromUtf8(c.expected);
    // %L and %E go through QuoteExecArgument, whose own rules ExecQuoting checks; %H goes in raw,
    // as it stands inside quotes in the table.
    expected.replace(QStringLiteral("%L"), Autostart::QuoteExecArgument(launcher));
    expected.replace(QStringLiteral("%E"), Autostart::QuoteExecArgument(platform::ExecutablePath()));
    expected.replace(QStringLiteral("%H"), dir.path());
    EXPECT_EQ(Autostart::ProgramCommand(), expected);
}

// With a launcher, LEXIBELL_HOME goes into the command if LEXIBELL_HOME_SET is 1 and is left out
// otherwise; without a launcher it goes in whenever it is set. Its trailing slash is dropped. A
// launcher that is a folder, is missing or is given by a relative path is passed over for the
// program itself.
INSTANTIATE_TEST_SUITE_P(Environment, ProgramCommand,
    testing::Values(CommandCase { "programAlone", false, nullptr, nullptr, false, nullptr, "%E" },
        CommandCase {
            "programWithItsFolder", false, nullptr, "%H/data", false, nullptr, "env \"LEXIBELL_HOME=%H/data\" %E" },
        CommandCase { "launcherWithItsOwnFolder", true, nullptr, "%H/data", false, nullptr, "%L" },
        CommandCase { "launcherWithTheUsersFolder", true, nullptr, "%H/data/", true, nullptr,
            "env \"LEXIBELL_HOME=%H/data\" %L" },
        CommandCase { "codePageGoesAlong", true, nullptr, nullptr, false, "CP1251", "env LEXIBELL_CODEPAGE=CP1251 %L" },
        CommandCase { "launcherNotAFile", false, "%H/bin", nullptr, false, nullptr, "%E" },
        CommandCase { "launcherMissing", false, "%H/bin/gone", nullptr, false, nullptr, "%E" },
        CommandCase { "launcherRelative", false, "bin/lexibell", nullptr, false, nullptr, "%E" }),
    [](const testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

// The entry as a desktop starts it: GLib's launcher (gio launch) runs the command from a folder
// whose name holds every character the quoting rules treat, and the program gets its variables.
TEST(AutostartLaunch, DesktopRunsTheCommandWithItsVariables)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is missing; scripts/install-deps.sh installs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString odd = dir.filePath(QStringLiteral("a b\"c$d`e\\f'g%h&i;j(k)~l#m*n?o|p<q>r слово"));
    const QString launcher = odd + QStringLiteral("/lexibell");
    const QString home = odd + QStringLiteral("/data");
    // Outside the odd folder, because the script writes this path between single quotes and the
    // odd name holds one.
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(WriteBytes(launcher,
        "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$LEXIBELL_HOME\" \"$LEXIBELL_CODEPAGE\" \"$#\" \"$*\" > '"
            + QFile::encodeName(out) + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ScopedEnv env;
    env.Set("LEXIBELL_LAUNCHER", QFile::encodeName(launcher));
    env.Set("LEXIBELL_HOME", QFile::encodeName(home));
    // Without this the launcher's command would leave LEXIBELL_HOME out.
    env.Set("LEXIBELL_HOME_SET", "1");
    env.Set("LEXIBELL_CODEPAGE", "CP1251");
    // LoginCommand takes its values from the environment, so the variables have to be set before
    // this line; later changes do not reach the entry.
    const Autostart autostart(dir.filePath(QStringLiteral("autostart")), {}, Autostart::LoginCommand());
    ASSERT_TRUE(autostart.SetEnabled(true));
    EXPECT_EQ(ValidationErrors(autostart.EntryPath()), QString());

    // The launched program must not see the test's own values.
    env.Unset("LEXIBELL_HOME");
    env.Unset("LEXIBELL_CODEPAGE");
    QProcess launch;
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, { QStringLiteral("launch"), autostart.EntryPath() });
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAll().toStdString();
    QElapsedTimer clock;
    clock.start();
    // gio may return before the script has written, and the shell creates the file before printf
    // fills it, so the loop counts newlines rather than looking for the file. It tries every 20 ms
    // for up to 10 s; if that runs out, the comparison below fails.
    while (ReadBytes(out).count('\n') < 5 && clock.elapsed() < 10000)
        QThread::msleep(20);
    // One argument: the program knows it starts at login.
    EXPECT_EQ(
        QString::fromUtf8(ReadBytes(out)), launcher + u'\n' + home + QStringLiteral("\nCP1251\n1\n--autostart\n"));
}
