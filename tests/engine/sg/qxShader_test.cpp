/*
 * Checks how multi-pass shaders walk their passes: which children each pass draws, which
 * attributes and matrices are on the stacks meanwhile, and what is left afterwards. Most traversal
 * tests use camera nodes as leaves, for which the fixture registers a recording function; it
 * appends a snapshot to a shared list and can return a preset result. Tests that dispatch more
 * than once clear that list between runs where they inspect it. The last test draws through a real
 * graphics context and reads pixels back instead.
 */
#include "engine/sg/qxShader.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxShaderAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Sg
{
namespace
{

using Attrs::qxAttr;
using Math::qxMatrix44f;

// What a recorded leaf saw: itself and the tops of two attribute stacks.
struct Visit
{
    // The pointers in a visit are plain and hold no reference, so a visit may only be compared
    // while the test still keeps the node and attributes alive.
    qxNode* node;
    qxAttr* depth;
    qxAttr* color;
    // Held by value, so later pushes and pops on the matrix stack do not alter what the leaf saw.
    qxMatrix44f top;
};
std::vector<Visit> visits;
// Preset return values by node. The first matching entry wins, and a node without an entry
// continues the traversal.
std::vector<std::pair<qxNode*, QX_TRAVERSAL_RETURN>> results;

// Takes its snapshot before it looks up the return value, so a leaf that is told to stop still
// appears in visits. A null top means that no attribute of that class is on the stack.
QX_TRAVERSAL_RETURN recordVisit(qxTraversal* t, Core::qxObject* node)
{
    auto* T = static_cast<qxCommonTraversal*>(t);
    qxAttrStackManager* S = T->getAttrStackManager();
    visits.push_back({static_cast<qxNode*>(node), S->getTop(Attrs::qxDepthStateAttr::getClassTypeSafe()),
                      S->getTop(Attrs::qxColorAttr::getClassTypeSafe()), T->getTopMatrix()});
    for (auto& [n, r] : results)
        if (n == node)
            return r;
    return QX_TRAVERSAL_CONTINUE;
}

class qxShaderTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        // The recorder is registered for the camera class, which is why the leaves made below are
        // cameras although they are stored as plain nodes.
        traversal->setFunction(qxCamera::_Meta, &recordVisit);
        // Both lists are file-level variables and outlive a test, so leftovers from the previous
        // one must go before anything is dispatched.
        visits.clear();
        results.clear();
        for (int i = 0; i < 3; ++i)
            leaves.push_back(qxSmartPointer<qxNode>(qxMake<qxCamera>().get()));
    }
    void TearDown() override
    {
        leaves.clear();
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    // Reduces the snapshots to the node order; a node drawn in several passes appears once for
    // each visit.
    std::vector<qxNode*> visited() const
    {
        std::vector<qxNode*> out;
        for (const Visit& v : visits)
            out.push_back(v.node);
        return out;
    }
    qxSmartPointer<qxCommonTraversal> traversal;
    std::vector<qxSmartPointer<qxNode>> leaves;
};

TEST_F(qxShaderTest, PassesDrawTheirChildrenByChildMode)
{
    struct Case
    {
        int mode;
        std::vector<int> want;
    };
    // Three passes over two children: with one child per pass, pass i draws child i % 2, hence 0,
    // 1, 0. With all per pass, the pair repeats three times. A mode that matches neither draws
    // nothing, yet the dispatch still returns continue.
    const Case cases[] = {
        {qxShader::ONE_PER_PASS, {0, 1, 0}},
        {qxShader::ALL_PER_PASS, {0, 1, 0, 1, 0, 1}},
        {7, {}},
    };
    for (const Case& c : cases)
    {
        auto shader = qxMake<qxShader>();
        shader->setPassCount(3);
        shader->appendChild(leaves[0]);
        shader->appendChild(leaves[1]);
        shader->_childMode = c.mode;
        visits.clear();
        EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_CONTINUE);
        std::vector<qxNode*> want;
        for (int i : c.want)
            want.push_back(leaves[i]);
        EXPECT_EQ(visited(), want) << "mode " << c.mode;
    }
    // A switched-off pass is skipped; a stopping child does not stop the shader.
    auto shader = qxMake<qxShader>();
    shader->setPassCount(3);
    shader->appendChild(leaves[0]);
    shader->appendChild(leaves[1]);
    // Pass 1 would have drawn leaf 1. Passes 0 and 2 both pick leaf 0, since 2 % 2 = 0, and its
    // stop result neither prevents the later pass nor reaches the caller. The child mode is left
    // at its default here.
    shader->setPassState(1, false);
    results = {{leaves[0].get(), QX_TRAVERSAL_STOP}};
    visits.clear();
    EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(visited(), (std::vector<qxNode*>{leaves[0], leaves[0]}));

    // A shader with passes but no children must leave the attribute stack as it found it, so the
    // depth attribute may not remain on top.
    auto empty = qxMake<qxShader>();
    empty->setPassCount(2);
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    empty->appendAttr(0, depth);
    EXPECT_EQ(traversal->dispatch(empty), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(traversal->getAttrStackManager()->getTop(Attrs::qxDepthStateAttr::getClassTypeSafe()), nullptr);
}

TEST_F(qxShaderTest, InheritedPassesStayPushedUntilTheLastPass)
{
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    auto color = qxMake<Attrs::qxColorAttr>();
    // Pass 0 carries only depth and pass 1 only colour, so the second visit tells the modes apart:
    // without inheritance depth is popped before pass 1, with it both attributes are present.
    for (bool inherit : {false, true})
    {
        auto shader = qxMake<qxShader>();
        shader->setPassCount(2);
        shader->appendAttr(0, depth);
        shader->appendAttr(1, color);
        shader->appendChild(leaves[0]);
        shader->_childMode = qxShader::ALL_PER_PASS;
        shader->_passInherit = inherit;
        visits.clear();
        traversal->dispatch(shader);
        ASSERT_EQ(visits.size(), 2u);
        EXPECT_EQ(visits[0].depth, depth.get());
        EXPECT_EQ(visits[0].color, nullptr);
        EXPECT_EQ(visits[1].depth, inherit ? depth.get() : nullptr) << inherit;
        EXPECT_EQ(visits[1].color, color.get());
        // Whichever mode ran, both stacks must be empty again; a missing pop would also leak into
        // the next round, because the traversal is reused.
        qxAttrStackManager* S = traversal->getAttrStackManager();
        EXPECT_EQ(S->getTop(Attrs::qxDepthStateAttr::getClassTypeSafe()), nullptr);
        EXPECT_EQ(S->getTop(Attrs::qxColorAttr::getClassTypeSafe()), nullptr);
    }
}

TEST_F(qxShaderTest, PassMatricesGoInFrontOfTheCurrentMatrixAndSetPassCountDropsThem)
{
    qxMatrix44f outer, pass, want;
    outer.makeIdentity().setTranslation(0, 0, -5);
    pass.makeScale(2, 2, 2);
    // The pass matrix is the left factor, so with row vectors a child is scaled by 2 first and
    // then moved by -5 along z.
    want.multiply(pass, outer);
    auto shader = qxMake<qxShader>();
    shader->setPassCount(2);
    shader->setMatrix(0, &pass);
    ASSERT_NE(shader->getModelViewMatrix(0), nullptr);
    // Setting the matrix of pass 0 gives only that pass a model view attribute. Pass 1 has none
    // and therefore draws under the outer matrix unchanged.
    EXPECT_EQ(shader->getModelViewMatrix(1), nullptr);
    shader->appendChild(leaves[0]);
    shader->_childMode = qxShader::ALL_PER_PASS;
    traversal->pushMatrix(&outer);
    traversal->dispatch(shader);
    traversal->popMatrix();
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].top, want);
    EXPECT_EQ(visits[1].top, outer);

    shader->setPassState(1, false);
    // The count stays at 2, yet the call still resets every pass: the matrix attribute is gone,
    // the stored matrix reads as zeros and the switched-off pass is on again. Callers must set
    // matrices and states after the pass count, not before.
    shader->setPassCount(2);
    EXPECT_EQ(shader->getModelViewMatrix(0), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shader->getMatrix(0)->m[i], 0.0f);
    EXPECT_TRUE(shader->getPassState(1)); // every pass on again
    shader->setMatrix(0, &pass);
    EXPECT_NE(shader->getModelViewMatrix(0), nullptr);
    EXPECT_EQ(*shader->getMatrix(0), pass);
    shader->removeAllPasses();
    EXPECT_EQ(shader->getPassCount(), 0);
}

