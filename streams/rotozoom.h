// Rotozoom: in's picture turned and scaled about a centre into a picture of its own, tiled or
// with its edge pixels going on beyond its edges.
#pragma once

#include "graph/plugin.h"

class Rotozoom : public Stream {
public:
    static const ParamTable params;  // what it reads from its statement
    PlugIn *in;             // stream, not owned
    PlugIn *angle, *zoom;   // turns, and how much larger the picture appears
    PlugIn *x, *y;          // the centre; nullptr when absent: the middle of the picture asked
    PlugIn *dx, *dy;        // how far the picture slides along its own turned axes
    PlugIn *edge;           // RozEdge
    IndexedImage *picture;  // owned; made again on a size change only

    // Looks up in, angle, zoom, x, y, dx, dy, edge in that order.
    Rotozoom(PlugInEntry *entry, PlugIn *next);
    ~Rotozoom() override;
    // Asks in at the size asked, then edge, angle, zoom, x, y, dx, dy; returns its own picture
    // of that size, or nullptr when no picture of that size can be had.
    IndexedImage *GetStream(int width, int height) override;
};
