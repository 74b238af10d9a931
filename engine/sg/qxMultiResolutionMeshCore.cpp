/*
 * Simplifies a triangle mesh by collapsing edges one at a time and stores the result so that its
 * levels of detail share one vertex array and one index array. Generation copies the input into
 * linked vertex, face and edge records, gives each vertex an error matrix built from the planes of
 * its faces, and keeps the edges in a heap keyed by collapse cost. Collapsing goes on until a
 * floor or size limit is reached or the heap is empty. The records are then written in reverse
 * order of removal, with a proxy list that maps vertices to their parents and a folder list that
 * ties faces to the vertex that folded them. The input arrays must be set before generating.
 */
#include "engine/sg/qxMultiResolutionMeshCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec4f;

// The working records' fields keep their stored names, which have no leading underscore.
#define QX_RECORD_FIELD(Class, field, Kind)                                                                  \
    {                                                                                                        \
#field, &Class::k_##field, (int)offsetof(Class, field), &::Qon::Core::qxFieldFactory < Kind>         \
    }

namespace
{
template <class T> qxSmartPointer<T> made(qxMemoryPool* pool = nullptr)
{
    // The pointer is null when no object could be made, so callers test it before use.
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(pool));
    return object;
}

void uncounted(qxMetaField* field, qxMetaObject* type)
{
    // A reference marked this way does not keep its target alive. The records point at each other
    // in circles, and counting these links as well would tie them together; the lists held by
    // generate keep the targets alive while the links are in use.
    auto* ref = static_cast<qxObjectRefMetaField*>(field);
    ref->_metaObject = type;
    ref->_refCounted = false;
}

void uncountedArray(qxMetaField* field, qxMetaObject* type, int n)
{
    auto* ref = reinterpret_cast<qxObjectRefArrayMetaField*>(field);
    ref->_metaObject = type;
    ref->_refCounted = false;
    ref->_num = n;
}

// Removes the first occurrence, keeping the order of the rest.
template <class List> void removeValue(List* list, qxObject* value)
{
    if (list)
        list->removeByValue(value);
}
} // namespace

// ---- working records

QX_IMPLEMENT_SG_CLASS(_vertex, ::Qon::Core::qxObject, &_vertex::dazRegisterInitialize, nullptr, nullptr)

void _vertex::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_RECORD_FIELD(_vertex, position, Math::qxVec3fMetaField),
        QX_RECORD_FIELD(_vertex, normal, Math::qxVec3fMetaField),
        QX_RECORD_FIELD(_vertex, colors, Math::qxVec4fMetaField),
        QX_RECORD_FIELD(_vertex, textures, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, blend_weights, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, blend_indices, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, que, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, neighbor_edges, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, neighbor_faces, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, parent_vertex, qxObjectRefMetaField),
        QX_RECORD_FIELD(_vertex, parent_index, qxUnsignedShortMetaField),
        QX_RECORD_FIELD(_vertex, index, qxUnsignedShortMetaField),
        QX_RECORD_FIELD(_vertex, final_index, qxUnsignedShortMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(3), qxFloatList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(4), qxFloatList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(5), qxUnsignedCharList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(6), qxFloatList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(7), _edgeList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(8), _faceList::getClassTypeLazy(), true);
    uncounted(declared.field(9), _vertex::getClassTypeLazy());
    declared.complete();
}

static const qxVoidFunction faceThen[] = {&_vertex::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(_face, ::Qon::Core::qxObject, &_face::dazRegisterInitialize, nullptr, faceThen)

void _face::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_RECORD_FIELD(_face, vertex, qxObjectRefArrayMetaField),
        QX_RECORD_FIELD(_face, original_vertex, qxObjectRefArrayMetaField),
        QX_RECORD_FIELD(_face, folding_vertex, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    uncountedArray(declared.field(0), _vertex::getClassTypeLazy(), 3);
    uncountedArray(declared.field(1), _vertex::getClassTypeLazy(), 3);
    uncounted(declared.field(2), _vertex::getClassTypeLazy());
    declared.complete();
}

void _face::replace(const _vertex* from, _vertex* to)
{
    // Changes the current corners and leaves original_vertex alone, because generateArrays writes
    // the faces from the original ones.
    for (_vertex*& v : vertex)
        if (v == from)
            v = to;
}

static const qxVoidFunction edgeThen[] = {&_vertex::dazRegister, &_face::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(_edge, qxHeapable, &_edge::dazRegisterInitialize, nullptr, edgeThen)

void _edge::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_RECORD_FIELD(_edge, cost, qxFloatMetaField),
        QX_RECORD_FIELD(_edge, vertex, qxObjectRefArrayMetaField),
        QX_RECORD_FIELD(_edge, face, qxObjectRefArrayMetaField),
        QX_RECORD_FIELD(_edge, optimal, qxObjectRefMetaField),
        QX_RECORD_FIELD(_edge, which, qxUnsignedCharMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    uncountedArray(declared.field(1), _vertex::getClassTypeLazy(), 2);
    uncountedArray(declared.field(2), _face::getClassTypeLazy(), 2);
    Utils::qxRestrictReference(declared.field(3), _vertex::getClassTypeLazy(), false);
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(_vertexList, ::Qon::Core::qxObjectList, _vertex)
QX_IMPLEMENT_SG_OBJECT_LIST(_faceList, ::Qon::Core::qxObjectList, _face)
QX_IMPLEMENT_SG_OBJECT_LIST(_edgeList, ::Qon::Core::qxObjectList, _edge)

// ---- the core

QX_IMPLEMENT_SG_CLASS(qxMultiResolutionMeshCore, ::Qon::Core::qxObject,
                      &qxMultiResolutionMeshCore::dazRegisterInitialize, nullptr, nullptr)

qxMetaEnum* qxMultiResolutionMeshCore::getVERTEX_PLACEMENT_POLICYMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"PLACEMENT_SUBSTITUTION", "PLACEMENT_MIDPOINT", "PLACEMENT_OPTIMAL"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "VERTEX_PLACEMENT_POLICY", names, values, 3);
}

qxMetaEnum* qxMultiResolutionMeshCore::getATTRIBUTE_WEIGHTING_POLICYMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {
        "WEIGHT_POSITION", "WEIGHT_NORMAL",   "WEIGHT_COLOR", "WEIGHT_TEXTURE0", "WEIGHT_TEXTURE1",
        "WEIGHT_TEXTURE2", "WEIGHT_TEXTURE3", "WEIGHT_AREA",  "WEIGHT_ANGLE",    "WEIGHT_VOLUME"};
    static const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return qxMetaEnum::getOrCreate(&meta, "ATTRIBUTE_WEIGHTING_POLICY", names, values, 10);
}

