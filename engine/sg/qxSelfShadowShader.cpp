/*
 * Sets up a group that draws its children as shadow receivers and holds what a shadow map needs:
 * the light's matrices, a depth texture with its render destination, and render states. The states
 * and the two traversal tables are shared by all instances; they are counted through g_self and
 * dropped with the last user. userInstantiate creates the shared states, initStaticAttrs gives
 * them their values, and initAttrs links the instance's own attributes to each other and to the
 * shared frame buffer destination. updateMatrices then turns the light's placement into view and
 * projection matrices. Drawing itself only dispatches the children.
 */
#include "engine/sg/qxSelfShadowShader.h"

#include <cmath>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxVec3f;
using Math::qxVec4f;

// _depthIndex selects from both tables, so they must keep the same length. The default index 1
// gives 16 depth bits; the image format is the same for all three depths.
const int depthBitCount[3] = {8, 16, 24};
const int depthImageFormat[3] = {7, 7, 7};

qxTraversalFunctionList* qxSelfShadowShader::_gUpdateTravProc = nullptr;
qxTraversalFunctionList* qxSelfShadowShader::_gShadowTravProc = nullptr;

static const qxVoidFunction qxSelfShadowShader_dependencies[] = {&qxNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxSelfShadowShader, qxGroup, &qxSelfShadowShader::dazRegisterInitialize, nullptr,
                      qxSelfShadowShader_dependencies)

namespace
{
// The holder makes the attributes and the other members are plain pointers to them, null until
// selfMakeStates has run. That is why the code that configures them tests each pointer. In texOn,
// texgenCameraXYZ and texMatrixOn the array index is also the texture unit.
struct SelfShadowStates
{
    qxClassRenderStates holder;
    qxStencilFunctionAttr* stencilFunction = nullptr;
    qxStencilStateAttr* stencilState = nullptr;
    qxBlendStateAttr* blendState = nullptr;
    qxBlendFunctionAttr* blendFunction = nullptr;
    qxTextureStateAttr* texOn[5] = {};
    qxTextureStateAttr* tex0Off = nullptr;
    qxLightingStateAttr* _ld = nullptr;
    qxClearAttr* _depthClear = nullptr;
    qxClearAttr* _alphaDepthClear = nullptr;
    qxTextureCoordSourceAttr* _texgenCameraXYZColor0 = nullptr;
    qxTextureCoordSourceAttr* texgenCameraXYZ[3] = {};
    qxTextureMatrixStateAttr* texMatrixOn[3] = {};
    qxRenderDestinationAttr* _frameBufferRD = nullptr;
    qxColorMaskAttr* _disableColorAndAlphaWrite = nullptr;
    qxColorMaskAttr* _disableColorWrite = nullptr;
    qxColorMaskAttr* _disableAlphaWrite = nullptr;
    qxAlphaStateAttr* _disableAlphaTest = nullptr;
    qxTextureFunctionAttr* functions[7] = {};
    qxCullFaceAttr* _frontFaceCulling = nullptr;
};
SelfShadowStates g_self;

void selfMakeStates(qxMemoryPool* pool)
{
    qxClassRenderStates& h = g_self.holder;
    g_self.stencilFunction = h.make<qxStencilFunctionAttr>(pool);
    g_self.stencilState = h.make<qxStencilStateAttr>(pool);
    g_self.blendState = h.make<qxBlendStateAttr>(pool);
    g_self.blendFunction = h.make<qxBlendFunctionAttr>(pool);
    for (auto& t : g_self.texOn)
        t = h.make<qxTextureStateAttr>(pool);
    g_self.tex0Off = h.make<qxTextureStateAttr>(pool);
    g_self._ld = h.make<qxLightingStateAttr>(pool);
    g_self._depthClear = h.make<qxClearAttr>(pool);
    g_self._alphaDepthClear = h.make<qxClearAttr>(pool);
    g_self._texgenCameraXYZColor0 = h.make<qxTextureCoordSourceAttr>(pool);
    for (auto& t : g_self.texgenCameraXYZ)
        t = h.make<qxTextureCoordSourceAttr>(pool);
    for (auto& t : g_self.texMatrixOn)
        t = h.make<qxTextureMatrixStateAttr>(pool);
    g_self._frameBufferRD = h.make<qxRenderDestinationAttr>(pool);
    g_self._disableColorAndAlphaWrite = h.make<qxColorMaskAttr>(pool);
    g_self._disableColorWrite = h.make<qxColorMaskAttr>(pool);
    g_self._disableAlphaWrite = h.make<qxColorMaskAttr>(pool);
    g_self._disableAlphaTest = h.make<qxAlphaStateAttr>(pool);
    for (auto& f : g_self.functions)
        f = h.make<qxTextureFunctionAttr>(pool);
    g_self._frontFaceCulling = h.make<qxCullFaceAttr>(pool);
}

// Taking the pointer by reference lets it be cleared here, so a second call does nothing and no
// caller keeps a released table.
void selfReleaseTable(qxTraversalFunctionList*& table)
{
    if (table)
        table->release();
    table = nullptr;
}

// A copy of the common traversal's table in which the classes given, and the classes derived
// from them, are walked as plain groups.
qxTraversalFunctionList* selfTableWithGroups(std::initializer_list<qxMetaObject*> types)
{
    qxTraversalFunctionList* table = qxTraversalFunctionList::_instantiateFromPool(nullptr);
    if (!table)
        return nullptr;
    // The common entries are copied before the overrides are set, so the overrides change this
    // copy and leave the common traversal's own table as it was.
    if (qxCommonTraversal::travProcs)
        table->concatenate(qxCommonTraversal::travProcs);
    // Types come from a lookup by name, and a null result is skipped.
    for (qxMetaObject* type : types)
        if (type)
            for (int i = 0; i < type->getDerivedTypeCount(); ++i)
                qxTraversal::_setFunction(table, type->getDerivedType(i), &qxTraverseGroup);
    return table;
}

// The shadow walk's entry for environment maps: their self-shadow state on, then their drawing.
QX_TRAVERSAL_RETURN selfSelfShadowEnvironmentMap(qxTraversal* traversal, qxObject* node)
{
    // Neither cast is checked: this function may be installed only for qxEnvironmentMapShader2 and
    // classes derived from it, in a table run by a qxCommonTraversal.
    auto* shader = static_cast<qxEnvironmentMapShader2*>(node);
    shader->setSelfShadowState(true);
    shader->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}
} // namespace

void qxSelfShadowShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSelfShadowShader, _inited, qxBoolMetaField),
        QX_FIELD(qxSelfShadowShader, _lightPosition, Math::qxVec3fMetaField),
        QX_FIELD(qxSelfShadowShader, _lightDirection, Math::qxVec3fMetaField),
        QX_FIELD(qxSelfShadowShader, _cutoffAngle, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _zNear, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _zFar, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _upVector, Math::qxVec3fMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowCasters, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowReceivers, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _lightMVMAttr, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _lightProjAttr, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _viewToProjectedLightTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _depthTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _zBias, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowColor, Math::qxVec4fMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowTexW, qxIntMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowTexH, qxIntMetaField),
        QX_FIELD(qxSelfShadowShader, _depthIndex, qxIntMetaField),
        QX_FIELD(qxSelfShadowShader, _updateDepthMap, qxBoolMetaField),
        QX_FIELD(qxSelfShadowShader, _pShadowTexRD, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _pSetShadowTexRD, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _pShadowTex, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _pShadowTexBind0, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _pShadowTexBind1, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _pShadowTexBind2, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowCopyBack, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowCopyBackImage, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowViewport, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowColorPixelConstant, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _rampTexBind1, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowEnvironmentColor, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _light, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _depthToAlphaMatrix, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _depthToAlphaMatrixBiased, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowColorAttr, qxObjectRefMetaField),
        QX_FIELD(qxSelfShadowShader, _useOrthographic, qxBoolMetaField),
        QX_FIELD(qxSelfShadowShader, _top, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _bottom, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _right, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _left, qxFloatMetaField),
        QX_FIELD(qxSelfShadowShader, _shadowInnerViewport, qxObjectRefMetaField),
    };
    // Fields are addressed below by their position in the array, for example 13 for _zBias and 31
    // for _light. A new field belongs at the end, or the numbers after it have to be shifted, here
    // and in the runTime table.
    qxFieldDeclarations declared(_Meta, fields);
    declared.field(0)->_persistent = false;
    declared.as<Math::qxVec3fMetaField>(1)->setDefault(qxVec3f(0, 4, 0));
    declared.as<Math::qxVec3fMetaField>(2)->setDefault(qxVec3f(0, -1, 0));
    declared.as<qxFloatMetaField>(3)->setDefault(30.0f);
    declared.as<qxFloatMetaField>(4)->setDefault(0.1f);
    declared.as<qxFloatMetaField>(5)->setDefault(1000.0f);
    // The default light looks straight down from (0, 4, 0), so the up vector lies along x. An up
    // vector along y would be parallel to the view direction and leave the look-at matrix
    // undefined.
    declared.as<Math::qxVec3fMetaField>(6)->setDefault(qxVec3f(1, 0, 0));
    Utils::qxRestrictReference(declared.field(7), qxNodeList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(8), qxNodeList::getClassTypeSafe(), false);
    const struct
    {
        int field;
        qxMetaObject* type;
        bool created;
    } runTime[] = {
        {9, qxModelViewMatrixAttr::getClassTypeSafe(), true},
        {10, qxProjectionMatrixAttr::getClassTypeSafe(), true},
        {11, qxTextureMatrixAttr::getClassTypeSafe(), true},
        {12, qxTextureMatrixAttr::getClassTypeSafe(), true},
        {19, qxRenderDestinationAttr::getClassTypeSafe(), true},
        {20, qxSetRenderDestinationAttr::getClassTypeSafe(), true},
        {21, qxTextureAttr::getClassTypeSafe(), true},
        {22, qxTextureBindAttr::getClassTypeSafe(), true},
        {23, qxTextureBindAttr::getClassTypeSafe(), true},
        {24, qxTextureBindAttr::getClassTypeSafe(), true},
        {25, qxCopyRenderDestinationAttr::getClassTypeSafe(), true},
        {26, Gfx::qxImage::getClassTypeSafe(), true},
        {27, qxViewportAttr::getClassTypeSafe(), true},
        {28, qxVectorConstantAttr::getClassTypeSafe(), false},
        {29, qxTextureBindAttr::getClassTypeSafe(), true},
        {30, qxAttr::getClassTypeSafe(), false},
        {32, qxTexGenMatrixAttr::getClassTypeSafe(), true},
        {33, qxTexGenMatrixAttr::getClassTypeSafe(), true},
        {34, qxColorAttr::getClassTypeSafe(), true},
        {40, qxViewportAttr::getClassTypeSafe(), true},
    };
    for (const auto& r : runTime)
        qxRunTimeReference(declared.field(r.field), r.type, r.created);
    declared.as<qxFloatMetaField>(13)->setDefault(-0.1f);
    declared.as<Math::qxVec4fMetaField>(14)->setDefault(qxVec4f(0.4f, 0.4f, 0.4f, 1));
    declared.as<qxIntMetaField>(15)->setDefault(512);
    declared.as<qxIntMetaField>(16)->setDefault(512);
    declared.as<qxIntMetaField>(17)->setDefault(1);
    declared.as<qxBoolMetaField>(18)->setDefault(true);
    Utils::qxRestrictReference(declared.field(31), qxLightAttr::getClassTypeSafe(), false);
    // These four edges give a box 10 wide and 10 high, centred on the light's axis. They matter
    // only with _useOrthographic; otherwise _cutoffAngle sets the width of the view.
    declared.as<qxFloatMetaField>(36)->setDefault(5.0f);
    declared.as<qxFloatMetaField>(37)->setDefault(-5.0f);
    declared.as<qxFloatMetaField>(38)->setDefault(5.0f);
    declared.as<qxFloatMetaField>(39)->setDefault(-5.0f);
    declared.complete();
}

