#!/usr/bin/env python3
# Writes stored scenes and page lists, field by field from the record layout, for the scene tests and as
# seeds of the model-record fuzz target. Each record is followed by the count 0 of further entities
# that the fuzz target reads after it.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(here, name), 'rb') as f:
        return f.read()


def string(text):
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


def long(value):
    return struct.pack('<i', value)


def double(value):
    return struct.pack('<d', value)


def new_class(name, schema):
    return b'\xff\xff' + struct.pack('<HH', schema, len(name)) + name.encode('ascii')


def write(name, data):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data + long(0))


NULL = b'\x00\x00'
ENTITY = NULL  # entity part of versions 4000 and above: no attribute container

# Schema 11: hidden geometry, layers and section planes, each list of null references; excluded from
# the animation, own times, no background image.
lists11 = (ENTITY + string('Plan') + string('Top') + long(0x70) + long(2) + NULL + NULL + long(1) + NULL +
           long(1) + NULL + b'\x00' + double(0.5) + double(2.0) + NULL)
write('viewpage_schema11_lists.bin', lists11)

# Schema 9: the camera as an object of its schema 4, included, watermarks shown, default times.
camera9 = (ENTITY + string('Front') + string('') + long(0x01) + new_class('CCamera', 4) + read('camera_schema4.bin') + b'\x01' +
           b'\x01' + double(-1.0) + double(-1.0))
write('viewpage_schema9_camera.bin', camera9)

# Schema 6 (file version 3000): no entity part, the camera inline, an empty layer list.
legacy6 = (string('Old') + string('') + long(0x21) + read('camera_legacy3000.bin') + long(0) + b'\x01' +
           b'\x01')
write('viewpage_schema6_legacy.bin', legacy6)

# A page list of two scenes, the second selected. Read as a record, the list's class and the list take
# entries 1 and 2 of the archive's table, the scenes' class 3 and the scenes 4 and 5.
page = string('S') + string('') + long(0x00) + b'\x01' + double(-1.0) + double(-1.0) + NULL
pages = (ENTITY + long(2) + new_class('CViewPage', 11) + ENTITY + page + struct.pack('<H', 0x8003) + ENTITY +
         page + struct.pack('<H', 5))
write('pagelist_two_scenes.bin', pages)

write('korvantapage_schema1.bin', ENTITY + string('Scene') + string('Description'))

# A scene whose section-plane reference names no entry of the archive's table: the record cannot be
# read past it, so the whole reading fails.
invalid = os.path.join(here, '..', 'invalid')
with open(os.path.join(invalid, 'viewpage_unreadable_plane.bin'), 'wb') as f:
    f.write(ENTITY + string('S') + string('') + long(0x40) + long(1) + struct.pack('<H', 9) + b'\x01' +
            double(-1.0) + double(-1.0) + NULL + long(0))
