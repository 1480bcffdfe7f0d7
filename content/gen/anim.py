"""Sprite animations in the Blender's file format, and the sprite pictures they name."""
import struct

import numpy as np

from common import save_png


def sprite_side(pixels):
    m = max(pixels.shape)
    return m + m // 2


def write_ani(path, name, frames, layers):
    """layers: dicts with pic (at most 8 characters), xs, ys, angles (frames floats each),
    hidden (frames bytes, optional). Positions are the top-left corner of the unrotated,
    square sprite; angles run 256 to a turn."""
    assert len(name) <= 8
    out = struct.pack('<9sHH', name.encode(), frames, len(layers) + 1)
    for lay in layers:
        assert len(lay['pic']) <= 8
        xs, ys, angs = (np.asarray(lay[k], dtype='<f4') for k in ('xs', 'ys', 'angles'))
        assert xs.shape == ys.shape == angs.shape == (frames,)
        hidden = np.asarray(lay.get('hidden', np.zeros(frames)), dtype=np.uint8)
        out += struct.pack('<9sHH', lay['pic'].encode(), int(max(0, xs[0])) & 0xFFFF,
                           int(max(0, ys[0])) & 0xFFFF)
        out += xs.tobytes() + ys.tobytes() + angs.tobytes() + hidden.tobytes()
    with open(path, 'wb') as f:
        f.write(out)
    expected = 13 + len(layers) * (13 + 13 * frames)
    assert len(out) == expected
    return out


def sprite(path, mask, pal, lo, hi, cut=0.08):
    """A sprite picture from a 0..1 mask: ramp positions lo..hi, 0 (transparent) outside."""
    v = np.clip(mask, 0, 1)
    idx = np.where(v > cut, np.rint(lo + v * (hi - lo)), 0).astype(np.uint8)
    save_png(path, idx, pal)
    return idx


def centred(cx, cy, side):
    """Top-left corner for a sprite of the given side centred at (cx, cy)."""
    return np.asarray(cx) - side / 2.0, np.asarray(cy) - side / 2.0
