/*
 * Builds the render passes that lay an environment reflection over a surface by means of texture
 * stage and blending states. configure drops the previous attributes, makes the shared states and
 * the shader's own attributes, and then picks a pass layout from the gloss map, the reflection
 * strength, the diffuse texture, transparency and the number of texture units. A layout hands
 * appendPass two attribute lists per pass, and a state pushed in one pass may be popped in a later
 * one, so the lists of a layout belong together. Between configurations, update turns the cube map
 * lookup with the camera and setReflectionAmount changes the strength.
 */
#include "engine/sg/qxOglEnvironmentMapShader.h"

#include <initializer_list>
#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxEnvironmentMapStates.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;

QX_IMPLEMENT_SG_CLASS(qxOglEnvironmentMapShader, qxEnvironmentMapShader2,
                      &qxOglEnvironmentMapShader::dazRegisterInitialize, nullptr, nullptr)

namespace
{
int envTextureUnits(Gfx::qxCapabilityManager* capabilities)
{
    return capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS) : 1;
}

unsigned char envScaleOf(float amount)
{
    // The factor just below 256 spreads the amounts evenly over the bytes: 0.5 gives 127.9995 and
    // so 127, and 1.0 gives 255. Amounts below zero or above one are held at 0 and 255, since
    // converting a float outside the byte's range is undefined.
    const float s = amount * 255.999f;
    return s <= 0 ? 0 : s >= 255 ? 255 : (unsigned char)s;
}

// A pass list of the given attributes in order, absent ones left out.
qxSmartPointer<qxAttrList> envPassList(qxMemoryPool* pool, const std::vector<qxAttr*>& attrs)
{
    // Skipping null entries lets a layout name a state that may not apply, such as the texture
    // matrix without a cube map, and use one list for both cases.
    auto list = qxNewPooledObject<qxAttrList>(pool);
    if (list)
        for (qxAttr* a : attrs)
            if (a)
                list->append(a);
    return list;
}

void envSetUnit(std::initializer_list<qxAttr*> attrs, short unit)
{
    for (qxAttr* a : attrs)
        if (a)
            a->setUnitID(unit);
}
} // namespace

void qxOglEnvironmentMapShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxOglEnvironmentMapShader, _useCubeMap, qxBoolMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _envMapBlendFunc, qxObjectRefMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _envMapTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _reflectionScale, qxUnsignedCharMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _scaleTexture, qxObjectRefMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _scaleTextureBind, qxObjectRefMetaField),
        QX_FIELD(qxOglEnvironmentMapShader, _scaleTextureFunc, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.field(0)->_persistent = false;
    qxRunTimeReference(declared.field(1), qxBlendFunctionAttr::getClassTypeSafe(), false);
    qxRunTimeReference(declared.field(2), qxTextureMatrixAttr::getClassTypeSafe(), false);
    declared.as<qxUnsignedCharMetaField>(3)->setDefault((unsigned char)255);
    declared.field(3)->_persistent = false;
    qxRunTimeReference(declared.field(4), qxTextureAttr::getClassTypeSafe(), false);
    qxRunTimeReference(declared.field(5), qxTextureBindAttr::getClassTypeSafe(), false);
    qxRunTimeReference(declared.field(6), qxTextureFunctionAttr::getClassTypeSafe(), false);
    declared.complete();
    _Meta->_writeProxy = &qxEnvironmentMapShader2::getClassMetaSafe;
}

void qxOglEnvironmentMapShader::userInstantiate(bool fromFile)
{
    qxEnvironmentMapShader2::userInstantiate(fromFile);
}

void qxOglEnvironmentMapShader::userRelease()
{
    qxEnvironmentMapShader2::userRelease();
}

// A configured shader that already has a scale texture only gets a new texel, and its passes stay
// as they are. Otherwise the layout may have to change, so the shader is marked as not configured:
// going from 1.0 to 0.5 takes the scale from 255 to 127, and at 255 no scale texture was made.
// Going from 0.5 to 1.0 keeps the scaled passes with a texel of 255; the call after that one
// clears the mark.
void qxOglEnvironmentMapShader::setReflectionAmount(float amount)
{
    if (_configured && _reflectionScale != 255 && _scaleTexture)
    {
        updateReflectionScale(amount);
        updateScaleTexture();
        return;
    }
    updateReflectionScale(amount);
    _configured = false;
}

