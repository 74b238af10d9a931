/*
 * Checks how a scene description resolves its name, lists cameras and textures and finds its
 * animation span, and how a graph path is navigated and turned into matrices. The graphs are small
 * and built by hand, so the expected paths, indices and offsets can be worked out from each test.
 * Lists and time span are refreshed by explicit update calls, which must follow a change to the
 * graph and come before the fields are read. A synthetic transform source whose offset depends on
 * time makes time scaling visible in a matrix.
 */
#include "engine/sg/qxSceneInfo.h"

#include "engine/attrs/qxTextureAttr.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Math::qxMatrix44f;

namespace Qon::Sg
{
// Moves along x by the time in seconds; its frames run from 5 s to 8 s.
class qxPathTestSource : public qxTransformSource
{
    QX_DECLARE_CLASS(qxPathTestSource)
public:
    qxPathTestSource() {}
    bool getMatrix(qxMatrix44f& m, long long time) override
    {
        m.makeIdentity();
        // Times are in nanoseconds, so 2000000000 gives x = 2. The time is not clamped to the
        // frame span below, which lets a test sample the source before its first frame.
        m.setTranslation((float)time / 1e9f, 0, 0);
        return true;
    }
    long long getFirstFrameTime() override { return 5000000000LL; }
    long long getLastFrameTime() override { return 8000000000LL; }
};
QX_IMPLEMENT_CLASS(qxPathTestSource, qxTransformSource, nullptr, nullptr, nullptr)
} // namespace Qon::Sg

namespace
{
class qxSceneInfoTest : public qxSgEngineTest
{
protected:
    static qxSmartPointer<qxTransform> translate(float x, float y)
    {
        auto t = qxMake<qxTransform>();
        qxMatrix44f m;
        m.setTranslation(x, y, 0);
        t->setMatrix(&m);
        return t;
    }
};
} // namespace

TEST_F(qxSceneInfoTest, ResolveNamesTheSceneGraph)
{
    auto info = qxMake<qxSceneInfo>();
    info->setName("scene");
    auto root = qxMake<qxGroup>();
    info->setSceneGraph(root.get());
    // The scene's own name resolves to the root of its graph, not to the scene object, and the
    // match is case-sensitive.
    EXPECT_EQ(info->resolve("scene"), root.get());
    EXPECT_EQ(info->resolve("Scene"), nullptr);
    EXPECT_FLOAT_EQ(info->_upVector.y, 1.0f);
    ASSERT_NE(info->_cameras, nullptr);
    ASSERT_NE(info->_textures, nullptr);
    ASSERT_NE(info->_sceneGraphList, nullptr);
}

TEST_F(qxSceneInfoTest, CameraPathsOnePerPathInPreOrder)
{
    auto root = qxMake<qxGroup>();
    auto left = qxMake<qxGroup>();
    auto right = qxMake<qxGroup>();
    auto shared = qxMake<qxGroup>();
    auto camera = qxMake<qxCamera>();
    auto other = qxMake<qxCamera>();
    shared->appendChild(camera);
    left->appendChild(shared);
    right->appendChild(other);
    right->appendChild(shared);
    root->appendChild(left);
    root->appendChild(right);
    auto info = qxMake<qxSceneInfo>();
    info->setSceneGraph(root.get());
    info->updateCameraList();
    // Two cameras give three paths because the shared group hangs under both left and right:
    // left/shared/camera, right/other, right/shared/camera. The order follows the children, so
    // other comes before the second route to the shared camera.
    ASSERT_EQ(info->_cameras->getCount(), 3);
    qxGraphPath* first = info->_cameras->get(0);
    // Depth counts nodes with the root included: root, left, shared, camera.
    ASSERT_EQ(first->getDepth(), 4);
    EXPECT_EQ(first->_path->get(1), left.get());
    EXPECT_EQ(first->getTop(), camera.get());
    EXPECT_EQ(info->_cameras->get(1)->getTop(), other.get());
    EXPECT_EQ(info->_cameras->get(1)->getTopIndex(), 0);
    EXPECT_EQ(info->_cameras->get(2)->_path->get(1), right.get());
    EXPECT_EQ(info->_cameras->get(2)->getTop(), camera.get());
}

