/*
 * Draws the children of a group with a sphere-mapped reflection and builds the sphere image from
 * the six faces of a cube texture. The setters only store values and clear _configured; the next
 * shade() then runs configure(), which rebuilds the attributes and the pass lists, and traverses
 * the children once per pass. On/off states that do not depend on an instance are shared through
 * g_envMapStates, while the other attributes belong to the instance. The image is computed on the
 * CPU by qxCreateSphereMap(), which the texture setter or configure() calls when the cube has
 * none.
 */
#include "engine/sg/qxEnvironmentMapShader2.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxEnvironmentMapStates.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "engine/sg/qxSorter.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxVec3f;

// Shared by all instances: changing a state in here changes it for every shader that uses it.
qxEnvironmentMapStates g_envMapStates;

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxEnvironmentMapShader2, qxGroup,
                               &qxEnvironmentMapShader2::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxEnvironmentMapShader2List, ::Qon::Core::qxObjectList, qxEnvironmentMapShader2)

void qxEnvironmentMapShader2::dazRegisterInitialize()
{
    qxAttrListList::getClassTypeSafe();
    // The code below addresses fields by their position in this table, so an entry added in the
    // middle shifts every number after it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxEnvironmentMapShader2, _envMapTexture, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _diffuseTextureBind, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _diffuseTextureCoordIndex, qxIntMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _reflectionAmount, qxFloatMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _isTransparent, qxBoolMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _glossMapTexture, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _glossTextureCoordIndex, qxIntMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _configured, qxBoolMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _attrPushLists, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _attrPopLists, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _useRenderPackage, qxBoolMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _discardUnusedImages, qxBoolMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _envMapTextureBind, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _envMapCoordSource, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _envMapTextureFunc, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _diffuseCoordSource, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _diffuseTextureFunc, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _diffuseBlendState, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _glossMapTextureBind, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _glossMapCoordSource, qxObjectRefMetaField),
        QX_FIELD(qxEnvironmentMapShader2, _glossMapTextureFunc, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxTextureCubeAttr::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(1), qxTextureBindAttr::getClassTypeSafe(), false);
    declared.as<qxFloatMetaField>(3)->setDefault(1.0f);
    Utils::qxRestrictReference(declared.field(5), qxTextureAttr::getClassTypeSafe(), false);
    // _configured, _useRenderPackage and _discardUnusedImages are worked out while running, so
    // they are not saved with the scene.
    for (int k : {7, 10, 11})
        declared.field(k)->_persistent = false;
    // The two pass lists are created together with their owner, and appendPass() relies on that
    // when it uses them without a test.
    qxRunTimeReference(declared.field(8), qxAttrListList::getClassTypeSafe(), true);
    qxRunTimeReference(declared.field(9), qxAttrListList::getClassTypeSafe(), true);
    const struct
    {
        int field;
        qxMetaObject* type;
    } runTime[] = {
        {12, qxTextureBindAttr::getClassTypeSafe()},     {13, qxTextureCoordSourceAttr::getClassTypeSafe()},
        {14, qxTextureFunctionAttr::getClassTypeSafe()}, {15, qxTextureCoordSourceAttr::getClassTypeSafe()},
        {16, qxTextureFunctionAttr::getClassTypeSafe()}, {17, qxBlendStateAttr::getClassTypeSafe()},
        {18, qxTextureBindAttr::getClassTypeSafe()},     {19, qxTextureCoordSourceAttr::getClassTypeSafe()},
        {20, qxTextureFunctionAttr::getClassTypeSafe()},
    };
    // Unlike the lists, these references start out null; initAttrs() fills them and destroyAttrs()
    // clears them.
    for (const auto& r : runTime)
        qxRunTimeReference(declared.field(r.field), r.type, false);
    declared.complete();
    // What is made in this class's place, and written under its name.
    _Meta->_abstractProxy = &qxOglEnvironmentMapShader::getClassMetaSafe;
}

void qxEnvironmentMapShader2::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // The answer is not needed here, because initStaticAttrs() makes each shared state on first
    // use rather than with the first instance.
    g_envMapStates.holder.retain();
}

void qxEnvironmentMapShader2::userRelease()
{
    // The lists are emptied first so that they no longer refer to the shared states when those are
    // dropped.
    if (_attrPushLists)
        _attrPushLists->removeAll();
    if (_attrPopLists)
        _attrPopLists->removeAll();
    // This object is still counted here, so 1 means that it is the last one. The test has to come
    // before release().
    if (g_envMapStates.holder.users() == 1)
        destroyStaticAttrs();
    g_envMapStates.holder.release();
    qxGroup::userRelease();
}

