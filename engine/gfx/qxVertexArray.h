// Vertices for drawing: interleaved in one block, each vertex carrying the components its format
// word names (qxVertexFormat), in the order position, normal, colour, blend weights, blend indices,
// texture coordinate sets, extra value, binormal, tangent.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxVec.h"

namespace Qon::Gfx
{

class qxVisualContext;
struct qxArrayBuffers;

// Where each component lies inside one vertex; -1 when the format lacks it.
struct qxVertexLayout
{
    explicit qxVertexLayout(qxVertexFormat format);
    // Offset of a component (set: texture set or blend number), or -1.
    int offsetOf(int component, unsigned int set = 0) const;
    // How many elements of a component a vertex of `format` carries (1 for the single ones).
    static unsigned int setCount(int component, qxVertexFormat format);
    // Bytes of one element of a component.
    static int elementSize(int component, qxVertexFormat format);

    qxVertexFormat format;
    int position = -1, normal = -1, color = -1, blendWeights = -1, blendIndices = -1, texCoords = -1,
        extra = -1, binormal = -1, tangent = -1;
    int stride = 0;
};

// A normal packed as the format word's bit 3 keeps it: OpenGL reads each byte c as c / 127, so the
// components 0, 1 and -1 come back as the very floats they were. Any other value comes back rounded.
bool qxNormalPacksExactly(const float normal[3]);
void qxPackNormal(const float normal[3], unsigned char packed[4]);
void qxUnpackNormal(const unsigned char packed[4], float normal[3]);

class qxVertexArray : public Core::qxObject
{
    QX_DECLARE_CLASS(qxVertexArray)
public:
    qxVertexArray() {}

    // A file may claim more vertices than its block holds: the count is cut to the block.
    void postFileRead() override;
    void preWrite() override;
    void userDestruct() override;
    void userCopyDeep(const Core::qxObject* source) override;
    void userCopyShallow(const Core::qxObject* source) override;

    // Sizes the array for `count` vertices of `format`. Components that the old and the new format
    // share keep their values for the vertices that remain; everything new is zero. Answers 1 on
    // success and 0 when the size is out of range. The context is not needed: drawing reads the
    // vertices from memory.
    int configure(unsigned int format, unsigned int count, unsigned int flags, qxVisualContext* context);
    // As configure, for a caller that writes every byte of every vertex before anything reads them:
    // nothing is kept and nothing is zeroed, so that a large array's pages are touched by its writer
    // alone.
    int configureForWriting(unsigned int format, unsigned int count, unsigned int flags);

    unsigned int getVertexCount() const { return _count; }
    qxVertexFormat getVertexFormat() const { return qxVertexFormat(_format); }
    unsigned int getFlags() const { return _flags; }
    int getStride() const;
    const unsigned char* getData() const;
    // Writes through this pointer are committed by the writer.
    unsigned char* getData();
    // Changes since the last commit are final (counts edits, for whoever caches the vertices, as
    // the contexts' buffer objects do). The writes of this class count by themselves: the setters,
    // configure, unlock after writing and copies into the array.
    void commit() { ++_revision; }
    unsigned int getRevision() const { return _revision; }
    // Gives back what contexts hold for the array; the vertices stay.
    void reset();

    // Makes this array the other side of `source`: its vertices with every normal reversed. Until
    // anything but a context's drawing reads or writes this array, it keeps no vertices of its own
    // (a model's back faces would double the memory of its front faces) and shows the source's as
    // they are; the first such access makes its own copy. A null source ends the view with no
    // vertices.
    void mirrorNormalsOf(qxVertexArray* source);
    // The array whose vertices this one shows with reversed normals while it has none of its own.
    const qxVertexArray* getNormalMirrorSource() const;

