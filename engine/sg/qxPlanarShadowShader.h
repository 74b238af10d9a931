// Planar shadows: geometry flattened onto a plane along the light and drawn in a flat colour. The
// attribute-set node draws its children once per enabled light with the flattening folded into the
// projection; the processor computes the same matrix for an interpreted shader's matrix attribute.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxShader.h"

namespace Qon::Attrs
{
class qxColorAttr;
class qxLightAttr;
class qxLightList;
class qxModelViewMatrixAttr;
class qxModelViewMatrixAttrList;
class qxProjectionMatrixAttr;
class qxStencilStateAttr;
} // namespace Qon::Attrs
namespace Qon::Math
{
class qxVolume;
}

namespace Qon::Sg
{

class qxGeometry;
class qxGeometryList;

// The matrix that flattens points (row vectors) onto plane P along the light L: positional
// (position, 1) or directional (-direction, 0).
Math::qxMatrix44f qxPlanarShadowMatrix(const Math::qxVec4f& L, const Math::qxVec4f& P);

class qxPlanarShadowShader : public qxAttrSet
{
    QX_DECLARE_SG_CLASS(qxPlanarShadowShader)
public:
    qxPlanarShadowShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void reset() override;

    virtual void appendGeometry(qxGeometry* geometry, Attrs::qxModelViewMatrixAttr* matrix,
                                Attrs::qxAttr* attr);

    void addLight(Attrs::qxLightAttr* light);
    // The plane through x·n with normal n.
    void setShadowPlane(const Math::qxVec3f& n, float x);
    void computeProjectionMatrices();
    void shade(qxCommonTraversal* traversal);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_lights = nullptr;
    static inline Core::qxMetaField* k_mvmList = nullptr;
    static inline Core::qxMetaField* k_shadowPlane = nullptr;
    static inline Core::qxMetaField* k_shadowColor = nullptr;
    static inline Core::qxMetaField* k_shadowUseBlend = nullptr;
    static inline Core::qxMetaField* k_shadowUseStencil = nullptr;
    static inline Core::qxMetaField* k_mats = nullptr;
    static inline Core::qxMetaField* k_geoms = nullptr;
    static inline Core::qxMetaField* k_blendmats = nullptr;
    static inline Core::qxMetaField* k_savedBounds = nullptr;
    static inline Core::qxMetaField* k_unused = nullptr;
    static inline Core::qxMetaField* k_shadowColorAttr = nullptr;
    static inline Core::qxMetaField* k_stencilState = nullptr;

    Attrs::qxLightList* _lights;
    Attrs::qxModelViewMatrixAttrList* _mvmList;
    Math::qxVec4f _shadowPlane;
    Math::qxVec4f _shadowColor;
    bool _shadowUseBlend;
    bool _shadowUseStencil;
    Attrs::qxModelViewMatrixAttrList* _mats;
    qxGeometryList* _geoms;
    Attrs::qxAttrList* _blendmats;
    Math::qxVolume* _savedBounds;
    Math::qxVolume* _unused;
    Attrs::qxColorAttr* _shadowColorAttr;
    Attrs::qxStencilStateAttr* _stencilState;
};

class qxPlanarShadowProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxPlanarShadowProcessor)
public:
    qxPlanarShadowProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
    void update(qxSimpleShader* shader, qxCommonTraversal* traversal) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_modelViewMatrix = nullptr;
    static inline Core::qxMetaField* k_projectionMatrix = nullptr;
    static inline Core::qxMetaField* k_shadowPlane = nullptr;
    static inline Core::qxMetaField* k_lightPosition = nullptr;
    static inline Core::qxMetaField* k_lightDirection = nullptr;
    static inline Core::qxMetaField* k_isPerspective = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;

    Attrs::qxModelViewMatrixAttr* _modelViewMatrix;
    Attrs::qxProjectionMatrixAttr* _projectionMatrix;
    Math::qxVec4f _shadowPlane;
    Math::qxVec3f _lightPosition;
    Math::qxVec3f _lightDirection;
    bool _isPerspective;
    Attrs::qxLightAttr* _light;
};

QX_TRAVERSAL_RETURN qxCommonTraversePlanarShadowShader(qxTraversal* traversal, Core::qxObject* node);
// The frustum-culling traversal draws the shadow without testing the node's bounds.
QX_TRAVERSAL_RETURN qxFrustCullPlanarShadowShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraversePlanarShadowShader(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