TEST_F(qxShaderTest, CompileTraversalStopsAtTheFirstShader)
{
    auto compile = qxMake<qxCompileTraversal>();
    auto shader = qxMake<qxShader>();
    // Stopping is how the compile traversal reports the shader, together with the flag checked
    // next; the shader here has no passes or children, so its mere presence is enough.
    EXPECT_EQ(compile->dispatch(shader), QX_TRAVERSAL_STOP);
    EXPECT_TRUE(compile->_containsShader);
}

// ---- simple shaders and the processor loop

qxSmartPointer<Attrs::qxAttrList> listOf(std::initializer_list<qxAttr*> attrs)
{
    // The arguments are plain pointers; the tests that pass attributes also keep their own smart
    // pointers to them.
    auto list = qxMake<Attrs::qxAttrList>();
    for (qxAttr* a : attrs)
        list->append(a);
    return list;
}

TEST_F(qxShaderTest, MaskGrowsToCoverEveryPassWithTheNewBitsOn)
{
    auto shader = qxMake<qxSimpleShader>();
    for (int i = 0; i < 3; ++i)
        shader->_shaderData->appendPass(listOf({}), listOf({}), nullptr);
    // The mask starts shorter than the three passes, with its single bit off. Configuring must
    // widen it to 3 while keeping bit 0 off, so a switched-off pass is not turned on by the
    // growth.
    shader->_passMask->setBitCount(1);
    shader->_passMask->clearBit(0);
    EXPECT_TRUE(shader->configure(nullptr));
    EXPECT_EQ(shader->_passMask->getBitCount(), 3u);
    EXPECT_FALSE(shader->getPassState(0));
    EXPECT_TRUE(shader->getPassState(1));
    EXPECT_TRUE(shader->getPassState(2));
    shader->_passMask->setBitCount(2);
    // A pass beyond the mask's 2 bits counts as on, and asking does not require the mask to cover
    // it.
    EXPECT_TRUE(shader->getPassState(5));
    // Clearing bit 33 needs 34 bits, which take two 32-bit words. Bit 32 is created on the way and
    // must come up on, leaving only the requested pass off.
    shader->setPassState(33, false);
    EXPECT_EQ(shader->_passMask->getBitCount(), 34u);
    EXPECT_EQ(shader->_passMask->getCount(), 2); // two words
    EXPECT_TRUE(shader->getPassState(32));
    EXPECT_FALSE(shader->getPassState(33));
}

