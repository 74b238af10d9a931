// The render traversal that skips what the camera cannot see: every node's stored bound is tested
// against the view frustum in clip space (and optionally against a minimum size on screen) before
// the node's common-traversal function runs. Subtrees wholly inside are not tested again.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxCommonTraversal.h"

namespace Qon::Attrs
{
class qxClippingStateAttr;
}
namespace Qon::Math
{
class qxAABox;
}

namespace Qon::Sg
{

// Shared by every frustum-culling traversal: 1 / the outer frustum scale last accepted.
extern float g_FrustCullScale;

class qxFrustCullTraversal : public qxCommonTraversal
{
    QX_DECLARE_SG_CLASS(qxFrustCullTraversal)
public:
    enum FRUST_CULL_TRAVERSAL_FLAG
    {
        FRUST_CULL_START_BIT = 1,
        FRUST_CULL_BIT = 1,
        SMALL_FEATURE_CULL_BIT = 2,
        FRUST_CULL_END_BIT = 2,
        FRUST_CULL = 1 << FRUST_CULL_BIT,
        SMALL_FEATURE_CULL = 1 << SMALL_FEATURE_CULL_BIT
    };

    // Visibility results of the clip-space test.
    enum
    {
        kInside = 1,
        kOutside = 2,
        kPartlyInside = 3,
        kInsideOuter = 5
    };

    qxFrustCullTraversal() {}

    void userInstantiate(bool fromFile) override;

    // Accepted for 1 <= s < _outerScissorWindowScale; also sets g_FrustCullScale.
    bool setOuterFrustCullScale(float s);
    // Accepted for s >= 1 and s > _outerFrustCullScale.
    bool setOuterScissorWindowScale(float s);

    // The visibility result of the box under a model-to-clip matrix.
    static int testBox(Math::qxVec3f& min, Math::qxVec3f& max, Math::qxMatrix44f& m);

    // Narrows the test to a window of the projection's view (x from left to right, y from bottom to
    // top, in normalised device coordinates): what lies wholly outside it is skipped, while the
    // drawing keeps the projection as it is. A tile of a larger picture draws through the picture's
    // projection and skips what falls beyond the tile so. A window with no area is refused.
    bool setCullWindow(float left, float right, float bottom, float top);
    // The size of one of the picture's pixels in the window's coordinates, and how many pixels the
    // window reaches past the tile on each side, for what widens the window by what it may draw
    // beyond its bound: a test of something that reaches less past its own bound may narrow the
    // window by the difference. Refused (leaving none) unless the sizes are positive and finite;
    // setCullWindow forgets them.
    bool setCullWindowPixels(float width, float height, float reach);
    void clearCullWindow()
    {
        _hasCullWindow = false;
        _cullPixel[0] = _cullPixel[1] = _cullReach = 0.0f;
    }
    bool hasCullWindow() const { return _hasCullWindow; }
    // The clip-space corners as the window's own view has them.
    void toCullWindow(float corners[8][4]) const;
    // Whether the segment from a to b, under the model-to-clip matrix m, lies wholly beyond one side
    // of the frustum narrowed to the window, or wholly behind the eye: what a bound holding only the
    // segment would be skipped for. Where the window's pixels are known, a segment whose drawing
    // reaches `reach` pixels past it (at most the window's own reach) is tested against the window
    // narrowed by the difference; a negative reach takes the window as it is.
    bool missesSegment(const Math::qxVec3f& a, const Math::qxVec3f& b, const Math::qxMatrix44f& m,
                       float reach = -1.0f) const;

    static Core::qxMetaEnum* getFRUST_CULL_TRAVERSAL_FLAGMetaEnum();
    QX_DECLARE_TRAVERSAL_REGISTRATION

    static inline Core::qxMetaField* k_cd = nullptr;
    static inline Core::qxMetaField* k_outerFrustCullScale = nullptr;
    static inline Core::qxMetaField* k_outerScissorWindowScale = nullptr;
    static inline Core::qxMetaField* k_boundingBox = nullptr;
    static inline Core::qxMetaField* k_smallFeatureCullPixelSize = nullptr;

    static qxTraversalFunctionList* travProcs;

    Attrs::qxClippingStateAttr* _cd;
    float _outerFrustCullScale;
    float _outerScissorWindowScale;
    Math::qxAABox* _boundingBox; // scratch box around bounds that are not boxes
    float _smallFeatureCullPixelSize;

private:
    bool _hasCullWindow = false;
    // The window's centre and half sizes.
    float _cullCentre[2] = {0.0f, 0.0f};
    float _cullHalf[2] = {1.0f, 1.0f};
    // One pixel's sizes and the window's reach past the tile, in pixels; no pixel size: unknown.
    float _cullPixel[2] = {0.0f, 0.0f};
    float _cullReach = 0.0f;
};

// The visibility result of eight clip-space corners (x, y, z, w).
int VisibilityTest(float corners[8][4]);
// The box's corners through the traversal's composite matrix, then VisibilityTest.
int UpdateAndTestVisibility(qxFrustCullTraversal* traversal, Math::qxAABox* box);
QX_TRAVERSAL_RETURN EvaluateVisibilityTestResult(qxTraversal* traversal, Core::qxObject* node, int result);
// The function of every node class in the frustum-culling table.
QX_TRAVERSAL_RETURN qxFrustCullNode(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
