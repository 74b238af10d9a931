#!/usr/bin/env python3
"""Writes the small image fixtures of the image tests, and the broken images of tests/data/invalid/.

Run from this folder after make_jpeg_fixtures.c has written rgb.jpg and grey.jpg (the broken JPEGs are
cut from them). Every other file is built here byte by byte, so the decoders are checked against data
that our own encoders did not write.

The common picture is 3 x 2 pixels: red, green, blue / white, black, grey (128). Its alpha variant has
alphas 255, 128, 0 / 64, 255, 200. The grey picture has levels 0, 50, 100 / 150, 200, 255.
"""
import os
import struct
import zlib

W, H = 3, 2
RGB = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (128, 128, 128)]
ALPHA = [255, 128, 0, 64, 255, 200]
GREY = [0, 50, 100, 150, 200, 255]
INVALID = os.path.join("..", "invalid")


def save(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- PNG
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type, rows, depth=8, extra=b""):
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


def rows_of(pixels, per_pixel):
    flat = [v for p in pixels for v in per_pixel(p)]
    n = len(flat) // H
    return [flat[i * n:(i + 1) * n] for i in range(H)]


def rgba_pixels():
    return [RGB[i] + (ALPHA[i],) for i in range(6)]


def write_png():
    save("rgb.png", png(W, H, 2, rows_of(RGB, lambda p: p)))
    save("rgba.png", png(W, H, 6, rows_of(rgba_pixels(), lambda p: p)))
    save("rgba_opaque.png", png(W, H, 6, rows_of(RGB, lambda p: p + (255,))))
    save("rgba_clear.png", png(W, H, 6, rows_of(RGB, lambda p: p + (0,))))
    save("grey.png", png(W, H, 0, rows_of(GREY, lambda g: (g,))))
    save("grey_alpha.png", png(W, H, 4, rows_of(list(zip(GREY, ALPHA)), lambda p: p)))
    save("rgb16.png", png(W, H, 2, rows_of(RGB, lambda p: [b for v in p for b in (v, v)]), depth=16))
    palette = png_chunk(b"PLTE", bytes(v for p in RGB for v in p))
    indices = rows_of(list(range(6)), lambda i: (i,))
    save("palette.png", png(W, H, 3, indices, extra=palette))
    save("palette_trns.png", png(W, H, 3, indices, extra=palette + png_chunk(b"tRNS", bytes([255, 255, 0]))))


# ---- BMP
def bmp(width, height, bits, rows_bottom_up, palette=b"", compression=0, header_size=40, masks=b"",
        colors_used=None, offset=None):
    row_bytes = ((width * bits + 31) // 32) * 4
    body = b"".join(bytes(r) + b"\0" * (row_bytes - len(r)) for r in rows_bottom_up)
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        count = len(palette) // 4 if colors_used is None else colors_used
        info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, len(body), 2835,
                           2835, count, 0)
        info += masks + b"\0" * (header_size - 40 - len(masks))
    if offset is None:
        offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + palette + body


def bmp_rows(pixels, per_pixel, top_down=False):
    rows = [[v for p in pixels[y * W:(y + 1) * W] for v in per_pixel(p)] for y in range(H)]
    return rows if top_down else rows[::-1]


def pack_bits(indices, bits):
    out, acc, n = [], 0, 0
    for i in indices:
        acc = (acc << bits) | i
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return out


