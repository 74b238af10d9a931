// A group drawn with a reflected environment: a cube texture applied as a sphere map (or, in the
// OpenGL class that stands in for this one, as a true cube map), optionally over a diffuse texture
// and weighted by a gloss map. The passes are lists of overrides built when the shader is
// configured. Sphere images are generated here from the six cube faces.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxAttrList;
class qxAttrListList;
class qxBlendStateAttr;
class qxTextureAttr;
class qxTextureBindAttr;
class qxTextureCoordSourceAttr;
class qxTextureCubeAttr;
class qxTextureFunctionAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxCapabilityManager;
class qxImage;
} // namespace Qon::Gfx

namespace Qon::Sg
{

class qxCommonTraversal;

class qxEnvironmentMapShader2 : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxEnvironmentMapShader2)
public:
    qxEnvironmentMapShader2() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void reset() override;
    bool isTransformable() const override;

    virtual void setEnvironmentMapTexture(Attrs::qxTextureCubeAttr* cube);
    virtual void setDiffuseTexture(Attrs::qxTextureBindAttr* bind);
    virtual void setDiffuseTextureCoordIndex(int index);
    virtual void setGlossMapTexture(Attrs::qxTextureAttr* texture);
    virtual void setGlossTextureCoordIndex(int index);
    virtual void setReflectionAmount(float amount);
    virtual void setTransparencyState(bool transparent);
    virtual void shade(qxCommonTraversal* traversal);
    virtual void update(qxCommonTraversal* traversal);
    virtual void setSelfShadowState(bool on);
    virtual bool getSelfShadowState() const;
    virtual void configure(Gfx::qxCapabilityManager* capabilities);
    virtual void initStaticAttrs(Gfx::qxCapabilityManager* capabilities);
    virtual void destroyStaticAttrs();
    virtual void initAttrs(Gfx::qxCapabilityManager* capabilities);
    virtual void destroyAttrs();

    int getPassCount() const;

    // The cube face a direction points into (FACE_NEG_X 0 .. FACE_POS_Z 5), -1 on a tie for the
    // largest component.
    static int GetFaceID(const Math::qxVec3f& v);
    // Copies the face pixel the direction meets into out (the image's bytes per pixel).
    static void GetSpherePixel(const Math::qxVec3f& direction, const Gfx::qxImage* image, int face,
                               unsigned char* out);
    // Fills out (width x height pixels of bytesPerPixel bytes, zero beforehand) with the sphere
    // image of the six faces; a missing face leaves its pixels to its neighbours.
    static void GenerateSphereMapData(int width, int height, int bytesPerPixel, const Gfx::qxImage* face1,
                                      const Gfx::qxImage* face0, const Gfx::qxImage* face3,
                                      const Gfx::qxImage* face2, const Gfx::qxImage* face5,
                                      const Gfx::qxImage* face4, unsigned char* out);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_envMapTexture = nullptr;
    static inline Core::qxMetaField* k_diffuseTextureBind = nullptr;
    static inline Core::qxMetaField* k_diffuseTextureCoordIndex = nullptr;
    static inline Core::qxMetaField* k_reflectionAmount = nullptr;
    static inline Core::qxMetaField* k_isTransparent = nullptr;
    static inline Core::qxMetaField* k_glossMapTexture = nullptr;
    static inline Core::qxMetaField* k_glossTextureCoordIndex = nullptr;
    static inline Core::qxMetaField* k_configured = nullptr;
    static inline Core::qxMetaField* k_attrPushLists = nullptr;
    static inline Core::qxMetaField* k_attrPopLists = nullptr;
    static inline Core::qxMetaField* k_useRenderPackage = nullptr;
    static inline Core::qxMetaField* k_discardUnusedImages = nullptr;
    static inline Core::qxMetaField* k_envMapTextureBind = nullptr;
    static inline Core::qxMetaField* k_envMapCoordSource = nullptr;
    static inline Core::qxMetaField* k_envMapTextureFunc = nullptr;
    static inline Core::qxMetaField* k_diffuseCoordSource = nullptr;
    static inline Core::qxMetaField* k_diffuseTextureFunc = nullptr;
    static inline Core::qxMetaField* k_diffuseBlendState = nullptr;
    static inline Core::qxMetaField* k_glossMapTextureBind = nullptr;
    static inline Core::qxMetaField* k_glossMapCoordSource = nullptr;
    static inline Core::qxMetaField* k_glossMapTextureFunc = nullptr;

    Attrs::qxTextureCubeAttr* _envMapTexture;
    Attrs::qxTextureBindAttr* _diffuseTextureBind;
    int _diffuseTextureCoordIndex;
    float _reflectionAmount; // 0 to 1
    bool _isTransparent;
    Attrs::qxTextureAttr* _glossMapTexture;
    int _glossTextureCoordIndex;
    bool _configured;
    Attrs::qxAttrListList* _attrPushLists;
    Attrs::qxAttrListList* _attrPopLists; // popped from the end
    bool _useRenderPackage;
    bool _discardUnusedImages;
    Attrs::qxTextureBindAttr* _envMapTextureBind;
    Attrs::qxTextureCoordSourceAttr* _envMapCoordSource;
    Attrs::qxTextureFunctionAttr* _envMapTextureFunc;
    Attrs::qxTextureCoordSourceAttr* _diffuseCoordSource;
    Attrs::qxTextureFunctionAttr* _diffuseTextureFunc;
    Attrs::qxBlendStateAttr* _diffuseBlendState;
    Attrs::qxTextureBindAttr* _glossMapTextureBind;
    Attrs::qxTextureCoordSourceAttr* _glossMapCoordSource;
    Attrs::qxTextureFunctionAttr* _glossMapTextureFunc;

protected:
    // Appends one pass; push and pop may be the same list.
    void appendPass(Attrs::qxAttrList* push, Attrs::qxAttrList* pop);
};

QX_DECLARE_SG_OBJECT_LIST(qxEnvironmentMapShader2List, Core::qxTObjectList, qxEnvironmentMapShader2)

// Generates the cube attribute's sphere image from its six faces; does nothing when one is
// missing.
void qxCreateSphereMap(Attrs::qxTextureCubeAttr* cube);

QX_TRAVERSAL_RETURN qxCommonTraverseEnvironmentMapShader2(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseEnvironmentMapShader2(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