void qxSelfShadowShader::userAllocateFields(bool fromFile)
{
    qxGroup::userAllocateFields(fromFile);
}

void qxSelfShadowShader::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // The states are made only when retain says so, from the memory pool of the instance that
    // happens to be the one making them; later instances share them.
    if (g_self.holder.retain())
        selfMakeStates(getMemoryPool());
}

void qxSelfShadowShader::userRelease()
{
    g_self.holder.release();
    // After the last user has gone, the plain pointers in g_self would point at released
    // attributes, so the whole struct is reset to nulls and both tables are released. An instance
    // created later gets new states, which need initStaticAttrs and initTravProc again.
    if (g_self.holder.users() == 0)
    {
        g_self = SelfShadowStates();
        selfReleaseTable(_gUpdateTravProc);
        selfReleaseTable(_gShadowTravProc);
    }
    qxGroup::userRelease();
}

void qxSelfShadowShader::postFileRead()
{
    qxGroup::postFileRead();
    // Receivers read from a file become children here, which is what makes dispatchReceivers reach
    // them.
    qxAdoptShadowReceivers(this, _shadowReceivers, k_shadowReceivers);
}

void qxSelfShadowShader::reset()
{
    qxGroup::reset();
    if (_pShadowTexRD)
        _pShadowTexRD->reset();
}

