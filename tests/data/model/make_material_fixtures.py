#!/usr/bin/env python3
# Writes stored materials of the older schemas, built from the record layout: no entity part (the tests
# read them with no schema for the entity), textures of schema 4 (a flag, then the bitmap inline) with
# a bitmap of schema 1 (length and PNG bytes), and for schema 12 the bytes the writer must give.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, '..', 'image', 'rgba.png'), 'rb') as f:
    png = f.read()


def text8(s):
    return bytes([len(s)]) + s.encode('latin-1')


def text16(s):
    return b'\xff\xfe\xff' + bytes([len(s)]) + s.encode('utf-16-le')


def texture():
    # Schema 4: has a bitmap, the bitmap, x and y size, file name, average colour.
    return (b'\x01' + struct.pack('<I', len(png)) + png + struct.pack('<dd', 24.0, 12.0) + text8('wall.png') +
            bytes([10, 20, 30, 255]))


def write(name, data):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)


# Schema 2: the dropped flag and value, no texture, the reference count.
write('material_schema2.bin', text8('Old') + b'\x01' + struct.pack('<i', 77) + b'\x00' + struct.pack('<i', 2))
# Schema 3: the texture as an object (its class record, schema 4, then its record), the reference count.
texture_object = struct.pack('<HHH', 0xFFFF, 4, 8) + b'CTexture' + texture()
write('material_schema3_texture_reference.bin', text8('Ref') + b'\x01' + texture_object + struct.pack('<i', 3))
# Schema 4: the texture inline, the reference count.
write('material_schema4_texture.bin', text8('Inline') + b'\x01' + texture() + struct.pack('<i', 4))
# Schema 8: texture inline, used-by-image, colour, secondary name; type and transparency are not stored.
write('material_schema8_texture.bin',
      text8('Eight') + b'\x01' + texture() + b'\x00' + bytes([1, 2, 3, 255]) + text8('second'))
# Schema 12 as the writer stores it for version 7: the entity part (no attribute container), the name,
# no texture, not used by an image, the colour, the secondary name, type 0, colorize type 1,
# transparency 0.25, transparency on.
write('material_schema12.bin',
      b'\x00\x00' + text16('Brick') + b'\x00' + b'\x00' + bytes([200, 100, 50, 255]) + text16('x') +
      struct.pack('<iid', 0, 1, 0.25) + b'\x01')
