// The helper's shading data: flat normals, tangent space from one texture-coordinate set, and the
// boundary and crease edges of a mesh as a line list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math/qxMathList.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "engine/sg/qxVertexArrayHelperSupport.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Sg::VertexArrayHelper;
using Attrs::qxGeometryAttr;
using Gfx::qxComponentEditInfo;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec3fList;

namespace
{
// Every triangle of the strips of attr, in its drawing winding, from index `start` on; a strip
// reaching beyond the index array ends the walk.
template <class Fn>
void forEachStripTriangle(const qxGeometryAttr* attr, const qxIndexArray* indices, unsigned long long start,
                          Fn fn)
{
    // Positions are kept in 64 bits so that adding a strip length to start cannot wrap before it
    // is compared with the index count.
    const unsigned long long count = indices->getCount();
    auto index = [&](unsigned long long i) { return indices->getIndex((unsigned int)i); };
    for (unsigned int s = 0; s < attr->_numPrims; ++s)
    {
        const unsigned int length = attr->getPrimitiveLength(s);
        if (start + length > count)
            return;
        for (unsigned int j = 2; j < length; ++j)
        {
            const unsigned int x0 = index(start + j - 2), x1 = index(start + j - 1), x2 = index(start + j);
            // Each new index reuses the two before it, which turns every second triangle around;
            // swapping the first two corners on odd j restores one winding. Indices 0 1 2 3 give
            // (0, 1, 2) and then (2, 1, 3). Triangles with a repeated index are passed on too, so
            // the callback must cope with them.
            if (j % 2 == 0)
                fn(x0, x1, x2);
            else
                fn(x1, x0, x2);
        }
        start += length;
    }
}
} // namespace

// The result is the raw cross product: its direction follows the order a, b, c and its length is
// twice the triangle's area, so callers normalize it themselves. Corners (0,0,0), (1,0,0), (0,1,0)
// give (0,0,1). A null array or a position that cannot be read gives the zero vector.
void __vah_computeNormal(qxVec3f& out, qxVertexArray* vertices, int a, int b, int c)
{
    qxVec3f pa, pb, pc;
    if (!vertices || !vertices->getPosition((unsigned int)a, pa) ||
        !vertices->getPosition((unsigned int)b, pb) || !vertices->getPosition((unsigned int)c, pc))
    {
        out.set(0, 0, 0);
        return;
    }
    out.cross(pb - pa, pc - pa);
}

void qxVertexArrayHelper::createNormals(qxGeometryAttr* attr)
{
    if (!attr || attr->_primType != Gfx::QX_GFX_DRAW_TRIANGLES)
        return;
    // Flat shading needs three vertices per triangle that no other triangle uses, because the loop
    // below addresses the corners of triangle k directly as 3k, 3k+1 and 3k+2. The vertex array is
    // fetched from attr only after this step.
    if (attr->_indexArray)
        deindex(attr);
    qxVertexArray* old = attr->_vertexArray;
    if (!old || old->getVertexFormat().hasNormals())
        return;
    const unsigned int n = old->getVertexCount();
    const qxVertexFormat format = old->getVertexFormat();
    auto withNormals = newVertexArray(format | qxVertexFormat::kNormals, n, old->getFlags());
    if (!withNormals)
        return;
    // Only the components of the old format are copied; the normals are filled in by the next
    // loop.
    for (unsigned int i = 0; i < n; ++i)
        copyVertex(old, withNormals, i, i, format);
    // The second condition stops at the last complete triple even if _numPrims promises more: with
    // 7 vertices, k = 0 and 1 pass and k = 2 would need vertex 8. The 64-bit factor keeps 3 * k
    // from wrapping in the test.
    for (unsigned int k = 0; k < attr->_numPrims && 3ull * k + 2 < n; ++k)
    {
        qxVec3f normal;
        __vah_computeNormal(normal, old, (int)(3 * k), (int)(3 * k + 1), (int)(3 * k + 2));
        normal.normalize();
        for (unsigned int j = 0; j < 3; ++j)
            withNormals->setNormal(3 * k + j, normal);
    }
    // The new array replaces the old one only once it is filled and committed, so a failed
    // allocation above leaves the attribute with its vertex array.
    withNormals->commit();
    attr->setVertexArray(withNormals);
}

// ---- tangent space

