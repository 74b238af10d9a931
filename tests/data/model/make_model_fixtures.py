#!/usr/bin/env python3
# Writes whole model files as another writer lays them out, record by record from the record layouts, at
# file versions 4000 to 7000: a new empty model; one square face; a box of six faces painted with a red
# material; a definition holding a box placed twice and a group; a material with a small PNG picture; two
# scenes with their cameras. The new model's own settings are the values a model starts with (camera,
# display and shadow settings, scene and units options, the default layer, fonts and styles); its style
# manager holds no style. The save time, the model's GUID and the validity flag are what the tests mask;
# the definitions' GUIDs and time stamps are fixed values the tests give their own model.
import os
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
# The version-map table and the written display and shadow settings come from their own generators
# (importing them writes their fixtures again, unchanged).
from make_version_fixtures import TABLE  # noqa: E402
from make_renderingoptions_fixtures import written_defaults, MIDSUMMER_2026  # noqa: E402

SAVE_TIME = 1767225600
GUID = bytes.fromhex('33221100' '5544' '7766') + bytes.fromhex('8899aabbccddeeff')
VERSION_TEXT = {4000: '{4.0.1}', 5000: '{5.0.1}', 6000: '{6.0.1}', 7000: '{7.1.6978}'}
COLUMN = {3000: 0, 4000: 1, 5000: 2, 6000: 3, 7000: 4}
# The schema each class record carries: the class's own current schema, whatever the file version.
CLASS_SCHEMA = {'CVersionMap': 0, 'CCamera': 5, 'CLayer': 2, 'CKvFont': 1, 'CAttributeContainer': 0,
                'CAttributeNamed': 1, 'CVertex': 0, 'CEdge': 2, 'CEdgeUse': 1, 'CLoop': 1, 'CFace': 3,
                'CMaterial': 12, 'CComponentDefinition': 10, 'CComponentInstance': 4, 'CGroup': 1,
                'CThumbnail': 1, 'CDib': 3, 'CViewPage': 11}


def string(text):
    return b'\xff\xfe\xff' + bytes([len(text)]) + text.encode('utf-16-le')


class Archive:
    """One stream: class records and objects share one numbering from 1, as the archive keeps it."""

    def __init__(self, version):
        self.version = version
        self.data = b''
        self.count = 0
        self.classes = {}
        self.objects = {}

    def raw(self, data):
        self.data += data

    def long(self, *values):
        self.raw(struct.pack('<%di' % len(values), *values))

    def double(self, *values):
        self.raw(struct.pack('<%dd' % len(values), *values))

    def flag(self, *values):
        self.raw(bytes(1 if v else 0 for v in values))

    def colour(self, r, g, b, a=255):
        self.raw(bytes([r, g, b, a]))

    def string(self, text):
        self.raw(string(text))

    def null(self):
        self.raw(b'\x00\x00')

    def obj(self, key, name, body):
        """An object: a back reference when written before, else its class and its body."""
        if key in self.objects:
            self.raw(struct.pack('<H', self.objects[key]))
            return
        if name in self.classes:
            self.raw(struct.pack('<H', 0x8000 | self.classes[name]))
        else:
            self.raw(struct.pack('<HH', 0xFFFF, CLASS_SCHEMA[name]) + struct.pack('<H', len(name)) + name.encode())
            self.count += 1
            self.classes[name] = self.count
        self.count += 1
        self.objects[key] = self.count
        body()

    def v(self, at_least):
        return self.version >= at_least

    # ---- the entity and drawing-element parts

    def entity(self, attributes=None):
        """The attribute link (from 4000 on), null unless the entity has attributes."""
        if attributes is None:
            self.null()
        else:
            attributes()

    def element(self, material=None, layer=None, shadows=(True, True), soft=False, smooth=False):
        self.entity()
        self.null() if material is None else material()
        self.flag(False, shadows[0], shadows[1], soft, smooth)
        if self.v(5000):
            self.flag(False)  # locked
        self.null() if layer is None else layer()


# ---- the records of a new model

def version_map(a):
    def body():
        for name, *schemas in sorted(TABLE, key=lambda row: row[0].encode()):
            schema = schemas[COLUMN[a.version]]
            if schema is not None:
                a.string(name)
                a.long(schema)
        a.string('End-Of-Version-Map')
        a.long(0)
    a.obj('map', 'CVersionMap', body)


def behaviour(a):
    a.entity()
    a.flag(False, False)  # align, cut opening
    a.long(0)  # alignment type
    a.flag(False)  # face camera (from 5000 on a flag byte, 0 here too)
    if a.v(7000):
        a.long(0)  # the setting word


