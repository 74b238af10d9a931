#!/usr/bin/env python3
"""Writes style_sketch.style: a style package put together by hand from the package layout (every part
written out below as text, the pictures 2 x 2 PNGs encoded here), not by the program's own writer.
Entries are stored uncompressed. Also writes broken style packages under tests/data/invalid."""
import struct
import zipfile
import zlib

DP = "http://www.korvanta.com/schemas/1.0/documentproperties"
REFS = "http://www.korvanta.com/schemas/1.0/references"
STY = "http://www.korvanta.com/schemas/korvanta/1.0/style"
NPR = "http://www.korvanta.com/schemas/korvanta/1.0/npr"
WML = "http://www.korvanta.com/schemas/korvanta/1.0/wmlist"
TYPES = "http://www.korvanta.com/schemas/1.0/types"
XSI = "http://www.w3.org/2001/XMLSchema-instance"


def png(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


PROPERTIES = f"""<?xml version="1.0" encoding="UTF-8"?>
<documentProperties xmlns="{DP}" xmlns:dp="{DP}" xmlns:xsi="{XSI}" xsi:schemaLocation="{DP} {DP}.xsd">
<dp:title>Sketch</dp:title><dp:description>Pencil</dp:description><dp:creator/><dp:keywords/><dp:lastModifiedBy/>
<dp:revision>1</dp:revision><dp:created>2020-01-02T03:04:05Z</dp:created><dp:modified>2020-01-02T03:04:06Z</dp:modified>
<dp:thumbnail>doc_thumbnail.png</dp:thumbnail><dp:generator dp:name="Style" dp:version="1"/>
</documentProperties>
"""

REFERENCES = f"""<?xml version="1.0" encoding="UTF-8"?>
<references xmlns="{REFS}" xmlns:r="{REFS}" xmlns:xsi="{XSI}" xsi:schemaLocation="{REFS} {REFS}.xsd"/>
"""


def screenimage(name, background, path, ident):
    return (f'<w:screenimage name="{name}" info_found="1" info_filename="/pictures/{path}" info_time="1577934245" '
            f'position="4" tiled="0" stretched="1" maintainAR="1" background="{background}" intensForAlpha="0" '
            f'alphaScale="0.5" scale="0.25"><w:images><w:image id="{ident}" path="{path}"/></w:images>'
            f'</w:screenimage>')


DOCUMENT = f"""<?xml version="1.0" encoding="UTF-8"?>
<styleDocument xmlns="{STY}" xmlns:sty="{STY}" xmlns:r="{REFS}" xmlns:xsi="{XSI}" xsi:schemaLocation="{STY} {STY}.xsd">
<sty:style xmlns:t="{TYPES}" xmlns:n="{NPR}" xmlns:w="{WML}" name="Sketch" desc="Pencil">
<sty:item id="1000"><t:variant type="4">1</t:variant></sty:item>
<sty:item id="1006"><t:variant type="1">1</t:variant></sty:item>
<sty:item id="1013"><t:variant type="13"><n:nprEdge dropoutLength="0.05" fadeFactor="2" width="12" useHalo="1" haloLength="6" numProtos="1"><n:lengths><n:length>64</n:length></n:lengths><n:images/></n:nprEdge></t:variant></sty:item>
<sty:item id="2008"><t:variant type="7">0.25</t:variant></sty:item>
<sty:item id="4000"><t:variant type="5">16753920</t:variant></sty:item>
<sty:item id="5000"><t:variant type="1">1</t:variant></sty:item>
<sty:item id="5001"><t:variant type="13"><w:wmlist count="3"><w:screenimages>
{screenimage("Paper", 1, "paper_1.png", 1)}<w:screenimage name="&amp;lt;MODEL SPACE&amp;gt;"/>{screenimage("Stamp", 0, "stamp_2.png", 2)}
</w:screenimages></w:wmlist></t:variant></sty:item>
</sty:style>
</styleDocument>
"""

PAPER = png(2, 2, [[250, 240, 230, 250, 240, 230], [250, 240, 230, 250, 240, 230]])
STAMP = png(2, 2, [[200, 0, 0, 0, 200, 0], [0, 0, 200, 9, 9, 9]])
THUMBNAIL = png(2, 2, [[1, 2, 3, 4, 5, 6], [7, 8, 9, 10, 11, 12]])

ENTRIES = [("documentProperties.xml", PROPERTIES), ("doc_thumbnail.png", THUMBNAIL), ("references.xml", REFERENCES),
           ("document.xml", DOCUMENT), ("ref/paper_1.png", PAPER), ("ref/stamp_2.png", STAMP)]


def package(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as out:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            out.writestr(info, data.encode() if isinstance(data, str) else data)


package("style_sketch.style", ENTRIES)

# Broken packages, each a regression test of the loader.
without_document = [e for e in ENTRIES if e[0] != "document.xml"]
package("../invalid/style_count_mismatch.style",
        without_document + [("document.xml", DOCUMENT.replace('count="3"', 'count="5"'))])
package("../invalid/style_screenimage_without_scale.style",
        without_document + [("document.xml", DOCUMENT.replace(' scale="0.25"', '', 1))])
with open("style_sketch.style", "rb") as whole:
    data = whole.read()
with open("../invalid/style_truncated.style", "wb") as cut:
    cut.write(data[: len(data) // 2])
