/*
 * Checks how a frustum cull traversal chooses the nodes it visits, first from plain boxes without
 * a graphics context, then with a rendered cube. The box tests run under an identity projection,
 * so box coordinates are clip coordinates and the view spans -1 to 1 on each axis. The traversal
 * tests install a recording function for camera nodes and compare the names it collects. The
 * rendering tests count both the packages that reach the sorter and the lit pixels. The outer
 * frustum scale is a global and the function table is static, so changes to either are undone.
 */
#include "engine/sg/qxFrustCullTraversal.h"

#include <string>
#include <vector>

#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Math::qxAABox;
using Math::qxMatrix44f;
using Math::qxVec3f;

// Restores the shared outer-frustum scale whatever a test did to it.
struct ScaleGuard
{
    ~ScaleGuard() { g_FrustCullScale = 1.0f; }
};

// Stores a bound straight in the node's field, so a test can claim any box, even one that does not
// match the node's contents. The smart pointer takes over the pool's reference and drops it on
// return; from then on the node's field keeps the box.
void setBox(qxNode* node, qxVec3f min, qxVec3f max)
{
    qxSmartPointer<qxAABox> box;
    box.adopt(qxAABox::_instantiateFromPool(nullptr));
    box->set(min, max);
    static_cast<Core::qxObjectRefMetaField*>(qxNode::k_bound)->set(node, box.get());
}

// Eight clip-space corners of the box min..max with w = 1 (identity projection).
int visibility(qxVec3f min, qxVec3f max)
{
    qxMatrix44f identity;
    return qxFrustCullTraversal::testBox(min, max, identity);
}

class qxFrustCullTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxFrustCullTraversal>();
        traversal->setVisualContext(nullptr);
    }
    void TearDown() override
    {
        // The traversal is released before the base class tears the engine down. The global scale
        // is reset as well, because setOuterFrustCullScale writes it and a later test would
        // inherit it.
        traversal = nullptr;
        g_FrustCullScale = 1.0f;
        qxSgEngineTest::TearDown();
    }
    qxSmartPointer<qxFrustCullTraversal> traversal;
};

TEST_F(qxFrustCullTest, NewTraversal)
{
    EXPECT_EQ(traversal->_modeMask & qxFrustCullTraversal::FRUST_CULL, qxFrustCullTraversal::FRUST_CULL);
    EXPECT_EQ(traversal->_modeMask & qxFrustCullTraversal::SMALL_FEATURE_CULL, 0);
    EXPECT_EQ(traversal->getFunctionTable(), qxFrustCullTraversal::travProcs);
    ASSERT_NE(traversal->_cd, nullptr);
    EXPECT_FALSE(traversal->_cd->_enabled);
    EXPECT_FLOAT_EQ(traversal->_outerFrustCullScale, 1.0f);
    EXPECT_FLOAT_EQ(traversal->_outerScissorWindowScale, 2.0f);
    EXPECT_FLOAT_EQ(traversal->_smallFeatureCullPixelSize, 5.0f);
    EXPECT_EQ(traversal->getFunction(qxGroup::_Meta), &qxFrustCullNode);
    EXPECT_EQ(traversal->getFunction(qxGeometry::_Meta), &qxFrustCullNode);
}

