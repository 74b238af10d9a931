// Cel shading from two one-dimensional ramps: a shade ramp looked up by the cosine between normal
// and light, an outline ramp by the cosine between normal and eye. The group node computes both
// coordinates per vertex each frame; the processor fills a texture matrix that turns generated
// eye-space normals into the same lookups.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxShader.h"

namespace Qon::Attrs
{
class qxLightAttr;
class qxModelViewMatrixAttr;
class qxModelViewMatrixAttrList;
class qxTextureAttr;
class qxTextureBindAttr;
class qxTextureCoordSourceAttr;
class qxTextureMatrixAttr;
} // namespace Qon::Attrs
namespace Qon::Core
{
class qxMetaObjectList;
}

namespace Qon::Sg
{

class qxGeometry;
class qxGeometryList;
class qxTransformSource;
class qxTraversalFunctionList;

class qxCartoonShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxCartoonShader)
public:
    qxCartoonShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void reset() override;

    virtual void setOutlineTexture(Attrs::qxTextureBindAttr* bind);
    virtual void setShadeTexture(Attrs::qxTextureBindAttr* bind);
    virtual void setOutlineTextureCoordIndex(int i);
    virtual void setShadeTextureCoordIndex(int i);
    virtual void appendGeometry(qxGeometry* geometry, Attrs::qxModelViewMatrixAttr* matrix);

    void updateLight();
    void computeShading(qxCommonTraversal* traversal);
    void shade(qxCommonTraversal* traversal);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_oTex = nullptr;
    static inline Core::qxMetaField* k_sTex = nullptr;
    static inline Core::qxMetaField* k_mats = nullptr;
    static inline Core::qxMetaField* k_geoms = nullptr;
    static inline Core::qxMetaField* k_oTexCoordIndex = nullptr;
    static inline Core::qxMetaField* k_sTexCoordIndex = nullptr;
    static inline Core::qxMetaField* k_lightPosition = nullptr;
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_ts = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_savedTraversalFunctions = nullptr;
    static inline Core::qxMetaField* k_geometryMetaObjects = nullptr;
    static inline Core::qxMetaField* k_tcs0 = nullptr;
    static inline Core::qxMetaField* k_tcs1 = nullptr;

    Attrs::qxTextureBindAttr* _oTex;
    Attrs::qxTextureBindAttr* _sTex;
    Attrs::qxModelViewMatrixAttrList* _mats;
    qxGeometryList* _geoms;
    int _oTexCoordIndex;
    int _sTexCoordIndex;
    Math::qxVec4f _lightPosition;
    Math::qxMatrix44f _m;
    qxTransformSource* _ts;
    Attrs::qxLightAttr* _light;
    qxTraversalFunctionList* _savedTraversalFunctions;
    Core::qxMetaObjectList* _geometryMetaObjects;
    Attrs::qxTextureCoordSourceAttr* _tcs0;
    Attrs::qxTextureCoordSourceAttr* _tcs1;
};

class qxCartoonShaderProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxCartoonShaderProcessor)
public:
    qxCartoonShaderProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
    // Without a texture matrix to write there is nothing to do.
    void update(qxSimpleShader* shader, qxCommonTraversal* traversal) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_cartoonTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_cartoonTexture = nullptr;
    static inline Core::qxMetaField* k_lightDirection = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_eyeDirection = nullptr;

    Attrs::qxTextureMatrixAttr* _cartoonTextureMatrix;
    Attrs::qxTextureAttr* _cartoonTexture;
    Math::qxVec3f _lightDirection;
    Attrs::qxLightAttr* _light;
    Math::qxVec3f _eyeDirection;
};

QX_TRAVERSAL_RETURN qxCommonTraverseCartoonShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseCartoonShader(qxTraversal* traversal, Core::qxObject* node);
// Collects the geometry into the cartoon shader being drawn instead of drawing it.
QX_TRAVERSAL_RETURN qxCommonTraverseGeometryForCartoonShader(qxTraversal* traversal,
                                                             Core::qxObject* geometry);

} // namespace Qon::Sg
