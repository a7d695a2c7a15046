#!/usr/bin/python3
"""Makes printed-map scans with their truth.

    bench/map-classes/make_map.py STEM [--size 400x300] [--ruling 100] [--classes 10|5]
                                       [--seed 1] [--line-screen] [--angle-offset DEG]
                                       [--blur SIGMA] [--noise SIGMA] [--workers N]
    bench/map-classes/make_map.py --suite DIR [--size 4000x3000]

writes STEM.png (the scan, RGB), STEM-truth.png (8-bit class numbers 0..N-1)
and STEM.json (the classes, their names, the legend rectangle, the ruling).
--suite writes the benchmark's sheets into DIR (bench/map-classes/README.md).
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mapgen  # noqa: E402


def size(text):
    w, h = (int(v) for v in text.lower().split("x"))
    return w, h


def main():
    parser = argparse.ArgumentParser(description="printed map scans with a known class for every pixel")
    parser.add_argument("stem", nargs="?")
    parser.add_argument("--suite", metavar="DIR")
    parser.add_argument("--size", type=size, default=None, help="WIDTHxHEIGHT (400x300; 4000x3000 for --suite)")
    parser.add_argument("--ruling", type=float, default=100, help="lines an inch at 300 dpi")
    parser.add_argument("--classes", type=int, default=10, choices=sorted(mapgen.SHEET_CLASSES))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--line-screen", action="store_true", help="field and urban tints as line screens")
    parser.add_argument("--angle-offset", type=float, default=0.0, help="degrees added to every ink's angle")
    parser.add_argument("--blur", type=float, default=0.5, help="the scanner's blur, Gaussian sigma in pixels")
    parser.add_argument("--noise", type=float, default=2.5, help="sensor noise, sigma in 8-bit levels")
    parser.add_argument("--workers", type=int, default=6)
    args = parser.parse_args()
    if args.suite:
        width, height = args.size or (4000, 3000)
        for name, kwargs in mapgen.suite():
            started = time.time()
            mapgen.Sheet(width, height, workers=args.workers, **kwargs).write(os.path.join(args.suite, name))
            print(f"{name}: {width} x {height} in {time.time() - started:.1f} s", flush=True)
        return
    if not args.stem:
        parser.error("name a STEM or --suite DIR")
    width, height = args.size or (400, 300)
    sheet = mapgen.Sheet(width, height, ruling=args.ruling, classes=args.classes, seed=args.seed,
                         line_screen=args.line_screen, angle_offset=args.angle_offset,
                         blur=args.blur, noise=args.noise, workers=args.workers)
    started = time.time()
    sheet.write(args.stem)
    print(f"{args.stem}.png: {width} x {height}, {len(sheet.names)} classes, {args.ruling:g} lpi, "
          f"{time.time() - started:.1f} s")


if __name__ == "__main__":
    main()
