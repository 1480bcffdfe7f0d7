/*
 * Finds a window by its exact title and copies its pixels out of the X server. The search starts
 * at the root window and goes depth first through the children, and the first match ends it. Each
 * shot opens and closes its own display connection. With no display, no such window or no image,
 * the result keeps its 0 x 0 size and has no pixels.
 */
#include "support/window_shot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The window's title: its UTF-8 name where set (SDL may set only that one), else WM_NAME.
static std::string TitleOf(Display *x, Window w) {
    std::string title;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(x, w, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data) {
        title.assign((const char *)data, count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char *name = nullptr;
    if (XFetchName(x, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The window of that title among the window's descendants (or itself), or 0.
static Window FindWindow(Display *x, Window under, const char *title) {
    if (TitleOf(x, under) == title) return under;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    // A hit in one subtree stops the loop, so later siblings are not asked.
    for (unsigned i = 0; i < count && !found; i++) found = FindWindow(x, children[i], title);
    if (children) XFree(children);
    return found;
}

WindowShot ws_Shoot(const char *title) {
    WindowShot shot;
    Display *x = XOpenDisplay(nullptr);
    if (!x) return shot;
    Window w = FindWindow(x, DefaultRootWindow(x), title);
    XWindowAttributes attributes;
    if (w && XGetWindowAttributes(x, w, &attributes)) {
        XImage *image = XGetImage(x, w, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                                  AllPlanes, ZPixmap);
        if (image) {
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.pixels.reserve((size_t)shot.width * shot.height);
            // Pixels go in row by row, as At expects; the mask drops the bits above the low 24.
            for (int y = 0; y < shot.height; y++)
                for (int xx = 0; xx < shot.width; xx++)
                    shot.pixels.push_back((uint32_t)XGetPixel(image, xx, y) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(x);
    return shot;
}
