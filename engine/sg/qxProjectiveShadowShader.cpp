/*
 * Renders the shadow casters from the light into a small texture and projects that texture onto
 * the group's children, which are the receivers. On the first drawing shade configures the
 * class-wide states and the instance's own attributes; after that each drawing copies the light,
 * recomputes the matrices, fills the map, blurs it if asked and draws the receivers with the map
 * modulated in. The receivers take one pass when two texture units are there and otherwise a
 * second, blended one. The states in g_shadow are shared by the instances and live as long as one
 * of them does.
 */
#include "engine/sg/qxProjectiveShadowShader.h"

#include <cmath>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "engine/sg/qxSorter.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxMatrix44f;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec4f;

static const qxVoidFunction qxProjectiveShadowShader_dependencies[] = {&qxNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxProjectiveShadowShader, qxGroup, &qxProjectiveShadowShader::dazRegisterInitialize,
                      nullptr, qxProjectiveShadowShader_dependencies)

namespace
{
// The shadowJitter offsets of the eight blur copies, in sixths of a shadow-map pixel.
const float shadowJitter[8][2] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f},
                                  {0.6875f, 0.8125f}, {0.8125f, 0.1875f}, {0.9375f, 0.5625f},
                                  {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
// Two triangles that cover the square from -1 to 1, both counter-clockwise. Shared corners are
// repeated because the quads are drawn without an index list.
const float shadowQuadCorners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 1}, {1, -1}};

// The states that do not differ between shaders. The raw pointers borrow objects made through the
// holder, so they are good only while the holder has users; userRelease clears them together with
// the last user. Most places check a pointer for null before using it.
struct ShadowStates
{
    qxClassRenderStates holder;
    // False from the making of the states until the first drawing has given them their settings.
    bool configured = false;
    qxTextureBindAttr* _whiteTextureBind0 = nullptr;
    qxTextureStateAttr* _pTexStage0On = nullptr;
    qxTextureStateAttr* _pTexStage1On = nullptr;
    qxTextureStateAttr* _pTexStage0Off = nullptr;
    qxLightingStateAttr* _lightingDisable = nullptr;
    qxDepthStateAttr* _pDepthOff = nullptr;
    qxBlendFunctionAttr* _pBlendFunc = nullptr;
    qxBlendFunctionAttr* _pBlendAdd = nullptr;
    qxBlendStateAttr* _pBlendOn = nullptr;
    qxClearAttr* _pOneClear = nullptr;
    qxClearAttr* _pZeroClear = nullptr;
    qxClearAttr* _frameBufferClear = nullptr;
    qxRenderDestinationAttr* _frameBufferRD = nullptr;
    // The arrays are indexed by texture unit: 0 serves the blur and the separate shadow pass, 1
    // the single pass in which unit 0 is left to the receiver's own texture.
    qxTextureCoordSourceAttr* texgenCameraXYZ[2] = {};
    qxTextureFunctionAttr* textureFunctionModulate[2] = {};
    qxTextureMatrixStateAttr* textureMatrixEnable[2] = {};
    qxAlphaStateAttr* _pAlphaOff = nullptr;
};
ShadowStates g_shadow;

// Only creates the objects. Their values are set by shadowConfigureStates, so a shader that is
// never drawn does not pay for the white texture.
void shadowMakeStates(qxMemoryPool* pool)
{
    qxClassRenderStates& h = g_shadow.holder;
    g_shadow.configured = false;
    g_shadow._whiteTextureBind0 = h.make<qxTextureBindAttr>(pool);
    g_shadow._pTexStage0On = h.make<qxTextureStateAttr>(pool);
    g_shadow._pTexStage1On = h.make<qxTextureStateAttr>(pool);
    g_shadow._pTexStage0Off = h.make<qxTextureStateAttr>(pool);
    g_shadow._lightingDisable = h.make<qxLightingStateAttr>(pool);
    g_shadow._pDepthOff = h.make<qxDepthStateAttr>(pool);
    g_shadow._pBlendFunc = h.make<qxBlendFunctionAttr>(pool);
    g_shadow._pBlendAdd = h.make<qxBlendFunctionAttr>(pool);
    g_shadow._pBlendOn = h.make<qxBlendStateAttr>(pool);
    g_shadow._pOneClear = h.make<qxClearAttr>(pool);
    g_shadow._pZeroClear = h.make<qxClearAttr>(pool);
    g_shadow._frameBufferClear = h.make<qxClearAttr>(pool);
    g_shadow._frameBufferRD = h.make<qxRenderDestinationAttr>(pool);
    for (int u = 0; u < 2; ++u)
    {
        g_shadow.texgenCameraXYZ[u] = h.make<qxTextureCoordSourceAttr>(pool);
        g_shadow.textureFunctionModulate[u] = h.make<qxTextureFunctionAttr>(pool);
        g_shadow.textureMatrixEnable[u] = h.make<qxTextureMatrixStateAttr>(pool);
    }
    g_shadow._pAlphaOff = h.make<qxAlphaStateAttr>(pool);
}

