// Ending the process. Every deliberate end of the program goes through here, so that tests and
// fuzz targets can turn an exit into a return (an exception thrown by the hook), and so that
// the desktop is given back (window closed, full screen left) before the process ends.
#pragma once

// The program's exit codes, the same in its tools: a normal end (the music's end, Escape, the
// close button), a script or plug-in error, and a start-up failure (a file, the sound device or
// the display that could not be had).
enum { SYS_END_NORMAL = 0, SYS_END_SCRIPT_ERROR = 1, SYS_END_START_FAILED = 2 };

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

// SIGINT and SIGTERM (Ctrl+C, a desktop's logout, kill) end the program in every phase. With
// nothing on screen the process ends at once with 128 + the signal. With the screen open the
// signal is kept for the main thread (sys_Signal), which ends the program between frames with
// the desktop given back; should it not answer within SYS_SIGNAL_GRACE seconds (a long load),
// the process ends anyway. Also keeps SDL from catching the two signals itself (it would turn
// them into a close request that nobody reads while the program loads).
enum { SYS_SIGNAL_GRACE = 2 };
void sys_CatchSignals(void);
// The signal caught, 0 for none.
int sys_Signal(void);

// Ends the process at once, without running destructors or flushing streams (after the
// restore function, which must be called from the main thread, where the display lives).
[[noreturn]] void sys_Kill(int code);
