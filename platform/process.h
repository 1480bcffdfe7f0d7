// Ending the process. Every deliberate end of the program goes through here, so that tests and
// fuzz targets can turn an exit into a return (an exception thrown by the hook).
#pragma once

typedef void (*ExitHook)(int code);

// Installs a hook called instead of exit(); it must not return (throw or longjmp).
// Pass nullptr to restore the normal exit.
void sys_SetExitHook(ExitHook hook);

// Flushes standard output and ends the process with the code (or calls the hook).
[[noreturn]] void sys_Exit(int code);

// Ends the process at once, without running destructors or flushing streams; safe from
// any thread (used by the window close hook).
[[noreturn]] void sys_Kill(int code);