TEST_F(qxSceneInfoTest, PathNavigation)
{
    auto root = qxMake<qxGroup>();
    auto a = qxMake<qxGroup>();
    auto b = qxMake<qxGroup>();
    root->appendChild(a);
    root->appendChild(b);
    auto path = qxMake<qxGraphPath>();
    path->configure(root.get());
    EXPECT_TRUE(path->isTop());
    EXPECT_EQ(path->getParent(), nullptr);
    // The root was not reached through a parent, so it has no child index. Popping it is refused
    // with null and leaves the path at depth 1.
    EXPECT_EQ(path->getTopIndex(), -1);
    EXPECT_EQ(path->popNode(), nullptr);
    EXPECT_EQ(path->getDepth(), 1);
    // pushNode takes the index of a child of the current top, not a node, so 1 selects b.
    path->pushNode(1);
    EXPECT_EQ(path->getTop(), b.get());
    EXPECT_EQ(path->getParent(), root.get());
    EXPECT_EQ(path->getTopIndex(), 1);
    auto copy = qxMake<qxGraphPath>();
    copy->configure(path.get());
    EXPECT_EQ(copy->getDepth(), 2);
    // The copy has its own node list: popping the original leaves b on top of the copy.
    EXPECT_EQ(path->popNode(), b.get());
    EXPECT_EQ(copy->getTop(), b.get());
    copy->configure(path->_path);
    EXPECT_EQ(copy->getDepth(), 1);
}

TEST_F(qxSceneInfoTest, AccumulatedTransformsAndTimeTransforms)
{
    auto outer = translate(1, 0);
    auto timeTransform = qxMake<qxTimeTransform1_5>();
    timeTransform->setScaleAsFloat(2.0f);
    auto animated = qxMake<qxTransform>();
    auto source = qxMake<qxPathTestSource>();
    animated->setTransformInput(source.get());
    auto texture = translate(50, 50);
    // This marks the node as a texture matrix, which must not move geometry. If its offset were
    // counted, x would come out near 51.5 instead of 1.54.
    texture->setTarget(9);
    auto last = translate(0, 3);
    outer->appendChild(timeTransform);
    timeTransform->appendChild(animated);
    animated->appendChild(texture);
    texture->appendChild(last);

    auto path = qxMake<qxGraphPath>();
    path->configure(outer.get());
    for (int i = 0; i < 4; ++i)
        path->pushNode(0);
    ASSERT_EQ(path->getTop(), last.get());
    qxMatrix44f m;
    // A time the doubling keeps on the time transform's 2^18 ns grid.
    const long long t = 1LL << 28;
    // The outer offset plus the source sampled at doubled time: 2 x 2^28 ns = 0.537 s, so x is
    // about 1.537.
    const float moved = 1.0f + (float)(2 * t) / 1e9f;
    path->getTransformMatrixInclusive(&m, t);
    // The animated transform runs at twice the time; the texture matrix is skipped.
    EXPECT_NEAR(m[12], moved, 1e-5);
    EXPECT_FLOAT_EQ(m[13], 3);
    // The exclusive form leaves out the top node, whose translation supplied y = 3, so y drops to
    // 0 while x stays.
    path->getTransformMatrixExclusive(&m, t);
    EXPECT_NEAR(m[12], moved, 1e-5);
    EXPECT_FLOAT_EQ(m[13], 0);
    // At time 0 the animated source adds nothing, so x is the outer translation alone.
    path->getTransformMatrix(1, &m, 0);
    EXPECT_FLOAT_EQ(m[12], 1);
}

TEST_F(qxSceneInfoTest, AnimationSpanAndTextures)
{
    auto root = qxMake<qxGroup>();
    auto animated = qxMake<qxTransform>();
    auto source = qxMake<qxPathTestSource>();
    animated->setTransformInput(source.get());
    root->appendChild(animated);
    auto info = qxMake<qxSceneInfo>();
    info->setSceneGraph(root.get());
    info->updateAnimationTime();
    // The span begins at 0 even though the source's first frame is at 5 s; only the end follows
    // the source.
    EXPECT_EQ(info->_animationBegin, 0);
    EXPECT_EQ(info->_animationEnd, 8000000000LL);
    info->updateTextureList();
    EXPECT_EQ(info->_textures->getCount(), 0);

    // A sequence whose duration runs past its last key spans its whole duration from its first.
    auto sequence = qxMake<qxTransformSequence1_5>();
    sequence->setKeyFrameCount(2);
    sequence->setTimeAsLong(0, 0);
    sequence->setTimeAsLong(1, 1000000000LL);
    sequence->setKeyFrameTimeOffset(2000000000LL);
    sequence->setDuration(9000000000ULL);
    auto later = qxMake<qxTransform>();
    later->setTransformInput(sequence.get());
    root->appendChild(later);
    info->updateAnimationTime();
    EXPECT_EQ(info->_animationBegin, 0);
    // The 2 s offset puts the keys at 2 s and 3 s. The 9 s duration counts from the first, so the
    // end is 2 + 9 = 11 s, past the other source's 8 s.
    EXPECT_EQ(info->_animationEnd, 11000000000LL);
}
