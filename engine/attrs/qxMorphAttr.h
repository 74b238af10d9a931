// Morphing: a morphed geometry attribute blends weighted targets into its geometry's vertex array
// just before drawing it. Morph data objects hold base and target vectors and the active targets
// with their weights, which animation sets from frame to frame; they recompute only when a target
// or weight changed.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"

namespace Qon::Core
{
class qxDataList;
class qxPointerList;
class qxFloatList;
} // namespace Qon::Core

namespace Qon::Math
{
class qxVec3fListList;
}

namespace Qon::Gfx
{
class qxVertexArray;
}

namespace Qon::Attrs
{

class qxGeometryAttr;

// Gives a list of plain values n entries; new entries are zero. Morph weights and keys grow so.
void qxSetMorphListCount(Core::qxDataList* list, int n, int elementSize);

class qxMorphData : public Core::qxObject
{
    QX_DECLARE_ATTRS_CLASS(qxMorphData)
public:
    qxMorphData() {}

    virtual void morph(Gfx::qxVertexArray* vertices) = 0;
    virtual void setActiveCount(int n) = 0;
    virtual int getActiveCount() const = 0;
    virtual void setActiveTargetCoefficient(int slot, float weight) = 0;
    virtual float getActiveTargetCoefficient(int slot) const = 0;
    virtual void setActiveTargetIndex(int slot, int target) = 0;
};

QX_DECLARE_ATTR_LIST(qxMorphDataList, Core::qxTObjectList, qxMorphData)

// Morphs one three-float component of a vertex array.
class qxVector3MorphData : public qxMorphData
{
    QX_DECLARE_ATTRS_CLASS(qxVector3MorphData)
public:
    qxVector3MorphData() {}

    void userAllocateFields(bool atCreation) override;
    void userDeallocateFields() override;

    void morph(Gfx::qxVertexArray* vertices) override;
    void setActiveCount(int n) override;
    int getActiveCount() const override { return _activeCount; }
    void setActiveTargetCoefficient(int slot, float weight) override;
    float getActiveTargetCoefficient(int slot) const override;
    void setActiveTargetIndex(int slot, int target) override;
    void* const* getActiveTargets() const;
    const float* getActiveCoeff() const;
    bool isDirty() const { return _dirty; }

    // Normals, binormals and tangents are normalised after morphing when set.
    static bool _normalizeMorphTarget;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_base = nullptr;
    static inline Core::qxMetaField* k_targets = nullptr;
    static inline Core::qxMetaField* k_targetCount = nullptr;
    static inline Core::qxMetaField* k_vertexCount = nullptr;
    static inline Core::qxMetaField* k_activeTargets = nullptr;
    static inline Core::qxMetaField* k_activeCoeff = nullptr;
    static inline Core::qxMetaField* k_activeCount = nullptr;
    static inline Core::qxMetaField* k_component = nullptr;
    static inline Core::qxMetaField* k_dirty = nullptr;

    qxVec3fAlignedList* _base;
    Math::qxVec3fListList* _targets; // one list of vectors per target
    int _targetCount;
    int _vertexCount;
    Core::qxPointerList* _activeTargets; // per slot: the vector data of its target
    Core::qxFloatList* _activeCoeff;     // per slot: its weight
    int _activeCount;
    int _component; // QX_GFX_VERTEX_COMPONENT
    bool _dirty;
};

class qxMorphedGeometryAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxMorphedGeometryAttr)
public:
    qxMorphedGeometryAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_geometry = nullptr;
    static inline Core::qxMetaField* k_morphList = nullptr;

    qxGeometryAttr* _geometry;
    qxMorphDataList* _morphList; // made with the attribute
};

} // namespace Qon::Attrs
