#!/usr/bin/env python3
# Draws the 16 x 16 inference icons and the "no style" template picture into Resources/.
import os

from pngimage import png

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Resources')


def icon(shape, color, grouped):
    px = [(0, 0, 0, 0)] * 256
    def put(x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            px[y * 16 + x] = c
    black = (0, 0, 0, 255)
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            if shape == 'dot' and dx * dx + dy * dy <= 16:
                put(x, y, black if dx * dx + dy * dy > 10 else color)
            elif shape == 'ring' and 9 <= dx * dx + dy * dy <= 20:
                put(x, y, color)
            elif shape == 'square' and max(abs(dx), abs(dy)) <= 4:
                put(x, y, black if max(abs(dx), abs(dy)) > 3 else color)
            elif shape == 'diamond' and abs(dx) + abs(dy) <= 6:
                put(x, y, black if abs(dx) + abs(dy) > 5 else color)
            elif shape == 'cross' and (abs(dx - dy) < 1.5 or abs(dx + dy) < 1.5) and abs(dx) < 6:
                put(x, y, color)
    if grouped:
        for i in range(16):
            for x, y in ((i, 0), (i, 15), (0, i), (15, i)):
                put(x, y, (255, 0, 255, 255))
    return px


icons = [
    ('onpoint', 'dot', (0, 200, 0, 255)), ('midpoint', 'dot', (0, 200, 200, 255)),
    ('onedge', 'square', (220, 0, 0, 255)), ('centerpoint', 'ring', (0, 0, 220, 255)),
    ('origin', 'dot', (240, 220, 0, 255)), ('intersection', 'cross', (0, 0, 0, 255)),
    ('onface', 'diamond', (40, 40, 255, 255)), ('frompoint', 'ring', (0, 160, 0, 255)),
]
for name, shape, color in icons:
    png(os.path.join(root, 'inf_%s_16x16.png' % name), 16, 16, icon(shape, color, False))
    if name not in ('origin', 'frompoint'):
        png(os.path.join(root, 'inf_grp%s_16x16.png' % name), 16, 16, icon(shape, color, True))

# The picture shown where a style has no thumbnail: light grey with a diagonal cross.
w, h = 64, 48
template = []
for y in range(h):
    for x in range(w):
        on_line = abs(x * h - y * w) < w or abs(x * h - (h - 1 - y) * w) < w
        template.append((120, 120, 120, 255) if on_line else (225, 225, 225, 255))
png(os.path.join(root, 'NoStyleTemplate.png'), w, h, template)
