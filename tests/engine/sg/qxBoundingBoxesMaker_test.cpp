/*
 * Measures small scene graphs with the bounding box maker and checks both the boxes and where they
 * are stored. Storing is allowed only where a subtree is fixed, so dynamic flags, animation,
 * skinning and planar shadows have to stop it in the ancestors. Most tests call apply to store
 * boxes and getBoundingBox to measure without storing. Further tests cover the removal of
 * redundant boxes, the containment check up the parent chain, and the corner and bounds helpers.
 */
#include "engine/sg/qxBoundingBoxesMaker.h"

#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxPlanarShadowShader.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Math::qxAABox;
using Qon::Math::qxMatrix44f;
using Qon::Math::qxVec3f;

namespace Qon::Sg
{
// Moves along x by the time in seconds.
class qxBoxTestSource : public qxTransformSource
{
    QX_DECLARE_CLASS(qxBoxTestSource)
public:
    qxBoxTestSource() {}
    bool getMatrix(qxMatrix44f& m, long long time) override
    {
        m.makeIdentity();
        // The division is between integers, so the time is cut to whole seconds: 3000000000 gives
        // x = 3.
        m.setTranslation((float)(time / 1000000000), 0, 0);
        return true;
    }
};
QX_IMPLEMENT_CLASS(qxBoxTestSource, qxTransformSource, nullptr, nullptr, nullptr)
} // namespace Qon::Sg

namespace
{
class qxBoundingBoxesTest : public qxSgEngineTest
{
protected:
    // A geometry node with one triangle list spanning min..max.
    qxSmartPointer<qxGeometry> geometry(qxVec3f min, qxVec3f max, bool skinned = false)
    {
        auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
        // The extra bit in the vertex format is the one thing that makes the geometry count as
        // skinned.
        unsigned int format = Gfx::qxVertexFormat::kPositions | (skinned ? (1u << 4) : 0u);
        attr->configureVertexArray(Gfx::qxVertexFormat(format), 3, 0, nullptr);
        attr->configurePrimitive((Gfx::QX_GFX_DRAW)3, 1, 0, 0);
        // Two opposite corners are enough to fix the box, so the third vertex only completes the
        // triangle.
        attr->getVertexArray()->setPosition(0, min);
        attr->getVertexArray()->setPosition(1, max);
        attr->getVertexArray()->setPosition(2, min);
        auto g = qxMake<qxGeometry>();
        g->addGeometryAttr(attr);
        return g;
    }
    static qxSmartPointer<qxTransform> translate(float x)
    {
        auto t = qxMake<qxTransform>();
        qxMatrix44f m;
        m.setTranslation(x, 0, 0);
        t->setMatrix(&m);
        return t;
    }
    static void expectBox(const Math::qxVolume* v, qxVec3f min, qxVec3f max)
    {
        // A failure here leaves this helper but not the calling test, which goes on with its next
        // check.
        ASSERT_NE(v, nullptr);
        qxVec3f a, b;
        v->getBounds(a, b);
        EXPECT_FLOAT_EQ(a.x, min.x);
        EXPECT_FLOAT_EQ(a.y, min.y);
        EXPECT_FLOAT_EQ(a.z, min.z);
        EXPECT_FLOAT_EQ(b.x, max.x);
        EXPECT_FLOAT_EQ(b.y, max.y);
        EXPECT_FLOAT_EQ(b.z, max.z);
    }
};
} // namespace

// Fixes the settings a new maker starts with, which the other tests rely on, and that a null node
// gives false.
TEST_F(qxBoundingBoxesTest, NewMakerSettings)
{
    auto maker = qxMake<qxBoundingBoxesMaker>();
    EXPECT_EQ(maker->_time, -1);
    EXPECT_TRUE(maker->_useWholeAnimation);
    EXPECT_TRUE(maker->_setBoundingBoxes);
    ASSERT_NE(maker->_skinnedBox, nullptr);
    EXPECT_TRUE(maker->_skinnedBox->isEmpty());
    EXPECT_FALSE(maker->apply(qxSmartPointer<qxNode>()));
}

