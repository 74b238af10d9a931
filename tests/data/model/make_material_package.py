#!/usr/bin/env python3
"""Writes material_oak.kvm: a material file put together by hand from the package layout (every part
written out below as text, the picture a 2 x 2 PNG encoded here), not by the program's own writer.
Entries are stored uncompressed so that the bytes of each part can be read in the archive as well."""
import struct
import zipfile
import zlib

DP = "http://www.korvanta.com/schemas/1.0/documentproperties"
REFS = "http://www.korvanta.com/schemas/1.0/references"
MAT = "http://www.korvanta.com/schemas/korvanta/1.0/material"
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
<dp:title>Oak</dp:title><dp:description/><dp:creator/><dp:keywords/><dp:lastModifiedBy/>
<dp:revision>3</dp:revision><dp:created>2020-01-02T03:04:05Z</dp:created><dp:modified>2020-01-02T03:04:06Z</dp:modified>
<dp:thumbnail>doc_thumbnail.png</dp:thumbnail><dp:generator dp:name="Material" dp:version="1"/>
</documentProperties>
"""

REFERENCES = f"""<?xml version="1.0" encoding="UTF-8"?>
<references xmlns="{REFS}" xmlns:r="{REFS}" xmlns:xsi="{XSI}" xsi:schemaLocation="{REFS} {REFS}.xsd"/>
"""

DOCUMENT = f"""<?xml version="1.0" encoding="UTF-8"?>
<materialDocument xmlns="{MAT}" xmlns:mat="{MAT}" xmlns:r="{REFS}" xmlns:t="{TYPES}" xmlns:xsi="{XSI}" xsi:schemaLocation="{MAT} {MAT}.xsd">
<mat:material name="Oak" type="1" colorRed="120" colorGreen="80" colorBlue="40" colorizeType="0" trans="0.5" useTrans="0" hasTexture="1">
<mat:texture textureFilename="oak.png" xScale="12" yScale="6" avgColor="2641016">
<mat:images><mat:image id="1" path="oak_1.png"/></mat:images>
</mat:texture>
<t:AttributeDictionaries count="1"><t:AttributeDictionary name="info" count="2">
<t:Attribute key="grain" type="10">fine &lt;straight&gt;</t:Attribute><t:Attribute key="year" type="4">1999</t:Attribute>
</t:AttributeDictionary></t:AttributeDictionaries>
</mat:material>
</materialDocument>
"""

PICTURE = png(2, 2, [[255, 0, 0, 0, 255, 0], [0, 0, 255, 250, 250, 250]])

with zipfile.ZipFile("material_oak.kvm", "w", zipfile.ZIP_STORED) as package:
    for name, data in [("documentProperties.xml", PROPERTIES), ("references.xml", REFERENCES),
                       ("document.xml", DOCUMENT), ("ref/oak_1.png", PICTURE)]:
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
        package.writestr(info, data.encode() if isinstance(data, str) else data)


# Broken packages, each a regression test of the loader (tests/data/invalid).
def invalid(name, entries):
    with zipfile.ZipFile("../invalid/" + name, "w", zipfile.ZIP_STORED) as package:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=(2020, 1, 2, 3, 4, 6))
            package.writestr(info, data.encode() if isinstance(data, str) else data)


PARTS = [("documentProperties.xml", PROPERTIES), ("references.xml", REFERENCES)]
invalid("material_escaping_entries.kvm",
        [("../escaped_by_package.txt", "outside"), ("/tmp/absolute_from_package.txt", "outside")] + PARTS +
        [("document.xml", DOCUMENT), ("ref/oak_1.png", PICTURE)])
invalid("material_no_document.kvm", PARTS + [("ref/oak_1.png", PICTURE)])
invalid("material_malformed_document.kvm", PARTS + [("document.xml", DOCUMENT[:300])])
invalid("material_picture_outside.kvm",
        PARTS + [("document.xml", DOCUMENT.replace('path="oak_1.png"', 'path="../documentProperties.xml"'))])
invalid("material_external_entity.kvm",
        PARTS + [("document.xml", DOCUMENT.replace('<?xml version="1.0" encoding="UTF-8"?>\n',
                                                   '<?xml version="1.0" encoding="UTF-8"?>\n'
                                                   '<!DOCTYPE materialDocument [<!ENTITY secret SYSTEM '
                                                   '"file:///etc/hostname">]>\n')
                                    .replace("fine &lt;straight&gt;", "&secret;"))])
with open("material_oak.kvm", "rb") as whole:
    data = whole.read()
with open("../invalid/material_truncated.kvm", "wb") as cut:
    cut.write(data[: len(data) // 2])
