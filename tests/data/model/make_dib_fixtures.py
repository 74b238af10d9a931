#!/usr/bin/env python3
# Writes the stored bitmaps of older model files used by the bitmap tests.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
images = os.path.join(here, '..', 'image')
invalid = os.path.join(here, '..', 'invalid')


def read(name):
    with open(os.path.join(images, name), 'rb') as f:
        return f.read()


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


png = read('rgba.png')
jpg = read('rgb.jpg')
# Schema 1: length and bytes only (the data counts as PNG).
write(here, 'dib_schema1_png.bin', struct.pack('<I', len(png)) + png)
# Schema 2: format code, length, bytes; no JPEG quality.
write(here, 'dib_schema2_jpeg.bin', struct.pack('<II', 1, len(jpg)) + jpg)
# Schema 3: as schema 2 with the JPEG quality after the bytes.
write(here, 'dib_schema3_jpeg.bin', struct.pack('<II', 1, len(jpg)) + jpg + struct.pack('<i', 85))
# A length that promises more bytes than the file holds.
write(invalid, 'dib_lying_length.bin', struct.pack('<II', 4, 0x7FFFFFF0) + png[:64])