// The settings of the class-wide states, made on the first drawing.
void shadowConfigureStates(qxMemoryPool* pool)
{
    // Each instance calls this on its own first drawing, but only the first call after the states
    // were made does any work.
    if (g_shadow.configured)
        return;
    g_shadow.configured = true;
    ShadowStates& s = g_shadow;
    // One white texel: modulating with it multiplies by 1, so a receiver without a texture keeps
    // its colour while unit 0 stays enabled.
    if (s._whiteTextureBind0)
    {
        auto image = qxNewPooledObject<Gfx::qxImage>(pool);
        auto texture = qxNewPooledObject<qxTextureAttr>(pool);
        if (image && texture)
        {
            const unsigned char white[3] = {255, 255, 255};
            image->loadBuffer(white, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 1, 1);
            texture->setImage(image.get(), 0);
            texture->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
            texture->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
            texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
            texture->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
            s._whiteTextureBind0->setTexture(texture.get());
        }
        s._whiteTextureBind0->setUnitID(0);
    }
    // Two attributes serve unit 0, one on and one off, because an attribute already pushed must
    // not be switched over for a later pass.
    const struct
    {
        qxTextureStateAttr* attr;
        bool on;
        short unit;
    } states[] = {{s._pTexStage0On, true, 0}, {s._pTexStage1On, true, 1}, {s._pTexStage0Off, false, 0}};
    for (const auto& t : states)
        if (t.attr)
        {
            t.attr->setState(t.on);
            t.attr->setUnitID(t.unit);
        }
    if (s._lightingDisable)
        s._lightingDisable->setState(false);
    // The casters are drawn in one flat colour, so their order does not matter, and the off-screen
    // targets are made without depth bits.
    if (s._pDepthOff)
        s._pDepthOff->setState(false);
    // The frame buffer is multiplied by the colour drawn.
    if (s._pBlendFunc)
    {
        // The result is source * 0 + destination * source: a drawn 0.3 over a stored 0.8 leaves
        // 0.24, and white leaves the pixel unchanged.
        s._pBlendFunc->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_ZERO);
        s._pBlendFunc->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_SRC_COLOR);
    }
    if (s._pBlendAdd)
    {
        // Adds the eight dimmed copies of the map on top of each other during the blur.
        s._pBlendAdd->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
        s._pBlendAdd->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
    }
    if (s._pBlendOn)
        s._pBlendOn->setState(true);
    if (s._pOneClear)
    {
        // White is the unshadowed value of the map, since multiplying by 1 changes nothing.
        s._pOneClear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR;
        s._pOneClear->setColor(qxVec4f(1, 1, 1, 1));
    }
    if (s._pZeroClear)
    {
        // The blur needs black to start from, or its additive copies would saturate at once.
        s._pZeroClear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR;
        s._pZeroClear->setColor(qxVec4f(0, 0, 0, 0));
    }
    // The colour is left open here: updateShadowMapCopyBack copies it from the clear attribute in
    // force at that time.
    if (s._frameBufferClear)
        s._frameBufferClear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR;
    if (s._frameBufferRD)
    {
        // Stands for the ordinary frame buffer, as a surface, so that it can be named as the
        // source of a copy.
        s._frameBufferRD->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_USE_DEFAULT;
        s._frameBufferRD->_bEnabled = true;
        s._frameBufferRD->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_SURFACE;
    }
    for (short u = 0; u < 2; ++u)
    {
        if (s.texgenCameraXYZ[u])
        {
            // The texture coordinates are made from the eye-space position of the vertex. For this
            // reason the texture matrix has to start in eye space, as computeViewToProjectedLight
            // makes it do.
            s.texgenCameraXYZ[u]->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_EYE_LINEAR);
            s.texgenCameraXYZ[u]->setUnitID(u);
        }
        if (s.textureFunctionModulate[u])
        {
            s.textureFunctionModulate[u]->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE);
            s.textureFunctionModulate[u]->setUnitID(u);
        }
        if (s.textureMatrixEnable[u])
        {
            // The unit number of the matrix itself is set just before each use, because one matrix
            // attribute serves both units.
            s.textureMatrixEnable[u]->setState(true);
            s.textureMatrixEnable[u]->setUnitID(u);
        }
    }
    if (s._pAlphaOff)
        s._pAlphaOff->setState(false);
}

// Ties one off-screen target to its texture and to the attributes that select, bind and unload it.
// It is called for the plain map and for the blurred one, with the same size. A null argument
// leaves out its part of the setup.
void shadowSetupTarget(qxRenderDestinationAttr* rd, qxSetRenderDestinationAttr* set, qxTextureAttr* texture,
                       qxTextureBindAttr* bind, qxTextureUnloadAttr* unload, int w, int h)
{
    if (rd)
    {
        rd->_iSizeX = w;
        rd->_iSizeY = h;
        rd->_bEnabled = true;
        // A negative handle marks a target that does not exist yet; targetsReady looks for it and
        // creates the target through apply.
        rd->_iRDHandle = -1;
        rd->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
        rd->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_AUTONOMOUS;
        rd->_iTexCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE;
        rd->_iColorBitCount = 24;
        rd->_iAlphaBitCount = 8;
        // No depth or stencil buffer is asked for, so what is drawn here must not rely on either
        // test.
        rd->_iDepthBitCount = 0;
        rd->_iStencilBitCount = 0;
        Utils::qxSetReference(rd, qxRenderDestinationAttr::k_pTex, texture);
    }
    if (set)
        Utils::qxSetReference(set, qxSetRenderDestinationAttr::k_pRDAttr, rd);
    if (unload)
        unload->setTexture(texture);
    if (texture)
    {
        texture->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
        texture->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
        // Clamping repeats the edge texels for coordinates outside the map. Those texels belong to
        // the margin that the casters do not reach, so the surroundings stay unshadowed.
        texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
        texture->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
        texture->_source = Gfx::QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION;
    }
    if (bind)
    {
        // Unit 0 is right for the blur and the separate pass. The single pass uses
        // _pShadowTexBind1 on unit 1 instead.
        bind->setTexture(texture);
        bind->setUnitID(0);
    }
}