    // Per-vertex access; an index or component that does not exist is ignored (reads leave the
    // output unchanged and answer false).
    void setPosition(unsigned int i, const Math::qxVec3f& p);
    bool getPosition(unsigned int i, Math::qxVec3f& p) const;
    void setNormal(unsigned int i, const Math::qxVec3f& n);
    bool getNormal(unsigned int i, Math::qxVec3f& n) const;
    void setColor(unsigned int i, unsigned int packed);
    bool getColor(unsigned int i, unsigned int& packed) const;
    void setTextureCoord(unsigned int i, unsigned int set, const Math::qxVec2f& uv);
    bool getTextureCoord(unsigned int i, unsigned int set, Math::qxVec2f& uv) const;
    // As many of the four as the format's texture-coordinate size holds; reads fill the rest from
    // (0, 0, 0, 1).
    void setTextureCoord4(unsigned int i, unsigned int set, const Math::qxVec4f& stq);
    bool getTextureCoord4(unsigned int i, unsigned int set, Math::qxVec4f& stq) const;
    void setBlendWeight(unsigned int i, unsigned int j, float w);
    bool getBlendWeight(unsigned int i, unsigned int j, float& w) const;
    void setBlendIndex(unsigned int i, unsigned int j, unsigned char index);
    bool getBlendIndex(unsigned int i, unsigned int j, unsigned char& index) const;
    void setExtra(unsigned int i, const float* values);
    bool getExtra(unsigned int i, float* values) const;
    void setBinormal(unsigned int i, const Math::qxVec3f& b);
    bool getBinormal(unsigned int i, Math::qxVec3f& b) const;
    void setTangent(unsigned int i, const Math::qxVec3f& t);
    bool getTangent(unsigned int i, Math::qxVec3f& t) const;

    // Opens one component for direct access (see qxComponentEditInfo); fails when the component
    // is missing or the range lies outside the array. Packed normals are widened to floats first, so
    // that whoever opens the normals finds the floats every other format holds. unlock closes it:
    // readOnly 1 after reading, 0 after writing (which commits).
    qxResult lock(qxComponentEditInfo* info);
    void unlock(qxComponentEditInfo* info, int readOnly);

    // Copies the components named in `format` that both arrays hold from vertex srcIndex of src to
    // vertex dstIndex of dst.
    static void copyVertex(qxVertexArray* dst, unsigned int dstIndex, const qxVertexArray* src,
                           unsigned int srcIndex, const qxVertexFormat& format);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_format = nullptr;
    static inline Core::qxMetaField* k_count = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;
    static inline Core::qxMetaField* k_data = nullptr;

    unsigned int _format;
    unsigned int _count;
    unsigned int _flags;
    Core::qxMemory* _data;
    unsigned int _revision = 0;
    // What contexts hold for the vertices; not a field, so never stored or copied.
    qxArrayBuffers* _buffers = nullptr;
    // The source of mirrorNormalsOf (counted); not a field either.
    mutable qxVertexArray* _mirrorSource = nullptr;

private:
    // Gives an array that shows another's vertices its own copy, normals reversed.
    void ownVertices() const;
    void endMirror() const;
    // A copy of a view takes the vertices the view shows.
    void copyView(const Core::qxObject* source);
    unsigned char* element(unsigned int i, int component, unsigned int set) const;
    // The element about to be written: counts the edit.
    unsigned char* written(unsigned int i, int component, unsigned int set);
};

// A vertex array that a context binds to a vertex-data unit (qxVisualContext::setVertexArray2);
// unit 0 is the array drawing reads.
class qxVertexArray2 : public qxVertexArray
{
    QX_DECLARE_CLASS(qxVertexArray2)
public:
    qxVertexArray2() {}

    // The data of one kind of vertex component: the address of that component of vertex 0, or
    // null when the vertices lack it (or have no data). Kinds number the components from 1: 1
    // positions, 2 normals, 3 colours, 4 texture coordinates, 5 blend weights, 6 blend indices,
    // 7 the extra value, 8 binormals, 9 tangents; set picks a texture coordinate set.
    const unsigned char* findVertexData(int kind, unsigned int set) const;

    using qxVertexArray::getVertexCount;
    // The vertex count of one stream; every stream of this array has the same count.
    unsigned int getVertexCount(int stream) const
    {
        (void)stream;
        return _count;
    }
};

} // namespace Qon::Gfx
