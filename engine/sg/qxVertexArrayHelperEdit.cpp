// The helper's primitive editing: copying, deleting, converting, stitching, merging, subdividing
// and splitting primitives of geometry attributes. Each builds a fresh vertex array and installs it.
#include <algorithm>
#include <set>
#include <vector>

#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "engine/sg/qxVertexArrayHelperSupport.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Sg::VertexArrayHelper;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;

namespace
{
// A vertex number within a piece stays in 16-bit range under both limits. 65534 is even, so line
// lists can use it as it is, but 65534 = 3 * 21844 + 2, so triangle lists stop at 65532 to end on
// a whole triangle.
constexpr unsigned int kMaxPiece = 0xFFFEu;      // elements a 16-bit index piece may hold
constexpr unsigned int kTrianglePiece = 0xFFFCu; // the same, a multiple of 3

// False for a null attribute, so callers can pass the result of a dynamicCast directly and read
// the attribute's fields once this has returned true.
bool isGeometryType(const qxGeometryAttr* attr, int type)
{
    return attr && attr->_primType == type;
}
} // namespace

// Builds one array holding dst's vertices followed by the chosen primitives of src, then installs
// it in dst. With triangles, a dst of 6 vertices and the list {0, 2}, source vertices 0-2 and 6-8
// land at 6-11 and dst ends with 4 triangles. A refused call returns before dst is touched.
void qxVertexArrayHelper::copyPrimitives(qxGeometryAttr* src, qxGeometryAttr* dst,
                                         const qxUnsignedIntList* list)
{
    if (!src || !dst || src->_primType != dst->_primType || !isPlain(src) || !isPlain(dst) ||
        !src->_vertexArray)
        return;
    const unsigned int p = verticesPerPrimitive(src->_primType);
    // Types without a fixed vertex count per primitive, such as strips, cannot be picked by number
    // times p and are refused here.
    if (!p)
        return;
    const unsigned int srcCount = vertexCountOf(src);
    if (!ascendingBelow(list, srcCount / p))
        return;
    const unsigned int dstCount = vertexCountOf(dst);
    // Summed in 64 bits, because two counts that each fit 32 bits can exceed them together; the
    // check below then refuses the call instead of allocating a wrapped size.
    const unsigned long long total =
        (unsigned long long)dstCount +
        (list ? (unsigned long long)p * (unsigned int)list->getCount() : srcCount);
    if (total > 0xFFFFFFFFull)
        return;
    // A destination without vertices takes the source's format.
    const unsigned int format = dst->_vertexArray ? formatOf(dst) : formatOf(src);
    const unsigned int flags = dst->_vertexArray ? flagsOf(dst) : flagsOf(src);
    auto merged = newVertexArray(format, (unsigned int)total, flags);
    if (!merged)
        return;
    const qxVertexFormat f(format);
    unsigned int out = 0;
    for (unsigned int i = 0; i < dstCount; ++i)
        copyVertex(dst->_vertexArray, merged, i, out++, f);
    if (list)
    {
        for (int k = 0; k < list->getCount(); ++k)
            for (unsigned int j = 0; j < p; ++j)
                copyVertex(src->_vertexArray, merged, list->get(k) * p + j, out++, f);
    }
    else
        for (unsigned int i = 0; i < srcCount; ++i)
            copyVertex(src->_vertexArray, merged, i, out++, f);
    merged->commit();
    // The new array goes in only after the last read, so src and dst may be the same attribute:
    // its old vertices are still there while they are copied a second time.
    dst->setVertexArray(merged);
    dst->configurePrimitive((Gfx::QX_GFX_DRAW)src->_primType, (unsigned int)(total / p), 0, 0);
}

// Adds no type check of its own: the equal-type test in copyPrimitives is the only one, so two
// line lists pass as well.
void qxVertexArrayHelper::copyTriangles(qxGeometryAttr* src, qxGeometryAttr* dst,
                                        const qxUnsignedIntList* list)
{
    copyPrimitives(src, dst, list);
}

