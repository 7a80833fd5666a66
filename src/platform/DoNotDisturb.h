#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <vector>

namespace platform {

// One way a desktop says that it wants quiet: a boolean it publishes, and the value that means quiet.
struct QuietConvention {
    enum class Kind {
        // org.freedesktop.DBus.Properties.Get(scope, key) on the service's object.
        DBusProperty,
        // org.xfce.Xfconf.GetProperty(scope = channel, key = property) on the service's object.
        XfconfProperty,
        // `gsettings get <scope = schema> <key>`, in sessions whose XDG_CURRENT_DESKTOP names desktop.
        GSettingsKey,
    };
    Kind kind;
    const char* desktop; // GSettingsKey only
    const char* service; // the D-Bus kinds only
    const char* path;
    const char* scope;
    const char* key;
    bool quietWhen;
};

// The conventions the desktops of the day use, each asked where it applies (see docs/DESIGN.md).
const std::vector<QuietConvention>& QuietConventions();

// Whether the desktop is set to do not disturb. Every question goes out asynchronously (D-Bus calls
// with a short timeout, which start no service that is not running; gsettings as a child process,
// killed when slow), so the caller's thread never waits. Any convention that says quiet makes the
// answer yes; a service that is missing, fails or is slow counts as no. Each answer serves one
// decision: the next question asks the desktop again.
class DoNotDisturb : public QObject {
    Q_OBJECT

public:
    enum class Answer { No, Yes, NotYetKnown };

    // A D-Bus call is given up after this long, a gsettings process killed after kProcessTimeoutMs.
    static constexpr int kCallTimeoutMs = 500;
    static constexpr int kProcessTimeoutMs = 2000;
    // An answer is given once, and only while it is younger than this; an older one is asked anew.
    static constexpr qint64 kFreshMs = 5000;

    explicit DoNotDisturb(QObject* parent = nullptr);

    // The answer that came since the last question, while it is fresh. Otherwise the desktop is
    // asked anew, and the answer is NotYetKnown until every convention has answered (or timed out),
    // unless none applies here.
    Answer Ask();

signals:
    // The desktop has answered: the next Ask() gives the answer.
    void answered();

private:
    // Starts a question per applicable convention; the number started.
    int StartRound();
    void PartAnswered(int round, bool quiet);
    void AskDBus(int round, const QuietConvention& convention);
    void AskGSettings(int round, const QuietConvention& convention);

    int m_nRound = 0;
    int m_nPending = 0;
    bool m_bRoundQuiet = false;
    bool m_bUnused = false;
    bool m_bQuiet = false;
    QElapsedTimer m_answeredAt;
};

} // namespace platform
