#!/usr/bin/env python3
# Writes the model-record inputs that the record reader once got wrong, in the fuzz target's form: a byte
# picking the class of the first record (255: none), a byte picking the file version (4: 7000), then the
# archive. Records follow the version 7 schemas: entity 3, drawing element 9, edge 2, edge use 1, loop 1,
# face 3, material 12, texture 6.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
NONE, V7 = 255, 4
MATERIAL = 19  # position of CMaterial in the record-class table
CONTAINER = 14  # position of CAttributeContainer
ATTRIBUTE = 12  # position of CAttribute

SCHEMAS = {'CVertex': 0, 'CEdge': 2, 'CEdgeUse': 1, 'CLoop': 1, 'CFace': 3, 'CAttributeContainer': 0,
           'CAttribute': 0}


class Archive:
    """Object and class tags as the archive writes them: the load table counts every class record and
    every new object from index 1."""

    def __init__(self):
        self.data = b''
        self.count = 0
        self.classes = {}

    def raw(self, data):
        self.data += data

    def long(self, value):
        self.raw(struct.pack('<i', value))

    def doubles(self, *values):
        self.raw(struct.pack('<%dd' % len(values), *values))

    def bools(self, *values):
        self.raw(bytes(1 if v else 0 for v in values))

    def null(self):
        self.raw(struct.pack('<H', 0))

    def ref(self, index):
        self.raw(struct.pack('<H', index))

    def new(self, name):
        """The tag of a new object of the class; answers the object's index."""
        if name in self.classes:
            self.raw(struct.pack('<H', 0x8000 | self.classes[name]))
        else:
            self.raw(struct.pack('<HHH', 0xFFFF, SCHEMAS[name], len(name)) + name.encode())
            self.count += 1
            self.classes[name] = self.count
        self.count += 1
        return self.count

    def entity(self):
        self.null()  # no attribute container

    def element(self):
        self.entity()
        self.null()  # no material
        self.bools(False, True, True, False, False, False)  # hidden, casts, receives, soft, smooth, locked
        self.null()  # no layer

    def vertex(self, x, y, z):
        index = self.new('CVertex')
        self.entity()
        self.doubles(x, y, z)
        return index

    def edge(self, start, end):
        """start and end: an index (a vertex read earlier) or a point (a new vertex)."""
        index = self.new('CEdge')
        self.element()
        self.vertices = []
        for v in (start, end):
            if isinstance(v, int):
                self.ref(v)
                self.vertices.append(v)
            else:
                self.vertices.append(self.vertex(*v))
        self.null()  # no curve
        return index


def write(name, first, archive):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(bytes([first, V7]) + archive.data)


def face_start(a, loops):
    index = a.new('CFace')
    a.element()
    a.doubles(0.0, 0.0, 1.0, 0.0)
    a.long(loops)
    return index


def loop_start(a):
    index = a.new('CLoop')
    a.entity()
    a.bools(True, True)
    return index


def use(a, edge, loop):
    """edge: an index or a callable writing a new edge; loop: an index or None."""
    index = a.new('CEdgeUse')
    a.entity()
    if isinstance(edge, int):
        a.ref(edge)
    else:
        edge()
    a.bools(False)
    if loop is None:
        a.null()
    else:
        a.ref(loop)
    return index


# An edge read on its own, then a face whose loop uses it and a new edge between its vertices; the face
# is cut short before its back material, so its read fails after the uses joined the first edge's ring
# and the new edge joined the first edge's vertices.
a = Archive()
a.long(2)
e1 = a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0))
v1, v2 = a.vertices
face_start(a, 1)
loop = loop_start(a)
use(a, e1, loop)
use(a, lambda: a.edge(v2, v1), loop)
a.null()  # end of the ring; the back material is missing
write('model_record_failed_face_links.bin', NONE, a)

