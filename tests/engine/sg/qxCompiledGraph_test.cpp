/*
 * Checks that a compiled graph draws what the same content draws uncompiled, and that its compile
 * state follows fixed rules. The rendering tests build the content twice, put one copy under a
 * qxCompiledGraph, draw both in the same surroundings and count the pixels that differ. They cover
 * reuse in a second frame, animated transforms and one graph under two parents. The other tests
 * compile without a context and look at the result codes and at the slots that hold default state.
 */
#include "engine/sg/qxCompiledGraph.h"

#include <vector>

#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSource.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

namespace Qon::Sg
{
// Moves along x by the time in seconds.
class qxCompileTestSource : public qxTransformSource
{
    QX_DECLARE_CLASS(qxCompileTestSource)
public:
    qxCompileTestSource() {}
    bool getMatrix(Math::qxMatrix44f& m, long long time) override
    {
        m.makeIdentity();
        // Time is in nanoseconds: 2000000000 gives a shift of 2 units. The result depends on the
        // time alone, so two graphs asked at the same time get the same matrix.
        m.setTranslation((float)time / 1e9f, 0, 0);
        return true;
    }
};
QX_IMPLEMENT_CLASS(qxCompileTestSource, qxTransformSource, nullptr, nullptr, nullptr)

namespace
{

using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

qxSmartPointer<qxTransform> translation(float x, float y)
{
    auto t = qxMake<qxTransform>();
    qxMatrix44f m;
    m.setTranslation(x, y, 0);
    t->setMatrix(&m);
    return t;
}

// A cube of half size h under a material of the colour, moved by (x, y).
qxSmartPointer<qxTransform> coloredCube(float x, float y, float h, qxVec4f color)
{
    auto move = translation(x, y);
    auto material = qxMake<Attrs::qxMaterialAttr>();
    material->setDiffuse(color);
    material->setAmbient(qxVec4f(0, 0, 0, 1));
    material->setSpecular(qxVec4f(0, 0, 0, 1));
    // With the other terms black, a face that looks against the light shows exactly the diffuse
    // colour, which keeps the two cubes easy to tell apart.
    material->setEmissive(qxVec4f(0, 0, 0, 1));
    auto surface = qxMakeAttrSet({material});
    surface->appendChild(qxMakeBox(h, h, h));
    move->appendChild(surface);
    return move;
}

class qxCompiledGraphGLTest : public qxRenderGLTest
{
protected:
    void SetUp() override
    {
        qxRenderGLTest::SetUp();
        if (IsSkipped())
            return;
        traversal = qxMake<qxCommonTraversal>();
        ASSERT_NE(traversal->setVisualContext(context), 0);
        // Has to be done before a test calls scene, which reads the projection matrix from the
        // traversal.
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
    // Projection, depth test and a white light along -z around the content.
    qxSmartPointer<qxAttrSet> scene(qxNode* content)
    {
        auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
        projection->setMatrix(traversal->getProjectionMatrix());
        auto lighting = qxMake<Attrs::qxLightingStateAttr>();
        lighting->setState(true);
        auto depth = qxMake<Attrs::qxDepthStateAttr>();
        depth->setState(true);
        auto root = qxMakeAttrSet({projection, lighting, depth});
        auto light = qxMake<Attrs::qxLightAttr>();
        light->_lightType = 0;
        light->setDirection(qxVec3f(0, 0, -1));
        light->setDiffuse(qxVec4f(1, 1, 1, 1));
        light->setAmbient(qxVec4f(0, 0, 0, 1));
        light->setSpecular(qxVec4f(0, 0, 0, 1));
        auto lights = qxMake<qxLightSet>();
        lights->appendLight(light);
        root->appendChild(lights);
        auto on = qxMake<Attrs::qxLightStateAttr>();
        on->setLight(light);
        on->setState(true);
        auto lit = qxMake<qxLightStateSet>();
        lit->appendLightStateAttr(on);
        root->appendChild(lit);
        // From here on the graph keeps the content alive. Callers rely on that when they pass the
        // pointer of a temporary, as in scene(makeContent().get()).
        lit->appendChild(content);
        return root;
    }
    std::vector<unsigned char> frame(qxNode* root, long long time = 0)
    {
        clear();
        traversal->setUserTimeState(true);
        traversal->setTimeAsLong(time);
        // The traversal buffers the time it has fetched. Resetting after the new time is set makes
        // this walk fetch that one and not the time of the frame before.
        traversal->reset();
        traversal->apply(root);
        traversal->getOutput()->apply(context.get());
        return readPixels();
    }
    // Counts pixels, not channels: the break leaves a pixel after its first channel that is off by
    // more than 2. (204, 102, 51) against (204, 104, 54) counts once, for the 3 in the last
    // channel. Alpha is ignored, and the comparison ends with the shorter image.
    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[i + c]) - int(b[i + c])) > 2)
                {
                    ++n;
                    break;
                }
        return n;
    }
    // Counts the pixels that are not pure black. Tests require more than 100 of them so that two
    // blank images cannot pass as equal.
    static int litPixels(const std::vector<unsigned char>& image)
    {
        int n = 0;
        for (size_t i = 0; i < image.size(); i += 4)
            n += (image[i] | image[i + 1] | image[i + 2]) != 0;
        return n;
    }
    qxSmartPointer<qxCommonTraversal> traversal;
};