void qxMultiResolutionMeshCore::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMultiResolutionMeshCore, _vertexArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _indexArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _proxyArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _folderArray, qxObjectRefMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _minimumPolygonCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _maximumPolygonCount, qxUnsignedIntMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _minimumVertexCount, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _maximumVertexCount, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _placementPolicy, qxEnumMetaField),
        QX_FIELD(qxMultiResolutionMeshCore, _weightingPolicy, qxFloatArrayMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxVertexArray::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(1), qxIndexArray::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(2), qxUnsignedShortList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(3), qxUnsignedShortList::getClassTypeSafe(), true);
    declared.as<qxUnsignedIntMetaField>(4)->setDefault(1);
    declared.as<qxUnsignedShortMetaField>(6)->setDefault(1);
    declared.as<qxEnumMetaField>(8)->_getMetaEnumFunction = &getVERTEX_PLACEMENT_POLICYMetaEnum;
    declared.as<qxFloatArrayMetaField>(9)->_num = kWeightCount;
    declared.complete();
    getATTRIBUTE_WEIGHTING_POLICYMetaEnum();
}

void qxMultiResolutionMeshCore::userInstantiate(bool fromFile)
{
    qxObject::userInstantiate(fromFile);
    if (fromFile)
        return;
    // Values read from a file are kept; a new object starts with position and area at 1 and the
    // rest at 0. buildAllEdges multiplies those two into one scale, so setting either to 0 makes
    // the face errors vanish and leaves the collapse order without guidance.
    for (float& w : _weightingPolicy)
        w = 0.0f;
    _weightingPolicy[WEIGHT_POSITION] = 1.0f;
    _weightingPolicy[WEIGHT_AREA] = 1.0f;
}

void qxMultiResolutionMeshCore::setGeometryAttr(Attrs::qxGeometryAttr* attr)
{
    if (!attr || !attr->_vertexArray)
        return;
    auto helper = made<qxVertexArrayHelper>();
    if (!helper)
        return;
    // Comes first because reindexTriangles below is given just a vertex array: corners described
    // by an index array have to be written out as vertices before that.
    helper->deindex(attr);
    qxSmartPointer<Attrs::qxGeometryAttr> triangles = attr;
    if (attr->_primType != Gfx::QX_GFX_DRAW_TRIANGLES)
    {
        auto node = made<qxGeometry>();
        if (!node)
            return;
        node->addGeometryAttr(attr);
        helper->unStripGeometry(node);
        // Cleared so that a conversion that yields no triangle attribute is noticed below instead
        // of passing the original strip on. The loop runs to the end, so the last triangle
        // attribute found is the one used.
        triangles = nullptr;
        for (int i = 0; i < node->getAttrCount(); ++i)
            if (auto* g = Attrs::qxGeometryAttr::dynamicCast(node->getAttr(i));
                g && g->_primType == Gfx::QX_GFX_DRAW_TRIANGLES)
                triangles = g;
        if (!triangles)
            return;
    }
    qxSmartPointer<qxVertexArray> vertices;
    qxSmartPointer<qxIndexArray> indices;
    helper->reindexTriangles(triangles->_vertexArray, vertices, indices);
    if (!vertices || !indices)
        return;
    // Both references are replaced together after the earlier steps have succeeded, so a failure
    // on the way leaves the previous pair of arrays in place.
    Utils::qxSetReference(this, k_vertexArray, vertices);
    Utils::qxSetReference(this, k_indexArray, indices);
}