void qxOglEnvironmentMapShader::updateReflectionScale(float amount)
{
    _reflectionAmount = amount;
    _reflectionScale = envScaleOf(amount);
}

void qxOglEnvironmentMapShader::updateScaleTexture()
{
    if (!_scaleTexture)
        return;
    Gfx::qxImage* image = _scaleTexture->getImage(0);
    if (!image)
        return;
    const unsigned char value = _reflectionScale;
    image->loadBuffer(&value, Gfx::QX_GFX_TEXTURE_FORMAT_L8, 1, 1);
    _scaleTexture->reset();
}

void qxOglEnvironmentMapShader::update(qxCommonTraversal* traversal)
{
    if (!_useCubeMap || !_envMapTextureMatrix || !traversal)
        return;
    // Reflection vectors are generated in eye space while the cube faces are fixed in the world,
    // so the inverse view matrix turns them back. They are directions: row 3, which holds the
    // camera position, becomes 0, 0, 0, 1, or the lookup would shift as the camera moves.
    Math::qxMatrix44f m = traversal->getViewMatrixInverse();
    m(3, 0) = 0;
    m(3, 1) = 0;
    m(3, 2) = 0;
    m(3, 3) = 1;
    _envMapTextureMatrix->setMatrix(m);
}

void qxOglEnvironmentMapShader::initStaticAttrs(Gfx::qxCapabilityManager* capabilities)
{
    qxEnvironmentMapShader2::initStaticAttrs(capabilities);
    qxEnvironmentMapStates& s = g_envMapStates;
    qxMemoryPool* pool = getMemoryPool();
    // The states in g_envMapStates are shared between shaders, so each is made only if it is
    // missing. The assignment inside the condition skips the setup when creation fails, and the
    // null is later left out of the pass lists.
    if (!s._textureMatrixEnableStage0 &&
        (s._textureMatrixEnableStage0 = s.holder.make<qxTextureMatrixStateAttr>(pool)))
    {
        s._textureMatrixEnableStage0->setState(true);
        s._textureMatrixEnableStage0->setUnitID(0);
    }
    if (!s._textureMatrixEnableStage1 &&
        (s._textureMatrixEnableStage1 = s.holder.make<qxTextureMatrixStateAttr>(pool)))
    {
        s._textureMatrixEnableStage1->setState(true);
        s._textureMatrixEnableStage1->setUnitID(1);
    }
    if (!s._texDisableStage0 && (s._texDisableStage0 = s.holder.make<qxTextureStateAttr>(pool)))
    {
        s._texDisableStage0->setState(false);
        s._texDisableStage0->setUnitID(0);
    }
    if (!s._texEnableStage1 && (s._texEnableStage1 = s.holder.make<qxTextureStateAttr>(pool)))
    {
        s._texEnableStage1->setState(true);
        s._texEnableStage1->setUnitID(1);
    }
    if (!s._lightingDisable && (s._lightingDisable = s.holder.make<qxLightingStateAttr>(pool)))
        s._lightingDisable->setState(false);
    // Writing alpha alone lets the three-pass layout store the gloss map in the frame buffer
    // without touching the colour already drawn.
    if (!s._alphaColorMask && (s._alphaColorMask = s.holder.make<qxColorMaskAttr>(pool)))
        s._alphaColorMask->setMask(false, false, false, true);
}

void qxOglEnvironmentMapShader::destroyStaticAttrs()
{
    qxEnvironmentMapShader2::destroyStaticAttrs();
}

