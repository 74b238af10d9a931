#!/usr/bin/env python3
# Writes stored background images laid out by hand: the entity part, the record of the schema, a bitmap
# object of bitmap schema 3 (class record, format, length, JPEG bytes, quality), then a zero entity
# count, as the record fuzz target reads its seeds.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, '..', 'image', 'rgb.jpg'), 'rb') as f:
    jpg = f.read()


def wide(text):
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


def point(x, y, z):
    return struct.pack('<ddd', x, y, z)


dib = struct.pack('<HHH', 0xFFFF, 3, 4) + b'CDib' + struct.pack('<II', 1, len(jpg)) + jpg + struct.pack('<i', 85)
entity = struct.pack('<H', 0)
end = struct.pack('<i', 0)

# Schema 1 (file version 6): path, visible, opacity, points, the whole image.
schema1 = entity + wide('/img/p.jpg') + b'\x01' + struct.pack('<d', 0.5) + struct.pack('<I', 1) + point(1, 2, 3) + dib
with open(os.path.join(here, 'backgroundimage_schema1.bin'), 'wb') as f:
    f.write(schema1 + end)

# Schema 9 (file version 7): source with the proxy, size 640 x 480, extra 0, time, then the rest.
schema9 = (entity + wide('.//img/p.jpg') + struct.pack('<i', 2) + dib + struct.pack('<iiii', 640, 480, 0, 1000) +
           b'\x01' + struct.pack('<d', 1.0) + struct.pack('<I', 0) + point(0.25, 0, 0) + struct.pack('<d', 0.0))
with open(os.path.join(here, 'backgroundimage_schema9.bin'), 'wb') as f:
    f.write(schema9 + end)
