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
    void clearCullWindow() { _hasCullWindow = false; }
    bool hasCullWindow() const { return _hasCullWindow; }
    // The clip-space corners as the window's own view has them.
    void toCullWindow(float corners[8][4]) const;

    static Core::qxMetaEnum* getFRUST_CULL_TRAVERSAL_FLAGMetaEnum();
    QX_DECLARE_TRAVERSAL_REGISTRATION

    static Core::qxMetaField* k_cd;
    static Core::qxMetaField* k_outerFrustCullScale;
    static Core::qxMetaField* k_outerScissorWindowScale;
    static Core::qxMetaField* k_boundingBox;
    static Core::qxMetaField* k_smallFeatureCullPixelSize;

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
};

// The visibility result of eight clip-space corners (x, y, z, w).
int VisibilityTest(float corners[8][4]);
// The box's corners through the traversal's composite matrix, then VisibilityTest.
int UpdateAndTestVisibility(qxFrustCullTraversal* traversal, Math::qxAABox* box);
QX_TRAVERSAL_RETURN EvaluateVisibilityTestResult(qxTraversal* traversal, Core::qxObject* node, int result);
// The function of every node class in the frustum-culling table.
QX_TRAVERSAL_RETURN qxFrustCullNode(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