// Grows a triangle list by count triangles by building a temporary list of that size in attr's own
// format and copying it across. The bound on count keeps 3 * count at or below 0x3FFFFFFF. The new
// corners carry no meaningful geometry until the caller writes them, as splitTriangle does. A
// target that is not a plain triangle list is left alone by copyPrimitives.
void qxVertexArrayHelper::appendTriangle(qxGeometryAttr* attr, int count)
{
    if (!attr || count < 0 || count > 0x15555555)
        return;
    auto temporary = newGeometryAttr();
    if (!temporary)
        return;
    temporary->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned int)count, 0, 0);
    temporary->configureVertexArray(qxVertexFormat(formatOf(attr)), 3u * (unsigned int)count, 0, nullptr);
    copyTriangles(temporary, attr, nullptr);
}

// Copies the triangles that are not listed into a smaller array, closing the gaps. With 4
// triangles in 12 vertices and the list {1, 3}, triangles 0 and 2 end up in vertices 0-5. The
// offset is applied while reading and becomes 0 in the result.
void qxVertexArrayHelper::deleteTriangles(qxGeometryAttr* attr, const qxUnsignedIntList* list)
{
    if (!isGeometryType(attr, Gfx::QX_GFX_DRAW_TRIANGLES) || !isPlain(attr) || !list || !attr->_vertexArray ||
        !ascendingBelow(list, attr->_numPrims))
        return;
    const unsigned int n = vertexCountOf(attr);
    const unsigned long long used = (unsigned long long)attr->_offset + 3ull * attr->_numPrims;
    const unsigned int removed = 3u * (unsigned int)list->getCount();
    if (used > n || removed > n)
        return;
    auto kept = newVertexArray(formatOf(attr), n - removed, flagsOf(attr));
    if (!kept)
        return;
    const qxVertexFormat f(formatOf(attr));
    unsigned int out = 0;
    // A single cursor walks the list alongside the triangles, which works only because the list is
    // strictly ascending. A repeated entry would never match again, so the cursor would stall and
    // every later listed triangle would be kept.
    int next = 0;
    for (unsigned int k = 0; k < attr->_numPrims; ++k)
    {
        if (next < list->getCount() && list->get(next) == k)
        {
            ++next;
            continue;
        }
        for (unsigned int j = 0; j < 3; ++j)
            copyVertex(attr->_vertexArray, kept, attr->_offset + 3 * k + j, out++, f);
    }
    kept->commit();
    attr->setVertexArray(kept);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, attr->_numPrims - (unsigned int)list->getCount(), 0,
                             0);
}

// Works like deleteTriangles, but strips vary in length, so stripStarts supplies the first vertex
// of each and the surviving lengths are gathered along the way. For lengths 4, 5, 3 and the list
// {1}, the 5 vertices of strip 1 go, and strips 0 and 2 move to vertices 0-3 and 4-6.
void qxVertexArrayHelper::deleteStrips(qxGeometryAttr* attr, const qxUnsignedIntList* list)
{
    std::vector<unsigned long long> starts;
    if (!isGeometryType(attr, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP) || !isPlain(attr) || !list ||
        !attr->_vertexArray || !ascendingBelow(list, attr->_numPrims) || !stripStarts(attr, starts))
        return;
    unsigned long long removed = 0;
    for (int i = 0; i < list->getCount(); ++i)
        removed += attr->getPrimitiveLength(list->get(i));
    const unsigned int n = vertexCountOf(attr);
    auto kept = newVertexArray(formatOf(attr), (unsigned int)(n - removed), flagsOf(attr));
    if (!kept)
        return;
    const qxVertexFormat f(formatOf(attr));
    std::vector<unsigned int> lengths;
    unsigned int out = 0;
    int next = 0;
    for (unsigned int k = 0; k < attr->_numPrims; ++k)
    {
        const unsigned int length = attr->getPrimitiveLength(k);
        if (next < list->getCount() && list->get(next) == k)
        {
            ++next;
            continue;
        }
        lengths.push_back(length);
        for (unsigned int j = 0; j < length; ++j)
            copyVertex(attr->_vertexArray, kept, (unsigned int)starts[k] + j, out++, f);
    }
    kept->commit();
    attr->setVertexArray(kept);
    // Strip k of the result is generally not strip k of the source, so the lengths are renumbered
    // here, after the loop has read all the old ones. They must match the order in which the
    // vertices were copied, since a strip's position follows from the lengths before it.
    for (unsigned int k = 0; k < lengths.size(); ++k)
        attr->setPrimitiveLength(k, lengths[k]);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, (unsigned int)lengths.size(), 0, 0);
}