def options_manager(a):
    def provider(name, pairs):
        a.string(name)
        for key, code, value in pairs:
            a.string(key)
            a.raw(bytes([code]))
            a.raw(value)
        a.string('')

    # The form's version and four providers; the units options' keys and defaults are the program's own.
    a.long(2, 4)
    b, i, d = (lambda v: bytes([1 if v else 0])), (lambda v: struct.pack('<i', v)), (lambda v: struct.pack('<d', v))
    provider('PageOptions', [('ShowTransition', 7, b(True)), ('TransitionTime', 6, d(1.5))])
    provider('SlideshowOptions', [('LoopSlideshow', 7, b(True)), ('SlideTime', 6, d(1.0))])
    provider('UnitsOptions', [('LengthPrecision', 4, i(4)), ('LengthFormat', 4, i(1)), ('LengthUnit', 4, i(0)),
                              ('LengthSnapEnabled', 7, b(True)), ('LengthSnapLength', 6, d(0.0625)),
                              ('AnglePrecision', 4, i(1)), ('AngleSnapEnabled', 7, b(True)),
                              ('SnapAngle', 6, d(15.0)), ('SuppressUnitsDisplay', 7, b(False)),
                              ('ForceInchDisplay', 7, b(False))])
    provider('NamedOptions', [])


def model_properties(a):
    """The model's attribute container: the dictionary "ModelProperties" holding "IsDynamic"."""
    def dictionary():
        a.entity()
        a.long(0)  # the attribute's stored word
        a.string('ModelProperties')
        a.string('IsDynamic')
        a.raw(b'\x07\x00')  # a bool, false
        a.string('')
        a.long(0)  # the extra word of 7000
    def container():
        a.entity()
        a.obj('properties', 'CAttributeNamed', dictionary)
        a.null()
    a.obj('attributes', 'CAttributeContainer', container)


def camera(a):
    def body():
        a.double(0.0, 0.0, 500.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0)  # eye, target, up
        a.double(1.0, 1000.0)  # near, far
        a.flag(True)  # perspective
        a.double(30.0, 133.0)  # field of view, parallel height
        a.double(0.0, 0.0, 0.0)  # centre
        a.double(0.0)  # aspect ratio
        a.flag(True, False)  # field of view is the height, fixed
        a.string('')
        a.double(0.0)  # image width
        if a.v(6000):
            a.flag(False)
            a.double(1.0, 0.0, 0.0)
    a.obj('camera', 'CCamera', body)


def material(a, name, colour, used_by_image, texture=None, kind=0):
    a.entity()
    a.string(name)
    a.flag(texture is not None)
    if texture is not None:
        texture(a)  # inline, no class record
    a.flag(used_by_image)
    a.colour(*colour)
    a.string('')  # secondary name
    a.long(kind, 0)  # type, colorize type
    a.double(0.5)
    a.flag(False)


def default_layer(a, key='layer0'):
    def body():
        a.entity()
        a.string('Layer0')
        a.flag(False)
        material(a, 'Layer_Layer0', (255, 84, 84), True)
        a.long(0)  # page flags
    a.obj(key, 'CLayer', body)


def root_component(a, elements, materials=(), definitions=()):
    a.element()
    # Material list: its materials as objects, no current one.
    a.entity()
    a.long(len(materials))
    for write in materials:
        write(a)
    a.null()
    # Layer list: the default layer, current.
    a.entity()
    a.long(1)
    default_layer(a)
    default_layer(a)
    # Definition list: no entity part, the count, the definitions as objects.
    a.long(len(definitions))
    for write in definitions:
        write(a)
    a.long(len(elements))
    for write in elements:
        write(a)
    # Relationship map: the count alone.
    a.long(0)
    a.null()  # no active section plane


def shadow_info(a):
    a.entity()
    a.long(MIDSUMMER_2026)
    a.flag(False)
    a.string('Boulder (CO)')
    a.string('USA')
    a.double(-105.283, 40.017, -7.0)
    a.double(0.0, 1.0, 0.0)
    a.flag(False, True, True, False)
    a.long(80, 20)
    a.flag(False)


def sketch_axes(a):
    a.element()
    a.double(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)


def font(a):
    def body():
        a.entity()
        a.string('Lucida Grande')
        a.flag(False, False)  # italic, bold
        a.long(12)  # point size
        if a.v(6000):
            a.flag(False)
            a.double(1.0)
    a.obj('font', 'CKvFont', body)


