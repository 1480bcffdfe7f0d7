#include "graph/failure.h"

#include <cstdio>

#include "graph/factory.h"
#include "platform/process.h"

static int trapDepth = 0;
static void (*endHook)(void) = nullptr;

ScriptTrap::ScriptTrap() { trapDepth++; }
ScriptTrap::~ScriptTrap() { trapDepth--; }

bool err_Trapped(void) { return trapDepth > 0; }

void err_Throw(const char *message, const PlugInEntry *where) {
    ScriptError error;
    snprintf(error.message, sizeof error.message, "%s", message);
    const PlugInEntry *statement = where ? where : fac_Building();
    snprintf(error.label, sizeof error.label, "%s", statement && statement->label ? statement->label : "");
    throw error;
}

void err_SetEndHook(void (*hook)(void)) { endHook = hook; }

void err_End(const char *lead, const char *message) {
    if (endHook) endHook();
    printf("%s-> Error: %s !\n", lead, message);
    sys_Exit(SYS_END_SCRIPT_ERROR);
}
