// The render traversal. It walks a scene graph keeping the complete render state in its attribute
// stack manager (matrices included), the view and projection, a stack of times for animated
// subtrees, palettes for skinned geometry and named segment overrides, and hands every visible
// geometry with the current state to its sorter, whose display list is what a frame draws.
// Transient attributes and matrices come from pools that reset() recycles once per frame.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxObjectPool.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxAttr;
class qxAttrDefaultManager;
class qxDisplayListAttr;
class qxMatrixOptStateAttr;
class qxModelViewMatrixAttr;
class qxNonRefCountedAttrList;
class qxNormalizeNormalsStateAttr;
class qxTimeAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxCapabilityManager;
class qxVisualContext;
} // namespace Qon::Gfx
namespace Qon::Core
{
class qxIntList;
class qxStringObjList;
} // namespace Qon::Core
namespace Qon::Utils
{
class qxLongStack;
class qxNonRefCountedMatrixObjectList;
} // namespace Qon::Utils

namespace Qon::Sg
{

class qxAttrStackManager;
class qxAttrPoolManager;
class qxNodeListList;
class qxNonRefCountedTransformList;
class qxSorter;

class qxCommonTraversal : public qxTraversal
{
    QX_DECLARE_SG_CLASS(qxCommonTraversal)
public:
    // Mode bits of _modeMask: this class defines none; derived traversals start at bit 1.
    enum COMMON_TRAVERSAL_FLAG
    {
        COMMON_TRAVERSAL_START_BIT = 0,
        COMMON_TRAVERSAL_END_BIT = 0
    };

    qxCommonTraversal() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void begin(qxNode* root) override;
    void end(qxNode* root) override;
    long long getTimeAsLong() override;
    void setTimeAsLong(long long time) override;

    // With a context, missing managers are made for it and the stacks set up (0 when both managers
    // were there already); without one, generic managers.
    virtual int setVisualContext(Gfx::qxVisualContext* context);
    virtual void setSorter(qxSorter* sorter);
    // The frame's display list.
    virtual Attrs::qxDisplayListAttr* getOutput();
    // Before each frame: stacks, sorter and pools back to their start.
    virtual void reset();
    virtual void pushTime(long long time);
    virtual void popTime();

    int setup(Attrs::qxAttrDefaultManager* defaults, Gfx::qxCapabilityManager* capabilities);
    qxSorter* getSorter() const { return _sorter; }
    qxAttrStackManager* getAttrStackManager() const { return _attrStack; }
    Gfx::qxVisualContext* getVisualContext() const { return _vc; }

    void setViewMatrix(const Math::qxMatrix44f* m);
    const Math::qxMatrix44f& getViewMatrix() const { return _viewMat; }
    const Math::qxMatrix44f& getViewMatrixInverse() const { return _viewMatInv; }
    // Angles in degrees; a horizontal angle of 0 or more decides, else the vertical one.
    void setPerspective(float fovX, float fovY, float aspect, float nearZ, float farZ);
    void setFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
    const Math::qxMatrix44f& getProjectionMatrix() const { return _projMat; }

    qxObjectPool* getAttrPool(Core::qxMetaObject* attrClass);
    template <class A> A* allocateAttrFromPool()
    {
        qxObjectPool* pool = getAttrPool(A::getClassTypeSafe());
        return pool ? static_cast<A*>(pool->allocate()) : nullptr;
    }
    Utils::qxMatrixObject* allocateMatrixObject();

    Attrs::qxModelViewMatrixAttr* pushMatrix(const Math::qxMatrix44f* m);
    Attrs::qxAttr* pushProjectionMatrix(const Math::qxMatrix44f* m);
    void popMatrix();
    void popMatrix(Attrs::qxModelViewMatrixAttr* attr);
    void popProjectionMatrix();
    const Math::qxMatrix44f& getTopMatrix() const;
    // Model space to clip space under the current state.
    const Math::qxMatrix44f& getCompositeMatrix();
    const Math::qxVec4f& getPixelToModelScale();
    float computeModelSpaceDiameter(const Math::qxVec3f& point, float pixels);
    float computePixelSpaceDiameter(const Math::qxVec3f& point, float diameter);

    // Palette lengths: -1 for a bone palette pushed without one (nothing then checks its indices).
    void pushBoneMatrixPalette(Math::qxMatrix44f* palette, int count = -1);
    void popBoneMatrixPalette();
    Math::qxMatrix44f* getCurrentBoneMatrixPalette() const;
    void pushBlendMatrixPalette(Math::qxMatrix44f* palette, int count);
    void popBlendMatrixPalette();
    Math::qxMatrix44f* getCurrentBlendMatrixPalette() const;
    int getCurrentBoneMatrixPaletteLength() const;
    int getCurrentBlendMatrixPaletteLength() const;