TEST_F(qxCompiledGraphGLTest, CompiledGraphDrawsTheSamePixelsAsThePlainOne)
{
    // Two cubes of different colours under a shared outer transform, one of them moved again.
    auto makeContent = []
    {
        auto outer = translation(0.25f, 0);
        outer->appendChild(coloredCube(-1, 0, 0.5f, qxVec4f(0.8f, 0.4f, 0.2f, 1)));
        outer->appendChild(coloredCube(1, 0.5f, 0.4f, qxVec4f(0.2f, 0.6f, 0.9f, 1)));
        return outer;
    };
    auto plainContent = makeContent();
    auto plain = scene(plainContent.get());
    auto compiledGraph = qxMake<qxCompiledGraph>();
    // The content is built a second time instead of shared, so compiling cannot change the graph
    // that supplies the expected image.
    compiledGraph->appendChild(makeContent());
    auto compiled = scene(compiledGraph.get());

    const std::vector<unsigned char> expected = frame(plain.get());
    ASSERT_GT(litPixels(expected), 100);
    // The first frame compiles and draws, the second draws from the lists that are already there.
    // Both have to match.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass ? "second frame" : "first frame");
        std::vector<unsigned char> image = frame(compiled.get());
        EXPECT_TRUE(compiledGraph->compiled());
        EXPECT_EQ(compiledGraph->_lastCompileResult, qxCompiledGraph::kNone);
        EXPECT_EQ(differing(image, expected), 0);
    }
    // Three recorded transforms below the root, with their parents.
    ASSERT_EQ(compiledGraph->_xformInfoList->getCount(), 4);
    // Entry 0 stands for the root. The outer transform is entry 1 with parent 0, and the
    // transforms of the two cubes are entries 2 and 3, both with parent 1.
    EXPECT_EQ(compiledGraph->_xformInfoList->get(1)->_parentIdx, 0);
    EXPECT_EQ(compiledGraph->_xformInfoList->get(2)->_parentIdx, 1);
    EXPECT_EQ(compiledGraph->_xformInfoList->get(3)->_parentIdx, 1);
    ASSERT_NE(compiledGraph->_bound, nullptr);
}

TEST_F(qxCompiledGraphGLTest, AnimatedTransformsMoveWithoutRecompiling)
{
    // Both graphs read from this one source, so a difference in the picture can only come from the
    // way the compiled graph applies the matrix.
    auto source = qxMake<qxCompileTestSource>();
    auto makeContent = [&]
    {
        auto animated = qxMake<qxTransform>();
        animated->setTransformInput(source.get());
        animated->appendChild(coloredCube(-1, 0, 0.5f, qxVec4f(0.8f, 0.4f, 0.2f, 1)));
        return animated;
    };
    auto plain = scene(makeContent().get());
    auto compiledGraph = qxMake<qxCompiledGraph>();
    compiledGraph->appendChild(makeContent());
    auto compiled = scene(compiledGraph.get());
    // At 0, 1 and 2 seconds the cube, which starts at x = -1, is drawn at -1, 0 and 1.
    const long long times[] = {0, 1000000000LL, 2000000000LL};
    Attrs::qxAttr* firstList = nullptr;
    for (long long t : times)
    {
        SCOPED_TRACE(t);
        std::vector<unsigned char> expected = frame(plain.get(), t);
        std::vector<unsigned char> image = frame(compiled.get(), t);
        EXPECT_EQ(differing(image, expected), 0);
        // The address of the first entry in the compiled list is kept from the first frame.
        // Finding the same object there later is taken as the sign that the list was not built
        // again.
        if (!firstList)
            firstList = compiledGraph->_compiledList->get(0);
        EXPECT_EQ(compiledGraph->_compiledList->get(0), firstList); // not recompiled
    }
}

