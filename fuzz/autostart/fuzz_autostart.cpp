// The autostart entry's reader and writer on any entry the user or the system may have. Input: a mode
// byte (bit 0: the user's entry stands, bit 1: the system's does, bit 2: the setting asked for is
// on), then the user's entry, a NUL byte, and the system's entry. Whatever the entries hold:
// - a change that reports success makes IsEnabled() say what was asked, and asking again changes
//   nothing;
// - a change that fails leaves the user's entry byte for byte, and the system's is never touched;
// - an entry edited by hand keeps every line but those that hide or show it.

#include "FuzzSupport.h"

#include "platform/Autostart.h"

#include <QFileInfo>
#include <QList>

namespace {

const QString kCommand = QStringLiteral("/usr/bin/lexibell --autostart");

QString Folder(const char* name)
{
    return FuzzHome().path() + u'/' + QLatin1String(name);
}

// What stands in an entry's place, or nothing.
std::optional<QByteArray> Contents(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return ReadWholeFile(path);
}

void Place(const QString& folder, bool stands, QByteArrayView text)
{
    const QString path = folder + u'/' + QLatin1String(platform::Autostart::kEntryName);
    QFile::remove(path);
    if (stands) {
        FuzzCheck(QDir().mkpath(folder), "the entry's folder");
        FuzzCheck(WriteWholeFile(path, text), "the entry written");
    }
}

// The lines of a text but those that hide or show an entry, whitespace as it stands; the break after
// the last line makes no line of its own.
QList<QByteArray> KeptLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> kept;
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        const QByteArray key = trimmed.left(trimmed.indexOf('=')).trimmed();
        if (trimmed.contains('=') && (key == "Hidden" || key == "X-GNOME-Autostart-enabled"))
            continue;
        kept << line;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    const QByteArrayView rest = input.Rest();
    const qsizetype nul = rest.indexOf('\0');
    const QByteArrayView user = nul < 0 ? rest : rest.first(nul);
    const QByteArrayView system = nul < 0 ? QByteArrayView() : rest.sliced(nul + 1);
    const bool enable = mode & 4;

    const QString userFolder = Folder("user");
    const QString systemFolder = Folder("system");
    Place(userFolder, mode & 1, user);
    Place(systemFolder, mode & 2, system);
    const platform::Autostart autostart(userFolder, { systemFolder }, kCommand);
    const QString systemPath = systemFolder + u'/' + QLatin1String(platform::Autostart::kEntryName);
    const std::optional<QByteArray> userBefore = Contents(autostart.EntryPath());
    const std::optional<QByteArray> systemBefore = Contents(systemPath);

    const bool wasEnabled = autostart.IsEnabled();
    QString error;
    const bool changed = autostart.SetEnabled(enable, &error);
    const std::optional<QByteArray> userAfter = Contents(autostart.EntryPath());
    FuzzCheck(Contents(systemPath) == systemBefore, "the system's entry is never touched");
    if (!changed) {
        FuzzCheck(!error.isEmpty(), "a failed change says why");
        FuzzCheck(userAfter == userBefore, "a failed change leaves the user's entry as it was");
        return 0;
    }
    FuzzCheck(autostart.IsEnabled() == enable, "a change that succeeded holds");
    if (wasEnabled == enable)
        FuzzCheck(userAfter == userBefore, "asking for what holds changes nothing");

    // An entry edited by hand, changed in place, keeps all its other lines.
    const QByteArray own = platform::Autostart::EntryText(kCommand);
    if (userBefore && userAfter && *userAfter != own && *userAfter != own + "Hidden=true\n")
        FuzzCheck(KeptLines(*userAfter) == KeptLines(*userBefore), "a hand-made entry keeps its lines");

    const bool again = autostart.SetEnabled(enable, &error);
    FuzzCheck(again && Contents(autostart.EntryPath()) == userAfter, "asking again changes nothing");
    return 0;
}
