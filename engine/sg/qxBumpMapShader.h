// A group drawn with bump relief from an 8-bit height map. Each frame it collects the geometry
// below it, computes per vertex either shifted texture coordinates and a lighting colour
// (embossing) or a tangent-space light vector packed into the colour (dot-product bump mapping),
// and draws the subtree two or three times under overriding states. The technique follows what
// the context can do.
#pragma once

#include <functional>
#include <vector>

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxAttr;
class qxLightList;
class qxModelViewMatrixAttr;
class qxModelViewMatrixAttrList;
class qxTextureBindAttr;
class qxTextureCoordSourceAttr;
} // namespace Qon::Attrs
namespace Qon::Core
{
class qxFloatList;
}
namespace Qon::Gfx
{
class qxCapabilityManager;
class qxImage;
class qxVertexArray;
} // namespace Qon::Gfx
namespace Qon::Math
{
class qxVec3fList;
}

namespace Qon::Sg
{

class qxBitMask;
class qxCommonTraversal;
class qxGeometry;
class qxGeometryList;
class qxTransformSource;

class qxBumpMapShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxBumpMapShader)
public:
    enum Technique
    {
        kDotProduct = 0,       // normal map, two passes
        kTwoTextureEmboss = 1, // shadeDxOgl, two passes
        kOneTextureEmboss = 2  // shadeDefault, three passes
    };

    qxBumpMapShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void reset() override;

    virtual void setBumpTexture(Attrs::qxTextureBindAttr* bind);
    virtual void setBumpTextureCoordIndex(int index);
    virtual void setReservedTextureCoordIndex(int index);
    virtual void setInverseBumpTexture(Attrs::qxTextureBindAttr* bind);
    virtual void appendGeometry(qxGeometry* geometry, Attrs::qxModelViewMatrixAttr* matrix);

    void setDiffuseMaterial(const Math::qxVec3f& colour);
    // Above 8 is ignored.
    void setLightCount(int n);
    int getLightCount() const;
    // Lights 0 to 7; others are ignored (and off).
    void setLightState(int i, bool on);
    bool getLightState(int i) const;
    unsigned char getLightStates() const { return _lightMask; }
    bool isValid();

    // The technique a context with these capabilities gets.
    static Technique chooseTechnique(Gfx::qxCapabilityManager* capabilities);

    void shade(qxCommonTraversal* traversal);
    void shadeDefault(qxCommonTraversal* traversal);
    void shadeDxOgl(qxCommonTraversal* traversal);
    void shadeDotProduct(qxCommonTraversal* traversal);
    void shadeInverseBump(qxCommonTraversal* traversal);
    void updateLight(qxCommonTraversal* traversal);
    void collectGeometries(qxCommonTraversal* traversal);
    void computeReservedTextureCoord(qxCommonTraversal* traversal);
    void computeColorForDot3(qxCommonTraversal* traversal);

    // A new reference-counted image of the height image's size holding its normal map; null for a
    // null image or one without pixels.
    static qxSmartPointer<Gfx::qxImage> createNormalImage(Gfx::qxImage* image, float strength);
    void createNormalTexture();
    void createMaterialTexture();
    void createInverseTexture();

    // One light's share at a vertex of the embossing: the texture-coordinate shift added to uv and
    // the lit colour added to colour (each channel at most 1). False when the light faces away.
    static bool embossLight(const Math::qxVec3f& light, const Math::qxVec3f& normal,
                            const Math::qxVec3f& tangent, const Math::qxVec3f& binormal, float shiftScale,
                            float intensity, const Math::qxVec4f& base, Math::qxVec2f& uv,
                            Math::qxVec4f& colour);
    // The tangent-space light of the dot-product technique before its packing: the lights taking
    // part (mask bit k for light k), weighted by intensity and angle when there are several, and
    // divided by the summed intensity when that is above 1.
    static Math::qxVec3f dot3LightVector(const Math::qxVec3f* lights, const float* intensities, int count,
                                         unsigned int mask, const Math::qxVec3f& normal);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bumpTex = nullptr;
    static inline Core::qxMetaField* k_invBumpTex = nullptr;
    static inline Core::qxMetaField* k_mats = nullptr;
    static inline Core::qxMetaField* k_geoms = nullptr;
    static inline Core::qxMetaField* k_bumpTexCoordIndex = nullptr;
    static inline Core::qxMetaField* k_reservedTexCoordIndex = nullptr;
    static inline Core::qxMetaField* k_lightPositions = nullptr;
    static inline Core::qxMetaField* k_lightIntensities = nullptr;
    static inline Core::qxMetaField* k_lightMask = nullptr;
    static inline Core::qxMetaField* k_strength = nullptr;
    static inline Core::qxMetaField* k_ambient = nullptr;
    static inline Core::qxMetaField* k_diffuse = nullptr;
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_ts = nullptr;
    static inline Core::qxMetaField* k_lights = nullptr;
    static inline Core::qxMetaField* k_diffuseMaterial = nullptr;
    static inline Core::qxMetaField* k_bumpTexImage = nullptr;
    static inline Core::qxMetaField* k_bumpTex1 = nullptr;
    static inline Core::qxMetaField* k_unused = nullptr;
    static inline Core::qxMetaField* k_materialTex = nullptr;
    static inline Core::qxMetaField* k_bumpTextureCoordSource = nullptr;
    static inline Core::qxMetaField* k_shiftedTextureCoordSource = nullptr;
    static inline Core::qxMetaField* k_geomHasTexture = nullptr;
    static inline Core::qxMetaField* k_bumpTex2 = nullptr;
    static inline Core::qxMetaField* k_normalTexture = nullptr;

    Attrs::qxTextureBindAttr* _bumpTex;    // its texture's first image is the height image
    Attrs::qxTextureBindAttr* _invBumpTex; // inverted height map of the inverse emboss
    Attrs::qxModelViewMatrixAttrList* _mats;
    qxGeometryList* _geoms;
    int _bumpTexCoordIndex;
    int _reservedTexCoordIndex; // overwritten with the shifted coordinates
    Math::qxVec3fList* _lightPositions;
    Core::qxFloatList* _lightIntensities;
    unsigned char _lightMask; // bit i: light i takes part
    float _strength;
    unsigned char _ambient; // grey level
    float _diffuse;
    Math::qxMatrix44f _m;   // transform of the light positions
    qxTransformSource* _ts; // takes the place of _m when set
    Attrs::qxLightList* _lights;
    Math::qxVec3f _diffuseMaterial;
    Gfx::qxImage* _bumpTexImage; // one byte per pixel
    Attrs::qxTextureBindAttr* _bumpTex1;
    Attrs::qxTextureBindAttr* _unused;
    Attrs::qxTextureBindAttr* _materialTex;
    Attrs::qxTextureCoordSourceAttr* _bumpTextureCoordSource;
    Attrs::qxTextureCoordSourceAttr* _shiftedTextureCoordSource;
    qxBitMask* _geomHasTexture; // bit i: collected geometry i had a texture bound
    Attrs::qxTextureBindAttr* _bumpTex2;
    Attrs::qxTextureBindAttr* _normalTexture;