// Sets up an array of 6 vertices and 2 triangles for each copy; eight copies make 48 vertices and
// 16 triangles. The contents are left to the caller, who has to fill and commit them. The result
// is empty if the attribute could not be made.
qxSmartPointer<qxGeometryAttr> shadowQuadAttr(unsigned int format, unsigned int copies)
{
    auto attr = qxNewPooledObject<qxGeometryAttr1_5>(nullptr);
    if (!attr)
        return nullptr;
    attr->configureVertexArray(Gfx::qxVertexFormat(format), 6 * copies, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2 * copies, 0, 0);
    return qxSmartPointer<qxGeometryAttr>(attr.get());
}
} // namespace

void qxProjectiveShadowShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxProjectiveShadowShader, _lightPos, Math::qxVec3fMetaField),
        QX_FIELD(qxProjectiveShadowShader, _lightDir, Math::qxVec3fMetaField),
        QX_FIELD(qxProjectiveShadowShader, _cutoff, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowCasters, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowReceivers, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowFactor, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowTexW, qxIntMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowTexH, qxIntMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowLightness, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _viewToProjectedLightTextureMatrixpAttrList, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _lightMVMAttr, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _lightProjAttr, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _blurMVMAttr, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _blurProjAttr, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _inited, qxIntMetaField),
        QX_FIELD(qxProjectiveShadowShader, _quadsGeom, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _unused, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowColor, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _blurState, qxBoolMetaField),
        QX_FIELD(qxProjectiveShadowShader, _zNear, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _zFar, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _upVector, Math::qxVec3fMetaField),
        QX_FIELD(qxProjectiveShadowShader, _viewToProjectedLightTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _drawReceiver, qxBoolMetaField),
        QX_FIELD(qxProjectiveShadowShader, _updateShadowMap, qxBoolMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pShadowTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pSetShadowTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pShadowTex, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pShadowTexBind, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pBlurTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pSetBlurTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pBlurTex, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pBlurTexBind, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowCopyBack, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowCopyBackImage, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowViewport, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _shadowInnerViewport, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _light, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _pShadowTexBind1, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _useOrthographic, qxBoolMetaField),
        QX_FIELD(qxProjectiveShadowShader, _top, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _bottom, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _right, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _left, qxFloatMetaField),
        QX_FIELD(qxProjectiveShadowShader, _unloadShadowTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _unloadBlurTexRD, qxObjectRefMetaField),
        QX_FIELD(qxProjectiveShadowShader, _releaseRenderDestinationAfterDraw, qxBoolMetaField),
    };
    // The numbers below are positions in the fields table, in the single calls as well as in the
    // runTime table. When a field is added anywhere but at the end, both have to be renumbered.
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxVec3fMetaField>(0)->setDefault(qxVec3f(0, 4, 0));
    declared.as<Math::qxVec3fMetaField>(1)->setDefault(qxVec3f(0, -1, 0));
    declared.as<qxFloatMetaField>(2)->setDefault(30.0f);
    Utils::qxRestrictReference(declared.field(3), qxNodeList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(4), qxNodeList::getClassTypeSafe(), false);
    // The grey written into the map by the casters: at 0.3 a receiver keeps 30 percent of its
    // colour in the shadow, at 1 the shadow cannot be seen.
    declared.as<qxFloatMetaField>(5)->setDefault(0.3f);
    declared.as<qxIntMetaField>(6)->setDefault(128);
    declared.as<qxIntMetaField>(7)->setDefault(128);
    declared.as<qxFloatMetaField>(8)->setDefault(0.5f);
    const struct
    {
        int field;
        qxMetaObject* type;
        bool created;
    } runTime[] = {
        {9, qxNonRefCountedAttrList::getClassTypeSafe(), true},
        {10, qxModelViewMatrixAttr::getClassTypeSafe(), true},
        {11, qxProjectionMatrixAttr::getClassTypeSafe(), true},
        {12, qxModelViewMatrixAttr::getClassTypeSafe(), true},
        {13, qxProjectionMatrixAttr::getClassTypeSafe(), true},
        {15, qxGeometry::getClassTypeSafe(), true},
        {16, qxGeometryAttr::getClassTypeSafe(), false},
        {17, qxColorAttr::getClassTypeSafe(), true},
        {22, qxTextureMatrixAttr::getClassTypeSafe(), true},
        {25, qxRenderDestinationAttr::getClassTypeSafe(), true},
        {26, qxSetRenderDestinationAttr::getClassTypeSafe(), true},
        {27, qxTextureAttr::getClassTypeSafe(), true},
        {28, qxTextureBindAttr::getClassTypeSafe(), true},
        {29, qxRenderDestinationAttr::getClassTypeSafe(), true},
        {30, qxSetRenderDestinationAttr::getClassTypeSafe(), true},
        {31, qxTextureAttr::getClassTypeSafe(), true},
        {32, qxTextureBindAttr::getClassTypeSafe(), true},
        {33, qxCopyRenderDestinationAttr::getClassTypeSafe(), true},
        {34, Gfx::qxImage::getClassTypeSafe(), true},
        {35, qxViewportAttr::getClassTypeSafe(), true},
        {36, qxViewportAttr::getClassTypeSafe(), true},
        {38, qxTextureBindAttr::getClassTypeSafe(), true},
        {44, qxTextureUnloadAttr::getClassTypeSafe(), true},
        {45, qxTextureUnloadAttr::getClassTypeSafe(), true},
    };
    for (const auto& r : runTime)
        qxRunTimeReference(declared.field(r.field), r.type, r.created);
    // _inited describes this instance at run time only: a new instance has to go through initAttrs
    // whatever it was made from.
    declared.field(14)->_persistent = false;
    declared.as<qxBoolMetaField>(18)->setDefault(true);
    declared.as<qxFloatMetaField>(19)->setDefault(0.1f);
    declared.as<qxFloatMetaField>(20)->setDefault(1000.0f);
    // The default light looks along (0, -1, 0). An up vector on the y axis would be parallel to
    // that and give no basis for the light's view, so x is used. A caller who turns the light
    // towards x has to change this as well.
    declared.as<Math::qxVec3fMetaField>(21)->setDefault(qxVec3f(1, 0, 0));
    declared.as<qxBoolMetaField>(23)->setDefault(true);
    declared.as<qxBoolMetaField>(24)->setDefault(true);
    Utils::qxRestrictReference(declared.field(37), qxLightAttr::getClassTypeSafe(), false);
    declared.as<qxFloatMetaField>(40)->setDefault(5.0f);
    declared.as<qxFloatMetaField>(41)->setDefault(-5.0f);
    declared.as<qxFloatMetaField>(42)->setDefault(5.0f);
    declared.as<qxFloatMetaField>(43)->setDefault(-5.0f);
    declared.complete();
}

