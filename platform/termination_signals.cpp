// The termination-signal watcher thread.
#include "platform/termination_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {

bool WatcherStarted = false;

void WatchSignals(sigset_t signals, TTerminationHandler handler) {
    for (;;) {
        int signalNumber = 0;
        // sigwait returns an error number on failure, and the wait then simply starts again.
        if (sigwait(&signals, &signalNumber) != 0) continue;
        // SIGTERM (15) gives exit status 143. _exit runs no atexit handlers or static destructors.
        if (!handler(signalNumber)) _exit(128 + signalNumber);
    }
}

}  // namespace

void WatchTerminationSignals(TTerminationHandler handler) {
    if (WatcherStarted || handler == nullptr) return;
    WatcherStarted = true;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // A new thread inherits this mask, so blocking has to come before the watcher starts.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(WatchSignals, signals, handler).detach();
}

}  // namespace platform
