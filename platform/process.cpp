#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static ExitHook exitHook = nullptr;
static void (*restoreHook)(void) = nullptr;

void sys_SetExitHook(ExitHook hook) { exitHook = hook; }

void sys_SetRestoreHook(void (*restore)(void)) { restoreHook = restore; }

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
