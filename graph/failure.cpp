#include "graph/failure.h"

#include <cstdarg>
#include <cstdio>

#include "platform/dialog.h"
#include "platform/process.h"

static thread_local int trapDepth = 0;  // per thread: a tool builds scenes on a thread of its own
static thread_local const PlugInEntry *building = nullptr;
static void (*endHook)(void) = nullptr;
static void (*warningHook)(const PlugInEntry *, const char *) = nullptr;

void err_SetWarningHook(void (*hook)(const PlugInEntry *where, const char *message)) { warningHook = hook; }

static thread_local std::vector<HeardWarning> *caught = nullptr;

WarningCatch::WarningCatch(std::vector<HeardWarning> *into) : before(caught) { caught = into; }
WarningCatch::~WarningCatch() { caught = before; }

void err_Warn(const PlugInEntry *where, const char *format, ...) {
    if (!warningHook && !caught) return;
    char message[ERR_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (caught)
        caught->push_back({where ? where->line : 0, where && where->label ? where->label : "", message});
    else
        warningHook(where, message);
}

ScriptTrap::ScriptTrap() { trapDepth++; }
ScriptTrap::~ScriptTrap() { trapDepth--; }

bool err_Trapped(void) { return trapDepth > 0; }

const PlugInEntry *err_SetBuilding(const PlugInEntry *statement) {
    const PlugInEntry *before = building;
    building = statement;
    return before;
}

[[noreturn]] static void Throw(const char *message, const PlugInEntry *where) {
    ScriptError error;
    snprintf(error.message, sizeof error.message, "%s", message);
    const PlugInEntry *statement = where ? where : building;
    snprintf(error.label, sizeof error.label, "%s", statement && statement->label ? statement->label : "");
    error.line = statement ? statement->line : 0;
    throw error;
}

void err_SetEndHook(void (*hook)(void)) { endHook = hook; }

void err_Fail(const PlugInEntry *where, const char *lead, const char *message) {
    if (err_Trapped()) Throw(message, where);
    if (endHook) endHook();
    printf("%s-> Error: %s !\n", lead, message);
    sys_Exit(SYS_END_SCRIPT_ERROR);
}

void lst_Fatal(PlugInEntry *where, const char *format, ...) {
    char message[ERR_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    err_Fail(where, "", message);
}

void err_CannotLoad(const char *path, const char *why) {
    char message[ERR_MESSAGE_SIZE];
    if (err_Trapped()) {
        snprintf(message, sizeof message, "Can't load brumtolin.plg! %s %s.", path, why);
        Throw(message, nullptr);
    }
    snprintf(message, sizeof message, "Can't load brumtolin.plg!\n%s %s.", path, why);
    sys_MessageBox(message, "Error");
    sys_Exit(SYS_END_START_FAILED);
}