void qxProjectiveShadowShader::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // The states are made for the first user only; later instances find them in g_shadow.
    if (g_shadow.holder.retain())
        shadowMakeStates(getMemoryPool());
}

void qxProjectiveShadowShader::userRelease()
{
    // The targets are reset while this object and its attributes are still whole, before the base
    // class releases its part.
    reset();
    g_shadow.holder.release();
    // Once the last user is gone the raw pointers would dangle. Replacing the whole struct clears
    // them and also sets configured back to false, so the next instance starts afresh.
    if (g_shadow.holder.users() == 0)
        g_shadow = ShadowStates();
    qxGroup::userRelease();
}

void qxProjectiveShadowShader::postFileRead()
{
    qxGroup::postFileRead();
    // dispatchReceivers walks the group's children, not _shadowReceivers, so a list read from a
    // file is handed over here, after the base class has finished its own reading.
    qxAdoptShadowReceivers(this, _shadowReceivers, k_shadowReceivers);
}

void qxProjectiveShadowShader::reset()
{
    qxGroup::reset();
    // _inited is left alone, so the settings of initAttrs are not made again. A target whose
    // handle is negative after this is created anew by targetsReady on the next drawing.
    for (qxRenderDestinationAttr* rd : {_pShadowTexRD, _pBlurTexRD})
        if (rd)
            rd->reset();
}

// Runs once for each instance, from the first shade. Nothing here clears _inited, so a texture
// size changed after that drawing has no effect on the target, the viewports or the blur offsets.
void qxProjectiveShadowShader::initAttrs()
{
    // Only a starting value: createJitterQuad raises it to cover its largest offset, and the inner
    // viewport below relies on the raised value. The quad must therefore be made first.
    int border = 1;
    qxSmartPointer<qxGeometryAttr> quads = createJitterQuad(_shadowTexW, _shadowTexH, border);
    if (_quadsGeom && quads)
    {
        // Old geometry is removed so that the blur draws exactly one set of eight copies; a second
        // set would double the sum.
        while (_quadsGeom->getGeometryAttrCount() > 0)
            _quadsGeom->removeGeometryAttr(0);
        _quadsGeom->addGeometryAttr(quads.get());
        _quadsGeom->setFlags(qxNode::USE_RENDER_LIST, true);
    }
    shadowSetupTarget(_pShadowTexRD, _pSetShadowTexRD, _pShadowTex, _pShadowTexBind, _unloadShadowTexRD,
                      _shadowTexW, _shadowTexH);
    shadowSetupTarget(_pBlurTexRD, _pSetBlurTexRD, _pBlurTex, _pBlurTexBind, _unloadBlurTexRD, _shadowTexW,
                      _shadowTexH);
    if (_pShadowTexBind1)
        _pShadowTexBind1->setUnitID(1);
    // The outer viewport covers the whole map and is used for clearing, so the margin gets the
    // clear colour too.
    if (_shadowViewport)
        _shadowViewport->setRegion(0, 0, _shadowTexW, _shadowTexH, 0, 1);
    // The casters are kept this far from the edge. With the built-in offsets border is 7, so a 128
    // x 128 map has an inner area of 114 x 114 starting at (7, 7).
    if (_shadowInnerViewport)
        _shadowInnerViewport->setRegion(border, border, _shadowTexW - 2 * border, _shadowTexH - 2 * border, 0,
                                        1);
    qxMatrix44f m;
    // The range from -1 to 1 fits the quad corners exactly, so the blur quads fill the viewport.
    // The eye sits at z = 5 and the quads at z = 0, which is inside the depth range of -8 to 8.
    if (_blurProjAttr)
        _blurProjAttr->setMatrix(m.makeOrthographicProjection(-1, 1, -1, 1, -8, 8));
    if (_blurMVMAttr)
        _blurMVMAttr->setMatrix(m.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0)));
    // The light may have a perspective projection, so the coordinates need the divide by their
    // last component at each pixel.
    if (_viewToProjectedLightTextureMatrix)
        _viewToProjectedLightTextureMatrix->_isProjective = true;
}