void qxEnvironmentMapShader2::reset()
{
    qxGroup::reset();
    // The next shade() rebuilds everything from the fields as they are after the reset.
    _configured = false;
}

bool qxEnvironmentMapShader2::isTransformable() const
{
    return false;
}

void qxEnvironmentMapShader2::setEnvironmentMapTexture(qxTextureCubeAttr* cube)
{
    Utils::qxSetReference(this, k_envMapTexture, cube);
    if (cube)
    {
        // The type stays unset until configure() switches the cube to sphere mapping.
        cube->_applyType = qxTextureCubeAttr::NOT_SET;
        // A cube whose faces have no pixels yet comes back from this call unchanged; configure()
        // tests again and gives it a second chance.
        if (!cube->getImage(0))
            qxCreateSphereMap(cube);
    }
    _configured = false;
}

void qxEnvironmentMapShader2::setDiffuseTexture(qxTextureBindAttr* bind)
{
    Utils::qxSetReference(this, k_diffuseTextureBind, bind);
    // Replacing the reference alone would not show, as the attributes made from the old one stay
    // in use until configure() runs again.
    _configured = false;
}

void qxEnvironmentMapShader2::setDiffuseTextureCoordIndex(int index)
{
    _diffuseTextureCoordIndex = index;
    _configured = false;
}

void qxEnvironmentMapShader2::setGlossMapTexture(qxTextureAttr* texture)
{
    Utils::qxSetReference(this, k_glossMapTexture, texture);
    _configured = false;
}

void qxEnvironmentMapShader2::setGlossTextureCoordIndex(int index)
{
    _glossTextureCoordIndex = index;
    _configured = false;
}

void qxEnvironmentMapShader2::setReflectionAmount(float amount)
{
    _reflectionAmount = amount;
    _configured = false;
}

void qxEnvironmentMapShader2::setTransparencyState(bool transparent)
{
    _isTransparent = transparent;
    _configured = false;
}

// Does nothing here, but shade() calls it between configure() and the counting of the passes.
void qxEnvironmentMapShader2::update(qxCommonTraversal*) {}
void qxEnvironmentMapShader2::setSelfShadowState(bool) {}
bool qxEnvironmentMapShader2::getSelfShadowState() const
{
    return false;
}

int qxEnvironmentMapShader2::getPassCount() const
{
    // The answer is 0 until configure() has run with an environment texture, and shade() then
    // draws the children plainly.
    return _attrPushLists ? _attrPushLists->getCount() : 0;
}

void qxEnvironmentMapShader2::appendPass(qxAttrList* push, qxAttrList* pop)
{
    // Both lists must grow together, since shade() uses the same index for the push list and the
    // pop list of a pass.
    _attrPushLists->append(push);
    _attrPopLists->append(pop);
}

void qxEnvironmentMapShader2::shade(qxCommonTraversal* traversal)
{
    if (!_configured)
        configure(traversal->_capabilityManager);
    update(traversal);
    const int passes = getPassCount();
    // Without a pass the children are still drawn once, with no overrides.
    if (passes == 0)
    {
        qxTraverseGroup(traversal, this);
        return;
    }
    qxSorter* sorter = traversal->getSorter();
    // Decided once, so that begin and end stay paired even if the flag changes while the children
    // are traversed.
    const bool package = _useRenderPackage && sorter;
    if (package)
        sorter->beginCompoundRenderPackage(_isTransparent, false);
    qxAttrStackManager* stack = traversal->getAttrStackManager();
    // The children are traversed once for each pass, so each added pass draws them again.
    for (int i = 0; i < passes; ++i)
    {
        qxAttrList* push = _attrPushLists->get(i);
        qxAttrList* pop = _attrPopLists->get(i);
        for (int k = 0; push && k < push->getCount(); ++k)
            if (qxAttr* a = push->get(k))
                stack->fastPushOverride(a);
        qxTraverseGroup(traversal, this);
        // Popped from the last entry to the first, the reverse of the push. A missing pop list
        // gives -1 and skips the loop.
        for (int k = pop ? pop->getCount() - 1 : -1; k >= 0; --k)
            if (qxAttr* a = pop->get(k))
                stack->fastPopOverride(a);
    }
    if (package)
        sorter->endCompoundRenderPackage();
}

