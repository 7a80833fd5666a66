#include "Autostart.h"

#include "ProgramFolder.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace platform {

namespace {

const QByteArray kEntryGroup = "[Desktop Entry]";

// What the program writes besides the command; an entry whose lines are these (and the command,
// and perhaps Hidden=true) is the program's own.
QByteArray EntryTemplate()
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Lexibell\n"
                             "GenericName=Vocabulary trainer\n"
                             "GenericName[ru]=Тренажёр слов\n"
                             "Comment=Learn foreign words\n"
                             "Comment[ru]=Учите иностранные слова\n"
                             "Exec=\n"
                             "Icon=lexibell\n"
                             "Terminal=false\n"
                             "StartupNotify=false\n");
}

QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // The line break after the last line makes no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray Joined(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + '\n';
    return text;
}

bool IsGroupHeader(const QByteArray& line)
{
    return line.trimmed().startsWith('[');
}

// The key of a "Key=Value" line (blanks around "=" do not count), or nothing.
std::optional<QByteArray> KeyOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0)
        return std::nullopt;
    return trimmed.left(equals).trimmed();
}

QByteArray ValueOf(const QByteArray& line)
{
    return line.mid(line.indexOf('=') + 1).trimmed();
}

// The range of lines [first, end) of the [Desktop Entry] group, its header not counted; nothing
// where the text has no such group.
std::optional<std::pair<qsizetype, qsizetype>> EntryGroup(const QList<QByteArray>& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() != kEntryGroup)
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !IsGroupHeader(lines[end]))
            ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

// The value of a key of the [Desktop Entry] group (the last one where it is given twice).
std::optional<QByteArray> EntryValue(const QList<QByteArray>& lines, const QByteArray& key)
{
    const auto group = EntryGroup(lines);
    if (!group)
        return std::nullopt;
    std::optional<QByteArray> value;
    for (qsizetype i = group->first; i < group->second; ++i) {
        if (KeyOf(lines[i]) == key)
            value = ValueOf(lines[i]);
    }
    return value;
}

// Gives a key of the [Desktop Entry] group one value (its first line takes it, later ones go), or
// removes it where value is nothing; a key it lacks is added after the group's last line that
// is not blank. Every other line stays as it was.
void SetEntryValue(QList<QByteArray>& lines, const QByteArray& key, const std::optional<QByteArray>& value)
{
    const auto group = EntryGroup(lines);
    if (!group)
        return;
    bool set = false;
    qsizetype lastFilled = group->first - 1;
    QList<QByteArray> edited = lines.mid(0, group->first);
    for (qsizetype i = group->first; i < group->second; ++i) {
        if (KeyOf(lines[i]) == key) {
            if (value && !set)
                edited << key + '=' + *value;
            set = set || value.has_value();
        } else {
            edited << lines[i];
        }
        if (!lines[i].trimmed().isEmpty())
            lastFilled = edited.size() - 1;
    }
    if (value && !set)
        edited.insert(lastFilled + 1, key + '=' + *value);
    edited << lines.mid(group->second);
    lines = edited;
}

bool IsTrue(const std::optional<QByteArray>& value)
{
    return value == "true" || value == "1";
}

bool IsFalse(const std::optional<QByteArray>& value)
{
    return value == "false" || value == "0";
}

// Whether an entry starts anything at login: a file without a [Desktop Entry] group is no entry,
// and a hidden one is there only to hide.
bool Starts(const QByteArray& text)
{
    const QList<QByteArray> lines = Lines(text);
    if (!EntryGroup(lines))
        return false;
    return !IsTrue(EntryValue(lines, "Hidden")) && !IsFalse(EntryValue(lines, "X-GNOME-Autostart-enabled"));
}

// Whether a text is the program's own entry: the lines it writes, whatever the command, hidden
// or not.
bool IsOwnEntry(const QByteArray& text)
{
    auto lines = [](const QByteArray& entry) {
        QList<QByteArray> kept;
        for (const QByteArray& line : Lines(entry)) {
            const std::optional<QByteArray> key = KeyOf(line);
            if (key != "Exec" && key != "Hidden")
                kept << line;
        }
        return kept;
    };
    return lines(text) == lines(EntryTemplate());
}

