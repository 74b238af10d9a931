/*
 * Rebuilds the vertex and index arrays of geometry attributes: it changes vertex formats, blends
 * and copies vertices, expands indexed geometry, welds equal vertices into an index and drops
 * collapsed triangles. The methods taking a node walk its attributes and hand the geometry ones to
 * the work on a single attribute or array. New arrays are filled completely before they are
 * attached, so a failed allocation leaves the attribute as it was. Welding runs from
 * reindexTriangles through getMap to findVertexCompare, which share their state through one
 * file-level pointer set only for that run.
 */
#include "engine/sg/qxVertexArrayHelper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/qxMetaObject.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxVertexArrayHelperSupport.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Sg::VertexArrayHelper;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;
using Math::qxVec2f;
using Math::qxVec3f;

QX_IMPLEMENT_SG_CLASS(qxVertexArrayHelper, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)

namespace VertexArrayHelper
{
// Lists where each strip begins, plus the end of the last one, so success gives one entry more
// than there are strips. Offset 2 with strips of 4 and 3 vertices gives 2, 6, 9. When a strip runs
// past the available vertices the answer is false and starts holds only the part gathered so far.
bool stripStarts(const qxGeometryAttr* attr, std::vector<unsigned long long>& starts)
{
    starts.clear();
    // The running position is 64 bits wide so that adding up lengths does not wrap around and slip
    // past the bounds test.
    unsigned long long at = attr->_offset;
    for (unsigned int k = 0; k < attr->_numPrims; ++k)
    {
        starts.push_back(at);
        at += attr->getPrimitiveLength(k);
        if (at > vertexCountOf(attr))
            return false;
    }
    starts.push_back(at);
    return true;
}
} // namespace VertexArrayHelper

// ---- single vertices and formats

void qxVertexArrayHelper::copyVertex(const qxVertexArray* src, qxVertexArray* dst, unsigned int from,
                                     unsigned int to, const qxVertexFormat& format)
{
    qxVertexArray::copyVertex(dst, to, src, from, format);
}

void qxVertexArrayHelper::interpolateVertex(const qxVertexArray* src, qxVertexArray* dst, unsigned int a,
                                            unsigned int b, unsigned int out, float t,
                                            const qxVertexFormat& format)
{
    // Each component below is written only when it could be read from both a and b; otherwise
    // vertex out keeps what it had there. t = 0 stands for a and t = 1 for b.
    if (!src || !dst)
        return;
    if (format.hasPositions())
    {
        qxVec3f pa, pb, p;
        if (src->getPosition(a, pa) && src->getPosition(b, pb))
            dst->setPosition(out, p.lerp(t, pa, pb));
    }
    if (format.hasNormals())
    {
        qxVec3f na, nb, n;
        if (src->getNormal(a, na) && src->getNormal(b, nb))
        {
            n.lerp(t, na, nb);
            n.normalize();
            // Opposite normals blend to nothing: a short stand-in rather than a zero vector.
            if (n.length() < FLT_MIN)
                n.set(0.0f, 0.0f, 0.1f);
            dst->setNormal(out, n);
        }
    }
    if (format.hasColors())
    {
        unsigned int ca, cb;
        if (src->getColor(a, ca) && src->getColor(b, cb))
        {
            const unsigned int d = cb - ca;
            float blended = (float)ca + (float)d * t;
            if (blended < 0.0f)
                blended = 0.0f;
            dst->setColor(out, blended >= 4294967295.0f ? 0xFFFFFFFFu : (unsigned int)blended);
        }
    }
    for (unsigned int k = 0; k < format.getTextureCoordSetCount(); ++k)
    {
        qxVec2f ua, ub, u;
        if (src->getTextureCoord(a, k, ua) && src->getTextureCoord(b, k, ub))
            dst->setTextureCoord(out, k, u.lerp(t, ua, ub));
    }
    if (unsigned int n = format.getExtraCount())
    {
        float va[2] = {0, 0}, vb[2] = {0, 0}, v[2] = {0, 0};
        if (src->getExtra(a, va) && src->getExtra(b, vb))
        {
            for (unsigned int i = 0; i < n; ++i)
                v[i] = va[i] + (vb[i] - va[i]) * t;
            dst->setExtra(out, v);
        }
    }
}

// Asks whether b has room for everything checked in a, so the order of the arguments matters.
// Positions with one texture set fit into positions, normals and two sets, but not the other way
// round.
bool qxVertexArrayHelper::isCompatible(qxVertexFormat a, qxVertexFormat b)
{
    if ((a.hasPositions() && !b.hasPositions()) || (a.hasNormals() && !b.hasNormals()) ||
        (a.hasColors() && !b.hasColors()))
        return false;
    return b.getExtraCount() >= a.getExtraCount() && b.getBlendWeightCount() >= a.getBlendWeightCount() &&
           b.getBlendIndexCount() >= a.getBlendIndexCount() &&
           b.getTextureCoordSetCount() >= a.getTextureCoordSetCount();
}

