// Multi-resolution instances: index data at each level, the level the traversal picks by eye
// distance, drawing through the common traversal, and instances with their cores in scene files.
#include "engine/sg/qxMultiResolutionMeshInstance.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxMultiResolutionMeshCore.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Gfx::qxIndexArray;
using Math::qxVec3f;

namespace
{
// A flat grid of n x n quads over [-1, 1]^2 at z = 0, facing +z, generated into a core.
qxSmartPointer<qxMultiResolutionMeshCore> gridCore(unsigned int n, int policy)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    std::vector<qxVec3f> corners;
    // Neighbouring quads compute a shared corner from the same integers, so its coordinates are
    // bit for bit equal and the corners can be welded. For n = 6 the 216 corners make 72 triangles
    // over 49 vertices.
    auto at = [n](unsigned int x, unsigned int y)
    { return qxVec3f(-1.0f + 2.0f * (float)x / (float)n, -1.0f + 2.0f * (float)y / (float)n, 0.0f); };
    for (unsigned int y = 0; y < n; ++y)
        for (unsigned int x = 0; x < n; ++x)
            for (auto c :
                 {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)})
                corners.push_back(c);
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions),
                               (unsigned int)corners.size(), 0, nullptr);
    for (unsigned int i = 0; i < corners.size(); ++i)
        attr->getVertexArray()->setPosition(i, corners[i]);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned int)corners.size() / 3, 0, 0);
    auto core = qxMake<qxMultiResolutionMeshCore>();
    core->setGeometryAttr(attr);
    // The policy and the minimum are read by generate(), so they are set before it. A minimum of 2
    // polygons leaves a base mesh that still has something to draw.
    core->_placementPolicy = policy;
    core->_minimumPolygonCount = 2;
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns the core. A failure is recorded and the caller goes on.
    EXPECT_EQ(core->generate(), kSuccess);
    return core;
}

// Reads only the corners of the polygons now in use, three for each. What the array holds past
// that point is not part of the current level and must not be compared.
std::vector<unsigned int> indicesOf(const qxMultiResolutionMeshInstance* m)
{
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < 3 * m->_currentPolygonCount; ++i)
        out.push_back(m->_instanceArray->getIndex(i));
    return out;
}

// The geometry attribute sits in slot 0 and is there only once a core has been bound; a refused
// core leaves the instance with no attributes.
Attrs::qxGeometryAttr* drawn(qxMultiResolutionMeshInstance* m)
{
    return Attrs::qxGeometryAttr::dynamicCast(m->getAttr(0));
}

class qxMultiResolutionMeshInstanceTest : public qxSgEngineTest
{
};
} // namespace

TEST_F(qxMultiResolutionMeshInstanceTest, LevelsRebuildExactlyAndEqualCountsChangeNothing)
{
    for (int policy : {0, 1})
    {
        auto core = gridCore(6, policy);
        auto m = qxMake<qxMultiResolutionMeshInstance>();
        ASSERT_EQ(m->setMultiResolutionMeshCore(core), kSuccess);
        m->setTargetResolution(1.0f);
        EXPECT_EQ(m->_currentPolygonCount, core->_maximumPolygonCount);
        // The full level is kept here so that going down to half and back up can be checked index
        // by index. A collapse that was not undone exactly would show as a difference.
        const std::vector<unsigned int> full = indicesOf(m);
        if (policy == 0)
        {
            // This comparison is for substitution only, where no vertices are added. Policy 1
            // creates merged vertices, so it is held to the round trip below instead.
            for (unsigned int i = 0; i < full.size(); ++i)
                ASSERT_EQ(full[i], core->_indexArray->getIndex(i)) << "substitution: the full mesh itself";
        }
        m->setTargetResolution(0.5f);
        EXPECT_LT(m->_currentPolygonCount, core->_maximumPolygonCount);
        for (unsigned int v : indicesOf(m))
            EXPECT_LE(v, m->_currentVertexCount) << "every corner drawn at a present vertex";
        m->setTargetResolution(1.0f);
        EXPECT_EQ(indicesOf(m), full) << policy;

        m->setTargetResolution(0.0f);
        EXPECT_EQ(m->_currentPolygonCount, core->_minimumPolygonCount);
        EXPECT_EQ(drawn(m)->_numPrims, core->_minimumPolygonCount);
        for (unsigned int v : indicesOf(m))
            EXPECT_LT(v, core->_minimumVertexCount) << "the base mesh uses base vertices only";
        // A second call landing on the same count leaves the index data alone.
        m->_instanceArray->setIndex(0, 0);
        const std::vector<unsigned int> marked = indicesOf(m);
        // Of 72 triangles, 0.0001 is far less than one polygon, so the count stays at the minimum.
        // A rebuild would put back the index overwritten above; equality with the marked data
        // shows that none took place.
        m->setTargetResolution(0.0001f);
        EXPECT_EQ(indicesOf(m), marked);
    }
}