void qxOglEnvironmentMapShader::initAttrs(Gfx::qxCapabilityManager* capabilities)
{
    qxEnvironmentMapShader2::initAttrs(capabilities);
    qxMemoryPool* pool = getMemoryPool();
    bool allFaces = _envMapTexture != nullptr;
    for (int f = 0; allFaces && f < 6; ++f)
        allFaces = _envMapTexture->getFace(qxTextureCubeAttr::CubeFaceID(f)) != nullptr;
    const bool cubeMaps =
        capabilities && capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_CUBE_MAPS) != 0;
    // The cube map needs both the capability and all six faces; one missing face is enough to fall
    // back to the sphere map. Its matrix puts out three components because the lookup takes a
    // direction.
    if (_envMapTexture && cubeMaps && allFaces)
    {
        _useCubeMap = true;
        _envMapTexture->_applyType = qxTextureCubeAttr::CUBE_MAP;
        if (_discardUnusedImages)
            _envMapTexture->releaseImage(qxTextureCubeAttr::SPHERE_MAP);
        if (_envMapCoordSource)
            _envMapCoordSource->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_REFLECTION_MAP);
        auto matrix = qxNewPooledObject<qxTextureMatrixAttr>(pool);
        if (matrix)
        {
            matrix->setUnitID(0);
            matrix->_outputElementCount = 3;
        }
        Utils::qxSetReference(this, k_envMapTextureMatrix, matrix.get());
    }
    else if (_envMapTexture)
    {
        _envMapTexture->_applyType = qxTextureCubeAttr::SPHERE_MAP;
        // The sphere image is made before the cube images may be released, as it is built from the
        // same texture. An image already in slot 0 is kept.
        if (!_envMapTexture->getImage(0))
            qxCreateSphereMap(_envMapTexture);
        if (_discardUnusedImages)
            _envMapTexture->releaseImage(qxTextureCubeAttr::CUBE_MAP);
        if (_envMapCoordSource)
            _envMapCoordSource->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
    }
    // Factors of one and one add the reflection to what is already drawn. The attribute is made
    // anew for each configuration, so the source factor that the three-pass layout sets does not
    // carry over.
    auto blend = qxNewPooledObject<qxBlendFunctionAttr>(pool);
    if (blend)
    {
        blend->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
        blend->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
    }
    Utils::qxSetReference(this, k_envMapBlendFunc, blend.get());
    _reflectionScale = envScaleOf(_reflectionAmount);
    // At full strength there is nothing to weight, and the absent _scaleTexture later tells
    // setReflectionAmount that new texel data is not enough.
    if (_reflectionScale == 255)
        return;
    auto image = qxNewPooledObject<Gfx::qxImage>(pool);
    auto texture = qxNewPooledObject<qxTextureAttr>(pool);
    auto bind = qxNewPooledObject<qxTextureBindAttr>(pool);
    auto function = qxNewPooledObject<qxTextureFunctionAttr>(pool);
    if (!image || !texture || !bind || !function)
        return;
    image->setName("envMapShaderScaleImage");
    const unsigned char value = _reflectionScale;
    // One luminance texel is enough for a constant factor: with nearest filtering and clamping,
    // every coordinate reads the same value and no mip levels are needed. Replace mode puts the
    // bare value on unit 0 for unit 1 to multiply by; 127 stands for 127 / 255, about 0.5.
    image->loadBuffer(&value, Gfx::QX_GFX_TEXTURE_FORMAT_L8, 1, 1);
    texture->setImage(image.get(), 0);
    texture->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    texture->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    bind->setTexture(texture.get());
    bind->setUnitID(0);
    function->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
    function->setUnitID(0);
    Utils::qxSetReference(this, k_scaleTexture, texture.get());
    Utils::qxSetReference(this, k_scaleTextureBind, bind.get());
    Utils::qxSetReference(this, k_scaleTextureFunc, function.get());
    updateScaleTexture();
}

void qxOglEnvironmentMapShader::destroyAttrs()
{
    qxEnvironmentMapShader2::destroyAttrs();
    // initAttrs sets this for a cube map but does not clear it for a sphere map, so it has to
    // start out false.
    _useCubeMap = false;
    for (qxMetaField* f :
         {k_envMapBlendFunc, k_envMapTextureMatrix, k_scaleTexture, k_scaleTextureBind, k_scaleTextureFunc})
        Utils::qxSetReference(this, f, nullptr);
    // Only the byte goes back to full; _reflectionAmount keeps the requested strength, and
    // initAttrs derives the byte from it again.
    _reflectionScale = 255;
}