void qxEnvironmentMapShader2::configure(Gfx::qxCapabilityManager* capabilities)
{
    // The order matters: the old passes go first, then the shared states are made, because
    // initAttrs() and the pass built below refer to them.
    destroyAttrs();
    initStaticAttrs(capabilities);
    initAttrs(capabilities);
    // Set before the early return, so a shader without a texture is not configured again in each
    // frame; setEnvironmentMapTexture() clears the flag when one arrives.
    _configured = true;
    if (!_envMapTexture)
        return;
    auto list = qxNewPooledObject<qxAttrList>(getMemoryPool());
    for (qxAttr* a :
         {static_cast<qxAttr*>(_envMapCoordSource), static_cast<qxAttr*>(g_envMapStates._texEnableStage0),
          static_cast<qxAttr*>(_envMapTextureBind), static_cast<qxAttr*>(_envMapTextureFunc)})
        if (a)
            list->append(a);
    // One list serves as both push and pop list, which works because shade() walks it forwards for
    // the one and backwards for the other.
    appendPass(list, list);
    _envMapTexture->_applyType = qxTextureCubeAttr::SPHERE_MAP;
    // Covers a texture that did not come through the setter, or whose faces had no pixels at that
    // time.
    if (!_envMapTexture->getImage(0))
    {
        qxCreateSphereMap(_envMapTexture);
        if (_discardUnusedImages)
            _envMapTexture->releaseImage(qxTextureCubeAttr::CUBE_MAP);
    }
}

void qxEnvironmentMapShader2::initStaticAttrs(Gfx::qxCapabilityManager*)
{
    qxEnvironmentMapStates& s = g_envMapStates;
    qxMemoryPool* pool = getMemoryPool();
    // The body runs only when the state was missing and has just been made. Later calls skip it,
    // and a failed allocation is tried again by the next configure().
    if (!s._texEnableStage0 && (s._texEnableStage0 = s.holder.make<qxTextureStateAttr>(pool)))
    {
        s._texEnableStage0->setState(true);
        s._texEnableStage0->setUnitID(0);
    }
    if (!s._blendingEnable && (s._blendingEnable = s.holder.make<qxBlendStateAttr>(pool)))
        s._blendingEnable->setState(true);
    if (!s._blendingDisable && (s._blendingDisable = s.holder.make<qxBlendStateAttr>(pool)))
        s._blendingDisable->setState(false);
    if (!s._alphaTestDisable && (s._alphaTestDisable = s.holder.make<qxAlphaStateAttr>(pool)))
        s._alphaTestDisable->setState(false);
}

void qxEnvironmentMapShader2::destroyStaticAttrs()
{
    g_envMapStates.dropAll();
}

