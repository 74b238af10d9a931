// The geometry toolbox of offline tools and loaders: rewrites the vertex and index data of geometry
// attributes and nodes. Vertices are copied and blended, formats widened or narrowed, indexed
// geometry unrolled and welded back, degenerate triangles dropped, primitives copied, deleted,
// stitched and split for 16-bit indices, triangle lists stripped, and normals, tangent space and
// feature edges derived. The helper keeps no state; its steps call one another through virtual
// operations so that a derived helper can replace any of them.
//
// Index lists, strip ranges and vertex numbers are checked before anything is written: an
// operation given ranges outside the data leaves its target unchanged.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxIntList;
class qxUnsignedIntList;
} // namespace Qon::Core
namespace Qon::Gfx
{
class qxVertexArray;
class qxIndexArray;
} // namespace Qon::Gfx
namespace Qon::Math
{
class qxVec3fList;
}
namespace Qon::Attrs
{
class qxGeometryAttr;
class qxGeometryAttrList;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxGeometry;

class qxVertexArrayHelper : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxVertexArrayHelper)
public:
    qxVertexArrayHelper() {}

    // Moves the strips of fewer than maxTriangles triangles of every plain strip attribute into a
    // new triangle list appended to the node; a strip attribute left without strips goes.
    virtual void unStripGeometry(qxGeometry* node, int maxTriangles);
    virtual void unStripGeometry(qxGeometry* node);
    // Plain strips; the list strictly ascending and below the strip count.
    virtual void deleteStrips(Attrs::qxGeometryAttr* attr, const Core::qxUnsignedIntList* list);
    // Plain triangles; the list strictly ascending and below the triangle count.
    virtual void deleteTriangles(Attrs::qxGeometryAttr* attr, const Core::qxUnsignedIntList* list);
    virtual void copyVertex(const Gfx::qxVertexArray* src, Gfx::qxVertexArray* dst, unsigned int from,
                            unsigned int to, const Gfx::qxVertexFormat& format);
    // Appends the listed strips, as separate triangles, to a plain triangle list.
    virtual void copyStripsToTriangle(Attrs::qxGeometryAttr* strips, Attrs::qxGeometryAttr* triangles,
                                      const Core::qxUnsignedIntList* list);
    // Appends the listed primitives of src (all of them without a list) to dst; both plain point,
    // line or triangle lists of one type.
    virtual void copyPrimitives(Attrs::qxGeometryAttr* src, Attrs::qxGeometryAttr* dst,
                                const Core::qxUnsignedIntList* list);
    virtual void copyTriangles(Attrs::qxGeometryAttr* src, Attrs::qxGeometryAttr* dst,
                               const Core::qxUnsignedIntList* list);
    // Merges the plain triangle lists, and the plain line lists, of one vertex format.
    virtual void compactGeometryAttr(qxGeometry* node);
    // One vertex per index; the index array goes.
    virtual void deindex(Attrs::qxGeometryAttr* attr);
    virtual void deindex(qxGeometry* node);
    // Rebuilds the vertices in the format (current AND keep) OR add.
    virtual void forceFormat(Attrs::qxGeometryAttr* attr, Gfx::qxVertexFormat add, Gfx::qxVertexFormat keep);
    // Whether b carries everything a carries.
    virtual bool isCompatible(Gfx::qxVertexFormat a, Gfx::qxVertexFormat b);
    // Welds exactly equal vertices: new vertices and one index per source vertex (32-bit indices
    // above 65535 unique vertices).
    virtual void reindexTriangles(Gfx::qxVertexArray* src, qxSmartPointer<Gfx::qxVertexArray>& outVertices,
                                  qxSmartPointer<Gfx::qxIndexArray>& outIndices);
    virtual void reindex(qxGeometry* node);
    // One strip holding every strip of a plain strip attribute, joined by repeated vertices.
    virtual void stitchStrips(Attrs::qxGeometryAttr* attr, qxSmartPointer<Attrs::qxGeometryAttr>& out);
    // Flat per-face normals for a triangle list (unrolled first when indexed).
    virtual void createNormals(Attrs::qxGeometryAttr* attr);
    // A new line list (the caller owns its one reference) of the boundary edges and of the edges
    // whose faces meet at more than creaseAngle degrees; null when there is none. A negative angle
    // keeps the boundary edges only.
    virtual Attrs::qxGeometryAttr* extractEdges(Attrs::qxGeometryAttr* attr, float offset, float creaseAngle);
    // Replaces the plain triangle starting at vertex `first` by four, cut at t0, t1, t2 along its edges.
    virtual void splitTriangle(Attrs::qxGeometryAttr* attr, unsigned int first, float t0, float t1, float t2);
    virtual void interpolateVertex(const Gfx::qxVertexArray* src, Gfx::qxVertexArray* dst, unsigned int a,
                                   unsigned int b, unsigned int out, float t,
                                   const Gfx::qxVertexFormat& format);
    virtual void removeDegenerate(qxGeometry* node);
    virtual void removeDegenerate(Attrs::qxGeometryAttr* attr);
    virtual void appendTriangle(Attrs::qxGeometryAttr* attr, int count);
    virtual void generateTangentsAndBinormals(Attrs::qxGeometryAttr* attr, int texSet);
    // Drops the index triples that repeat an index; a count that is no multiple of 3 is refused.
    virtual void removeDegenerate(Gfx::qxIndexArray* indices);

    // Indexed triangle list to indexed strips over the same, shared vertices. out is in itself when
    // there is nothing to strip or the input is not an indexed triangle list whose indices lie
    // below its index count.
    void strip(Attrs::qxGeometryAttr* in, qxSmartPointer<Attrs::qxGeometryAttr>& out);
    // Replaces every attribute that 16-bit indices cannot address by pieces that they can.
    void split(qxGeometry* node);
    void splitGeometryAndAppend(qxSmartPointer<Attrs::qxGeometryAttr> attr,
                                qxSmartPointer<Attrs::qxGeometryAttrList> out);
};