def write_bmp():
    bgr = lambda p: (p[2], p[1], p[0])
    save("rgb24.bmp", bmp(W, H, 24, bmp_rows(RGB, bgr)))
    save("rgb24_topdown.bmp", bmp(W, -H, 24, bmp_rows(RGB, bgr, top_down=True)))
    save("rgb24_core.bmp", bmp(W, H, 24, bmp_rows(RGB, bgr), header_size=12))
    save("bgra32.bmp", bmp(W, H, 32, bmp_rows(rgba_pixels(), lambda p: (p[2], p[1], p[0], p[3]))))
    save("bgrx32.bmp", bmp(W, H, 32, bmp_rows(RGB, lambda p: bgr(p) + (0,))))
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in RGB)
    save("pal8.bmp", bmp(W, H, 8, bmp_rows(list(range(6)), lambda i: (i,)), palette=palette))
    pal4_rows = [pack_bits(list(range(y * W, (y + 1) * W)), 4) for y in range(H)][::-1]
    save("pal4.bmp", bmp(W, H, 4, pal4_rows, palette=palette))
    mono = b"\0\0\0\0" + b"\xff\xff\xff\0"
    mono_rows = [pack_bits([1, 0, 1], 1), pack_bits([0, 1, 0], 1)][::-1]
    save("mono1.bmp", bmp(W, H, 1, mono_rows, palette=mono))
    rgb555 = lambda p: struct.pack("<H", ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3))
    save("rgb555.bmp", bmp(W, H, 16, bmp_rows(RGB, rgb555)))
    rgb565 = lambda p: struct.pack("<H", ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3))
    save("rgb565.bmp", bmp(W, H, 16, bmp_rows(RGB, rgb565), compression=3,
                           masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F), header_size=52))
    argb = lambda p: struct.pack("<I", (p[3] << 24) | (p[0] << 16) | (p[1] << 8) | p[2])
    save("argb32_v5.bmp", bmp(W, H, 32, bmp_rows(rgba_pixels(), argb), compression=3, header_size=124,
                              masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    good = bmp(W, H, 24, bmp_rows(RGB, bgr))
    save(os.path.join(INVALID, "image_truncated.bmp"), good[:-5])
    huge = bytearray(good)
    huge[18:26] = struct.pack("<ii", 100000, 100000)
    save(os.path.join(INVALID, "image_huge.bmp"), bytes(huge))
    save(os.path.join(INVALID, "image_lying_offset.bmp"), bmp(W, H, 24, bmp_rows(RGB, bgr), offset=5000))
    save(os.path.join(INVALID, "image_rle8.bmp"), bmp(W, H, 8, [[0, 0, 0, 0]], palette=palette, compression=1))
    save(os.path.join(INVALID, "image_bad_depth.bmp"), bmp(W, H, 7, bmp_rows(RGB, bgr)))
    save(os.path.join(INVALID, "image_header_only.bmp"), good[:20])


# ---- GIF
def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_size + 1
    out, acc, n = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, n
        acc |= code << n
        n += size
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8

    emit(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if n:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(width, height, indices, transparent=None, interlace=False, screen=None, left=0, top=0):
    sw, sh = screen or (width, height)
    palette = bytes(v for p in RGB for v in p) + b"\0" * 6  # 8 entries
    data = b"GIF89a" + struct.pack("<HHBBB", sw, sh, 0xF2, 0, 0) + palette
    if transparent is not None:
        data += b"\x21\xf9\x04" + bytes([1, 0, 0, transparent, 0])
    data += b"\x2c" + struct.pack("<HHHHB", left, top, width, height, 0x40 if interlace else 0)
    code = lzw(indices, 3)
    data += b"\x03" + b"".join(bytes([len(code[i:i + 255])]) + code[i:i + 255] for i in range(0, len(code), 255))
    return data + b"\0\x3b"


def write_gif():
    save("palette.gif", gif(W, H, list(range(6))))
    save("transparent.gif", gif(W, H, list(range(6)), transparent=2))
    # Rows 0..4 hold indices 0..4; interlaced files store rows 0, 4, 2, 1, 3.
    save("interlaced.gif", gif(1, 5, [0, 4, 2, 1, 3], interlace=True))
    # A 1 x 1 blue image at (1, 1) on a 3 x 2 screen of background colour 0.
    save("offset.gif", gif(1, 1, [2], screen=(3, 2), left=1, top=1))
    good = gif(W, H, list(range(6)))
    save(os.path.join(INVALID, "image_truncated.gif"), good[:len(good) - 8])
    save(os.path.join(INVALID, "image_huge.gif"), gif(65535, 65535, [0, 1, 2]))
    save(os.path.join(INVALID, "image_no_image.gif"), good[:13 + 24] + b"\x3b")


# ---- TIFF
def tiff(width, height, spp, photometric, pixels, extra=None, colormap=None, big_endian=False, bits=8,
         strip_offset=None, strip_bytes=None):
    e = ">" if big_endian else "<"
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * spp), (259, 3, [1]),
               (262, 3, [photometric]), (273, 4, [0]), (277, 3, [spp]), (278, 4, [height]),
               (279, 4, [len(pixels) if strip_bytes is None else strip_bytes]), (284, 3, [1])]
    if colormap:
        entries.append((320, 3, colormap))
    if extra is not None:
        entries.append((338, 3, [extra]))
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    blocks, block_pos = b"", 8 + ifd_size
    encoded = []
    for tag, kind, values in entries:
        size = 2 if kind == 3 else 4
        raw = b"".join(struct.pack(e + ("H" if kind == 3 else "I"), v) for v in values)
        if len(raw) <= 4:
            encoded.append((tag, kind, len(values), raw + b"\0" * (4 - len(raw)), None))
        else:
            encoded.append((tag, kind, len(values), None, block_pos + len(blocks)))
            blocks += raw
    data_pos = 8 + ifd_size + len(blocks)
    ifd = struct.pack(e + "H", len(entries))
    for tag, kind, count, inline, pos in encoded:
        if tag == 273:
            inline = struct.pack(e + "I", data_pos if strip_offset is None else strip_offset)
        ifd += struct.pack(e + "HHI", tag, kind, count) + (inline if inline else struct.pack(e + "I", pos))
    ifd += b"\0\0\0\0"
    head = (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", 8)
    return head + ifd + blocks + bytes(pixels)


def write_tiff():
    flat_rgb = [v for p in RGB for v in p]
    save("rgb.tif", tiff(W, H, 3, 2, flat_rgb))
    save("rgb_motorola.tif", tiff(W, H, 3, 2, flat_rgb, big_endian=True))
    save("rgba.tif", tiff(W, H, 4, 2, [v for p in rgba_pixels() for v in p], extra=2))
    save("grey.tif", tiff(W, H, 1, 1, GREY))
    # An 8-bit palette image: 16-bit colour map of 256 reds, then greens, then blues.
    cmap = [0] * 768
    for i, (r, g, b) in enumerate(RGB):
        cmap[i], cmap[256 + i], cmap[512 + i] = r * 257, g * 257, b * 257
    save("palette.tif", tiff(W, H, 1, 3, list(range(6)), colormap=cmap))
    good = tiff(W, H, 3, 2, flat_rgb)
    save(os.path.join(INVALID, "image_truncated.tif"), good[:len(good) - 6])
    save(os.path.join(INVALID, "image_header_only.tif"), good[:8])
    save(os.path.join(INVALID, "image_bad_strip.tif"), tiff(W, H, 3, 2, flat_rgb, strip_offset=100000))
    save(os.path.join(INVALID, "image_huge.tif"), tiff(100000, 100000, 3, 2, flat_rgb))
    # 140 bytes: one uncompressed 6-byte strip of 1-bit samples for 2051 x 47362 pixels.
    save(os.path.join(INVALID, "image_unfilled.tif"), tiff(2051, 47362, 1, 1, [0] * 6, bits=1))


def tiff_strips(width, height, rows_per_strip, pixels):
    """An RGB file little-endian whose strips hold rows_per_strip rows each, each strip after the last."""
    row = width * 3
    strips = [bytes(pixels[y * row:min(height, y + rows_per_strip) * row]) for y in range(0, height, rows_per_strip)]
    n = len(strips)
    entries_count = 11
    ifd_size = 2 + 12 * entries_count + 4
    offsets_pos = 8 + ifd_size
    counts_pos = offsets_pos + 4 * n
    bits_pos = counts_pos + 4 * n
    data_pos = bits_pos + 6
    offsets, pos = [], data_pos
    for strip in strips:
        offsets.append(pos)
        pos += len(strip)
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, bits_pos), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, n, offsets_pos if n > 1 else offsets[0]), (277, 3, 1, 3), (278, 4, 1, rows_per_strip),
               (279, 4, n, counts_pos if n > 1 else len(strips[0])), (284, 3, 1, 1), (296, 3, 1, 2)]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHI", tag, kind, count) + struct.pack("<HH" if kind == 3 and count == 1 else "<I",
                                                                    *((value, 0) if kind == 3 and count == 1 else (value,)))
    ifd += b"\0\0\0\0"
    blocks = b"".join(struct.pack("<I", o) for o in offsets) + b"".join(struct.pack("<I", len(x)) for x in strips)
    blocks += struct.pack("<HHH", 8, 8, 8)
    return b"II*\0" + struct.pack("<I", 8) + ifd + blocks + b"".join(strips)


