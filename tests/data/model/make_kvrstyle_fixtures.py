#!/usr/bin/env python3
"""Writes kvrstyle_hand.bin: the body of a model style as a version 7 model file holds it, put together
field by field from the record layout (not by the program's writer): the entity's null attribute link,
the GUID, the extra text, then a version 3 style record with an int item, edge-stroke settings without
pictures and a watermark list holding only its divider."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def cstring(text):
    data = text.encode("utf-16-le")
    return b"\xff\xfe\xff" + bytes([len(text)]) + data


def long(v):
    return struct.pack("<i", v)


body = b"\x00\x00"                                                     # no attribute container
body += struct.pack("<IHH", 0x11223344, 0x5566, 0x7788) + bytes([0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00])
body += cstring("Note")
body += long(3) + cstring("Hand") + cstring("Made") + long(3)
body += long(1000) + long(1) + long(4) + long(2)                       # int 2
body += long(1013) + long(2) + struct.pack("<dd", 0.1, 2.0)            # edge settings, version 2
body += long(8) + b"\x01" + long(3) + long(1) + long(1) + long(32) + long(0)
body += long(5001) + struct.pack("<I", 1) + b"\x00\x00"                # the divider alone

with open(os.path.join(here, "kvrstyle_hand.bin"), "wb") as out:
    out.write(body)