TEST_F(qxShaderTest, StopInAPassPopsItsListsAndEndsTheLoop)
{
    auto depth = qxMake<Attrs::qxDepthStateAttr>();
    auto color = qxMake<Attrs::qxColorAttr>();
    auto shader = qxMake<qxSimpleShader>();
    auto pass0 = listOf({depth});
    auto children = qxMake<qxNodeList>();
    children->append(leaves[0]);
    children->append(leaves[1]);
    // The same list serves for pushing and popping, so whatever the pass puts on the stacks is
    // also what it takes off. Its own child list replaces the shader's children for this pass.
    shader->_shaderData->appendPass(pass0, pass0, children);
    auto pass1 = listOf({color});
    // A null child list makes the pass fall back to the children of the shader itself, here leaf
    // 2.
    shader->_shaderData->appendPass(pass1, pass1, nullptr);
    shader->appendChild(leaves[2]);

    // Without a stop: pass 0 draws its list under its override, pass 1 the shader's children.
    EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(visited(), (std::vector<qxNode*>{leaves[0], leaves[1], leaves[2]}));
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0].depth, depth.get());
    EXPECT_EQ(visits[2].depth, nullptr);
    EXPECT_EQ(visits[2].color, color.get());

    visits.clear();
    results = {{leaves[0].get(), QX_TRAVERSAL_STOP}};
    // Unlike the plain shader above, this one passes the stop on. Leaf 1 of the same pass and all
    // of pass 1 are skipped, but the pops of pass 0 must still run, which the two null tops
    // confirm.
    EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_STOP);
    EXPECT_EQ(visited(), (std::vector<qxNode*>{leaves[0]}));
    qxAttrStackManager* S = traversal->getAttrStackManager();
    EXPECT_EQ(S->getTop(Attrs::qxDepthStateAttr::getClassTypeSafe()), nullptr);
    EXPECT_EQ(S->getTop(Attrs::qxColorAttr::getClassTypeSafe()), nullptr);

    // A switched-off pass pushes and pops but draws nothing.
    visits.clear();
    results.clear();
    shader->setPassState(0, false);
    // Only pass 0 is off, so leaves 0 and 1 disappear while pass 1 still draws leaf 2.
    traversal->dispatch(shader);
    EXPECT_EQ(visited(), (std::vector<qxNode*>{leaves[2]}));
}