// Unrolls each listed strip into length - 2 separate triangles behind the ones already in the
// target. The result takes the strips' vertex format, and the target's existing vertices are
// copied into that format too, so the target's own format is not kept.
void qxVertexArrayHelper::copyStripsToTriangle(qxGeometryAttr* strips, qxGeometryAttr* triangles,
                                               const qxUnsignedIntList* list)
{
    std::vector<unsigned long long> starts;
    if (!isGeometryType(strips, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP) ||
        !isGeometryType(triangles, Gfx::QX_GFX_DRAW_TRIANGLES) || !list || !isPlain(strips) ||
        !isPlain(triangles) || !strips->_vertexArray || !ascendingBelow(list, strips->_numPrims) ||
        !stripStarts(strips, starts))
        return;
    unsigned long long added = 0;
    for (int i = 0; i < list->getCount(); ++i)
    {
        const unsigned int length = strips->getPrimitiveLength(list->get(i));
        // A strip of fewer than 3 vertices holds no triangle; without the test the unsigned
        // subtraction would wrap to a huge count.
        added += length > 2 ? length - 2 : 0;
    }
    const unsigned long long total = 3ull * (triangles->_numPrims + added);
    if (total > 0xFFFFFFFFull)
        return;
    const qxVertexFormat f(formatOf(strips));
    auto merged = newVertexArray(f, (unsigned int)total, flagsOf(strips));
    if (!merged)
        return;
    unsigned int out = 0;
    // Only the vertices that the target's triangles use are carried over. For a target with no
    // triangles the loop does not run, so its vertex array may be null.
    for (; out < 3u * triangles->_numPrims; ++out)
        copyVertex(triangles->_vertexArray, merged, out, out, f);
    for (int i = 0; i < list->getCount(); ++i)
    {
        const unsigned int s = list->get(i);
        const unsigned int v = (unsigned int)starts[s];
        const unsigned int length = strips->getPrimitiveLength(s);
        for (unsigned int k = 0; k + 2 < length; ++k)
        {
            // In a strip, every second triangle winds the other way, so odd ones are emitted back
            // to front. Vertices 0-4 give (0, 1, 2), (3, 2, 1) and (2, 3, 4), all facing the same
            // side.
            const unsigned int corners[3] = {v + k, v + k + 1, v + k + 2};
            for (unsigned int j = 0; j < 3; ++j)
                copyVertex(strips->_vertexArray, merged, corners[k % 2 == 0 ? j : 2 - j], out++, f);
        }
    }
    merged->commit();
    triangles->setVertexArray(merged);
    triangles->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned int)(triangles->_numPrims + added), 0,
                                  0);
}

