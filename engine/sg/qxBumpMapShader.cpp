/*
 * Draws a subtree in several passes so that a height map appears as relief under up to eight
 * lights. shade checks the inputs, refreshes the light mask, collects the geometry below the node
 * and picks a technique from the device's capabilities. The technique first writes light results
 * into the vertex arrays and then has runPasses traverse the subtree once per pass under different
 * render states. The collected geometry, matrices and texture bits are parallel lists, so
 * collection has to come before the per-vertex work. The render states in g_bump are shared by the
 * shaders, and g_bms_ names the one that is collecting.
 */
#include "engine/sg/qxBumpMapShader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxMatrix44f;
using Math::qxVec2f;
using Math::qxVec3f;
using Math::qxVec4f;

// The shader whose collection is running. The traversal functions receive just a traversal and a
// node, so the collecting shader reaches them through this global; outside a collection it is
// null.
qxBumpMapShader* g_bms_ = nullptr;

QX_IMPLEMENT_SG_CLASS(qxBumpMapShader, qxGroup, &qxBumpMapShader::dazRegisterInitialize, nullptr, nullptr)

namespace
{
// Matches _lightMask, which has one bit per light in an unsigned char, and sizes the local light
// arrays.
constexpr int bumpKMaxLights = 8;

// Render states shared by the bump map shaders. The plain pointers are good while holder has
// users; userRelease resets the whole struct once the last one has gone. A state that could not be
// made stays null.
struct BumpStates
{
    qxClassRenderStates holder;
    qxLightingStateAttr* _lightingOff = nullptr;
    qxAlphaStateAttr* _alphaOff = nullptr;
    qxTextureStateAttr* _textureEnable0 = nullptr;
    qxTextureStateAttr* _textureEnable1 = nullptr;
    qxBlendStateAttr* _blendEnable0 = nullptr;
    qxBlendStateAttr* _blendDisable0 = nullptr;
    qxBlendFunctionAttr* _blendOneOne0 = nullptr;
    qxBlendFunctionAttr* _blendOneOneSubtract0 = nullptr;
    qxBlendFunctionAttr* _blendColorColor0 = nullptr;
    qxTextureFunctionAttr* _textureFunctionReplace0 = nullptr;
    qxTextureFunctionAttr* _textureFunctionModulate0 = nullptr;
    qxTextureFunctionAttr* _textureFunctionAdd0 = nullptr;
    qxTextureFunctionAttr* _textureFunctionDotProduct0 = nullptr;
    qxTextureFunctionAttr* _textureFunctionSubtract1 = nullptr;
};
BumpStates g_bump;

// Answers null when the attribute could not be made, so a caller that adjusts the result tests it
// first.
qxTextureFunctionAttr* bumpTextureFunction(qxMemoryPool* pool, int mode, short unit)
{
    qxTextureFunctionAttr* f = g_bump.holder.make<qxTextureFunctionAttr>(pool);
    if (f)
    {
        f->setMode(mode);
        f->setUnitID(unit);
    }
    return f;
}

qxBlendFunctionAttr* bumpBlendFunction(qxMemoryPool* pool, Gfx::QX_GFX_BLENDING_FUNCTION src,
                                       Gfx::QX_GFX_BLENDING_FUNCTION dst)
{
    qxBlendFunctionAttr* f = g_bump.holder.make<qxBlendFunctionAttr>(pool);
    if (f)
    {
        f->setSource(src);
        f->setDestination(dst);
    }
    return f;
}

void bumpMakeStates(qxMemoryPool* pool)
{
    qxClassRenderStates& h = g_bump.holder;
    if ((g_bump._lightingOff = h.make<qxLightingStateAttr>(pool)))
        g_bump._lightingOff->setState(false);
    if ((g_bump._alphaOff = h.make<qxAlphaStateAttr>(pool)))
        g_bump._alphaOff->setState(false);
    if ((g_bump._textureEnable0 = h.make<qxTextureStateAttr>(pool)))
    {
        g_bump._textureEnable0->setState(true);
        g_bump._textureEnable0->setUnitID(0);
    }
    if ((g_bump._textureEnable1 = h.make<qxTextureStateAttr>(pool)))
    {
        g_bump._textureEnable1->setState(true);
        g_bump._textureEnable1->setUnitID(1);
    }
    if ((g_bump._blendEnable0 = h.make<qxBlendStateAttr>(pool)))
        g_bump._blendEnable0->setState(true);
    if ((g_bump._blendDisable0 = h.make<qxBlendStateAttr>(pool)))
        g_bump._blendDisable0->setState(false);
    g_bump._blendOneOne0 =
        bumpBlendFunction(pool, Gfx::QX_GFX_BLENDING_FUNCTION_ONE, Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
    // Has the same factors as _blendOneOne0; the equation set just below is what tells the two
    // apart.
    g_bump._blendOneOneSubtract0 =
        bumpBlendFunction(pool, Gfx::QX_GFX_BLENDING_FUNCTION_ONE, Gfx::QX_GFX_BLENDING_FUNCTION_ONE);
    if (g_bump._blendOneOneSubtract0)
        g_bump._blendOneOneSubtract0->_eq = 2;
    // Twice source times destination: the relief modulates what lies below in both directions.
    g_bump._blendColorColor0 = bumpBlendFunction(pool, Gfx::QX_GFX_BLENDING_FUNCTION_DST_COLOR,
                                                 Gfx::QX_GFX_BLENDING_FUNCTION_SRC_COLOR);
    g_bump._textureFunctionReplace0 =
        bumpTextureFunction(pool, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE, 0);
    g_bump._textureFunctionModulate0 =
        bumpTextureFunction(pool, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE, 0);
    g_bump._textureFunctionAdd0 = bumpTextureFunction(pool, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD, 0);
    g_bump._textureFunctionDotProduct0 =
        bumpTextureFunction(pool, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_COMBINE, 0);
    g_bump._textureFunctionSubtract1 =
        bumpTextureFunction(pool, Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE, 1);
    if (g_bump._textureFunctionSubtract1)
    {
        g_bump._textureFunctionSubtract1->setArgument(0, 0);
        g_bump._textureFunctionSubtract1->setArgument(1, 3);
    }
}

// The x component goes into the lowest byte and fractions are cut off, not rounded: (1, 0.5, 0, 1)
// gives 255, 127, 0, 255, packed as 0xFF007FFF. Values outside 0 to 1 are clamped.
unsigned int bumpPackColor(const qxVec4f& c)
{
    auto byte = [](float f) { return (unsigned int)(f <= 0 ? 0 : f >= 1 ? 255 : (int)(f * 255.0f)); };
    return byte(c.x) | byte(c.y) << 8 | byte(c.z) << 16 | byte(c.w) << 24;
}

qxVec3f bumpNormalized(qxVec3f v)
{
    v.normalize();
    return v;
}

// The vertex arrays of the geometry attributes of a collected node.
template <class F> bool bumpEachVertexArray(qxGeometry* geometry, F&& f)
{
    // The first false from f ends the walk and is handed on, which lets eachCollectedArray stop as
    // well.
    for (int a = 0; geometry && a < geometry->getGeometryAttrCount(); ++a)
        if (auto* attr = qxGeometryAttr::dynamicCast(geometry->getGeometryAttr(a)))
            if (Gfx::qxVertexArray* va = attr->getVertexArray())
                if (!f(va))
                    return false;
    return true;
}

// Model and normal matrices of collected geometry i.
void bumpVertexMatrices(const qxMatrix44f& modelView, const qxMatrix44f& viewInverse, qxMatrix44f& m,
                        qxMatrix44f& n)
{
    // Multiplying by the inverse view cancels the view part of the model-view matrix and leaves
    // model to world, the space in which the lights are compared with the vertices.
    m.multiply(modelView, viewInverse);
    qxMatrix44f inverse;
    // A singular matrix has no inverse; its normals then pass through unchanged.
    if (inverse.invert(m) != kSuccess)
        inverse.makeIdentity();
    // The inverse transpose keeps normals at right angles to the surface under uneven scale.
    // Doubling x turns the surface direction (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0)
    // into (0.5, 1, 0), whose dot product is still 0.
    n.transpose(inverse);
}

// A vertex's position through the model matrix and its tangent frame through the normal matrix.
struct BumpVertexFrame
{
    qxVec3f position;
    qxVec3f normal;
    qxVec3f tangent;
    qxVec3f binormal;

    // Reads four vertex components without testing for them, so bumpHasFrame has to have accepted
    // the array's format beforehand.
    void read(const Gfx::qxVertexArray* va, unsigned int v, const qxMatrix44f& m, const qxMatrix44f& n)
    {
        qxVec3f p;
        va->getPosition(v, p);
        position.transformPoint(p, m);
        // The normal matrix may carry scale, so directions are brought back to unit length; the
        // dot products with the light depend on that.
        auto direction = [&](qxVec3f d) { return bumpNormalized(qxVec3f().transformVector(d, n)); };
        va->getNormal(v, normal);
        va->getTangent(v, tangent);
        va->getBinormal(v, binormal);
        normal = direction(normal);
        tangent = direction(tangent);
        binormal = direction(binormal);
    }
    // Toward a positional light, or the light's own direction.
    qxVec3f toLight(const qxVec3f& light, bool positional) const
    {
        // A directional light is returned as it stands, the same for each vertex; gatherLights has
        // already normalised it.
        return positional ? bumpNormalized(light - position) : light;
    }
};

// Whether a vertex array carries what the per-vertex work reads and writes.
bool bumpHasFrame(Gfx::qxVertexFormat format)
{
    return format.hasBinormals() && format.hasTangents() && format.hasPositions() && format.hasNormals() &&
           format.hasColors();
}
} // namespace

void qxBumpMapShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBumpMapShader, _bumpTex, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _invBumpTex, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _mats, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _geoms, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _bumpTexCoordIndex, qxIntMetaField),
        QX_FIELD(qxBumpMapShader, _reservedTexCoordIndex, qxIntMetaField),
        QX_FIELD(qxBumpMapShader, _lightPositions, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _lightIntensities, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _lightMask, qxUnsignedCharMetaField),
        QX_FIELD(qxBumpMapShader, _strength, qxFloatMetaField),
        QX_FIELD(qxBumpMapShader, _ambient, qxUnsignedCharMetaField),
        QX_FIELD(qxBumpMapShader, _diffuse, qxFloatMetaField),
        QX_FIELD(qxBumpMapShader, _m, Math::qxMatrix44fMetaField),
        QX_FIELD(qxBumpMapShader, _ts, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _lights, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _diffuseMaterial, Math::qxVec3fMetaField),
        QX_FIELD(qxBumpMapShader, _bumpTexImage, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _bumpTex1, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _unused, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _materialTex, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _bumpTextureCoordSource, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _shiftedTextureCoordSource, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _geomHasTexture, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _bumpTex2, qxObjectRefMetaField),
        QX_FIELD(qxBumpMapShader, _normalTexture, qxObjectRefMetaField),
    };
    // The numbers passed to field and as below are positions in the table above, 8 being
    // _lightMask for instance. An entry inserted in the middle shifts those after it.
    qxFieldDeclarations declared(_Meta, fields);
    qxMetaObject* bind = qxTextureBindAttr::getClassTypeSafe();
    Utils::qxRestrictReference(declared.field(0), bind, false);
    Utils::qxRestrictReference(declared.field(1), bind, false);
    qxRunTimeReference(declared.field(2), qxModelViewMatrixAttrList::getClassTypeSafe(), true);
    qxRunTimeReference(declared.field(3), qxGeometryList::getClassTypeSafe(), true);
    // While either coordinate index is negative, computeReservedTextureCoord writes nothing, so
    // both have to be set for the emboss techniques to shift anything.
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    declared.as<qxIntMetaField>(5)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(6), Math::qxVec3fList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(7), qxFloatList::getClassTypeSafe(), true);
    // Eight set bits: every light starts switched on.
    declared.as<qxUnsignedCharMetaField>(8)->setDefault((unsigned char)255);
    declared.as<qxFloatMetaField>(9)->setDefault(1.0f);
    // On a scale of 0 to 255: computeReservedTextureCoord starts each vertex colour at 16 / 255,
    // about 0.06.
    declared.as<qxUnsignedCharMetaField>(10)->setDefault((unsigned char)16);
    declared.as<qxFloatMetaField>(11)->setDefault(0.2f);
    declared.as<Math::qxMatrix44fMetaField>(12)->setDefault(qxMatrix44f().makeIdentity());
    Utils::qxRestrictReference(declared.field(13), qxTransformSource::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(14), qxLightList::getClassTypeSafe(), true);
    declared.as<Math::qxVec3fMetaField>(15)->setDefault(qxVec3f(1, 1, 1));
    Utils::qxRestrictReference(declared.field(16), Gfx::qxImage::getClassTypeSafe(), false);
    qxRunTimeReference(declared.field(17), bind, false);
    qxRunTimeReference(declared.field(18), bind, false);
    qxRunTimeReference(declared.field(19), bind, false);
    Utils::qxRestrictReference(declared.field(20), qxTextureCoordSourceAttr::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(21), qxTextureCoordSourceAttr::getClassTypeSafe(), true);
    qxRunTimeReference(declared.field(22), qxBitMask::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(23), bind, false);
    Utils::qxRestrictReference(declared.field(24), bind, false);
    declared.complete();
}

