#include "Termination.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end of a pipe whose read end the event loop watches; a signal handler may do no
// more than write to it.
int g_signalPipe[2] = { -1, -1 };

void OnSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void QuitOnTerminationSignals(QObject* context)
{
    static QPointer<QSocketNotifier> notifier;
    if (notifier)
        return;
    if (g_signalPipe[0] < 0) {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : { SIGTERM, SIGHUP, SIGINT })
            sigaction(signal, &action, nullptr);
    }

    notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        unsigned char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) > 0) { }
        QCoreApplication::exit(0);
    });
}

} // namespace platform
