// Small records of the graphics library: the vertex format word, the vertex component filter, the
// component edit record and the render destination format.
#pragma once

namespace Qon::Gfx
{

// The vertex format word: which components a vertex carries and how many of the repeated ones.
// Bits: 0 positions (3 floats), 1 normals (3 floats), 2 packed colour (32 bits), 3 with 1 the normals
// packed (3 signed normalized bytes and one unused, each byte c standing for c / 127), 4-7 blend
// weights (floats), 8-11 blend indices (bytes), 12-15 carried along unread, 16-19 texture coordinate
// sets (2 floats each), 20-21 extra value (1 = one float, 2 = two floats), 22 binormals, 23 tangents.
class qxVertexFormat
{
public:
    enum : unsigned int
    {
        kPositions = 1u << 0,
        kNormals = 1u << 1,
        kColors = 1u << 2,
        kPackedNormals = 1u << 3,
        kBinormals = 1u << 22,
        kTangents = 1u << 23
    };

    qxVertexFormat(unsigned int bits = 0) : _bits(bits) {}
    operator unsigned int() const { return _bits; }

    bool hasPositions() const { return (_bits & kPositions) != 0; }
    bool hasNormals() const { return (_bits & kNormals) != 0; }
    bool hasColors() const { return (_bits & kColors) != 0; }
    bool hasPackedNormals() const
    {
        return (_bits & (kNormals | kPackedNormals)) == (kNormals | kPackedNormals);
    }
    bool hasBinormals() const { return (_bits & kBinormals) != 0; }
    bool hasTangents() const { return (_bits & kTangents) != 0; }
    unsigned int getBlendWeightCount() const { return (_bits >> 4) & 0xFu; }
    unsigned int getBlendIndexCount() const { return (_bits >> 8) & 0xFu; }
    unsigned int getTextureCoordSetCount() const { return (_bits >> 16) & 0xFu; }
    // Floats of each texture coordinate set, from the code in the top byte: 0 (and 1) two, 2 three,
    // 3 four (s, t, r, q for projective texturing).
    unsigned int getTextureCoordSize() const
    {
        unsigned int code = (_bits >> 24) & 3u;
        return code < 2 ? 2 : code + 1;
    }
    // Floats of the extra value: 0, 1 or 2 (the code 3 is read as none).
    unsigned int getExtraCount() const
    {
        unsigned int code = (_bits >> 20) & 3u;
        return code == 3 ? 0 : code;
    }
    void setTextureCoordSetCount(unsigned int n) { _bits = (_bits & ~(0xFu << 16)) | ((n & 0xFu) << 16); }
    void setBlendWeightCount(unsigned int n) { _bits = (_bits & ~(0xFu << 4)) | ((n & 0xFu) << 4); }
    void setBlendIndexCount(unsigned int n) { _bits = (_bits & ~(0xFu << 8)) | ((n & 0xFu) << 8); }

    unsigned int _bits;
};

// Which vertex components drawing may use, in the bits of the vertex format word.
struct qxVertexComponentFilter
{
    qxVertexComponentFilter(unsigned int mask = 0xFFFFFFFFu) : _mask(mask) {}
    unsigned int _mask;
};

// Direct access to one component of a vertex or index array. The caller fills the set number,
// component, first vertex and count (0: all from the first on); lock fills the count, the address
// of the first element and the stride in bytes between elements.
struct qxComponentEditInfo
{
    unsigned int _set = 0; // texture coordinate set, or blend weight / index number
    int _component = 0;    // QX_GFX_VERTEX_COMPONENT
    unsigned int _first = 0;
    unsigned int _count = 0;
    void* _data = nullptr;
    unsigned int _stride = 0;
};

// What a render destination is made of (ten 32-bit words); bit counts of -1 mean no preference.
struct qxRenderDestinationFormat
{
    int _type = 1; // QX_GFX_RENDERDESTINATION_TYPE
    int _width = 0;
    int _height = 0;
    int _colorBits = -1;
    int _alphaBits = -1;
    int _depthBits = -1;
    int _stencilBits = -1;
    float _scale = 1.0f;
    unsigned int _flags = 0;
    unsigned int _reserved = 0;
};

} // namespace Qon::Gfx