// ---- generation

int edge_compare_function(const void* a, const void* b)
{
    // The arguments point at edge pointers, as qsort passes them. Edges order by their first
    // vertex and then by their second, which identifies an undirected edge as long as the lower
    // index sits in vertex[0]; buildEdge arranges that.
    const _edge* ea = *static_cast<const _edge* const*>(a);
    const _edge* eb = *static_cast<const _edge* const*>(b);
    if (ea->vertex[0]->index != eb->vertex[0]->index)
        return ea->vertex[0]->index < eb->vertex[0]->index ? -1 : 1;
    if (ea->vertex[1]->index != eb->vertex[1]->index)
        return ea->vertex[1]->index < eb->vertex[1]->index ? -1 : 1;
    return 0;
}

namespace
{
float queValue(const _vertex* v, int i)
{
    // A missing error matrix or entry counts as no error.
    return v->que && i < v->que->getCount() ? v->que->get(i) : 0.0f;
}

// Whether an end of the edge list is shared with another edge of the same two vertices.
_edge* sameEnds(_edgeList* list, const _edge* edge)
{
    // Ends are compared slot by slot, so both edges need their vertices in the same order. The two
    // collapse loops restore that order before they call this.
    for (int i = 0; list && i < list->getCount(); ++i)
    {
        _edge* other = list->get(i);
        if (other != edge && other->vertex[0] == edge->vertex[0] && other->vertex[1] == edge->vertex[1])
            return other;
    }
    return nullptr;
}

template <class T, class List> std::vector<qxSmartPointer<T>> snapshot(List* list)
{
    // The collapse loops add to and remove from the neighbour lists while walking them, so they
    // walk this copy. Its counted pointers also keep a record alive if a list drops it in the
    // meantime.
    std::vector<qxSmartPointer<T>> copy;
    for (int i = 0; list && i < list->getCount(); ++i)
        copy.push_back(list->get(i));
    return copy;
}
} // namespace

void qxMultiResolutionMeshCore::buildEdge(_vertex* a, _vertex* b, _face* face, _edgeList* edges)
{
    auto edge = made<_edge>(getMemoryPool());
    auto optimal = made<_vertex>(getMemoryPool());
    if (!edge || !optimal)
        return;
    Utils::qxSetReference(edge, _edge::k_optimal, optimal);
    // Sorting the ends makes a-b and b-a the same edge, so the two faces on either side of it meet
    // in one record.
    edge->vertex[0] = a->index < b->index ? a : b;
    edge->vertex[1] = a->index < b->index ? b : a;
    edge->face[0] = face;
    _edge* probe = edge.get();
    auto compareAt = [&](int i)
    {
        _edge* element = edges->get(i);
        return edge_compare_function(&element, &probe);
    };
    bool equal = false;
    // The search result may be the element next to the right place, so it is compared once more
    // and stepped past if it sorts lower. With edges 0-1 and 1-2 in the list, 0-2 belongs at
    // position 1: a result of 0 is moved up by one, a result of 1 stays.
    int at = edges->getCount() > 0 ? qxListBinarySearch(edges->getCount(), compareAt, equal) : 0;
    if (!equal && edges->getCount() > 0)
    {
        int r = compareAt(at);
        if (r == 0)
            equal = true;
        else if (r < 0)
            ++at;
    }
    if (equal)
    {
        // The edge already exists, so the face becomes its second side and the record made above
        // is dropped. A further face on the same edge replaces the one in this slot.
        edges->get(at)->face[1] = face;
        return;
    }
    edges->insert(at, edge.get());
    edge->vertex[0]->neighbor_edges->append(edge.get());
    edge->vertex[1]->neighbor_edges->append(edge.get());
}

void qxMultiResolutionMeshCore::buildAllEdges(_face* face, _edgeList* edges)
{
    _vertex* p[3] = {face->vertex[0], face->vertex[1], face->vertex[2]};
    buildEdge(p[0], p[1], face, edges);
    buildEdge(p[1], p[2], face, edges);
    buildEdge(p[2], p[0], face, edges);
    const qxVec3f p0 = p[0]->position, p1 = p[1]->position, p2 = p[2]->position;
    const float length = (p1 - p0).length();
    float height = 0.0f;
    // Two corners at the same position give a length of 0. The height then stays 0, which avoids
    // the division and gives the face no weight.
    if (length > 0.0f)
    {
        qxVec3f across;
        across.cross(p1 - p0, p2 - p0);
        height = across.length() / length;
    }
    qxVec3f n;
    n.makeNormal(p0, p1, p2);
    // The plane of the face is n.p + d = 0. The ten numbers below are the upper triangle, row by
    // row, of the symmetric 4 by 4 product of (n, d) with itself; computeCost and computeOptimal
    // depend on this order.
    const float d = -n.dot(p1);
    const float q[10] = {n.x * n.x, n.x * n.y, n.x * n.z, n.x * d, n.y * n.y,
                         n.y * n.z, n.y * d,   n.z * n.z, n.z * d, d * d};
    // The leading factors are half of base times height, the area of the triangle, so a large face
    // resists being moved more than a small one.
    const float scale =
        0.5f * length * height * _weightingPolicy[WEIGHT_AREA] * _weightingPolicy[WEIGHT_POSITION];
    for (_vertex* v : p)
        for (int i = 0; i < 10 && i < v->que->getCount(); ++i)
            v->que->get(i) += q[i] * scale;
}

