/*
 * Squashes geometry onto a plane with one matrix, built by qxPlanarShadowMatrix from a homogeneous
 * light vector and a plane. The attribute-set node keeps its lights and their matrices in two
 * lists of equal order; shade pushes render states shared by the whole class, refills the matrices
 * and draws the children again for each enabled light, with the matrix folded into the projection.
 * The processor builds the same matrix from one light but writes it into the matrix attributes it
 * was given. Vectors are rows, so matrix products read from left to right.
 */
#include "engine/sg/qxPlanarShadowShader.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
void shadowReference(qxMetaField* field, qxMetaObject* type, bool created, bool persistent)
{
    Utils::qxRestrictReference(field, type, created);
    // Written after the restriction, so the caller's choice is the one that stands.
    field->_persistent = persistent;
}

// The render states every planar shadow shares, made with the first instance and released with the
// last one.
struct PlanarShadowStates
{
    // shade also reads this count, as the sign that the pointers below are set.
    int instances = 0;
    qxSmartPointer<qxBlendFunctionAttr> bf_blend, bf_black;
    qxSmartPointer<qxBlendStateAttr> blendEnable0;
    qxSmartPointer<qxLightingStateAttr> lightDisable0;
    qxSmartPointer<qxTextureStateAttr> textureDisable0;
    qxSmartPointer<qxAlphaStateAttr> alphaDisable;
    qxSmartPointer<qxGeometryMaskAttr> gm;
    qxSmartPointer<qxStencilFunctionAttr> sf;
    qxSmartPointer<qxCullFaceAttr> cullingDisable;

    void make()
    {
        bf_blend = qxNewPooledObject<qxBlendFunctionAttr>(nullptr);
        bf_black = qxNewPooledObject<qxBlendFunctionAttr>(nullptr);
        // Zero for both factors makes the result 0 whatever is drawn: 0.2 over 0.8 gives 0.2 * 0 +
        // 0.8 * 0 = 0. With this function the shadow is black and _shadowColor does not show.
        bf_black->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_ZERO);
        bf_black->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_ZERO);
        blendEnable0 = qxNewPooledObject<qxBlendStateAttr>(nullptr);
        blendEnable0->setState(true);
        // With lighting and texturing off, the flat colour pushed by shade is not altered by the
        // children's own materials.
        lightDisable0 = qxNewPooledObject<qxLightingStateAttr>(nullptr);
        lightDisable0->setState(false);
        textureDisable0 = qxNewPooledObject<qxTextureStateAttr>(nullptr);
        textureDisable0->setState(false);
        alphaDisable = qxNewPooledObject<qxAlphaStateAttr>(nullptr);
        alphaDisable->setState(false);
        gm = qxNewPooledObject<qxGeometryMaskAttr>(nullptr);
        gm->_mask = 1;
        sf = qxNewPooledObject<qxStencilFunctionAttr>(nullptr);
        // The comparison is for equality with 0. It matters only while _stencilState, which
        // follows _shadowUseStencil, turns the stencil test on.
        sf->setRefVal(0);
        sf->setFunction(Gfx::QX_GFX_STENCIL_FUNCTION_EQUAL);
        sf->setOps(Gfx::QX_GFX_STENCIL_OPERATION(0), Gfx::QX_GFX_STENCIL_OPERATION(3),
                   Gfx::QX_GFX_STENCIL_OPERATION(3));
        // Flattening can reverse the winding of a triangle, so both faces have to be drawn.
        cullingDisable = qxNewPooledObject<qxCullFaceAttr>(nullptr);
        cullingDisable->setState(false);
    }
    // Assigning a fresh object drops the references and puts the count back to 0 in one step.
    void release() { *this = PlanarShadowStates(); }
};
PlanarShadowStates shadowStates;

// The fourth component selects the kind of light: 1 makes a point that rays spread from, 0 a
// direction with parallel rays. The direction is negated so that the vector points towards the
// light; a light shining along (0, -1, 0) gives (0, 1, 0, 0).
qxVec4f shadowLightVector(bool positional, const qxVec3f& position, const qxVec3f& direction)
{
    return positional ? qxVec4f(position.x, position.y, position.z, 1)
                      : qxVec4f(-direction.x, -direction.y, -direction.z, 0);
}
} // namespace

