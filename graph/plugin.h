// The plug-in class family: the base classes, the nesting bounds of requests and the measuring
// of them. The factory that builds plug-ins from statements is graph/factory.h.
#pragma once

#include "base/image.h"
#include "graph/param_table.h"
#include "graph/statement.h"

// What a plug-in cost and gave while its thread measures (plg_SetMeasuring): the time of its
// requests without the requests it made of other statements, in clock ticks since the last
// reset, how many requests, and the last value or picture it gave.
struct PlugInMeter {
    int64_t ticks = 0;
    int32_t requests = 0;
    float value = 0;
    const IndexedImage *image = nullptr;  // owned by the plug-in; valid until its next request
    double averageMicros = 0;             // kept by the tool that measures, from ticks
};

class PlugIn {
public:
    PlugInEntry *entry;  // statement this plug-in was built for; nullptr when anonymous
    PlugIn *next;        // next plug-in of the chain it was put into (owned)
    // Non-zero from the start of a build for a statement until the builder has it back: a
    // feedback loop through a shared statement can reach a plug-in whose inputs are not set yet.
    int32_t constructing;
    PlugInMeter meter;

    // With an entry, registers this plug-in as the statement's instance at once, before the
    // derived constructor looks up any input.
    PlugIn(PlugInEntry *entry, PlugIn *next);
    virtual ~PlugIn();
    virtual float GetValue() = 0;
    virtual IndexedImage *GetStream(int width, int height) = 0;
};

class Value : public PlugIn {
public:
    using PlugIn::PlugIn;
    IndexedImage *GetStream(int width, int height) override;  // fails
};

class Stream : public PlugIn {
public:
    using PlugIn::PlugIn;
    float GetValue() override;  // fails
};

// The script error of a request: ends through err_Fail (graph/failure.h) with the lead "\n\n",
// naming the plugin's statement.
[[noreturn]] void plg_Fail(PlugIn *plugin, const char *message);

// Value requests nest when a value asks its numeric inputs. A value that asks itself, directly
// or through other values (a shared statement may name itself), would nest until the stack runs
// out; past PLG_MAX_VALUE_NESTING the request fails instead. Every value class with inputs opens
// one of these at the start of GetValue.
enum { PLG_MAX_VALUE_NESTING = 256 };
extern __thread int plgValueNesting;

// A value that is asked while it is still being built (a constructor that requests a value
// which leads back to it) fails as well, since its inputs are not all there.
struct ValueRequest {
    explicit ValueRequest(PlugIn *plugin) {
        if (plugin->constructing) plg_Fail(plugin, "value request on a plugin under construction");
        if (++plgValueNesting > PLG_MAX_VALUE_NESTING) {
            plgValueNesting--;
            plg_Fail(plugin, "value requests nested too deep");
        }
    }
    ~ValueRequest() { plgValueNesting--; }
    ValueRequest(const ValueRequest &) = delete;
    ValueRequest &operator=(const ValueRequest &) = delete;
};

// Stream requests nest the same way: a stream that asks for itself, directly or through other
// streams, would nest until the stack runs out (a Fork that is its own input would loop for
// ever). Every request a plug-in (asker) makes of one of its stream inputs goes through
// plg_Stream; past PLG_MAX_STREAM_NESTING it fails with "stream requests nested too deep at
// '<label>'", naming the asker's statement. Feedback through a Loop or a Window ends after one
// round, and scene chains are a handful of streams deep, far below the bound; at the bound the
// requests take less than 100 KiB of stack even in the address-sanitizer build.
enum { PLG_MAX_STREAM_NESTING = 256 };
IndexedImage *plg_Stream(PlugIn *asker, PlugIn *input, int width, int height);

// Measuring (the live tool's workbench), per thread and off unless turned on: every stream
// request through plg_Stream and every value request through plg_Value of a plug-in made for a
// statement is timed into its meter. Anonymous plug-ins (inline numbers, defaults) are not
// timed apart: their time is their asker's.
void plg_SetMeasuring(bool on);
extern __thread bool plgMeasuring;
float plg_MeasuredValue(PlugIn *input);

// Every request a plug-in makes of one of its numeric inputs.
inline float plg_Value(PlugIn *input) {
    if (__builtin_expect(plgMeasuring, 0)) return plg_MeasuredValue(input);
    return input->GetValue();
}