void qxBumpMapShader::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // A shader read from a file is left with the matrix it has; overwriting it here would lose a
    // stored one.
    if (!fromFile)
        _m.makeIdentity();
    // Each shader takes one use of the shared states, which userRelease gives back. They are built
    // just when retain answers true.
    if (g_bump.holder.retain())
        bumpMakeStates(getMemoryPool());
}

void qxBumpMapShader::userRelease()
{
    // Keeps the traversal function from finding a released shader through the global.
    if (g_bms_ == this)
        g_bms_ = nullptr;
    g_bump.holder.release();
    // After the last user the pointers are cleared along with the holder, so the next shader
    // starts from an empty set and not from stale states.
    if (g_bump.holder.users() == 0)
        g_bump = BumpStates();
    qxGroup::userRelease();
}

void qxBumpMapShader::reset()
{
    qxGroup::reset();
    if (_mats)
        _mats->removeAll();
    if (_geoms)
        _geoms->removeAll();
}

// The first image of the texture becomes _bumpTexImage, from which the normal map is made and the
// emboss shift is scaled. If there is no image yet, isValid asks for it again later.
void qxBumpMapShader::setBumpTexture(qxTextureBindAttr* bind)
{
    Utils::qxSetReference(this, k_bumpTex, bind);
    if (bind)
        Utils::qxSetReference(this, k_bumpTexImage,
                              bind->getTexture() ? bind->getTexture()->getImage(0) : nullptr);
}

