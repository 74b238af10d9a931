#!/usr/bin/env python3
# Writes stored rendering options and shadow settings used by their tests, field by field from the
# record layouts (the entity part in front is left out: the tests read with an entity schema that
# stores none).
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
invalid = os.path.join(here, '..', 'invalid')


def i32(v):
    return struct.pack('<i', v)


def f64(*values):
    return struct.pack('<%dd' % len(values), *values)


def flag(v):
    return bytes([1 if v else 0])


def colour(r, g, b, a=255):
    return bytes([r, g, b, a])


def string(text):
    # The archive's 16-bit form: FF, FE FF, a one-byte length, then UTF-16LE characters.
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---- rendering options as each schema reads them

GREY = colour(50, 60, 70)
BLUE = colour(10, 20, 200)


def options(s, render_mode=1, transparency_mode=0, highlight=colour(255, 255, 0), sky=colour(1, 2, 3),
            ground=colour(4, 5, 6), ground_flags=(1, 0, 1), cut_width=7, sort=2, flag2=False, flag3=False):
    b = i32(render_mode)
    if 17 <= s <= 21:
        b += i32(transparency_mode)
    else:
        b += flag(True)                      # model transparency
    if s >= 22:
        b += flag(False)                     # material transparency
    b += flag(True)                          # jitter
    b += flag(True) if s <= 8 else i32(2)    # edge display mode
    b += GREY + BLUE + highlight             # background, foreground, highlight
    if s >= 11:
        b += colour(7, 8, 9)                 # construction
    if s >= 1:
        b += flag(True)                      # shadows copy
    if s == 2:
        b += flag(True)                      # texture
    else:
        if s >= 4:
            b += flag(True)                  # instance axes
        if s >= 5:
            b += flag(True)                  # colour by layer
    if s >= 6:
        b += flag(False) + i32(2)            # texture, edge colour mode
        if s >= 7:
            b += flag(True) + i32(11) + flag(False) + i32(6)   # extensions, silhouettes
            if s >= 26:
                b += flag(True) + i32(9) + flag(True) + i32(8)  # depth cue, line ends
                if s >= 28:
                    b += flag(True)          # profiles only
            b += flag(True)                  # draw hidden
        if s >= 8:
            b += i32(1)                      # face colour mode
        if s >= 10:
            b += colour(11, 12, 13) + colour(14, 15, 16)
    if s >= 12:
        b += f64(0.25, 0.125) + flag(True) + flag(False)
    if s >= 29:
        b += flag(True) + colour(20, 21, 22) + flag(False) + f64(10.0, 200.0)
    if s >= 30:
        b += i32(3)                          # fog hint
    if s >= 31:
        b += i32(1) + flag(False) + flag(False) + flag(False) + flag(True)
    if s >= 14:
        b += sky
        if s >= 24:
            b += colour(30, 31, 32)          # horizon
        b += ground + flag(True) + flag(True) + flag(False) + i32(70)
    elif s == 13:
        b += sky + ground + b''.join(i32(v) for v in ground_flags) + i32(70)
    if s >= 15:
        b += colour(40, 41, 42) + colour(43, 44, 45) + colour(46, 47, 48) + i32(cut_width) + i32(1)
    if s == 16:
        b += flag(False)                     # material transparency, stored late
    elif s == 18:
        b += flag(True)                      # transparency sort as a flag
    else:
        if s >= 19:
            b += i32(sort)
        if s >= 20:
            b += flag(flag2) + f64(0.5)
        if s >= 21:
            b += flag(flag3)
    if s in (23, 24):
        b += flag(True)                      # read and dropped
    if s >= 27:
        b += colour(50, 51, 52)              # locked
    if s >= 32:
        b += flag(False)                     # watermarks
    if s == 33:
        b += flag(False)                     # the model's mip-map switch
    elif s >= 35:
        b += f64(0.75)
    return b


