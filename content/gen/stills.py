"""Start-up pictures: the intro palette and textures, the title and the end picture."""
import numpy as np

from common import (grid, paste, ramp, save_png, smooth_mask, text_mask, tile_noise,
                    to_index, value_noise, write_pal)

# One ramp per palette: the 3D renderer darkens texels by subtracting, the still-picture fades
# dim rows by subtracting, so index must mean brightness.
INTRO_PAL = ramp([(0, (0, 0, 0)), (48, (4, 4, 24)), (110, (8, 24, 48)),
                  (170, (20, 46, 52)), (215, (50, 56, 42)), (255, (63, 63, 63))])
TITLE_PAL = ramp([(0, (0, 0, 0)), (60, (10, 2, 18)), (130, (34, 6, 30)),
                  (190, (58, 26, 16)), (230, (63, 52, 24)), (255, (63, 63, 58))])
END_PAL = ramp([(0, (0, 0, 0)), (70, (2, 12, 14)), (140, (6, 30, 30)),
                (200, (40, 50, 20)), (235, (62, 58, 30)), (255, (63, 63, 60))])


def intro_textures(rng):
    """Three 256 x 256 textures: brick wall, metal panels, floor tiles. No texel is 0 (the
    renderer treats 0 as transparent) and all sit high: the renderer darkens a face by
    subtracting up to 255 as it turns away from the camera."""
    x, y = grid(256, 256)
    n = tile_noise(rng, 256, 32)
    # Bricks: 8 rows of 32 px, staggered, mortar dark.
    row = (y // 32).astype(int)
    bx = (x + (row % 2) * 32) % 64
    by = y % 32
    mortar = (bx < 3) | (by < 3)
    shade = 0.65 + 0.25 * tile_noise(rng, 256, 64, 2) + 0.1 * n
    tb = np.where(mortar, 0.30 + 0.1 * n, shade)
    tb = to_index(tb, 110, 250)
    # Metal: 4 x 4 plates with rivets and a brushed grain.
    px, py = x % 64, y % 64
    grain = 0.5 + 0.5 * np.sin(y * 1.7 + 6 * n)
    plate = 0.72 + 0.12 * grain + 0.1 * n
    edge = np.minimum(np.minimum(px, 63 - px), np.minimum(py, 63 - py))
    plate = np.where(edge < 2, 0.35, np.where(edge < 4, 0.95, plate))
    rivet = ((px - 8) ** 2 + (py - 8) ** 2 < 9) | ((px - 55) ** 2 + (py - 55) ** 2 < 9)
    plate = np.where(rivet, 1.0, plate)
    tm = to_index(plate, 110, 255)
    # Floor: checker of glowing tiles with a soft border.
    tx, ty = x % 32, y % 32
    checker = ((x // 32 + y // 32) % 2).astype(np.float64)
    d = np.minimum(np.minimum(tx, 31 - tx), np.minimum(ty, 31 - ty))
    tile = 0.55 + 0.25 * checker + 0.1 * n
    tile = np.where(d < 2, 0.95, tile)
    tf = to_index(tile, 130, 255)
    return tb, tm, tf


def title_picture(rng):
    """640 x 480: a glowing title over a dark nebula; brightest at the band border (row 230)
    where the reveal starts."""
    x, y = grid(640, 480)
    neb = value_noise(rng, 640, 480, 128, 5)
    glow = np.exp(-((y - 230) / 170.0) ** 2)
    base = 0.08 + 0.25 * neb * glow + 0.12 * glow
    stars = rng.random((480, 640)) > 0.9975
    base = np.where(stars, 0.55 + 0.4 * rng.random((480, 640)), base)
    canvas = np.zeros((480, 640))
    big = text_mask('Brumtolin', 9)
    paste(canvas, big, 320, 196)
    small = text_mask('/ Gralk', 5)
    paste(canvas, small, 320, 300)
    halo = smooth_mask(canvas, 10)
    soft = smooth_mask(canvas, 1.5)
    pic = np.maximum(base, 0.55 * halo / max(halo.max(), 1e-6))
    pic = np.maximum(pic, 0.78 + 0.22 * soft * (1 - 0.25 * np.sin(x / 9.0)))
    pic = np.where(soft > 0.05, pic, np.maximum(base, 0.55 * halo / max(halo.max(), 1e-6)))
    return to_index(pic, 0, 255)


def end_picture(rng):
    """640 x 480, drawn for the finale's palette: closing words over a soft sunrise."""
    x, y = grid(640, 480)
    sky = 0.12 + 0.35 * np.exp(-((y - 300) / 140.0) ** 2)
    sun = np.exp(-(((x - 320) / 150.0) ** 2 + ((y - 330) / 90.0) ** 2))
    hills = 360 + 25 * np.sin(x / 61.0) + 12 * np.sin(x / 23.0 + 1)
    base = np.maximum(sky, 0.7 * sun)
    base = np.where(y > hills, 0.05 + 0.05 * value_noise(rng, 640, 480, 32, 3), base)
    canvas = np.zeros((480, 640))
    paste(canvas, text_mask('Brumtolin', 7), 320, 120)
    paste(canvas, text_mask('by Gralk', 4), 320, 200)
    paste(canvas, text_mask('thanks for watching', 3), 320, 420)
    halo = smooth_mask(canvas, 8)
    soft = smooth_mask(canvas, 1.2)
    pic = np.maximum(base, 0.5 * halo / max(halo.max(), 1e-6))
    pic = np.where(soft > 0.05, np.maximum(pic, 0.8 + 0.2 * soft), pic)
    return to_index(pic, 0, 255)


def build(root, rng):
    tb, tm, tf = intro_textures(rng)
    save_png(root + '/01/tb.png', tb, INTRO_PAL)
    save_png(root + '/01/tm.png', tm, INTRO_PAL)
    save_png(root + '/01/tf.png', tf, INTRO_PAL)
    write_pal(root + '/01/lepo1.pal', INTRO_PAL)
    write_pal(root + '/01/brumtol.pal', TITLE_PAL)
    save_png(root + '/01/brumtol.png', title_picture(rng), TITLE_PAL)
    write_pal(root + '/17/my.pal', END_PAL)
    save_png(root + '/17/titbkg.png', end_picture(rng), END_PAL)