void qxOglEnvironmentMapShader::configure(Gfx::qxCapabilityManager* capabilities)
{
    // The order matters: old attributes go first, and the pass lists come last because they
    // collect the pointers that the two init steps set. Without an environment texture the shader
    // still counts as configured, but no passes are added here.
    destroyAttrs();
    _configured = true;
    if (!_envMapTexture)
        return;
    initStaticAttrs(capabilities);
    initAttrs(capabilities);
    // A gloss map takes precedence over the constant strength: its layouts do not bind the scale
    // texture.
    if (_glossMapTexture)
    {
        if (qxSgIniFlag("use3PassGlossMap", false))
            configureGlossMap3Passes(capabilities);
        else
            configureGlossMap(capabilities);
    }
    else if (_reflectionScale == 255)
        configureNoScale(capabilities);
    else
        configureScale(capabilities);
}

bool qxOglEnvironmentMapShader::singlePassPossible(Gfx::qxCapabilityManager* capabilities) const
{
    // One pass needs a unit for each texture and an opaque surface, since blending would otherwise
    // fade the reflection too. A diffuse texture without an image, or an environment texture
    // without the tested cube face, leads to two passes.
    if (envTextureUnits(capabilities) < 2 || _isTransparent || !_diffuseTextureBind || !_envMapTextureBind)
        return false;
    qxTextureAttr* diffuse = _diffuseTextureBind->getTexture();
    auto* cube = qxTextureCubeAttr::dynamicCast(_envMapTextureBind->getTexture());
    return diffuse && diffuse->getImage(0) && cube && cube->getFace(qxTextureCubeAttr::FACE_NEG_X);
}

void qxOglEnvironmentMapShader::configureNoScale(Gfx::qxCapabilityManager* capabilities)
{
    if (!_diffuseTextureBind)
        configureNoDiffuseTextureOrScale(capabilities);
    else if (singlePassPossible(capabilities))
        configureOnePassNoScale(capabilities);
    else
        configureNoScaleTwoPasses();
}

void qxOglEnvironmentMapShader::configureOnePassNoScale(Gfx::qxCapabilityManager*)
{
    const qxEnvironmentMapStates& s = g_envMapStates;
    _useRenderPackage = false;
    // The diffuse texture keeps unit 0 and the reflection goes to unit 1; the matrix has to move
    // along, because initAttrs put it on unit 0. Add mode gives diffuse plus reflection, clamped
    // at full brightness: 200 and 100 come out as 255.
    envSetUnit({_envMapTextureBind, _envMapTextureFunc, _envMapCoordSource, _envMapTextureMatrix}, 1);
    if (_envMapTextureFunc)
        _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD);
    qxAttr* m1 = _useCubeMap ? s._textureMatrixEnableStage1 : nullptr;
    qxAttr* tm = _useCubeMap ? _envMapTextureMatrix : nullptr;
    auto list =
        envPassList(getMemoryPool(), {s._texEnableStage0, _diffuseTextureBind, _diffuseTextureFunc,
                                      _diffuseBlendState, _diffuseCoordSource, m1, tm, s._texEnableStage1,
                                      _envMapTextureBind, _envMapTextureFunc, _envMapCoordSource});
    appendPass(list, list);
}

void qxOglEnvironmentMapShader::configureNoDiffuseTextureOrScale(Gfx::qxCapabilityManager*)
{
    const qxEnvironmentMapStates& s = g_envMapStates;
    envSetUnit({_envMapTextureMatrix}, 0);
    qxAttr* m0 = _useCubeMap ? s._textureMatrixEnableStage0 : nullptr;
    qxAttr* tm = _useCubeMap ? _envMapTextureMatrix : nullptr;
    qxMemoryPool* pool = getMemoryPool();
    // A transparent surface takes two passes: the first draws it untextured, the second adds the
    // unlit reflection with factors of one and one. In a single pass the reflection would be faded
    // along with the surface.
    if (_isTransparent)
    {
        _useRenderPackage = true;
        auto first = envPassList(pool, {s._texDisableStage0});
        appendPass(first, first);
        if (_envMapTextureFunc)
            _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
        auto second = envPassList(pool, {_envMapBlendFunc, s._blendingEnable, s._lightingDisable, m0, tm,
                                         _envMapCoordSource, s._texEnableStage0, _envMapTextureBind,
                                         _envMapTextureFunc});
        appendPass(second, second);
        return;
    }
    _useRenderPackage = false;
    if (_envMapTextureFunc)
        _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD);
    auto list = envPassList(
        pool, {m0, tm, _envMapCoordSource, s._texEnableStage0, _envMapTextureBind, _envMapTextureFunc});
    appendPass(list, list);
}