void qxMultiResolutionMeshCore::processStructs(_edgeList* edges, _vertexList* vertices, _faceList* faces,
                                               qxVertexFormat& format)
{
    const unsigned int n = _vertexArray->getVertexCount();
    _maximumVertexCount = (unsigned short)n;
    for (unsigned int i = 0; i < n; ++i)
    {
        auto v = made<_vertex>(getMemoryPool());
        if (!v)
            return;
        // Attributes are copied for the channels the format has. Each copied vertex goes to the
        // list at its input number, which lets the triangles below fetch their corners by index.
        if (format.hasPositions())
            _vertexArray->getPosition(i, v->position);
        if (format.hasNormals())
            _vertexArray->getNormal(i, v->normal);
        unsigned int packed;
        if (format.hasColors() && _vertexArray->getColor(i, packed))
            v->colors.unpackColor(packed, 1);
        for (unsigned int k = 0; k < format.getTextureCoordSetCount(); ++k)
        {
            // Texture coordinates go into one flat list, set k at entries 2k and 2k + 1;
            // generateArrays reads them back the same way.
            qxVec2f uv;
            _vertexArray->getTextureCoord(i, k, uv);
            v->textures->append(uv.x);
            v->textures->append(uv.y);
        }
        for (unsigned int k = 0; k < format.getBlendWeightCount(); ++k)
        {
            float w = 0.0f;
            _vertexArray->getBlendWeight(i, k, w);
            v->blend_weights->append(w);
        }
        for (unsigned int k = 0; k < format.getBlendIndexCount(); ++k)
        {
            unsigned char b = 0;
            _vertexArray->getBlendIndex(i, k, b);
            v->blend_indices->append(b);
        }
        // The ten entries have to exist before the faces are built, since buildAllEdges adds to
        // entries that are present and does not create them.
        for (int k = 0; k < 10; ++k)
            v->que->append(0.0f);
        v->index = (unsigned short)i;
        vertices->append(v.get());
    }
    // Indices left over after the last full triangle are ignored. Skipped triangles are still
    // counted here but not in _liveFaces; generate replaces this figure with the number of faces
    // really kept.
    _maximumPolygonCount = _indexArray->getCount() / 3;
    _liveFaces = 0;
    for (unsigned int t = 0; t < _maximumPolygonCount; ++t)
    {
        const unsigned int i0 = _indexArray->getIndex(3 * t), i1 = _indexArray->getIndex(3 * t + 1),
                           i2 = _indexArray->getIndex(3 * t + 2);
        // A triangle that repeats a corner draws nothing and would make an edge from a vertex to itself.
        if (i0 == i1 || i1 == i2 || i0 == i2)
            continue;
        auto face = made<_face>(getMemoryPool());
        if (!face)
            return;
        _vertex* corners[3] = {vertices->get((int)i0), vertices->get((int)i1), vertices->get((int)i2)};
        for (int k = 0; k < 3; ++k)
        {
            face->vertex[k] = corners[k];
            face->original_vertex[k] = corners[k];
            corners[k]->neighbor_faces->append(face.get());
        }
        buildAllEdges(face, edges);
        faces->append(face.get());
        ++_liveFaces;
    }
}

bool mesh_invert(_vertex* moved, _vertex* target)
{
    for (int i = 0; moved && target && moved->neighbor_faces && i < moved->neighbor_faces->getCount(); ++i)
    {
        _face* f = moved->neighbor_faces->get(i);
        // A face that holds both vertices disappears in the collapse, so its orientation
        // afterwards does not matter.
        if (f->contains(target))
            continue;
        qxVec3f p[3], q[3];
        for (int k = 0; k < 3; ++k)
        {
            p[k] = f->vertex[k]->position;
            q[k] = f->vertex[k] == moved ? target->position : p[k];
        }
        qxVec3f before, after;
        before.makeNormal(p[0], p[1], p[2]);
        after.makeNormal(q[0], q[1], q[2]);
        // A flipped face turns its normal to the other side. Moving corner (0, 1) of the flat
        // triangle (0, 0), (1, 0), (0, 1) to (0, -1) takes the normal from +z to -z, and the
        // product is -1.
        if (before.dot(after) <= 0.0f)
            return true;
    }
    return false;
}