qxMatrix44f qxPlanarShadowMatrix(const qxVec4f& L, const qxVec4f& P)
{
    const float l[4] = {L.x, L.y, L.z, L.w};
    const float p[4] = {P.x, P.y, P.z, P.w};
    // This is 0 when a positional light lies in the plane or a directional one runs parallel to
    // it. The matrix then sends each point to a multiple of L, and no usable shadow results.
    float dot = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    qxMatrix44f S;
    // A row vector v becomes v * dot - (v·P) * L, so a point already on the plane is only scaled.
    // With L = (0, 10, 0, 1) and P = (0, 1, 0, 0), dot is 10; the point (1, 5, 0, 1) becomes (10,
    // 0, 0, 5), which is (2, 0, 0) after the divide by w. That is where the ray from the light
    // meets y = 0.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            S.m[r * 4 + k] = (r == k ? dot : 0.0f) - l[k] * p[r];
    return S;
}

// ---- qxPlanarShadowShader

static const qxVoidFunction planarShadowThen[] = {&qxLightList::dazRegister,
                                                  &qxModelViewMatrixAttrList::dazRegister,
                                                  &qxGeometryList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxPlanarShadowShader, qxAttrSet, &qxPlanarShadowShader::dazRegisterInitialize, nullptr,
                      planarShadowThen)

void qxPlanarShadowShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPlanarShadowShader, _lights, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _mvmList, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _shadowPlane, Math::qxVec4fMetaField),
        QX_FIELD(qxPlanarShadowShader, _shadowColor, Math::qxVec4fMetaField),
        QX_FIELD(qxPlanarShadowShader, _shadowUseBlend, qxBoolMetaField),
        QX_FIELD(qxPlanarShadowShader, _shadowUseStencil, qxBoolMetaField),
        QX_FIELD(qxPlanarShadowShader, _mats, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _geoms, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _blendmats, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _savedBounds, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _unused, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _shadowColorAttr, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowShader, _stencilState, qxObjectRefMetaField),
    };
    // The numbers used below are positions in the fields table. A field inserted in the middle
    // shifts them, and each call after it must be renumbered.
    qxFieldDeclarations declared(_Meta, fields);
    shadowReference(declared.field(0), qxLightList::getClassTypeSafe(), true, true);
    shadowReference(declared.field(1), qxModelViewMatrixAttrList::getClassTypeSafe(), true, true);
    // The default plane is y = 0, facing up.
    declared.as<Math::qxVec4fMetaField>(2)->setDefault(qxVec4f(0, 1, 0, 0));
    declared.as<Math::qxVec4fMetaField>(3)->setDefault(qxVec4f(0, 0, 0, 1));
    shadowReference(declared.field(6), qxModelViewMatrixAttrList::getClassTypeSafe(), true, false);
    shadowReference(declared.field(7), qxGeometryList::getClassTypeLazy(), true, false);
    shadowReference(declared.field(8), qxAttrList::getClassTypeSafe(), true, false);
    shadowReference(declared.field(9), Math::qxVolume::getClassTypeSafe(), false, false);
    shadowReference(declared.field(10), Math::qxVolume::getClassTypeSafe(), false, false);
    shadowReference(declared.field(11), qxColorAttr::getClassTypeSafe(), true, false);
    shadowReference(declared.field(12), qxStencilStateAttr::getClassTypeSafe(), true, false);
    declared.complete();
}

void qxPlanarShadowShader::userInstantiate(bool fromFile)
{
    qxAttrSet::userInstantiate(fromFile);
    // The base class is set up first; the old value of the count decides, so the states exist
    // before this shader can be drawn.
    if (shadowStates.instances++ == 0)
        shadowStates.make();
}

void qxPlanarShadowShader::userRelease()
{
    if (--shadowStates.instances == 0)
        shadowStates.release();
    qxAttrSet::userRelease();
}

// Empties the geometry lists and drops the two volumes. The lights, their matrices and the plane
// stay, so the shader can be filled again without another addLight.
void qxPlanarShadowShader::reset()
{
    qxAttrSet::reset();
    if (_geoms)
        _geoms->removeAll();
    if (_mats)
        _mats->removeAll();
    if (_blendmats)
        _blendmats->removeAll();
    Utils::qxSetReference(this, k_savedBounds, nullptr);
    Utils::qxSetReference(this, k_unused, nullptr);
}

void qxPlanarShadowShader::appendGeometry(qxGeometry* geometry, qxModelViewMatrixAttr* matrix, qxAttr* attr)
{
    // The three lists are parallel: entry i of each belongs to the same geometry. Nothing is
    // appended unless all of them exist, or the indices would drift apart.
    if (!_geoms || !_mats || !_blendmats)
        return;
    _geoms->append(geometry);
    _mats->append(matrix);
    _blendmats->append(attr);
}

