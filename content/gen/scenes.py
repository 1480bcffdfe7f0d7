"""Assets of the eleven scenes: palettes, pictures and sprite animations, one function per
scene directory. The script that wires them up is content/brumtolin.plg."""
import math

import numpy as np

from anim import centred, sprite, sprite_side, write_ani
from common import (grid, paste, ramp, save_png, smooth_mask, text_mask, tile_noise,
                    to_index, value_noise, write_pal)
from stills import END_PAL, INTRO_PAL

TAU = 2 * math.pi
W, H = 640, 480


def disc(size, soft=0.35):
    x, y = grid(size, size)
    r = np.hypot(x - (size - 1) / 2, y - (size - 1) / 2) / (size / 2)
    return np.clip((1 - r) / soft, 0, 1)


def star(size, points, inner=0.4):
    x, y = grid(size, size)
    dx, dy = x - (size - 1) / 2, y - (size - 1) / 2
    r = np.hypot(dx, dy) / (size / 2)
    a = np.arctan2(dy, dx)
    edge = inner + (1 - inner) * np.abs(np.cos(a * points / 2)) ** 3
    return np.clip((edge - r) * 6, 0, 1) * (0.55 + 0.45 * (1 - r))


def gear(size, teeth, hole=0.25):
    x, y = grid(size, size)
    dx, dy = x - (size - 1) / 2, y - (size - 1) / 2
    r = np.hypot(dx, dy) / (size / 2)
    a = np.arctan2(dy, dx)
    rim = 0.82 + 0.14 * (np.cos(a * teeth) > 0)
    body = (r < rim) & (r > hole)
    spokes = (np.abs(np.sin(a * 3)) < 0.25) | (r < 0.5) | (r > 0.68)
    shade = 0.55 + 0.35 * (1 - r) + 0.1 * np.cos(a - 0.8)
    return np.where(body & spokes, shade, 0.0)


def scene02(root, rng):
    """Plasma: two periodic fields scrolled apart and added."""
    pal = INTRO_PAL   # the first scene may be shown with the palette the intro left
    write_pal(root + '/02/pal.pal', pal)
    x, y = grid(W, H)
    fx, fy = TAU * x / W, TAU * y / H
    a = np.sin(2 * fx + 1.5 * np.sin(fy)) * 0.5 + np.sin(3 * fx + 2 * fy) * 0.5
    b = np.sin(2 * fy + np.cos(fx)) * 0.5 + np.cos(fx - 3 * fy + np.sin(2 * fx)) * 0.5
    save_png(root + '/02/pl1.png', to_index(0.5 + 0.5 * a, 0, 127), pal)
    save_png(root + '/02/pl2.png', to_index(0.5 + 0.5 * b, 0, 127), pal)


def scene03(root, rng):
    """Kaleidoscope: shards orbiting the screen centre, mirrored by level."""
    pal = ramp([(0, (0, 0, 0)), (50, (12, 0, 22)), (110, (36, 4, 40)), (170, (60, 24, 20)),
                (220, (63, 50, 14)), (255, (63, 63, 56))])
    write_pal(root + '/03/pal.pal', pal)
    save_png(root + '/03/flat.png', np.full((H, W), 255, np.uint8), pal)
    frames = 33
    layers = []
    shapes = [('shard1', star(84, 3, 0.2), 150, 250), ('shard2', star(72, 4, 0.3), 120, 240),
              ('shard3', disc(56, 0.6), 140, 255), ('shard4', star(96, 5, 0.45), 110, 230)]
    for k, (name, mask, lo, hi) in enumerate(shapes):
        sprite(root + '/03/%s.png' % name, mask, pal, lo, hi)
    side = {n: sprite_side(m) for n, m, _, _ in shapes}
    f = np.arange(frames) / (frames - 1)
    for k in range(10):
        name = shapes[k % 4][0]
        r0 = 60 + 18 * k
        turns = (1 if k % 2 == 0 else -1)
        ang = TAU * (turns * f + k / 10.0)
        r = r0 + 40 * np.sin(TAU * 2 * f + k)
        cx, cy = 320 + r * np.cos(ang), 240 + r * np.sin(ang) * 0.8
        xs, ys = centred(cx, cy, side[name])
        layers.append({'pic': name, 'xs': xs, 'ys': ys, 'angles': 256 * 3 * turns * f})
    write_ani(root + '/03/shards.ani', 'shards', frames, layers)