float qxMultiResolutionMeshCore::computeCost(_vertex* a, _vertex* b, _vertex* target, bool checkFolding)
{
    // An end that is itself the target does not move and needs no test. FLT_MAX marks a collapse
    // that would turn a face over.
    if (checkFolding && ((a != target && mesh_invert(a, target)) || (b != target && mesh_invert(b, target))))
        return FLT_MAX;
    float q[10];
    for (int i = 0; i < 10; ++i)
        q[i] = queValue(a, i) + queValue(b, i);
    // Evaluates the sum of weighted squared distances from the target to the planes gathered by
    // both ends. For the single plane z = 2 with weight 1, the entries that matter are q[7] = 1,
    // q[8] = -2 and q[9] = 4; a target at z = 5 costs 25 - 20 + 4 = 9, the square of its distance
    // 3.
    const float x = target->position.x, y = target->position.y, z = target->position.z;
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
           2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

void qxMultiResolutionMeshCore::computeOptimal(_edge* edge, qxVertexFormat& format)
{
    _vertex* a = edge->vertex[0];
    _vertex* b = edge->vertex[1];
    _vertex* c = edge->optimal;
    if (_placementPolicy == PLACEMENT_SUBSTITUTION || !c)
    {
        const float k0 = computeCost(a, b, a, true);
        const float k1 = computeCost(a, b, b, false);
        if (k0 == FLT_MAX || k0 < k1)
        {
            edge->which = 0;
            edge->_heapKey = k0;
        }
        else
        {
            edge->which = 1;
            edge->_heapKey = k1;
        }
        return;
    }
    if (c->que->getCount() != 10)
        c->que->resizeAndSetCount(10, (int)sizeof(float));
    if (c->que->getCount() != 10)
        return;
    // The sum is stored in the optimal vertex, so when the edge collapses that vertex already
    // carries the planes of both ends and generateMesh has nothing to add.
    for (int i = 0; i < 10; ++i)
        c->que->get(i) = queValue(a, i) + queValue(b, i);
    bool placed = false;
    if (_placementPolicy == PLACEMENT_OPTIMAL)
    {
        // The lowest error lies where the derivatives by x, y and z are zero. Those three
        // equations form the first three rows, and with 0, 0, 0, 1 as the fourth, the solution is
        // the last column of the inverse, entries 3, 7 and 11.
        const float* q = c->que->getArray();
        Math::qxMatrix44f m;
        m.set(qxVec4f(q[0], q[1], q[2], q[3]), qxVec4f(q[1], q[4], q[5], q[6]),
              qxVec4f(q[2], q[5], q[7], q[8]), qxVec4f(0, 0, 0, 1));
        Math::qxMatrix44f inverse;
        if (inverse.invert(m) == kSuccess)
        {
            c->position.set(inverse[3], inverse[7], inverse[11]);
            placed = true;
        }
    }
    // Used for the midpoint policy and when the matrix has no inverse. That happens on flat parts
    // of a mesh: with a single plane, every point on it has the same error and no best position
    // exists.
    if (!placed)
        c->position = (a->position + b->position) / 2.0f;
    // The remaining attributes are plain averages of both ends, even when the position was solved
    // for and lies elsewhere.
    if (format.hasNormals())
        c->normal = (a->normal + b->normal) / 2.0f;
    if (format.hasColors())
        c->colors = (a->colors + b->colors) / 2.0f;
    const int texCount = std::min(a->textures->getCount(), b->textures->getCount());
    c->textures->resizeAndSetCount(texCount, (int)sizeof(float));
    for (int i = 0; i < texCount && i < c->textures->getCount(); ++i)
        c->textures->get(i) = (a->textures->get(i) + b->textures->get(i)) / 2.0f;
    c->blend_weights->resizeAndSetCount(0, (int)sizeof(float));
    // Blend indices are labels, and an average would name something unrelated. Indices and their
    // weights are therefore taken together from the first end.
    c->blend_weights->concatenate(a->blend_weights);
    c->blend_indices->resizeAndSetCount(0, 1);
    c->blend_indices->concatenate(a->blend_indices);
    edge->_heapKey = computeCost(a, b, c, true);
}

void qxMultiResolutionMeshCore::retireFace(_face* face, _vertex* folding, _faceList* removed)
{
    // Holds the face while it leaves the neighbour lists, one of which may be dropping a reference
    // to it.
    qxSmartPointer<_face> held = face;
    for (_vertex* v : face->vertex)
        removeValue(v->neighbor_faces, face);
    face->folding_vertex = folding;
    removed->append(face);
    --_liveFaces;
}

bool qxMultiResolutionMeshCore::roomForVertex(_vertexList* live, _vertexList* collapsed) const
{
    // Each collapse in generateMesh makes a vertex, and its number has to fit 16 bits. The counts
    // are added in 64 bits, and the loop stops short of 65535.
    return (unsigned long long)live->getCount() + (unsigned long long)collapsed->getCount() < 0xFFFFull;
}

void qxMultiResolutionMeshCore::generateMesh(_edgeList*, _vertexList* live, _faceList*, qxHeap* heap,
                                             _faceList* removed, _vertexList* collapsed,
                                             qxVertexFormat& format)
{
    // `live` holds every vertex that was ever live, in order; the collapsed ones have a parent.
    unsigned int liveCount = (unsigned int)live->getCount();
    while (_minimumPolygonCount < _liveFaces && _minimumVertexCount < liveCount &&
           roomForVertex(live, collapsed))
    {
        qxSmartPointer<_edge> e = static_cast<_edge*>(heap->pop());
        if (!e)
            break;
        _vertex* a = e->vertex[0];
        _vertex* b = e->vertex[1];
        qxSmartPointer<_vertex> c = e->optimal;
        // Both ends get the new vertex as parent. The link is not counted, and appending the
        // vertex to `live` below is what keeps it alive once the edge lets go of it.
        a->parent_vertex = c;
        b->parent_vertex = c;
        // The list is later read backwards, so b before a here places a directly ahead of b in the
        // output.
        collapsed->append(b);
        collapsed->append(a);
        liveCount -= 2;
        // This is the next unused number. Starting from 4 vertices, the first collapse gives 2
        // collapsed + 2 live = 4, the second 4 + 1 = 5.
        c->index = (unsigned short)(collapsed->getCount() + (int)liveCount);
        live->append(c);
        ++liveCount;

        // A face with both ends is not retired in this pass. It has its corner a replaced first,
        // and the second pass then recognises it because it holds both b and the new vertex.
        for (auto& f : snapshot<_face>(a->neighbor_faces))
        {
            f->replace(a, c);
            c->neighbor_faces->append(f);
        }
        for (auto& f : snapshot<_face>(b->neighbor_faces))
        {
            if (f->contains(c))
                retireFace(f, a, removed);
            else
            {
                f->replace(b, c);
                c->neighbor_faces->append(f);
            }
        }
        removeValue(a->neighbor_edges, e);
        removeValue(b->neighbor_edges, e);
        for (auto& x : snapshot<_edge>(a->neighbor_edges))
        {
            // The far end moves to slot 0 and the new vertex takes slot 1. It has the highest
            // index so far, so the lower index stays in front.
            if (x->vertex[0] == a)
                x->vertex[0] = x->vertex[1];
            x->vertex[1] = c;
            c->neighbor_edges->append(x);
            // The error matrices and the faces of the new vertex must be in place by now, since
            // the cost reads the first and the flip test walks the second. The heap has to be told
            // afterwards because the key has changed.
            computeOptimal(x, format);
            heap->reheap(x);
        }
        for (auto& x : snapshot<_edge>(b->neighbor_edges))
        {
            if (x->vertex[0] == b)
                x->vertex[0] = x->vertex[1];
            x->vertex[1] = c;
            // A vertex that was joined to both ends now has two edges to the new vertex. The one
            // moved over from a is kept, and this one leaves the heap and the far end's list, so
            // the pair cannot be collapsed twice.
            if (sameEnds(c->neighbor_edges, x))
            {
                heap->remove(x);
                removeValue(x->vertex[0]->neighbor_edges, x);
                continue;
            }
            c->neighbor_edges->append(x);
            computeOptimal(x, format);
            heap->reheap(x);
        }
    }
}

void qxMultiResolutionMeshCore::generateMesh_Substitution(_edgeList*, _vertexList* live, _faceList*,
                                                          qxHeap* heap, _faceList* removed,
                                                          _vertexList* collapsed, qxVertexFormat& format)
{
    unsigned int liveCount = (unsigned int)live->getCount();
    while (_minimumPolygonCount < _liveFaces && _minimumVertexCount < liveCount)
    {
        qxSmartPointer<_edge> e = static_cast<_edge*>(heap->pop());
        if (!e)
            break;
        // The value in `which` is the slot of the vertex that survives; the other end is merged
        // into it.
        const int w = e->which ? 1 : 0;
        _vertex* k = e->vertex[w];
        _vertex* r = e->vertex[1 - w];
        // The survivor keeps its position and attributes and takes over the planes of the removed
        // vertex, so later costs still measure against them. No vertex is made in this variant, so
        // it needs no check for room.
        for (int i = 0; i < 10 && i < k->que->getCount(); ++i)
            k->que->get(i) += queValue(r, i);
        r->parent_vertex = k;
        collapsed->append(r);
        --liveCount;

        for (auto& f : snapshot<_face>(r->neighbor_faces))
        {
            if (f->contains(k))
                retireFace(f, r, removed);
            else
            {
                f->replace(r, k);
                k->neighbor_faces->append(f);
            }
        }
        removeValue(k->neighbor_edges, e);
        removeValue(r->neighbor_edges, e);
        // These edges keep their ends, but the survivor's error matrix and faces have changed, so
        // their costs are out of date.
        for (auto& x : snapshot<_edge>(k->neighbor_edges))
        {
            computeOptimal(x, format);
            heap->reheap(x);
        }
        for (auto& x : snapshot<_edge>(r->neighbor_edges))
        {
            _vertex* other = x->vertex[0] == r ? x->vertex[1] : x->vertex[0];
            // Here the survivor keeps its old index, which can be lower or higher than the far
            // end's, so the ends are sorted again before duplicates are looked for.
            x->vertex[0] = other->index < k->index ? other : k;
            x->vertex[1] = other->index < k->index ? k : other;
            if (sameEnds(k->neighbor_edges, x))
            {
                heap->remove(x);
                removeValue(other->neighbor_edges, x);
                continue;
            }
            k->neighbor_edges->append(x);
            computeOptimal(x, format);
            heap->reheap(x);
        }
    }
}

void qxMultiResolutionMeshCore::generateArrays(_vertexList* collapsed, _faceList* removed, _vertexList* final,
                                               qxVertexFormat& format)
{
    // Reversed, the vertices that survived come first and the rest follow from the last collapse
    // to the first. A parent was collapsed later than its child or not at all, so it gets the
    // lower number.
    for (int i = collapsed->getCount() - 1; i >= 0; --i)
    {
        _vertex* v = collapsed->get(i);
        v->final_index = (unsigned short) final->getCount();
        final->append(v);
    }
    const unsigned int n = (unsigned int) final->getCount();
    _proxyArray->resizeAndSetCount(0, (int)sizeof(unsigned short));
    _folderArray->resizeAndSetCount(0, (int)sizeof(unsigned short));
    // Counts the vertices without a parent at the front of the list. They are the base mesh, and
    // this count replaces the vertex floor that was asked for.
    unsigned int leading = 0;
    while (leading < n && !final->get((int)leading)->parent_vertex)
        ++leading;
    _minimumVertexCount = (unsigned short)leading;
    for (unsigned int k = 0; k < n; ++k)
    {
        _vertex* v = final->get((int)k);
        if (format.hasPositions())
            _vertexArray->setPosition(k, v->position);
        if (format.hasNormals())
            _vertexArray->setNormal(k, v->normal);
        if (format.hasColors())
            _vertexArray->setColor(k, v->colors.packColor(1));
        for (unsigned int s = 0;
             s < format.getTextureCoordSetCount() && 2 * s + 1 < (unsigned int)v->textures->getCount(); ++s)
            _vertexArray->setTextureCoord(
                k, s, qxVec2f(v->textures->get((int)(2 * s)), v->textures->get((int)(2 * s + 1))));
        for (unsigned int s = 0; s < (unsigned int)v->blend_weights->getCount(); ++s)
            _vertexArray->setBlendWeight(k, s, v->blend_weights->get((int)s));
        for (unsigned int s = 0; s < (unsigned int)v->blend_indices->getCount(); ++s)
            _vertexArray->setBlendIndex(k, s, v->blend_indices->get((int)s));
        // Suppose four vertices 0 to 3 where 3 is merged into 1 and then 2 into 0. The output
        // order is 1, 0, 2, 3, the two base vertices have themselves as proxies, old 2 points to 1
        // and old 3 to 0, so the list reads 0, 1, 1, 0.
        const unsigned short proxy =
            k < leading ? (unsigned short)k
                        : (v->parent_vertex ? v->parent_vertex->final_index : (unsigned short)k);
        _proxyArray->append(proxy);
    }
    _vertexArray->commit();
    unsigned int at = 0;
    // Faces of the base mesh were appended last and come out first, followed by the folded ones
    // from the latest to the earliest. A coarser level is therefore a leading part of the index
    // array.
    for (int i = removed->getCount() - 1; i >= 0; --i)
    {
        _face* f = removed->get(i);
        // A face that was not folded has no such vertex and gets the base vertex count instead.
        _folderArray->append(f->folding_vertex ? f->folding_vertex->final_index : _minimumVertexCount);
        // The corners the face was made with: every coarser level reaches its own corners from
        // them through the proxies, and the finest level is the input mesh itself.
        for (_vertex* v : f->original_vertex)
            _indexArray->setIndex(at++, v->final_index);
    }
}

bool qxMultiResolutionMeshCore::isConsistent() const
{
    if (!_vertexArray || !_indexArray || !_proxyArray || !_folderArray)
        return false;
    const unsigned int vertices = _vertexArray->getVertexCount();
    const unsigned int faces = _maximumPolygonCount;
    // The list lengths are settled here, before the loops below read the lists by index. The index
    // count is compared in 64 bits, so a huge polygon count cannot wrap around and appear to
    // match.
    if (vertices == 0 || vertices > 0xFFFFu || vertices != _maximumVertexCount ||
        (unsigned int)_proxyArray->getCount() != vertices ||
        _indexArray->getWidth() != qxIndexArray::k16Bit || _indexArray->getCount() != 3ull * faces ||
        (unsigned int)_folderArray->getCount() != faces || _minimumPolygonCount > faces ||
        _minimumVertexCount < 1 || _minimumVertexCount > vertices)
        return false;
    // Every corner names a vertex, every chain of proxies descends to a base vertex, and every
    // level lies within the vertices: following proxies then always ends.
    for (unsigned int v = 0; v < vertices; ++v)
    {
        // A base vertex must name itself and a later one a lower number. With 3 base vertices, a
        // proxy of 2 for vertex 5 is accepted, while 5 or 6 is refused because following it would
        // not lead down.
        const unsigned int p = _proxyArray->get((int)v);
        if (v < _minimumVertexCount ? p != v : p >= v)
            return false;
    }
    for (unsigned int i = 0; i < 3 * faces; ++i)
        if (_indexArray->getIndex(i) >= vertices)
            return false;
    for (unsigned int f = 0; f < faces; ++f)
        if (_folderArray->get((int)f) >= vertices)
            return false;
    return true;
}

qxResult qxMultiResolutionMeshCore::generate()
{
    if (!_vertexArray || !_indexArray)
        return kFailure;
    const unsigned int vertexCount = _vertexArray->getVertexCount();
    const unsigned int indexCount = _indexArray->getCount();
    // Records and output use 16-bit vertex numbers.
    if (vertexCount == 0 || vertexCount > 0xFFFFu || indexCount < 3)
        return kFailure;
    // Checked before the records are built, since processStructs fetches corners by these numbers
    // without a test. Leftover indices after the last full triangle are not used and not checked.
    for (unsigned int i = 0; i < indexCount - indexCount % 3; ++i)
        if (_indexArray->getIndex(i) >= vertexCount)
            return kFailure;
    // Taken from the input array, which is about to be replaced, and used again to lay out the
    // output.
    qxVertexFormat format = _vertexArray->getVertexFormat();
    auto edges = made<_edgeList>();
    auto vertices = made<_vertexList>();
    auto faces = made<_faceList>();
    auto heap = made<qxHeap>();
    auto removed = made<_faceList>();
    auto collapsed = made<_vertexList>();
    auto final = made<_vertexList>();
    auto vertexArray = made<qxVertexArray>(getMemoryPool());
    auto indexArray = made<qxIndexArray>(getMemoryPool());
    if (!edges || !vertices || !faces || !heap || !removed || !collapsed || !final || !vertexArray ||
        !indexArray)
        return kFailure;

    // The input has to be copied into records before the next two lines, which put the new, still
    // empty arrays in its place.
    processStructs(edges, vertices, faces, format);
    Utils::qxSetReference(this, k_vertexArray, vertexArray);
    Utils::qxSetReference(this, k_indexArray, indexArray);
    // Costs can be computed now that the faces have added their planes; while the records were
    // being built, the error matrices were still incomplete.
    for (int i = 0; i < edges->getCount(); ++i)
    {
        computeOptimal(edges->get(i), format);
        heap->push(edges->get(i));
    }
    // A floor at or above the full count is lowered to one less, so that a collapse can take
    // place: with 100 polygons, a floor of 100 or more becomes 99.
    if (_minimumPolygonCount >= _maximumPolygonCount)
        _minimumPolygonCount = _maximumPolygonCount ? _maximumPolygonCount - 1 : 0;
    if (_minimumVertexCount >= _maximumVertexCount)
        _minimumVertexCount = (unsigned short)(_maximumVertexCount ? _maximumVertexCount - 1 : 0);
    if (_placementPolicy != PLACEMENT_SUBSTITUTION)
        generateMesh(edges, vertices, faces, heap, removed, collapsed, format);
    else
        generateMesh_Substitution(edges, vertices, faces, heap, removed, collapsed, format);

    // Records the count that was reached. It can lie below the floor, since one collapse may fold
    // several faces, or above it when the loop ended for another reason.
    _minimumPolygonCount = _liveFaces;
    // Survivors go behind the folded faces, and the vertices below behind the collapsed ones.
    // generateArrays reads both lists backwards and relies on this to put the base mesh first.
    for (int i = 0; i < faces->getCount(); ++i)
        if (!faces->get(i)->folding_vertex)
            removed->append(faces->get(i));
    unsigned int live = 0;
    for (int i = 0; i < vertices->getCount(); ++i)
        if (!vertices->get(i)->parent_vertex)
        {
            collapsed->append(vertices->get(i));
            ++live;
        }
    _minimumVertexCount = (unsigned short)(live ? live - 1 : 0);
    _maximumPolygonCount = (unsigned int)removed->getCount();
    // Counts the vertices made during the collapses as well, so under the midpoint and optimal
    // policies the output can hold more vertices than the input.
    _maximumVertexCount = (unsigned short)collapsed->getCount();
    // Both arrays get their final size before generateArrays fills them by position. Indices are
    // 16 bits wide, which isConsistent requires.
    vertexArray->configure(format, _maximumVertexCount, 0, nullptr);
    indexArray->configure(3 * _maximumPolygonCount, 2, qxIndexArray::k16Bit, nullptr);
    generateArrays(collapsed, removed, final, format);

    // The records refer to one another through counted lists: they are untied before they go.
    for (int i = 0; i < final->getCount(); ++i)
    {
        final->get(i)->neighbor_edges->removeAll();
        final->get(i)->neighbor_faces->removeAll();
    }
    // The edge list still holds the edges that were collapsed or merged away, so their references
    // are released here too.
    for (int i = 0; i < edges->getCount(); ++i)
        Utils::qxSetReference(edges->get(i), _edge::k_optimal, nullptr);
    return kSuccess;
}

} // namespace Qon::Sg
