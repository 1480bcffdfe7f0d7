#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static ExitHook exitHook = nullptr;

void sys_SetExitHook(ExitHook hook) { exitHook = hook; }

void sys_Exit(int code) {
    fflush(stdout);
    if (exitHook) {
        exitHook(code);
    }
    exit(code);
}

void sys_Kill(int code) { _exit(code); }
