#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

static ExitHook exitHook = nullptr;
static void (*restoreHook)(void) = nullptr;

void sys_SetExitHook(ExitHook hook) { exitHook = hook; }

// Whether a restore hook is set, readable from a signal handler.
static std::atomic<bool> screenOpen{false};
static volatile sig_atomic_t caught = 0;

void sys_SetRestoreHook(void (*restore)(void)) {
    restoreHook = restore;
    screenOpen.store(restore != nullptr);
}

#if !defined(__EMSCRIPTEN__)  // in the browser the page ends the program, not a signal
static void OnSignal(int signal) {
    if (!screenOpen.load()) _exit(128 + signal);
    if (caught) return;
    caught = signal;
    alarm(SYS_SIGNAL_GRACE);
}

// The grace after a signal ran out: the main thread never answered.
static void OnAlarm(int) { _exit(128 + (caught ? caught : SIGALRM)); }
#endif

void sys_CatchSignals(void) {
#if !defined(__EMSCRIPTEN__)
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = OnAlarm;
    sigaction(SIGALRM, &action, nullptr);
#endif
}

int sys_Signal(void) { return caught; }

// Taken before it runs, so a failure inside the restore cannot run it again.
static void Restore(void) {
    void (*restore)(void) = restoreHook;
    restoreHook = nullptr;
    if (restore) restore();
}

void sys_Exit(int code) {
    fflush(stdout);
    if (exitHook) {
        exitHook(code);
    }
    Restore();
    exit(code);
}

void sys_Kill(int code) {
    Restore();
    _exit(code);
}
