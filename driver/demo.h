// The whole demo run: start-up, title, 3D intro, scenes, end picture, shutdown.
#pragma once

// Returns the program's exit code (0); script and plug-in errors end the process themselves.
int demo_Run(void);

// The window's close hook: closes the music and ends the process at once with code 0.
void win_CloseHook(void);