void qxEnvironmentMapShader2::initAttrs(Gfx::qxCapabilityManager*)
{
    qxMemoryPool* pool = getMemoryPool();
    // The present value is passed as the default, so the flag keeps it when the registry has no
    // entry.
    _discardUnusedImages = qxSgIniFlag("envMapDiscardUnusedImages", _discardUnusedImages);
    auto bind = qxNewPooledObject<qxTextureBindAttr>(pool);
    if (bind)
    {
        bind->setTexture(_envMapTexture);
        bind->setUnitID(0);
    }
    // When the allocation failed, get() is null and the reference is cleared, so configure()
    // leaves this attribute out of the pass. The other attributes here follow the same pattern.
    Utils::qxSetReference(this, k_envMapTextureBind, bind.get());
    auto source = qxNewPooledObject<qxTextureCoordSourceAttr>(pool);
    if (source)
    {
        // The coordinates are generated from the reflection, so the geometry needs no texture
        // coordinates of its own for this map.
        source->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
        source->setUnitID(0);
    }
    Utils::qxSetReference(this, k_envMapCoordSource, source.get());
    auto function = qxNewPooledObject<qxTextureFunctionAttr>(pool);
    if (function)
    {
        function->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD);
        function->setUnitID(0);
    }
    Utils::qxSetReference(this, k_envMapTextureFunc, function.get());
    if (_diffuseTextureBind)
    {
        // The bind attribute was handed in from outside, so its unit also changes for any other
        // user of it.
        _diffuseTextureBind->setUnitID(0);
        auto dc = qxNewPooledObject<qxTextureCoordSourceAttr>(pool);
        if (dc)
        {
            dc->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_VERTEX);
            dc->setUnitID(0);
            dc->setCoordIndex(_diffuseTextureCoordIndex);
        }
        Utils::qxSetReference(this, k_diffuseCoordSource, dc.get());
        auto df = qxNewPooledObject<qxTextureFunctionAttr>(pool);
        if (df)
        {
            df->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE);
            df->setUnitID(0);
        }
        Utils::qxSetReference(this, k_diffuseTextureFunc, df.get());
        // Refers to one of the two shared states instead of making its own, so never call
        // setState() through this field. initStaticAttrs() must have run before.
        Utils::qxSetReference(this, k_diffuseBlendState,
                              _isTransparent ? g_envMapStates._blendingEnable
                                             : g_envMapStates._blendingDisable);
    }
    if (_glossMapTexture)
    {
        auto g = qxNewPooledObject<qxTextureBindAttr>(pool);
        if (g)
        {
            g->setTexture(_glossMapTexture);
            g->setUnitID(0);
        }
        Utils::qxSetReference(this, k_glossMapTextureBind, g.get());
        // One coordinate source is enough when both maps read the same set: with indexes 0 and 0
        // the diffuse source is reused, with 0 and 1 a new one is made. destroyAttrs() cleared the
        // diffuse source, so one found here belongs to this configuration.
        if (_diffuseCoordSource && _diffuseTextureCoordIndex == _glossTextureCoordIndex)
            Utils::qxSetReference(this, k_glossMapCoordSource, _diffuseCoordSource);
        else
        {
            auto gc = qxNewPooledObject<qxTextureCoordSourceAttr>(pool);
            if (gc)
            {
                gc->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_VERTEX);
                gc->setUnitID(0);
                gc->setCoordIndex(_glossTextureCoordIndex);
            }
            Utils::qxSetReference(this, k_glossMapCoordSource, gc.get());
        }
        auto gf = qxNewPooledObject<qxTextureFunctionAttr>(pool);
        if (gf)
        {
            gf->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
            gf->setUnitID(0);
        }
        Utils::qxSetReference(this, k_glossMapTextureFunc, gf.get());
    }
}

void qxEnvironmentMapShader2::destroyAttrs()
{
    if (_attrPushLists)
        _attrPushLists->removeAll();
    if (_attrPopLists)
        _attrPopLists->removeAll();
    // Cleared on each rebuild, so code that wants the passes in one package has to set it again
    // afterwards.
    _useRenderPackage = false;
    // Clearing the references matters for maps that have been taken away: initAttrs() skips their
    // block, and the attributes of the previous configuration would otherwise remain.
    for (qxMetaField* f : {k_envMapTextureBind, k_envMapCoordSource, k_envMapTextureFunc,
                           k_diffuseCoordSource, k_diffuseTextureFunc, k_diffuseBlendState,
                           k_glossMapTextureBind, k_glossMapCoordSource, k_glossMapTextureFunc})
        Utils::qxSetReference(this, f, nullptr);
}

// ---- sphere maps

int qxEnvironmentMapShader2::GetFaceID(const qxVec3f& v)
{
    // The axis with the largest magnitude picks the pair of faces and its sign picks one of them,
    // the even number for negative: (0.5, -0.8, 0.1) gives 2. The comparisons are strict, so a tie
    // such as (1, 1, 0) gives -1, and the caller fills that pixel from its neighbours.
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    if (ax > ay && ax > az)
        return v.x < 0 ? 0 : 1;
    if (ay > ax && ay > az)
        return v.y < 0 ? 2 : 3;
    if (az > ax && az > ay)
        return v.z < 0 ? 4 : 5;
    return -1;
}