def write_ancillary():
    """A PNG with the chunks a picture does not need beside its own, a TIFF in one strip a row, and a PNG
    of about a hundred bytes cut inside a text chunk that declares almost 2 GB."""
    text = png_chunk(b"tEXt", b"Title\0fixture")
    ztxt = png_chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"x" * 4000))
    itxt = png_chunk(b"iTXt", b"Author\0\0\0en\0\0someone")
    extras = (png_chunk(b"gAMA", struct.pack(">I", 45455)) + png_chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))
              + png_chunk(b"tIME", struct.pack(">HBBBBB", 2026, 1, 2, 3, 4, 5)) + text + ztxt + itxt)
    save("text_chunks.png", png(W, H, 2, rows_of(RGB, lambda p: p), extra=extras))
    save("strips.tif", tiff_strips(W, H, 1, [v for p in RGB for v in p]))
    head = png(64, 64, 2, [[0] * 192 for _ in range(64)])[:33]
    save(os.path.join(INVALID, "image_chunk_declares_2gb.png"),
         head + struct.pack(">I", 0x7FFFFFF0) + b"tEXt" + b"Comment\0" + b"x" * 53)


# ---- JPEG: the broken ones come from the fixture written by libjpeg.
def write_jpeg_invalid():
    with open("rgb.jpg", "rb") as f:
        good = f.read()
    save(os.path.join(INVALID, "image_truncated.jpg"), good[:len(good) // 2])
    sof = good.index(b"\xff\xc0")
    huge = bytearray(good)
    huge[sof + 5:sof + 9] = struct.pack(">HH", 65000, 65000)
    save(os.path.join(INVALID, "image_huge.jpg"), bytes(huge))
    # Within the size caps, but the few blocks of the file cannot fill it.
    unfilled = bytearray(good)
    unfilled[sof + 5:sof + 9] = struct.pack(">HH", 8000, 8000)
    save(os.path.join(INVALID, "image_unfilled.jpg"), bytes(unfilled))
    save(os.path.join(INVALID, "image_garbage.jpg"), b"\xff\xd8\xff" + bytes(range(256)) * 2)


def write_other():
    # Recognised but refused: a Photoshop header and a PICT v2 header.
    save("refused.psd", b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, H, W, 8, 3) + b"\0" * 16)
    save("refused.pct", b"\0" * 512 + struct.pack(">HHHHH", 0, 0, 0, H, W) + b"\x00\x11\x02\xff" + b"\0" * 32)
    save(os.path.join(INVALID, "image_empty.png"), b"")
    save(os.path.join(INVALID, "image_not_an_image.png"), b"This is a text file, not a picture.\n")
    good = png(W, H, 2, rows_of(RGB, lambda p: p))
    save(os.path.join(INVALID, "image_truncated.png"), good[:len(good) - 20])
    crc = bytearray(good)
    idat = crc.index(b"IDAT")
    crc[idat + 6] ^= 0xFF
    save(os.path.join(INVALID, "image_bad_crc.png"), bytes(crc))
    save(os.path.join(INVALID, "image_huge.png"), png(70000, 70000, 2, [[0, 0, 0]]))
    save(os.path.join(INVALID, "image_huge_area.png"), png(20000, 20000, 2, [[0, 0, 0]]))
    save(os.path.join(INVALID, "image_unfilled.png"), png(8000, 8000, 0, [[0]]))
    save(os.path.join(INVALID, "image_short_idat.png"), png(W, 50, 2, rows_of(RGB, lambda p: p)))


if __name__ == "__main__":
    write_png()
    write_bmp()
    write_gif()
    write_tiff()
    write_jpeg_invalid()
    write_other()
    write_ancillary()