void calc_gradients(qxVec3f& dPdu, qxVec3f& dPdv, qxVec3f& p0, qxVec3f& p1, qxVec3f& p2, qxVec2f& t0,
                    qxVec2f& t1, qxVec2f& t2)
{
    // For each coordinate k the triangle is taken as a plane in (p[k], u, v) space. With plane
    // normal c, a step on it satisfies c.x*dp + c.y*du + c.z*dv = 0, hence dp/du = -c.y/c.x and
    // dp/dv = -c.z/c.x. Positions 0, 2, 0 at texture coordinates (0,0), (1,0), (0,1) give c = (1,
    // -2, 0), so dp/du is 2 and dp/dv is 0.
    for (int k = 0; k < 3; ++k)
    {
        const qxVec3f e1(p1[k] - p0[k], t1.x - t0.x, t1.y - t0.y);
        const qxVec3f e2(p2[k] - p0[k], t2.x - t0.x, t2.y - t0.y);
        qxVec3f c;
        c.cross(e1, e2);
        // c.x is twice the triangle's signed area in texture space and does not depend on k, so a
        // triangle with collapsed texture coordinates gets zero for both gradients instead of a
        // division by almost nothing.
        if (std::fabs((double)c.x) > 1e-6)
        {
            dPdu[k] = -c.y / c.x;
            dPdv[k] = -c.z / c.x;
        }
        else
        {
            dPdu[k] = 0.0f;
            dPdv[k] = 0.0f;
        }
    }
}

void ACCUMULATE_DUDV(unsigned int a, unsigned int b, unsigned int c, qxComponentEditInfo positions,
                     qxComponentEditInfo texCoords, qxSmartPointer<qxVec3fList> tangents,
                     qxSmartPointer<qxVec3fList> binormals)
{
    const unsigned int corners[3] = {a, b, c};
    // All three corners are checked before anything is added, so a triangle counts either at every
    // corner or not at all.
    for (unsigned int v : corners)
        if (v >= positions._count || v >= texCoords._count || !tangents || !binormals ||
            v >= (unsigned int)tangents->getCount() || v >= (unsigned int)binormals->getCount())
            return;
    qxVec3f p[3];
    qxVec2f t[3];
    for (int k = 0; k < 3; ++k)
    {
        // Elements are found by byte stride because the components may be interleaved, and copied
        // bytewise so that their address needs no particular alignment.
        std::memcpy(&p[k], static_cast<const char*>(positions._data) + (size_t)corners[k] * positions._stride,
                    sizeof(qxVec3f));
        std::memcpy(&t[k], static_cast<const char*>(texCoords._data) + (size_t)corners[k] * texCoords._stride,
                    sizeof(qxVec2f));
    }
    qxVec3f dPdu, dPdv;
    calc_gradients(dPdu, dPdv, p[0], p[1], p[2], t[0], t[1], t[2]);
    // The gradients are summed unnormalized at each corner, so a vertex shared by several
    // triangles ends up with a blend of their directions once the caller normalizes.
    for (unsigned int v : corners)
    {
        tangents->get((int)v) += dPdu;
        binormals->get((int)v) += dPdv;
    }
}