TEST_F(qxMultiResolutionMeshInstanceTest, EyeDistanceMapsToResolutionByPolicy)
{
    auto m = qxMake<qxMultiResolutionMeshInstance>();
    EXPECT_EQ(m->_nearEvaluationDistance, 0.1f);
    EXPECT_EQ(m->_farEvaluationDistance, 1000.0f);
    m->_nearEvaluationDistance = 10;
    m->_farEvaluationDistance = 20;
    // Distance 15 lies halfway between 10 and 20, so the linear share is (20 - 15) / (20 - 10) =
    // 0.5. Policy 0 returns it as it is, 1 squares it to 0.25, 2 takes the root, about 0.707, and
    // 3 answers full resolution. An unknown policy such as 7 gives -1.
    const struct
    {
        int policy;
        float expected;
    } cases[] = {{0, 0.5f}, {1, 0.25f}, {2, std::sqrt(0.5f)}, {3, 1.0f}, {7, -1.0f}};
    for (auto c : cases)
    {
        m->_evaluationPolicy = c.policy;
        EXPECT_NEAR(m->evaluateResolution(15), c.expected, 1e-6f) << c.policy;
    }
    m->_evaluationPolicy = 0;
    // Distances outside the range are clamped: the linear formula alone would give 1.5 at 5 and
    // -0.5 at 25.
    EXPECT_EQ(m->evaluateResolution(5), 1.0f);
    EXPECT_EQ(m->evaluateResolution(25), 0.0f);
}

TEST_F(qxMultiResolutionMeshInstanceTest, InconsistentCoresAreRefused)
{
    auto core = gridCore(3, 0);
    // get() hands back a reference, so this edits the table in place. The last vertex becomes its
    // own proxy, which breaks the rule that a proxy is lower than its vertex, and following it
    // would never end.
    core->_proxyArray->get((int)core->_maximumVertexCount - 1) = core->_maximumVertexCount - 1; // a loop
    auto m = qxMake<qxMultiResolutionMeshInstance>();
    EXPECT_EQ(m->setMultiResolutionMeshCore(core), kFailure);
    // A refused core is not kept and no geometry is attached, so the instance stays unbound and
    // later calls on it have nothing to work on.
    EXPECT_EQ(m->_mrmCore, nullptr);
    m->setTargetResolution(0.5f); // unbound: nothing happens
    EXPECT_EQ(m->getAttrCount(), 0);
}

TEST_F(qxMultiResolutionMeshInstanceTest, InstancesAndCoresComeBackFromASceneFile)
{
    Core::qxQXBFile::dazRegister();
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::string file = ::testing::TempDir() + "kv_mrm_" + std::to_string(getpid()) + ".qxb";
    // Declared outside the block because it is the one thing carried across. The core, the
    // instance and the writer are gone before the file is read, so what is compared below can only
    // come from the file.
    std::vector<unsigned int> half;
    {
        auto core = gridCore(4, 1);
        auto m = qxMake<qxMultiResolutionMeshInstance>();
        ASSERT_EQ(m->setMultiResolutionMeshCore(core), kSuccess);
        m->setTargetResolution(0.5f);
        half = indicesOf(m);
        auto out = qxMake<Core::qxQXBFile>();
        // Only the mesh is added by name; its core has to be written and found again through the
        // mesh.
        out->addObject(m, "mesh", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile(file.c_str()), 0);
    // Deleted as soon as it has been read, so a failing check further down does not leave it
    // behind.
    std::remove(file.c_str());
    auto* m = dynamic_cast<qxMultiResolutionMeshInstance*>(in->findObjectRefByEntryName("mesh"));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->_mrmCore, nullptr);
    EXPECT_TRUE(m->_mrmCore->isConsistent());
    // Compared before any call to setTargetResolution, so the level itself must have been stored
    // and not worked out again. The call after it shows that the restored core can still drive a
    // change of level.
    EXPECT_EQ(indicesOf(m), half) << "a consistent instance keeps its state";
    m->setTargetResolution(1.0f);
    EXPECT_EQ(m->_currentPolygonCount, m->_mrmCore->_maximumPolygonCount);
}