def scene06(root, rng):
    """Zoom tunnel: the last frame shrunk into the middle of the next, orbs drawn on top."""
    pal = ramp([(0, (0, 0, 0)), (60, (0, 10, 20)), (130, (0, 30, 40)), (190, (20, 50, 40)),
                (230, (50, 62, 40)), (255, (63, 63, 63))])
    write_pal(root + '/06/pal.pal', pal)
    save_png(root + '/06/flat.png', np.full((432, 576), 255, np.uint8), pal)
    x, y = grid(W, H)
    a = np.arctan2(y - 240, x - 320)
    r = np.hypot(x - 320, y - 240)
    rays = 0.5 + 0.5 * np.cos(a * 16)
    g = 0.15 + 0.35 * rays * np.clip(r / 400, 0, 1)
    save_png(root + '/06/grid.png', to_index(g, 0, 255), pal)
    sprite(root + '/06/orb.png', disc(36, 0.7), pal, 120, 255)
    sprite(root + '/06/core.png', star(60, 6, 0.35), pal, 140, 250)
    frames = 41
    f = np.arange(frames) / (frames - 1)
    layers = []
    so, sc = sprite_side(np.zeros((36, 36))), sprite_side(np.zeros((60, 60)))
    for k in range(8):
        ang = TAU * (f + k / 8.0)
        rr = 200 + 30 * np.sin(TAU * 3 * f + k)
        xs, ys = centred(320 + rr * np.cos(ang), 240 + rr * np.sin(ang) * 0.75, so)
        layers.append({'pic': 'orb', 'xs': xs, 'ys': ys, 'angles': np.zeros(frames)})
    xs, ys = centred(np.full(frames, 320.0), np.full(frames, 240.0), sc)
    layers.append({'pic': 'core', 'xs': xs, 'ys': ys, 'angles': -256 * 2 * f})
    write_ani(root + '/06/orbs.ani', 'orbs', frames, layers)


def scene07(root, rng):
    """Bump-lit relief: a lamp wandering over engraved stone."""
    pal = ramp([(0, (0, 0, 0)), (60, (14, 6, 2)), (130, (36, 18, 6)), (190, (56, 34, 14)),
                (235, (63, 54, 34)), (255, (63, 63, 56))])
    write_pal(root + '/07/pal.pal', pal)
    x, y = grid(W, H)
    n = value_noise(rng, W, H, 64, 5)
    save_png(root + '/07/stone.png', to_index(0.85 + 0.15 * n, 0, 255), pal)
    # Height maps: engraved lettering, tiles, ripples.
    words = np.zeros((H, W))
    paste(words, text_mask('BRUMTOLIN', 10), 320, 170)
    paste(words, text_mask('relief', 8), 320, 330)
    hw = 0.8 * smooth_mask(words, 2) + 0.1 * n
    save_png(root + '/07/bump1.png', to_index(hw, 0, 80), pal)
    tx, ty = x % 80, y % 80
    tiles = np.minimum(np.minimum(tx, 79 - tx), np.minimum(ty, 79 - ty))
    ht = np.clip(tiles / 6, 0, 1) * 0.8 + 0.1 * n
    save_png(root + '/07/bump2.png', to_index(ht, 0, 80), pal)
    r = np.hypot(x - 320, y - 240)
    hr = 0.5 + 0.5 * np.sin(r / 7.0) * np.exp(-r / 500)
    save_png(root + '/07/bump3.png', to_index(hr, 0, 60), pal)
    lamp = np.exp(-((x - 320) ** 2 + (y - 240) ** 2) / (2 * 75.0 ** 2))
    save_png(root + '/07/light.png', to_index(0.22 + 0.78 * lamp, 0, 255), pal)


