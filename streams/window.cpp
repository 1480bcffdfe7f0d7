#include "streams/window.h"

#include "graph/number.h"
#include "graph/params.h"

Window::Window(PlugInEntry *entry, PlugIn *next)
    : Stream(entry, next), lastInput(nullptr), copy(nullptr), busy(0), xv(0), yv(0), Wv(0), Hv(0) {
    win = lst_Stream(entry, " win=");
    in = lst_Stream(entry, " in=");
    x = lst_Value(entry, " x=", 0);
    y = lst_Value(entry, " y=", 0);
    W = lst_Value(entry, " W=", 320);
    H = lst_Value(entry, " H=", 240);
}

Window::~Window() {
    if (copy) img_Destroy(copy);
}

// The rectangle of the evaluation under way, into the copy image.
IndexedImage *Window::Copy(int width, int height) {
    if (!copy) copy = img_Create(width, height);
    if (copy && lastInput) img_Blit(lastInput, copy, xv, yv, 0, 0, width, height);
    return copy;
}

IndexedImage *Window::GetStream(int width, int height) {
    if (!busy) {
        xv = num_Trunc(x->GetValue());
        yv = num_Trunc(y->GetValue());
        Wv = num_Trunc(W->GetValue());
        Hv = num_Trunc(H->GetValue());
    }
    if (busy && width == Wv && height == Hv && lastInput) return Copy(width, height);
    // A request at another size from inside the evaluation starts a nested one; a graph that
    // does so at every level would never end, so past a few levels it gets the copy.
    if (busy >= WIN_MAX_NESTING) return Copy(width, height);
    IndexedImage *outerInput = lastInput;
    busy++;
    IndexedImage *target = in->GetStream(width, height);
    lastInput = target;
    IndexedImage *pasted = win->GetStream(Wv, Hv);
    if (target && pasted) img_Blit(pasted, target, 0, 0, xv, yv, Wv, Hv);
    busy--;
    if (busy) lastInput = outerInput;
    return target;
}