void qxBumpMapShader::setInverseBumpTexture(qxTextureBindAttr* bind)
{
    Utils::qxSetReference(this, k_invBumpTex, bind);
}

void qxBumpMapShader::setBumpTextureCoordIndex(int index)
{
    _bumpTexCoordIndex = index;
}

void qxBumpMapShader::setReservedTextureCoordIndex(int index)
{
    _reservedTexCoordIndex = index;
}

void qxBumpMapShader::setDiffuseMaterial(const qxVec3f& colour)
{
    _diffuseMaterial = colour;
    // createMaterialTexture builds just when this reference is null, so dropping it is what makes
    // the new colour reach the dot-product technique.
    Utils::qxSetReference(this, k_materialTex, nullptr);
}

// A count outside 0 to 8 is ignored. Lights kept from before hold their values: going from 1 to 3
// clears entries 1 and 2 and leaves entry 0 alone. A new light starts with intensity 0 and adds no
// colour in embossLight until it is given one.
void qxBumpMapShader::setLightCount(int n)
{
    if (n > bumpKMaxLights || n < 0)
        return;
    const int had = _lightPositions->getCount();
    _lightPositions->resizeAndSetCount(n, (int)sizeof(qxVec3f));
    // Running to the list's actual count, not to n, keeps the loop inside the list if it could not
    // grow.
    for (int i = had; i < _lightPositions->getCount(); ++i)
        _lightPositions->get(i) = qxVec3f(0, 0, 0);
    const int hadIntensities = _lightIntensities->getCount();
    _lightIntensities->resizeAndSetCount(n, (int)sizeof(float));
    for (int i = hadIntensities; i < _lightIntensities->getCount(); ++i)
        _lightIntensities->get(i) = 0.0f;
}

int qxBumpMapShader::getLightCount() const
{
    return _lightPositions ? _lightPositions->getCount() : 0;
}

void qxBumpMapShader::setLightState(int i, bool on)
{
    if (i < 0 || i >= bumpKMaxLights)
        return;
    // Switching light 2 off in a full mask turns 255 into 251.
    if (on)
        _lightMask = (unsigned char)(_lightMask | (1u << i));
    else
        _lightMask = (unsigned char)(_lightMask & ~(1u << i));
}

bool qxBumpMapShader::getLightState(int i) const
{
    return i >= 0 && i < bumpKMaxLights && (_lightMask & (1u << i)) != 0;
}

// Geometry i belongs with matrix i, so the two lists grow together. The caller adds the matching
// bit to _geomHasTexture straight afterwards.
void qxBumpMapShader::appendGeometry(qxGeometry* geometry, qxModelViewMatrixAttr* matrix)
{
    _geoms->append(geometry);
    _mats->append(matrix);
}

// Not a pure test: it may fetch and keep the bump image when the texture has gained one since
// setBumpTexture.
bool qxBumpMapShader::isValid()
{
    if (!_bumpTex || _lightMask == 0 || getLightCount() < 1)
        return false;
    if (!_bumpTexImage && _bumpTex->getTexture())
        Utils::qxSetReference(this, k_bumpTexImage, _bumpTex->getTexture()->getImage(0));
    // Per-vertex work and the normal map read the pixels, so an image without them cannot serve.
    return _bumpTexImage && _bumpTexImage->hasPixels() && _bumpTexImage->getWidth() > 0 &&
           _bumpTexImage->getHeight() > 0 &&
           Gfx::qxImage::getBytesPerPixel(_bumpTexImage->getPixelFormat()) == 1;
}

// Without a capability manager the dot-product combiner counts as missing and one texture unit is
// assumed, which leads to the one-texture emboss, the least demanding choice.
qxBumpMapShader::Technique qxBumpMapShader::chooseTechnique(Gfx::qxCapabilityManager* capabilities)
{
    getSgMaxLightStateCount(); // reads "disableBumpDotProduct" with the other SG settings
    const int dot3 =
        capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_DOT3_COMBINE) : 0;
    const int units =
        capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS) : 1;
    if (dot3 != 0 && !disableBumpDotProduct)
        return kDotProduct;
    return units <= 1 ? kOneTextureEmboss : kTwoTextureEmboss;
}

