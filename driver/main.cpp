// The demo program: no arguments.
#include "driver/demo.h"

int main() { return demo_Run(); }