void qxVertexArrayHelper::generateTangentsAndBinormals(qxGeometryAttr* attr, int texSet)
{
    if (!attr || !attr->_vertexArray || texSet < 0)
        return;
    // The accumulation below reaches vertices through an index array, so an attribute without one
    // first receives the pair built by reindexTriangles. If either array is missing, attr is left
    // as it was.
    if (!attr->_indexArray)
    {
        qxSmartPointer<qxVertexArray> vertices;
        qxSmartPointer<qxIndexArray> indices;
        reindexTriangles(attr->_vertexArray, vertices, indices);
        if (!vertices || !indices)
            return;
        vertices->configure(vertices->getVertexFormat(), vertices->getVertexCount(),
                            vertices->getFlags() | 4u, nullptr);
        attr->setVertexArray(vertices);
        attr->configureIndexArray(indices);
    }
    // Read from attr again, since the block above may have replaced both arrays.
    qxVertexArray* vertices = attr->_vertexArray;
    qxIndexArray* indices = attr->_indexArray;
    const unsigned int both = qxVertexFormat::kBinormals | qxVertexFormat::kTangents;
    // The array is reconfigured only when tangents or binormals are absent from its format, and
    // this happens before the locks, whose data pointers are used further down.
    if (((unsigned int)vertices->getVertexFormat() & both) != both &&
        !vertices->configure(vertices->getVertexFormat() | both, vertices->getVertexCount(),
                             vertices->getFlags(), nullptr))
        return;
    qxComponentEditInfo positions, normals, texCoords;
    positions._component = Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
    normals._component = Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL;
    texCoords._component = Gfx::QX_GFX_VERTEX_COMPONENT_TEXCOORD;
    texCoords._set = (unsigned int)texSet;
    // Each lock result is remembered on its own, so that later exactly the locks that succeeded
    // are released.
    const bool havePositions = vertices->lock(&positions) == kSuccess;
    const bool haveNormals = vertices->lock(&normals) == kSuccess;
    const bool haveTexCoords = vertices->lock(&texCoords) == kSuccess;
    const unsigned int n = vertices->getVertexCount();
    qxSmartPointer<qxVec3fList> tangents, binormals;
    tangents.adopt(qxVec3fList::_instantiateFromPool(nullptr));
    binormals.adopt(qxVec3fList::_instantiateFromPool(nullptr));
    if (tangents && binormals)
    {
        // One entry per vertex makes the list position equal to the vertex number, which
        // ACCUMULATE_DUDV relies on when it adds to the lists.
        for (unsigned int i = 0; i < n; ++i)
        {
            tangents->append(qxVec3f());
            binormals->append(qxVec3f());
        }
        if (havePositions && haveTexCoords)
        {
            // Indices are read at their width; a triple reaching beyond the array is left out.
            const unsigned long long count = indices->getCount();
            auto index = [&](unsigned long long i) { return indices->getIndex((unsigned int)i); };
            if (attr->_primType == Gfx::QX_GFX_DRAW_TRIANGLES)
            {
                for (unsigned long long k = 0; k < attr->_numPrims; ++k)
                {
                    const unsigned long long at = attr->_offset + 3 * k;
                    if (at + 2 >= count)
                        break;
                    ACCUMULATE_DUDV(index(at), index(at + 1), index(at + 2), positions, texCoords, tangents,
                                    binormals);
                }
            }
            else if (attr->_primType == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP)
            {
                // Stitching triangles with a repeated vertex need no filter here: their texture
                // area is zero, so calc_gradients contributes nothing for them.
                forEachStripTriangle(attr, indices, attr->_offset,
                                     [&](unsigned int a, unsigned int b, unsigned int c) {
                                         ACCUMULATE_DUDV(a, b, c, positions, texCoords, tangents, binormals);
                                     });
            }
        }
        // Normalizing waits until every triangle has been added. Vertices that no triangle
        // reached, or whose sums cancel out, have no usable length and take the fixed fallback.
        for (qxVec3fList* list : {tangents.get(), binormals.get()})
            for (int i = 0; i < list->getCount(); ++i)
            {
                qxVec3f& v = list->get(i);
                if (v.length() > 1e-6f)
                    v.normalize();
                else
                    v = qxVec3f::ZVector;
            }
    }
    if (havePositions)
        vertices->unlock(&positions, 0);
    if (haveNormals)
        vertices->unlock(&normals, 0);
    if (haveTexCoords)
        vertices->unlock(&texCoords, 0);
    if (tangents && binormals)
    {
        attr->setTangents(tangents);
        attr->setBinormals(binormals);
    }
}

// ---- feature edges

void __vah_checkEdge(qxIntList* edges, qxVec3fList* normals, int a, int b, qxVec3f& normal, float threshold)
{
    if (!edges)
        return;
    // Ordering the ends makes both directions of an edge compare equal: 7-3 and 3-7 are both
    // stored as 3, 7.
    if (a > b)
        std::swap(a, b);
    const int pairs = edges->getCount() / 2;
    for (int i = 0; i < pairs; ++i)
    {
        if (edges->get(2 * i) != a || edges->get(2 * i + 1) != b)
            continue;
        // Without normals a second sighting cancels the first, so an edge used by two triangles
        // vanishes and one used by a single triangle stays.
        if (!normals)
        {
            edges->remove(2 * i, 2);
            return;
        }
        // Entry i of normals belongs to pair i of edges, so both must be removed together. If the
        // faces bend more than the threshold allows, the search goes on, and failing another match
        // the edge is appended again with its second normal.
        if (i < normals->getCount() && normals->get(i).dot(normal) >= threshold)
        {
            edges->remove(2 * i, 2);
            normals->remove(i);
            return;
        }
    }
    edges->append(a);
    edges->append(b);
    if (normals)
        normals->append(normal);
}

