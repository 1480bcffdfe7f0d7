#include "graph/layer.h"

Layer::Layer(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), image(nullptr) {}

Layer::~Layer() {
    if (image) img_Destroy(image);
}

IndexedImage *Layer::GetStream(int width, int height) {
    if (image && image->width == width && image->height == height) return image;
    IndexedImage *fresh = img_Create(width, height);
    if (!fresh) return image;
    if (image) {
        img_Scale(image, fresh);
        img_Destroy(image);
    }
    image = fresh;
    return image;
}