// Welding: the unique number of vertex `vertex` of the array being welded, appending it to
// `unique` when it is new. findVertexCompare orders two entries of `unique` by their vertices,
// exactly, component by component (1 when the first is smaller).
int getMap(int vertex, Core::qxIntList* unique, Gfx::qxVertexArray* vertices);
int findVertexCompare(const void* p, const void* q);

// The unnormalised normal (p_b - p_a) x (p_c - p_a).
void __vah_computeNormal(Math::qxVec3f& out, Gfx::qxVertexArray* vertices, int a, int b, int c);
// Edge bookkeeping of extractEdges: a pair met again drops the stored one (when the normals are
// within the threshold, or always without normals), else the pair is stored.
void __vah_checkEdge(Core::qxIntList* edges, Math::qxVec3fList* normals, int a, int b, Math::qxVec3f& normal,
                     float threshold);
// Gradients of position over texture space for one triangle.
void calc_gradients(Math::qxVec3f& dPdu, Math::qxVec3f& dPdv, Math::qxVec3f& p0, Math::qxVec3f& p1,
                    Math::qxVec3f& p2, Math::qxVec2f& t0, Math::qxVec2f& t1, Math::qxVec2f& t2);
// Adds one triangle's gradients to its three vertices.
void ACCUMULATE_DUDV(unsigned int a, unsigned int b, unsigned int c, Gfx::qxComponentEditInfo positions,
                     Gfx::qxComponentEditInfo texCoords, qxSmartPointer<Math::qxVec3fList> tangents,
                     qxSmartPointer<Math::qxVec3fList> binormals);

// Entry i of 0, 1, 2, 0, 1, 2, 0, 1.
int MOD3(int i);

} // namespace Qon::Sg