TEST_F(qxBoundingBoxesTest, StaticSubtreesStoreBoxesDynamicOnesDoNot)
{
    auto root = qxMake<qxGroup>();
    auto staticGroup = qxMake<qxGroup>();
    auto mixed = qxMake<qxGroup>();
    auto a = geometry({0, 0, 0}, {1, 1, 1});
    auto b = geometry({2, 0, 0}, {3, 1, 1});
    auto dynamicChild = geometry({-5, 0, 0}, {-4, 1, 1});
    auto c = geometry({0, 4, 0}, {1, 5, 1});
    // One dynamic child is enough to keep the boxes off its parent and off the root, while its
    // sibling c, being fixed, still gets one.
    dynamicChild->setFlags(qxNode::IS_DYNAMIC, true);
    staticGroup->appendChild(a);
    staticGroup->appendChild(b);
    mixed->appendChild(dynamicChild);
    mixed->appendChild(c);
    root->appendChild(staticGroup);
    root->appendChild(mixed);

    auto maker = qxMake<qxBoundingBoxesMaker>();
    ASSERT_TRUE(maker->apply(qxSmartPointer<qxNode>(root.get())));
    expectBox(staticGroup->_bound, {0, 0, 0}, {3, 1, 1});
    expectBox(a->_bound, {0, 0, 0}, {1, 1, 1});
    expectBox(c->_bound, {0, 4, 0}, {1, 5, 1});
    EXPECT_EQ(dynamicChild->_bound, nullptr);
    EXPECT_EQ(mixed->_bound, nullptr);
    EXPECT_EQ(root->_bound, nullptr);

    // A measurement without storing covers everything and leaves the nodes alone.
    maker->removeAll(root);
    EXPECT_EQ(staticGroup->_bound, nullptr);
    qxSmartPointer<qxAABox> box;
    // The returned box is taken over by adopt, so the smart pointer releases it.
    box.adopt(maker->getBoundingBox(root.get()));
    // The dynamic child counts in a measurement: it gives x = -5, b gives x = 3 and c gives y = 5.
    expectBox(box.get(), {-5, 0, 0}, {3, 5, 1});
    // Measuring switches storing off in the maker and leaves it off. Set it again before using the
    // same maker to store boxes.
    EXPECT_FALSE(maker->_setBoundingBoxes);
    EXPECT_EQ(a->_bound, nullptr);
}

// A stored box ends the descent, so changed vertices are seen only after the boxes have been
// removed.
TEST_F(qxBoundingBoxesTest, StoredBoxesAreReusedNotRemeasured)
{
    auto group = qxMake<qxGroup>();
    auto g = geometry({0, 0, 0}, {1, 1, 1});
    group->appendChild(g);
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->apply(qxSmartPointer<qxNode>(group.get()));
    Math::qxVolume* stored = group->_bound;
    ASSERT_NE(stored, nullptr);
    // Moving the vertex is not seen while the stored boxes stay.
    static_cast<Attrs::qxGeometryAttr1_5*>(g->getGeometryAttr(0))
        ->getVertexArray()
        ->setPosition(1, {9, 9, 9});
    maker->apply(qxSmartPointer<qxNode>(group.get()));
    // The same address shows that the box was left alone and not replaced by an equal one.
    EXPECT_EQ(group->_bound, stored);
    expectBox(group->_bound, {0, 0, 0}, {1, 1, 1});
}

TEST_F(qxBoundingBoxesTest, PlanarShadowsKeepTheirBoxButTheirAncestorsDoNot)
{
    // A shadow falls outside its children's box, so no box above it may be stored.
    auto group = qxMake<qxGroup>();
    auto shadow = qxMake<qxPlanarShadowShader>();
    group->appendChild(shadow);
    shadow->appendChild(geometry({0, 1, 0}, {1, 2, 1}));
    auto maker = qxMake<qxBoundingBoxesMaker>();
    // The second pass meets the box already stored on the shadow. Reusing it must not make the
    // group look fixed.
    for (int pass = 0; pass < 2; ++pass)
    {
        maker->apply(qxSmartPointer<qxNode>(group.get()));
        ASSERT_NE(shadow->_bound, nullptr) << pass;
        expectBox(shadow->_bound, {0, 1, 0}, {1, 2, 1});
        EXPECT_EQ(group->_bound, nullptr) << pass;
    }
}