    // The state changed since the last flush.
    Attrs::qxNonRefCountedAttrList* flushUpdateAttrs();

    // Names compare case-insensitively; a null node may be pushed.
    void pushSegmentOverride(const char* name, qxNode* node);
    void popSegmentOverride(const char* name);
    qxNode* getSegmentOverride(const char* name);
    int getSegmentOverrideCount(const char* name);

    // The class table's entries for the node classes of this library (see the source).
    QX_DECLARE_TRAVERSAL_REGISTRATION

    static Core::qxMetaField* k_modeMask;
    static Core::qxMetaField* k_attrStack;
    static Core::qxMetaField* k_vc;
    static Core::qxMetaField* k_capabilityManager;
    static Core::qxMetaField* k_defaultManager;
    static Core::qxMetaField* k_flushedAttrs;
    static Core::qxMetaField* k_sorter;
    static Core::qxMetaField* k_attrPoolManager;
    static Core::qxMetaField* k_matrixObjectPool;
    static Core::qxMetaField* k_viewMat;
    static Core::qxMetaField* k_viewMatInv;
    static Core::qxMetaField* k_projMat;
    static Core::qxMetaField* k_matrixOptimization;
    static Core::qxMetaField* k_normalizeNormalsEnable;
    static Core::qxMetaField* k_timeStack;
    static Core::qxMetaField* k_matrixObjectList;
    static Core::qxMetaField* k_timeLongBuf;
    static Core::qxMetaField* k_timeBuffered;
    static Core::qxMetaField* k_boneMatrixPaletteList;
    static Core::qxMetaField* k_blendMatrixPaletteList;
    static Core::qxMetaField* k_blendMatrixPaletteLengths;
    static Core::qxMetaField* k_boneMatrixPaletteLengths;
    static Core::qxMetaField* k_segmentOverrideNames;
    static Core::qxMetaField* k_segmentOverrideStacks;
    static Core::qxMetaField* k_defaultTimeAttr;
    static Core::qxMetaField* k_jointChainCount;
    static Core::qxMetaField* k_jointMvmBase;
    static Core::qxMetaField* k_jointMvmInverseBase;
    static Core::qxMetaField* k_jointGraphRootTraversed;

    // The class table; public so that other libraries install their node classes' functions.
    static qxTraversalFunctionList* travProcs;

    int _modeMask;
    qxAttrStackManager* _attrStack;
    Gfx::qxVisualContext* _vc;
    Gfx::qxCapabilityManager* _capabilityManager;
    Attrs::qxAttrDefaultManager* _defaultManager;
    Attrs::qxNonRefCountedAttrList* _flushedAttrs;
    qxSorter* _sorter;
    qxAttrPoolManager* _attrPoolManager;
    qxMatrixObjectPool* _matrixObjectPool;
    Math::qxMatrix44f _viewMat;
    Math::qxMatrix44f _viewMatInv;
    Math::qxMatrix44f _projMat;
    Attrs::qxMatrixOptStateAttr* _matrixOptimization;
    Attrs::qxNormalizeNormalsStateAttr* _normalizeNormalsEnable;
    Utils::qxLongStack* _timeStack;
    Utils::qxNonRefCountedMatrixObjectList* _matrixObjectList;
    long long _timeLongBuf;
    bool _timeBuffered;
    qxNonRefCountedTransformList* _boneMatrixPaletteList;  // holds qxMatrix44f* entries
    qxNonRefCountedTransformList* _blendMatrixPaletteList; // holds qxMatrix44f* entries
    Core::qxIntList* _blendMatrixPaletteLengths;
    Core::qxStringObjList* _segmentOverrideNames;
    qxNodeListList* _segmentOverrideStacks;
    Attrs::qxTimeAttr* _defaultTimeAttr;
    int _jointChainCount;
    Math::qxMatrix44f _jointMvmBase;
    Math::qxMatrix44f _jointMvmInverseBase;
    bool _jointGraphRootTraversed;
    // Bone palettes: the length of each pushed palette, so that bone selects stay inside it.
    Core::qxIntList* _boneMatrixPaletteLengths;

    // Caches keyed on the identity of the attributes they came from; cleared by reset().
    qxCompositeMatrix _compositeMat;
    qxPixelToModelScale _pixelToModelScale;

private:
    int findSegmentName(const char* lowered) const;
};

} // namespace Qon::Sg