TEST_F(qxFrustCullTest, VisibilityOfBoxes)
{
    ScaleGuard guard;
    struct Case
    {
        const char* what;
        qxVec3f min, max;
        float outerScale;
        int result;
    };
    // The results mean: 1 wholly inside, 2 wholly outside, 3 crossing a side, 5 crossing but
    // within the outer frustum. With an outer scale of 1.5, a side at 1.2 gives 1.2 / 1.5 = 0.8
    // and so 5, while 1.8 / 1.5 = 1.2 is still beyond the limit and stays 3.
    const Case cases[] = {
        {"inside", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f, 1},
        {"outside to the right", {1.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f}, 1.0f, 2},
        {"crossing one side", {0.5f, -0.5f, -0.5f}, {1.2f, 0.5f, 0.5f}, 1.0f, 3},
        {"crossing but within the outer frustum", {0.5f, -0.5f, -0.5f}, {1.2f, 0.5f, 0.5f}, 1.5f, 5},
        {"crossing beyond the outer frustum", {0.5f, -0.5f, -0.5f}, {1.8f, 0.5f, 0.5f}, 1.5f, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The global holds the reciprocal of the outer scale. It is written directly because
        // visibility() uses the static test and has no traversal to set it through.
        g_FrustCullScale = 1.0f / c.outerScale;
        EXPECT_EQ(visibility(c.min, c.max), c.result);
    }
    // Behind the eye: every w negative, even though x and y would pass.
    float corners[8][4];
    for (auto& corner : corners)
        corner[0] = corner[1] = corner[2] = 0, corner[3] = -1;
    EXPECT_EQ(VisibilityTest(corners), 2);
}

TEST_F(qxFrustCullTest, OuterScalesAreBoundedByEachOther)
{
    ScaleGuard guard;
    // 0.5 would put the outer frustum inside the view, and 2.0 equals the scissor window scale a
    // new traversal starts with, so both are refused.
    EXPECT_FALSE(traversal->setOuterFrustCullScale(0.5f));
    EXPECT_FALSE(traversal->setOuterFrustCullScale(2.0f));
    EXPECT_TRUE(traversal->setOuterFrustCullScale(1.5f));
    EXPECT_FLOAT_EQ(g_FrustCullScale, 1.0f / 1.5f);
    // The scissor window has to stay strictly larger than the outer frustum: 1.5 equals it and 1.2
    // is below it. To take the frustum scale to 2.5 the window must first be raised past that.
    EXPECT_FALSE(traversal->setOuterScissorWindowScale(1.5f));
    EXPECT_FALSE(traversal->setOuterScissorWindowScale(1.2f));
    EXPECT_TRUE(traversal->setOuterScissorWindowScale(3.0f));
    EXPECT_TRUE(traversal->setOuterFrustCullScale(2.5f));
    EXPECT_FLOAT_EQ(traversal->_outerFrustCullScale, 2.5f);
}

// Camera nodes stand in for leaves that record their visit and answer by name.
std::vector<std::string> visited;
// rfind from position 0 can match only at the start, so this is a prefix test. The names go to a
// global list because a plain function pointer carries no state; each test clears the list before
// it applies the traversal.
QX_TRAVERSAL_RETURN recordLeaf(qxTraversal*, Core::qxObject* node)
{
    std::string name = static_cast<qxNode*>(node)->getName();
    visited.push_back(name);
    return name.rfind("prune", 0) == 0 ? QX_TRAVERSAL_PRUNE : QX_TRAVERSAL_CONTINUE;
}

TEST_F(qxFrustCullTest, CullingAndWhatReachesTheParent)
{
    // The recorder goes into the common traversal's table, and the cull traversal ends up calling
    // it for the cameras it lets through. The table outlives the test, so the old entry is kept
    // here and put back at the end.
    qxTraversalFunction saved = qxTraversal::_getFunction(qxCommonTraversal::travProcs, qxCamera::_Meta);
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, &recordLeaf);
    struct Case
    {
        const char* what;
        bool bounded;
        qxVec3f min, max;
        std::vector<std::string> seen;
    };
    // The first camera answers PRUNE whenever it is called. Without a bound that answer reaches
    // the group, which then skips the second camera. With a bound inside or across the view, the
    // cull step answers CONTINUE in its place. A box from 2 to 3 is outside, so the first camera
    // is not called at all.
    const Case cases[] = {
        {"no bound: PRUNE reaches the group", false, {}, {}, {"prune"}},
        {"inside: PRUNE becomes CONTINUE",
         true,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         {"prune", "next"}},
        {"partly inside: PRUNE becomes CONTINUE",
         true,
         {0.5f, -0.5f, -0.5f},
         {1.5f, 0.5f, 0.5f},
         {"prune", "next"}},
        {"outside: skipped", true, {2, 2, 2}, {3, 3, 3}, {"next"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto group = qxMake<qxGroup>();
        auto first = qxMake<qxCamera>();
        first->setName("prune");
        auto next = qxMake<qxCamera>();
        next->setName("next");
        if (c.bounded)
            setBox(first.get(), c.min, c.max);
        group->appendChild(first);
        group->appendChild(next);
        visited.clear();
        traversal->reset();
        traversal->apply(group.get());
        EXPECT_EQ(visited, c.seen);
        // The flag is off only while the nodes below an inside node are walked. If it stayed off,
        // the next apply would cull nothing.
        EXPECT_NE(traversal->_modeMask & qxFrustCullTraversal::FRUST_CULL, 0);
    }
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, saved);
}

TEST_F(qxFrustCullTest, InsideSwitchesTheFrustumTestOffBelow)
{
    qxTraversalFunction saved = qxTraversal::_getFunction(qxCommonTraversal::travProcs, qxCamera::_Meta);
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, &recordLeaf);
    // A child whose stored box claims to lie outside is still drawn under a parent found inside.
    auto group = qxMake<qxGroup>();
    setBox(group.get(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    auto leaf = qxMake<qxCamera>();
    leaf->setName("leaf");
    // Tested by itself, this box would have the leaf skipped. Seeing the leaf shows that the
    // parent's result stands for the whole subtree, so a parent's bound has to enclose its
    // children.
    setBox(leaf.get(), {5, 5, 5}, {6, 6, 6});
    group->appendChild(leaf);
    visited.clear();
    traversal->reset();
    traversal->apply(group.get());
    EXPECT_EQ(visited, std::vector<std::string>{"leaf"});
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, saved);
}

// A tile's window of the projection's view: boxes are tested as that window's own view sees them,
// under the same (here identity) projection. The picture's left half, widened a little, is the window.
TEST_F(qxFrustCullTest, CullWindowTestsBoxesAgainstThePartOfTheViewItHolds)
{
    ScaleGuard guard;
    EXPECT_FALSE(traversal->hasCullWindow());
    // No area, or an inverted one, is no window.
    EXPECT_FALSE(traversal->setCullWindow(0.0f, 0.0f, -1.0f, 1.0f));
    // The arguments are left, right, bottom, top. Refused calls leave no window behind.
    EXPECT_FALSE(traversal->setCullWindow(0.5f, -0.5f, -1.0f, 1.0f));
    EXPECT_FALSE(traversal->setCullWindow(-1.0f, 0.1f, 1.0f, -1.0f));
    EXPECT_FALSE(traversal->hasCullWindow());
    ASSERT_TRUE(traversal->setCullWindow(-1.0f, 0.1f, -1.0f, 1.0f));
    EXPECT_TRUE(traversal->hasCullWindow());
    struct Case
    {
        const char* what;
        qxVec3f min, max;
        float w;
        int result;
    };
    // Mapping the window's -1 to 0.1 onto -1 to 1 takes x to (x + 0.45 w) / 0.55. So 0.3 becomes
    // about 1.36 and is outside, 0.08 becomes about 0.96 and is inside, and 0.6 at w 2 becomes
    // about 2.73, which is more than w and so outside.
    const Case cases[] = {
        {"in the left half", {-0.9f, -0.5f, -0.5f}, {-0.2f, 0.5f, 0.5f}, 1.0f, 1},
        {"in the right half only", {0.3f, -0.5f, -0.5f}, {0.9f, 0.5f, 0.5f}, 1.0f, 2},
        {"across the window's right side", {-0.3f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f, 3},
        {"in the widening beyond the half", {0.02f, -0.5f, -0.5f}, {0.08f, 0.5f, 0.5f}, 1.0f, 1},
        {"outside the whole view too", {1.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f}, 1.0f, 2},
        {"above the view, in the left half", {-0.9f, 1.5f, -0.5f}, {-0.2f, 2.5f, 0.5f}, 1.0f, 2},
        // Homogeneous corners: the same right-half box at w = 2 is still outside.
        {"in the right half, w 2", {0.6f, -1.0f, -1.0f}, {1.8f, 1.0f, 1.0f}, 2.0f, 2},
        {"in the left half, w 2", {-1.8f, -1.0f, -1.0f}, {-0.4f, 1.0f, 1.0f}, 2.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float corners[8][4];
        // The three low bits of k pick min or max for x, y and z, so each corner comes up once: k
        // = 5 is max x, min y, max z.
        for (int k = 0; k < 8; ++k)
        {
            corners[k][0] = (k & 1) ? c.max.x : c.min.x;
            corners[k][1] = (k & 2) ? c.max.y : c.min.y;
            corners[k][2] = (k & 4) ? c.max.z : c.min.z;
            corners[k][3] = c.w;
        }
        // This rewrites the corners in place and must come before VisibilityTest, which is given
        // only the corners and no window.
        traversal->toCullWindow(corners);
        EXPECT_EQ(VisibilityTest(corners), c.result);
    }
    traversal->clearCullWindow();
    EXPECT_FALSE(traversal->hasCullWindow());
    // Without the window the right half is seen again.
    float corners[8][4];
    for (int k = 0; k < 8; ++k)
    {
        corners[k][0] = (k & 1) ? 0.9f : 0.3f;
        corners[k][1] = (k & 2) ? 0.5f : -0.5f;
        corners[k][2] = (k & 4) ? 0.5f : -0.5f;
        corners[k][3] = 1.0f;
    }
    traversal->toCullWindow(corners);
    EXPECT_EQ(VisibilityTest(corners), 1);
}

// A segment lies beyond the window only where both its ends lie beyond one of its sides (or both lie
// behind the eye), and one whose drawing reaches less far past it than the window's own reach is tested
// against the window narrowed by the difference. Identity projection; the window is the view's left half
// below 0.5 and above -0.5, widened by 10 pixels of 0.01 each.
TEST_F(qxFrustCullTest, SegmentsMissTheWindowOnlyWhollyBeyondOneSide)
{
    const qxMatrix44f identity;
    EXPECT_FALSE(traversal->missesSegment({0.9f, 0.0f, 0.0f}, {0.95f, 0.1f, 0.0f}, identity))
        << "without a window the view is the window";
    ASSERT_TRUE(traversal->setCullWindow(-1.1f, 0.1f, -0.6f, 0.6f));
    // A pixel size of zero and a negative reach are both refused.
    EXPECT_FALSE(traversal->setCullWindowPixels(0.0f, 0.01f, 10.0f));
    EXPECT_FALSE(traversal->setCullWindowPixels(0.01f, 0.01f, -1.0f));
    struct Case
    {
        const char* what;
        qxVec3f a, b;
        float w;
        bool pixels;
        // How far the segment's drawing reaches, in pixels; -1 stands for no reach given, and the
        // window is then used at its full size.
        float reach;
        bool misses;
    };
    // A reach of 3 against the window's 10 narrows each side by 7 x 0.01 = 0.07. The right side
    // moves from 0.1 to 0.03, so 0.05 is missed and 0.02 kept; the top moves from 0.6 to 0.53, so
    // 0.55 is missed. A reach of 30 narrows nothing. The diagonal case runs along x + y = 1 and
    // really passes outside the corner (0.1, 0.6), yet it is kept: the test may keep too much.
    const Case cases[] = {
        {"inside", {-0.5f, 0.0f, 0.0f}, {-0.2f, 0.3f, 0.0f}, 1.0f, false, -1.0f, false},
        {"right of the window", {0.3f, -0.5f, 0.0f}, {0.6f, 0.5f, 0.0f}, 1.0f, false, -1.0f, true},
        {"across its right side", {-0.3f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.0f}, 1.0f, false, -1.0f, false},
        {"right of it and above it, beyond neither side alone",
         {0.5f, 0.5f, 0.0f},
         {-0.5f, 1.5f, 0.0f},
         1.0f,
         false,
         -1.0f,
         false},
        {"above it", {-0.5f, 1.2f, 0.0f}, {-0.4f, 1.5f, 0.0f}, 1.0f, false, -1.0f, true},
        {"beyond the far plane", {-0.5f, 0.0f, 1.5f}, {-0.4f, 0.0f, 2.0f}, 1.0f, false, -1.0f, true},
        {"behind the eye", {-0.5f, 0.0f, 0.0f}, {-0.4f, 0.0f, 0.0f}, -1.0f, false, -1.0f, true},
        {"right of it at w 2", {0.4f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, 2.0f, false, -1.0f, true},
        {"in the widening", {0.05f, 0.0f, 0.0f}, {0.08f, 0.2f, 0.0f}, 1.0f, false, -1.0f, false},
        {"in the widening, pixels known, no reach of its own",
         {0.05f, 0.0f, 0.0f},
         {0.08f, 0.2f, 0.0f},
         1.0f,
         true,
         -1.0f,
         false},
        {"in the widening, reaching 3 pixels",
         {0.05f, 0.0f, 0.0f},
         {0.08f, 0.2f, 0.0f},
         1.0f,
         true,
         3.0f,
         true},
        {"2 pixels past the tile, reaching 3",
         {0.02f, 0.0f, 0.0f},
         {0.02f, 0.2f, 0.0f},
         1.0f,
         true,
         3.0f,
         false},
        {"in the widening, reaching farther than the window",
         {0.05f, 0.0f, 0.0f},
         {0.08f, 0.2f, 0.0f},
         1.0f,
         true,
         30.0f,
         false},
        {"above the widening's top, reaching 3",
         {-0.5f, 0.55f, 0.0f},
         {-0.4f, 0.58f, 0.0f},
         1.0f,
         true,
         3.0f,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(traversal->setCullWindow(-1.1f, 0.1f, -0.6f, 0.6f));
        // The cases without pixel sizes stand before those with them in the table, so a size set
        // here cannot leak into a case that expects none.
        if (c.pixels)
        {
            ASSERT_TRUE(traversal->setCullWindowPixels(0.01f, 0.01f, 10.0f));
        }
        // Clip coordinates of w: the points scaled by it.
        const qxVec3f a = c.a * c.w, b = c.b * c.w;
        qxMatrix44f m;
        // Dividing by this w gives the table's coordinates back: 0.4 at w 2 is passed as 0.8. A w
        // of -1 puts both ends behind the eye.
        m(3, 3) = c.w;
        EXPECT_EQ(traversal->missesSegment(a, b, m, c.reach), c.misses);
    }
    traversal->clearCullWindow();
}

// The traversal skips a bounded node that lies outside its window, though inside the view.
TEST_F(qxFrustCullTest, CullWindowSkipsWhatLiesBeyondTheTile)
{
    qxTraversalFunction saved = qxTraversal::_getFunction(qxCommonTraversal::travProcs, qxCamera::_Meta);
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, &recordLeaf);
    // The group gets no bound, so it is entered under each window and the cameras' own boxes
    // decide.
    auto group = qxMake<qxGroup>();
    auto left = qxMake<qxCamera>();
    left->setName("left");
    setBox(left.get(), {-0.9f, -0.5f, -0.5f}, {-0.6f, 0.5f, 0.5f});
    auto right = qxMake<qxCamera>();
    right->setName("right");
    setBox(right.get(), {0.6f, -0.5f, -0.5f}, {0.9f, 0.5f, 0.5f});
    group->appendChild(left);
    group->appendChild(right);
    const struct
    {
        const char* what;
        float window[4];
        std::vector<std::string> seen;
    } cases[] = {
        {"the left tile", {-1.0f, 0.1f, -1.0f, 1.0f}, {"left"}},
        {"the right tile", {-0.1f, 1.0f, -1.0f, 1.0f}, {"right"}},
        {"the whole view", {-1.0f, 1.0f, -1.0f, 1.0f}, {"left", "right"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(traversal->setCullWindow(c.window[0], c.window[1], c.window[2], c.window[3]));
        visited.clear();
        traversal->reset();
        traversal->apply(group.get());
        EXPECT_EQ(visited, c.seen);
    }
    traversal->clearCullWindow();
    qxTraversal::_setFunction(qxCommonTraversal::travProcs, qxCamera::_Meta, saved);
}

// ---- culling a rendered cube

class qxFrustCullGLTest : public qxRenderGLTest
{
protected:
    void SetUp() override
    {
        qxRenderGLTest::SetUp();
        // A skip in the base SetUp returns from that function only, so this one has to leave as
        // well before it uses the context.
        if (IsSkipped())
            return;
        traversal = qxMake<qxFrustCullTraversal>();
        ASSERT_NE(traversal->setVisualContext(context), 0);
        traversal->getSorter()->setMode(qxSorter::PACKAGE_OPAQUE);
        traversal->setPerspective(60, 0, 1, 1, 100);
        qxMatrix44f view;
        view.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
        traversal->setViewMatrix(&view);
    }
    void TearDown() override
    {
        traversal = nullptr;
        qxRenderGLTest::TearDown();
    }
    // A cube moved by (x, y, z) under its projection, with the boxes of the moved part measured.
    qxSmartPointer<qxAttrSet> cubeAt(float x, float y, float z, float half = 0.5f)
    {
        auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
        projection->setMatrix(traversal->getProjectionMatrix());
        auto root = qxMakeAttrSet({projection});
        auto move = qxMake<qxTransform>();
        qxMatrix44f m;
        m.setTranslation(x, y, z);
        move->setMatrix(&m);
        move->appendChild(qxMakeBox(half, half, half));
        root->appendChild(move);
        // Only the scene below the projection is measured: its boxes are tested under it.
        auto maker = qxMake<qxBoundingBoxesMaker>();
        maker->apply(qxSmartPointer<qxNode>(move.get()));
        return root;
    }
    // One frame; answers the lit pixels and the packages the sorter got.
    int frame(qxNode* root, int& packages)
    {
        clear();
        // The traversal is reused, so it is reset before each frame. apply only gathers packages;
        // the pixels appear when the output is applied to the context below.
        traversal->reset();
        traversal->apply(root);
        packages = traversal->getSorter()->getOpaqueRenderPackages()->getCount();
        traversal->getOutput()->apply(context.get());
        std::vector<unsigned char> image = readPixels();
        int lit = 0;
        // Each pixel has four bytes. Alpha is left out, so a cleared pixel with nonzero alpha does
        // not count as lit.
        for (size_t i = 0; i < image.size(); i += 4)
            lit += (image[i] | image[i + 1] | image[i + 2]) != 0;
        return lit;
    }
    qxSmartPointer<qxFrustCullTraversal> traversal;
};

TEST_F(qxFrustCullGLTest, CubeOutsideTheFrustumIsCulled)
{
    struct Case
    {
        const char* what;
        float x, y, z;
        bool drawn;
    };
    // At the cube's distance of 5 a 60 degree view reaches 5 x tan 30, about 2.9, to each side, so
    // a cube from 2.0 to 3.0 crosses the edge. The eye is at z = 5: a cube at 10 is behind it, and
    // one at -200 is 205 away, past the far plane at 100.
    const Case cases[] = {
        {"in front of the camera", 0, 0, 0, true}, {"half out at the right edge", 2.5f, 0, 0, true},
        {"far to the right", 20, 0, 0, false},     {"above the view", 0, 20, 0, false},
        {"behind the camera", 0, 0, 10, false},    {"beyond the far plane", 0, 0, -200, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto root = cubeAt(c.x, c.y, c.z);
        // A node without a bound is not tested against the frustum, so the culled cases depend on
        // the measurement having worked.
        ASSERT_NE(root->getChild(0)->_bound, nullptr);
        int packages = -1;
        const int lit = frame(root.get(), packages);
        if (c.drawn)
        {
            EXPECT_EQ(packages, 1);
            EXPECT_GT(lit, 0);
        }
        else
        {
            // Dark pixels alone would not prove culling, since OpenGL clips what lies outside the
            // view anyway. Having no package shows that the cube was dropped before drawing.
            EXPECT_EQ(packages, 0);
            EXPECT_EQ(lit, 0);
        }
    }
}

TEST_F(qxFrustCullGLTest, SmallFeaturesAreSkippedWhenAsked)
{
    // A cube 0.02 across at eye distance 5 covers well under 5 pixels of the 64-pixel view.
    auto root = cubeAt(0, 0, 0, 0.01f);
    int packages = -1;
    // The lit pixels are not checked here: the cube is only about 0.2 pixels across and may light
    // none even when drawn.
    frame(root.get(), packages);
    EXPECT_EQ(packages, 1);
    traversal->_modeMask |= qxFrustCullTraversal::SMALL_FEATURE_CULL;
    EXPECT_EQ(frame(root.get(), packages), 0);
    EXPECT_EQ(packages, 0);
    // A large one stays.
    auto big = cubeAt(0, 0, 0, 0.5f);
    // This cube is 1 unit across in a view about 5.8 units high, roughly 11 of 64 pixels and so
    // above the limit of 5.
    EXPECT_GT(frame(big.get(), packages), 0);
    EXPECT_EQ(packages, 1);
}

} // namespace
} // namespace Qon::Sg