void qxOglEnvironmentMapShader::configureNoScaleTwoPasses()
{
    const qxEnvironmentMapStates& s = g_envMapStates;
    qxMemoryPool* pool = getMemoryPool();
    _useRenderPackage = true;
    envSetUnit({_envMapTextureMatrix}, 0);
    qxAttr* m0 = _useCubeMap ? s._textureMatrixEnableStage0 : nullptr;
    qxAttr* tm = _useCubeMap ? _envMapTextureMatrix : nullptr;
    // Unit 0 is switched on in the first push list and popped in the last pop list, so it stays on
    // between the passes. A state added to one of these lists needs its counterpart in the other,
    // or pushes and pops no longer match.
    appendPass(envPassList(pool, {s._texEnableStage0, _diffuseTextureBind, _diffuseTextureFunc,
                                  _diffuseBlendState, _diffuseCoordSource}),
               envPassList(pool, {_diffuseTextureBind, _diffuseTextureFunc, _diffuseBlendState,
                                  _diffuseCoordSource}));
    if (_envMapTextureFunc)
        _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
    appendPass(envPassList(pool, {m0, tm, _envMapBlendFunc, s._blendingEnable, _envMapTextureBind,
                                  _envMapTextureFunc, _envMapCoordSource}),
               envPassList(pool, {s._texEnableStage0, m0, tm, _envMapBlendFunc, s._blendingEnable,
                                  _envMapTextureBind, _envMapTextureFunc, _envMapCoordSource}));
}

void qxOglEnvironmentMapShader::configureScale(Gfx::qxCapabilityManager* capabilities)
{
    // Weighting takes a unit of its own; with a single unit the reflection is drawn unweighted, at
    // full strength.
    if (envTextureUnits(capabilities) <= 1)
    {
        configureNoScale(capabilities);
        return;
    }
    const qxEnvironmentMapStates& s = g_envMapStates;
    configureWeightedReflection(
        {_envMapBlendFunc, s._blendingEnable, s._lightingDisable, _scaleTextureBind, _scaleTextureFunc},
        false);
}

void qxOglEnvironmentMapShader::configureGlossMap(Gfx::qxCapabilityManager* capabilities)
{
    if (envTextureUnits(capabilities) <= 1)
    {
        configureNoScale(capabilities);
        return;
    }
    const qxEnvironmentMapStates& s = g_envMapStates;
    // The gloss map brings its own coordinate source. The alpha test is switched off so that low
    // alpha values cannot discard fragments of this pass.
    configureWeightedReflection({_glossMapCoordSource, _envMapBlendFunc, s._blendingEnable,
                                 s._alphaTestDisable, s._lightingDisable, _glossMapTextureBind,
                                 _glossMapTextureFunc},
                                true);
}

