// The demo program: no arguments.
#include "platform/process.h"
#include "program/demo.h"

int main() {
    sys_CatchSignals();
    demo_FindFiles();
    // Through exit(): in the browser main returns long after the page called it (its loops give
    // the page each frame), and only an exit tells the page the demo has ended.
    sys_Exit(demo_Run());
}
