// Vertex blending (skinning): the blend matrices handed to the visual context, one per
// blend-matrix unit (matrix stacks 10 + n) or a whole array at once, and the blending switch.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/math/qxMatrix44.h"

namespace Qon::Utils
{
class qxMatrixObject;
class qxMatrixObjectList;
class qxNonRefCountedMatrixObjectList;
} // namespace Qon::Utils

namespace Qon::Attrs
{

// One blend matrix for the unit _blendMatID.
class qxVertexBlendMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxVertexBlendMatrixAttr)
public:
    qxVertexBlendMatrixAttr() { _m.makeIdentity(); }
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    short getUnitID() const override { return (short)_blendMatID; }
    void setUnitID(short unit) override { _blendMatID = (unsigned short)unit; }
    int getUnitCount(Gfx::qxCapabilityManager* capabilities) override;
    void setMatrix(const Math::qxMatrix44f& m) { _m = m; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_blendMatID = nullptr;

    Math::qxMatrix44f _m;
    unsigned short _blendMatID;
};

// One blend matrix read at apply time from a matrix object that several attributes may share.
class qxRefVertexBlendMatrixAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxRefVertexBlendMatrixAttr)
public:
    qxRefVertexBlendMatrixAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    short getUnitID() const override { return (short)_blendMatID; }
    void setUnitID(short unit) override { _blendMatID = (unsigned short)unit; }
    void setMatrixObject(Utils::qxMatrixObject* object);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_blendMatID = nullptr;

    Utils::qxMatrixObject* _m; // counted
    unsigned short _blendMatID;
};

// The joint matrices of a skeleton, each moved by the skeleton transform, sent as one array.
class qxVertexBlendMatrixListAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxVertexBlendMatrixListAttr)
public:
    qxVertexBlendMatrixListAttr()
    {
        _skeletonTransform.makeIdentity();
        _skeletonInverseTransform.makeIdentity();
    }
    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    void setSkeletonTransform(const Math::qxMatrix44f& transform, const Math::qxMatrix44f& inverse);
    void getSkeletonTransform(const Math::qxMatrix44f*& transform, const Math::qxMatrix44f*& inverse) const;
    int getMatrixCount() const;
    Utils::qxMatrixObject* getMatrixPointer(int i) const;
    void setMatrixPointer(int i, Utils::qxMatrixObject* object);
    // Sets the number of joint matrices, growing the matrix cache when it is too small.
    void setMatrixCount(int n);
    const Math::qxMatrix44f* getMatrixCache() const
    {
        return static_cast<const Math::qxMatrix44f*>(_matrixCache);
    }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_matrixList = nullptr;
    static inline Core::qxMetaField* k_skeletonTransform = nullptr;
    static inline Core::qxMetaField* k_skeletonInverseTransform = nullptr;
    static inline Core::qxMetaField* k_matrixCache = nullptr;
    static inline Core::qxMetaField* k_isSkeletonTransformIdentity = nullptr;
    static inline Core::qxMetaField* k_isSkeletonTransformSet = nullptr;
    static inline Core::qxMetaField* k_currentMatrixCount = nullptr;

    Utils::qxMatrixObjectList* _matrixList; // made with the attribute
    Math::qxMatrix44f _skeletonTransform;
    Math::qxMatrix44f _skeletonInverseTransform; // kept for clients; apply does not use it
    void* _matrixCache;                          // _currentMatrixCount matrices, 16-byte aligned
    bool _isSkeletonTransformIdentity;
    bool _isSkeletonTransformSet;
    int _currentMatrixCount; // capacity of _matrixCache; -1 before the first allocation

private:
    // Replaces the cache by one of n matrices, keeping what fits; false when no memory was had.
    bool reallocateCache(int n);
};

// An array of matrices that the owner fills.
class qxBlendMatricesAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxBlendMatricesAttr)
public:
    qxBlendMatricesAttr() {}
    void postFileRead() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    // Makes room for n matrices (a larger block only when needed) and sends n.
    void configure(unsigned int n);
    Math::qxMatrix44f* getMatrices() const { return reinterpret_cast<Math::qxMatrix44f*>(_matrixCache); }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_matrixCache = nullptr;
    static inline Core::qxMetaField* k_currentMatrixCount = nullptr;
    static inline Core::qxMetaField* k_matrixCacheCapacity = nullptr;

    Core::qxMemory* _matrixCache;
    unsigned int _currentMatrixCount;
    unsigned int _matrixCacheCapacity;
};

// Blend matrices chosen from a palette by index.
class qxBlendMatrixPaletteAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxBlendMatrixPaletteAttr)
public:
    qxBlendMatrixPaletteAttr() {}
    void postFileRead() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    // Room for n indices, without matrices of its own.
    void configureWithoutCache(unsigned int n);
    unsigned int* getMatrixIndices() const { return reinterpret_cast<unsigned int*>(_matrixIndices); }
    // Matrix i of target = palette[index i]; indices outside the palette are skipped.
    void setMatricesUsingPalette(const Math::qxMatrix44f* palette, unsigned int paletteCount,
                                 qxBlendMatricesAttr* target) const;
    // Matrix i of target = the matrix of list entry (index i).
    void setMatricesUsingList(const Utils::qxNonRefCountedMatrixObjectList* list,
                              qxBlendMatricesAttr* target) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_matrixCache = nullptr;
    static inline Core::qxMetaField* k_matrixIndices = nullptr;
    static inline Core::qxMetaField* k_currentMatrixCount = nullptr;
    static inline Core::qxMetaField* k_capacity = nullptr;

    Core::qxMemory* _matrixCache;
    Core::qxMemory* _matrixIndices;
    unsigned int _currentMatrixCount;
    unsigned int _capacity;
};

class qxVertexBlendStateAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxVertexBlendStateAttr)
public:
    qxVertexBlendStateAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void setState(bool enabled) { _enabled = enabled; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_enabled = nullptr;

    bool _enabled;
};

QX_DECLARE_ATTR_LIST(qxVertexBlendMatrixAttrList, Core::qxTObjectList, qxVertexBlendMatrixAttr)
QX_DECLARE_ATTR_LIST(qxBlendMatrixPaletteAttrList, Core::qxTObjectList, qxBlendMatrixPaletteAttr)

} // namespace Qon::Attrs
