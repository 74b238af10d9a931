#!/usr/bin/env python3
# Draws the colour picker's images into Resources/: the checker shown behind translucent material
# swatches, the swatch of a selection of several materials, and the picker's button.
import os

from pngimage import png

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Resources')

WHITE = (255, 255, 255, 255)
GREY = (204, 204, 204, 255)  # 0.8 grey


def transparency_background():
    # Two 8-point squares a side, white at the top left.
    size = 16
    pixels = [WHITE if ((x // 8) + (y // 8)) % 2 == 0 else GREY for y in range(size) for x in range(size)]
    png(os.path.join(root, 'TransparencyBackground.png'), size, size, pixels)


def mixed_material():
    # Four material colours in diagonal bands: several materials at once.
    size = 32
    bands = [(200, 60, 50, 255), (230, 190, 60, 255), (70, 150, 70, 255), (60, 100, 190, 255)]
    pixels = [bands[((x + y) // 8) % len(bands)] for y in range(size) for x in range(size)]
    png(os.path.join(root, 'mixedMaterial.png'), size, size, pixels)


def color_picker():
    # A 3 x 3 grid of swatches with dark frames on a transparent ground.
    size = 32
    colors = [(200, 60, 50), (230, 190, 60), (70, 150, 70), (60, 100, 190), (150, 90, 60), (240, 240, 240),
              (120, 120, 120), (150, 70, 160), (90, 180, 200)]
    clear = (0, 0, 0, 0)
    frame = (60, 60, 60, 255)
    pixels = []
    for y in range(size):
        for x in range(size):
            cx, cy = (x - 1) // 10, (y - 1) // 10
            ix, iy = (x - 1) % 10, (y - 1) % 10
            if x < 1 or y < 1 or cx > 2 or cy > 2 or ix == 9 or iy == 9:
                pixels.append(clear)
            elif ix in (0, 8) or iy in (0, 8):
                pixels.append(frame)
            else:
                pixels.append(colors[cy * 3 + cx] + (255,))
    png(os.path.join(root, 'KorvantaColorPicker.png'), size, size, pixels)


transparency_background()
mixed_material()
color_picker()
