// Where the effect shaders sit in the traversals: their entries in the common and compile class
// tables, and compiled graphs, which refuse the drawing shaders and carry environment maps along,
// updating them before each draw.
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxEffectTraversalTest : public qxSgEngineTest
{
};

TEST_F(qxEffectTraversalTest, ClassTablesHoldTheEffectEntries)
{
    // One row per class, with the handler expected in each of the two tables. The self-shadow
    // shader has its common handler in both, and the two environment map classes share one pair of
    // handlers.
    const struct
    {
        Core::qxMetaObject* type;
        qxTraversalFunction common;
        qxTraversalFunction compile;
    } rows[] = {
        {qxProjectiveShadowShader::getClassTypeSafe(), &qxCommonTraverseProjectiveShadowShader,
         &qxCompileTraverseProjectiveShadowShader},
        {qxSelfShadowShader::getClassTypeSafe(), &qxCommonTraverseSelfShadowShader,
         &qxCommonTraverseSelfShadowShader},
        {qxDOFShader::getClassTypeSafe(), &qxCommonTraverseDOFShader, &qxCompileTraverseDOFShader},
        {qxEnvironmentMapShader2::getClassTypeSafe(), &qxCommonTraverseEnvironmentMapShader2,
         &qxCompileTraverseEnvironmentMapShader2},
        {qxOglEnvironmentMapShader::getClassTypeSafe(), &qxCommonTraverseEnvironmentMapShader2,
         &qxCompileTraverseEnvironmentMapShader2},
        {qxBumpMapShader::getClassTypeSafe(), &qxCommonTraverseBumpMapShader,
         &qxCompileTraverseBumpMapShader},
    };
    // The lookups go straight to the static tables by class, so no traversal object or scene is
    // needed.
    for (const auto& r : rows)
    {
        EXPECT_EQ(qxTraversal::_getFunction(qxCommonTraversal::travProcs, r.type), r.common)
            << r.type->getName();
        EXPECT_EQ(qxTraversal::_getFunction(qxCompileTraversal::travProcs, r.type), r.compile)
            << r.type->getName();
    }
    // Looks classes up by name, which also covers the camera and the list class, neither of which
    // has a row above.
    for (const char* name :
         {"qxBumpMapShader", "qxProjectiveShadowShader", "qxSelfShadowShader", "qxDOFShader", "qxDOFCamera",
          "qxEnvironmentMapShader2", "qxEnvironmentMapShader2List", "qxOglEnvironmentMapShader"})
        EXPECT_NE(Core::qxMetaObject::findType(name), nullptr) << name;
}

TEST_F(qxEffectTraversalTest, CompiledGraphsRefuseDrawingShaders)
{
    auto dof = qxMake<qxDOFShader>();
    auto projective = qxMake<qxProjectiveShadowShader>();
    auto bump = qxMake<qxBumpMapShader>();
    // The loop needs one element type, so each shader is cast to the group class they all derive
    // from.
    for (qxGroup* shader : {static_cast<qxGroup*>(dof.get()), static_cast<qxGroup*>(projective.get()),
                            static_cast<qxGroup*>(bump.get())})
    {
        // A real box inside means the refusal is caused by the shader and not by an empty graph.
        shader->appendChild(qxMakeBox(1, 1, 1));
        // A new graph for each shader, so that no result depends on an earlier compile.
        auto graph = qxMake<qxCompiledGraph>();
        graph->appendChild(shader);
        EXPECT_EQ(graph->compile(nullptr), qxCompiledGraph::kShaderEncountered)
            << shader->getMeta()->getName();
    }
}

TEST_F(qxEffectTraversalTest, CompiledGraphKeepsItsEnvironmentMapsAndUpdatesThemForEachDraw)
{
    auto shader = qxMake<qxOglEnvironmentMapShader>();
    shader->appendChild(qxMakeBox(1, 1, 1));
    auto graph = qxMake<qxCompiledGraph>();
    graph->appendChild(shader);
    // Unlike the drawing shaders above, an environment map does not stop compilation.
    ASSERT_EQ(graph->compile(nullptr), qxCompiledGraph::kNone);
    ASSERT_EQ(graph->_environmentShader2List->getCount(), 1);
    // The list must hold the shader itself. Changes made to it after compiling then reach later
    // draws, which the rest of this test depends on.
    EXPECT_EQ(graph->_environmentShader2List->get(0), shader.get());

    // Drawn as a cube map, the shader's texture matrix follows the camera of each draw.
    shader->_useCubeMap = true;
    auto matrix = qxMake<Attrs::qxTextureMatrixAttr>();
    // Attached only after compiling, so the graph can't have taken this matrix in at compile time.
    // The local pointer lets the test read what the draw wrote.
    Utils::qxSetReference(shader, qxOglEnvironmentMapShader::k_envMapTextureMatrix, matrix);
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    Math::qxMatrix44f view;
    // Looking along the x axis from (3, 0, 0) gives the view both a rotation and an offset, so the
    // check below can tell whether each was treated correctly.
    view.makeLookAt(Math::qxVec3f(3, 0, 0), Math::qxVec3f(0, 0, 0), Math::qxVec3f(0, 1, 0));
    traversal->setViewMatrix(&view);
    traversal->reset();
    ASSERT_EQ(graph->traverse(traversal), qxCompiledGraph::kNone);
    Math::qxMatrix44f expected = traversal->getViewMatrixInverse();
    // A cube map is sampled by direction, so only the camera's rotation counts. The inverse view
    // holds the eye position (3, 0, 0) as its translation, and that must be dropped.
    expected.setTranslation(0, 0, 0);
    EXPECT_EQ(matrix->_m, expected);

    // Resetting empties the list, and compiling the same graph again must give one entry, not two.
    graph->reset();
    EXPECT_EQ(graph->_environmentShader2List->getCount(), 0);
    ASSERT_EQ(graph->compile(nullptr), qxCompiledGraph::kNone);
    EXPECT_EQ(graph->_environmentShader2List->getCount(), 1) << "recompiling does not keep the old entries";
}
} // namespace