# A use whose loop reference is null, in the ring of a face's loop.
a = Archive()
a.long(1)
face_start(a, 1)
loop = loop_start(a)
use(a, lambda: a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0)), None)
a.null()
a.null()  # back material
write('model_record_use_without_loop.bin', NONE, a)

# A use whose loop reference is a new loop that no face lists.
a = Archive()
a.long(1)
face_start(a, 1)
loop = loop_start(a)
a.new('CEdgeUse')
a.entity()
a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0))
a.bools(False)
loop_start(a)
a.null()  # the stray loop has no uses
a.null()
a.null()
write('model_record_use_names_an_unlisted_loop.bin', NONE, a)

# The second loop of a face names the first loop's use as its first use.
a = Archive()
a.long(1)
face_start(a, 2)
loop = loop_start(a)
first = use(a, lambda: a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0)), loop)
a.null()
loop_start(a)
a.ref(first)
a.null()
a.null()
write('model_record_use_of_another_loop.bin', NONE, a)

# A face that lists the same loop twice.
a = Archive()
a.long(1)
face_start(a, 2)
loop = loop_start(a)
use(a, lambda: a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0)), loop)
a.null()
a.ref(loop)
a.null()
write('model_record_loop_listed_twice.bin', NONE, a)

# A material with a texture (no bitmap) whose stored transparency is not a number, switched on.
a = Archive()
a.entity()
a.raw(b'\x01M')  # name
a.bools(True)  # has a texture, stored inline
a.entity()
a.null()  # no bitmap
a.doubles(12.0, 12.0)
a.raw(b'\x00')  # file name
a.raw(bytes([64, 64, 64, 255]))  # average colour
a.bools(False)  # used by an image
a.raw(bytes([16, 32, 48, 255]))  # colour
a.raw(b'\x00')  # secondary name
a.long(1)  # type: texture
a.long(0)  # colorize type
a.raw(struct.pack('<Q', 0x7FF8000000000000))  # transparency: NaN
a.bools(True)  # transparency on
a.long(0)  # no more entities
write('model_record_material_transparency_nan.bin', MATERIAL, a)

# An attribute container that names itself as its own container: its class record (put in front by
# the reader) is object 1, the container object 2.
a = Archive()
a.ref(2)
a.null()  # no attributes
a.long(0)
write('model_record_container_holds_itself.bin', CONTAINER, a)

# A container whose attribute names that container as its own.
a = Archive()
a.long(1)
container = a.new('CAttributeContainer')
a.null()  # the container has no container
a.new('CAttribute')
a.ref(container)
a.raw(struct.pack('<I', 7))  # stored word
a.null()  # end of the attributes
write('model_record_attribute_holds_its_container.bin', NONE, a)

# Two vertices naming one container.
a = Archive()
a.long(2)
a.new('CVertex')
container = a.new('CAttributeContainer')
a.null()
a.null()
a.doubles(0.0, 0.0, 0.0)
a.new('CVertex')
a.ref(container)
a.doubles(1.0, 0.0, 0.0)
write('model_record_container_of_two_entities.bin', NONE, a)

# An attribute whose container lists that attribute (object 2, behind its class record).
a = Archive()
a.classes['CAttribute'] = 1
a.count = 2
a.new('CAttributeContainer')
a.null()
a.ref(2)
a.null()
a.raw(struct.pack('<I', 7))  # the attribute's stored word
a.long(0)
write('model_record_attribute_in_its_own_container.bin', ATTRIBUTE, a)

# A face read whole, then a use of its edge that names its loop without being in the loop's ring.
a = Archive()
a.long(2)
face_start(a, 1)
loop = loop_start(a)
edges = []
use(a, lambda: edges.append(a.edge((0.0, 0.0, 0.0), (1.0, 0.0, 0.0))), loop)
a.null()  # end of the ring
a.null()  # back material
use(a, edges[0], loop)
write('model_record_use_outside_its_ring.bin', NONE, a)