// For each plain strip attribute, copies the short strips to a new triangle list first and deletes
// them from the source afterwards. With maxTriangles 3, a strip of 4 vertices (2 triangles) moves
// and one of 5 vertices (3 triangles) stays. Strips too short for a triangle count as 0, so a
// limit of 1 or more takes them out as well, while 0 or a negative limit moves nothing.
void qxVertexArrayHelper::unStripGeometry(qxGeometry* node, int maxTriangles)
{
    if (!node)
        return;
    std::vector<qxSmartPointer<qxGeometryAttr>> created;
    for (int i = 0; i < node->getAttrCount(); ++i)
    {
        auto* g = qxGeometryAttr::dynamicCast(node->getAttr(i));
        if (!isGeometryType(g, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP) || !isPlain(g))
            continue;
        qxSmartPointer<qxUnsignedIntList> shortStrips;
        shortStrips.adopt(qxUnsignedIntList::_instantiateFromPool(nullptr));
        if (!shortStrips)
            return;
        for (unsigned int k = 0; k < g->_numPrims; ++k)
        {
            const unsigned int length = g->getPrimitiveLength(k);
            if ((long long)(length > 2 ? length - 2 : 0) < (long long)maxTriangles)
                shortStrips->append(k);
        }
        if (shortStrips->getCount() == 0)
            continue;
        auto triangles = newGeometryAttr();
        if (!triangles)
            return;
        triangles->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 0, 0, 0);
        // Holds a reference so that the attribute outlives its removal from the node further down.
        qxSmartPointer<qxGeometryAttr> held = g;
        const unsigned int before = g->_numPrims;
        copyStripsToTriangle(g, triangles, shortStrips);
        if (!triangles->_vertexArray)
            continue; // the strips did not fit their array: nothing was moved
        deleteStrips(g, shortStrips);
        created.push_back(triangles);
        if (g->_numPrims == 0 && before > 0)
        {
            // Removal shifts the following attributes down by one, so the index steps back to
            // avoid skipping the next one.
            node->removeGeometryAttr(i);
            --i;
        }
    }
    // The new lists are appended only once the walk is over, so the loop's attribute count does
    // not grow under it.
    for (auto& triangles : created)
        node->addGeometryAttr(triangles);
}

void qxVertexArrayHelper::unStripGeometry(qxGeometry* node)
{
    unStripGeometry(node, 2147483647);
}

// Joins the strips by repeating the last vertex of one and the first of the next, which yields
// only degenerate triangles between them. Winding depends on whether a strip begins at an even or
// odd position, and the strip order and the reversal below keep it right. With one strip or none,
// out becomes attr itself, not a copy; a refused call leaves out as it was.
void qxVertexArrayHelper::stitchStrips(qxGeometryAttr* attr, qxSmartPointer<qxGeometryAttr>& out)
{
    std::vector<unsigned long long> starts;
    if (!isGeometryType(attr, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP) || !isPlain(attr) || !attr->_vertexArray ||
        !stripStarts(attr, starts))
        return;
    if (attr->_numPrims <= 1)
    {
        out = attr;
        return;
    }
    // Even-length strips come first: each starts at an even position and, with the two joining
    // vertices, leaves the next start even too. Reversing an even-length strip does not flip its
    // winding, so such a strip could not be corrected after an odd one. Odd strips follow, as
    // reversal does flip them.
    std::vector<unsigned int> order;
    for (unsigned int k = attr->_numPrims; k-- > 0;)
        if (attr->getPrimitiveLength(k) % 2 == 0)
            order.push_back(k);
    for (unsigned int k = 0; k < attr->_numPrims; ++k)
        if (attr->getPrimitiveLength(k) % 2 == 1)
            order.push_back(k);
    // The strips themselves, not whatever else the array holds, make the stitched strip.
    const unsigned long long total = (starts.back() - starts.front()) + 2ull * (attr->_numPrims - 1);
    const qxVertexFormat f(formatOf(attr));
    auto joined = newVertexArray(f, (unsigned int)total, flagsOf(attr));
    auto stitched = newGeometryAttr();
    if (!joined || !stitched)
        return;
    bool first = true;
    bool evenEnd = true;
    unsigned int i = 0;
    for (unsigned int k : order)
    {
        const unsigned int length = attr->getPrimitiveLength(k);
        if (length == 0)
            continue;
        const unsigned int s = (unsigned int)starts[k];
        const unsigned int e = s + length - 1;
        // An odd strip that would begin at an odd position is written backwards, and the two flips
        // cancel. For lengths 4, 3, 3, the second strip fills 6-8, positions 9 and 10 join, and
        // the third fills 11-13 from its last vertex to its first, 14 vertices in all.
        const bool reversed = length % 2 == 1 && !evenEnd;
        if (!first)
        {
            // Repeats the vertex just written, read back from the joined array, since the previous
            // strip may have ended on either of its ends.
            copyVertex(joined, joined, i - 1, i, f);
            copyVertex(attr->_vertexArray, joined, reversed ? e : s, i + 1, f);
            i += 2;
        }
        for (unsigned int j = 0; j < length; ++j)
            copyVertex(attr->_vertexArray, joined, reversed ? e - j : s + j, i++, f);
        // A reversed strip has odd length and starts at an odd position, so it ends on an even
        // count again; odd strips therefore alternate between forward and backward.
        evenEnd = reversed ? true : length % 2 == 0;
        first = false;
    }
    joined->commit();
    stitched->setVertexArray(joined);
    stitched->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0);
    // The length is the number of vertices actually written: empty strips are skipped together
    // with their join, so it can be smaller than the size reserved.
    stitched->setPrimitiveLength(0, i);
    out = stitched;
}