TEST_F(qxShaderTest, FailedConfigurationDrawsAPlainGroupAndIsTriedAgain)
{
    auto shader = qxMake<qxSimpleShader>();
    auto color = qxMake<Attrs::qxColorAttr>();
    shader->appendChild(leaves[0]);
    EXPECT_TRUE(shader->configureRequired());
    // The refusal does not hide the children: leaf 0 is still visited, only without a pass
    // attribute. Since the shader stays unconfigured, the next dispatch tries again without being
    // asked.
    EXPECT_EQ(traversal->dispatch(shader), QX_TRAVERSAL_CONTINUE); // no pass: the processor refuses
    EXPECT_FALSE(shader->_configured);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].color, nullptr);

    auto pass = listOf({color});
    shader->_shaderData->appendPass(pass, pass, nullptr);
    visits.clear();
    traversal->dispatch(shader);
    EXPECT_TRUE(shader->_configured);
    EXPECT_FALSE(shader->configureRequired());
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].color, color.get());
    // Reset discards the successful configuration, so the following dispatch has to configure
    // anew.
    shader->reset();
    EXPECT_TRUE(shader->configureRequired());
}

TEST_F(qxShaderTest, DataRecordKeepsOneChildListPerPass)
{
    auto data = qxMake<qxShaderData>();
    auto list = listOf({});
    auto children = qxMake<qxNodeList>();
    data->appendPass(list, list, children);
    // Growing from one pass to three keeps the first child list and fills the new entries with
    // null, so the lists stay parallel and one pass index is valid in each.
    data->setPassCount(3);
    EXPECT_EQ(data->getPassCount(), 3);
    EXPECT_EQ(data->getChildList(0), children.get());
    EXPECT_EQ(data->getChildList(2), nullptr);
    EXPECT_EQ(data->getPushList(2), nullptr);
    // A stored record whose child lists do not match its passes loses them all.
    data->_childLists->setCount(1);
    data->postFileRead();
    EXPECT_EQ(data->_childLists->getCount(), 3);
    EXPECT_EQ(data->getChildList(0), nullptr);
    data->removeAll();
    EXPECT_EQ(data->getPassCount(), 0);
    EXPECT_EQ(data->_childLists->getCount(), 0);
}

