/*
 * Drives the render sorter by hand and checks which attributes land in its display lists, and in
 * what order. Tests push state on the traversal's attribute stack, add box geometry under it, pop
 * the state again and then call getOutput, which ends the frame's stream and fills the lists they
 * read. The mode decides whether geometry goes straight into the stream or is first gathered into
 * opaque or transparent packages. A traversal reset starts each further frame. No visual context
 * is set, so nothing is drawn and the checks compare attribute pointers, not pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Attrs::qxAttr;

class qxSorterTest : public qxSgEngineTest
{
protected:
    // The base fixture is set up first because everything here is created on top of it. The
    // closing reset puts the traversal at the start of a frame, so a test can add geometry at
    // once.
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        sorter = traversal->getSorter();
        m = traversal->getAttrStackManager();
        depth = qxMake<Attrs::qxDepthStateAttr>();
        depth->setState(true);
        for (int i = 0; i < 3; ++i)
            nodes.push_back(qxMakeBox(1, 1, 1));
        traversal->reset();
    }
    // Geometry, depth state and traversal are released before the base fixture is torn down, the
    // reverse of SetUp.
    void TearDown() override
    {
        nodes.clear();
        depth = nullptr;
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    // Copies the list as raw pointers in stream order. The copy owns nothing, so it serves for
    // comparing addresses while the fixture or the test keeps the attributes alive.
    static std::vector<qxAttr*> contents(Attrs::qxDisplayListAttr* list)
    {
        std::vector<qxAttr*> out;
        for (int i = 0; i < list->getCount(); ++i)
            out.push_back(list->get(i));
        return out;
    }
    qxAttr* geom(int i) const { return nodes[i]->getAttr(0); }
    // The attribute the stack falls back to when nothing of this type is pushed. The sorter emits
    // it to undo a pushed state, so expected streams name it wherever a state ends.
    qxAttr* defaultOf(Core::qxMetaObject* type) const { return m->getDefaultAttr(type, 0); }

    qxSmartPointer<qxCommonTraversal> traversal;
    // Borrowed from the traversal, like the stack manager below: both pointers are valid only as
    // long as the traversal lives.
    qxSorter* sorter = nullptr;
    qxAttrStackManager* m = nullptr;
    qxSmartPointer<Attrs::qxDepthStateAttr> depth;
    std::vector<qxSmartPointer<qxGeometry>> nodes;
};

TEST_F(qxSorterTest, WithoutPackagesTheStreamKeepsTraversalOrderBetweenLightsAndTheReset)
{
    m->pushAttr(depth);
    sorter->addGeometry(nodes[0], m);
    m->popAttr(depth);
    sorter->addGeometry(nodes[1], m);
    Attrs::qxDisplayListAttr* out = sorter->getOutput(m);
    // Box 0 is added under depth and box 1 after the pop, so the default depth attribute has to
    // come between them; without it box 1 would inherit box 0's state. No package is made, as the
    // opaque count of 0 below confirms.
    std::vector<qxAttr*> want = {sorter->_lightAttrs,
                                 sorter->_firstAttrs,
                                 depth,
                                 geom(0),
                                 defaultOf(Attrs::qxDepthStateAttr::_Meta),
                                 geom(1),
                                 sorter->_lastEmptyRenderPackageAttrs,
                                 defaultOf(Attrs::qxClearAttr::_Meta)};
    EXPECT_EQ(contents(out), want);
    EXPECT_EQ(sorter->getOpaqueRenderPackages()->getCount(), 0);
    // A second request in the same frame changes nothing.
    EXPECT_EQ(sorter->getOutput(m), out);
    EXPECT_EQ(contents(out), want);
}

// Sorting modes with no translucent geometry in the frame: nothing to sort, the stream still ends.
TEST_F(qxSorterTest, SortedTransparencyModesWithoutTranslucentGeometryGiveTheStreamUnsorted)
{
    for (int mode : {(int)qxSorter::SORT_TRANSPARENT_DISTANCE, (int)qxSorter::SORT_TRANSPARENT_TEXTURE})
    {
        traversal->reset();
        sorter->setMode(mode);
        sorter->addGeometry(nodes[0], m);
        Attrs::qxDisplayListAttr* out = sorter->getOutput(m);
        ASSERT_NE(out, nullptr);
        // No blend state is pushed, so the box is not filed as transparent and the sort gets an
        // empty package list.
        EXPECT_EQ(sorter->getTransparentRenderPackages()->getCount(), 0) << mode;
        EXPECT_GT(out->getCount(), 0) << mode;
    }
}

TEST_F(qxSorterTest, GeometryUnderUnchangedStateJoinsOnePackageOrSharesItsState)
{
    struct Case
    {
        const char* what;
        int mode;
        int packages;
    };
    const Case cases[] = {
        {"one package holds both", qxSorter::PACKAGE_OPAQUE, 1},
        {"distance keys: two packages, one state list",
         qxSorter::PACKAGE_OPAQUE | qxSorter::SORT_OPAQUE_DISTANCE_FTB, 2},
    };
    // Both boxes are added under the same pushed depth state. Plain packaging can put them in one
    // package, while sorting by distance needs a key for each geometry and so a package for each.
    for (const Case& c : cases)
    {
        traversal->reset();
        sorter->setMode(c.mode);
        m->pushAttr(depth);
        sorter->addGeometry(nodes[0], m);
        sorter->addGeometry(nodes[1], m);
        m->popAttr(depth);
        ASSERT_EQ(sorter->getOpaqueRenderPackages()->getCount(), c.packages) << c.what;
        if (c.packages == 2)
        {
            // Compares the list pointers, not their contents: the packages must share one state
            // list. That is how two packages still give three entries below, depth once and then
            // both geometries.
            EXPECT_EQ(sorter->getOpaqueRenderPackages()->get(0)->_cachedStateAttrs,
                      sorter->getOpaqueRenderPackages()->get(1)->_cachedStateAttrs);
        }
        sorter->getOutput(m);
        std::vector<qxAttr*> out = contents(sorter->_opaqueAttrs);
        ASSERT_EQ(out.size(), 3u) << c.what;
        EXPECT_EQ(out[0], depth.get()) << c.what;
        // Either order passes: the boxes are the same size and stand under the same matrix, so
        // distance does not tell them apart.
        EXPECT_TRUE((out[1] == geom(0) && out[2] == geom(1)) || (out[1] == geom(1) && out[2] == geom(0)))
            << c.what;
        // The state the packages set is put back after the last one.
        EXPECT_EQ(contents(sorter->_lastEmptyRenderPackageAttrs),
                  std::vector<qxAttr*>{defaultOf(Attrs::qxDepthStateAttr::_Meta)})
            << c.what;
    }
}

TEST_F(qxSorterTest, DistanceComparatorPutsFartherFirstAndNeverAnswersEqual)
{
    for (int i = 0; i < 2; ++i)
        sorter->appendOpaqueRenderPackage(sorter->allocateRenderPackage());
    // The comparator receives pointers to package indices, in the manner of qsort, and looks the
    // packages up through this global, so it must be set before any call.
    g_renderPackages = sorter->getOpaqueRenderPackages();
    const struct
    {
        float a, b;
        int want;
    } cases[] = {{1, 4, 1}, {4, 1, -1}, {2, 2, -1}};
    // Package 0 has distance a and package 1 distance b. With 1 and 4 the answer is 1, which puts
    // the nearer package 0 after package 1; with 4 and 1 it is -1.
    for (const auto& c : cases)
    {
        g_renderPackages->get(0)->_distance = c.a;
        g_renderPackages->get(1)->_distance = c.b;
        int ia = 0, ib = 1;
        EXPECT_EQ(CompareDistanceBTF(&ia, &ib), c.want) << c.a << " vs " << c.b;
    }
    // The last case left both distances at 2, so this asks about the tie from the other side, and
    // the answer is -1 again.
    int ia = 0, ib = 1;
    EXPECT_EQ(CompareDistanceBTF(&ib, &ia), -1);
}

TEST_F(qxSorterTest, ForcingNoSeparationMakesEveryGeometryTransparent)
{
    // The box has no blend state, so the flag alone sends it to the transparent packages.
    sorter->setForceNoSeparate(true);
    sorter->addGeometry(nodes[0], m);
    EXPECT_EQ(sorter->getTransparentRenderPackages()->getCount(), 1);
    EXPECT_EQ(sorter->getOpaqueRenderPackages()->getCount(), 0);
}

TEST_F(qxSorterTest, OpaquePackagesGroupByTextureAndKeepTheOrderNextFrame)
{
    sorter->setMode(qxSorter::PACKAGE_OPAQUE | qxSorter::SORT_OPAQUE_TEXTURE);
    auto t1 = qxMake<Attrs::qxTextureBindAttr>();
    auto t2 = qxMake<Attrs::qxTextureBindAttr>();
    // Textures in the order t?, t?, t? by address: low, high, low.
    qxAttr* low = std::min<qxAttr*>(t1.get(), t2.get());
    // The sorting key is the texture attribute's address. Which of the two was allocated lower is
    // not known beforehand, so they are ordered here to make the arrival order certain.
    qxAttr* high = std::max<qxAttr*>(t1.get(), t2.get());
    qxAttr* order[] = {low, high, low, high, low};
    std::vector<qxSmartPointer<qxGeometry>> many;
    // The second frame repeats the same textures with new boxes on the same sorter, so whatever it
    // carries over from the first frame must still give a sorted result.
    for (int frame = 0; frame < 2; ++frame)
    {
        traversal->reset();
        many.clear();
        for (qxAttr* t : order)
        {
            many.push_back(qxMakeBox(1, 1, 1));
            m->pushAttr(t);
            sorter->addGeometry(many.back(), m);
            m->popAttr(t);
        }
        sorter->getOutput(m);
        // The keys are read through the index list because sorting orders the indices, not the
        // packages themselves.
        std::vector<uintptr_t> keys;
        for (int i = 0; i < sorter->_opaquePackageIndices->getCount(); ++i)
            keys.push_back(reinterpret_cast<uintptr_t>(sorter->getOpaqueRenderPackages()
                                                           ->get(sorter->_opaquePackageIndices->get(i))
                                                           ->_sortingCache));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "frame " << frame;
        // Each texture is bound once: low, its three geometries, high, its two.
        std::vector<qxAttr*> out = contents(sorter->_opaqueAttrs);
        // In arrival order low, high, low, high, low the texture would change five times; grouped,
        // it is set twice.
        EXPECT_EQ(std::count(out.begin(), out.end(), low), 1) << "frame " << frame;
        EXPECT_EQ(std::count(out.begin(), out.end(), high), 1) << "frame " << frame;
    }
}

TEST_F(qxSorterTest, TransparentGeometryWithoutCullingIsDrawnOncePerSide)
{
    sorter->setMode(qxSorter::PACKAGE_TRANSPARENT);
    sorter->setTransparencyDrawMode(qxSorter::TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK);
    // Blending is what makes the box count as transparent here.
    auto blend = qxMake<Attrs::qxBlendStateAttr>();
    blend->setState(true);
    auto cull = qxMake<Attrs::qxCullFaceAttr>();
    cull->setState(true);
    // Without a culling state both sides are visible, so the box is drawn twice, once under each
    // of the sorter's own culling attributes. With culling already on, one side is hidden and one
    // draw is enough.
    for (bool culled : {false, true})
    {
        traversal->reset();
        m->pushAttr(blend);
        if (culled)
            m->pushAttr(cull);
        sorter->addGeometry(nodes[0], m);
        if (culled)
            m->popAttr(cull);
        m->popAttr(blend);
        sorter->getOutput(m);
        std::vector<qxAttr*> out = contents(sorter->_transpAttrs);
        EXPECT_EQ(std::count(out.begin(), out.end(), geom(0)), culled ? 1 : 2) << culled;
        if (!culled)
        {
            auto at = std::find(out.begin(), out.end(), static_cast<qxAttr*>(sorter->_cullFaceFront));
            ASSERT_NE(at, out.end());
            std::vector<qxAttr*> five(at, at + 5);
            // The run ends with the default culling attribute, so the sorter's own culling does
            // not leak into what follows.
            std::vector<qxAttr*> want = {sorter->_cullFaceFront, geom(0), sorter->_cullFaceBack, geom(0),
                                         defaultOf(Attrs::qxCullFaceAttr::_Meta)};
            EXPECT_EQ(five, want);
        }
    }
}

// Placements of one definition: each draws its back side, then its front side, under its own
// matrix. Grouped by state, every back side comes first and each culling state is set once; a
// package under order-dependent state (depth here) keeps its place and nothing crosses it.
TEST_F(qxSorterTest, OpaqueGeometryUnderOneStateIsDrawnTogetherWithoutCrossingOrderDependentState)
{
    sorter->setSortOpaqueByState(true);
    auto back = qxMake<Attrs::qxCullFaceAttr>();
    back->setState(true);
    // Culling the front faces leaves the back side to be drawn, hence the name; the other
    // attribute is the reverse.
    back->setMode(Gfx::QX_GFX_CULL_FACE_MODE_FRONT);
    auto front = qxMake<Attrs::qxCullFaceAttr>();
    front->setState(true);
    front->setMode(Gfx::QX_GFX_CULL_FACE_MODE_BACK);
    std::vector<qxSmartPointer<qxGeometry>> g;
    std::vector<qxSmartPointer<Attrs::qxModelViewMatrixAttr>> placements;
    // Boxes 0 to 5 go in pairs to the three placements; box 6 is the one drawn under depth.
    for (int i = 0; i < 7; ++i)
        g.push_back(qxMakeBox(1, 1, 1));
    for (int i = 0; i < 3; ++i)
        placements.push_back(qxMake<Attrs::qxModelViewMatrixAttr>());
    auto geometryOf = [&](int i) { return g[i]->getAttr(0); };
    // Adds one placement's two sides under its matrix. Pops mirror the pushes, so no state is left
    // for the next placement.
    auto place = [&](int placement, int backGeometry, int frontGeometry)
    {
        m->pushAttr(placements[placement]);
        m->pushAttr(back);
        sorter->addGeometry(g[backGeometry], m);
        m->popAttr(back);
        m->pushAttr(front);
        sorter->addGeometry(g[frontGeometry], m);
        m->popAttr(front);
        m->popAttr(placements[placement]);
    };
    // Reduces a stream to the box numbers in drawing order, skipping the state attributes between
    // them.
    auto drawn = [&](const std::vector<qxAttr*>& out)
    {
        std::vector<int> order;
        for (qxAttr* a : out)
            for (int i = 0; i < 7; ++i)
                if (a == geometryOf(i))
                    order.push_back(i);
        return order;
    };

    traversal->reset();
    place(0, 0, 1);
    place(1, 2, 3);
    place(2, 4, 5);
    sorter->getOutput(m);
    std::vector<qxAttr*> out = contents(sorter->_opaqueAttrs);
    EXPECT_EQ(drawn(out), (std::vector<int>{0, 2, 4, 1, 3, 5}));
    EXPECT_EQ(std::count(out.begin(), out.end(), back.get()), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), front.get()), 1);
    // Grouping by culling state parts the two sides of a placement, so its matrix has to be set
    // again: once among the back sides 0, 2, 4 and once among the front sides 1, 3, 5.
    for (auto& placement : placements)
        EXPECT_EQ(std::count(out.begin(), out.end(), placement.get()), 2);

    traversal->reset();
    place(0, 0, 1);
    place(1, 2, 3);
    m->pushAttr(depth);
    sorter->addGeometry(g[6], m);
    m->popAttr(depth);
    place(2, 4, 5);
    sorter->getOutput(m);
    // Grouping happens separately on each side of box 6: 0, 1, 2, 3 become 0, 2, 1, 3, then 6
    // keeps its place, and 4, 5 stay behind it although box 4 shares its culling state with 0 and
    // 2.
    EXPECT_EQ(drawn(contents(sorter->_opaqueAttrs)), (std::vector<int>{0, 2, 1, 3, 6, 4, 5}));

    // Off, the packages keep the traversal's order.
    sorter->setSortOpaqueByState(false);
    sorter->setMode(qxSorter::PACKAGE_OPAQUE);
    traversal->reset();
    place(0, 0, 1);
    place(1, 2, 3);
    sorter->getOutput(m);
    EXPECT_EQ(drawn(contents(sorter->_opaqueAttrs)), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(qxSorterTest, NestedCompoundPackagesMakeOnePackageFiledByTheOutermostFlags)
{
    sorter->beginCompoundRenderPackage(false, false);
    sorter->beginCompoundRenderPackage(true, true); // joins the outer one; its flags are ignored
    sorter->addGeometry(nodes[0], m);
    m->pushAttr(depth);
    sorter->addGeometry(nodes[1], m);
    m->popAttr(depth);
    // Ends only the inner level. Nothing is filed until the outermost compound package ends, hence
    // the count of 0 here and 1 after the next call.
    sorter->endCompoundRenderPackage();
    EXPECT_EQ(sorter->getOpaqueRenderPackages()->getCount(), 0);
    sorter->endCompoundRenderPackage();
    sorter->endCompoundRenderPackage(); // unmatched: nothing happens
    ASSERT_EQ(sorter->getOpaqueRenderPackages()->getCount(), 1);
    EXPECT_EQ(sorter->getTransparentRenderPackages()->getCount(), 0);
    // Both geometries stay in one package although the state changes between them.
    EXPECT_EQ(sorter->getOpaqueRenderPackages()->get(0)->_theMass->getCount(), 2);
    sorter->getOutput(m);
    // Inside a compound package the state change is kept in traversal order, so depth stands
    // between the two boxes and applies only to the second.
    std::vector<qxAttr*> want = {geom(0), depth, geom(1)};
    EXPECT_EQ(contents(sorter->_opaqueAttrs), want);

    // An empty compound package is dropped.
    traversal->reset();
    sorter->beginCompoundRenderPackage(false, true);
    sorter->endCompoundRenderPackage();
    sorter->getOutput(m);
    EXPECT_EQ(sorter->_firstPackages->getCount(), 0);
}

} // namespace
} // namespace Qon::Sg