def scene08(root, rng):
    """Mosaic: pictures panning slowly, breaking into blocks and back with the beat. The
    pictures are larger than the screen so a window can pan over them."""
    pal = ramp([(0, (0, 0, 0)), (50, (10, 4, 12)), (110, (30, 12, 20)), (170, (54, 28, 16)),
                (220, (63, 48, 24)), (255, (63, 63, 50))])
    write_pal(root + '/08/pal.pal', pal)
    PW, PH = 800, 600
    x, y = grid(PW, PH)
    sky = 0.25 + 0.45 * (1 - y / PH)
    sun = np.exp(-(((x - 520) / 80.0) ** 2 + ((y - 210) / 80.0) ** 2))
    m1 = 320 + 70 * np.sin(x / 70.0) + 25 * np.sin(x / 23.0 + 2)
    m2 = 420 + 45 * np.sin(x / 53.0 + 1) + 15 * np.sin(x / 17.0)
    land = np.maximum(sky, sun)
    land = np.where(y > m1, 0.35 + 0.1 * value_noise(rng, PW, PH, 32, 3), land)
    land = np.where(y > m2, 0.15 + 0.1 * value_noise(rng, PW, PH, 16, 3), land)
    save_png(root + '/08/land.png', to_index(land, 0, 255), pal)
    city = 0.08 + 0.3 * (y / PH) ** 2
    moon = np.hypot(x - 190, y - 130) < 45
    city = np.where(moon, 0.95, city)
    bx = 0
    while bx < PW:
        bw = int(rng.integers(30, 80))
        top = int(rng.integers(230, 500))
        win = ((x >= bx) & (x < bx + bw) & (y > top))
        lit = (((x - bx) % 10) < 5) & (((y - top) % 14) < 7) & \
              (value_noise(rng, PW, PH, 8, 1) > 0.5)
        city = np.where(win, np.where(lit, 0.85, 0.22), city)
        bx += bw + int(rng.integers(2, 12))
    save_png(root + '/08/city.png', to_index(city, 0, 255), pal)


def scene09(root, rng):
    """Fire: glowing shapes burning in a rising, cooling feedback."""
    pal = ramp([(0, (0, 0, 0)), (40, (12, 0, 0)), (90, (40, 4, 0)), (140, (60, 24, 0)),
                (200, (63, 50, 8)), (255, (63, 63, 56))])
    write_pal(root + '/09/pal.pal', pal)
    e = np.zeros((H, W), np.uint8)
    e[H - 4:, :] = np.where(rng.random((4, W)) > 0.45, rng.integers(180, 256, (4, W)), 0)
    save_png(root + '/09/embers.png', e, pal)
    sprite(root + '/09/ring.png', gear(80, 10, 0.5), pal, 150, 255)
    sprite(root + '/09/spark.png', star(40, 4, 0.25), pal, 180, 255)
    frames = 33
    f = np.arange(frames) / (frames - 1)
    sr, ss = sprite_side(np.zeros((80, 80))), sprite_side(np.zeros((40, 40)))
    layers = []
    for k in range(3):
        cx = 170 + 150 * k + 40 * np.sin(TAU * f + k)
        cy = 330 + 25 * np.sin(TAU * 2 * f + 2 * k)
        xs, ys = centred(cx, cy, sr)
        layers.append({'pic': 'ring', 'xs': xs, 'ys': ys,
                       'angles': 256 * (1 if k % 2 else -1) * f})
    for k in range(6):
        ang = TAU * (2 * f + k / 6.0)
        xs, ys = centred(320 + 260 * np.cos(ang), 300 + 60 * np.sin(ang), ss)
        layers.append({'pic': 'spark', 'xs': xs, 'ys': ys, 'angles': 256 * 4 * f})
    write_ani(root + '/09/flames.ani', 'flames', frames, layers)


