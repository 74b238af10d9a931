// A group carrying the configuration of a light-space depth-map shadow for its children, the
// receivers. On this platform drawing draws the receivers only; the set-up operations of the
// technique are kept with the fields.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxAttr;
class qxColorAttr;
class qxCopyRenderDestinationAttr;
class qxCullFaceAttr;
class qxLightAttr;
class qxModelViewMatrixAttr;
class qxProjectionMatrixAttr;
class qxRenderDestinationAttr;
class qxSetRenderDestinationAttr;
class qxTexGenMatrixAttr;
class qxTextureAttr;
class qxTextureBindAttr;
class qxTextureMatrixAttr;
class qxVectorConstantAttr;
class qxViewportAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxImage;
}

namespace Qon::Sg
{

class qxCommonTraversal;
class qxTraversalFunctionList;

// Depth bits and image format per entry of _depthIndex.
extern const int depthBitCount[3];
extern const int depthImageFormat[3];

class qxSelfShadowShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxSelfShadowShader)
public:
    qxSelfShadowShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void userAllocateFields(bool fromFile) override;
    // Receivers listed in the older form of the files become children.
    void postFileRead() override;
    void reset() override;

    void shade(qxCommonTraversal* traversal);
    void dispatchReceivers(qxCommonTraversal* traversal);

    void setShadowColor(const Math::qxVec4f& color);
    void getShadowColor(Math::qxVec4f& color) const { color = _shadowColor; }
    void setShadowTextureWidth(int w) { _shadowTexW = w; }
    void setShadowTextureHeight(int h) { _shadowTexH = h; }
    void setDepthByteCount(int n) { _depthIndex = n - 1; }
    int getDepthByteCount() const { return _depthIndex + 1; }
    Attrs::qxCullFaceAttr* getCullFaceAttr() const;
    Attrs::qxAttr* getPixelShaderBindAttr() const { return nullptr; }
    Attrs::qxTextureBindAttr* createRampTex8() { return nullptr; }
    Attrs::qxTextureBindAttr* createRampTex16() { return nullptr; }
    void shadeRampTexture(qxCommonTraversal*) {}
    void shadeShadowBuffer(qxCommonTraversal*) {}
    void initPlatformAttr() {}

    // The set-up of the depth-map technique; drawing on this platform does not use it.
    void updateMatrices(const Math::qxMatrix44f& inverseView);
    void initStaticAttrs();
    void initAttrs();
    void initTravProc();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_inited = nullptr;
    static inline Core::qxMetaField* k_lightPosition = nullptr;
    static inline Core::qxMetaField* k_lightDirection = nullptr;
    static inline Core::qxMetaField* k_cutoffAngle = nullptr;
    static inline Core::qxMetaField* k_zNear = nullptr;
    static inline Core::qxMetaField* k_zFar = nullptr;
    static inline Core::qxMetaField* k_upVector = nullptr;
    static inline Core::qxMetaField* k_shadowCasters = nullptr;
    static inline Core::qxMetaField* k_shadowReceivers = nullptr;
    static inline Core::qxMetaField* k_lightMVMAttr = nullptr;
    static inline Core::qxMetaField* k_lightProjAttr = nullptr;
    static inline Core::qxMetaField* k_viewToProjectedLightTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_depthTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_zBias = nullptr;
    static inline Core::qxMetaField* k_shadowColor = nullptr;
    static inline Core::qxMetaField* k_shadowTexW = nullptr;
    static inline Core::qxMetaField* k_shadowTexH = nullptr;
    static inline Core::qxMetaField* k_depthIndex = nullptr;
    static inline Core::qxMetaField* k_updateDepthMap = nullptr;
    static inline Core::qxMetaField* k_pShadowTexRD = nullptr;
    static inline Core::qxMetaField* k_pSetShadowTexRD = nullptr;
    static inline Core::qxMetaField* k_pShadowTex = nullptr;
    static inline Core::qxMetaField* k_pShadowTexBind0 = nullptr;
    static inline Core::qxMetaField* k_pShadowTexBind1 = nullptr;
    static inline Core::qxMetaField* k_pShadowTexBind2 = nullptr;
    static inline Core::qxMetaField* k_shadowCopyBack = nullptr;
    static inline Core::qxMetaField* k_shadowCopyBackImage = nullptr;
    static inline Core::qxMetaField* k_shadowViewport = nullptr;
    static inline Core::qxMetaField* k_shadowColorPixelConstant = nullptr;
    static inline Core::qxMetaField* k_rampTexBind1 = nullptr;
    static inline Core::qxMetaField* k_shadowEnvironmentColor = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_depthToAlphaMatrix = nullptr;
    static inline Core::qxMetaField* k_depthToAlphaMatrixBiased = nullptr;
    static inline Core::qxMetaField* k_shadowColorAttr = nullptr;
    static inline Core::qxMetaField* k_useOrthographic = nullptr;
    static inline Core::qxMetaField* k_top = nullptr;
    static inline Core::qxMetaField* k_bottom = nullptr;
    static inline Core::qxMetaField* k_right = nullptr;
    static inline Core::qxMetaField* k_left = nullptr;
    static inline Core::qxMetaField* k_shadowInnerViewport = nullptr;

    // Copies of the common traversal's table for the update and shadow walks.
    static qxTraversalFunctionList* _gUpdateTravProc;
    static qxTraversalFunctionList* _gShadowTravProc;

    bool _inited;
    Math::qxVec3f _lightPosition;
    Math::qxVec3f _lightDirection;
    float _cutoffAngle; // half the light's field of view, degrees
    float _zNear;
    float _zFar;
    Math::qxVec3f _upVector;
    qxNodeList* _shadowCasters;
    qxNodeList* _shadowReceivers; // older form of the receivers; empty after reading
    Attrs::qxModelViewMatrixAttr* _lightMVMAttr;
    Attrs::qxProjectionMatrixAttr* _lightProjAttr;
    Attrs::qxTextureMatrixAttr* _viewToProjectedLightTextureMatrix;
    Attrs::qxTextureMatrixAttr* _depthTextureMatrix;
    float _zBias;
    Math::qxVec4f _shadowColor;
    int _shadowTexW;
    int _shadowTexH;
    int _depthIndex; // depth bytes per texel minus one
    bool _updateDepthMap;
    Attrs::qxRenderDestinationAttr* _pShadowTexRD;
    Attrs::qxSetRenderDestinationAttr* _pSetShadowTexRD;
    Attrs::qxTextureAttr* _pShadowTex;
    Attrs::qxTextureBindAttr* _pShadowTexBind0;
    Attrs::qxTextureBindAttr* _pShadowTexBind1;
    Attrs::qxTextureBindAttr* _pShadowTexBind2;
    Attrs::qxCopyRenderDestinationAttr* _shadowCopyBack;
    Gfx::qxImage* _shadowCopyBackImage;
    Attrs::qxViewportAttr* _shadowViewport;
    Attrs::qxVectorConstantAttr* _shadowColorPixelConstant;
    Attrs::qxTextureBindAttr* _rampTexBind1;
    Attrs::qxAttr* _shadowEnvironmentColor;
    Attrs::qxLightAttr* _light;
    Attrs::qxTexGenMatrixAttr* _depthToAlphaMatrix;
    Attrs::qxTexGenMatrixAttr* _depthToAlphaMatrixBiased;
    Attrs::qxColorAttr* _shadowColorAttr;
    bool _useOrthographic;
    float _top;
    float _bottom;
    float _right;
    float _left;
    Attrs::qxViewportAttr* _shadowInnerViewport;
};

QX_TRAVERSAL_RETURN qxCommonTraverseSelfShadowShader(qxTraversal* traversal, Core::qxObject* node);

// Moves the nodes of a receiver list read from an older file into the group's children and
// clears the field.
void qxAdoptShadowReceivers(qxGroup* group, qxNodeList*& receivers, Core::qxMetaField* field);

// The light's view (look-at from position along direction) and projection (orthographic box or
// a square perspective of twice the cutoff angle), shared by the shadow shaders.
void qxShadowLightMatrices(const Math::qxVec3f& position, const Math::qxVec3f& direction,
                           const Math::qxVec3f& up, bool orthographic, float cutoff, float zNear, float zFar,
                           float left, float right, float bottom, float top, Math::qxMatrix44f& view,
                           Math::qxMatrix44f& projection);

} // namespace Qon::Sg
