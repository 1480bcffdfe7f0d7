// The plug-in base classes: registration in the statement, the chain they own, and the
// failures of a request of the wrong family.
#include "graph/plugin.h"

#include <cstdio>

#include "graph/failure.h"

enum { PLG_MESSAGE_SIZE = 320 };  // the nesting message with a statement label of up to 255

int plgValueNesting = 0;
static int streamNesting = 0;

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

// Out of line, so that the message buffer is no part of every request's stack frame.
[[noreturn]] __attribute__((noinline, cold)) static void FailStreamNesting(PlugIn *asker) {
    if (!asker->entry) plg_Fail(asker, "stream requests nested too deep");
    char message[PLG_MESSAGE_SIZE];
    snprintf(message, sizeof message, "stream requests nested too deep at '%s'", asker->entry->label);
    plg_Fail(asker, message);
}

// Counts one open stream request, also when a script error unwinds through it (a test's exit
// hook).
namespace {
struct StreamRequest {
    explicit StreamRequest(PlugIn *asker) {
        if (++streamNesting > PLG_MAX_STREAM_NESTING) {
            streamNesting--;
            FailStreamNesting(asker);
        }
    }
    ~StreamRequest() { streamNesting--; }
    StreamRequest(const StreamRequest &) = delete;
    StreamRequest &operator=(const StreamRequest &) = delete;
};
}  // namespace

IndexedImage *plg_Stream(PlugIn *asker, PlugIn *input, int width, int height) {
    StreamRequest request(asker);
    return input->GetStream(width, height);
}

void plg_Fail(PlugIn *plugin, const char *message) {
    if (err_Trapped()) err_Throw(message, plugin ? plugin->entry : nullptr);
    err_End("\n\n", message);
}