void qxSelfShadowShader::shade(qxCommonTraversal* traversal)
{
    dispatchReceivers(traversal);
}

void qxSelfShadowShader::dispatchReceivers(qxCommonTraversal* traversal)
{
    for (int i = 0; i < getChildCount(); ++i)
        traversal->dispatch(getChild(i));
}

void qxSelfShadowShader::setShadowColor(const qxVec4f& color)
{
    // The field is kept even when there is no attribute yet; initAttrs calls this again with the
    // field to bring the attribute into line.
    _shadowColor = color;
    if (_shadowColorAttr)
        _shadowColorAttr->set(color);
}

qxCullFaceAttr* qxSelfShadowShader::getCullFaceAttr() const
{
    return g_self._frontFaceCulling;
}

void qxSelfShadowShader::updateMatrices(const Math::qxMatrix44f&)
{
    // A light overrides the three fields on each call, so values set by hand last only while
    // _light is null. The cached values are taken as they stand, so the light must have been
    // brought up to date before.
    if (_light)
    {
        _lightPosition = _light->_cachedPosition;
        _lightDirection = _light->_cachedDirection;
        _cutoffAngle = _light->_cutoff;
    }
    Math::qxMatrix44f view;
    Math::qxMatrix44f projection;
    qxShadowLightMatrices(_lightPosition, _lightDirection, _upVector, _useOrthographic, _cutoffAngle, _zNear,
                          _zFar, _left, _right, _bottom, _top, view, projection);
    if (_lightMVMAttr)
        _lightMVMAttr->setMatrix(view);
    if (_lightProjAttr)
        _lightProjAttr->setMatrix(projection);
}

// Only fixed values are written, so repeated calls give the same result. The states are shared, so
// a change here reaches every instance.
void qxSelfShadowShader::initStaticAttrs()
{
    if (qxRenderDestinationAttr* fb = g_self._frameBufferRD)
    {
        fb->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_USE_DEFAULT;
        fb->_bEnabled = true;
        fb->_iRDHandle = -1;
        fb->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_SURFACE;
    }
    for (int i = 0; i < 5; ++i)
        if (g_self.texOn[i])
        {
            g_self.texOn[i]->setState(true);
            g_self.texOn[i]->setUnitID((short)i);
        }
    if (g_self.tex0Off)
        g_self.tex0Off->setState(false);
    if (g_self._ld)
        g_self._ld->setState(false);
    if (g_self._depthClear)
    {
        g_self._depthClear->_clearMode = Gfx::QX_GFX_CLEAR_DEPTH;
        // Depth 1.0 is the far end of the usual depth range, so whatever is drawn after the clear
        // counts as nearer.
        g_self._depthClear->_depth = 1.0;
    }
    if (g_self._alphaDepthClear)
    {
        g_self._alphaDepthClear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH;
        // White with alpha 1 is set for the colour part only; the depth value stays as the
        // attribute was created.
        g_self._alphaDepthClear->setColor(qxVec4f(1, 1, 1, 1));
    }
    if (g_self._texgenCameraXYZColor0)
        g_self._texgenCameraXYZColor0->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_REFLECTION_MAP);
    for (int i = 0; i < 3; ++i)
    {
        if (g_self.texgenCameraXYZ[i])
        {
            // Eye-linear coordinates come from camera-space positions. The texture matrix enabled
            // below for the same unit can then carry them on into the light's space.
            g_self.texgenCameraXYZ[i]->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_EYE_LINEAR);
            g_self.texgenCameraXYZ[i]->setUnitID((short)i);
        }
        if (g_self.texMatrixOn[i])
        {
            g_self.texMatrixOn[i]->setState(true);
            g_self.texMatrixOn[i]->setUnitID((short)i);
        }
    }
    if (g_self._disableColorAndAlphaWrite)
        g_self._disableColorAndAlphaWrite->setMask(false, false, false, false);
    // The mask order is red, green, blue, alpha: this one lets only alpha through, the next one
    // only colour.
    if (g_self._disableColorWrite)
        g_self._disableColorWrite->setMask(false, false, false, true);
    if (g_self._disableAlphaWrite)
        g_self._disableAlphaWrite->setMask(true, true, true, false);
    if (g_self._disableAlphaTest)
        g_self._disableAlphaTest->setState(false);
    if (g_self._frontFaceCulling)
    {
        g_self._frontFaceCulling->setState(true);
        g_self._frontFaceCulling->setMode(Gfx::QX_GFX_CULL_FACE_MODE(1));
    }
}

