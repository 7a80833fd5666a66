#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starting the program at login, the freedesktop way: the session starts every entry of the
// autostart folders that is not hidden, the user's folder ($XDG_CONFIG_HOME/autostart) before the
// system's ($XDG_CONFIG_DIRS/autostart), an entry of the user's hiding one of the same name in the
// system's. The program's entry is lexibell.desktop; whether it stands there (and is not hidden)
// is the setting itself, kept in no settings file.
class Autostart {
public:
    static constexpr const char* kEntryName = "lexibell.desktop";

    // The folders of this session and this program's command at login (LoginCommand).
    Autostart();
    // Given ones (tests). command: the Exec value, as DesktopExec() makes it.
    Autostart(QString userFolder, QStringList systemFolders, QString command);

    QString UserFolder() const { return m_userFolder; }
    // The user's entry: <user folder>/lexibell.desktop.
    QString EntryPath() const;
    QString Command() const { return m_command; }

    // Whether the session starts the program at login: the user's entry decides where it exists,
    // otherwise the first system entry; an entry that says Hidden=true (or, as GNOME reads it,
    // X-GNOME-Autostart-enabled=false) starts nothing, and so does one the program cannot read.
    bool IsEnabled() const;

    // Makes IsEnabled() say enabled, touching no more of the user's entry than it must:
    // - on: a missing entry, or one as the program writes it, is written anew with this program's
    //   command; an entry edited by hand keeps every line but those that hide it;
    // - off: an entry as the program writes it is removed, one edited by hand is kept and hidden
    //   (Hidden=true), and where a system entry would still start the program, the user's entry
    //   hides it.
    // Files are replaced whole (written aside and renamed over), never left half written; a link
    // in the entry's place is replaced, not followed. A user's entry the program cannot read (not
    // a file, over 1 MiB, or without a [Desktop Entry] group in UTF-8: UTF-16, a byte-order mark
    // before the group, no group at all) is left as it is. false, with the reason in error, when
    // an entry was left so or a file could not be written or removed.
    bool SetEnabled(bool enabled, QString* error = nullptr) const;

    // The entry the program writes for a command.
    static QByteArray EntryText(const QString& command);

    // The user's autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart where that
    // is unset, empty or not an absolute path.
    static QString UserAutostartFolder();
    // The system's: each absolute folder of $XDG_CONFIG_DIRS (/etc/xdg where none) + /autostart.
    static QStringList SystemAutostartFolders();

    // The command that started this program, as the Exec value of a desktop entry: the launcher
    // named by LEXIBELL_LAUNCHER where that is an executable file given by its full path (the
    // installed launcher says so), otherwise the program itself (/proc/self/exe). The program's own
    // variables go along through env where they are set: LEXIBELL_HOME (where the program runs
    // without the launcher, or where the user gave the launcher one, LEXIBELL_HOME_SET=1) and
    // LEXIBELL_CODEPAGE, so that the program started at login reads the same files the same way.
    static QString ProgramCommand();
    // The command the entry runs: ProgramCommand() with --autostart, by which the program knows a
    // start at login (no home window while the desktop has a tray). Entries written before without
    // it still start the program, as a plain start.
    static QString LoginCommand();

    // One argument quoted by the Exec key's rules of desktop entries and escaped as a
    // string value: quoted where it holds a reserved character, a "%" doubled.
    static QString QuoteExecArgument(const QString& argument);

private:
    QString m_userFolder;
    QStringList m_systemFolders;
    QString m_command;
};

} // namespace platform
