"""Generates the demo's content: every archive entry below a staging directory, and the music.

    build.py --stage DIR                             pictures, palettes, animations, 3D scene
    build.py --mp3 FILE [--lame PATH]                 the music
    build.py --beats FILE                            the music's beats as composed (for tests)

Every part draws from its own fixed seed, so two runs write identical bytes.
"""
import argparse
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check3ds  # noqa: E402
import music  # noqa: E402
import scenes  # noqa: E402
import stills  # noqa: E402
import tds  # noqa: E402

SEEDS = {'stills': 1001, 'intro3d': 1002, 'scenes': 1003, 'music': 1004}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--stage', help='directory that becomes the archive')
    ap.add_argument('--mp3', help='music file to write')
    ap.add_argument('--lame', default='lame')
    ap.add_argument('--beats', help="text file of the music's beats as composed")
    args = ap.parse_args()
    if args.stage:
        stage(args)
    if args.mp3:
        music.build(args.mp3, args.mp3 + '.wav', SEEDS['music'], args.lame)
        os.remove(args.mp3 + '.wav')
    if args.beats:
        music.write_beats(args.beats)


def stage(args):
    # The archive packs everything below the stage: start from nothing so no stale file
    # slips in.
    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    os.makedirs(args.stage)
    stills.build(args.stage, np.random.default_rng(SEEDS['stills']))
    tds.build(args.stage, np.random.default_rng(SEEDS['intro3d']))
    scenes.build(args.stage, np.random.default_rng(SEEDS['scenes']))
    check3ds.check(os.path.join(args.stage, '01', 'lepo1.3ds'))


if __name__ == '__main__':
    main()
