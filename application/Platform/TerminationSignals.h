#pragma once

namespace tessik::TerminationSignals {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so
// pending saves are flushed as at any other quit.
void quitOnTerminate();

} // namespace tessik::TerminationSignals