void qxEnvironmentMapShader2::GetSpherePixel(const qxVec3f& direction, const Gfx::qxImage* image, int face,
                                             unsigned char* out)
{
    // On a bad face or an image without pixels, out is left as it was. Otherwise it must have room
    // for one pixel of the image's format.
    if (!image || !image->hasPixels() || face < 0 || face > 5)
        return;
    qxVec3f d = direction;
    // The face must be the one GetFaceID() gives for this direction; only then do the other two
    // components end up within -1 to 1 after scaling.
    const float dominant = face < 2 ? d.x : face < 4 ? d.y : d.z;
    if (dominant != 0)
    {
        // Brings the dominant component to -1. On a positive face the scale is negative and flips
        // the other two components as well, which is why the formulas of paired faces differ in
        // sign.
        const float scale = -1.0f / dominant;
        d = qxVec3f(d.x * scale, d.y * scale, d.z * scale);
    }
    const float x = d.x;
    const float y = d.y;
    const float z = d.z;
    float u = 0;
    float v = 0;
    // Both directions (-2, 1, 0) on face 0 and (2, 1, 0) on face 1 end at u = 0.5, v = 0.25: the
    // first scales to y = 0.5 and uses 1 - y, the second to y = -0.5 and uses 1 + y. In a 64 x 64
    // image that is column 32, row 16.
    switch (face)
    {
    case 0:
        u = (z + 1) / 2;
        v = (1 - y) / 2;
        break;
    case 1:
        u = (z + 1) / 2;
        v = (1 + y) / 2;
        break;
    case 2:
        u = (x + 1) / 2;
        v = (1 - z) / 2;
        break;
    case 3:
        u = (1 - x) / 2;
        v = (1 - z) / 2;
        break;
    case 4:
        u = (1 - x) / 2;
        v = (1 - y) / 2;
        break;
    default:
        u = (1 - x) / 2;
        v = (1 + y) / 2;
        break;
    }
    const int w = image->getWidth();
    const int h = image->getHeight();
    // A coordinate of exactly 1 (a direction on the face's edge) would index one past the image.
    auto clampIndex = [](float f, int n)
    {
        // Cutting to an integer picks the nearest-lower pixel without blending: 16.9 gives 16, and
        // 64 in a width of 64 gives 63.
        int i = f > 0 ? (int)f : 0;
        return i >= n ? n - 1 : i;
    };
    const int column = clampIndex(u * (float)w, w);
    const int row = clampIndex(v * (float)h, h);
    const int bytes = Gfx::qxImage::getBytesPerPixel(image->getPixelFormat());
    std::memcpy(out, image->getPixels() + ((size_t)column + (size_t)w * (size_t)row) * (size_t)bytes,
                (size_t)bytes);
}

void qxEnvironmentMapShader2::GenerateSphereMapData(int width, int height, int bytesPerPixel,
                                                    const Gfx::qxImage* face1, const Gfx::qxImage* face0,
                                                    const Gfx::qxImage* face3, const Gfx::qxImage* face2,
                                                    const Gfx::qxImage* face5, const Gfx::qxImage* face4,
                                                    unsigned char* out)
{
    // The limit of 4 bytes per pixel is the size of the sums array used below.
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0 || bytesPerPixel > 4 || !out)
        return;
    // The parameters come in pairs with the odd face first, while this array is in the order of
    // GetFaceID(). A caller that passes them in plain number order swaps opposite faces.
    const Gfx::qxImage* faces[6] = {face0, face1, face2, face3, face4, face5};
    // A face that cannot give pixels of this image's size is treated as missing.
    for (const Gfx::qxImage*& f : faces)
        if (f && (!f->hasPixels() || f->getWidth() <= 0 || f->getHeight() <= 0 ||
                  Gfx::qxImage::getBytesPerPixel(f->getPixelFormat()) != bytesPerPixel))
            f = nullptr;
    const size_t count = (size_t)width * (size_t)height;
    std::vector<unsigned char> marked(count, 0);
    // The divisor width - 1 makes the first and last columns land exactly on -1 and 1. A width of
    // 1 would divide by zero, so it uses 1 instead.
    const float wd = width > 1 ? (float)(width - 1) : 1.0f;
    const float hd = height > 1 ? (float)(height - 1) : 1.0f;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
        {
            // Maps the pixel to a point on the unit disc: in a width of 5, column 3 gives (3 / 4 -
            // 0.5) x 2 = 0.5.
            const float nx = ((float)c / wd - 0.5f) * 2;
            const float ny = ((float)r / hd - 0.5f) * 2;
            const float rr = nx * nx + ny * ny;
            // Pixels outside the disc are not part of the sphere and keep what the caller put in
            // the buffer.
            if (rr > 1)
                continue;
            // The point is the normal of a unit sphere seen along z, and the next line mirrors the
            // view axis at it. The centre gives (0, 0, 1), face 5; nx = 0.5 with ny = 0 gives
            // about (0.87, 0, 0.5), face 1; the rim gives (0, 0, -1), face 4.
            const float nz = std::sqrt(1 - rr);
            const qxVec3f reflected(2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1);
            const int face = GetFaceID(reflected);
            const size_t index = (size_t)r * (size_t)width + (size_t)c;
            // No face or no usable image: noted here and filled in by the second loop, once all
            // the sampled pixels are there.
            if (face < 0 || !faces[face])
                marked[index] = 1;
            else
                GetSpherePixel(reflected, faces[face], face, out + index * (size_t)bytesPerPixel);
        }
    for (size_t index = 0; index < count; ++index)
    {
        if (!marked[index])
            continue;
        // Signed, because index - width goes below zero in the first row.
        const long long at = (long long)index;
        const long long neighbours[4] = {at - width, at + width, at - 1, at + 1};
        unsigned int sums[4] = {0, 0, 0, 0};
        int used = 0;
        for (long long n : neighbours)
        {
            // Marks are not removed after filling, so a filled pixel is never a source for the
            // next one and the result does not depend on the order of the loop.
            if (n < 0 || n >= (long long)count || marked[(size_t)n])
                continue;
            for (int b = 0; b < bytesPerPixel; ++b)
                sums[b] += out[(size_t)n * (size_t)bytesPerPixel + (size_t)b];
            ++used;
        }
        // Averages each byte over the neighbours found, dropping the fraction: 10, 20 and 34 give
        // 64 / 3 = 21. With no usable neighbour the pixel stays as it was, and nothing is divided
        // by zero.
        if (used)
            for (int b = 0; b < bytesPerPixel; ++b)
                out[index * (size_t)bytesPerPixel + (size_t)b] =
                    (unsigned char)(sums[b] / (unsigned int)used);
    }
}

