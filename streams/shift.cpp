#include "streams/shift.h"

#include "base/number.h"
#include "graph/params.h"
#include "streams/shift_ops.h"

Shift::Shift(PlugInEntry *entry, PlugIn *next) : Stream(entry, next) {
    in = lst_Stream(entry, " in=");
    tex = lst_Stream(entry, " tex=");
    type = lst_Value(entry, " type=", 0);
    x1 = lst_Value(entry, " x1=", 0);
    y1 = lst_Value(entry, " y1=", 0);
    x2 = lst_Value(entry, " x2=", 0);
    y2 = lst_Value(entry, " y2=", 0);
}

IndexedImage *Shift::GetStream(int width, int height) {
    IndexedImage *i = plg_Stream(this, in, width, height);
    IndexedImage *t = plg_Stream(this, tex, width, height);
    int kind = num_Trunc(type->GetValue());
    int a1 = num_Trunc(x1->GetValue());
    int a2 = num_Trunc(x2->GetValue());
    int b1 = num_Trunc(y1->GetValue());
    int b2 = num_Trunc(y2->GetValue());
    if (!i || !t) return i;
    // A width or height of 0 has nothing to rotate (and no modulo).
    shf_Apply(kind, i->pixels, (size_t)i->width * i->height, t->pixels, (size_t)t->width * t->height,
              width, height, a1, a2, b1, b2);
    return i;
}
