#!/usr/bin/env python3
"""Finds the tray stand-in on a screenshot of a Wayland session.

    grim -t ppm - | find-stand-in.py

Prints the stand-in's centre as "X Y" and exits 0, or exits 1 when it is not
in the bottom-right corner of the screen. The stand-in is a 32 x 32 square
whose 4-pixel frame is one colour, around a picture of several colours; the
search looks at every place in the corner, so it finds the stand-in whether it
sits on the desktop, over a window or above a panel."""
import sys

SIDE, FRAME, CORNER = 32, 4, 120


def read_ppm(data):
    # P6, width, height, maxval, each followed by one whitespace byte; no comments from grim.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("find-stand-in: not an 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main():
    width, height, pixels = read_ppm(sys.stdin.buffer.read())

    def colour(x, y):
        at = (y * width + x) * 3
        return pixels[at:at + 3]

    def frame(x, y):
        for d in range(SIDE):
            for e in range(FRAME):
                yield colour(x + d, y + e)
                yield colour(x + d, y + SIDE - 1 - e)
                yield colour(x + e, y + d)
                yield colour(x + SIDE - 1 - e, y + d)

    def is_stand_in(x, y):
        ring = colour(x, y)
        quick = [(SIDE - 1, 0), (0, SIDE - 1), (SIDE - 1, SIDE - 1), (SIDE // 2, 0), (0, SIDE // 2)]
        if any(colour(x + dx, y + dy) != ring for dx, dy in quick):
            return False
        # A plain area has a uniform "frame" everywhere: look for a picture first, it is cheaper.
        sampled = {colour(x + dx, y + dy) for dy in range(FRAME, SIDE - FRAME, 4) for dx in range(FRAME, SIDE - FRAME, 4)}
        if len(sampled - {ring}) < 2:
            return False
        if any(c != ring for c in frame(x, y)):
            return False
        inner = [colour(x + dx, y + dy) for dy in range(FRAME, SIDE - FRAME) for dx in range(FRAME, SIDE - FRAME)]
        drawn = [c for c in inner if c != ring]
        return len(set(drawn)) >= 3 and len(drawn) >= len(inner) // 10

    for y in range(height - SIDE, max(height - CORNER, 0) - 1, -1):
        for x in range(width - SIDE, max(width - CORNER, 0) - 1, -1):
            if is_stand_in(x, y):
                print(x + SIDE // 2, y + SIDE // 2)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