void qxProjectiveShadowShader::shade(qxCommonTraversal* traversal)
{
    if (!_inited)
    {
        shadowConfigureStates(getMemoryPool());
        initAttrs();
        _inited = 1;
    }
    // The light's values replace the stored ones on each drawing. Without a light the position,
    // direction and cutoff set on the shader are used.
    if (_light)
    {
        _lightPos = _light->_cachedPosition;
        _lightDir = _light->_cachedDirection;
        _cutoff = _light->_cutoff;
    }
    // This has to come before the drawing, since the casters are drawn with the light matrices and
    // the receivers with the texture matrix computed here.
    updateMatrices(traversal->getViewMatrixInverse());
    shadeGeneric(traversal);
}

// Creates the off-screen targets on demand and tells whether the map can be drawn. A missing
// visual context, an empty size or a target that cannot be made gives false. The blur target is
// looked at only while blurring is on, so a failure there cannot disable an unblurred shadow.
bool qxProjectiveShadowShader::targetsReady(qxCommonTraversal* traversal)
{
    Gfx::qxVisualContext* vc = traversal->getVisualContext();
    if (!vc || _shadowTexW <= 0 || _shadowTexH <= 0)
        return false;
    for (qxRenderDestinationAttr* rd : {_pShadowTexRD, _blurState ? _pBlurTexRD : nullptr})
        if (rd)
        {
            if (rd->_iRDHandle < 0)
                rd->apply(vc);
            // The handle is still negative if the creation failed; it is tried again on the next
            // drawing.
            if (rd->_iRDHandle < 0)
                return false;
        }
    return _pShadowTexRD != nullptr;
}

void qxProjectiveShadowShader::shadeGeneric(qxCommonTraversal* traversal)
{
    qxSorter* sorter = traversal->getSorter();
    // The map has to be finished before the receivers read it, so the passes go into one package.
    // Both branches reach the matching end call.
    sorter->beginCompoundRenderPackage(false, false);
    // Without an off-screen target there is no map to project: the receivers are drawn as they are.
    if (!targetsReady(traversal))
        dispatchReceivers(traversal);
    else
    {
        qxTextureBindAttr* bind = updateShadowMapRenderDestination(traversal);
        shadeRGBModulate(traversal, bind);
        // Comes after the receivers, because they still sample the map.
        releaseResource(traversal);
    }
    sorter->endCompoundRenderPackage();
}

// Builds the matrix from eye space to a position in the shadow map. With row vectors the steps
// read from left to right: eye to world, world to the light's view, the light's projection, and
// last the move from clip range to texture range.
void qxProjectiveShadowShader::computeViewToProjectedLight(const qxMatrix44f& inverseView,
                                                           const qxMatrix44f& lightView,
                                                           const qxMatrix44f& lightProjection, bool flipV,
                                                           qxMatrix44f& out)
{
    out = inverseView;
    // The matrix is both input and output, so a copy is passed in; otherwise elements would be
    // read after they were overwritten.
    out.multiply(qxMatrix44f(out), lightView);
    out.multiply(qxMatrix44f(out), lightProjection);
    qxMatrix44f bias;
    bias.makeIdentity();
    // After the divide, x from -1 to 1 becomes 0 to 1: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1.
    // The offsets stand in the translation row and are multiplied by w, so they survive the
    // divide.
    bias(0, 0) = 0.5f;
    // When turned over, y = 1 lands on 0 instead of 1.
    bias(1, 1) = flipV ? -0.5f : 0.5f;
    // Depth is dropped: the third coordinate becomes w, which is 1 after the divide. The map holds
    // colours, not distances, so there is no depth to compare.
    bias(2, 2) = 0.0f;
    bias.setTranslation(0.5f, 0.5f, 1.0f);
    out.multiply(qxMatrix44f(out), bias);
}

void qxProjectiveShadowShader::updateMatrices(const qxMatrix44f& inverseView)
{
    qxMatrix44f view;
    qxMatrix44f projection;
    qxShadowLightMatrices(_lightPos, _lightDir, _upVector, _useOrthographic, _cutoff, _zNear, _zFar, _left,
                          _right, _bottom, _top, view, projection);
    // The casters use the same view and projection that go into the texture matrix below. If one
    // were changed without the other, the shadow would slide off its caster.
    if (_lightMVMAttr)
        _lightMVMAttr->setMatrix(view);
    if (_lightProjAttr)
        _lightProjAttr->setMatrix(projection);
    // The blur copies turn the map upside down; the projection turns it back. An unblurred map
    // keeps the context's own row order and is projected without the turn.
    qxMatrix44f t;
    computeViewToProjectedLight(inverseView, view, projection, _blurState, t);
    if (_viewToProjectedLightTextureMatrix)
        _viewToProjectedLightTextureMatrix->setMatrix(t);
}

// Draws the casters as flat silhouettes into whatever target is current. The caller selects the
// target, clears it and sets _shadowColor beforehand; the three map-filling methods differ in just
// those points.
void qxProjectiveShadowShader::drawCasters(qxCommonTraversal* traversal)
{
    qxPushOverrides(traversal, {g_shadow._lightingDisable, g_shadow._pDepthOff, g_shadow._pTexStage0Off});
    // The light's matrices are ordinary attributes, not overrides, so the casters can still put
    // their own transforms on top of them.
    qxPushAttrs(traversal, {_lightMVMAttr, _lightProjAttr});
    // The colour and the inner viewport are overrides, so no caster can draw in its own colour or
    // into the margin.
    qxPushOverrides(traversal, {_shadowColor, _shadowInnerViewport});
    dispatchCasters(traversal);
    qxPopOverrides(traversal, {_shadowColor, _shadowInnerViewport});
    qxPopAttrs(traversal, {_lightMVMAttr, _lightProjAttr});
    qxPopOverrides(traversal, {g_shadow._lightingDisable, g_shadow._pDepthOff, g_shadow._pTexStage0Off});
}

