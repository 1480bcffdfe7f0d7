// The plug-in base classes: registration in the statement, the chain they own, and the
// failures of a request of the wrong family.
#include "graph/plugin.h"

#include <cstdio>

#include "driver/music.h"
#include "driver/screen.h"
#include "graph/failure.h"
#include "platform/process.h"

int plgValueNesting = 0;

PlugIn::PlugIn(PlugInEntry *entry, PlugIn *next)
    : entry(entry), next(next), constructing(entry && entry->building ? 1 : 0) {
    if (entry) entry->instance = this;
}

// A plug-in destroyed while its statement is still being built is one whose constructor ended
// in a script error (a test's exit hook unwinds instead of ending the process): the chain behind
// it still belongs to the statement.
PlugIn::~PlugIn() {
    if (entry && entry->building) return;
    delete next;
}

IndexedImage *Value::GetStream(int, int) { plg_Fail(this, "stream request on value plugin"); }

float Stream::GetValue() { plg_Fail(this, "value request on stream plugin"); }

void plg_Fail(PlugIn *plugin, const char *message) {
    if (err_Trapped()) err_Throw(message, plugin ? plugin->entry : nullptr);
    mus_Close();
    gfx_Exit();
    printf("\n\n-> Error: %s !\n", message);
    sys_Exit(1);
}