// Works in passes. Each pass takes the format of the first plain triangle or line list it meets,
// merges the lists of that format and leaves the other formats for the next pass. Lists of formats
// A, B, A need two passes. Attributes that cannot merge move to kept in the first pass and so come
// first in the node afterwards. Only a node of exactly the type qxGeometry is handled; derived
// nodes are left alone.
void qxVertexArrayHelper::compactGeometryAttr(qxGeometry* node)
{
    if (!node || !qxGeometry::_Meta || !node->isOfExactType(qxGeometry::_Meta) || !node->_attributes)
        return;
    std::vector<qxSmartPointer<Attrs::qxAttr>> kept;
    while (node->getAttrCount() > 0)
    {
        bool formatSet = false;
        unsigned int format = 0;
        std::vector<qxSmartPointer<qxGeometryAttr>> triangles, lines;
        std::vector<qxSmartPointer<Attrs::qxAttr>> staying;
        for (int i = 0; i < node->getAttrCount(); ++i)
        {
            Attrs::qxAttr* a = node->getAttr(i);
            auto* g = qxGeometryAttr::dynamicCast(a);
            const bool candidate =
                g && isPlain(g) &&
                (g->_primType == Gfx::QX_GFX_DRAW_TRIANGLES || g->_primType == Gfx::QX_GFX_DRAW_LINES);
            if (!candidate)
                kept.push_back(a);
            else if (!formatSet || formatOf(g) == format)
            {
                if (!formatSet)
                    format = formatOf(g);
                formatSet = true;
                (g->_primType == Gfx::QX_GFX_DRAW_TRIANGLES ? triangles : lines).push_back(g);
            }
            else
                staying.push_back(a);
        }
        // The smart pointers in the four vectors keep the attributes alive while the node's list
        // is emptied. Every pass takes at least one candidate out, or finds none and leaves the
        // node empty, so the outer loop ends.
        node->_attributes->removeAll();
        for (auto& a : staying)
            node->appendAttr(a);
        for (auto* group : {&triangles, &lines})
        {
            if (group->empty())
                continue;
            // The first attribute of a group survives and receives the others in order. Triangles
            // and lines are grouped apart because copyPrimitives accepts only one type at a time.
            for (size_t m = 1; m < group->size(); ++m)
                copyPrimitives((*group)[m], (*group)[0], nullptr);
            kept.push_back((*group)[0].get());
        }
    }
    for (auto& a : kept)
        node->appendAttr(a);
}

