#include "graph/failure.h"

#include <cstdio>

#include "graph/factory.h"

static int trapDepth = 0;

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
