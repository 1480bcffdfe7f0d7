// Messages in the browser: shown on the page (and on the console). The page asks the
// full-screen question itself, with its two start buttons, and sets BRUMTOLIN_FULLSCREEN.
#include <emscripten.h>

#include <cstdio>

#include "platform/dialog.h"

EM_JS(void, web_ShowMessage, (const char *text, const char *caption),
      { BrumPage.message(UTF8ToString(caption), UTF8ToString(text)); });

void sys_MessageBox(const char *text, const char *caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    web_ShowMessage(text, caption);
}

int sys_AskYesNo(const char *, const char *) { return 0; }