// Entries are a few hundred bytes; a larger file is not taken for one.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// What stands at an entry's path.
struct Entry {
    enum Kind {
        None, // nothing, or a link to nothing or to what is no file
        Blank, // a file of blanks only: no entry, and nothing to lose
        Readable, // an entry with a [Desktop Entry] group, as text
        Unreadable, // not an entry the program can read: left as it is
    };
    Kind kind = None;
    QByteArray text; // Readable: the file's bytes
    QString why; // Unreadable: what the program found
};

Entry ReadEntry(const QString& path)
{
    Entry entry;
    QByteArray bytes;
    switch (ReadRegularFile(path, kMaxEntryBytes, &bytes)) {
    case FileRead::Read:
        break;
    case FileRead::Missing:
        return entry;
    case FileRead::NotRegular: {
        // A link is replaced, whatever it leads to; a FIFO or a folder of that name is the user's.
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return entry;
        return { Entry::Unreadable, {}, QStringLiteral("it is not a file") };
    }
    case FileRead::TooLarge:
        return { Entry::Unreadable, {}, QStringLiteral("it is larger than 1 MiB") };
    case FileRead::Failed:
        return { Entry::Unreadable, {}, QStringLiteral("it cannot be read: %1").arg(qt_error_string(errno)) };
    }
    if (bytes.trimmed().isEmpty())
        return { Entry::Blank, {}, {} };
    // UTF-16, a byte-order mark before the group, or text without the group: whatever the user
    // meant by it, the program does not know how to change it without losing some of it.
    if (!EntryGroup(Lines(bytes)))
        return { Entry::Unreadable, {}, QStringLiteral("it has no [Desktop Entry] group in UTF-8") };
    return { Entry::Readable, bytes, {} };
}