// Builds a new list from all triangles but the chosen one, appends room for four and fills in
// their 12 corners. The chosen triangle's replacements therefore sit at the end, and triangles
// after it move down by one. attr keeps its old array until everything is written, so the corners
// can still be read from it.
void qxVertexArrayHelper::splitTriangle(qxGeometryAttr* attr, unsigned int first, float t0, float t1,
                                        float t2)
{
    if (!isGeometryType(attr, Gfx::QX_GFX_DRAW_TRIANGLES) || !isPlain(attr) || !attr->_vertexArray)
        return;
    const unsigned int v = vertexCountOf(attr);
    if (first % 3 != 0 || (unsigned long long)first + 3 > v)
        return;
    qxVertexArray* old = attr->_vertexArray;
    const qxVertexFormat f(formatOf(attr));
    auto cut = newGeometryAttr();
    qxSmartPointer<qxUnsignedIntList> others;
    others.adopt(qxUnsignedIntList::_instantiateFromPool(nullptr));
    if (!cut || !others)
        return;
    cut->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 0, 0, 0);
    // The empty array already fixes the format and flags, which copyPrimitives then takes from the
    // destination.
    cut->configureVertexArray(f, 0, flagsOf(attr), nullptr);
    for (unsigned int k = 0; k < v / 3; ++k)
        if (k != first / 3)
            others->append(k);
    copyTriangles(attr, cut, others);
    appendTriangle(cut, 4);
    // Fetched only after both copies, because each of them installs a new array in cut. The count
    // test catches a copy that was refused, and also a v that is no multiple of 3: v = 10 gives 6
    // + 12 = 18 vertices, not 19.
    qxVertexArray* fresh = cut->_vertexArray;
    if (!fresh || fresh->getVertexCount() != v + 9)
        return;
    const unsigned int a = first;
    // The 12 new corners begin where the v - 3 copied vertices end. With corners a, b, c and cuts
    // m0 on ab, m1 on bc, m2 on ca, the triangles are (m0, m1, m2), (m0, b, m1), (m1, c, m2) and
    // (m2, a, m0), all wound like the original.
    const unsigned int at = v - 3;
    // The midpoints, each written to every corner that uses it.
    const unsigned int m0[] = {at, at + 3, at + 11};
    const unsigned int m1[] = {at + 1, at + 5, at + 6};
    const unsigned int m2[] = {at + 2, at + 8, at + 9};
    for (unsigned int o : m0)
        interpolateVertex(old, fresh, a, a + 1, o, t0, f);
    for (unsigned int o : m1)
        interpolateVertex(old, fresh, a + 1, a + 2, o, t1, f);
    for (unsigned int o : m2)
        interpolateVertex(old, fresh, a + 2, a, o, t2, f);
    copyVertex(old, fresh, a + 1, at + 4, f);
    copyVertex(old, fresh, a + 2, at + 7, f);
    copyVertex(old, fresh, a, at + 10, f);
    fresh->commit();
    attr->setVertexArray(fresh);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (v + 9) / 3, 0, 0);
}

// ---- splitting for 16-bit indices

namespace
{
// A stretch of consecutive elements of the source: index positions when it is indexed, vertex
// numbers otherwise.
struct Piece
{
    unsigned int start;
    unsigned int length;
};
// The pieces that will form one output attribute; total is the sum of their lengths, with
// overlapping elements counted in each piece.
struct Bin
{
    unsigned long long total = 0;
    std::vector<Piece> pieces;
};
} // namespace

