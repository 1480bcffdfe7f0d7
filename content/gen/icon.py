"""The application icon: a glowing ring, eclipsed, on the title picture's nebula, in the title's
palette, on a rounded square; written as PNGs for the desktop's icon theme (hicolor).

    icon.py --out DIR --name APP_ID     DIR/<n>x<n>/apps/APP_ID.png for every size
"""
import argparse
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import ensure_dir, grid, smooth_mask, value_noise  # noqa: E402
from stills import TITLE_PAL  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
MASTER = 512  # drawn once this large, then reduced to each size
SEED = 1005


def master(rng):
    """MASTER x MASTER RGBA: brightness through the title palette, corners cut round."""
    x, y = grid(MASTER, MASTER)
    c = MASTER / 2.0
    r = np.hypot(x - c, y - c) / c
    neb = value_noise(rng, MASTER, MASTER, 96, 4)
    base = 0.10 + 0.30 * neb * np.exp(-r * r * 1.6) + 0.18 * np.exp(-r * r * 3.0)
    # The ring: brightest on its lower right, where a thin crescent catches the light.
    ring = np.exp(-((r - 0.56) / 0.075) ** 2)
    light = 0.55 + 0.45 * np.clip(((x - c) + (y - c)) / (c * 0.9), -1, 1)
    canvas = ring * light
    halo = smooth_mask(canvas, 30)
    pic = np.maximum(base, 0.7 * halo / max(halo.max(), 1e-6))
    pic = np.maximum(pic, 0.97 * canvas)
    stars = rng.random((MASTER, MASTER)) > 0.9992
    pic = np.where(stars & (r > 0.75) & (r < 0.9), 0.9, pic)
    index = np.clip(np.rint(pic * 255), 0, 255).astype(np.uint8)
    rgb = (TITLE_PAL[index].astype(np.uint32) * 255 // 63).astype(np.uint8)
    # A rounded square, its edge smoothed over two pixels of the master.
    k = MASTER * 0.08
    edge = MASTER / 2.0 - 6
    dx = np.maximum(np.abs(x - c + 0.5) - (edge - k), 0)
    dy = np.maximum(np.abs(y - c + 0.5) - (edge - k), 0)
    inside = k - np.hypot(dx, dy)
    alpha = np.clip(inside / 2.0 + 0.5, 0, 1)
    rgba = np.dstack([rgb, np.uint8(np.rint(alpha * 255))])
    return Image.fromarray(rgba, 'RGBA')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', required=True)
    ap.add_argument('--name', required=True)
    args = ap.parse_args()
    big = master(np.random.default_rng(SEED))
    for n in SIZES:
        path = os.path.join(args.out, '%dx%d' % (n, n), 'apps', args.name + '.png')
        ensure_dir(path)
        big.resize((n, n), Image.LANCZOS).save(path, format='PNG', optimize=False, compress_level=9)


if __name__ == '__main__':
    main()
