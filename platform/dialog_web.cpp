// Messages in the browser: shown on the page (and on the console). The page asks the
// full-screen question itself, with its two start buttons; the program's only question (the
// full-screen one) is answered with the button pressed. The environment cannot carry that
// answer: the runtime reads it once, as it starts, before any button is pressed.
#include <emscripten.h>

#include <cstdio>

#include "platform/dialog.h"

EM_JS(void, web_ShowMessage, (const char *text, const char *caption),
      { BrumPage.message(UTF8ToString(caption), UTF8ToString(text)); });
EM_JS(int, web_ChoseFullScreen, (), { return BrumPage.fullScreen ? 1 : 0; });

void sys_MessageBox(const char *text, const char *caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    web_ShowMessage(text, caption);
}

int sys_AskYesNo(const char *, const char *) { return web_ChoseFullScreen(); }