void qxBumpMapShader::shade(qxCommonTraversal* traversal)
{
    // Without usable inputs the subtree is still drawn, just without relief.
    if (!isValid())
    {
        qxTraverseGroup(traversal, this);
        return;
    }
    // The order matters: the light mask and the collected lists are read by the per-vertex work
    // that each technique starts with.
    updateLight(traversal);
    collectGeometries(traversal);
    // The index setters store plain numbers; here they reach the attributes that the passes push.
    _bumpTextureCoordSource->setCoordIndex(_bumpTexCoordIndex);
    _shiftedTextureCoordSource->setCoordIndex(_reservedTexCoordIndex);
    // isValid has made sure of one byte per pixel, so whatever such format the image had, its
    // bytes are now read as luminance.
    _bumpTexImage->_format = Gfx::QX_GFX_TEXTURE_FORMAT_L8;
    switch (chooseTechnique(traversal->_capabilityManager))
    {
    case kDotProduct:
        shadeDotProduct(traversal);
        break;
    case kTwoTextureEmboss:
        shadeDxOgl(traversal);
        break;
    default:
        shadeDefault(traversal);
        break;
    }
}

// Lights given as attributes follow their state on the attribute stack, which overwrites what
// setLightState chose for those indices. Without such a list the mask stays as it was set.
void qxBumpMapShader::updateLight(qxCommonTraversal* traversal)
{
    const int count = _lights ? std::min(_lights->getCount(), bumpKMaxLights) : 0;
    for (int i = 0; i < count; ++i)
        setLightState(i, traversal->getAttrStackManager()->getLightState(_lights->get(i)));
}

// Runs a normal traversal of the subtree with the geometry functions swapped, so transforms and
// attributes still push their state while geometry is recorded and not drawn.
void qxBumpMapShader::collectGeometries(qxCommonTraversal* traversal)
{
    // The traversal's own table, so that derived traversals collect as well.
    qxTraversalFunctionList* table = traversal->getFunctionTable();
    struct Saved
    {
        qxMetaObject* type;
        qxTraversalFunction function;
    };
    std::vector<Saved> saved;
    qxMetaObject* geometry = qxGeometry::getClassTypeSafe();
    for (int i = 0; table && geometry && i < geometry->getDerivedTypeCount(); ++i)
    {
        qxMetaObject* type = geometry->getDerivedType(i);
        // The old function is read before it is replaced; a type missing from saved would go on
        // collecting after the end of the method.
        saved.push_back({type, qxTraversal::_getFunction(table, type)});
        qxTraversal::_setFunction(table, type, &qxCommonTraverseGeometryForBumpMapShader);
    }
    // Keeping the previous shader allows nesting: a bump map shader met inside the subtree
    // collects for itself and then hands the global and the table back to the outer one.
    qxBumpMapShader* outer = g_bms_;
    g_bms_ = this;
    // The three lists are emptied together, since an entry left over in one would shift it against
    // the others.
    _mats->removeAll();
    _geoms->removeAll();
    _geomHasTexture->setBitCount(0);
    qxTraverseGroup(traversal, this);
    g_bms_ = outer;
    // Has to happen before the passes run: with the swapped functions still in place they would
    // record the geometry again and draw nothing.
    for (const Saved& s : saved)
        qxTraversal::_setFunction(table, s.type, s.function);
}

QX_TRAVERSAL_RETURN qxCommonTraverseGeometryForBumpMapShader(qxTraversal* traversal, qxObject* node)
{
    auto* t = static_cast<qxCommonTraversal*>(traversal);
    qxBumpMapShader* shader = g_bms_;
    if (!shader)
        return QX_TRAVERSAL_CONTINUE;
    qxAttrStackManager* stack = t->getAttrStackManager();
    // The matrix in force at this node; the stack changes as the traversal moves on, so it is
    // noted now.
    auto* matrix =
        static_cast<qxModelViewMatrixAttr*>(stack->getTop(qxModelViewMatrixAttr::getClassTypeSafe()));
    if (!matrix)
        matrix = qxModelViewMatrixAttr::getIdentityAttr();
    shader->appendGeometry(static_cast<qxGeometry*>(node), matrix);
    // One bit per geometry, also when there is no texture, so that bit i keeps describing geometry
    // i. It tells whether unit 0 has a texture bound here.
    shader->_geomHasTexture->addBit(stack->getTop(qxTextureBindAttr::getClassTypeSafe(), 0) != nullptr);
    return QX_TRAVERSAL_CONTINUE;
}

// Fills out with at most eight lights and returns how many, so an array of bumpKMaxLights entries
// is large enough. Light attributes take precedence; the shader's own positions serve when that
// list is missing or empty.
int qxBumpMapShader::gatherLights(qxCommonTraversal* traversal, bool transformPositions, Light* out) const
{
    const bool fromAttrs = _lights && _lights->getCount() > 0;
    const int count = std::min(bumpKMaxLights, fromAttrs ? _lights->getCount() : getLightCount());
    // _m is the fixed placement of the lights; a transform source, where there is one, is asked
    // for the matrix at the traversal's time instead.
    qxMatrix44f transform = _m;
    if (_ts)
        _ts->getMatrix(transform, traversal->getTimeAsLong());
    for (int k = 0; k < count; ++k)
    {
        Light& l = out[k];
        // A light without an intensity of its own shines at full strength.
        l.intensity = k < _lightIntensities->getCount() ? _lightIntensities->get(k) : 1.0f;
        // Positions from light attributes are always transformed, the shader's own just when the
        // caller asks: the emboss computation does, the dot-product one does not.
        bool transformIt = true;
        if (fromAttrs)
        {
            qxLightAttr* light = _lights->get(k);
            l.positional = light && light->_lightType == 1;
            // The vector of a directional light is the reverse of its direction, so that it points
            // towards the light as toLight's result does. A null entry becomes a zero vector,
            // which adds neither colour nor shift in embossLight.
            l.vector = !light         ? qxVec3f(0, 0, 0)
                       : l.positional ? light->_cachedPosition
                                      : bumpNormalized(-light->_cachedDirection);
        }
        else
        {
            l.positional = true;
            l.vector = k < getLightCount() ? _lightPositions->get(k) : qxVec3f(0, 0, 0);
            transformIt = transformPositions;
        }
        if (l.positional && transformIt)
            l.vector = qxVec3f().transformPoint(l.vector, transform);
    }
    return count;
}