void qxVertexArrayHelper::forceFormat(qxGeometryAttr* attr, qxVertexFormat add, qxVertexFormat keep)
{
    if (!attr || !attr->_vertexArray)
        return;
    const qxVertexFormat c = attr->_vertexArray->getVertexFormat();
    // The bit operations settle which components are present; they do not give the smaller or
    // larger of two counts, so the counts are worked out separately below.
    qxVertexFormat f((c & keep) | add);
    auto count = [](unsigned int added, unsigned int current, unsigned int kept)
    { return std::max(added, std::min(current, kept)); };
    f.setBlendWeightCount(
        count(add.getBlendWeightCount(), c.getBlendWeightCount(), keep.getBlendWeightCount()));
    f.setBlendIndexCount(count(add.getBlendIndexCount(), c.getBlendIndexCount(), keep.getBlendIndexCount()));
    f.setTextureCoordSetCount(
        count(add.getTextureCoordSetCount(), c.getTextureCoordSetCount(), keep.getTextureCoordSetCount()));
    // An unchanged format keeps the existing array, sparing the copy and leaving the attribute's
    // pointer as it is.
    if ((unsigned int)f == (unsigned int)c)
        return;
    const unsigned int n = attr->_vertexArray->getVertexCount();
    auto rebuilt = newVertexArray(f, n, attr->_vertexArray->getFlags());
    if (!rebuilt)
        return;
    // Only components in both the old and the kept format are copied. Added ones have no source
    // and stay as the new array made them.
    const qxVertexFormat copied(c & keep);
    for (unsigned int i = 0; i < n; ++i)
        copyVertex(attr->_vertexArray, rebuilt, i, i, copied);
    rebuilt->commit();
    attr->setVertexArray(rebuilt);
}

// ---- indexing

void qxVertexArrayHelper::deindex(qxGeometryAttr* attr)
{
    if (!attr || !attr->_vertexArray || !attr->_indexArray)
        return;
    qxVertexArray* old = attr->_vertexArray;
    qxIndexArray* indices = attr->_indexArray;
    const unsigned int n = indices->getCount();
    // The new array has one vertex for each index, so shared vertices are repeated: indices 0 1 2
    // 2 1 3 turn four vertices into six.
    auto unrolled = newVertexArray(old->getVertexFormat(), n, indices->getFlags());
    if (!unrolled)
        return;
    const qxVertexFormat format = old->getVertexFormat();
    // An index beyond the vertices leaves its vertex as the new array made it.
    for (unsigned int i = 0; i < n; ++i)
        copyVertex(old, unrolled, indices->getIndex(i), i, format);
    unrolled->commit();
    attr->setVertexArray(unrolled);
    // The vertices now stand in drawing order, so the old indices would pick the wrong ones and
    // must go along with the old array.
    attr->configureIndexArray(nullptr);
}

void qxVertexArrayHelper::deindex(qxGeometry* node)
{
    for (int i = 0; node && i < node->getAttrCount(); ++i)
        if (auto* g = qxGeometryAttr::dynamicCast(node->getAttr(i)))
            deindex(g);
}

namespace
{
constexpr int kBuckets = 9991;

// The weld in progress: the array compared, its layout, and the buckets of unique numbers by
// position hash. One weld runs at a time.
struct Weld
{
    const qxVertexArray* vertices = nullptr;
    const unsigned char* data = nullptr;
    Gfx::qxVertexLayout layout{qxVertexFormat(0)};
    // Holds source vertex numbers, while the buckets hold positions in this list. Entry 2 in a
    // bucket with unique[2] = 7 means source vertex 7.
    qxIntList* unique = nullptr;
    std::vector<std::vector<int>> buckets;

