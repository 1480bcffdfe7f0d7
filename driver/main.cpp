// The demo program: no arguments.
#include "driver/demo.h"

int main() {
    demo_FindFiles();
    return demo_Run();
}