// Adds one light to a vertex: it moves uv along the light's direction in the surface and brightens
// colour. Light (0.6, 0, 0.8) on normal (0, 0, 1) with tangent (1, 0, 0), shiftScale 0.01,
// intensity 1 and a white base moves uv.x by 0.006 and adds 0.8 to red, green and blue.
bool qxBumpMapShader::embossLight(const qxVec3f& light, const qxVec3f& normal, const qxVec3f& tangent,
                                  const qxVec3f& binormal, float shiftScale, float intensity,
                                  const qxVec4f& base, qxVec2f& uv, qxVec4f& colour)
{
    const float d = light.dot(normal);
    // A light behind the surface leaves uv and colour untouched.
    if (d < 0)
        return false;
    const qxVec3f inPlane = light - normal * d;
    // The shift fades out as the light nears the horizon: at d = 0.25 it is half of shiftScale, at
    // d = 0 nothing. Both branches meet at 0.5, so there is no visible step.
    const float s = d >= 0.5f ? shiftScale : 2 * d * shiftScale;
    uv.x += inPlane.dot(tangent) * s;
    uv.y += inPlane.dot(binormal) * s;
    const float lit = intensity * d;
    // Lights add up over several calls, so each sum is capped at 1 on the way.
    colour.x = std::min(1.0f, colour.x + base.x * lit);
    colour.y = std::min(1.0f, colour.y + base.y * lit);
    colour.z = std::min(1.0f, colour.z + base.z * lit);
    colour.w = std::min(1.0f, colour.w + base.w * lit);
    return true;
}

// Blends the enabled lights into one vector, since the combiner can take a single light direction
// per vertex. Bit k of mask belongs to lights[k], and the vectors are expected to have unit
// length.
qxVec3f qxBumpMapShader::dot3LightVector(const qxVec3f* lights, const float* intensities, int count,
                                         unsigned int mask, const qxVec3f& normal)
{
    float sum = 0;
    for (int k = 0; k < count; ++k)
        if (mask & (1u << k))
            sum += intensities[k];
    qxVec3f l(0, 0, 0);
    // A single light is used as it is, with neither the horizon fade nor its intensity applied.
    if (count == 1)
        l = (mask & 1u) ? lights[0] : qxVec3f(0, 0, 0);
    else
        for (int k = 0; k < count; ++k)
        {
            if (!(mask & (1u << k)))
                continue;
            const float d = lights[k].dot(normal);
            // The same fade as in embossLight: 0 behind the surface, rising to 1 at d = 0.5.
            const float w = d < 0 ? 0.0f : d >= 0.5f ? 1.0f : 2 * d;
            l += lights[k] * (w * intensities[k]);
        }
    // Brings the blend back to at most unit length, the range that range_compress can hold. Two
    // lights of intensity 1 along the normal sum to length 2 and are halved; a sum below 1 is
    // kept, which leaves the surface dimmer.
    if (sum > 1)
        l = l / sum;
    return l;
}

// Calls f for each vertex array of the collected geometry with the geometry's index, its model
// matrix and its normal matrix. A false from f ends the whole run, so the geometry after it is not
// visited.
void qxBumpMapShader::eachCollectedArray(
    qxCommonTraversal* traversal,
    const std::function<bool(int, Gfx::qxVertexArray*, const qxMatrix44f&, const qxMatrix44f&)>& f)
{
    const qxMatrix44f& viewInverse = traversal->getViewMatrixInverse();
    for (int i = 0; i < _geoms->getCount(); ++i)
    {
        qxMatrix44f m;
        qxMatrix44f n;
        qxModelViewMatrixAttr* mv = _mats->get(i);
        bumpVertexMatrices(mv ? mv->_m : qxMatrix44f().makeIdentity(), viewInverse, m, n);
        if (!bumpEachVertexArray(_geoms->get(i), [&](Gfx::qxVertexArray* va) { return f(i, va, m, n); }))
            return;
    }
}

// Prepares the emboss techniques: writes the lit colour of each vertex and a copy of its bump
// coordinates shifted towards the lights. The relief comes from comparing the height at the two
// places.
void qxBumpMapShader::computeReservedTextureCoord(qxCommonTraversal* traversal)
{
    Light lights[bumpKMaxLights];
    const int count = gatherLights(traversal, true, lights);
    // Turns the strength from texels into texture coordinates: strength 1 on an image 256 wide
    // shifts by at most 1 / 256, one texel.
    const float s0 = _strength / (float)_bumpTexImage->getWidth();
    const float a = (float)_ambient / 255.0f;
    const qxVec4f ambient(a, a, a, 1.0f);
    eachCollectedArray(
        traversal,
        [&](int i, Gfx::qxVertexArray* va, const qxMatrix44f& m, const qxMatrix44f& n)
        {
            // Textured geometry is lit as white, because its texture brings the colour in a later
            // pass; the diffuse material colours the rest.
            const bool textured =
                i < (int)_geomHasTexture->getBitCount() && _geomHasTexture->isBitSet((unsigned)i);
            const qxVec4f base = textured
                                     ? qxVec4f(1, 1, 1, 1)
                                     : qxVec4f(_diffuseMaterial.x, _diffuseMaterial.y, _diffuseMaterial.z, 1);
            const Gfx::qxVertexFormat format = va->getVertexFormat();
            const unsigned int sets = format.getTextureCoordSetCount();
            // Everything is checked before anything is written: an array that lacks a component
            // ends the computation with the array as it was.
            if (!bumpHasFrame(format) || _bumpTexCoordIndex < 0 || _reservedTexCoordIndex < 0 ||
                (unsigned)_bumpTexCoordIndex >= sets || (unsigned)_reservedTexCoordIndex >= sets)
                return false;
            BumpVertexFrame f;
            for (unsigned int v = 0; v < va->getVertexCount(); ++v)
            {
                qxVec2f uv;
                // Starting from the unshifted set on each run keeps the shift from piling up. The
                // two indices therefore have to differ, or the result would overwrite its own
                // source.
                va->getTextureCoord(v, (unsigned)_bumpTexCoordIndex, uv);
                f.read(va, v, m, n);
                qxVec4f colour = ambient;
                for (int k = 0; k < count; ++k)
                    if (_lightMask & (1u << k))
                        embossLight(f.toLight(lights[k].vector, lights[k].positional), f.normal, f.tangent,
                                    f.binormal, s0, lights[k].intensity, base, uv, colour);
                va->setTextureCoord(v, (unsigned)_reservedTexCoordIndex, uv);
                va->setColor(v, bumpPackColor(colour));
            }
            va->commit();
            return true;
        });
}

