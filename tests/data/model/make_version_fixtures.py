#!/usr/bin/env python3
# Writes the version record of file version 7, the version-map records of file versions 3 and 7 byte by
# byte from the schema table, and a map record that ends before its terminator.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
invalid = os.path.join(here, '..', 'invalid')

# Class, then its schema in files of versions 3, 4, 5, 6 and 7 (None: no entry).
TABLE = [
    ('CArcCurve', 1, 1, 1, 1, 1),
    ('CAttribute', None, 0, 0, 0, 0),
    ('CAttributeContainer', None, 0, 0, 0, 0),
    ('CAttributeNamed', None, 0, 0, 0, 1),
    ('CBackgroundImage', None, None, None, 1, 9),
    ('CCamera', None, 4, 4, 5, 5),
    ('CComponent', 11, 11, 11, 11, 11),
    ('CComponentBehavior', 3, 4, 4, 4, 5),
    ('CComponentDefinition', 10, 10, 10, 10, 10),
    ('CComponentInstance', 3, 3, 4, 4, 4),
    ('CConstructionGeometry', 0, 0, 0, 0, 0),
    ('CConstructionLine', 0, 1, 1, 1, 1),
    ('CConstructionPoint', 0, 0, 0, 0, 0),
    ('CCurve', 3, 4, 4, 4, 4),
    ('CDefinitionList', 0, 0, 0, 0, 0),
    ('CDib', 2, 2, 2, 3, 3),
    ('CDimension', 0, 0, 0, 1, 1),
    ('CDimensionLinear', 4, 4, 4, 6, 6),
    ('CDimensionRadial', 2, 2, 2, 2, 2),
    ('CDimensionStyle', 4, 4, 4, 4, 4),
    ('CDrawingElement', 8, 8, 9, 9, 9),
    ('CEdge', 2, 2, 2, 2, 2),
    ('CEdgeUse', 1, 1, 1, 1, 1),
    ('CEntity', 2, 3, 3, 3, 3),
    ('CFace', 3, 3, 3, 3, 3),
    ('CFaceTextureCoords', None, 4, 4, 4, 4),
    ('CFontManager', 0, 0, 0, 0, 0),
    ('CGroup', 1, 1, 1, 1, 1),
    ('CImage', 1, 1, 1, 1, 1),
    ('CKorvantaModel', 10, 12, 12, 18, 22),
    ('CKorvantaPage', 1, 1, 1, 1, 1),
    ('CKvFont', 0, 0, 0, 1, 1),
    ('CKvrStyle', None, None, None, 1, 1),
    ('CKvrStyleManager', None, None, None, 2, 2),
    ('CLayer', 1, 2, 2, 2, 2),
    ('CLayerManager', 4, 4, 4, 4, 4),
    ('CLoop', 1, 1, 1, 1, 1),
    ('CMaterial', 12, 12, 12, 12, 12),
    ('CMaterialManager', 4, 4, 4, 4, 4),
    ('CPageList', None, 1, 1, 1, 1),
    ('CPolyline3d', 0, 0, 0, 0, 0),
    ('CRelationship', 0, 0, 0, 0, 0),
    ('CRelationshipMap', 0, 0, 0, 0, 0),
    ('CRenderingOptions', 22, 25, 28, 32, 35),
    ('CSectionPlane', 2, 2, 2, 2, 2),
    ('CShadowInfo', 7, 7, 7, 7, 7),
    ('CSketchCS', 0, 0, 0, 0, 0),
    ('CText', 9, 9, 9, 9, 9),
    ('CTextStyle', 4, 4, 4, 5, 5),
    ('CTexture', 4, 4, 4, 6, 6),
    ('CThumbnail', 0, 1, 1, 1, 1),
    ('CVertex', 0, 0, 0, 0, 0),
    ('CViewPage', 6, 9, 9, 11, 11),
    ('CWatermark', 1, 1, 1, 1, 1),
    ('CWatermarkManager', None, None, None, 2, 2),
]


def string(text):
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


def record(column, terminated=True):
    data = b'\xff\xff' + struct.pack('<HH', 0, 11) + b'CVersionMap'
    for name, *schemas in sorted(TABLE, key=lambda row: row[0].encode()):
        if schemas[column] is not None:
            data += string(name) + struct.pack('<i', schemas[column])
    if terminated:
        data += string('End-Of-Version-Map') + struct.pack('<i', 0)
    return data


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


write(here, 'versioninfo_7_1_6978.bin', string('{7.1.6978}'))
write(here, 'versionmap_v3.bin', record(0))
write(here, 'versionmap_v7.bin', record(4))
write(invalid, 'versionmap_no_terminator.bin', record(4, terminated=False))