private:
    // One light's vector at a point: toward a positional light, or against a directional one.
    struct Light
    {
        Math::qxVec3f vector;
        bool positional;
        float intensity;
    };
    int gatherLights(qxCommonTraversal* traversal, bool transformPositions, Light* out) const;
    // Runs f on the vertex arrays of the collected geometry in order, with each geometry's model
    // and normal matrices, until f answers false.
    void eachCollectedArray(
        qxCommonTraversal* traversal,
        const std::function<bool(int geometry, Gfx::qxVertexArray* vertices, const Math::qxMatrix44f& model,
                                 const Math::qxMatrix44f& normal)>& f);
    // Runs the passes inside one compound package with lighting and alpha test off.
    void runPasses(qxCommonTraversal* traversal, const std::vector<std::vector<Attrs::qxAttr*>>& passes,
                   const std::vector<std::vector<Attrs::qxAttr*>>* ordinary);
};

// The normal map of a height map (w x h bytes) into rgb (three bytes per pixel); a zero scale
// component is replaced by the map's aspect.
void bumpmap_to_normalmap(const unsigned char* height, int width, int heightCount, unsigned char* rgb,
                          float* scale3);
// Each component from [-1, 1] to a byte.
void range_compress(const Math::qxVec3f& v, unsigned char out[3]);
Math::qxVec3f& modulate(Math::qxVec3f& a, const Math::qxVec3f& b);
// 0, 1 or 2; a tie goes to the later axis.
int dominantAxis(const Math::qxVec3f& v);

// The shader whose geometry is being collected.
extern qxBumpMapShader* g_bms_;

QX_TRAVERSAL_RETURN qxCommonTraverseBumpMapShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseBumpMapShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseGeometryForBumpMapShader(qxTraversal* traversal,
                                                             Core::qxObject* geometry);

} // namespace Qon::Sg