// Prepares the dot-product technique: stores the blended light vector of each vertex, in the frame
// of its tangent, binormal and normal, as its colour. The first pass combines it with the normal
// map, whose texels are in that same frame.
void qxBumpMapShader::computeColorForDot3(qxCommonTraversal* traversal)
{
    Light lights[bumpKMaxLights];
    const int count = gatherLights(traversal, false, lights);
    float intensities[bumpKMaxLights];
    // dot3LightVector takes plain arrays, so the intensities are copied out of the light records
    // once, before the vertex loop.
    for (int k = 0; k < count; ++k)
        intensities[k] = lights[k].intensity;
    eachCollectedArray(
        traversal,
        [&](int, Gfx::qxVertexArray* va, const qxMatrix44f& m, const qxMatrix44f& n)
        {
            if (!bumpHasFrame(va->getVertexFormat()))
                return false;
            BumpVertexFrame f;
            for (unsigned int v = 0; v < va->getVertexCount(); ++v)
            {
                f.read(va, v, m, n);
                qxVec3f vectors[bumpKMaxLights];
                for (int k = 0; k < count; ++k)
                    vectors[k] = f.toLight(lights[k].vector, lights[k].positional);
                const qxVec3f l = dot3LightVector(vectors, intensities, count, _lightMask, f.normal);
                unsigned char rgb[3];
                // Both sides of the combination use this encoding. Light straight along the normal
                // is (0, 0, 1), which becomes the bytes 127, 127, 255 and, with full alpha, the
                // colour 0xFFFF7F7F.
                range_compress(qxVec3f(l.dot(f.tangent), l.dot(f.binormal), l.dot(f.normal)), rgb);
                va->setColor(v, (unsigned int)rgb[0] | (unsigned int)rgb[1] << 8 |
                                    (unsigned int)rgb[2] << 16 | 0xFF000000u);
            }
            va->commit();
            return true;
        });
}

// Turns a height image of one byte per pixel into an RGB normal map of the same size. The answer
// is null for an image without pixels or with another pixel size, and when no memory can be had.
qxSmartPointer<Gfx::qxImage> qxBumpMapShader::createNormalImage(Gfx::qxImage* image, float strength)
{
    if (!image || !image->hasPixels() || Gfx::qxImage::getBytesPerPixel(image->getPixelFormat()) != 1)
        return nullptr;
    const int w = image->getWidth();
    const int h = image->getHeight();
    auto normal = qxNewPooledObject<Gfx::qxImage>(image->getMemoryPool());
    if (!normal || normal->allocateImageMemory(w, h, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8) != kSuccess)
        return nullptr;
    // A larger strength shrinks z, which tilts the normals further. Strength 0 passes a zero on,
    // and bumpmap_to_normalmap then replaces the whole scale by its default.
    float scale[3] = {1, 1, strength != 0 ? 1 / strength : 0};
    bumpmap_to_normalmap(image->getPixels(), w, h, normal->getPixels(), scale);
    return normal;
}

