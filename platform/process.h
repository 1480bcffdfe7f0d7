// Ending the process. Every deliberate end of the program goes through here, so that tests and
// fuzz targets can turn an exit into a return (an exception thrown by the hook), and so that
// the desktop is given back (window closed, full screen left) before the process ends.
#pragma once

typedef void (*ExitHook)(int code);

// Installs a hook called instead of exit(); it must not return (throw or longjmp).
// Pass nullptr to restore the normal exit.
void sys_SetExitHook(ExitHook hook);

// A function that gives the desktop back (the display sets it while its screen is open). It
// runs once, on the calling thread, before sys_Exit or sys_Kill ends the process; not when an
// exit hook takes the exit.
void sys_SetRestoreHook(void (*restore)(void));

// Flushes standard output and ends the process with the code (or calls the hook).
[[noreturn]] void sys_Exit(int code);

// Ends the process at once, without running destructors or flushing streams (after the
// restore function, which must be called from the main thread, where the display lives).
[[noreturn]] void sys_Kill(int code);