write(here, 'renderingoptions_schema5.bin', options(5, render_mode=4))
write(here, 'renderingoptions_schema9.bin', options(9, highlight=colour(0, 0, 0)))
write(here, 'renderingoptions_schema13.bin', options(13, sky=colour(0, 0, 0, 0), ground_flags=(5, -1, 0)))
write(here, 'renderingoptions_schema16.bin', options(16, cut_width=99))
write(here, 'renderingoptions_schema18.bin', options(18))
write(here, 'renderingoptions_schema19.bin', options(19, transparency_mode=2))
write(here, 'renderingoptions_schema23.bin', options(23))
write(here, 'renderingoptions_schema33.bin', options(33))


# What the writer gives for new settings, by file version (rows by version).
def written_defaults(version):
    b = i32(2) + flag(False) + flag(True) + flag(False) + i32(1)
    b += colour(0, 0, 0, 0) + colour(0, 0, 0, 0) + colour(255, 255, 0) + colour(128, 128, 128)
    b += flag(False) + flag(False) + flag(False) + flag(True) + i32(1)
    b += flag(False) + i32(8) + flag(True) + i32(3)
    if version >= 5000:
        b += flag(False) + i32(4) + flag(False) + i32(5) + flag(False)
    b += flag(False) + i32(0) + colour(225, 225, 200) + colour(128, 128, 200)
    b += f64(0.75, 0.5) + flag(False) + flag(False)
    if version >= 6000:
        b += flag(False) + colour(0, 0, 0, 0) + flag(True) + f64(-1.0, -1.0) + i32(1)
        b += i32(0) + flag(True) + flag(True) + flag(True) + flag(False)
    b += colour(140, 165, 255)
    if version >= 4000:
        b += colour(0, 0, 0, 0)
    b += colour(63, 147, 63) + flag(False) + flag(False) + flag(True) + i32(50)
    b += colour(102, 110, 141) + colour(192, 192, 192) + colour(255, 0, 0) + i32(4) + i32(3)
    b += i32(0) + flag(True) + f64(0.34906585039886595) + flag(True)
    if version >= 5000:
        b += colour(255, 0, 0)
    if version >= 6000:
        b += flag(True)
    if version >= 7000:
        b += f64(0.5)
    return b


for v in (3000, 7000):
    write(here, 'renderingoptions_defaults_%d.bin' % v, written_defaults(v))

# A schema-35 record cut short inside its fog settings.
write(invalid, 'renderingoptions_truncated.bin', options(35)[:120])


# ---- shadow settings: time (32 bits), daylight saving, city, country, then by schema

MIDSUMMER_2026 = 1782048600  # 2026-06-21 13:30:00 as local clock time


def shadow(s, time=MIDSUMMER_2026, city='Oslo', country='Norway'):
    b = i32(time) + flag(True) + string(city) + string(country)
    if s >= 1:
        b += f64(10.75, 59.91, 1.0)
    if s >= 2:
        b += f64(1.0, 0.0, 0.0) + flag(True)  # north along +X, north shown
    if s == 3:
        b += flag(True)                       # read and dropped
        return b
    if s >= 5:
        b += flag(False) + flag(False) + flag(True) + i32(60) + i32(30)
    if s >= 6:
        b += flag(True)
    return b


write(here, 'shadowinfo_schema0.bin', shadow(0))
write(here, 'shadowinfo_schema3.bin', shadow(3))
write(here, 'shadowinfo_schema4.bin', shadow(4))
write(here, 'shadowinfo_schema7.bin', shadow(7))

# The written record of default settings at that time, whatever the file version.
write(here, 'shadowinfo_defaults.bin',
      i32(MIDSUMMER_2026) + flag(False) + string('Boulder (CO)') + string('USA') + f64(-105.283, 40.017, -7.0) +
      f64(0.0, 1.0, 0.0) + flag(False) + flag(True) + flag(True) + flag(False) + i32(80) + i32(20) + flag(False))

# A schema-7 record cut short inside its place.
write(invalid, 'shadowinfo_truncated.bin', shadow(7)[:40])