def dimension_style(a):
    a.entity()
    a.long(0)  # text cache kind
    font(a)
    a.flag(False, True)  # aligned, kept readable
    a.long(5, 10, 1, 3, 10)  # settings, line width, arrow type, setting
    a.flag(False)  # non-associative shown
    a.colour(255, 0, 0)
    a.flag(True, False)  # prefix, hide out of plane
    a.double(0.6)
    a.flag(False)  # hide small
    a.double(10.0)
    a.colour(64, 64, 64)
    a.colour(0, 0, 0, 0)
    a.long(1)  # text position


def text_style(a):
    a.entity()
    font(a)  # leader font
    a.long(2, 1)  # leader type, leader line width
    a.flag(False)  # hide out of plane
    a.long(3)  # arrow type
    a.flag(True)  # the stored flag
    a.colour(0, 0, 0)  # leader text colour
    if a.v(6000):
        a.colour(0, 0, 0)  # screen text colour
        font(a)  # screen font


def font_manager(a):
    a.entity()
    a.long(1)
    font(a)


def model(version, elements=(), materials=(), definitions=(), pages=(), selected=None):
    a = Archive(version)
    a.string('Korvanta Model')
    a.string(VERSION_TEXT[version])
    a.raw(GUID)
    a.string('')
    a.long(SAVE_TIME)
    version_map(a)
    a.long(2, 1200)
    if a.v(6000):
        a.long(0)  # product family
    a.null()  # no thumbnail
    a.flag(True)  # redefine the thumbnail on saving
    behaviour(a)
    a.string('')  # description
    if a.v(7000):
        options_manager(a)
        model_properties(a)
        a.null()  # no preview thumbnail
    camera(a)
    a.entity()
    a.raw(written_defaults(version))
    a.long(0)  # extra vertices
    if a.v(6000):
        a.long(0)  # validity flag (masked: the reader checks a model whose flag is 0)
    root_component(a, elements, materials, definitions)
    shadow_info(a)
    # Scenes: the pages as objects, then the selected one.
    a.entity()
    a.long(len(pages))
    for write in pages:
        write(a)
    a.null() if selected is None else selected(a)
    sketch_axes(a)
    a.long(*([0] * 16))  # custom colours
    if not a.v(7000):
        options_manager(a)
    dimension_style(a)
    text_style(a)
    font_manager(a)
    if a.v(6000):
        a.null()  # no background image
        a.entity()  # styles: none
        a.long(0)
        a.entity()  # screen images: none
        a.long(0)
    if a.v(7000):
        a.long(0)  # image-reference state
        a.flag(True)  # mip-maps
    return a.data


# ---- one square face on the ground: the face first, then its four edges

CORNERS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]


def vertex(a, i):
    def body():
        a.entity()
        a.double(*CORNERS[i])
    a.obj(('vertex', i), 'CVertex', body)


def edge(a, i):
    def body():
        a.element()
        vertex(a, i)
        vertex(a, (i + 1) % 4)
        a.null()  # no curve
    a.obj(('edge', i), 'CEdge', body)


def face(a):
    def loop():
        a.entity()
        a.flag(True, True)  # outer, convex
        for i in range(4):
            def use(i=i):
                a.entity()
                edge(a, i)
                a.flag(False)  # runs along its edge
                a.obj('loop', 'CLoop', None)  # back to the loop being read
            a.obj(('use', i), 'CEdgeUse', use)
        a.null()

    def body():
        a.element()
        a.double(0.0, 0.0, 1.0, 0.0)  # plane
        a.long(1)
        a.obj('loop', 'CLoop', loop)
        a.null()  # no back material
    a.obj('face', 'CFace', body)


def face_edge(i):
    return lambda a: edge(a, i)


# ---- a unit box: 8 corners, 12 edges (bottom ring, top ring, uprights), 6 faces facing out, each face
# painted with a red material of the material list; each face is followed by those of its edges not yet
# listed

BOX_CORNERS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0),
               (0.0, 0.0, 1.0), (1.0, 0.0, 1.0), (1.0, 1.0, 1.0), (0.0, 1.0, 1.0)]
BOX_EDGES = [(i, (i + 1) % 4) for i in range(4)] + [(4 + i, 4 + (i + 1) % 4) for i in range(4)] + \
    [(i, 4 + i) for i in range(4)]
# Each face: its plane and its ring of (edge, runs against the edge), counter-clockwise seen from outside.
BOX_FACES = [((0.0, 0.0, -1.0, 0.0), [(3, True), (2, True), (1, True), (0, True)]),
             ((0.0, 0.0, 1.0, -1.0), [(4, False), (5, False), (6, False), (7, False)])] + \
    [(plane, [(i, False), (8 + (i + 1) % 4, False), (4 + i, True), (8 + i, True)])
     for i, plane in enumerate([(0.0, -1.0, 0.0, 0.0), (1.0, 0.0, 0.0, -1.0), (0.0, 1.0, 0.0, -1.0),
                                (-1.0, 0.0, 0.0, 0.0)])]
