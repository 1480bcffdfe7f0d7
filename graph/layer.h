// A blank, persistent canvas: the stream behind every absent stream parameter. What an operator
// draws into its image stays there for the next frame.
#pragma once

#include "graph/plugin.h"

class Layer : public Stream {
public:
    IndexedImage *image;  // owned; created by the first request

    Layer(PlugInEntry *entry, PlugIn *next);
    ~Layer() override;
    // The canvas at width x height; a size change keeps the content, rescaled.
    IndexedImage *GetStream(int width, int height) override;
};
