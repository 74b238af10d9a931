/*
 * Keeps the state that node functions share during a render walk. setVisualContext() or setup()
 * prepares the attribute stacks, reset() clears what the last frame left, begin() pushes the view
 * matrix and the time, node functions push and pop around their subtrees, and end() takes back
 * what begin() pushed. Matrices live on the attribute stacks, so the matrix getters read the top
 * entry and fall back to a default. Pooled attributes and matrices are good until the next
 * reset(), which recycles them. Registration fills a class table that maps node classes to the
 * functions handling them.
 */
#include "engine/sg/qxCommonTraversal.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBillboard.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCartoonShader.h"
#include "engine/sg/qxClipPlaneSet.h"
#include "engine/sg/qxCommonTraverse.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxInverseKinematics.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxMorphInstance.h"
#include "engine/sg/qxMultiResolutionMeshInstance.h"
#include "engine/sg/qxMultiTextureShader.h"
#include "engine/sg/qxPlanarShadowShader.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "engine/sg/qxShader.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Attrs::qxAttr;
using Attrs::qxModelViewMatrixAttr;
using Attrs::qxProjectionMatrixAttr;

namespace
{
// The cast is unchecked, so field has to come from a table row declared with qxObjectRefMetaField.
void reference(qxMetaField* field, qxMetaObject* type, bool created, bool counted)
{
    Utils::qxRestrictReference(field, type, created);
    static_cast<qxObjectRefMetaField*>(field)->_refCounted = counted;
}

// Gives the key under which a segment name is stored and sought: "Arm" and "ARM" both become
// "arm", and null becomes an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative char values other than EOF.
std::string lowered(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// The result is null when instantiation yields nothing, so test it before use. A null pool is
// passed on unchanged.
template <class T> qxSmartPointer<T> created(qxMemoryPool* pool)
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(pool));
    return object;
}
} // namespace

qxTraversalFunctionList* qxCommonTraversal::travProcs = nullptr;

static const qxVoidFunction commonTraversalThen[] = {&qxAttrStackManager::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxCommonTraversal, qxTraversal, &qxCommonTraversal::dazRegisterInitialize,
                      &qxCommonTraversal::dazRegisterUser, commonTraversalThen)