void qxCreateSphereMap(qxTextureCubeAttr* cube)
{
    if (!cube)
        return;
    Gfx::qxImage* faces[6];
    for (int f = 0; f < 6; ++f)
    {
        faces[f] = cube->getFace(qxTextureCubeAttr::CubeFaceID(f));
        // All six faces must have pixels; with one missing, the cube is left unchanged.
        if (!faces[f] || !faces[f]->hasPixels())
            return;
    }
    // Face 0 sets the size and format of the result. The others may differ in size, since each is
    // sampled by its own width and height, but one with another number of bytes per pixel is
    // treated as missing.
    const int w = faces[0]->getWidth();
    const int h = faces[0]->getHeight();
    const int bytes = Gfx::qxImage::getBytesPerPixel(faces[0]->getPixelFormat());
    if (w <= 0 || h <= 0 || bytes <= 0 || bytes > 4)
        return;
    // Zeroed, so the corners outside the disc have a defined value.
    std::vector<unsigned char> buffer((size_t)w * (size_t)h * (size_t)bytes, 0);
    // The swapped pairs match the parameter order of GenerateSphereMapData().
    qxEnvironmentMapShader2::GenerateSphereMapData(w, h, bytes, faces[1], faces[0], faces[3], faces[2],
                                                   faces[5], faces[4], buffer.data());
    auto image = qxNewPooledObject<Gfx::qxImage>(cube->getMemoryPool());
    if (!image)
        return;
    image->setName("SphereImage");
    if (image->loadBuffer(buffer.data(), faces[0]->getPixelFormat(), w, h) != kSuccess)
        return;
    // Reached only after the image has loaded, so a failure above never leaves the cube with an
    // empty sphere image.
    cube->setSpheremapImage(image.get());
}

QX_TRAVERSAL_RETURN qxCommonTraverseEnvironmentMapShader2(qxTraversal* traversal, qxObject* node)
{
    // The cast is unchecked: register this function only for nodes derived from
    // qxEnvironmentMapShader2.
    auto* shader = static_cast<qxEnvironmentMapShader2*>(node);
    shader->setSelfShadowState(false);
    shader->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseEnvironmentMapShader2(qxTraversal* traversal, qxObject* node)
{
    auto* compiler = static_cast<qxCompileTraversal*>(traversal);
    auto* shader = static_cast<qxEnvironmentMapShader2*>(node);
    // The list is optional; with or without it, the shader is then shaded as in a normal
    // traversal, so its passes are configured and its children visited while compiling.
    if (compiler->_environmentShader2List)
        compiler->_environmentShader2List->append(shader);
    shader->shade(compiler);
    return QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::Sg
