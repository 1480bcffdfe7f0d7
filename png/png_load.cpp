// The loaders: an archive entry's PNG picture as an IndexedImage or a RowImage.
//
// One-channel pictures are copied as palette indices; three-channel pictures become grey
// levels (r * 307 + g * 600 + b * 117) >> 10 taken as indices; pictures with alpha stay
// cleared. At depth 16 the first width * height (* 3) bytes are taken as one-byte samples.
#include <cstdlib>
#include <cstring>

#include "base/archive.h"
#include "png/png.h"
#include "png/row_decoder.h"

namespace {

// Reads the named entry into a new record; nullptr when missing or unreadable.
PngInfo *ReadEntry(const char *name, PixelTarget target) {
    FILE *file = dat_Open(name);
    if (!file) return nullptr;
    PngInfo *info = (PngInfo *)malloc(sizeof(PngInfo));
    if (!info) {
        fclose(file);
        return nullptr;
    }
    int result = png_ReadTo(file, info, target);
    fclose(file);
    if (result != 0 || !info->pixels) {
        png_FreeInfo(info);
        free(info);
        return nullptr;
    }
    return info;
}

void Release(PngInfo *info) {
    png_FreeInfo(info);
    free(info);
}

// The image png_LoadImage will return, made as soon as the size of a plain one-byte-per-pixel
// picture is known, so that its rows are decoded straight into the image.
uint8_t *EarlyImage(void *context, uint32_t width, uint32_t height) {
    IndexedImage *&earlyImage = *(IndexedImage **)context;
    if (earlyImage && (uint32_t)earlyImage->width == width && (uint32_t)earlyImage->height == height)
        return earlyImage->pixels;  // the image data decoded a second time
    if (earlyImage || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
    earlyImage = img_Create((int)width, (int)height);
    return earlyImage ? earlyImage->pixels : nullptr;
}

}  // namespace

IndexedImage *png_LoadImage(const char *name) {
    IndexedImage *early = nullptr;
    PngInfo *info = ReadEntry(name, PixelTarget{EarlyImage, &early});
    if (!info) {
        if (early) img_Destroy(early);
        return nullptr;
    }
    if (early && info->pixels == early->pixels) {
        info->pixels = nullptr;  // already in place: one channel, copied as it was decoded
        Release(info);
        return early;
    }
    if (early) img_Destroy(early);
    IndexedImage *image = img_Create((int)info->width, (int)info->height);
    if (image) {
        size_t count = (size_t)info->width * info->height;
        const uint8_t *p = info->pixels;
        if (info->channels == 1) {
            memcpy(image->pixels, p, count);
        } else if (info->channels == 3) {
            uint8_t *out = image->pixels;
            for (size_t i = 0; i < count; i++, p += 3) out[i] = (uint8_t)((p[0] * 307 + p[1] * 600 + p[2] * 117) >> 10);
        }
    }
    Release(info);
    return image;
}

RowImage *png_CreateRows(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    RowImage *image = (RowImage *)malloc(sizeof(RowImage) + (size_t)height * sizeof(uint8_t *));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->pixels = (uint8_t *)calloc((size_t)width * height + 1, 1);
    if (!image->pixels) {
        free(image);
        return nullptr;
    }
    image->row = (uint8_t **)(image + 1);
    for (int i = 0; i < height; i++) image->row[i] = image->pixels + (size_t)i * width;
    return image;
}

void png_FreeRows(RowImage *image) {
    if (!image) return;
    free(image->pixels);
    free(image);
}

RowImage *png_LoadRows(const char *name) {
    PngInfo *info = ReadEntry(name, PixelTarget{nullptr, nullptr});
    if (!info) return nullptr;
    RowImage *image = nullptr;
    if (info->channels == 1 && info->width <= 0x7FFFFFFF && info->height <= 0x7FFFFFFF) {
        image = png_CreateRows((int)info->width, (int)info->height);
        if (image) memcpy(image->pixels, info->pixels, (size_t)info->width * info->height);
    }
    Release(info);
    return image;
}