TEST_F(qxShaderTest, TransientRecordsKeepNothingInSceneFiles)
{
    auto* stored = qxShaderData::_Meta;
    auto* transient = qxTransientShaderData::_Meta;
    ASSERT_NE(transient, nullptr);
    // The flags are looked up by name through both classes. The transient class must answer with
    // fields of its own; if the lookup returned the shared ones, both flags would agree and one
    // check would fail.
    for (const char* name : {"_attrPushLists", "_attrPopLists", "_dataPumps", "_childLists"})
    {
        Core::qxMetaField* s = stored->getMetaField(name);
        Core::qxMetaField* t = transient->getMetaField(name);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(s->_persistent) << name;
        EXPECT_FALSE(t->_persistent) << name;
    }
}

// ---- drawing

class qxShaderGLTest : public qxRenderGLTest
{
};

TEST_F(qxShaderGLTest, APassBindingAProgramPairDrawsTheColourOfItsConstantRegister)
{
    auto vertex = qxMake<Attrs::qxVertexShaderAttr>();
    // Each DP4 takes one row of the combined model view and projection matrix, so the program only
    // places the vertices. No colour is passed on; the fragment program supplies it alone.
    vertex->_textDefinition = "!!ARBvp1.0\nPARAM mvp[4] = { state.matrix.mvp };\n"
                              "DP4 result.position.x, mvp[0], vertex.position;\n"
                              "DP4 result.position.y, mvp[1], vertex.position;\n"
                              "DP4 result.position.z, mvp[2], vertex.position;\n"
                              "DP4 result.position.w, mvp[3], vertex.position;\nEND\n";
    auto fragment = qxMake<Attrs::qxPixelShaderAttr>();
    // Vector constant 3 lives in register 32 + 3.
    fragment->_textDefinition = "!!ARBfp1.0\nMOV result.color, program.env[35];\nEND\n";
    auto vertexBind = qxMake<Attrs::qxVertexShaderBindAttr>();
    Utils::qxSetReference(vertexBind, Attrs::qxVertexShaderBindAttr::k_vertexShader, vertex);
    auto pixelBind = qxMake<Attrs::qxPixelShaderBindAttr>();
    Utils::qxSetReference(pixelBind, Attrs::qxPixelShaderBindAttr::k_pixelShader, fragment);
    auto constant = qxMake<Attrs::qxVectorConstantAttr>();
    constant->_unitID = 3;
    // In an 8-bit channel 0.2, 0.6 and 0.4 are exactly 51, 153 and 102, so the expected colour
    // adds no rounding error of its own.
    constant->_value = Math::qxVec4f(0.2f, 0.6f, 0.4f, 1);

    auto shader = qxMake<qxSimpleShader>();
    auto pass = listOf({vertexBind, pixelBind, constant});
    shader->_shaderData->appendPass(pass, pass, nullptr);
    shader->appendChild(qxMakeQuad(0.5f));
    auto traversal = qxMake<qxCommonTraversal>();
    ASSERT_NE(traversal->setVisualContext(context), 0);
    clear();
    traversal->reset();
    // Applying the traversal only collects output; drawing happens when that output is applied to
    // the context, so the pixels can be read only after the next line.
    traversal->apply(shader);
    traversal->getOutput()->apply(context.get());
    auto image = readPixels();
    // Checked ahead of the pixels, so a vertex program that got no handle is reported as such and
    // not as a wrong colour.
    ASSERT_GE(vertex->_vertexShaderHandle, 0);
    Math::qxVec4f inside = pixel(image, kSize / 2, kSize / 2);
    const float tolerance = 2.0f / 255;
    EXPECT_NEAR(inside.x, 0.2f, tolerance);
    EXPECT_NEAR(inside.y, 0.6f, tolerance);
    EXPECT_NEAR(inside.z, 0.4f, tolerance);
    // The quad covers the middle half only.
    EXPECT_EQ(pixel(image, 2, 2), Math::qxVec4f(0, 0, 0, 1));
    // The constants' table is class-wide and belongs to this context: let it go before the context.
    constant->reset();
}

} // namespace
} // namespace Qon::Sg