// Fills the map off screen and returns the binding of the texture to project, which is the blurred
// one when blurring is on. Casters go into the first target as grey on white; the blur then reads
// that texture and writes to the second target.
qxTextureBindAttr* qxProjectiveShadowShader::updateShadowMapRenderDestination(qxCommonTraversal* traversal)
{
    // With updating off, the map of an earlier drawing is used again, which suits casters and
    // lights that stand still. The binding follows the same rule as after a fresh update.
    if (!_updateShadowMap)
        return _blurState ? _pBlurTexBind : _pShadowTexBind;
    qxSorter* sorter = traversal->getSorter();
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    sorter->beginCompoundRenderPackage(false, false);
    if (_shadowColor)
        _shadowColor->set(qxVec4f(_shadowFactor, _shadowFactor, _shadowFactor, 1));
    // The target is an override for both the clear and the casters, while the outer viewport is
    // needed for the clear alone and is popped before the inner one takes over.
    qxPushOverrides(traversal, {_pShadowTexRD, _pSetShadowTexRD, _shadowViewport});
    sorter->flushAttr(g_shadow._pOneClear, stack);
    qxPopOverrides(traversal, {_shadowViewport});
    drawCasters(traversal);
    qxPopOverrides(traversal, {_pShadowTexRD, _pSetShadowTexRD});
    if (!_blurState)
    {
        sorter->endCompoundRenderPackage();
        return _pShadowTexBind;
    }
    // Push and pop use the same named list, so an attribute added to it is also removed again.
    const std::initializer_list<qxAttr*> target = {_pBlurTexRD, _pSetBlurTexRD, _shadowViewport};
    const std::initializer_list<qxAttr*> blur = {
        g_shadow._pBlendAdd,    g_shadow._pBlendOn, g_shadow._pDepthOff,
        g_shadow._pTexStage0On, _pShadowTexBind,    g_shadow.textureFunctionModulate[0],
        _blurMVMAttr,           _blurProjAttr,      g_shadow._lightingDisable};
    qxPushOverrides(traversal, target);
    sorter->flushAttr(g_shadow._pZeroClear, stack);
    qxPushOverrides(traversal, blur);
    // One draw lays down all eight shifted copies; each reads the first map, and the additive
    // blending sums them up.
    sorter->addGeometry(_quadsGeom, stack);
    qxPopOverrides(traversal, blur);
    qxPopOverrides(traversal, target);
    sorter->endCompoundRenderPackage();
    return _pBlurTexBind;
}

// The single pass needs a second texture unit beside the receiver's own texture, and it draws the
// receiver itself. With _drawReceiver off, just the darkening pass is wanted, so the other path is
// taken; the same happens when the capabilities are unknown.
void qxProjectiveShadowShader::shadeRGBModulate(qxCommonTraversal* traversal, qxTextureBindAttr* bind)
{
    Gfx::qxCapabilityManager* c = traversal->_capabilityManager;
    if (_drawReceiver && c && c->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS) > 1)
        shadeRGBModulateOnePass(traversal, bind);
    else
        shadeRGBModulateMultiPass(traversal, bind);
}

// Draws the receivers once, with the map on unit 1 modulating what unit 0 produced. A receiver
// colour of 0.8 under a map value of 0.3 comes out as 0.24.
void qxProjectiveShadowShader::shadeRGBModulateOnePass(qxCommonTraversal* traversal, qxTextureBindAttr* bind)
{
    // The binding passed in is fixed to unit 0, so its texture is moved to a second binding that
    // is set to unit 1.
    if (_pShadowTexBind1)
        _pShadowTexBind1->setTexture(bind ? bind->getTexture() : nullptr);
    // The matrix attribute is shared with the other path, which sets it to unit 0, so the unit has
    // to be set on each call.
    if (_viewToProjectedLightTextureMatrix)
        _viewToProjectedLightTextureMatrix->setUnitID(1);
    const std::initializer_list<qxAttr*> overrides = {g_shadow._pTexStage1On,
                                                      _pShadowTexBind1,
                                                      g_shadow.texgenCameraXYZ[1],
                                                      g_shadow.textureFunctionModulate[1],
                                                      _viewToProjectedLightTextureMatrix,
                                                      g_shadow.textureMatrixEnable[1]};
    // Receivers without a texture of their own get white on unit 0; their own binding wins.
    const std::initializer_list<qxAttr*> ordinary = {g_shadow._pTexStage0On, g_shadow._whiteTextureBind0};
    qxPushOverrides(traversal, overrides);
    qxPushAttrs(traversal, ordinary);
    dispatchReceivers(traversal);
    qxPopAttrs(traversal, ordinary);
    qxPopOverrides(traversal, overrides);
}

void qxProjectiveShadowShader::shadeRGBModulateMultiPass(qxCommonTraversal* traversal,
                                                         qxTextureBindAttr* bind)
{
    // The receivers are first drawn with their own states; the overrides below must not be on the
    // stack yet. With _drawReceiver off, the frame buffer has to hold them already.
    if (_drawReceiver)
        dispatchReceivers(traversal);
    if (_viewToProjectedLightTextureMatrix)
        _viewToProjectedLightTextureMatrix->setUnitID(0);
    const std::initializer_list<qxAttr*> overrides = {g_shadow._pTexStage0On,
                                                      bind,
                                                      g_shadow.texgenCameraXYZ[0],
                                                      g_shadow.textureFunctionModulate[0],
                                                      _viewToProjectedLightTextureMatrix,
                                                      g_shadow.textureMatrixEnable[0],
                                                      g_shadow._pBlendOn,
                                                      g_shadow._pBlendFunc,
                                                      g_shadow._pAlphaOff};
    // Blending and the disabled alpha test are overrides, so a receiver with its own blend
    // settings still goes through the multiplying function in this pass.
    qxPushOverrides(traversal, overrides);
    dispatchReceivers(traversal);
    qxPopOverrides(traversal, overrides);
}