void qxPlanarShadowShader::addLight(qxLightAttr* light)
{
    if (!_lights || !_mvmList)
        return;
    // The light and its matrix take the same index in their lists, which is how
    // computeProjectionMatrices and shade pair them. A light added to _lights directly would have
    // no matrix and be skipped. The matrix is filled in later, at drawing time.
    _lights->append(light);
    qxSmartPointer<qxModelViewMatrixAttr> m = qxNewPooledObject<qxModelViewMatrixAttr>(getMemoryPool());
    _mvmList->append(m.get());
}

void qxPlanarShadowShader::setShadowPlane(const qxVec3f& n, float x)
{
    // The plane n·p + d = 0 has to hold at p = x * n, which gives d = -x * (n·n). With n = (0, 2,
    // 0) and x = 3, d is -12 and the point (0, 6, 0) lies on it. For a normal that is not of unit
    // length, x therefore counts lengths of n.
    _shadowPlane = qxVec4f(n.x, n.y, n.z, -x * n.dot(n));
}

// Fills _mvmList with the world-space flattening matrices; the projection itself is multiplied in
// by shade. It runs on each drawing, so moved lights and a changed plane take effect at once.
void qxPlanarShadowShader::computeProjectionMatrices()
{
    if (!_lights || !_mvmList)
        return;
    for (int i = 0; i < _lights->getCount() && i < _mvmList->getCount(); ++i)
    {
        qxLightAttr* light = _lights->get(i);
        qxModelViewMatrixAttr* m = _mvmList->get(i);
        // A null entry is skipped without closing the gap, so later lights keep their own index.
        if (!light || !m)
            continue;
        // Light type 1 is handled as positional; other types use the direction alone.
        qxVec4f L =
            shadowLightVector(light->_lightType == 1, light->_cachedPosition, light->_cachedDirection);
        m->setMatrix(qxPlanarShadowMatrix(L, _shadowPlane));
    }
}

void qxPlanarShadowShader::shade(qxCommonTraversal* traversal)
{
    if (!_shadowColorAttr || !_stencilState || !shadowStates.instances)
        return;
    // The colour and the stencil switch belong to the instance, while the other states are shared,
    // so these two are refreshed from the public fields before they are pushed.
    _shadowColorAttr->set(_shadowColor);
    _stencilState->setState(_shadowUseStencil);
    qxAttrStackManager* S = traversal->getAttrStackManager();
    // These are pushed as overrides so that they win over what the children set for themselves.
    qxAttr* overrides[] = {shadowStates.blendEnable0.get(),
                           shadowStates.lightDisable0.get(),
                           shadowStates.textureDisable0.get(),
                           _shadowColorAttr,
                           shadowStates.alphaDisable.get(),
                           shadowStates.gm.get(),
                           _stencilState,
                           shadowStates.sf.get(),
                           shadowStates.cullingDisable.get(),
                           _shadowUseBlend ? static_cast<qxAttr*>(shadowStates.bf_blend.get())
                                           : shadowStates.bf_black.get()};
    for (qxAttr* a : overrides)
        S->fastPushOverride(a);
    computeProjectionMatrices();
    for (int i = 0; _lights && i < _lights->getCount() && i < _mvmList->getCount(); ++i)
    {
        qxLightAttr* light = _lights->get(i);
        qxModelViewMatrixAttr* flatten = _mvmList->get(i);
        // Lights that are switched off in the current attribute state cast no shadow.
        if (!light || !flatten || !S->getLightState(light))
            continue;
        // The vertices arrive in eye space, but the light and the plane are in world space. The
        // product goes from eye to world, flattens there and returns to eye space.
        qxMatrix44f a, b;
        a.multiply(traversal->getViewMatrixInverse(), flatten->_m);
        b.multiply(a, traversal->getViewMatrix());
        auto* top = static_cast<qxProjectionMatrixAttr*>(
            S->getTopOrDefault(qxProjectionMatrixAttr::getClassTypeSafe()));
        // Each light gets an attribute of its own from the traversal, since a single one rewritten
        // in the loop could change a draw already queued for the light before.
        qxProjectionMatrixAttr* projection = traversal->allocateAttrFromPool<qxProjectionMatrixAttr>();
        if (!projection)
            continue;
        // The flattening stands in front of the current projection, so the children can push their
        // model-view matrices as usual and are still flattened. With no projection present, the
        // flattening is used alone.
        qxMatrix44f m;
        if (top)
            m.multiply(b, top->_m);
        else
            m = b;
        projection->setMatrix(m);
        S->fastPushAttr(projection);
        qxTraverseGroup(traversal, this);
        S->fastPopAttr(projection);
    }
    // Overrides come off in the reverse of the order they were pushed, which keeps the stack
    // balanced.
    for (int i = (int)(sizeof overrides / sizeof overrides[0]) - 1; i >= 0; --i)
        S->fastPopOverride(overrides[i]);
}