RED = (255, 0, 0, 255)


def listed_material(key, name, colour):
    def write(a):
        a.obj(key, 'CMaterial', lambda: material(a, name, colour, False))
    return write


def reference(key, name):
    """A reference to an object written before (the writer never needs its body again)."""
    return lambda a: a.obj(key, name, None)


def box_vertex(a, prefix, i):
    def body():
        a.entity()
        a.double(*BOX_CORNERS[i])
    a.obj((prefix, 'vertex', i), 'CVertex', body)


def box_edge(a, prefix, i):
    def body():
        a.element()
        box_vertex(a, prefix, BOX_EDGES[i][0])
        box_vertex(a, prefix, BOX_EDGES[i][1])
        a.null()  # no curve
    a.obj((prefix, 'edge', i), 'CEdge', body)


def box_face(a, prefix, f, paint):
    plane, ring = BOX_FACES[f]

    def loop():
        a.entity()
        a.flag(True, True)  # outer, convex
        for i, reversed_ in ring:
            def use(i=i, reversed_=reversed_):
                a.entity()
                box_edge(a, prefix, i)
                a.flag(reversed_)
                a.obj((prefix, 'loop', f), 'CLoop', None)
            a.obj((prefix, 'use', f, i), 'CEdgeUse', use)
        a.null()

    def body():
        a.element(material=None if paint is None else lambda: paint(a))
        a.double(*plane)
        a.long(1)
        a.obj((prefix, 'loop', f), 'CLoop', loop)
        a.null()  # no back material
    a.obj((prefix, 'face', f), 'CFace', body)


def box_elements(prefix, paint=None):
    """The box's faces, each followed by its edges not yet listed, as element writers."""
    elements, listed = [], set()
    for f, (plane, ring) in enumerate(BOX_FACES):
        elements.append(lambda a, f=f: box_face(a, prefix, f, paint))
        for i, _ in ring:
            if i not in listed:
                listed.add(i)
                elements.append(lambda a, i=i: box_edge(a, prefix, i))
    return elements


# ---- a definition holding a box, placed twice (once moved along x, once turned a quarter about z and moved
# along y), and a group holding a box of its own

INSTANCE_TRANSFORMS = [(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 5.0, 0.0, 0.0, 1.0),
                       (0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 5.0, 0.0, 1.0)]
GROUP_TRANSFORM = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 3.0, 1.0)
DEFINITION_GUIDS = {'chair': bytes(range(0x10, 0x20)), 'group': bytes(range(0x20, 0x30))}


def thumbnail(a, key):
    """A new definition's thumbnail: its camera looks from (0, 0, 1) along z, no image."""
    def camera_body():
        a.double(0.0, 0.0, 1.0, 0.0, 0.0, 2.0, 0.0, 1.0, 0.0)  # eye, target, up
        a.double(0.0, 0.0)  # near, far
        a.flag(True)  # perspective
        a.double(30.0, 1.0)  # field of view, height
        a.double(0.0, 0.0, 0.0)  # centre
        a.double(0.0)  # aspect ratio
        a.flag(True, False)  # field of view is the height, fixed
        a.string('')
        a.double(0.0)  # image width
        if a.v(6000):
            a.flag(False)
            a.double(1.0, 0.0, 0.0)

    def body():
        a.entity()
        a.obj((key, 'camera'), 'CCamera', camera_body)
        a.null()  # no image
    a.obj((key, 'thumbnail'), 'CThumbnail', body)


def definition(key, name, kind, elements):
    def write(a):
        def body():
            # The component part: its own material list (empty), layer list (its default layer, current)
            # and definition list (empty), the elements, the relationship map, no active section plane.
            a.element()
            a.entity()
            a.long(0)
            a.null()
            a.entity()
            a.long(1)
            default_layer(a, (key, 'layer0'))
            default_layer(a, (key, 'layer0'))
            a.long(0)
            a.long(len(elements))
            for element in elements:
                element(a)
            a.long(0)
            a.null()
            # The definition's own part.
            a.raw(DEFINITION_GUIDS[key])
            a.string(name)
            a.string('')  # description
            a.string('')  # path
            a.long(SAVE_TIME)  # time stamp
            a.flag(False)  # edited
            a.double(0.0, 0.0, 0.0)  # reference point
            behaviour(a)
            a.long(kind)
            thumbnail(a, key)
        a.obj((key, 'definition'), 'CComponentDefinition', body)
    return write