    // The product is formed in size_t, since vertex number times stride can exceed an int on large
    // arrays.
    const unsigned char* at(int vertex) const { return data + (size_t)vertex * (size_t)layout.stride; }
};
// The comparator receives only two element addresses, so the running weld has to reach it through
// this pointer. It is null outside reindexTriangles.
Weld* weld = nullptr;

template <class T> T read(const unsigned char* p)
{
    // Copying the bytes avoids reading a T through a pointer that may not be aligned for it.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 1 when a's value is the smaller, -1 when it is the larger, 0 when equal.
template <class T> int order(T a, T b)
{
    return a < b ? 1 : (b < a ? -1 : 0);
}

int compareFloats(const unsigned char* p, const unsigned char* q, int count)
{
    for (int i = 0; i < count; ++i)
        if (int r = order(read<float>(p + 4 * i), read<float>(q + 4 * i)))
            return r;
    return 0;
}
} // namespace

// Both arguments point at positions in the unique list, which lead to vertex numbers and from
// there to the raw bytes. Components are compared in a fixed order and the first difference
// decides; a negative layout offset marks a component the format lacks. Since order reverses the
// usual sign, the result is 1 when the first vertex has the smaller value.
int findVertexCompare(const void* p, const void* q)
{
    if (!weld || !weld->data)
        return 0;
    const int* unique = weld->unique->getArray();
    const unsigned char* a = weld->at(unique[*static_cast<const int*>(p)]);
    const unsigned char* b = weld->at(unique[*static_cast<const int*>(q)]);
    const Gfx::qxVertexLayout& l = weld->layout;
    const qxVertexFormat f = l.format;
    int r = 0;
    if (!r && l.position >= 0)
        r = compareFloats(a + l.position, b + l.position, 3);
    // Packed normals are compared as three signed bytes, the others as three floats; exactly one
    // of the two steps applies when there is a normal.
    for (int k = 0; !r && l.normal >= 0 && f.hasPackedNormals() && k < 3; ++k)
        r = order(read<signed char>(a + l.normal + k), read<signed char>(b + l.normal + k));
    if (!r && l.normal >= 0 && !f.hasPackedNormals())
        r = compareFloats(a + l.normal, b + l.normal, 3);
    if (!r && l.color >= 0)
        r = order(read<unsigned int>(a + l.color), read<unsigned int>(b + l.color));
    if (!r && l.blendWeights >= 0)
        r = compareFloats(a + l.blendWeights, b + l.blendWeights, (int)f.getBlendWeightCount());
    for (unsigned int j = 0; !r && l.blendIndices >= 0 && j < f.getBlendIndexCount(); ++j)
        r = order(a[l.blendIndices + j], b[l.blendIndices + j]);
    if (!r && l.texCoords >= 0)
        r = compareFloats(a + l.texCoords, b + l.texCoords,
                          (int)(f.getTextureCoordSize() * f.getTextureCoordSetCount()));
    if (!r && l.extra >= 0)
        r = compareFloats(a + l.extra, b + l.extra, (int)f.getExtraCount());
    if (!r && l.tangent >= 0)
        r = compareFloats(a + l.tangent, b + l.tangent, 3);
    if (!r && l.binormal >= 0)
        r = compareFloats(a + l.binormal, b + l.binormal, 3);
    return r;
}

// Returns the position in unique of the first vertex equal to this one, adding the vertex when it
// is new. The answer is -1 unless the list and the array are those of the running weld.
int getMap(int vertex, qxIntList* unique, qxVertexArray* vertices)
{
    if (!weld || !unique || weld->unique != unique || weld->vertices != vertices)
        return -1;
    const int u = unique->getCount();
    // The comparator only understands positions in unique, so the candidate is appended before it
    // is known to be new. If an equal entry turns up it is taken out again, and being the last one
    // it shifts no other position.
    unique->append(vertex);
    if (weld->buckets.empty())
        weld->buckets.resize(kBuckets);
    // Without positions these stay 0, every vertex lands in bucket 0 and is compared with all
    // unique ones found before it.
    int32_t x = 0, y = 0, z = 0;
    if (weld->layout.position >= 0)
    {
        const unsigned char* p = weld->at(vertex) + weld->layout.position;
        x = read<int32_t>(p);
        y = read<int32_t>(p + 4);
        z = read<int32_t>(p + 8);
    }
    // The position floats are hashed by their bits. The left shift is done unsigned because a
    // signed one could overflow.
    const int32_t h = x ^ y ^ z ^ (int32_t)((uint32_t)x << 5) ^ (y >> 5) ^ (z >> 7);
    const int32_t r = h % kBuckets;
    // The remainder has the sign of h and lies between -9990 and 9990. Negative values are folded
    // into range: -1 goes to 0 and -9990 to 9989. Remainders that share a bucket only cost extra
    // comparisons.
    std::vector<int>& bucket = weld->buckets[r >= 0 ? r : -r - 1];
    for (int entry : bucket)
        if (findVertexCompare(&entry, &u) == 0)
        {
            unique->remove(u);
            return entry;
        }
    bucket.push_back(u);
    return u;
}

// Vertices A B C C B D become the unique vertices A B C D, in order of first appearance, and the
// indices 0 1 2 2 1 3. Both results are cleared at the start and set together at the end, so a
// caller can take a null as failure.
void qxVertexArrayHelper::reindexTriangles(qxVertexArray* src, qxSmartPointer<qxVertexArray>& outVertices,
                                           qxSmartPointer<qxIndexArray>& outIndices)
{
    outVertices = nullptr;
    outIndices = nullptr;
    // A weld already in progress is not disturbed: the call returns with both results null.
    if (!src || weld)
        return;
    const unsigned int n = src->getVertexCount();
    qxSmartPointer<qxIntList> unique;
    unique.adopt(qxIntList::_instantiateFromPool(nullptr));
    if (!unique)
        return;
    Weld state;
    state.vertices = src;
    state.data = src->getData();
    state.layout = Gfx::qxVertexLayout(src->getVertexFormat());
    state.unique = unique;
    if (n && !state.data)
        return;
    weld = &state;
    std::vector<int> map(n);
    for (unsigned int i = 0; i < n; ++i)
        map[i] = getMap((int)i, unique, src);
    // state is a local variable, so the pointer must be cleared before the function leaves; it
    // would also block each later weld.
    weld = nullptr;

    const unsigned int count = (unsigned int)unique->getCount();
    auto vertices = newVertexArray(src->getVertexFormat(), count, src->getFlags());
    // The width follows the number of unique vertices: 65535 of them still use 16 bits, with 65534
    // as the highest index, and 65536 switch to 32 bits.
    auto indices =
        newIndexArray(n, src->getFlags(), count > 0xFFFFu ? qxIndexArray::k32Bit : qxIndexArray::k16Bit);
    if (!vertices || !indices)
        return;
    for (unsigned int i = 0; i < n; ++i)
        indices->setIndex(i, (unsigned int)map[i]);
    const qxVertexFormat format = src->getVertexFormat();
    for (unsigned int j = 0; j < count; ++j)
        copyVertex(src, vertices, (unsigned int)unique->get((int)j), j, format);
    vertices->commit();
    outVertices = vertices;
    outIndices = indices;
}

void qxVertexArrayHelper::reindex(qxGeometry* node)
{
    for (int i = 0; node && i < node->getAttrCount(); ++i)
    {
        auto* g = qxGeometryAttr::dynamicCast(node->getAttr(i));
        // Attributes that are already indexed are skipped. The primitive type need not be checked,
        // because index i leads to a copy equal to old vertex i and the drawing order is
        // unchanged.
        if (!g || g->_indexArray || !g->_vertexArray || g->_vertexArray->getVertexCount() == 0)
            continue;
        qxSmartPointer<qxVertexArray> vertices;
        qxSmartPointer<qxIndexArray> indices;
        reindexTriangles(g->_vertexArray, vertices, indices);
        if (!vertices || !indices)
            continue;
        g->setVertexArray(vertices);
        g->configureIndexArray(indices);
    }
}

// ---- degenerate triangles

void qxVertexArrayHelper::removeDegenerate(qxIndexArray* indices)
{
    // Only whole triangles can be judged, so a count that is not a multiple of 3 leaves the array
    // alone.
    if (!indices || indices->getCount() % 3 != 0)
        return;
    const unsigned int n = indices->getCount();
    unsigned int kept = 0;
    for (unsigned int i = 0; i < n; i += 3)
    {
        const unsigned int a = indices->getIndex(i), b = indices->getIndex(i + 1),
                           c = indices->getIndex(i + 2);
        // Index numbers are compared, not positions, so a triangle of distinct vertices lying on
        // one spot is kept.
        if (a == b || b == c || a == c)
            continue;
        // Kept triangles move forward within the same array. kept never passes i, so nothing is
        // overwritten before it is read: 0 1 2, 2 2 3, 2 1 3 ends as 0 1 2, 2 1 3 with kept = 6.
        indices->setIndex(kept, a);
        indices->setIndex(kept + 1, b);
        indices->setIndex(kept + 2, c);
        kept += 3;
    }
    if (kept != n)
        indices->configure(kept, indices->getFlags(), indices->getWidth(), nullptr);
}

void qxVertexArrayHelper::removeDegenerate(qxGeometryAttr* attr)
{
    // A nonzero offset is refused because removing earlier triangles would shift what it points
    // at. The multiple of 3 is tested here as well, since the primitive count below is set whether
    // or not the array changed.
    if (!attr || attr->_primType != Gfx::QX_GFX_DRAW_TRIANGLES || attr->_offset != 0 || !attr->_indexArray ||
        attr->_indexArray->getCount() % 3 != 0)
        return;
    removeDegenerate(attr->_indexArray);
    // The primitive count has to follow the shortened array: nine indices reduced to six leave 2
    // triangles.
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, attr->_indexArray->getCount() / 3, 0, 0);
}

void qxVertexArrayHelper::removeDegenerate(qxGeometry* node)
{
    for (int i = 0; node && i < node->getAttrCount(); ++i)
    {
        auto* g = qxGeometryAttr::dynamicCast(node->getAttr(i));
        if (g && g->_primType == Gfx::QX_GFX_DRAW_TRIANGLES && g->_indexArray)
            removeDegenerate(g);
    }
}

} // namespace Qon::Sg