TEST_F(qxCompiledGraphGLTest, OneGraphUnderTwoParentsInOneFrame)
{
    auto compiledGraph = qxMake<qxCompiledGraph>();
    compiledGraph->appendChild(coloredCube(0, 0, 0.4f, qxVec4f(0.8f, 0.4f, 0.2f, 1)));
    auto left = translation(-1, 0);
    auto right = translation(1, 0);
    // The same node is visited twice in one walk, under different matrices, before any output is
    // applied. If the second visit overwrote what the first one left, both cubes would be drawn in
    // the same place.
    left->appendChild(compiledGraph);
    right->appendChild(compiledGraph);
    auto both = qxMake<qxGroup>();
    both->appendChild(left);
    both->appendChild(right);

    auto plainBoth = qxMake<qxGroup>();
    for (float x : {-1.0f, 1.0f})
    {
        // The reference uses a separate cube for each side, so nothing is shared in it.
        auto t = translation(x, 0);
        t->appendChild(coloredCube(0, 0, 0.4f, qxVec4f(0.8f, 0.4f, 0.2f, 1)));
        plainBoth->appendChild(t);
    }
    std::vector<unsigned char> expected = frame(scene(plainBoth.get()).get());
    std::vector<unsigned char> image = frame(scene(both.get()).get());
    ASSERT_GT(litPixels(expected), 100);
    EXPECT_EQ(differing(image, expected), 0);
}

class qxCompiledGraphTest : public qxSgEngineTest
{
};

TEST_F(qxCompiledGraphTest, EmptyGraphHasNothingToCompileAndDrawsNothing)
{
    auto graph = qxMake<qxCompiledGraph>();
    EXPECT_EQ(graph->_priorStateUsage, qxCompiledGraph::kUsedAndRestored);
    EXPECT_FALSE(qxCompiledGraph::k_compiledList->isPersistent());
    EXPECT_TRUE(qxCompiledGraph::k_priorStateUsage->isPersistent());
    // No context is needed to find out that there is nothing to compile. The result is returned
    // and also kept in _lastCompileResult, where later calls find it.
    EXPECT_EQ(graph->compile(nullptr), qxCompiledGraph::kNothingToCompile);
    EXPECT_EQ(graph->_lastCompileResult, qxCompiledGraph::kNothingToCompile);
    EXPECT_FALSE(graph->compiled());

    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    traversal->getSorter()->setMode(qxSorter::PACKAGE_OPAQUE);
    traversal->reset();
    traversal->apply(graph.get());
    EXPECT_EQ(traversal->getSorter()->getOpaqueRenderPackages()->getCount(), 0);
    // The error stays until the graph is reset.
    EXPECT_EQ(graph->traverse(traversal.get()), qxCompiledGraph::kNothingToCompile);
    // Adding a child does not clear the kept error: the next traverse returns it again without a
    // new attempt. Only after reset does traverse compile the graph, and it does so by itself.
    graph->appendChild(qxMakeBox(1, 1, 1));
    EXPECT_EQ(graph->traverse(traversal.get()), qxCompiledGraph::kNothingToCompile);
    graph->reset();
    EXPECT_EQ(graph->traverse(traversal.get()), qxCompiledGraph::kNone);
    EXPECT_TRUE(graph->compiled());
}

TEST_F(qxCompiledGraphTest, DefaultStateByPriorStateUsage)
{
    struct Case
    {
        const char* what;
        int usage;
    };
    const Case cases[] = {{"not used", qxCompiledGraph::kNotUsed},
                          {"used", qxCompiledGraph::kUsed},
                          {"used and restored", qxCompiledGraph::kUsedAndRestored}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto graph = qxMake<qxCompiledGraph>();
        // The usage has to be set before compile, since it decides which default states are put
        // into the list.
        graph->_priorStateUsage = c.usage;
        graph->appendChild(coloredCube(0, 0, 1, qxVec4f(1, 0, 0, 1)));
        ASSERT_EQ(graph->compile(nullptr), qxCompiledGraph::kNone);
        auto* list = graph->_compiledList;
        ASSERT_GT(list->getCount(), 0);
        // No slot holds a shared default any longer: each stand-in is the graph's own.
        for (int i = 0; i < graph->_destRestoreAttrPtr->getCount(); ++i)
        {
            Attrs::qxAttr* a = list->get(graph->_destRestoreAttrPtr->get(i));
            EXPECT_GE(graph->_dupDefaultAttrs->find(static_cast<Core::qxObject*>(a)), 0);
        }
        if (c.usage == qxCompiledGraph::kNotUsed)
        {
            // If the prior state is not used, nothing has to be put back to a default, so no slot
            // may be noted.
            EXPECT_EQ(graph->_destRestoreAttrPtr->getCount(), 0);
        }
        if (c.usage == qxCompiledGraph::kUsed && graph->_destRestoreAttrPtr->getCount() > 0)
        {
            // In this mode the last noted slot must lie before the final entry, so the list does
            // not end by setting a default. The count is tested first because an empty list has no
            // last slot to read.
            EXPECT_LT(graph->_destRestoreAttrPtr->get(graph->_destRestoreAttrPtr->getCount() - 1),
                      list->getCount() - 1);
        }
    }
}

} // namespace
} // namespace Qon::Sg
