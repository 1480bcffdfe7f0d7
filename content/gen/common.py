"""Shared helpers of the content generator: palettes as ramps, PNG and palette files, text."""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont


def ramp(stops):
    """A 256-entry palette (0..63 components) through (index, (r, g, b)) stops, linear between."""
    stops = sorted(stops)
    idx = np.arange(256, dtype=np.float64)
    xs = [s[0] for s in stops]
    out = np.zeros((256, 3), dtype=np.float64)
    for c in range(3):
        out[:, c] = np.interp(idx, xs, [s[1][c] for s in stops])
    return np.clip(np.rint(out), 0, 63).astype(np.uint8)


def join_ramps(*parts):
    """Concatenates ramps (each a list of stops over 0..size-1 with its size) into one palette."""
    rows = []
    for size, stops in parts:
        idx = np.arange(size, dtype=np.float64)
        xs = [s[0] for s in stops]
        block = np.zeros((size, 3))
        for c in range(3):
            block[:, c] = np.interp(idx, xs, [s[1][c] for s in stops])
        rows.append(block)
    pal = np.vstack(rows)
    assert pal.shape == (256, 3)
    return np.clip(np.rint(pal), 0, 63).astype(np.uint8)


def ensure_dir(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def write_pal(path, pal):
    assert pal.shape == (256, 3) and pal.max() <= 63
    ensure_dir(path)
    with open(path, 'wb') as f:
        f.write(pal.astype(np.uint8).tobytes())


def save_png(path, pixels, pal):
    """An 8-bit palette-index PNG; the file's own palette only helps viewers, the engine
    uses the indices directly."""
    pixels = np.ascontiguousarray(pixels, dtype=np.uint8)
    h, w = pixels.shape
    # The reader holds decoded rows in 1 MiB buffers.
    assert (w + 1) * h <= 1 << 20, path
    img = Image.fromarray(pixels, 'P')
    img.putpalette((pal.astype(np.uint32) * 255 // 63).astype(np.uint8).tobytes())
    ensure_dir(path)
    img.save(path, format='PNG', optimize=False, compress_level=9)


def to_index(value, lo=0, hi=255):
    """Brightness 0..1 to palette indices lo..hi."""
    v = np.clip(value, 0.0, 1.0)
    return np.rint(lo + v * (hi - lo)).astype(np.uint8)


def text_mask(text, scale, pad=2):
    """The default bitmap font drawn at 1 pixel per dot, enlarged by an integer scale;
    0..1 floats."""
    font = ImageFont.load_default()
    box = font.getbbox(text)
    w, h = box[2] + pad * 2, box[3] + pad * 2
    img = Image.new('L', (w, h), 0)
    ImageDraw.Draw(img).text((pad, pad), text, fill=255, font=font)
    m = np.asarray(img, dtype=np.float64) / 255.0
    m = (m > 0.5).astype(np.float64)
    return np.kron(m, np.ones((scale, scale)))


def smooth_mask(mask, radius):
    """Soft edges for enlarged bitmap text: a Gaussian blur of the 0..1 mask."""
    img = Image.fromarray(np.uint8(np.clip(mask, 0, 1) * 255), 'L')
    img = img.filter(ImageFilter.GaussianBlur(radius))
    return np.asarray(img, dtype=np.float64) / 255.0


def paste(canvas, mask, cx, cy, mode='max'):
    """Places mask centred at (cx, cy) in canvas (both float arrays), clipped."""
    h, w = mask.shape
    H, W = canvas.shape
    x0, y0 = int(cx - w // 2), int(cy - h // 2)
    sx0, sy0 = max(0, -x0), max(0, -y0)
    dx0, dy0 = max(0, x0), max(0, y0)
    dx1, dy1 = min(W, x0 + w), min(H, y0 + h)
    if dx1 <= dx0 or dy1 <= dy0:
        return canvas
    src = mask[sy0:sy0 + dy1 - dy0, sx0:sx0 + dx1 - dx0]
    if mode == 'max':
        canvas[dy0:dy1, dx0:dx1] = np.maximum(canvas[dy0:dy1, dx0:dx1], src)
    else:
        canvas[dy0:dy1, dx0:dx1] += src
    return canvas


def grid(w, h):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    return x, y


def value_noise(rng, w, h, cell, octaves=4):
    """Smooth fractal noise 0..1 from random lattices, bilinearly interpolated."""
    out = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        c = max(1, cell >> o)
        gw, gh = w // c + 2, h // c + 2
        lat = rng.random((gh, gw))
        x, y = grid(w, h)
        fx, fy = x / c, y / c
        ix, iy = fx.astype(int), fy.astype(int)
        tx, ty = fx - ix, fy - iy
        tx = tx * tx * (3 - 2 * tx)
        ty = ty * ty * (3 - 2 * ty)
        a = lat[iy, ix] * (1 - tx) + lat[iy, ix + 1] * tx
        b = lat[iy + 1, ix] * (1 - tx) + lat[iy + 1, ix + 1] * tx
        out += amp * (a * (1 - ty) + b * ty)
        total += amp
        amp *= 0.5
    return out / total


def tile_noise(rng, size, cell, octaves=4):
    """Value noise that wraps around both edges (size divisible by cell)."""
    out = np.zeros((size, size))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        c = max(1, cell >> o)
        n = size // c
        lat = rng.random((n, n))
        x, y = grid(size, size)
        fx, fy = x / c, y / c
        ix, iy = fx.astype(int) % n, fy.astype(int) % n
        tx, ty = fx - np.floor(fx), fy - np.floor(fy)
        tx = tx * tx * (3 - 2 * tx)
        ty = ty * ty * (3 - 2 * ty)
        jx, jy = (ix + 1) % n, (iy + 1) % n
        a = lat[iy, ix] * (1 - tx) + lat[iy, jx] * tx
        b = lat[jy, ix] * (1 - tx) + lat[jy, jx] * tx
        out += amp * (a * (1 - ty) + b * ty)
        total += amp
        amp *= 0.5
    return out / total
