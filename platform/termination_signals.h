// SIGTERM and SIGINT (a desktop logout, Ctrl+C) handed to the program as a
// call on a watcher thread of their own, so it can end in order.
#pragma once

namespace platform {

// Called on the watcher thread with the signal's number; it may only post
// messages. Returns false when nobody can take the request, and the process
// then ends at once with 128 + the signal's number.
using TTerminationHandler = bool (*)(int signalNumber);

// Blocks both signals for every thread started from now on and starts the
// watcher (once). Call before any other thread starts.
void WatchTerminationSignals(TTerminationHandler handler);

}  // namespace platform
