#!/usr/bin/env python3
# Writes the stored cameras used by the camera tests, field by field from the record layout.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
invalid = os.path.join(here, '..', 'invalid')


def doubles(*values):
    return struct.pack('<%dd' % len(values), *values)


def flag(value):
    return bytes([1 if value else 0])


def string(text):
    # The archive's 16-bit form: FF, FE FF, a one-byte length, then UTF-16LE characters.
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


eye = (1.0, 2.0, 3.0)
target = (4.0, 6.0, 3.0)  # five units from the eye
up = (0.0, 0.0, 1.0)
center = (10.0, 20.0, 30.0)

# The fields every schema reads: eye, target, up, near, far, perspective, fov, height, centre, aspect,
# fov-is-height.
common = (doubles(*eye) + doubles(*target) + doubles(*up) + doubles(0.5, 500.0) + flag(True) +
          doubles(45.0, 7.5) + doubles(*center) + doubles(1.5) + flag(False))
schema2 = common + flag(True)            # the fixed-field-of-view flag
schema3 = schema2 + string('Front')      # the description
schema4 = schema3 + doubles(24.0)        # the image width
schema5 = schema4 + flag(True) + doubles(0.5, 0.25, -0.25)  # the 2D state

write(here, 'camera_schema1.bin', common)
write(here, 'camera_schema2.bin', schema2)
write(here, 'camera_schema3.bin', schema3)
write(here, 'camera_schema4.bin', schema4)
write(here, 'camera_schema5.bin', schema5)

# The inline form of file version 3000: eye, unit direction, up, near, far, perspective, fov, height,
# centre; the target lies at unit distance.
write(here, 'camera_legacy3000.bin', doubles(*eye) + doubles(0.6, 0.8, 0.0) + doubles(*up) +
      doubles(0.5, 500.0) + flag(False) + doubles(45.0, 7.5) + doubles(*center))

# A camera object of file version 7: new-class tag, class record (schema 5, name), then the body.
write(here, 'camera_object_v7.bin', b'\xff\xff' + struct.pack('<HH', 5, 7) + b'CCamera' + schema5)

# A schema-5 camera cut short inside its 2D state, and one whose eye is not a number.
write(invalid, 'camera_truncated.bin', schema5[:-12])
nan = float('nan')
write(invalid, 'camera_nan_eye.bin', doubles(nan, 0.0, 5.0) + schema5[24:])
