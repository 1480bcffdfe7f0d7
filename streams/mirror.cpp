#include "streams/mirror.h"

#include "base/number.h"
#include "graph/params.h"
#include "streams/mirror_ops.h"

Mirror::Mirror(PlugInEntry *entry, PlugIn *next) : Stream(entry, next) {
    in = lst_Stream(entry, " in=");
    tex = lst_Stream(entry, " tex=");
    level = lst_Value(entry, " level=", 2);
}

IndexedImage *Mirror::GetStream(int width, int height) {
    int l = num_Trunc(level->GetValue());
    int texWidth, texHeight;
    if (!mir_TexSize(l, width, height, &texWidth, &texHeight)) plg_Fail(this, "unknown level request");
    IndexedImage *t = plg_Stream(this, tex, texWidth, texHeight);
    IndexedImage *i = plg_Stream(this, in, width, height);
    if (!i || !t) return i;
    mir_Apply(l, i->pixels, (size_t)i->width * i->height, t->pixels, (size_t)t->width * t->height,
              width, height);
    return i;
}
