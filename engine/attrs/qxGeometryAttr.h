// The attributes that draw: a vertex array, an optional index array, a primitive type and which
// primitives to draw. qxGeometryAttr is abstract and yields a qxGeometryAttr1_5 when asked for an
// instance; qxGeometryAttr2 binds a second-kind vertex array to a unit and may draw from it.
//
// Primitive types (QX_GFX_DRAW): 0 points, 1 lines, 2 line strips, 3 triangles, 4 triangle strips,
// 5 triangle fans. For the strip types _numPrims counts strips and the strip-length array gives
// the vertices of each strip.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxResult.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxRay.h"
#include "engine/math/qxVec.h"

namespace Qon::Core
{
class qxUnsignedIntList;
}

namespace Qon::Math
{
class qxVec3fList;
}

namespace Qon::Gfx
{
class qxVertexArray;
class qxVertexArray2;
class qxIndexArray;
class qxPrimLengthArray;
} // namespace Qon::Gfx

namespace Qon::Attrs
{

class qxGeometryAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxGeometryAttr)
public:
    qxGeometryAttr() {}

    using qxVisualAttribute::apply;
    using qxVisualAttribute::synchronizeDefault;
    void synchronizeDefault(Gfx::qxVisualContext* context) override;
    // The arrays are told to give back what a context holds for them; the data stays.
    void reset() override;

    virtual int configureVertexArray(const Gfx::qxVertexFormat& format, unsigned int vertexCount,
                                     unsigned int flags, Gfx::qxVisualContext* context) = 0;
    virtual void transform(const Math::qxMatrix44f& m) = 0;
    virtual void computeBound(Math::qxVec3f* min, Math::qxVec3f* max) = 0;
    // The first hit, searching from the start.
    virtual bool intersectRay(const Math::qxRay* ray, Math::qxVec3f& point, Math::qxVec3f& normal,
                              Math::qxRay::ISET_SIDES sides);
    // The next hit after (primitive, vertex) when resume is set, in primitive order (not the
    // nearest); primitive and vertex tell where it was found.
    virtual bool intersectRay(const Math::qxRay* ray, Math::qxVec3f& point, Math::qxVec3f& normal,
                              int& primitive, int& vertex, Math::qxRay::ISET_SIDES sides, bool resume) = 0;
    virtual qxResult setTangents(Math::qxVec3fList* tangents) = 0;
    virtual qxResult setBinormals(Math::qxVec3fList* binormals) = 0;
    virtual bool configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                                    unsigned int primOffset) = 0;
    virtual void setPrimitiveLength(unsigned int index, unsigned int length) = 0;
    // Entry i of the older stored strip-length list, 0 without one.
    virtual unsigned int getPrimitiveLength(unsigned int index) const;
    virtual unsigned int getNumVerts() const = 0;

    unsigned int getVertexCount() const;
    Gfx::qxVertexFormat getVertexFormat() const;
    Gfx::qxVertexArray* getVertexArray() const { return _vertexArray; }
    void setVertexArray(Gfx::qxVertexArray* vertices);
    Gfx::qxIndexArray* getIndexArray() const { return _indexArray; }
    void configureIndexArray(Gfx::qxIndexArray* indices);
    Math::qxVec3fList* getTangents() const { return _dPds; }
    Math::qxVec3fList* getBinormals() const { return _dPdt; }
    void setPosition(unsigned int i, const Math::qxVec3f& p);
    void setColor(unsigned int i, const Math::qxVec4f& color);
    void setTextureCoord(unsigned int i, unsigned int set, const Math::qxVec2f& uv);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertexArray = nullptr;
    static inline Core::qxMetaField* k_indexArray = nullptr;
    static inline Core::qxMetaField* k_primType = nullptr;
    static inline Core::qxMetaField* k_numPrims = nullptr;
    static inline Core::qxMetaField* k_offset = nullptr;
    static inline Core::qxMetaField* k_primLengths = nullptr;
    static inline Core::qxMetaField* k_handle = nullptr;
    static inline Core::qxMetaField* k_dPds = nullptr;
    static inline Core::qxMetaField* k_dPdt = nullptr;
    static inline Core::qxMetaField* k_primOffset = nullptr;

    Gfx::qxVertexArray* _vertexArray; // counted
    Gfx::qxIndexArray* _indexArray;   // counted; none: vertices in order
    int _primType;                    // QX_GFX_DRAW
    unsigned int _numPrims;
    unsigned int _offset;                  // first vertex, or first index with an index array
    Core::qxUnsignedIntList* _primLengths; // strip lengths in the older stored form
    int _handle;                           // carried only
    Math::qxVec3fList* _dPds;              // tangents as read from a scene file
    Math::qxVec3fList* _dPdt;              // binormals as read from a scene file
    unsigned int _primOffset;              // first strip to draw
};

class qxGeometryAttr1_5 : public qxGeometryAttr
{
    QX_DECLARE_ATTRS_CLASS(qxGeometryAttr1_5)
public:
    qxGeometryAttr1_5() {}

