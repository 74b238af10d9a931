#!/usr/bin/env python3
# Draws the application's small icon, Resources/SmallAppIcon.png: a 48 x 48 cube seen from above a
# corner, three shades of blue on a transparent ground. Thumbnails carry it in their bottom-right corner.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngimage import png  # noqa: E402

SIZE = 48
# The cube's six outline points around its centre (24, 24): top, upper right, lower right, bottom,
# lower left, upper left; the near corner is the centre itself.
TOP = [(24, 3), (43, 13), (24, 24), (5, 13)]
RIGHT = [(43, 13), (43, 35), (24, 45), (24, 24)]
LEFT = [(5, 13), (24, 24), (24, 45), (5, 35)]
FACES = [(TOP, (120, 170, 235)), (RIGHT, (40, 90, 190)), (LEFT, (70, 125, 215))]


def inside(x, y, polygon):
    crossings = False
    n = len(polygon)
    for i in range(n):
        (x1, y1), (x2, y2) = polygon[i], polygon[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            crossings = not crossings
    return crossings


def pixel(x, y):
    # Four samples a pixel smooth the edges.
    colour = [0, 0, 0]
    covered = 0
    for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
        for polygon, rgb in FACES:
            if inside(x + sx, y + sy, polygon):
                colour = [c + v for c, v in zip(colour, rgb)]
                covered += 1
                break
    if covered == 0:
        return (0, 0, 0, 0)
    return tuple(c // covered for c in colour) + (covered * 255 // 4,)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'Resources',
                                                             'SmallAppIcon.png')
    png(out, SIZE, SIZE, [pixel(x, y) for y in range(SIZE) for x in range(SIZE)])


if __name__ == '__main__':
    main()