void qxCommonTraversal::dazRegisterInitialize()
{
    // The code below addresses these rows by position. A new field belongs at the end, as
    // _boneMatrixPaletteLengths at 28 does; a row inserted in the middle would shift the indexes
    // after it and give types, defaults and persistence to the wrong fields.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCommonTraversal, _modeMask, qxIntMetaField),
        QX_FIELD(qxCommonTraversal, _attrStack, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _vc, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _capabilityManager, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _defaultManager, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _flushedAttrs, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _sorter, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _attrPoolManager, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _matrixObjectPool, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _viewMat, Math::qxMatrix44fMetaField),
        QX_FIELD(qxCommonTraversal, _viewMatInv, Math::qxMatrix44fMetaField),
        QX_FIELD(qxCommonTraversal, _projMat, Math::qxMatrix44fMetaField),
        QX_FIELD(qxCommonTraversal, _matrixOptimization, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _normalizeNormalsEnable, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _timeStack, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _matrixObjectList, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _timeLongBuf, qxLongMetaField),
        QX_FIELD(qxCommonTraversal, _timeBuffered, qxBoolMetaField),
        QX_FIELD(qxCommonTraversal, _boneMatrixPaletteList, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _blendMatrixPaletteList, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _blendMatrixPaletteLengths, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _segmentOverrideNames, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _segmentOverrideStacks, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _defaultTimeAttr, qxObjectRefMetaField),
        QX_FIELD(qxCommonTraversal, _jointChainCount, qxIntMetaField),
        QX_FIELD(qxCommonTraversal, _jointMvmBase, Math::qxMatrix44fMetaField),
        QX_FIELD(qxCommonTraversal, _jointMvmInverseBase, Math::qxMatrix44fMetaField),
        QX_FIELD(qxCommonTraversal, _jointGraphRootTraversed, qxBoolMetaField),
        QX_FIELD(qxCommonTraversal, _boneMatrixPaletteLengths, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    reference(declared.field(1), qxAttrStackManager::getClassTypeSafe(), true, true);
    // The context and the two managers are not created along with the traversal;
    // setVisualContext() and setup() fill them in. The helper objects are, which is why
    // userInstantiate() can use _matrixOptimization without a test.
    reference(declared.field(2), Gfx::qxVisualContext::getClassTypeSafe(), false, true);
    reference(declared.field(3), Gfx::qxCapabilityManager::getClassTypeSafe(), false, true);
    reference(declared.field(4), Attrs::qxAttrDefaultManager::getClassTypeSafe(), false, true);
    reference(declared.field(5), Attrs::qxNonRefCountedAttrList::getClassTypeSafe(), true, true);
    reference(declared.field(6), qxSorter::getClassTypeSafe(), true, true);
    reference(declared.field(7), qxAttrPoolManager::getClassTypeSafe(), true, true);
    reference(declared.field(8), qxMatrixObjectPool::getClassTypeSafe(), true, true);
    // View matrix, its inverse, projection and the two joint bases start as identity, so a
    // traversal that was given no camera still pushes a usable view matrix.
    for (int i : {9, 10, 11, 25, 26})
        declared.as<Math::qxMatrix44fMetaField>(i)->setDefault(Math::qxMatrix44f::identityMatrix);
    reference(declared.field(12), Attrs::qxMatrixOptStateAttr::getClassTypeSafe(), true, true);
    reference(declared.field(13), Attrs::qxNormalizeNormalsStateAttr::getClassTypeSafe(), true, true);
    reference(declared.field(14), Utils::qxLongStack::getClassTypeSafe(), true, true);
    reference(declared.field(15), Utils::qxNonRefCountedMatrixObjectList::getClassTypeSafe(), true, true);
    declared.as<qxLongMetaField>(16)->setDefault(-1);
    reference(declared.field(18), qxNonRefCountedTransformList::getClassTypeSafe(), true, true);
    reference(declared.field(19), qxNonRefCountedTransformList::getClassTypeSafe(), true, true);
    reference(declared.field(20), qxIntList::getClassTypeSafe(), true, true);
    reference(declared.field(21), qxStringObjList::getClassTypeSafe(), true, true);
    reference(declared.field(22), qxNodeListList::getClassTypeSafe(), true, true);
    reference(declared.field(23), Attrs::qxTimeAttr::getClassTypeSafe(), true, true);
    reference(declared.field(28), qxIntList::getClassTypeSafe(), true, true);
    // Palettes, overrides, the buffered time and the joint state belong to a running walk and are
    // not stored. The time stack (14) and _defaultTimeAttr (23) are not in this list and keep
    // their default persistence.
    for (int i : {15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28})
        declared.field(i)->_persistent = false;
    declared.complete();
}

void qxCommonTraversal::userRegister()
{
    // The table's address goes in because the table is made here. The last argument leads through
    // _classDestructor() to userUnregister(), which releases the same table.
    createClassTable(&travProcs, &qxCommonTraversal::registerClass, &qxCommonTraversal::_classDestructor);
    // The attribute classes the traversal pushes itself get their stacks in every manager.
    Attrs::qxAttr::dazRegister();
    Attrs::qxBlendMatricesAttr::dazRegister();
    Attrs::qxTextureBindAttr::dazRegister();
    qxModelViewMatrixAttr::dazRegister();
    qxProjectionMatrixAttr::dazRegister();
    Attrs::qxViewportAttr::dazRegister();
    Attrs::qxVertexBlendMatrixAttr::dazRegister();
    Attrs::qxTextureMatrixAttr::dazRegister();
    Attrs::qxVertexBlendStateAttr::dazRegister();
    Attrs::qxVertexBlendMatrixListAttr::dazRegister();
}

void qxCommonTraversal::dazRegisterUser()
{
    userRegister();
}

void qxCommonTraversal::userUnregister()
{
    releaseClassTable(&travProcs);
}

void qxCommonTraversal::_classDestructor()
{
    userUnregister();
}

// Binds the one-argument callback to this class's own table. _registerClass() takes the table as a
// parameter, so the same rules can fill another one.
void qxCommonTraversal::registerClass(qxMetaObject* type)
{
    _registerClass(travProcs, type);
}

void qxCommonTraversal::userInstantiate(bool fromFile)
{
    qxTraversal::userInstantiate(fromFile);
    // An instance read from a file skips the steps below, so stored settings are not overwritten
    // by these starting values.
    if (fromFile)
        return;
    // The instance gets the static table that registerClass() fills, so userRegister() has to have
    // run before an instance is made.
    Utils::qxSetReference(this, k_travProcs, travProcs);
    _matrixOptimization->setState(false);
    _normalizeNormalsEnable->_enabled = true;
}

void qxCommonTraversal::userRelease()
{
    qxTraversal::userRelease();
}

// ---- set-up

int qxCommonTraversal::setup(Attrs::qxAttrDefaultManager* defaults, Gfx::qxCapabilityManager* capabilities)
{
    Utils::qxSetReference(this, k_defaultManager, defaults);
    Utils::qxSetReference(this, k_capabilityManager, capabilities);
    _attrStack->setup(qxAttr::getClassTypeSafe(), defaults, capabilities);
    // 0 means that no attribute class got a stack. setVisualContext() passes this result on, where
    // 0 can also mean that both managers were already present.
    return _attrStack->getNumAttrs() > 0 ? 1 : 0;
}

int qxCommonTraversal::setVisualContext(Gfx::qxVisualContext* context)
{
    Utils::qxSetReference(this, k_vc, context);
    qxMemoryPool* pool = getMemoryPool();
    // Without a context both managers are replaced by generic ones, even if some were set before,
    // and the stacks are set up again.
    if (!context)
    {
        auto defaults = created<Attrs::qxGenericAttrDefaultManager>(pool);
        auto capabilities = created<Gfx::qxGenericCapabilityManager>(pool);
        return setup(defaults, capabilities);
    }
    // With both managers present, only the context reference has changed; the stacks keep the
    // managers they were set up with.
    if (_defaultManager && _capabilityManager)
        return 0;
    // These locals hold the managers until setup() has stored them. A manager made below would
    // otherwise lose its only holder at the end of its block. One that already exists is kept, so
    // with just the default manager set, only a capability manager is made.
    qxSmartPointer<Attrs::qxAttrDefaultManager> defaults = _defaultManager;
    qxSmartPointer<Gfx::qxCapabilityManager> capabilities = _capabilityManager;
    if (!defaults)
    {
        auto made = created<Attrs::qxVisualContextAttrDefaultManager>(pool);
        if (made)
            made->setVisualContext(context);
        defaults = made.get();
    }
    if (!capabilities)
    {
        auto made = created<Gfx::qxVisualContextCapabilityManager>(pool);
        if (made)
            made->setVisualContext(context);
        capabilities = made.get();
    }
    return setup(defaults, capabilities);
}

void qxCommonTraversal::setSorter(qxSorter* sorter)
{
    // A null sorter is ignored and the present one stays, because getOutput() and reset() use
    // _sorter without a test.
    if (sorter)
        Utils::qxSetReference(this, k_sorter, sorter);
}

Attrs::qxDisplayListAttr* qxCommonTraversal::getOutput()
{
    return _sorter->getOutput(_attrStack);
}

void qxCommonTraversal::setViewMatrix(const Math::qxMatrix44f* m)
{
    if (!m)
        return;
    _viewMat = *m;
    // A matrix without an inverse, such as one that scales an axis to 0, gets identity here.
    // Otherwise the inverse of the previous view would stay beside the new matrix. Set the view
    // before begin(), which pushes _viewMat for the walk.
    if (_viewMatInv.invert(*m) != kSuccess)
        _viewMatInv.makeIdentity();
}

void qxCommonTraversal::setPerspective(float fovX, float fovY, float aspect, float nearZ, float farZ)
{
    const float toRadians = 0.017453292f;
    float rx;
    float ry;
    // The angle not given follows from the other through the tangents of the half angles, since
    // image size grows with the tangent and not with the angle; aspect is width over height. With
    // fovX 90, aspect 2 and nearZ 1, tan(45 degrees) is 1 and half of it is 0.5, so ry is about
    // 53.13 degrees, right is 1 and top is 0.5. With fovX -1 and fovY 90 instead, top is 1 and
    // right is 2.
    if (!(fovX < 0))
    {
        rx = fovX * toRadians;
        ry = 2 * std::atan(std::tan(rx / 2) / aspect);
    }
    else
    {
        ry = fovY * toRadians;
        rx = 2 * std::atan(std::tan(ry / 2) * aspect);
    }
    float right = std::tan(rx / 2) * nearZ;
    float top = std::tan(ry / 2) * nearZ;
    _projMat.makePerspectiveProjection(-right, right, -top, top, nearZ, farZ);
}

void qxCommonTraversal::setFrustum(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    // The four edges are passed on as they are, so the frustum may be off centre. Like
    // setPerspective(), this only stores _projMat: begin() pushes the view matrix but no
    // projection.
    _projMat.makePerspectiveProjection(left, right, bottom, top, nearZ, farZ);
}

qxObjectPool* qxCommonTraversal::getAttrPool(qxMetaObject* attrClass)
{
    return _attrPoolManager->getAttrPool(attrClass);
}

Utils::qxMatrixObject* qxCommonTraversal::allocateMatrixObject()
{
    // The object belongs to the pool and is handed out again after reset() rewinds it, so don't
    // keep it from one frame to the next.
    return _matrixObjectPool->allocate();
}

// ---- walk

void qxCommonTraversal::begin(qxNode*)
{
    // Getters fall back to the default attribute when nothing was pushed. Refreshing the clear,
    // viewport and projection defaults first makes that fallback agree with the context's present
    // state.
    if (_vc)
    {
        qxMetaObject* synced[] = {Attrs::qxClearAttr::getClassTypeSafe(),
                                  Attrs::qxViewportAttr::getClassTypeSafe(),
                                  qxProjectionMatrixAttr::getClassTypeSafe()};
        for (qxMetaObject* type : synced)
            if (qxAttr* d = _attrStack->getDefaultAttr(type, 0))
                d->synchronizeDefault(_vc);
    }
    // The view matrix is the bottom entry for the walk: until a node pushes its own matrix,
    // getTopMatrix() returns the view.
    pushMatrix(&_viewMat);
    // With a user time set, it goes on the time stack and so takes precedence over the buffered
    // time. end() tests the same flag, so _userTimeState must not change during a walk, or pushes
    // and pops no longer match.
    if (_userTimeState)
        pushTime(_timeLong);
    // This has to follow pushTime(), because getTimeAsLong() reads the top of the time stack
    // first.
    _defaultTimeAttr->_time = getTimeAsLong();
    _attrStack->fastPushAttr(_defaultTimeAttr);
}

void qxCommonTraversal::end(qxNode*)
{
    // Matrix, time and time attribute sit on separate stacks, so their order here is free. What
    // matters is that nodes have popped their own entries by now, since popMatrix() names only the
    // attribute type and not a particular entry.
    popMatrix();
    if (_userTimeState)
        popTime();
    _attrStack->fastPopAttr(_defaultTimeAttr);
}

void qxCommonTraversal::reset()
{
    // The display list is closed while the attribute stacks still hold the frame's state; after
    // _attrStack->reset() that state would be gone.
    if (!_sorter->_outputCreated)
        _sorter->closeDisplayList(_attrStack);
    // The next getTimeAsLong() asks for the time anew. Until then one frame sees one buffered
    // value, which keeps its animations in step.
    _timeBuffered = false;
    _attrStack->reset();
    _sorter->reset();
    // The pools are recycled after the stacks and the sorter have been reset, so that these are
    // done with the old attributes before the pools hand them out again.
    _attrPoolManager->reset();
    _matrixObjectPool->rewind();
    // The pools can hand out the same attribute objects next frame with other matrices in them. A
    // cache that compares identities would take those for the old ones, so both caches start
    // empty.
    _compositeMat = qxCompositeMatrix();
    _pixelToModelScale = qxPixelToModelScale();
    // Setting the counts to 0 also drops palettes that were never popped, and runs no object code
    // on entries that are really matrix pointers. Segment overrides and the time stack are not
    // cleared here and last beyond the frame.
    _boneMatrixPaletteList->_count = 0;
    _blendMatrixPaletteList->_count = 0;
    _blendMatrixPaletteLengths->_count = 0;
    _boneMatrixPaletteLengths->_count = 0;
}

// ---- matrices

qxModelViewMatrixAttr* qxCommonTraversal::pushMatrix(const Math::qxMatrix44f* m)
{
    auto* attr = allocateAttrFromPool<qxModelViewMatrixAttr>();
    // On a null result nothing was pushed. Keep the returned pointer and give it to
    // popMatrix(attr), which ignores null; a plain popMatrix() would then remove an entry that
    // someone else pushed.
    if (!attr)
        return nullptr;
    // The matrix is set as given and not multiplied by the current top, so callers pass the full
    // model-view matrix. Null stands for identity.
    attr->setMatrix(m ? *m : Math::qxMatrix44f::identityMatrix);
    _attrStack->fastPushAttr(attr);
    return attr;
}

qxAttr* qxCommonTraversal::pushProjectionMatrix(const Math::qxMatrix44f* m)
{
    auto* attr = allocateAttrFromPool<qxProjectionMatrixAttr>();
    if (!attr)
        return nullptr;
    attr->setMatrix(m ? *m : Math::qxMatrix44f::identityMatrix);
    _attrStack->fastPushAttr(attr);
    return attr;
}

void qxCommonTraversal::popMatrix()
{
    _attrStack->fastPopAttr(qxModelViewMatrixAttr::getClassTypeSafe());
}

void qxCommonTraversal::popMatrix(qxModelViewMatrixAttr* attr)
{
    if (attr)
        _attrStack->fastPopAttr(attr);
}

void qxCommonTraversal::popProjectionMatrix()
{
    _attrStack->fastPopAttr(qxProjectionMatrixAttr::getClassTypeSafe());
}

const Math::qxMatrix44f& qxCommonTraversal::getTopMatrix() const
{
    qxMetaObject* type = qxModelViewMatrixAttr::getClassTypeSafe();
    qxAttr* top = _attrStack->getTop(type);
    if (!top)
        top = _attrStack->getDefaultAttr(type, 0);
    // The reference points into the attribute itself. Copy the matrix if it is needed after the
    // attribute has been popped and recycled.
    return top ? static_cast<qxModelViewMatrixAttr*>(top)->_m : Math::qxMatrix44f::identityMatrix;
}

const Math::qxMatrix44f& qxCommonTraversal::getCompositeMatrix()
{
    auto* mv = static_cast<qxModelViewMatrixAttr*>(
        _attrStack->getTopOrDefault(qxModelViewMatrixAttr::getClassTypeSafe()));
    auto* p = static_cast<qxProjectionMatrixAttr*>(
        _attrStack->getTopOrDefault(qxProjectionMatrixAttr::getClassTypeSafe()));
    if (!mv || !p)
        return Math::qxMatrix44f::identityMatrix;
    // The cache recognises its inputs by identity, so a pushed attribute should not have its
    // matrix edited in place: the product would not be computed again. Push a new attribute
    // instead.
    return _compositeMat.compute(mv, p)._matrix;
}

const Math::qxVec4f& qxCommonTraversal::getPixelToModelScale()
{
    auto* mv = static_cast<qxModelViewMatrixAttr*>(
        _attrStack->getTopOrDefault(qxModelViewMatrixAttr::getClassTypeSafe()));
    auto* p = static_cast<qxProjectionMatrixAttr*>(
        _attrStack->getTopOrDefault(qxProjectionMatrixAttr::getClassTypeSafe()));
    auto* vp = static_cast<Attrs::qxViewportAttr*>(
        _attrStack->getTopOrDefault(Attrs::qxViewportAttr::getClassTypeSafe()));
    // If one of the three is missing, the scale of the last successful computation is returned
    // unchanged, or the initial one after a reset().
    if (mv && p && vp)
        _pixelToModelScale.compute(mv, p, vp);
    return _pixelToModelScale._scale;
}

float qxCommonTraversal::computeModelSpaceDiameter(const Math::qxVec3f& point, float pixels)
{
    return getPixelToModelScale().computeModelSpaceDiameter(point, pixels);
}

float qxCommonTraversal::computePixelSpaceDiameter(const Math::qxVec3f& point, float diameter)
{
    return getPixelToModelScale().computePixelSpaceDiameter(point, diameter);
}

// ---- time

long long qxCommonTraversal::getTimeAsLong()
{
    // A pushed time hides the buffered one: with 2000 buffered and 500 pushed for a subtree, nodes
    // in it see 500 until popTime().
    if (_timeStack->getDepth() > 0)
        return _timeStack->top();
    if (!_timeBuffered)
    {
        // The base class is named explicitly because a plain call would come back to this override
        // and recurse.
        _timeLongBuf = qxTraversal::getTimeAsLong();
        _timeBuffered = true;
    }
    return _timeLongBuf;
}

void qxCommonTraversal::setTimeAsLong(long long time)
{
    // Inside a pushed time only the top entry is replaced, so the change ends with the matching
    // popTime(). Outside, _timeLong changes and the buffer is dropped, which makes the next
    // getTimeAsLong() ask the base class again.
    if (_timeStack->getDepth() > 0)
    {
        _timeStack->top() = time;
        return;
    }
    _timeBuffered = false;
    _timeLong = time;
}

void qxCommonTraversal::pushTime(long long time)
{
    _timeStack->push(time);
}

void qxCommonTraversal::popTime()
{
    if (_timeStack->getDepth() > 0)
        _timeStack->pop();
}

// ---- palettes

void qxCommonTraversal::pushBoneMatrixPalette(Math::qxMatrix44f* palette, int count)
{
    // The entry is a matrix pointer in disguise, not a qxObject, so the raw data list's append is
    // named explicitly and no object method may be called on it. The caller keeps the palette
    // alive until it is popped.
    _boneMatrixPaletteList->qxTDataList<qxObject*>::append(reinterpret_cast<qxObject*>(palette));
    // Both lists grow and shrink together: the length at an index belongs to the palette at that
    // index.
    _boneMatrixPaletteLengths->append(count);
}

void qxCommonTraversal::popBoneMatrixPalette()
{
    if (_boneMatrixPaletteList->_count > 0)
        --_boneMatrixPaletteList->_count;
    if (_boneMatrixPaletteLengths->_count > 0)
        --_boneMatrixPaletteLengths->_count;
}

int qxCommonTraversal::getCurrentBoneMatrixPaletteLength() const
{
    int n = _boneMatrixPaletteLengths->getCount();
    // -1 stands for an empty stack as well as for a palette of unknown length;
    // getCurrentBoneMatrixPalette() returns null in the first case only if no palette is pushed.
    return n > 0 ? _boneMatrixPaletteLengths->get(n - 1) : -1;
}

int qxCommonTraversal::getCurrentBlendMatrixPaletteLength() const
{
    int n = _blendMatrixPaletteLengths->getCount();
    // An empty stack gives 0 here and not -1, as a blend palette has to be pushed with a count.
    // After pushes of 20 and 12 the result is 12, and after one pop 20 again.
    return n > 0 ? _blendMatrixPaletteLengths->get(n - 1) : 0;
}

Math::qxMatrix44f* qxCommonTraversal::getCurrentBoneMatrixPalette() const
{
    int n = _boneMatrixPaletteList->getCount();
    return n > 0 ? reinterpret_cast<Math::qxMatrix44f*>(_boneMatrixPaletteList->getArray()[n - 1]) : nullptr;
}

void qxCommonTraversal::pushBlendMatrixPalette(Math::qxMatrix44f* palette, int count)
{
    _blendMatrixPaletteList->qxTDataList<qxObject*>::append(reinterpret_cast<qxObject*>(palette));
    _blendMatrixPaletteLengths->append(count);
}

void qxCommonTraversal::popBlendMatrixPalette()
{
    if (_blendMatrixPaletteList->_count > 0)
        --_blendMatrixPaletteList->_count;
    if (_blendMatrixPaletteLengths->_count > 0)
        --_blendMatrixPaletteLengths->_count;
}

Math::qxMatrix44f* qxCommonTraversal::getCurrentBlendMatrixPalette() const
{
    int n = _blendMatrixPaletteList->getCount();
    return n > 0 ? reinterpret_cast<Math::qxMatrix44f*>(_blendMatrixPaletteList->getArray()[n - 1]) : nullptr;
}

Attrs::qxNonRefCountedAttrList* qxCommonTraversal::flushUpdateAttrs()
{
    _attrStack->flushUpdateAttrs(_flushedAttrs);
    // The caller gets the member list itself, which the next call writes to again, so use its
    // contents before then.
    return _flushedAttrs;
}

// ---- segment overrides

int qxCommonTraversal::findSegmentName(const char* name) const
{
    // Binary search over the sorted, lower-cased names; -(insertion point) - 1 when absent.
    int lo = 0;
    // hi is exclusive. With "arm", "head" and "leg", a search for "hand" compares "head" (hi
    // becomes 1), then "arm" (lo becomes 1) and returns -2. The extra -1 tells "insert at 0",
    // which is -1, from "found at 0". The name must already be lower-cased.
    int hi = _segmentOverrideNames->getCount();
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        int c = std::strcmp(_segmentOverrideNames->get(mid)->c_str(), name);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -lo - 1;
}

void qxCommonTraversal::pushSegmentOverride(const char* name, qxNode* node)
{
    std::string key = lowered(name);
    int i = findSegmentName(key.c_str());
    if (i < 0)
    {
        // Turns the search result back into the insertion point: -2 becomes 1.
        i = -i - 1;
        auto text = created<qxStringObj>(getMemoryPool());
        auto stack = created<qxNodeList>(getMemoryPool());
        // Both objects are made before either list is touched. A failure therefore loses the push
        // but leaves names and stacks equally long.
        if (!text || !stack)
            return;
        text->set(key.c_str());
        // Name and stack go in at the same index, which keeps the lists parallel and the names
        // sorted for the binary search.
        _segmentOverrideNames->insert(i, text);
        _segmentOverrideStacks->insert(i, stack);
    }
    _segmentOverrideStacks->get(i)->append(node);
}

void qxCommonTraversal::popSegmentOverride(const char* name)
{
    std::string key = lowered(name);
    int i = findSegmentName(key.c_str());
    if (i < 0)
        return;
    qxNodeList* stack = _segmentOverrideStacks->get(i);
    if (stack->getCount() > 0)
        stack->remove(stack->getCount() - 1);
    // An emptied stack goes together with its name, so that an absent name means no override. The
    // local stack pointer must not be used after the removal.
    if (stack->getCount() == 0)
    {
        _segmentOverrideNames->remove(i);
        _segmentOverrideStacks->remove(i);
    }
}

qxNode* qxCommonTraversal::getSegmentOverride(const char* name)
{
    std::string key = lowered(name);
    if (key.empty())
        return nullptr;
    int i = findSegmentName(key.c_str());
    if (i < 0)
        return nullptr;
    qxNodeList* stack = _segmentOverrideStacks->get(i);
    // Null can mean that there is no override or that a null node was pushed on top;
    // getSegmentOverrideCount() tells them apart, giving 0 or at least 1.
    return stack->getCount() > 0 ? stack->get(stack->getCount() - 1) : nullptr;
}

int qxCommonTraversal::getSegmentOverrideCount(const char* name)
{
    std::string key = lowered(name);
    if (key.empty())
        return 0;
    int i = findSegmentName(key.c_str());
    return i < 0 ? 0 : _segmentOverrideStacks->get(i)->getCount();
}

// ---- class table

void qxCommonTraversal::_registerClass(qxTraversalFunctionList* table, qxMetaObject* type)
{
    // The base registration comes first, so that the rules below can then set the function for
    // node classes. Types that are not nodes leave right after it.
    qxTraversal::_registerClass(table, type);
    if (!type || !qxNode::_Meta || !type->isOfType(qxNode::_Meta))
        return;
    // Derived classes before their bases; the first class that type is or derives from decides.
    // Node classes of the shader and animation libraries take their places in this order as they
    // are added (actors and shaders first, joints and morph instances before levels of detail).
    static const qxTraversalClassRule rules[] = {
        {&qxProjectiveShadowShader::_Meta, &qxCommonTraverseProjectiveShadowShader},
        {&qxSelfShadowShader::_Meta, &qxCommonTraverseSelfShadowShader},
        {&qxDOFShader::_Meta, &qxCommonTraverseDOFShader},
        {&qxSegment::_Meta, &qxCommonTraverseSegment},
        {&qxEnvironmentMapShader2::_Meta, &qxCommonTraverseEnvironmentMapShader2},
        {&qxMultiTextureShader::_Meta, &qxCommonTraverseMultiTextureShader},
        {&qxMultiResolutionMeshInstance::_Meta, &qxCommonTraverseMultiResolutionMeshInstance},
        {&qxCartoonShader::_Meta, &qxCommonTraverseCartoonShader},
        {&qxBumpMapShader::_Meta, &qxCommonTraverseBumpMapShader},
        {&qxMorphInstance::_Meta, &qxCommonTraverseMorphInstance},
        {&qxMorphInstance2::_Meta, &qxCommonTraverseMorphInstance2},
        {&qxLod::_Meta, &qxCommonTraverseLod},
        {&qxLightStateSet::_Meta, &qxCommonTraverseLightStateSet},
        {&qxLightSet::_Meta, &qxCommonTraverseLightSet},
        {&qxGeometry::_Meta, &qxCommonTraverseGeometry},
        {&qxPlanarShadowShader::_Meta, &qxCommonTraversePlanarShadowShader},
        {&qxShader::_Meta, &qxCommonTraverseShader},
        {&qxShader2::_Meta, &qxCommonTraverseShader2},
        {&qxActor::_Meta, &qxCommonTraverseActor},
        {&qxInverseKinematicsSolver::_Meta, &qxCommonTraverseInverseKinematicsSolver},
        {&qxTransformRecorder::_Meta, &qxCommonTraverseTransformRecorder},
        {&qxBlendMatrixSelect::_Meta, &qxCommonTraverseBlendMatrixSelect},
        {&qxModelViewMatrixBoneSelect::_Meta, &qxCommonTraverseModelViewMatrixBoneSelect},
        {&qxOverrideAttrSet::_Meta, &qxCommonTraverseOverrideAttributeSet},
        {&qxAttrSet::_Meta, &qxCommonTraverseAttributeSet},
        {&qxInverseKinematicsJoint::_Meta, &qxCommonTraverseInverseKinematicsJoint},
        {&qxJoint::_Meta, &qxCommonTraverseJoint},
        {&qxInverseKinematicsHandle::_Meta, &qxCommonTraverseInverseKinematicsHandle},
        {&qxTransform::_Meta, &qxCommonTraverseTransform},
        {&qxBillboard::_Meta, &qxCommonTraverseBillboard},
        {&qxSwitch::_Meta, &qxCommonTraverseSwitch},
        {&qxTimeTransform::_Meta, &qxCommonTraverseTimeTransform},
        {&qxTimeSwitch::_Meta, &qxCommonTraverseTimeSwitch},
        {&qxClipPlaneSet::_Meta, &qxCommonTraverseClipPlaneSet},
        {&qxCompiledGraph::_Meta, &qxCommonTraverseCompiledGraph},
    };
    // Each rule holds the address of a _Meta pointer and not its value: the static table is filled
    // once, while a class may register later. A new rule must stand before the rules of its base
    // classes, or the base's function would be chosen for it.
    _setFunctionByRules(table, type, rules, sizeof(rules) / sizeof(rules[0]));
}

} // namespace Qon::Sg