// Sizes, depth index and shared states are read at the time of the call. It has to follow
// selfMakeStates, or the copy gets no frame buffer, and it must run again after _shadowTexW,
// _shadowTexH or _depthIndex changes.
void qxSelfShadowShader::initAttrs()
{
    if (_rampTexBind1)
        _rampTexBind1->setUnitID(1);
    // All three binds refer to the same shadow texture, on units 0, 1 and 2. The ramp texture is
    // on unit 1 too, so it competes with _pShadowTexBind1.
    qxTextureBindAttr* binds[3] = {_pShadowTexBind0, _pShadowTexBind1, _pShadowTexBind2};
    for (int i = 0; i < 3; ++i)
        if (binds[i])
        {
            binds[i]->setTexture(_pShadowTex);
            binds[i]->setUnitID((short)i);
        }
    // An index outside 0 to 2 falls back to 0, not to the default 1: a _depthIndex of 3 gives 8
    // depth bits. The field itself is not changed.
    const int index = _depthIndex >= 0 && _depthIndex < 3 ? _depthIndex : 0;
    if (_shadowCopyBack)
    {
        _shadowCopyBack->_copyType = qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_DEPTH_TO_TEXTURE;
        Utils::qxSetReference(_shadowCopyBack, qxCopyRenderDestinationAttr::k_pRDAttr, g_self._frameBufferRD);
        Utils::qxSetReference(_shadowCopyBack, qxCopyRenderDestinationAttr::k_pImage, _shadowCopyBackImage);
        Utils::qxSetReference(_shadowCopyBack, qxCopyRenderDestinationAttr::k_pTextureAttr, _pShadowTex);
        // The copy starts at the corner (0, 0) and has the size of the shadow map, which is the
        // same area that _shadowViewport covers below. Moving one without the other would copy the
        // wrong pixels.
        _shadowCopyBack->_sourceX = _shadowCopyBack->_sourceY = 0;
        _shadowCopyBack->_destinationX = _shadowCopyBack->_destinationY = 0;
        _shadowCopyBack->_sizeW = _shadowTexW;
        _shadowCopyBack->_sizeH = _shadowTexH;
    }
    if (_shadowCopyBackImage && _shadowTexW > 0 && _shadowTexH > 0)
        _shadowCopyBackImage->allocateImageMemory(_shadowTexW, _shadowTexH,
                                                  Gfx::QX_GFX_TEXTURE_FORMAT(depthImageFormat[index]));
    if (_pShadowTex)
    {
        // Blending neighbouring depths would give a value that belongs to neither surface: 0.2 and
        // 0.8 would become 0.5. Nearest filtering returns a stored depth instead.
        _pShadowTex->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
        _pShadowTex->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
        _pShadowTex->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
        _pShadowTex->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
        _pShadowTex->_source = Gfx::QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION;
    }
    if (_pShadowTexRD)
    {
        _pShadowTexRD->_iSizeX = _shadowTexW;
        _pShadowTexRD->_iSizeY = _shadowTexH;
        _pShadowTexRD->_bEnabled = true;
        _pShadowTexRD->_iRDHandle = -1;
        _pShadowTexRD->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
        _pShadowTexRD->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_AUTONOMOUS;
        _pShadowTexRD->_iTexCreateMode =
            qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE;
        // Only depth bits are requested; the zero counts below leave out colour, alpha and
        // stencil.
        _pShadowTexRD->_iDepthBitCount = depthBitCount[index];
        _pShadowTexRD->_iColorBitCount = 0;
        _pShadowTexRD->_iAlphaBitCount = 0;
        _pShadowTexRD->_iStencilBitCount = 0;
        Utils::qxSetReference(_pShadowTexRD, qxRenderDestinationAttr::k_pTex, _pShadowTex);
    }
    // This completes a chain: the setting attribute refers to the destination, and the destination
    // to _pShadowTex, the texture that the three binds sample.
    if (_pSetShadowTexRD)
        Utils::qxSetReference(_pSetShadowTexRD, qxSetRenderDestinationAttr::k_pRDAttr, _pShadowTexRD);
    // At 512 by 512 this covers texels 1 to 510 and leaves a border one texel wide. Lookups
    // outside the map are clamped to that border, so casters drawn within this viewport do not
    // smear outwards from the edge.
    if (_shadowInnerViewport)
        _shadowInnerViewport->setRegion(1, 1, _shadowTexW - 2, _shadowTexH - 2, 0, 1);
    if (_shadowViewport)
        _shadowViewport->setRegion(0, 0, _shadowTexW, _shadowTexH, 0, 1);
    // A perspective light needs its texture coordinates divided by the last one at each lookup,
    // which projective matrices ask for.
    for (qxTextureMatrixAttr* m : {_viewToProjectedLightTextureMatrix, _depthTextureMatrix})
        if (m)
            m->_isProjective = true;
    setShadowColor(_shadowColor);
}