// Collects the edges in a list that cancels shared ones, then writes two vertices for each
// survivor. attr itself is not altered: reindexed arrays stay in the local pointers. Null is
// returned when input or allocations are missing and also when no edge survives, as with a closed
// mesh without creases.
qxGeometryAttr* qxVertexArrayHelper::extractEdges(qxGeometryAttr* attr, float offset, float creaseAngle)
{
    if (!attr || !attr->_vertexArray)
        return nullptr;
    qxSmartPointer<qxVertexArray> vertices = attr->_vertexArray;
    qxSmartPointer<qxIndexArray> indices = attr->_indexArray;
    if (!indices)
    {
        reindexTriangles(attr->_vertexArray, vertices, indices);
        if (!vertices || !indices)
            return nullptr;
    }
    // A negative angle switches crease detection off and leaves boundary edges only. Otherwise the
    // angle in degrees becomes a cosine: 60 gives 0.5, so faces at 90 degrees (dot product 0) keep
    // their edge and faces at 30 degrees (about 0.87) lose it.
    const bool withNormals = creaseAngle >= 0.0f;
    const float threshold = withNormals ? std::cos(creaseAngle * 0.017453292f) : -1.0f;
    qxSmartPointer<qxIntList> edges;
    edges.adopt(qxIntList::_instantiateFromPool(nullptr));
    qxSmartPointer<qxVec3fList> normals;
    if (withNormals)
        normals.adopt(qxVec3fList::_instantiateFromPool(nullptr));
    if (!edges || (withNormals && !normals))
        return nullptr;

    const unsigned int vertexCount = vertices->getVertexCount();
    const unsigned long long count = indices->getCount();
    qxVec3f normal = qxVec3f::ZVector;
    auto visit = [&](unsigned int i0, unsigned int i1, unsigned int i2, bool list)
    {
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            return;
        // normal lives outside the lambda, so a list triangle with a repeated vertex is compared
        // with the normal of the triangle before it.
        if (withNormals && (!list || (i0 != i1 && i1 != i2 && i0 != i2)))
        {
            __vah_computeNormal(normal, vertices, (int)i0, (int)i1, (int)i2);
            normal.normalize();
        }
        __vah_checkEdge(edges, normals, (int)i0, (int)i1, normal, threshold);
        __vah_checkEdge(edges, normals, (int)i1, (int)i2, normal, threshold);
        __vah_checkEdge(edges, normals, (int)i2, (int)i0, normal, threshold);
    };
    auto index = [&](unsigned long long i) { return indices->getIndex((unsigned int)i); };
    if (attr->_primType == Gfx::QX_GFX_DRAW_TRIANGLES)
    {
        for (unsigned long long i = 0; i + 2 < count; i += 3)
            visit(index(i), index(i + 1), index(i + 2), true);
    }
    else if (attr->_primType == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP)
    {
        forEachStripTriangle(attr, indices, 0,
                             [&](unsigned int a, unsigned int b, unsigned int c) { visit(a, b, c, false); });
    }
    const unsigned int ends = (unsigned int)edges->getCount();
    if (ends == 0)
        return nullptr;
    // Line ends are not shared between edges: ends counts vertices, and half of it is the number
    // of lines.
    auto lines = newVertexArray(qxVertexFormat::kPositions | qxVertexFormat::kColors, ends, 0);
    auto result = newGeometryAttr();
    if (!lines || !result)
        return nullptr;
    const bool shift = vertices->getVertexFormat().hasNormals();
    for (unsigned int i = 0; i < ends; ++i)
    {
        const unsigned int v = (unsigned int)edges->get((int)i);
        qxVec3f p, n;
        vertices->getPosition(v, p);
        // Moving the ends along the vertex normals lifts the lines off the surface by offset;
        // meshes without normals keep their positions.
        if (shift && vertices->getNormal(v, n))
            p += n * offset;
        lines->setPosition(i, p);
        lines->setColor(i, 0xff000000u);
    }
    lines->commit();
    result->setVertexArray(lines);
    result->configurePrimitive(Gfx::QX_GFX_DRAW_LINES, ends / 2, 0, 0);
    // The local smart pointer releases its reference on return; this extra one passes to the
    // caller, who must release it.
    result->ref();
    return result.get();
}

} // namespace Qon::Sg