qxTextureBindAttr* qxProjectiveShadowShader::updateShadowMapAlphaBlend(qxCommonTraversal* traversal)
{
    qxSorter* sorter = traversal->getSorter();
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    sorter->beginCompoundRenderPackage(false, false);
    // Here the map keeps coverage in its alpha channel: 0 where no caster was drawn and 1 -
    // _shadowFactor under a caster, so 0.7 for the default factor of 0.3.
    if (_shadowColor)
        _shadowColor->set(qxVec4f(0, 0, 0, 1 - _shadowFactor));
    qxPushOverrides(traversal, {_pShadowTexRD, _pSetShadowTexRD, _shadowViewport});
    sorter->flushAttr(g_shadow._pZeroClear, stack);
    qxPopOverrides(traversal, {_shadowViewport});
    drawCasters(traversal);
    qxPopOverrides(traversal, {_pShadowTexRD, _pSetShadowTexRD});
    sorter->endCompoundRenderPackage();
    return _pShadowTexBind;
}

void qxProjectiveShadowShader::shadeAlphaBlend(qxCommonTraversal* traversal)
{
    qxSorter* sorter = traversal->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    if (!targetsReady(traversal))
        dispatchReceivers(traversal);
    else
    {
        shadeRGBModulateMultiPass(traversal, updateShadowMapAlphaBlend(traversal));
        releaseResource(traversal);
    }
    sorter->endCompoundRenderPackage();
}

// Fills the map without an off-screen target: the casters are drawn into the frame buffer, copied
// into the shadow texture and then wiped out. Whatever was in that area is lost, so this has to
// run before the visible scene is drawn there.
qxTextureBindAttr* qxProjectiveShadowShader::updateShadowMapCopyBack(qxCommonTraversal* traversal)
{
    if (!_updateShadowMap)
        return _pShadowTexBind;
    qxSorter* sorter = traversal->getSorter();
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    sorter->beginCompoundRenderPackage(false, true);
    if (_shadowColor)
        _shadowColor->set(qxVec4f(_shadowFactor, _shadowFactor, _shadowFactor, 1));
    qxPushOverrides(traversal, {_shadowViewport});
    sorter->flushAttr(g_shadow._pOneClear, stack);
    qxPopOverrides(traversal, {_shadowViewport});
    drawCasters(traversal);
    // The copy is described anew on each call because it refers to the shared frame buffer state
    // and to the current map size.
    if (_shadowCopyBack)
    {
        _shadowCopyBack->_copyType = qxCopyRenderDestinationAttr::FROM_RENDERDESTINATION_TO_TEXTURE;
        Utils::qxSetReference(_shadowCopyBack, qxCopyRenderDestinationAttr::k_pRDAttr,
                              g_shadow._frameBufferRD);
        Utils::qxSetReference(_shadowCopyBack, qxCopyRenderDestinationAttr::k_pTextureAttr, _pShadowTex);
        _shadowCopyBack->_sizeW = _shadowTexW;
        _shadowCopyBack->_sizeH = _shadowTexH;
    }
    qxPushOverrides(traversal, {g_shadow._frameBufferRD});
    if (_blurState)
    {
        // The blur reads from the shadow texture, so the unblurred silhouettes must be copied
        // there first. The copy after this block then replaces them with the blurred image, which
        // is why a single texture is enough and the same binding is returned in both cases.
        sorter->flushAttr(_shadowCopyBack, stack);
        sorter->flushAttr(g_shadow._pZeroClear, stack);
        const std::initializer_list<qxAttr*> blur = {
            g_shadow._pBlendAdd,    g_shadow._pBlendOn, g_shadow._pDepthOff,
            g_shadow._pTexStage0On, _pShadowTexBind,    g_shadow.textureFunctionModulate[0],
            _blurMVMAttr,           _blurProjAttr,      g_shadow._lightingDisable};
        qxPushOverrides(traversal, blur);
        sorter->addGeometry(_quadsGeom, stack);
        qxPopOverrides(traversal, blur);
    }
    sorter->flushAttr(_shadowCopyBack, stack);
    if (g_shadow._frameBufferClear)
    {
        // Takes over the packed colour of the clear in force, so the area used for the map ends up
        // looking like freshly cleared background.
        auto* clear = static_cast<qxClearAttr*>(stack->getTopOrDefault(qxClearAttr::getClassTypeSafe()));
        if (clear)
            g_shadow._frameBufferClear->_colorPacked = clear->_colorPacked;
        // The outer viewport limits the wipe to the area of the map.
        qxPushOverrides(traversal, {_shadowViewport});
        sorter->flushAttr(g_shadow._frameBufferClear, stack);
        qxPopOverrides(traversal, {_shadowViewport});
    }
    qxPopOverrides(traversal, {g_shadow._frameBufferRD});
    sorter->endCompoundRenderPackage();
    return _pShadowTexBind;
}

// Unlike shade, this prepares neither the states nor the matrices, so both must be in place
// already. It does not ask targetsReady, since the map is drawn in the frame buffer.
void qxProjectiveShadowShader::shadeCopyBack(qxCommonTraversal* traversal)
{
    qxTextureBindAttr* bind = updateShadowMapCopyBack(traversal);
    qxSorter* sorter = traversal->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    shadeRGBModulate(traversal, bind);
    sorter->endCompoundRenderPackage();
    releaseResource(traversal);
}

