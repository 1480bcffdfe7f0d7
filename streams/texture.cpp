/*
 * Loads a picture from the archive once, at construction, and serves it at whatever size is asked.
 * A matching size returns the held image itself; another size replaces it with a scaled one and
 * frees the old, so an image pointer from an earlier call is dead after a size change.
 */
#include "streams/texture.h"

#include <cstring>

#include "graph/failure.h"
#include "graph/params.h"
#include "png/png.h"

enum { TEXTURE_ROW_IN };  // the rows of textureRows
static const ParamRow textureRows[] = {
    {"in", PARAM_FILE, "none (required)", "a PNG entry", "the picture; asked at another size than the last time, it is scaled again from the picture it holds, which a shared texture asked at two sizes in turn blurs for good"},
};
const ParamTable Texture::params = {
    "A picture from the archive, scaled to whatever size it is asked for.",
    textureRows, (int)(sizeof textureRows / sizeof textureRows[0])};

enum { TEXTURE_NAME_SIZE = 256 };

Texture::Texture(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), picture(nullptr) {
    char name[TEXTURE_NAME_SIZE];
    // strncpy adds no terminator when the source fills the space; longer names are cut to 255
    // characters.
    strncpy(name, lst_String(entry, textureRows[TEXTURE_ROW_IN]), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    picture = png_LoadImage(name);
    if (!picture) lst_Fatal(entry, "texture '%s' not found", name);
}

Texture::~Texture() { img_Destroy(picture); }

// Each size change rescales the picture held, not the one first loaded.
IndexedImage *Texture::GetStream(int width, int height) {
    if (picture->width == width && picture->height == height) return picture;
    IndexedImage *fresh = img_Create(width, height);
    // Without memory the caller gets the old picture, at its old size.
    if (!fresh) return picture;
    img_Scale(picture, fresh);
    img_Destroy(picture);
    picture = fresh;
    return picture;
}
