#pragma once

class QObject;

namespace platform {

// Ends the event loop of the application with status 0 when the process is asked to end from
// outside (SIGTERM, SIGHUP at the end of a session, SIGINT), so that the program closes its files
// as on a normal end instead of dying in the middle. QCoreApplication::exit is used, not quit: quit
// first asks every window to close, and a window that refuses would keep the program running.
// Call after the application object exists; the signal becomes an event for the context object's
// thread, while the context lives.
void QuitOnTerminationSignals(QObject* context);

} // namespace platform
