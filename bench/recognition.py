#!/usr/bin/env python3
"""What a glance tells: how far apart the pictures of a checksum and of its
one-digit neighbours lie, beside those of unrelated checksums and of the
same checksum under another seed.

Each picture is seen as a glance sees it: shrunk to 16 x 16 (each cell the
mean of its pixels), and two pictures lie as far apart as the mean absolute
difference of those cells' channels, from 0 (alike) to 1. A neighbour "looks
alike" when it lies closer to its checksum's picture than 99 % of the
unrelated pairs do, the threshold being the unrelated pairs' 1st percentile.

For md5 and sha256 at their own length, at 64 and 300 pixels and in each
colouring, it prints one row: the share of neighbours that look alike, the
share of reseeded pictures that do (the same checksum should), and the
medians; then, at 64 pixels, where every checksum has a neighbour for each
place of one of its groups, the share by the changed digit's place in its
group of eight (at 300 pixels each checksum has one neighbour, its digit
anywhere).

Needs the tessadox package (built from the tree as scripts/test-python
does), numpy and Pillow:

    python3 bench/recognition.py [--count N] [--seed S] [--markdown]
"""

import argparse
import hashlib
import random
import statistics
import sys
import time

import numpy
import tessadox

HASHES = {"md5": 32, "sha256": 64}
SIZES = (64, 300)
COLOURINGS = ("gray", "mixed", "areas")
GLANCE = 16  # cells across, as a glance sees a picture
ALIKE_PERCENTILE = 1.0
BY_PLACE_SIZE = 64  # pictures this small have a neighbour for every place of a group


def glance(picture):
    """The picture shrunk to GLANCE x GLANCE cells, each its pixels' mean."""
    pixels = numpy.asarray(memoryview(picture), dtype=numpy.float64) / 255.0
    size = picture.size
    # Cell edges over the whole picture, so that a size that GLANCE does not
    # divide still gives every pixel to one cell.
    edges = numpy.linspace(0, size, GLANCE + 1).round().astype(int)
    cells = numpy.add.reduceat(numpy.add.reduceat(pixels, edges[:-1], axis=0), edges[:-1], axis=1)
    counts = numpy.outer(numpy.diff(edges), numpy.diff(edges))[:, :, None]
    return cells / counts


def distance(a, b):
    return float(numpy.mean(numpy.abs(a - b)))


def neighbour(checksum, place, rng):
    """The checksum with the digit at `place` changed to another digit."""
    digits = "0123456789abcdef".replace(checksum[place], "")
    return checksum[:place] + rng.choice(digits) + checksum[place + 1 :]


def measure(hash_name, size, colouring, count, rng, every_place):
    """The distances of neighbours (with their digit's place), reseeds and
    unrelated pairs for `count` random checksums."""
    length = HASHES[hash_name]
    draw_options = dict(resolution=size, color_mode=colouring)
    seed = rng.randrange(1, 2**31)
    checksums = [
        getattr(hashlib, hash_name)(rng.randbytes(16)).hexdigest() for _ in range(count)
    ]

    def seen(checksum, at_seed=seed):
        return glance(tessadox.draw(checksum, seed=at_seed, **draw_options))

    originals = [seen(checksum) for checksum in checksums]
    neighbours, reseeds = [], []
    for checksum, original in zip(checksums, originals):
        # Every place of one group where pictures are cheap, one place
        # anywhere where they are not.
        group = rng.randrange(length // 8)
        places = range(group * 8, group * 8 + 8) if every_place else [rng.randrange(length)]
        for place in places:
            changed = seen(neighbour(checksum, place, rng))
            neighbours.append((place % 8, distance(original, changed)))
        reseeds.append(distance(original, seen(checksum, seed + 1 + rng.randrange(10**6))))
    # Unrelated: each picture against the next one's, and against the one
    # after that, so that there are twice as many pairs as checksums.
    unrelated = [
        distance(originals[i], originals[(i + step) % count])
        for step in (1, 2)
        for i in range(count)
    ]
    return neighbours, reseeds, unrelated


def share_below(values, threshold):
    return sum(value < threshold for value in values) / len(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=200, help="random checksums per setting")
    parser.add_argument("--seed", type=int, default=1, help="of the checksums and digits chosen")
    parser.add_argument("--markdown", action="store_true", help="tables as Markdown")
    arguments = parser.parse_args()
    rng = random.Random(arguments.seed)
    bar = "|" if arguments.markdown else " "

    def row(cells):
        line = bar.join(f" {cell} " if arguments.markdown else f"{cell:>10}" for cell in cells)
        return f"|{line}|" if arguments.markdown else line

    header = ["hash", "pixels", "colouring", "neighbours alike", "reseeds alike",
              "median neighbour", "median reseed", "median unrelated"]
    print(f"tessadox {tessadox.library_version()}, {arguments.count} checksums per row, "
          f"pictures seen at {GLANCE} x {GLANCE}; alike: closer than "
          f"{100 - ALIKE_PERCENTILE:g} % of unrelated pairs")
    print(row(header))
    if arguments.markdown:
        print(row(["---"] * len(header)))
    by_place = {}
    started = time.monotonic()
    for hash_name in HASHES:
        for size in SIZES:
            for colouring in COLOURINGS:
                neighbours, reseeds, unrelated = measure(
                    hash_name, size, colouring, arguments.count, rng, size <= BY_PLACE_SIZE)
                threshold = numpy.percentile(unrelated, ALIKE_PERCENTILE)
                near = [value for _, value in neighbours]
                print(row([hash_name, size, colouring,
                           f"{100 * share_below(near, threshold):.0f} %",
                           f"{100 * share_below(reseeds, threshold):.0f} %",
                           f"{statistics.median(near):.4f}", f"{statistics.median(reseeds):.4f}",
                           f"{statistics.median(unrelated):.4f}"]), flush=True)
                for place, value in neighbours if size <= BY_PLACE_SIZE else []:
                    by_place.setdefault((hash_name, size, colouring), {}).setdefault(
                        place, []).append(value < threshold)
    print()
    print("neighbours alike by the changed digit's place in its group of eight (1 is first):")
    places = [str(place + 1) for place in range(8)]
    print(row(["hash", "pixels", "colouring"] + places))
    if arguments.markdown:
        print(row(["---"] * (3 + len(places))))
    for (hash_name, size, colouring), alike in by_place.items():
        print(row([hash_name, size, colouring] + [
            f"{100 * sum(alike.get(p, [])) / max(1, len(alike.get(p, []))):.0f} %"
            for p in range(8)]))
    print(f"\n{time.monotonic() - started:.0f} s", file=sys.stderr)


if __name__ == "__main__":
    main()