// A user's entry the program cannot read is never replaced or removed: the reason, for the user.
QString LeftAsItIs(const Entry& entry)
{
    return QStringLiteral("The program cannot read this entry (%1); it is left as it is.").arg(entry.why);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool WriteEntry(const QString& folder, const QString& path, const QByteArray& text, QString* error)
{
    // An entry written must read back.
    if (text.size() > kMaxEntryBytes) {
        SetError(error, QStringLiteral("The entry would be larger than 1 MiB; it is left as it is."));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        SetError(error, QStringLiteral("cannot create the folder %1").arg(folder));
        return false;
    }
    // A link in the entry's place (to the applications menu's entry, say) is replaced by a file
    // of the user's own; the file it leads to is not the user's to change.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        SetError(error, QStringLiteral("cannot remove the link %1").arg(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

bool RemoveEntry(const QString& path, QString* error)
{
    QFile file(path);
    if (file.remove())
        return true;
    SetError(error, file.errorString());
    return false;
}

bool IsReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

Autostart::Autostart()
    : Autostart(UserAutostartFolder(), SystemAutostartFolders(), LoginCommand())
{
}

Autostart::Autostart(QString userFolder, QStringList systemFolders, QString command)
    : m_userFolder(std::move(userFolder))
    , m_systemFolders(std::move(systemFolders))
    , m_command(std::move(command))
{
}

QString Autostart::EntryPath() const
{
    return m_userFolder + u'/' + QLatin1String(kEntryName);
}

bool Autostart::IsEnabled() const
{
    // Where the user's file stands, it decides, whatever it holds; one the program cannot read
    // is taken to start nothing.
    if (const Entry user = ReadEntry(EntryPath()); user.kind != Entry::None)
        return user.kind == Entry::Readable && Starts(user.text);
    for (const QString& folder : m_systemFolders) {
        if (const Entry system = ReadEntry(folder + u'/' + QLatin1String(kEntryName)); system.kind != Entry::None)
            return system.kind == Entry::Readable && Starts(system.text);
    }
    return false;
}

bool Autostart::SetEnabled(bool enabled, QString* error) const
{
    if (IsEnabled() == enabled)
        return true;
    const QString path = EntryPath();
    const Entry entry = ReadEntry(path);
    if (entry.kind == Entry::Unreadable) {
        SetError(error, LeftAsItIs(entry));
        return false;
    }
    const bool handMade = entry.kind == Entry::Readable && !IsOwnEntry(entry.text);
    if (enabled) {
        if (!handMade)
            return WriteEntry(m_userFolder, path, EntryText(m_command), error);
        QList<QByteArray> lines = Lines(entry.text);
        SetEntryValue(lines, "Hidden", std::nullopt);
        if (IsFalse(EntryValue(lines, "X-GNOME-Autostart-enabled")))
            SetEntryValue(lines, "X-GNOME-Autostart-enabled", QByteArrayLiteral("true"));
        return WriteEntry(m_userFolder, path, Joined(lines), error);
    }
    if (handMade) {
        QList<QByteArray> lines = Lines(entry.text);
        SetEntryValue(lines, "Hidden", QByteArrayLiteral("true"));
        return WriteEntry(m_userFolder, path, Joined(lines), error);
    }
    if ((entry.kind == Entry::Readable || entry.kind == Entry::Blank) && !RemoveEntry(path, error))
        return false;
    // An entry of the system's still starts the program: the user's own, hidden, hides it.
    if (IsEnabled())
        return WriteEntry(m_userFolder, path, EntryText(m_command) + "Hidden=true\n", error);
    return true;
}

QByteArray Autostart::EntryText(const QString& command)
{
    QByteArray text = EntryTemplate();
    return text.replace("\nExec=\n", "\nExec=" + command.toUtf8() + '\n');
}

QString Autostart::UserAutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/autostart");
}

QStringList Autostart::SystemAutostartFolders()
{
    QStringList folders;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders << QDir::cleanPath(dir) + QStringLiteral("/autostart");
    }
    if (folders.isEmpty())
        folders << QStringLiteral("/etc/xdg/autostart");
    return folders;
}

QString Autostart::ProgramCommand()
{
    const QString launcher = qEnvironmentVariable("LEXIBELL_LAUNCHER");
    const QFileInfo launcherFile(launcher);
    const bool viaLauncher = QDir::isAbsolutePath(launcher) && launcherFile.isFile() && launcherFile.isExecutable();

    QStringList variables;
    const QString home = qEnvironmentVariable("LEXIBELL_HOME");
    if (!home.isEmpty() && (!viaLauncher || qEnvironmentVariable("LEXIBELL_HOME_SET") == QLatin1String("1"))) {
        // The session starts programs in the home folder: a folder given relative to another
        // one is given in full.
        variables << QStringLiteral("LEXIBELL_HOME=") + QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    }
    const QString codePage = qEnvironmentVariable("LEXIBELL_CODEPAGE");
    if (!codePage.isEmpty())
        variables << QStringLiteral("LEXIBELL_CODEPAGE=") + codePage;

    QStringList arguments;
    if (!variables.isEmpty())
        arguments << QStringLiteral("env") << variables;
    arguments << (viaLauncher ? launcher : ExecutablePath());
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << QuoteExecArgument(argument);
    return quoted.join(u' ');
}

QString Autostart::LoginCommand()
{
    return ProgramCommand() + QStringLiteral(" --autostart");
}

QString Autostart::QuoteExecArgument(const QString& argument)
{
    bool reserved = argument.isEmpty();
    for (QChar c : argument)
        reserved = reserved || IsReserved(c);
    QString quoted;
    if (reserved) {
        quoted += u'"';
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // A literal percent sign is doubled, since "%" starts a field code; then the value is escaped
    // as every string value is (so a backslash inside quotes is written as four).
    quoted.replace(u'%', QStringLiteral("%%"));
    QString escaped;
    for (QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace platform