// Collects the new attribute sequence first and changes the node only at the end, so a node with
// nothing oversized is left untouched. Pieces take the place of the attribute they came from, and
// smaller attributes go back as the same objects. Either too many vertices or too many indices
// makes an attribute oversized.
void qxVertexArrayHelper::split(qxGeometry* node)
{
    if (!node)
        return;
    qxSmartPointer<Attrs::qxGeometryAttrList> rebuilt;
    rebuilt.adopt(Attrs::qxGeometryAttrList::_instantiateFromPool(nullptr));
    if (!rebuilt)
        return;
    std::vector<qxSmartPointer<Attrs::qxAttr>> attrs;
    bool splitAny = false;
    for (int i = 0; i < node->getAttrCount(); ++i)
    {
        Attrs::qxAttr* a = node->getAttr(i);
        auto* g = qxGeometryAttr::dynamicCast(a);
        if (g && (vertexCountOf(g) > kMaxPiece || (g->_indexArray && g->_indexArray->getCount() > kMaxPiece)))
        {
            qxSmartPointer<Attrs::qxGeometryAttrList> pieces;
            pieces.adopt(Attrs::qxGeometryAttrList::_instantiateFromPool(nullptr));
            if (!pieces)
                return;
            splitGeometryAndAppend(g, pieces);
            for (int k = 0; k < pieces->getCount(); ++k)
                attrs.push_back(pieces->get(k));
            splitAny = true;
        }
        else
            attrs.push_back(a);
    }
    if (!splitAny)
        return;
    // attrs holds references, which carry the attributes over the emptying of the node's list.
    node->_attributes->removeAll();
    for (auto& a : attrs)
        node->appendAttr(a);
}