def scene10(root, rng):
    """Moire: two ring fields panned over each other and combined."""
    pal = ramp([(0, (0, 0, 0)), (60, (0, 14, 10)), (120, (4, 36, 24)), (180, (30, 56, 20)),
                (225, (56, 63, 30)), (255, (63, 63, 63))])
    write_pal(root + '/10/pal.pal', pal)
    x, y = grid(960, 720)
    r = np.hypot(x - 480, y - 360)
    save_png(root + '/10/rings1.png', to_index(0.5 + 0.5 * np.cos(TAU * r / 22), 8, 255), pal)
    a = np.arctan2(y - 360, x - 480)
    save_png(root + '/10/rings2.png',
             to_index(0.5 + 0.5 * np.cos(TAU * r / 25 + 0 * a), 8, 255), pal)


def scene11(root, rng):
    """Clockwork: meshing gears above water that mirrors them."""
    pal = ramp([(0, (0, 0, 0)), (50, (6, 8, 14)), (120, (18, 24, 36)), (180, (40, 40, 44)),
                (225, (60, 52, 36)), (255, (63, 63, 58))])
    write_pal(root + '/11/pal.pal', pal)
    x, y = grid(W, 240)
    wall = 0.2 + 0.15 * value_noise(rng, W, 240, 64, 4) + 0.1 * (y / 240)
    save_png(root + '/11/wall.png', to_index(wall, 0, 255), pal)
    x, y = grid(W, H)
    ripple = 0.35 + 0.2 * np.sin(y / 3.0 + 2 * np.sin(x / 40.0))
    water = np.where(y >= 240, to_index(ripple, 20, 160), 0).astype(np.uint8)
    save_png(root + '/11/water.png', water, pal)
    # A chain of meshing gears: big ones (12 teeth) turn once per cycle, small ones (6 teeth)
    # twice the other way, so the loop closes.
    specs = [(140, 12), (70, 6), (140, 12), (70, 6), (140, 12)]
    frames = 49
    f = np.arange(frames) / (frames - 1)
    layers = []
    cx, cy = 176.0, 120.0
    for i, (size, teeth) in enumerate(specs):
        name = 'gear%d' % (i + 1)
        if i > 0:
            prev = specs[i - 1][0]
            dist = 0.45 * (prev + size) * 0.93
            a = math.radians(-35 if i % 2 else 35)
            cx, cy = cx + dist * math.cos(a), cy + dist * math.sin(a)
        sprite(root + '/11/%s.png' % name, gear(size, teeth), pal, 110, 250)
        side = sprite_side(np.zeros((size, size)))
        xs, ys = centred(np.full(frames, cx), np.full(frames, cy), side)
        turns = (12 // teeth) * (1 if i % 2 == 0 else -1)
        # Half a tooth of offset on every other gear so the teeth fall into the gaps.
        offset = 256.0 / teeth / 2 if i % 2 else 0.0
        layers.append({'pic': name, 'xs': xs, 'ys': ys, 'angles': 256 * turns * f + offset})
    write_ani(root + '/11/gears.ani', 'gears', frames, layers)


def scene13(root, rng):
    """Copper bars torn in two halves, with two greeting lines scrolling across."""
    # Two ramps: bars in 0..127, text in 128..255, so text drawn over bars keeps its colour.
    pal = np.vstack([ramp([(0, (0, 0, 0)), (60, (30, 4, 30)), (100, (62, 20, 30)),
                           (127, (63, 56, 40)), (128, (0, 0, 0)), (255, (0, 0, 0))])[:128],
                     ramp([(0, (8, 16, 40)), (127, (40, 56, 63)), (255, (63, 63, 63))])[::2]])
    write_pal(root + '/13/pal.pal', pal)
    y = np.arange(H, dtype=np.float64)

    def barfield(centres, width):
        v = np.zeros(H)
        for c in centres:
            d = np.minimum(np.abs(y - c), H - np.abs(y - c))
            v = np.maximum(v, np.clip(1 - (d / width) ** 2, 0, 1))
        return np.tile(to_index(v, 0, 127)[:, None], (1, W))

    save_png(root + '/13/bars1.png', barfield(np.arange(0, H, 60) + 10, 26), pal)
    save_png(root + '/13/bars2.png', barfield([40, 100, 130, 250, 280, 310, 400], 18), pal)
    canvas = np.zeros((H, W))
    paste(canvas, text_mask('greetings to all', 4), 320, 120)
    paste(canvas, text_mask('demo makers!', 5), 320, 360)
    soft = smooth_mask(canvas, 1.5)
    g = np.where(soft > 0.1, np.rint(128 + soft * 72), 0).astype(np.uint8)
    save_png(root + '/13/greet.png', g, pal)


def scene14(root, rng):
    """Ink: blobs, stars or drops spreading in a blurring feedback; keys pick the brush."""
    pal = ramp([(0, (0, 0, 0)), (50, (6, 2, 20)), (110, (24, 6, 44)), (170, (50, 16, 44)),
                (220, (63, 42, 50)), (255, (63, 63, 63))])
    write_pal(root + '/14/pal.pal', pal)
    save_png(root + '/14/flat.png', np.full((H, W), 255, np.uint8), pal)
    x, y = grid(W, H)
    drops = np.zeros((H, W))
    for k in range(40):
        cx, cy = rng.uniform(0, W), rng.uniform(0, H)
        drops = np.maximum(drops, np.clip(1 - np.hypot(x - cx, y - cy) / 9, 0, 1))
    save_png(root + '/14/drops.png', np.where(drops > 0.05, to_index(drops, 40, 255), 0)
             .astype(np.uint8), pal)
    sprite(root + '/14/blob.png', disc(48, 0.8), pal, 150, 255)
    sprite(root + '/14/star.png', star(56, 5, 0.35), pal, 160, 255)
    frames = 33
    f = np.arange(frames) / (frames - 1)
    for name, pic, size in (('blobs', 'blob', 48), ('stars', 'star', 56)):
        side = sprite_side(np.zeros((size, size)))
        layers = []
        for k in range(6):
            ang = TAU * ((1 if k % 2 else -1) * f + k / 6.0)
            rr = 90 + 30 * k
            xs, ys = centred(320 + rr * np.cos(ang), 240 + 0.8 * rr * np.sin(2 * ang + k),
                             side)
            layers.append({'pic': pic, 'xs': xs, 'ys': ys, 'angles': 256 * 2 * f})
        write_ani(root + '/14/%s.ani' % name, name, frames, layers)


def scene17(root, rng):
    """Finale: stars, then the title's letters wheeling in smearing trails, dissolving into
    the end picture (drawn for the same palette, which stays on the display)."""
    pal = END_PAL   # the scene's screen uses my.pal, the end picture's palette
    save_png(root + '/17/flat.png', np.full((H, W), 255, np.uint8), pal)
    sprite(root + '/17/star.png', star(44, 4, 0.2), pal, 170, 255)
    frames = 41
    f = np.arange(frames) / (frames - 1)
    side = sprite_side(np.zeros((44, 44)))
    layers = []
    for k in range(12):
        ang = TAU * (f + k / 12.0)
        rr = 140 + 80 * np.sin(TAU * 2 * f + k * 0.7)
        xs, ys = centred(320 + rr * np.cos(ang), 240 + 0.75 * rr * np.sin(ang), side)
        layers.append({'pic': 'star', 'xs': xs, 'ys': ys, 'angles': -256 * 3 * f})
    write_ani(root + '/17/stars.ani', 'stars', frames, layers)
    word = 'BRUMTOLIN'
    layers = []
    for k, ch in enumerate(word):
        m = smooth_mask(text_mask(ch, 8, pad=1), 1.0)
        name = 'l%d' % k
        sprite(root + '/17/%s.png' % name, 0.4 + 0.6 * m, pal, 150, 255, cut=0.45)
        s = sprite_side(m)
        ang = TAU * (f + k / len(word))
        xs, ys = centred(320 + 200 * np.cos(ang), 240 + 160 * np.sin(ang), s)
        # Letters stand along the wheel, turning once with it.
        layers.append({'pic': name, 'xs': xs, 'ys': ys,
                       'angles': 256 * (f + k / len(word)) + 64})
    write_ani(root + '/17/word.ani', 'word', frames, layers)


SCENES = [scene02, scene03, scene06, scene07, scene08, scene09, scene10, scene11, scene13,
          scene14, scene17]


def build(root, rng):
    for make in SCENES:
        make(root, rng)