// Shared by the scale and gloss layouts: the weight sits on unit 0, the reflection on unit 1 is
// multiplied by it, and the blend function adds the product to the first pass. With a scale of
// 127, a reflection texel of 200 adds 200 * 127 / 255, about 100.
void qxOglEnvironmentMapShader::configureWeightedReflection(std::initializer_list<qxAttr*> weighting,
                                                            bool gloss)
{
    const qxEnvironmentMapStates& s = g_envMapStates;
    qxMemoryPool* pool = getMemoryPool();
    _useRenderPackage = true;
    const bool diffuse = _diffuseTextureBind != nullptr;
    // The diffuse texture first; its unit-0 state and coordinate source stay in force through the
    // reflection pass.
    if (diffuse)
        appendPass(envPassList(pool, {s._texEnableStage0, _diffuseCoordSource, _diffuseTextureBind,
                                      _diffuseTextureFunc, _diffuseBlendState}),
                   envPassList(pool, {gloss ? _diffuseCoordSource : nullptr, _diffuseTextureBind,
                                      _diffuseTextureFunc, _diffuseBlendState}));
    else
        appendPass(envPassList(pool, {}), envPassList(pool, {}));
    envSetUnit({_envMapTextureBind, _envMapTextureFunc, _envMapCoordSource, _envMapTextureMatrix}, 1);
    if (_envMapTextureFunc)
        _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE);
    qxAttr* m1 = _useCubeMap ? s._textureMatrixEnableStage1 : nullptr;
    qxAttr* tm = _useCubeMap ? _envMapTextureMatrix : nullptr;
    const std::initializer_list<qxAttr*> reflection = {
        m1, tm, s._texEnableStage1, _envMapTextureBind, _envMapTextureFunc, _envMapCoordSource};
    // A diffuse pass has already switched unit 0 on, so it is pushed here only without one, but
    // popped in either case. With a constant scale the diffuse coordinate source is popped here as
    // well; with a gloss map, which sets its own source, it was popped in the diffuse pass.
    std::vector<qxAttr*> push = {diffuse ? nullptr : s._texEnableStage0};
    std::vector<qxAttr*> pop = {s._texEnableStage0, diffuse && !gloss ? _diffuseCoordSource : nullptr};
    for (const std::initializer_list<qxAttr*>& part : {weighting, reflection})
    {
        push.insert(push.end(), part.begin(), part.end());
        pop.insert(pop.end(), part.begin(), part.end());
    }
    appendPass(envPassList(pool, push), envPassList(pool, pop));
}

// Weights the reflection with a single texture unit. The gloss map is written to the destination
// alpha and the reflection is multiplied by it while blending, so the frame buffer must have alpha
// bits: a gloss alpha of 128 and a reflection of 200 add 200 * 128 / 255, about 100.
void qxOglEnvironmentMapShader::configureGlossMap3Passes(Gfx::qxCapabilityManager*)
{
    const qxEnvironmentMapStates& s = g_envMapStates;
    qxMemoryPool* pool = getMemoryPool();
    _useRenderPackage = true;
    envSetUnit({_envMapTextureMatrix}, 0);
    const bool diffuse = _diffuseTextureBind != nullptr;
    if (diffuse)
        appendPass(envPassList(pool, {s._texEnableStage0, _diffuseTextureBind, _diffuseTextureFunc,
                                      _diffuseBlendState, _diffuseCoordSource}),
                   envPassList(pool, {_diffuseTextureBind, _diffuseTextureFunc, _diffuseBlendState,
                                      _diffuseCoordSource}));
    else
        appendPass(envPassList(pool, {}), envPassList(pool, {}));
    if (_envMapTextureFunc)
        _envMapTextureFunc->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
    // _envMapTextureFunc is pushed in the gloss pass and popped in the reflection pass, so one
    // replace mode serves both. Unit 0 is switched on here only if no diffuse pass has done so.
    qxAttr* t0 = diffuse ? nullptr : s._texEnableStage0;
    appendPass(envPassList(pool, {t0, _envMapTextureFunc, s._blendingDisable, _glossMapCoordSource,
                                  _glossMapTextureBind, s._alphaColorMask, s._alphaTestDisable}),
               envPassList(pool, {s._blendingDisable, _glossMapCoordSource, _glossMapTextureBind,
                                  s._alphaColorMask, s._alphaTestDisable}));
    // The destination factor stays one, so only the reflection is weighted and the colour below it
    // is kept whole.
    if (_envMapBlendFunc)
        _envMapBlendFunc->setSource(Gfx::QX_GFX_BLENDING_FUNCTION_DST_ALPHA);
    qxAttr* m0 = _useCubeMap ? s._textureMatrixEnableStage0 : nullptr;
    qxAttr* tm = _useCubeMap ? _envMapTextureMatrix : nullptr;
    appendPass(envPassList(pool, {m0, tm, s._blendingEnable, _envMapBlendFunc, _envMapCoordSource,
                                  _envMapTextureBind}),
               envPassList(pool, {s._texEnableStage0, _envMapTextureFunc, m0, tm, s._blendingEnable,
                                  _envMapBlendFunc, _envMapCoordSource, _envMapTextureBind}));
}

} // namespace Qon::Sg