QX_TRAVERSAL_RETURN qxCommonTraversePlanarShadowShader(qxTraversal* traversal, qxObject* node)
{
    static_cast<qxPlanarShadowShader*>(node)->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxFrustCullPlanarShadowShader(qxTraversal* traversal, qxObject* node)
{
    // The common procedure is used here because a flattened shadow can be in view while the
    // geometry that casts it is not.
    return qxTraversal::_dispatch(qxCommonTraversal::travProcs, traversal, node);
}

QX_TRAVERSAL_RETURN qxCompileTraversePlanarShadowShader(qxTraversal* traversal, qxObject* node)
{
    return qxCompileTraverseShader(traversal, node);
}

// ---- qxPlanarShadowProcessor

QX_IMPLEMENT_SG_CLASS(qxPlanarShadowProcessor, qxShaderProcessor,
                      &qxPlanarShadowProcessor::dazRegisterInitialize, nullptr, nullptr)

void qxPlanarShadowProcessor::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPlanarShadowProcessor, _modelViewMatrix, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _projectionMatrix, qxObjectRefMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _shadowPlane, Math::qxVec4fMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _lightPosition, Math::qxVec3fMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _lightDirection, Math::qxVec3fMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _isPerspective, qxBoolMetaField),
        QX_FIELD(qxPlanarShadowProcessor, _light, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    shadowReference(declared.field(0), qxModelViewMatrixAttr::getClassTypeSafe(), false, false);
    shadowReference(declared.field(1), qxProjectionMatrixAttr::getClassTypeSafe(), false, false);
    declared.as<Math::qxVec4fMetaField>(2)->setDefault(qxVec4f(0, 1, 0, 0));
    declared.as<Math::qxVec3fMetaField>(4)->setDefault(qxVec3f(0, 1, 0));
    // Without a light the processor works as positional and reads _lightPosition, so the default
    // direction comes into play only once this is false.
    declared.as<qxBoolMetaField>(5)->setDefault(true);
    shadowReference(declared.field(6), qxLightAttr::getClassTypeSafe(), false, true);
    declared.complete();
}

bool qxPlanarShadowProcessor::configure(qxSimpleShader* shader, Gfx::qxCapabilityManager*)
{
    // With neither matrix attribute there is nowhere to put the result.
    if (!_modelViewMatrix && !_projectionMatrix)
        return false;
    Utils::qxSetReference(this, k_light, qxLightStateSet::findFirstActiveLight(shader));
    return true;
}

void qxPlanarShadowProcessor::update(qxSimpleShader*, qxCommonTraversal* traversal)
{
    // A light that was found overwrites the stored values on each update. If there is none, the
    // values set on the processor are used as they are.
    if (_light)
    {
        _isPerspective = _light->_lightType == 1;
        _lightPosition = _light->_cachedPosition;
        _lightDirection = _light->_cachedDirection;
    }
    qxMatrix44f S = qxPlanarShadowMatrix(shadowLightVector(_isPerspective, _lightPosition, _lightDirection),
                                         _shadowPlane);
    qxMatrix44f a, M;
    // The same passage from eye to world, through the flattening and back to eye space as in
    // qxPlanarShadowShader::shade.
    a.multiply(traversal->getViewMatrixInverse(), S);
    M.multiply(a, traversal->getViewMatrix());
    qxAttrStackManager* stacks = traversal->getAttrStackManager();
    // Here the flattening follows the model-view matrix, while in the projection below it comes
    // first; either place puts it between the two. If both attributes are set, the point is
    // flattened twice, which only scales it by the dot product of light and plane and leaves the
    // same point after the divide by w.
    if (_modelViewMatrix)
    {
        qxMatrix44f m;
        m.multiply(traversal->getTopMatrix(), M);
        _modelViewMatrix->setMatrix(m);
    }
    if (_projectionMatrix)
    {
        auto* top = static_cast<qxProjectionMatrixAttr*>(
            stacks->getTopOrDefault(qxProjectionMatrixAttr::getClassTypeSafe()));
        qxMatrix44f m;
        if (top)
            m.multiply(M, top->_m);
        else
            m = M;
        _projectionMatrix->setMatrix(m);
    }
}

} // namespace Qon::Sg