// Checks which transforms move the box of their children and which of them may store it.
TEST_F(qxBoundingBoxesTest, TransformsByTargetAndAnimation)
{
    auto source = qxMake<qxBoxTestSource>();
    struct Case
    {
        const char* what;
        int target;
        bool animated;
        bool whole;
        long long time;
        float minX, maxX;
        bool stored;
    };
    // The static matrix moves x from 0..1 to 10..11. With an input at 3 s the result is 3..4 and
    // not 13..14, because the matrix from the input replaces the static one. Over the whole
    // animation this source cannot be swept, so the children are counted where they are.
    const Case cases[] = {
        {"static model view", 0, false, true, -1, 10, 11, true},
        {"texture matrix moves nothing", 9, false, true, -1, 0, 1, true},
        {"animated over the whole animation stays untransformed", 0, true, true, 0, 0, 1, false},
        {"animated at a time", 0, true, false, 3000000000LL, 3, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto t = translate(10);
        t->setTarget(c.target);
        if (c.animated)
            t->setTransformInput(source.get());
        t->appendChild(geometry({0, 0, 0}, {1, 1, 1}));
        auto root = qxMake<qxGroup>();
        root->appendChild(t);
        auto maker = qxMake<qxBoundingBoxesMaker>();
        maker->_useWholeAnimation = c.whole;
        maker->_time = c.time;
        maker->apply(qxSmartPointer<qxNode>(root.get()));
        qxSmartPointer<qxAABox> box;
        box.adopt(maker->getBoundingBox(root.get()));
        expectBox(box.get(), {c.minX, 0, 0}, {c.maxX, 1, 1});
        // An input rules out storing, even when the box was measured at a fixed time.
        EXPECT_EQ(t->_bound != nullptr, c.stored);
    }
}

// Over the whole animation a key-frame sequence sweeps its children's box over every key.
TEST_F(qxBoundingBoxesTest, KeyFrameSequencesSweepTheBoxOverTheirKeys)
{
    auto sequence = qxMake<qxTransformSequence1_5>();
    sequence->setComponentChannels(qxTransformSequence::TRANSLATION);
    sequence->setKeyFrameCount(3);
    // The keys are (5, 0), (-2, 1) and (20, 2) in x and y. Sweeping a unit box over them gives x
    // from -2 to 21 and y from 0 to 3. The smallest x is in the middle key, so looking at the
    // first and last key would not do.
    const float xs[3] = {5, -2, 20};
    for (int i = 0; i < 3; ++i)
    {
        sequence->setTimeAsLong(i, i * 1000000000LL);
        const qxVec3f v(xs[i], (float)i, 0);
        sequence->setTranslation(i, &v);
    }
    sequence->setDuration(2000000000ULL);
    for (bool whole : {true, false})
    {
        SCOPED_TRACE(whole ? "whole animation" : "at 1 s");
        // The shift by 100 appears in neither expected box, since the sequence takes the place of
        // the static matrix.
        auto t = translate(100);
        t->setTransformInput(sequence.get());
        t->appendChild(geometry({0, 0, 0}, {1, 1, 1}));
        auto root = qxMake<qxGroup>();
        root->appendChild(t);
        auto maker = qxMake<qxBoundingBoxesMaker>();
        maker->_useWholeAnimation = whole;
        // Has an effect only when the whole animation is off; it then picks the middle key, which
        // puts the box at x -2..-1 and y 1..2.
        maker->_time = 1000000000LL;
        maker->apply(qxSmartPointer<qxNode>(root.get()));
        qxSmartPointer<qxAABox> box;
        box.adopt(maker->getBoundingBox(root.get()));
        if (whole)
            expectBox(box.get(), {-2, 0, 0}, {21, 3, 1});
        else
            expectBox(box.get(), {-2, 1, 0}, {-1, 2, 1});
        EXPECT_EQ(t->_bound, nullptr) << "an animated transform stores nothing";
    }
    // A sequence without keys leaves nothing to sweep.
    auto empty = qxMake<qxTransformSequence1_5>();
    auto t = translate(0);
    t->setTransformInput(empty.get());
    t->appendChild(geometry({0, 0, 0}, {1, 1, 1}));
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->_useWholeAnimation = true;
    qxSmartPointer<qxAABox> box;
    box.adopt(maker->getBoundingBox(t.get()));
    // Not even the unmoved box of the children is counted here, unlike with an input that has no
    // keys at all by its type.
    EXPECT_TRUE(box->isEmpty());
}

// An actor measures what it draws, its skin's graph, placed by its transform when that is an
// affine placement; a last element below 1 (a scaling the box cannot keep) stores nothing.
TEST_F(qxBoundingBoxesTest, ActorsMeasureTheirSkinPlacedByTheirTransform)
{
    struct Case
    {
        const char* what;
        float last;
        float minX, maxX;
        bool stored;
    };
    // The geometry spans 0..1 and the transform moves it by 2. Only a last element of exactly 1
    // applies the move, giving 2..3. For 2 and 0 the box stays at 0..1 and is stored all the same,
    // while 0.5 is measured but not stored.
    const Case cases[] = {
        {"affine: moved", 1.0f, 2, 3, true},
        {"below one: not stored", 0.5f, 0, 1, false},
        {"above one: untransformed", 2.0f, 0, 1, true},
        {"zero: untransformed", 0.0f, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto skinned = geometry({0, 0, 0}, {1, 1, 1});
        auto skin = qxMake<qxSkin>();
        // The maker reaches the geometry by way of actor, appearance and skin, so all three
        // references must be set.
        Utils::qxSetReference(skin.get(), qxSkin::k_skinnedGraph, skinned.get());
        auto appearance = qxMake<qxAppearance>();
        Utils::qxSetReference(appearance.get(), qxAppearance::k_skin, skin.get());
        auto actor = qxMake<qxActor>();
        Utils::qxSetReference(actor.get(), qxActor::k_appearance, appearance.get());
        actor->_transform.makeIdentity();
        actor->_transform.setTranslation(2, 0, 0);
        // Set last, because makeIdentity writes this element too.
        actor->_transform[15] = c.last;
        auto maker = qxMake<qxBoundingBoxesMaker>();
        maker->apply(qxSmartPointer<qxNode>(actor.get()));
        if (c.stored)
            expectBox(actor->_bound, {c.minX, 0, 0}, {c.maxX, 1, 1});
        else
        {
            EXPECT_EQ(actor->_bound, nullptr);
            // Since nothing was stored, the measurement is asked for directly to see that the
            // geometry was still covered.
            qxSmartPointer<qxAABox> box;
            box.adopt(maker->getBoundingBox(actor.get()));
            expectBox(box.get(), {c.minX, 0, 0}, {c.maxX, 1, 1});
        }
        EXPECT_EQ(skinned->_bound, nullptr) << "the skin is measured, never given a box";
    }

    // Without a skin or children there is nothing to store; forgetting goes into the skin, not
    // the children.
    auto actor = qxMake<qxActor>();
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->apply(qxSmartPointer<qxNode>(actor.get()));
    EXPECT_EQ(actor->_bound, nullptr);
    auto child = geometry({0, 0, 0}, {1, 1, 1});
    actor->appendChild(child);
    maker->apply(qxSmartPointer<qxNode>(actor.get()));
    // Children of an actor are visited and given boxes, even though its own box comes from the
    // skin.
    ASSERT_NE(child->_bound, nullptr);
    auto skinned = geometry({0, 0, 0}, {1, 1, 1});
    auto skin = qxMake<qxSkin>();
    Utils::qxSetReference(skin.get(), qxSkin::k_skinnedGraph, skinned.get());
    auto appearance = qxMake<qxAppearance>();
    Utils::qxSetReference(appearance.get(), qxAppearance::k_skin, skin.get());
    Utils::qxSetReference(actor.get(), qxActor::k_appearance, appearance.get());
    auto box = qxMake<qxAABox>();
    // The maker does not store a box inside a skin, so one is put there by hand to show that
    // removeAll gets that far.
    Utils::qxSetReference(skinned.get(), qxNode::k_bound, box.get());
    maker->removeAll(actor.get());
    EXPECT_EQ(actor->_bound, nullptr);
    EXPECT_EQ(skinned->_bound, nullptr);
    EXPECT_NE(child->_bound, nullptr);
}

// Skinned geometry extends the normal box and also the maker's separate skinned box. It gets no
// stored box itself and keeps its ancestors from having one.
TEST_F(qxBoundingBoxesTest, SkinnedGeometryCountsTwiceAndStoresNothing)
{
    auto root = qxMake<qxGroup>();
    auto plain = geometry({0, 0, 0}, {1, 1, 1});
    auto skinned = geometry({4, 4, 4}, {5, 5, 5}, true);
    root->appendChild(plain);
    root->appendChild(skinned);
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->apply(qxSmartPointer<qxNode>(root.get()));
    EXPECT_EQ(skinned->_bound, nullptr);
    EXPECT_EQ(root->_bound, nullptr);
    EXPECT_NE(plain->_bound, nullptr);
    expectBox(maker->_skinnedBox, {4, 4, 4}, {5, 5, 5});

    // A geometry node with something other than geometry is not fixed either.
    auto other = geometry({0, 0, 0}, {1, 1, 1});
    other->addGeometryAttr(qxMake<Attrs::qxCullFaceAttr>());
    qxSmartPointer<qxAABox> box;
    box.adopt(qxAABox::_instantiateFromPool(nullptr));
    // The result tells whether the geometry is fixed, not whether the box was extended: it is
    // false here, and the box still covers the triangle.
    EXPECT_FALSE(extendByBoundsOfGeometry(box.get(), other.get()));
    expectBox(box.get(), {0, 0, 0}, {1, 1, 1});
}

// A group with a single child has the same box as that child, so its own saves nothing.
TEST_F(qxBoundingBoxesTest, OptimizeDropsBoxesOfSingleChildGroupsOnly)
{
    auto root = qxMake<qxGroup>();
    auto single = qxMake<qxGroup>();
    auto leaf = geometry({0, 0, 0}, {1, 1, 1});
    single->appendChild(leaf);
    root->appendChild(single);
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->apply(qxSmartPointer<qxNode>(root.get()));
    ASSERT_NE(root->_bound, nullptr);
    ASSERT_NE(single->_bound, nullptr);
    maker->optimize(root.get());
    // The root has a single child as well, but keeps its box because there is nothing above it.
    EXPECT_NE(root->_bound, nullptr); // no parent
    EXPECT_EQ(single->_bound, nullptr);
    EXPECT_NE(leaf->_bound, nullptr); // geometry keeps its box
}

// Checks the walk from a node to its ancestors, with the volume converted at the transform in
// between.
TEST_F(qxBoundingBoxesTest, ParentChainContainment)
{
    auto outer = qxMake<qxGroup>();
    auto t = translate(10);
    auto leaf = qxMake<qxGroup>();
    t->appendChild(leaf);
    outer->appendChild(t);
    qxSmartPointer<qxAABox> parentBox;
    parentBox.adopt(qxAABox::_instantiateFromPool(nullptr));
    parentBox->set({0, 0, 0}, {1, 1, 1});
    // Given to the outer group alone, so the walk has to pass the transform before it finds a box
    // to compare with.
    static_cast<Core::qxObjectRefMetaField*>(qxNode::k_bound)->set(outer.get(), parentBox.get());
    // Going up from leaf, the volume is carried back through the transform and must hold the
    // stored box of an ancestor.
    qxAABox around({9, -1, -1}, {12, 2, 2});
    EXPECT_TRUE(checkParentBoundingBox(leaf.get(), &around));
    qxAABox aside({-3, -1, -1}, {0, 2, 2});
    EXPECT_FALSE(checkParentBoundingBox(leaf.get(), &aside));
    auto animated = qxMake<qxBoxTestSource>();
    t->setTransformInput(animated.get());
    // The same volume was accepted a moment ago. With an input the placement is no longer fixed,
    // so the check must refuse.
    EXPECT_FALSE(checkParentBoundingBox(leaf.get(), &around));
}

TEST_F(qxBoundingBoxesTest, TransformBoxCornersAndUpdateBound)
{
    float out[8][4];
    TransformBox(out, {0, 0, 0}, {1, 2, 3}, qxMatrix44f());
    // The corner number works as three bits: 4 selects the larger x, 2 the larger y and 1 the
    // larger z. Corner 6 is therefore (1, 2, 0). The fourth value is 1 for a point.
    const float expected[8][4] = {{0, 0, 0, 1}, {0, 0, 3, 1}, {0, 2, 0, 1}, {0, 2, 3, 1},
                                  {1, 0, 0, 1}, {1, 0, 3, 1}, {1, 2, 0, 1}, {1, 2, 3, 1}};
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(out[k][c], expected[k][c]) << k << "," << c;
    qxMatrix44f m;
    m.setTranslation(1, 1, 1);
    TransformBox(out, {0, 0, 0}, {1, 1, 1}, m);
    // Corner 7 is (1, 1, 1) before the move and 2 in x after it; corner 0 has z = 0 and ends at 1.
    EXPECT_FLOAT_EQ(out[7][0], 2);
    EXPECT_FLOAT_EQ(out[0][2], 1);

    qxVec3f min(0, 0, 0), max(1, 1, 1);
    // Each axis is widened by itself and never narrowed: x takes -1 from the new box but keeps its
    // maximum of 1, and y keeps its minimum of 0 but takes 2.
    UPDATE_BOUND({-1, 0.5f, 0}, {0.5f, 2, 1}, min, max);
    EXPECT_FLOAT_EQ(min.x, -1);
    EXPECT_FLOAT_EQ(min.y, 0);
    EXPECT_FLOAT_EQ(max.x, 1);
    EXPECT_FLOAT_EQ(max.y, 2);
    EXPECT_FLOAT_EQ(max.z, 1);
}