// The casters have a list of their own. A node that should cast a shadow and also receive one has
// to be in this list and among the children. A missing list or a null entry is passed over.
void qxProjectiveShadowShader::dispatchCasters(qxCommonTraversal* traversal)
{
    for (int i = 0; _shadowCasters && i < _shadowCasters->getCount(); ++i)
        if (qxNode* node = _shadowCasters->get(i))
            traversal->dispatch(node);
}

void qxProjectiveShadowShader::dispatchReceivers(qxCommonTraversal* traversal)
{
    for (int i = 0; i < getChildCount(); ++i)
        traversal->dispatch(getChild(i));
}

void qxProjectiveShadowShader::releaseResource(qxCommonTraversal* traversal)
{
    // Unloading is optional: with the flag off, the textures stay and can be used again when
    // _updateShadowMap is off.
    if (!_releaseRenderDestinationAfterDraw)
        return;
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    for (qxTextureUnloadAttr* u : {_unloadShadowTexRD, _unloadBlurTexRD})
        if (u)
            traversal->getSorter()->flushAttr(u, stack);
}

// Builds the eight shifted, dimmed copies of the map that make up the blur. Besides the geometry
// it returns, through border, the margin in pixels that the shifts need; border is only ever
// raised, never lowered.
qxSmartPointer<qxGeometryAttr> qxProjectiveShadowShader::createJitterQuad(int width, int height, int& border)
{
    const unsigned int format = Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kColors | (1u << 16);
    qxSmartPointer<qxGeometryAttr> attr = shadowQuadAttr(format, 8);
    Gfx::qxVertexArray* va = attr ? attr->getVertexArray() : nullptr;
    if (!va)
        return attr;
    // Guards the divisions below against an empty size.
    const float w = width > 0 ? (float)width : 1.0f;
    const float h = height > 0 ? (float)height : 1.0f;
    // Eight copies at 0.12625 add up to 1.01: a lit texel stays lit after the blur.
    const unsigned int c = (unsigned int)(0.12625f * 255.0f);
    // 0.12625 * 255 is 32.19 and is cut to 32; eight copies sum to 256, which saturates at 255.
    // With 31 the sum would be 248 and lit areas would turn slightly grey. Red, green and blue
    // share the value, so their order in the word does not matter.
    const unsigned int colour = c | c << 8 | c << 16 | 0xFF000000u;
    for (int pair = 0; pair < 8; ++pair)
    {
        // The offsets become pixels here: the first copy moves by 3.375 and 2.625 pixels.
        const float jx = shadowJitter[pair][0] * 6;
        const float jy = shadowJitter[pair][1] * 6;
        // The margin must exceed the largest shift, or clamped samples could pick up a caster.
        // Starting from 1, the 3.375 of the first copy raises it to 4 + 1 = 5, then the 5.625 of
        // the second raises it to 6 + 1 = 7, and no later offset is larger.
        if (jx > (float)border)
            border = (int)std::ceil(jx) + 1;
        if (jy > (float)border)
            border = (int)std::ceil(jy) + 1;
        for (int k = 0; k < 6; ++k)
        {
            const unsigned int v = (unsigned int)(pair * 6 + k);
            // Moves the corner range of -1 to 1 to the texture range of 0 to 1.
            const float u = (shadowQuadCorners[k][0] + 1) / 2;
            const float t = (shadowQuadCorners[k][1] + 1) / 2;
            va->setPosition(v, qxVec3f(shadowQuadCorners[k][0], shadowQuadCorners[k][1], 0));
            // The pixel shift is divided by the map size to become a texture shift, and the
            // vertical coordinate is turned over. For the first corner of the first copy at 128 x
            // 128 this gives 3.375 / 128 = 0.026 and 1 - 2.625 / 128 = 0.979. updateMatrices makes
            // up for the turn by passing _blurState as flipV.
            va->setTextureCoord(v, 0, qxVec2f(u + jx / w, 1 - (t + jy / h)));
            va->setColor(v, colour);
        }
    }
    va->commit();
    return attr;
}

// A single quad over the same -1 to 1 square, with positions only: no colours, no texture
// coordinates and so no shift. The caller gets an empty pointer if it could not be made.
qxSmartPointer<qxGeometryAttr> qxProjectiveShadowShader::createQuad()
{
    qxSmartPointer<qxGeometryAttr> attr = shadowQuadAttr(Gfx::qxVertexFormat::kPositions, 1);
    Gfx::qxVertexArray* va = attr ? attr->getVertexArray() : nullptr;
    if (!va)
        return attr;
    for (unsigned int k = 0; k < 6; ++k)
        va->setPosition(k, qxVec3f(shadowQuadCorners[k][0], shadowQuadCorners[k][1], 0));
    va->commit();
    return attr;
}

QX_TRAVERSAL_RETURN qxCommonTraverseProjectiveShadowShader(qxTraversal* traversal, qxObject* node)
{
    static_cast<qxProjectiveShadowShader*>(node)->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseProjectiveShadowShader(qxTraversal* traversal, qxObject*)
{
    // The passes depend on the view and the light at drawing time, so they cannot be compiled
    // ahead. The flag tells the traversal that the subtree holds a shader, and the children are
    // not visited from here.
    static_cast<qxCompileTraversal*>(traversal)->_containsShader = true;
    return QX_TRAVERSAL_STOP;
}

} // namespace Qon::Sg