void qxSelfShadowShader::initTravProc()
{
    // The old tables are released first, so calling this again does not leak them. They are
    // static, so the rebuild affects all instances.
    selfReleaseTable(_gUpdateTravProc);
    selfReleaseTable(_gShadowTravProc);
    auto type = [](const char* name) { return qxMetaObject::findType(name); };
    // In the update walk these shaders and light sets are passed through as plain groups, so their
    // children are visited without the nodes' own handling.
    _gUpdateTravProc = selfTableWithGroups({type("qxLightStateSet"), type("qxEnvironmentMapShader2"),
                                            type("qxMultiTextureShader"), type("qxCartoonShader"),
                                            type("qxBumpMapShader"), type("qxShader"), type("qxShader2")});
    // This list is shorter: qxLightStateSet, qxShader and qxShader2 keep the handling of the
    // common table. Environment maps get a function of their own below, because they have to draw
    // with their self-shadow state on.
    _gShadowTravProc =
        selfTableWithGroups({type("qxMultiTextureShader"), type("qxCartoonShader"), type("qxBumpMapShader")});
    if (qxMetaObject* env = type("qxEnvironmentMapShader2"))
        for (int i = 0; i < env->getDerivedTypeCount(); ++i)
            qxTraversal::_setFunction(_gShadowTravProc, env->getDerivedType(i),
                                      &selfSelfShadowEnvironmentMap);
}

QX_TRAVERSAL_RETURN qxCommonTraverseSelfShadowShader(qxTraversal* traversal, qxObject* node)
{
    static_cast<qxSelfShadowShader*>(node)->dispatchReceivers(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

void qxAdoptShadowReceivers(qxGroup* group, qxNodeList*& receivers, qxMetaField* field)
{
    if (!receivers)
        return;
    // The parameter refers to the group's own field, which is cleared at the end, so a separate
    // reference keeps the list alive until the loop is done.
    qxSmartPointer<qxNodeList> held = receivers;
    for (int i = 0; i < held->getCount(); ++i)
        if (qxNode* node = held->get(i))
            group->appendChild(node);
    // Clearing comes last, once the group has been given the nodes. With the field null, a second
    // call returns at once and does not add the receivers again. The field argument must describe
    // the same member as receivers.
    Utils::qxSetReference(group, field, nullptr);
}

// cutoff is half the opening angle, so 30 gives a view of 60 in both directions with an aspect of
// 1, and the doubled angle must stay below a half turn. The orthographic case ignores cutoff, and
// the perspective case ignores the four edges.
void qxShadowLightMatrices(const qxVec3f& position, const qxVec3f& direction, const qxVec3f& up,
                           bool orthographic, float cutoff, float zNear, float zFar, float left, float right,
                           float bottom, float top, Math::qxMatrix44f& view, Math::qxMatrix44f& projection)
{
    // The target is one step along direction, so its length does not matter, but it must not be
    // zero or parallel to up.
    view.makeLookAt(position, position + direction, up);
    if (orthographic)
        projection.makeOrthographicProjection(left, right, bottom, top, zNear, zFar);
    else
        projection.makePerspectiveProjection(2 * cutoff, 2 * cutoff, 1.0f, zNear, zFar);
}

} // namespace Qon::Sg