def instance(key, class_name, definition_key, transform):
    def write(a):
        def body():
            a.element()
            a.obj((definition_key, 'definition'), 'CComponentDefinition', None)
            a.double(*transform)
            if a.v(5000):
                a.string('')  # name
        a.obj(key, class_name, body)
    return write


def components(version):
    return model(version,
                 [instance('first', 'CComponentInstance', 'chair', INSTANCE_TRANSFORMS[0]),
                  instance('second', 'CComponentInstance', 'chair', INSTANCE_TRANSFORMS[1]),
                  instance('grouped', 'CGroup', 'group', GROUP_TRANSFORM)],
                 definitions=[definition('chair', 'Chair', 0, box_elements('chair')),
                              definition('group', 'Group#1', 1, box_elements('group'))])


# ---- a textured material in the material list: a 2 x 2 picture of one colour, stored as PNG; the
# material's colour is the picture's average, as a material of type texture keeps it

PICTURE_COLOUR = (200, 100, 50)


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


PICTURE = png(2, 2, PICTURE_COLOUR)


def texture(a, picture=PICTURE, kind=4):
    def bitmap():
        a.long(kind, len(picture))  # 4: PNG, 3: TIFF
        a.raw(picture)
    if a.v(6000):
        a.entity()
        a.obj('bitmap', 'CDib', bitmap)
    else:
        a.flag(True)
        bitmap()
    a.double(2.0, 1.0)  # x and y scale
    a.string('bricks.png')
    a.colour(*PICTURE_COLOUR)  # average colour


def textured(version, picture=PICTURE, kind=4):
    def write(a):
        a.obj('bricks', 'CMaterial', lambda: material(a, 'Bricks', PICTURE_COLOUR + (255,), False,
                                                      lambda a: texture(a, picture, kind), 1))
    return model(version, materials=[write])


# ---- two scenes that keep their cameras (a front view and a plan), the second selected; each camera is
# the new model's camera moved to another eye, target and up

SCENES = [('Front', 'Looking north', (0.0, -10.0, 2.0), (0.0, 0.0, 2.0), (0.0, 0.0, 1.0)),
          ('Plan', '', (0.0, 0.0, 20.0), (0.0, 0.0, 0.0), (0.0, 1.0, 0.0))]


def scene(i):
    name, description, eye, target, up = SCENES[i]

    def write(a):
        def camera_body():
            a.double(*eye, *target, *up)
            a.double(1.0, 1000.0)  # near, far
            a.flag(True)  # perspective
            a.double(30.0, 133.0)  # field of view, parallel height
            a.double(0.0, 0.0, 0.0)  # centre
            a.double(0.0)  # aspect ratio
            a.flag(True, False)  # field of view is the height, fixed
            a.string('')
            a.double(0.0)  # image width
            if a.v(6000):
                a.flag(False)
                a.double(1.0, 0.0, 0.0)

        def body():
            a.entity()
            a.string(name)
            a.string(description)
            a.long(0x01)  # the camera alone
            a.obj(('scene camera', i), 'CCamera', camera_body)
            a.flag(True)  # in the animation
            if not a.v(6000):
                a.flag(True)  # watermarks shown
            a.double(-1.0, -1.0)  # the default transition and delay times
            if a.v(6000):
                a.null()  # no background image
        a.obj(('scene', i), 'CViewPage', body)
    return write


def scenes(version):
    return model(version, pages=[scene(0), scene(1)], selected=scene(1))


def write(name, data):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    for v in (4000, 5000, 6000, 7000):
        write('modelfile_empty_%d.kvr' % v, model(v))
        write('modelfile_face_%d.kvr' % v, model(v, [face] + [face_edge(i) for i in range(4)]))
        write('modelfile_box_%d.kvr' % v, model(v, box_elements('box', reference('red', 'CMaterial')),
                                                [listed_material('red', 'Red', RED)]))
        write('modelfile_components_%d.kvr' % v, components(v))
        write('modelfile_texture_%d.kvr' % v, textured(v))
        write('modelfile_scenes_%d.kvr' % v, scenes(v))
    write('modelfile_texture_picture.png', PICTURE)
    # The texture is a TIFF of 140 bytes that claims 2051 x 47362 pixels.
    with open(os.path.join(here, '..', 'invalid', 'image_unfilled.tif'), 'rb') as f:
        write(os.path.join('..', 'invalid', 'model_texture_unfilled.kvr'), textured(7000, f.read(), 3))