namespace
{
// A texture on image taking its filters, wrap modes and mipmap mode from `like` when given.
qxSmartPointer<qxTextureAttr> bumpTextureOn(Gfx::qxImage* image, qxTextureAttr* like, qxMemoryPool* pool)
{
    auto texture = qxNewPooledObject<qxTextureAttr>(pool);
    if (!texture)
        return texture;
    texture->setImage(image, 0);
    texture->setMagnificationFilter(like ? Gfx::QX_GFX_TEXTURE_FILTER(like->_magFilter)
                                         : Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->setMinificationFilter(like ? Gfx::QX_GFX_TEXTURE_FILTER(like->_minFilter)
                                        : Gfx::QX_GFX_TEXTURE_FILTER_NEAREST);
    texture->setWrapS(like ? Gfx::QX_GFX_TEXTURE_WRAP(like->_wrapS) : Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    texture->setWrapT(like ? Gfx::QX_GFX_TEXTURE_WRAP(like->_wrapT) : Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
    if (like)
        texture->_mipmapMode = like->_mipmapMode;
    return texture;
}

// The unit is part of the bind, so using one texture on two units takes two binds.
qxSmartPointer<qxTextureBindAttr> bumpBindOf(qxTextureAttr* texture, short unit, qxMemoryPool* pool)
{
    auto bind = qxNewPooledObject<qxTextureBindAttr>(pool);
    if (bind)
    {
        bind->setTexture(texture);
        bind->setUnitID(unit);
    }
    return bind;
}
} // namespace

// Made once and reused while _normalTexture is set; a rebuild needs that reference cleared first,
// as setDiffuseMaterial does for the material texture.
void qxBumpMapShader::createNormalTexture()
{
    if (_normalTexture)
        return;
    qxSmartPointer<Gfx::qxImage> image = createNormalImage(_bumpTexImage, _strength);
    if (!image)
        return;
    // Takes the bump texture's filters and wrap modes, so the normal map is sampled and repeated
    // in the same way as the heights.
    auto texture = bumpTextureOn(image.get(), _bumpTex ? _bumpTex->getTexture() : nullptr, getMemoryPool());
    Utils::qxSetReference(this, k_normalTexture, bumpBindOf(texture.get(), 0, getMemoryPool()).get());
}

// Makes a one-pixel texture of the diffuse colour, so that untextured geometry can go through the
// same textured pass; (1, 0.5, 0) is stored as 255, 127, 0.
void qxBumpMapShader::createMaterialTexture()
{
    if (_materialTex)
        return;
    auto image = qxNewPooledObject<Gfx::qxImage>(getMemoryPool());
    if (!image)
        return;
    auto byte = [](float f) { return (unsigned char)(f <= 0 ? 0 : f >= 1 ? 255 : (int)(f * 255)); };
    const unsigned char pixel[3] = {byte(_diffuseMaterial.x), byte(_diffuseMaterial.y),
                                    byte(_diffuseMaterial.z)};
    image->loadBuffer(pixel, Gfx::QX_GFX_TEXTURE_FORMAT_R8G8B8, 1, 1);
    auto texture = bumpTextureOn(image.get(), nullptr, getMemoryPool());
    Utils::qxSetReference(this, k_materialTex, bumpBindOf(texture.get(), 0, getMemoryPool()).get());
}

void qxBumpMapShader::createInverseTexture()
{
    // Also keeps the halving at the end from running again on heights that have been halved
    // already.
    if (_invBumpTex || !_bumpTexImage || !_bumpTexImage->hasPixels())
        return;
    auto copy = qxNewPooledObject<Gfx::qxImage>(getMemoryPool());
    if (!copy || copy->initFrom(_bumpTexImage, true) != kSuccess)
        return;
    const unsigned long long size = copy->getImageSize();
    unsigned char* bytes = copy->getPixels();
    for (unsigned long long i = 0; i < size; ++i)
        bytes[i] = (unsigned char)((128 - (int)bytes[i]) / 2);
    copy->_format = Gfx::QX_GFX_TEXTURE_FORMAT_L8;
    auto texture = bumpTextureOn(copy.get(), _bumpTex ? _bumpTex->getTexture() : nullptr, getMemoryPool());
    Utils::qxSetReference(this, k_invBumpTex, bumpBindOf(texture.get(), 0, getMemoryPool()).get());
    // The original is halved after the copy has been worked out, because the copy's formula starts
    // from the full heights.
    unsigned char* height = _bumpTexImage->getPixels();
    for (unsigned long long i = 0; i < _bumpTexImage->getImageSize(); ++i)
        height[i] = (unsigned char)(height[i] >> 1);
}

// Traverses the subtree once per entry of passes, in order, since later passes blend over what
// earlier ones drew. ordinary, when given, is indexed alongside and needs an entry for each pass,
// if only an empty one.
void qxBumpMapShader::runPasses(qxCommonTraversal* traversal, const std::vector<qxAttrSequence>& passes,
                                const std::vector<qxAttrSequence>* ordinary)
{
    qxSorter* sorter = traversal->getSorter();
    sorter->beginCompoundRenderPackage(false, false);
    // The light is already in the vertex colours, so the renderer's own lighting has to stay off
    // in each pass.
    qxPushOverrides(traversal, {g_bump._lightingOff, g_bump._alphaOff});
    for (size_t p = 0; p < passes.size(); ++p)
    {
        qxPushOverrides(traversal, passes[p]);
        if (ordinary)
            qxPushAttrs(traversal, (*ordinary)[p]);
        qxTraverseGroup(traversal, this);
        // States come off in the reverse of the order they went on.
        if (ordinary)
            qxPopAttrs(traversal, (*ordinary)[p]);
        qxPopOverrides(traversal, passes[p]);
    }
    qxPopOverrides(traversal, {g_bump._lightingOff, g_bump._alphaOff});
    sorter->endCompoundRenderPackage();
}

// The first pass draws the relief alone, normal map against light vector; the second lays the
// surface's texture over it.
void qxBumpMapShader::shadeDotProduct(qxCommonTraversal* traversal)
{
    // The textures have to exist before the pass lists below are filled, since those take the
    // references as they are at that moment.
    createNormalTexture();
    createMaterialTexture();
    computeColorForDot3(traversal);
    // Looks at what is bound above the shader: with a texture there, the second pass uses it,
    // otherwise the one-pixel material texture steps in.
    const bool untextured =
        !traversal->getAttrStackManager()->getTop(qxTextureBindAttr::getClassTypeSafe(), 0);
    // The second blend gives twice the product of both passes: where the relief is 0.5 the texture
    // keeps its colour, at 0.75 it is half as bright again, at 0 it turns black.
    const std::vector<qxAttrSequence> passes = {
        {g_bump._blendDisable0, g_bump._textureEnable0, _normalTexture, g_bump._textureFunctionDotProduct0,
         _bumpTextureCoordSource},
        {g_bump._blendColorColor0, g_bump._textureFunctionReplace0, g_bump._blendEnable0}};
    // The first entry is empty to keep the list in step with passes. The material texture is
    // pushed as an ordinary attribute and not as an override, which leaves textures set inside the
    // subtree free to replace it.
    const std::vector<qxAttrSequence> ordinary = {
        {}, {untextured ? g_bump._textureEnable0 : nullptr, untextured ? _materialTex : nullptr}};
    runPasses(traversal, passes, &ordinary);
}

// Needs two texture units, so that a single pass can read the bump map at the plain and at the
// shifted coordinates. A device with one unit is sent to shadeDefault, which spends an extra pass
// on it.
void qxBumpMapShader::shadeDxOgl(qxCommonTraversal* traversal)
{
    if (traversal->_capabilityManager &&
        traversal->_capabilityManager->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_TEXTURE_UNITS) <= 1)
    {
        shadeDefault(traversal);
        return;
    }
    computeReservedTextureCoord(traversal);
    // The same texture as _bumpTex, bound a second time for unit 1 and kept for later calls.
    if (!_bumpTex1)
        Utils::qxSetReference(this, k_bumpTex1, bumpBindOf(_bumpTex->getTexture(), 1, getMemoryPool()).get());
    _shiftedTextureCoordSource->setUnitID(1);
    // The vertex colours enter in the first pass here, where unit 0 adds the height to them; the
    // second pass replaces them by the surface's texture and blends that over the relief.
    const std::vector<qxAttrSequence> passes = {
        {g_bump._blendDisable0, g_bump._textureEnable0, _bumpTex, g_bump._textureFunctionAdd0,
         _bumpTextureCoordSource, g_bump._textureEnable1, _bumpTex1, g_bump._textureFunctionSubtract1,
         _shiftedTextureCoordSource},
        {g_bump._blendColorColor0, g_bump._textureFunctionReplace0, g_bump._blendEnable0}};
    runPasses(traversal, passes, nullptr);
}

// The emboss for one texture unit: the heights, then the shifted heights blended onto them, then
// the surface itself.
void qxBumpMapShader::shadeDefault(qxCommonTraversal* traversal)
{
    computeReservedTextureCoord(traversal);
    // The first two passes replace the vertex colour by the height, so the computed light enters
    // in the last one, whose modulate function multiplies it with the surface's texture.
    const std::vector<qxAttrSequence> passes = {
        {g_bump._textureEnable0, _bumpTex, _bumpTextureCoordSource, g_bump._textureFunctionReplace0},
        {_bumpTex, _shiftedTextureCoordSource, g_bump._textureEnable0, g_bump._blendOneOneSubtract0,
         g_bump._blendEnable0, g_bump._textureFunctionReplace0},
        {g_bump._blendColorColor0, g_bump._textureFunctionModulate0, g_bump._blendEnable0}};
    runPasses(traversal, passes, nullptr);
}

// Like shadeDefault, but the second pass adds a prepared inverse of the heights. For equal heights
// the two cancel to a constant: 100 is stored as 50 and its inverse as 14, together 64.
void qxBumpMapShader::shadeInverseBump(qxCommonTraversal* traversal)
{
    computeReservedTextureCoord(traversal);
    // Has to come before the pass list is filled, which takes _invBumpTex as it is then.
    createInverseTexture();
    const std::vector<qxAttrSequence> passes = {
        {g_bump._textureEnable0, _bumpTex, _bumpTextureCoordSource, g_bump._textureFunctionReplace0},
        {_invBumpTex, _shiftedTextureCoordSource, g_bump._textureEnable0, g_bump._blendOneOne0,
         g_bump._blendEnable0, g_bump._textureFunctionReplace0},
        {g_bump._blendColorColor0, g_bump._textureFunctionModulate0, g_bump._blendEnable0}};
    runPasses(traversal, passes, nullptr);
}

// ---- plain functions

void range_compress(const qxVec3f& v, unsigned char out[3])
{
    const float c[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i)
    {
        // Maps -1 to 0, 0 to 127 and 1 to 255, cutting off the fraction; values beyond that range
        // are clamped.
        const float t = (c[i] + 1) * 127.5f;
        out[i] = t > 255 ? 255 : t <= 0 ? 0 : (unsigned char)t;
    }
}

// Multiplies component by component and changes a itself; the returned reference is a, not a copy.
qxVec3f& modulate(qxVec3f& a, const qxVec3f& b)
{
    a.x *= b.x;
    a.y *= b.y;
    a.z *= b.z;
    return a;
}

// Compares sizes without sign. Equal components go to the later axis: (1, 1, 0) gives 1 and (1, 1,
// 1) gives 2.
int dominantAxis(const qxVec3f& v)
{
    const float x = std::fabs(v.x);
    const float y = std::fabs(v.y);
    const float z = std::fabs(v.z);
    if (x > y)
        return x > z ? 0 : 2;
    return y > z ? 1 : 2;
}

// Writes three bytes per pixel, so rgb needs room for w * h * 3 bytes. The inner pixels are
// computed first and the border is then copied from them.
void bumpmap_to_normalmap(const unsigned char* height, int w, int h, unsigned char* rgb, float* scale3)
{
    if (!height || !rgb || !scale3 || w <= 0 || h <= 0)
        return;
    // A zero in any component asks for the default, which evens out the image's proportions: 128
    // by 64 gives (2, 1, 1), 64 by 128 gives (1, 2, 1). It is written back, so the caller sees the
    // scale that was used.
    if (scale3[0] == 0 || scale3[1] == 0 || scale3[2] == 0)
    {
        const float r = (float)w / (float)h;
        scale3[0] = r < 1 ? 1 : r;
        scale3[1] = r < 1 ? 1 / r : 1;
        scale3[2] = 1;
    }
    const qxVec3f scale(scale3[0], scale3[1], scale3[2]);
    auto at = [&](int x, int y) { return (float)height[(size_t)y * (size_t)w + (size_t)x]; };
    auto out = [&](int x, int y) { return rgb + ((size_t)y * (size_t)w + (size_t)x) * 3; };
    // The slope needs a neighbour on both sides, so the outermost rows and columns are left out
    // here.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
        {
            const float dx = (at(x + 1, y) - at(x - 1, y)) / 255.0f;
            const float dy = (at(x, y + 1) - at(x, y - 1)) / 255.0f;
            // The normal leans away from rising heights. Flat ground gives (0, 0, 1) and the bytes
            // 127, 127, 255; with scale 1, a full rise in x gives (-2, 0, 4) and the bytes 70,
            // 127, 241.
            qxVec3f n(-2 * dx, -2 * dy, 4);
            modulate(n, scale);
            // Has to follow the scaling, which changes the length.
            n.normalize();
            range_compress(n, out(x, y));
        }
    auto copy = [&](int toX, int toY, int fromX, int fromY)
    {
        unsigned char* d = out(toX, toY);
        const unsigned char* s = out(fromX, fromY);
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    };
    // The border repeats its inner neighbour; a map too small to have one keeps what it has.
    if (h >= 2)
        for (int x = 1; x <= w - 2; ++x)
        {
            copy(x, 0, x, 1);
            copy(x, h - 1, x, h - 2);
        }
    // Runs after the top and bottom rows and covers the full height, so the corners are filled as
    // well: (0, 0) takes (1, 0), which was itself copied from (1, 1).
    if (w >= 2)
        for (int y = 0; y < h; ++y)
        {
            copy(0, y, 1, y);
            copy(w - 1, y, w - 2, y);
        }
}

// shade traverses the subtree itself, once to collect and then once per pass.
QX_TRAVERSAL_RETURN qxCommonTraverseBumpMapShader(qxTraversal* traversal, qxObject* node)
{
    static_cast<qxBumpMapShader*>(node)->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

// Flags the shader and stops, so the subtree is not visited by the compile traversal: shade needs
// the live nodes, whose vertex arrays it rewrites and which it draws several times.
QX_TRAVERSAL_RETURN qxCompileTraverseBumpMapShader(qxTraversal* traversal, qxObject*)
{
    static_cast<qxCompileTraversal*>(traversal)->_containsShader = true;
    return QX_TRAVERSAL_STOP;
}

} // namespace Qon::Sg
