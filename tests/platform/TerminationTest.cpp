#include "platform/Termination.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

class RefuseQuit : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Quit || QObject::eventFilter(watched, event);
    }
};

// Each signal that ends a session or a run ends the event loop, so the program goes through its
// normal end; a loop that does not end is stopped by the guard with another code.
class TerminationTest : public ::testing::TestWithParam<int> { };

TEST_P(TerminationTest, SignalEndsTheEventLoop)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = { name, nullptr };
    std::unique_ptr<QCoreApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QCoreApplication>(argc, argv);
    QObject context;
    platform::QuitOnTerminationSignals(&context);
    // A quit request is refused here, as a window that will not close refuses it: the signal
    // must end the loop without asking.
    RefuseQuit refuse;
    QCoreApplication::instance()->installEventFilter(&refuse);

    const int signal = GetParam();
    QTimer::singleShot(0, &context, [signal] { std::raise(signal); });
    QTimer::singleShot(5000, &context, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

} // namespace