namespace
{
class qxMultiResolutionMeshInstanceGLTest : public qxRenderGLTest
{
};
} // namespace

TEST_F(qxMultiResolutionMeshInstanceGLTest, NearTheEyeTheFullSilhouetteFarAwayTheBaseMesh)
{
    auto traversal = qxMake<qxCommonTraversal>();
    ASSERT_NE(traversal->setVisualContext(context), 0);
    traversal->setPerspective(60, 0, 1, 1, 100);
    Math::qxMatrix44f view;
    view.makeLookAt(qxVec3f(0, 0, 5), qxVec3f(0, 0, 0), qxVec3f(0, 1, 0));
    traversal->setViewMatrix(&view);
    auto projection = qxMake<Attrs::qxProjectionMatrixAttr>();
    projection->setMatrix(traversal->getProjectionMatrix());
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    depth->setState(true);
    auto root = qxMakeAttrSet({projection, depth});
    auto core = gridCore(8, 0);
    auto mesh = qxMake<qxMultiResolutionMeshInstance>();
    ASSERT_EQ(mesh->setMultiResolutionMeshCore(core), kSuccess);
    root->appendChild(mesh);

    // Eye distance 5 within the near distance: full resolution. The square spans +-1 at distance 5
    // under a 60 degree field: +-0.3464 of the half width, pixels 20.9 to 43.1 of 64.
    mesh->_nearEvaluationDistance = 10;
    mesh->_farEvaluationDistance = 20;
    clear();
    traversal->reset();
    // Applying the traversal picks the level and fills the output; drawing happens when that
    // output is applied to the context. The later parts of this test skip the drawing, since the
    // polygon counts are settled by then.
    traversal->apply(root);
    traversal->getOutput()->apply(context.get());
    std::vector<unsigned char> image = readPixels();
    EXPECT_EQ(drawn(mesh)->_numPrims, core->_maximumPolygonCount);
    // A pixel is lit when its centre is covered. With edges at 20.9 and 43.1 the first centre
    // inside is 21.5 and the last is 42.5, so pixels 21 to 42 are lit, 22 each way.
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += pixel(image, x, y).x > 0.5f;
    // On a wrong count the image is printed as text before the assertion ends the test, with the
    // highest y first so that it appears upright.
    if (lit != 22 * 22)
        for (int y = kSize - 1; y >= 0; --y)
        {
            std::string row;
            for (int x = 0; x < kSize; ++x)
                row += pixel(image, x, y).x > 0.5f ? '#' : '.';
            std::printf("%s\n", row.c_str());
        }
    ASSERT_EQ(lit, 22 * 22);
    // The count alone would accept a square that is shifted or has holes made up for elsewhere, so
    // each pixel inside is checked, and then the ring just outside it.
    for (int y = 21; y <= 42; ++y)
        for (int x = 21; x <= 42; ++x)
            ASSERT_GT(pixel(image, x, y).x, 0.5f) << x << "," << y;
    for (int k = 21; k <= 42; ++k)
    {
        EXPECT_LT(pixel(image, 20, k).x, 0.5f);
        EXPECT_LT(pixel(image, 43, k).x, 0.5f);
        EXPECT_LT(pixel(image, k, 20).x, 0.5f);
        EXPECT_LT(pixel(image, k, 43).x, 0.5f);
    }

    // Beyond the far distance the sorter receives the base mesh.
    mesh->_nearEvaluationDistance = 1;
    mesh->_farEvaluationDistance = 2;
    traversal->reset();
    traversal->apply(root);
    // The eye is still 5 away, now past the far distance of 2, so the resolution is 0 and both the
    // attribute and the triangle total follow.
    EXPECT_EQ(drawn(mesh)->_numPrims, core->_minimumPolygonCount);
    EXPECT_EQ(mesh->getTotalTriangles(), (int)core->_minimumPolygonCount);

    // An invisible instance is neither drawn nor re-levelled.
    mesh->setFlags(qxNode::IS_INVISIBLE, true);
    mesh->_nearEvaluationDistance = 10;
    // At distance 5 these limits would bring back full resolution if the instance were evaluated.
    // A count that stays at the minimum shows that the traversal passed it by.
    mesh->_farEvaluationDistance = 20;
    traversal->reset();
    traversal->apply(root);
    EXPECT_EQ(drawn(mesh)->_numPrims, core->_minimumPolygonCount);
}