// Describes the attribute as runs of elements, cuts runs that are too long, packs the pieces into
// bins and turns each bin into one attribute appended to out. A list is a single run, while each
// strip is a run of its own. Ranges are checked against the available elements before the first
// piece is appended. An attribute with few indices over many vertices can come out as a single
// piece, since only the vertices it uses are copied.
void qxVertexArrayHelper::splitGeometryAndAppend(qxSmartPointer<qxGeometryAttr> attr,
                                                 qxSmartPointer<Attrs::qxGeometryAttrList> out)
{
    if (!attr || !out || !attr->_vertexArray || attr->_primType < 0 || attr->_primType > 5)
        return;
    const int type = attr->_primType;
    qxIndexArray* indices = attr->_indexArray;
    const unsigned long long available = indices ? indices->getCount() : vertexCountOf(attr);
    // Runs of elements (index positions, or vertices of a plain attribute).
    std::vector<Piece> runs;
    const unsigned int p = verticesPerPrimitive(type);
    if (p)
    {
        const unsigned long long c = (unsigned long long)p * attr->_numPrims;
        if (attr->_offset + c > available)
            return;
        runs.push_back({attr->_offset, (unsigned int)c});
    }
    else
    {
        unsigned long long at = attr->_offset;
        for (unsigned int k = 0; k < attr->_numPrims; ++k)
        {
            const unsigned int length = attr->getPrimitiveLength(k);
            if (at + length > available)
                return;
            runs.push_back({(unsigned int)at, length});
            at += length;
        }
    }
    unsigned long long c = 0;
    for (const Piece& r : runs)
        c += r.length;
    // Rounding d up keeps the target at or below 65532. For 100000 triangles, c = 300000, d = 5
    // and the target is 60000, giving five pieces of 20000 triangles each.
    const unsigned long long d = (c + kTrianglePiece - 1) / kTrianglePiece;
    unsigned long long target = c / std::max<unsigned long long>(d, 2);
    unsigned long long limit = kMaxPiece;
    if (type == Gfx::QX_GFX_DRAW_LINES)
        target -= target % 2;
    else if (type == Gfx::QX_GFX_DRAW_TRIANGLES)
    {
        // Rounded down to whole triangles, as a cut inside one would shift the corners of
        // everything behind it.
        target -= target % 3;
        limit = kTrianglePiece;
    }
    // Elements repeated at a cut so that no segment or triangle spanning it is lost. A triangle
    // strip of 100000 vertices is cut into 0-49999 and 49998-99999, whose 49998 + 50000 triangles
    // are the original 99998.
    const unsigned int overlap =
        type == Gfx::QX_GFX_DRAW_LINE_STRIP ? 1u : (type == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP ? 2u : 0u);
    // A piece must move the run on, whatever the target came to.
    target = std::max<unsigned long long>(target, overlap + std::max(p, 1u));

    std::vector<Bin> bins;
    for (const Piece& run : runs)
    {
        unsigned long long start = run.start;
        unsigned long long remaining = run.length;
        while (remaining > 0)
        {
            const unsigned long long piece = remaining <= limit ? remaining : target;
            Bin* bin = nullptr;
            // Takes the first bin that is still below the target and has room, so short strips
            // share an attribute. A new bin takes its piece without this test, but a piece is
            // itself within the limit, so a bin never holds more than 65534 elements.
            for (Bin& b : bins)
                if (b.total < target && b.total + piece < kMaxPiece)
                {
                    bin = &b;
                    break;
                }
            if (!bin)
            {
                bins.emplace_back();
                // Valid only until the next emplace_back, which may move the bins; the pointer is
                // therefore looked up afresh for every piece.
                bin = &bins.back();
            }
            bin->pieces.push_back({(unsigned int)start, (unsigned int)piece});
            bin->total += piece;
            // Must come before the overlap is subtracted. Otherwise a finished triangle strip
            // would leave remaining at 2, and each further round would take 2 and give 2 back
            // without end.
            if (piece == remaining)
                break;
            start += piece - overlap;
            remaining -= piece - overlap;
        }
    }

    const qxVertexFormat f(formatOf(attr));
    const unsigned int flags = flagsOf(attr);
    const bool lists = p != 0;
    for (const Bin& bin : bins)
    {
        auto piece = newGeometryAttr();
        if (!piece)
            return;
        if (indices)
        {
            // The set yields the distinct vertex numbers in ascending order, so a vertex shared
            // within the bin is stored once; one used by several bins is copied into each of them.
            std::set<unsigned int> used;
            for (const Piece& q : bin.pieces)
                for (unsigned int k = 0; k < q.length; ++k)
                    used.insert(indices->getIndex(q.start + k));
            std::vector<unsigned int> vertices(used.begin(), used.end());
            auto array = newVertexArray(f, (unsigned int)vertices.size(), flags);
            // A bin has at most 65534 elements and so no more distinct vertices, which is why
            // 16-bit indices suffice whatever the width of the source indices.
            auto remapped = newIndexArray((unsigned int)bin.total, indices->getFlags(), qxIndexArray::k16Bit);
            if (!array || !remapped)
                return;
            for (unsigned int j = 0; j < vertices.size(); ++j)
                copyVertex(attr->_vertexArray, array, vertices[j], j, f);
            array->commit();
            unsigned int at = 0;
            for (const Piece& q : bin.pieces)
                for (unsigned int k = 0; k < q.length; ++k)
                {
                    const unsigned int v = indices->getIndex(q.start + k);
                    // The new index is the vertex's position in the sorted list, found by binary
                    // search; it is always present, as the same indices filled the set. Indices
                    // 10, 500, 10 give the vertices {10, 500} and become 0, 1, 0.
                    remapped->setIndex(at++,
                                       (unsigned int)(std::lower_bound(vertices.begin(), vertices.end(), v) -
                                                      vertices.begin()));
                }
            piece->setVertexArray(array);
            piece->configureIndexArray(remapped);
        }
        else
        {
            auto array = newVertexArray(f, (unsigned int)bin.total, flags);
            if (!array)
                return;
            unsigned int at = 0;
            for (const Piece& q : bin.pieces)
                for (unsigned int k = 0; k < q.length; ++k)
                    copyVertex(attr->_vertexArray, array, q.start + k, at++, f);
            array->commit();
            piece->setVertexArray(array);
        }
        // For lists the division is exact, since each piece is a whole number of primitives. For
        // strips each piece stays a strip of its own, with lengths in the order in which the
        // elements were written.
        if (lists)
            piece->configurePrimitive((Gfx::QX_GFX_DRAW)type, (unsigned int)(bin.total / p), 0, 0);
        else
        {
            piece->configurePrimitive((Gfx::QX_GFX_DRAW)type, (unsigned int)bin.pieces.size(), 0, 0);
            for (unsigned int k = 0; k < bin.pieces.size(); ++k)
                piece->setPrimitiveLength(k, bin.pieces[k].length);
        }
        out->append(piece.get());
    }
}

} // namespace Qon::Sg
