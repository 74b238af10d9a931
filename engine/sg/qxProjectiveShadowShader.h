// A group that casts the shadows of a list of caster nodes onto its children, the receivers. Each
// frame the casters are drawn flat from the light into an off-screen shadow map, optionally
// blurred by additive jittered copies into a second texture, and the map is projected onto the
// receivers through camera-space texture coordinates and a view-to-light texture matrix.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
// Forward declarations suffice because this header uses these types through pointers and as the
// argument of a smart pointer return type. Code that dereferences a member or handles a returned
// smart pointer needs the full definition from that attribute's own header.
class qxColorAttr;
class qxCopyRenderDestinationAttr;
class qxGeometryAttr;
class qxLightAttr;
class qxModelViewMatrixAttr;
class qxNonRefCountedAttrList;
class qxProjectionMatrixAttr;
class qxRenderDestinationAttr;
class qxSetRenderDestinationAttr;
class qxTextureAttr;
class qxTextureBindAttr;
class qxTextureMatrixAttr;
class qxTextureUnloadAttr;
class qxViewportAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxImage;
}

namespace Qon::Sg
{

class qxCommonTraversal;
class qxGeometry;

// The shadow map must be finished before any receiver is drawn, since receivers sample it in the
// same frame. The light matrices used for drawing the casters and for building the projected
// texture matrix must also agree, or the shadow slides away from its caster.
class qxProjectiveShadowShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxProjectiveShadowShader)
public:
    qxProjectiveShadowShader() {}

    void userInstantiate(bool fromFile) override;
    // The attribute, geometry and node list members are raw pointers, so destroying the object
    // drops no reference by itself. Whatever this node holds has to be given up explicitly.
    void userRelease() override;
    // Receivers listed in the older form of the files become children.
    void postFileRead() override;
    void reset() override;

    void shade(qxCommonTraversal* traversal);
    void shadeGeneric(qxCommonTraversal* traversal);
    void shadeAlphaBlend(qxCommonTraversal* traversal);
    void shadeCopyBack(qxCommonTraversal* traversal);
    // Depends on the camera as well as the light: with a still light, a moving camera still
    // changes the view-to-light matrix. It therefore has to run for the current view before the
    // receivers are drawn.
    void updateMatrices(const Math::qxMatrix44f& inverseView);
    // Static, with every input passed in, so the result rests on no node state. A camera-space
    // point goes to world space through inverseView, then through lightView and lightProjection;
    // swapping these steps gives a different mapping.
    static void computeViewToProjectedLight(const Math::qxMatrix44f& inverseView,
                                            const Math::qxMatrix44f& lightView,
                                            const Math::qxMatrix44f& lightProjection, bool flipV,
                                            Math::qxMatrix44f& out);
    // Render the shadow map; answer the bind of the texture to project.
    Attrs::qxTextureBindAttr* updateShadowMapRenderDestination(qxCommonTraversal* traversal);
    // Each update variant returns a bind because the texture to project may be the plain map or
    // the blurred one. Callers should pass on the returned bind instead of assuming
    // _pShadowTexBind.
    Attrs::qxTextureBindAttr* updateShadowMapAlphaBlend(qxCommonTraversal* traversal);
    Attrs::qxTextureBindAttr* updateShadowMapCopyBack(qxCommonTraversal* traversal);
    // Modulation multiplies the receiver's colour by the map, so white texels leave it unchanged
    // and grey ones darken it: a channel of 0.8 under a map value of 0.5 becomes 0.4.
    void shadeRGBModulate(qxCommonTraversal* traversal, Attrs::qxTextureBindAttr* bind);
    void shadeRGBModulateOnePass(qxCommonTraversal* traversal, Attrs::qxTextureBindAttr* bind);
    void shadeRGBModulateMultiPass(qxCommonTraversal* traversal, Attrs::qxTextureBindAttr* bind);
    void dispatchCasters(qxCommonTraversal* traversal);
    void dispatchReceivers(qxCommonTraversal* traversal);
    void releaseResource(qxCommonTraversal* traversal);

    // The blur quads: 8 jittered copies of [-1, 1]^2 (48 vertices, 16 triangles); border grows to
    // hold the largest jitter in pixels.
    static qxSmartPointer<Attrs::qxGeometryAttr> createJitterQuad(int width, int height, int& border);
    static qxSmartPointer<Attrs::qxGeometryAttr> createQuad();

    static void dazRegisterInitialize();
    // One metadata pointer for each instance field, in the same order as the fields further down;
    // keep the two lists in step when adding a field. They are shared by the whole class and stay
    // null until assigned, and inline lets the header define them without a separate source
    // definition.
    static inline Core::qxMetaField* k_lightPos = nullptr;
    static inline Core::qxMetaField* k_lightDir = nullptr;
    static inline Core::qxMetaField* k_cutoff = nullptr;
    static inline Core::qxMetaField* k_shadowCasters = nullptr;
    static inline Core::qxMetaField* k_shadowReceivers = nullptr;
    static inline Core::qxMetaField* k_shadowFactor = nullptr;
    static inline Core::qxMetaField* k_shadowTexW = nullptr;
    static inline Core::qxMetaField* k_shadowTexH = nullptr;
    static inline Core::qxMetaField* k_shadowLightness = nullptr;
    static inline Core::qxMetaField* k_viewToProjectedLightTextureMatrixpAttrList = nullptr;
    static inline Core::qxMetaField* k_lightMVMAttr = nullptr;
    static inline Core::qxMetaField* k_lightProjAttr = nullptr;
    static inline Core::qxMetaField* k_blurMVMAttr = nullptr;
    static inline Core::qxMetaField* k_blurProjAttr = nullptr;
    static inline Core::qxMetaField* k_inited = nullptr;
    static inline Core::qxMetaField* k_quadsGeom = nullptr;
    static inline Core::qxMetaField* k_unused = nullptr;
    static inline Core::qxMetaField* k_shadowColor = nullptr;
    static inline Core::qxMetaField* k_blurState = nullptr;
    static inline Core::qxMetaField* k_zNear = nullptr;
    static inline Core::qxMetaField* k_zFar = nullptr;
    static inline Core::qxMetaField* k_upVector = nullptr;
    static inline Core::qxMetaField* k_viewToProjectedLightTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_drawReceiver = nullptr;
    static inline Core::qxMetaField* k_updateShadowMap = nullptr;
    static inline Core::qxMetaField* k_pShadowTexRD = nullptr;
    static inline Core::qxMetaField* k_pSetShadowTexRD = nullptr;
    static inline Core::qxMetaField* k_pShadowTex = nullptr;
    static inline Core::qxMetaField* k_pShadowTexBind = nullptr;
    static inline Core::qxMetaField* k_pBlurTexRD = nullptr;
    static inline Core::qxMetaField* k_pSetBlurTexRD = nullptr;
    static inline Core::qxMetaField* k_pBlurTex = nullptr;
    static inline Core::qxMetaField* k_pBlurTexBind = nullptr;
    static inline Core::qxMetaField* k_shadowCopyBack = nullptr;
    static inline Core::qxMetaField* k_shadowCopyBackImage = nullptr;
    static inline Core::qxMetaField* k_shadowViewport = nullptr;
    static inline Core::qxMetaField* k_shadowInnerViewport = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_pShadowTexBind1 = nullptr;
    static inline Core::qxMetaField* k_useOrthographic = nullptr;
    static inline Core::qxMetaField* k_top = nullptr;
    static inline Core::qxMetaField* k_bottom = nullptr;
    static inline Core::qxMetaField* k_right = nullptr;
    static inline Core::qxMetaField* k_left = nullptr;
    static inline Core::qxMetaField* k_unloadShadowTexRD = nullptr;
    static inline Core::qxMetaField* k_unloadBlurTexRD = nullptr;
    static inline Core::qxMetaField* k_releaseRenderDestinationAfterDraw = nullptr;

    Math::qxVec3f _lightPos;
    Math::qxVec3f _lightDir;
    float _cutoff; // half the light's field of view, degrees
    // Kept apart from the children, so casting does not imply receiving. The map holds a flat
    // silhouette without depth, so a node that is both caster and receiver is darkened by its own
    // shadow.
    qxNodeList* _shadowCasters;
    qxNodeList* _shadowReceivers; // older form of the receivers; empty after reading
    float _shadowFactor;          // grey level of the shadow
    // Size in texels, which also sets the scale of the blur: one texel spans 2 / width of the [-1,
    // 1] quad, so at width 512 a one-texel jitter is about 0.0039. A larger map makes the same
    // texel jitter look tighter.
    int _shadowTexW;
    int _shadowTexH;
    float _shadowLightness;
    Attrs::qxNonRefCountedAttrList* _viewToProjectedLightTextureMatrixpAttrList;
    Attrs::qxModelViewMatrixAttr* _lightMVMAttr;
    Attrs::qxProjectionMatrixAttr* _lightProjAttr;
    Attrs::qxModelViewMatrixAttr* _blurMVMAttr;
    Attrs::qxProjectionMatrixAttr* _blurProjAttr;
    int _inited;
    qxGeometry* _quadsGeom;
    Attrs::qxGeometryAttr* _unused;
    Attrs::qxColorAttr* _shadowColor;
    bool _blurState;
    float _zNear;
    float _zFar;
    // Fixes the roll of the light's view around _lightDir. It must not be parallel to that
    // direction, because their cross product would then be zero and leave no sideways axis.
    Math::qxVec3f _upVector;
    Attrs::qxTextureMatrixAttr* _viewToProjectedLightTextureMatrix;
    bool _drawReceiver;
    bool _updateShadowMap;
    Attrs::qxRenderDestinationAttr* _pShadowTexRD;
    Attrs::qxSetRenderDestinationAttr* _pSetShadowTexRD;
    Attrs::qxTextureAttr* _pShadowTex;
    Attrs::qxTextureBindAttr* _pShadowTexBind;
    Attrs::qxRenderDestinationAttr* _pBlurTexRD;
    Attrs::qxSetRenderDestinationAttr* _pSetBlurTexRD;
    Attrs::qxTextureAttr* _pBlurTex;
    Attrs::qxTextureBindAttr* _pBlurTexBind;
    Attrs::qxCopyRenderDestinationAttr* _shadowCopyBack;
    Gfx::qxImage* _shadowCopyBackImage;
    Attrs::qxViewportAttr* _shadowViewport;
    // Drawing inside a margin keeps the jittered copies from spilling over the map's edge. For
    // example, a border of 2 on a 256-texel side leaves 252 texels for the casters.
    Attrs::qxViewportAttr* _shadowInnerViewport;
    Attrs::qxLightAttr* _light; // followed each frame when set
    Attrs::qxTextureBindAttr* _pShadowTexBind1;
    bool _useOrthographic;
    // Declared as top, bottom, right, left, not the left, right, bottom, top order common in
    // projection calls, so match by name. Extents of -10 to 10 over 500 texels give 0.04 units per
    // texel.
    float _top;
    float _bottom;
    float _right;
    float _left;
    Attrs::qxTextureUnloadAttr* _unloadShadowTexRD;
    Attrs::qxTextureUnloadAttr* _unloadBlurTexRD;
    // A target released after the draw no longer holds its map, so the casters must be drawn again
    // before the next projection.
    bool _releaseRenderDestinationAfterDraw;

private:
    void initAttrs();
    // Whether the off-screen targets exist (making them now): false draws the receivers plainly.
    bool targetsReady(qxCommonTraversal* traversal);
    void drawCasters(qxCommonTraversal* traversal);
};

// Takes the node as a plain qxObject, so the traversal callbacks suit nodes that really are
// qxProjectiveShadowShader or derive from it.
QX_TRAVERSAL_RETURN qxCommonTraverseProjectiveShadowShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseProjectiveShadowShader(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
