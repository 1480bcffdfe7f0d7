// The plug-in base classes: registration in the statement, the chain they own, and the
// failures of a request of the wrong family.
#include "graph/plugin.h"

#include <cstdio>

#include "graph/failure.h"
#include "platform/clock.h"

enum { PLG_MESSAGE_SIZE = 320 };  // the nesting message with a statement label of up to 255

// Per thread: the live tool builds and tries scenes on a thread of its own while the shown
// scene's frames go on.
__thread int plgValueNesting = 0;
static thread_local int streamNesting = 0;
__thread bool plgMeasuring = false;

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

namespace {
// One timed request. The innermost open one takes its children's time out of its own, so each
// meter holds the statement's own work; a request unwound by a script error still closes.
struct MeterSpan {
    PlugIn *plugin;
    int64_t start, children = 0;
    MeterSpan *outer;
    static thread_local MeterSpan *innermost;

    explicit MeterSpan(PlugIn *plugin) : plugin(plugin), start(clk_Counter()), outer(innermost) { innermost = this; }
    ~MeterSpan() {
        int64_t spent = clk_Counter() - start;
        plugin->meter.ticks += spent - children;
        plugin->meter.requests++;
        if (outer) outer->children += spent;
        innermost = outer;
    }
    MeterSpan(const MeterSpan &) = delete;
    MeterSpan &operator=(const MeterSpan &) = delete;
};
thread_local MeterSpan *MeterSpan::innermost = nullptr;
}  // namespace

void plg_SetMeasuring(bool on) { plgMeasuring = on; }

float plg_MeasuredValue(PlugIn *input) {
    if (!input->entry) return input->GetValue();
    MeterSpan span(input);
    return input->meter.value = input->GetValue();
}

IndexedImage *plg_Stream(PlugIn *asker, PlugIn *input, int width, int height) {
    StreamRequest request(asker);
    if (__builtin_expect(!plgMeasuring, 1) || !input->entry) return input->GetStream(width, height);
    MeterSpan span(input);
    IndexedImage *image = input->GetStream(width, height);
    input->meter.image = image;
    return image;
}

void plg_Fail(PlugIn *plugin, const char *message) {
    err_Fail(plugin ? plugin->entry : nullptr, "\n\n", message);
}