    using qxGeometryAttr::intersectRay;
    void postFileRead() override;
    void makeConcrete(Core::qxMetaObject* storedAs) override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    int configureVertexArray(const Gfx::qxVertexFormat& format, unsigned int vertexCount, unsigned int flags,
                             Gfx::qxVisualContext* context) override;
    void transform(const Math::qxMatrix44f& m) override;
    void computeBound(Math::qxVec3f* min, Math::qxVec3f* max) override;
    bool intersectRay(const Math::qxRay* ray, Math::qxVec3f& point, Math::qxVec3f& normal, int& primitive,
                      int& vertex, Math::qxRay::ISET_SIDES sides, bool resume) override;
    qxResult setTangents(Math::qxVec3fList* tangents) override;
    qxResult setBinormals(Math::qxVec3fList* binormals) override;
    bool configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                            unsigned int primOffset) override;
    void setPrimitiveLength(unsigned int index, unsigned int length) override;
    // Entry i of the strip-length array, 0 when there is none or i lies beyond it.
    unsigned int getPrimitiveLength(unsigned int index) const override;
    unsigned int getNumVerts() const override;
    virtual qxSmartPointer<Gfx::qxPrimLengthArray> getPrimLengthArray() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_stripLengths = nullptr;

    Gfx::qxPrimLengthArray* _stripLengths; // counted; entry i: vertices of strip i

private:
    // The strip-length array, created in the attribute's pool, holding at least `count` entries.
    Gfx::qxPrimLengthArray* ensureStripLengths(unsigned int count);
    // The first drawn vertex: _offset plus the lengths of the strips before _primOffset.
    unsigned int firstDrawnVertex() const;
    // Writes one per-vertex component from a list, adding the component to the format first.
    qxResult setComponentList(Math::qxVec3fList* list, unsigned int formatBit, int component);
};

class qxGeometryAttr2 : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxGeometryAttr2)
public:
    qxGeometryAttr2() {}

    QX_VISUAL_ATTRIBUTE_OPERATIONS
    short getUnitID() const override { return (short)_unitID; }
    void setUnitID(short unit) override { _unitID = (unsigned int)(int)unit; }
    void reset() override;
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;

    virtual void setVertexArray(qxSmartPointer<Gfx::qxVertexArray2> vertices);
    virtual void setPrimLengthArray(qxSmartPointer<Gfx::qxPrimLengthArray> lengths);
    virtual qxSmartPointer<Gfx::qxPrimLengthArray> getPrimLengthArray() const;
    virtual bool configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                                    unsigned int primOffset);
    virtual unsigned int getNumVerts() const;
    unsigned int getVertexCount() const;
    void configureIndexArray(Gfx::qxIndexArray* indices);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertexArray = nullptr;
    static inline Core::qxMetaField* k_indexArray = nullptr;
    static inline Core::qxMetaField* k_stripLengths = nullptr;
    static inline Core::qxMetaField* k_primType = nullptr;
    static inline Core::qxMetaField* k_numPrims = nullptr;
    static inline Core::qxMetaField* k_offset = nullptr;
    static inline Core::qxMetaField* k_unitID = nullptr;
    static inline Core::qxMetaField* k_drawState = nullptr;
    static inline Core::qxMetaField* k_primOffset = nullptr;

    Gfx::qxVertexArray2* _vertexArray;     // counted
    Gfx::qxIndexArray* _indexArray;        // counted
    Gfx::qxPrimLengthArray* _stripLengths; // counted
    int _primType;                         // QX_GFX_DRAW
    unsigned int _numPrims;
    unsigned int _offset;
    unsigned int _unitID;
    bool _drawState; // whether apply also draws
    unsigned int _primOffset;
};

QX_DECLARE_ATTR_LIST(qxGeometryAttrList, Core::qxTObjectList, qxGeometryAttr)

// The draw sequence of every geometry attribute, with its vertex array already bound. The index
// array (when given) is bound for the draw only.
void geometryAttrApply(Gfx::qxVisualContext* context, Gfx::qxIndexArray* indices,
                       Gfx::qxPrimLengthArray* lengths, Gfx::QX_GFX_DRAW type, unsigned int numPrims,
                       unsigned int offset, unsigned int primOffset);
// How many vertices a draw with these settings uses (never below 0).
unsigned int getInternalNumVerts(unsigned int vertexCount, Gfx::qxIndexArray* indices,
                                 Gfx::qxPrimLengthArray* lengths, Gfx::QX_GFX_DRAW type,
                                 unsigned int numPrims, unsigned int offset, unsigned int primOffset);
// Transforms one direction component of every vertex by m and normalises what is not too short.
void transformAndNormalize(Gfx::QX_GFX_VERTEX_COMPONENT component, Gfx::qxVertexArray* vertices,
                           Math::qxMatrix44f& m);
// The tangent of a triangle edge p0 -> p1 with texture coordinates uv0 -> uv1, perpendicular to n.
Math::qxVec3f computeTangent(Math::qxVec3f normal, Math::qxVec3f p0, Math::qxVec3f p1, Math::qxVec2f uv0,
                             Math::qxVec2f uv1);

} // namespace Qon::Attrs
