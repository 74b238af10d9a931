// Skins in pixels: geometry blended by a skeleton's palette through a blend-matrix select, rigid
// parts placed by a model-view bone select, joints writing their blending matrices, and skin
// extraction replacing matrix lists and transforms by selects.
#include "engine/sg/qxSkin.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxBlendListRecord.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxIntersectTraversal.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec3f;

namespace
{
class qxSkinTest : public qxSgEngineTest
{
};

class qxSkinGLTest : public qxCameraGLTest
{
protected:
    // One frame with palettes on the traversal, as an actor pushes them around its skin.
    std::vector<unsigned char> paletteFrame(qxNode* node, qxMatrix44f* bones, int boneCount,
                                            qxMatrix44f* blend, int blendCount)
    {
        clear();
        traversal->reset();
        if (bones)
            traversal->pushBoneMatrixPalette(bones, boneCount);
        if (blend)
            traversal->pushBlendMatrixPalette(blend, blendCount);
        traversal->apply(node);
        if (blend)
            traversal->popBlendMatrixPalette();
        if (bones)
            traversal->popBoneMatrixPalette();
        traversal->getOutput()->apply(context.get());
        return readPixels();
    }
};

qxMatrix44f quarterTurnZ()
{
    qxMatrix44f m;
    Math::qxQuaternionf(0, 0, 0.70710678f, 0.70710678f).getMatrix(m);
    return m;
}

bool lit(const Math::qxVec4f& p)
{
    return p.x > 0.5f;
}

// A bar along x of three squares, weighted to bone 1 only (left), to bone 2 only (at 1.5) and
// half to each (at 2.25), under a blend-matrix select of palette slots 0 and 1.
TEST_F(qxSkinGLTest, BlendedVerticesFollowTheirWeightedBones)
{
    auto skeleton = qxMake<qxSkeleton>();
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("upper", 0, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("lower", 1, qxVec3f()));
    ASSERT_TRUE(skeleton->allocateInverseJointArray(2));
    skeleton->getBoneInfo(1)->_bmIdx = 0;
    skeleton->getBoneInfo(2)->_bmIdx = 1;
    // Bone 2 (the lower bone) turned a quarter about the origin.
    const qxMatrix44f results[3] = {qxMatrix44f(), qxMatrix44f(), quarterTurnZ()};
    qxMatrix44f bones[3], blend[2];
    skeleton->update(traversal.get(), nullptr, results, bones, blend, nullptr);

    auto select = qxMake<qxBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(2);
    select->setBlendMatrixIndex(0, 0);
    select->setBlendMatrixIndex(1, 1);
    auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
    state->setState(true);
    select->appendAttr(state.get());
    select->appendChild(qxMakeWeightedSquare(-1.5f, 0, 0.2f, 1, 0).get());
    select->appendChild(qxMakeWeightedSquare(1.5f, 0, 0.2f, 0, 1).get());
    select->appendChild(qxMakeWeightedSquare(2.25f, 0, 0.2f, 0.5f, 0.5f).get());
    root->appendChild(select.get());

    const std::vector<unsigned char> image = paletteFrame(root.get(), nullptr, 0, blend, 2);
    auto at = [&](float x, float y) { return pixel(image, screen(x), screen(y)); };
    EXPECT_TRUE(lit(at(-1.5f, 0))) << "bone 1 did not move";
    EXPECT_FALSE(lit(at(1.5f, 0))) << "the fully weighted square left";
    EXPECT_TRUE(lit(at(0, 1.5f))) << "and turned a quarter";
    EXPECT_FALSE(lit(at(2.25f, 0)));
    EXPECT_FALSE(lit(at(0, 2.25f)));
    EXPECT_TRUE(lit(at(1.125f, 1.125f))) << "halfway between rest and turned";

    // Without a palette the select blends by the identity: the bar stays.
    const std::vector<unsigned char> rest = frame(root.get());
    EXPECT_TRUE(lit(pixel(rest, screen(1.5f), screen(0))));
    EXPECT_TRUE(lit(pixel(rest, screen(2.25f), screen(0))));
}

// A rigid square under a model-view bone select: placed by palette[index] x palette[0].
TEST_F(qxSkinGLTest, BoneSelectsPlaceTheirSubtreeByOneBone)
{
    auto select = qxMake<qxModelViewMatrixBoneSelect>();
    select->_matrixIndex = 1;
    select->appendChild(qxMakeQuad(0.2f).get());
    root->appendChild(select.get());
    qxMatrix44f palette[2];
    palette[0] = view;
    palette[1].setTranslation(1, 1, 0);
    std::vector<unsigned char> image = paletteFrame(root.get(), palette, 2, nullptr, 0);
    EXPECT_TRUE(lit(pixel(image, screen(1), screen(1))));
    EXPECT_FALSE(lit(pixel(image, screen(0), screen(0))));

    // An index past the palette, or -1, draws nothing.
    for (int index : {-1, 2, 1000})
    {
        select->_matrixIndex = index;
        image = paletteFrame(root.get(), palette, 2, nullptr, 0);
        EXPECT_FALSE(lit(pixel(image, screen(1), screen(1)))) << index;
        EXPECT_FALSE(lit(pixel(image, screen(0), screen(0)))) << index;
    }
    select->_matrixIndex = 1;
    image = frame(root.get());
    EXPECT_FALSE(lit(pixel(image, screen(1), screen(1)))) << "no palette: the subtree is skipped";
}

// The bar of three squares under a blend-matrix select of slots 0 and 1 (with vertex blending on),
// and a rigid square at the origin under a model-view bone select of bone 2.
void addSkinnedBar(qxGroup* parent)
{
    auto select = qxMake<qxBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(2);
    select->setBlendMatrixIndex(0, 0);
    select->setBlendMatrixIndex(1, 1);
    auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
    state->setState(true);
    select->appendAttr(state.get());
    select->appendChild(qxMakeWeightedSquare(-1.5f, 0, 0.2f, 1, 0).get());
    select->appendChild(qxMakeWeightedSquare(1.5f, 0, 0.2f, 0, 1).get());
    select->appendChild(qxMakeWeightedSquare(2.25f, 0, 0.2f, 0.5f, 0.5f).get());
    parent->appendChild(select.get());
    auto bone = qxMake<qxModelViewMatrixBoneSelect>();
    bone->_matrixIndex = 2;
    bone->appendChild(qxMakeQuad(0.2f).get());
    parent->appendChild(bone.get());
}

// Drawn with an actor's palettes, a compiled skin places its rigid parts by the bone palette and
// blends by the blend palette exactly as the plain graph does.
TEST_F(qxSkinGLTest, CompiledSkinsDrawWithThePalettesAsThePlainGraph)
{
    qxMatrix44f bones[3];
    bones[0] = view;
    bones[2].setTranslation(-1.5f, 1.5f, 0);
    qxMatrix44f blend[2];
    blend[1] = quarterTurnZ();

    addSkinnedBar(root.get());
    const std::vector<unsigned char> plain = paletteFrame(root.get(), bones, 3, blend, 2);
    auto at = [&](const std::vector<unsigned char>& image, float x, float y)
    { return lit(pixel(image, screen(x), screen(y))); };
    ASSERT_TRUE(at(plain, 0, 1.5f)) << "the plain graph turned the square weighted to slot 1";
    ASSERT_TRUE(at(plain, -1.5f, 1.5f)) << "and placed the rigid square by bone 2";
    ASSERT_FALSE(at(plain, 0, 0));

    while (root->getChildCount() > 0)
        root->removeChild(root->getChildCount() - 1);
    auto compiled = qxMake<qxCompiledGraph>();
    addSkinnedBar(compiled.get());
    root->appendChild(compiled.get());
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber)
    {
        const std::vector<unsigned char> image = paletteFrame(root.get(), bones, 3, blend, 2);
        EXPECT_EQ(compiled->_lastCompileResult, qxCompiledGraph::kNone);
        EXPECT_GE(compiled->_bRecList->getCount(), 1) << "one record per slot holding the palette";
        EXPECT_TRUE(image == plain) << "frame " << frameNumber;
    }
    // A turned bone moves the compiled rigid part without recompiling.
    bones[2].setTranslation(1.5f, -1.5f, 0);
    const std::vector<unsigned char> moved = paletteFrame(root.get(), bones, 3, blend, 2);
    EXPECT_TRUE(at(moved, 1.5f, -1.5f));
    EXPECT_FALSE(at(moved, -1.5f, 1.5f));
}

// Joints writing blending matrices that a vertex-blend matrix list names: compiled, the list
// becomes a palette over the matrix objects each draw fills, with the same pixels.
TEST_F(qxSkinGLTest, CompiledMatrixListsBlendAsThePlainGraph)
{
    auto build = [](qxGroup* parent)
    {
        auto a = qxMake<qxJoint>();
        auto b = qxMake<qxJoint>();
        const qxMatrix44f turn = quarterTurnZ();
        b->setMatrix(&turn);
        auto ma = qxMake<Utils::qxMatrixObject>();
        auto mb = qxMake<Utils::qxMatrixObject>();
        Utils::qxSetReference(a.get(), qxJoint::k_blendingMatrix, ma.get());
        Utils::qxSetReference(b.get(), qxJoint::k_blendingMatrix, mb.get());
        a->appendChild(b.get());
        parent->appendChild(a.get());
        auto list = qxMake<Attrs::qxVertexBlendMatrixListAttr>();
        list->setMatrixCount(2);
        list->setMatrixPointer(0, ma.get());
        list->setMatrixPointer(1, mb.get());
        auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
        state->setState(true);
        auto set = qxMakeAttrSet({list.get(), state.get()});
        set->appendChild(qxMakeWeightedSquare(-1.5f, 0, 0.2f, 1, 0).get());
        set->appendChild(qxMakeWeightedSquare(1.5f, 0, 0.2f, 0, 1).get());
        set->appendChild(qxMakeWeightedSquare(2.25f, 0, 0.2f, 0.5f, 0.5f).get());
        parent->appendChild(set.get());
    };
    build(root.get());
    const std::vector<unsigned char> plain = frame(root.get());
    ASSERT_TRUE(lit(pixel(plain, screen(0), screen(1.5f))));
    ASSERT_TRUE(lit(pixel(plain, screen(-1.5f), screen(0))));
    ASSERT_TRUE(lit(pixel(plain, screen(1.125f), screen(1.125f))));

    while (root->getChildCount() > 0)
        root->removeChild(root->getChildCount() - 1);
    auto compiled = qxMake<qxCompiledGraph>();
    build(compiled.get());
    root->appendChild(compiled.get());
    const std::vector<unsigned char> image = frame(root.get());
    EXPECT_EQ(compiled->_lastCompileResult, qxCompiledGraph::kNone);
    // One record per slot that held a list: the graph's own, and the default list the list state
    // returns to (no matrices).
    int lists = 0;
    for (int r = 0; r < compiled->_bRecList->getCount(); ++r)
    {
        auto* palette = Attrs::qxBlendMatrixPaletteAttr::dynamicCast(compiled->_bRecList->get(r)->_attr);
        ASSERT_NE(palette, nullptr);
        if (palette->_currentMatrixCount == 0)
            continue;
        ++lists;
        ASSERT_EQ(palette->_currentMatrixCount, 2u);
        EXPECT_EQ(palette->getMatrixIndices()[0], 0u) << "a's matrix object";
        EXPECT_EQ(palette->getMatrixIndices()[1], 1u) << "b's";
    }
    EXPECT_GE(lists, 1);
    EXPECT_TRUE(image == plain);
}

// A white square of half size h around (cx, cy) drawn by the second geometry attribute class, its
// vertices weighted w0 and w1.
qxSmartPointer<qxGeometry> makeWeightedSquare2(float cx, float cy, float h, float w0, float w1)
{
    qxSmartPointer<Gfx::qxVertexArray2> va;
    va.adopt(Gfx::qxVertexArray2::_instantiateFromPool(nullptr));
    Gfx::qxVertexFormat format(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals |
                               Gfx::qxVertexFormat::kColors);
    format.setBlendWeightCount(2);
    va->configure(format, 6, 0, nullptr);
    const qxVec3f q[4] = {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0}, {cx - h, cy + h, 0}};
    unsigned int v = 0;
    for (int k : {0, 1, 2, 0, 2, 3})
    {
        va->setPosition(v, q[k]);
        va->setNormal(v, qxVec3f(0, 0, 1));
        va->setColor(v, 0xFFFFFFFFu);
        va->setBlendWeight(v, 0, w0);
        va->setBlendWeight(v, 1, w1);
        ++v;
    }
    va->commit();
    qxSmartPointer<Attrs::qxGeometryAttr2> attr;
    attr.adopt(Attrs::qxGeometryAttr2::_instantiateFromPool(nullptr));
    attr->setVertexArray(va);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    attr->_drawState = true;
    auto g = qxMake<qxGeometry>();
    g->addGeometryAttr(attr.get());
    return g;
}

// Geometry of the second attribute class is skinned like the first: blended by its weights,
// never recorded into a render list, measured without a stored box, and not hit by rays.
TEST_F(qxSkinGLTest, SecondGeometryAttributesAreSkinnedToo)
{
    auto select = qxMake<qxBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(2);
    select->setBlendMatrixIndex(0, 0);
    select->setBlendMatrixIndex(1, 1);
    auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
    state->setState(true);
    select->appendAttr(state.get());
    auto moving = makeWeightedSquare2(1.5f, 0, 0.2f, 0, 1);
    select->appendChild(makeWeightedSquare2(-1.5f, 0, 0.2f, 1, 0).get());
    select->appendChild(moving.get());
    select->appendChild(makeWeightedSquare2(2.25f, 0, 0.2f, 0.5f, 0.5f).get());
    root->appendChild(select.get());
    qxMatrix44f blend[2];
    blend[1] = quarterTurnZ();
    const std::vector<unsigned char> image = paletteFrame(root.get(), nullptr, 0, blend, 2);
    auto at = [&](float x, float y) { return lit(pixel(image, screen(x), screen(y))); };
    EXPECT_TRUE(at(-1.5f, 0));
    EXPECT_FALSE(at(1.5f, 0));
    EXPECT_TRUE(at(0, 1.5f));
    EXPECT_TRUE(at(1.125f, 1.125f)) << "halfway between rest and turned";

    EXPECT_TRUE(moving->hasSkinnedAttr());
    EXPECT_FALSE(moving->createRenderList(context.get()));
    auto plain = qxMakeQuad(0.2f);
    EXPECT_FALSE(plain->hasSkinnedAttr());
    auto maker = qxMake<qxBoundingBoxesMaker>();
    maker->apply(qxSmartPointer<qxNode>(moving.get()));
    EXPECT_EQ(moving->_bound, nullptr);

    // An unweighted second attribute is plain geometry.
    qxSmartPointer<Gfx::qxVertexArray2> va;
    va.adopt(Gfx::qxVertexArray2::_instantiateFromPool(nullptr));
    va->configure(Gfx::qxVertexFormat::kPositions, 3, 0, nullptr);
    qxSmartPointer<Attrs::qxGeometryAttr2> attr;
    attr.adopt(Attrs::qxGeometryAttr2::_instantiateFromPool(nullptr));
    attr->setVertexArray(va);
    EXPECT_FALSE(qxIsSkinnedGeometryAttr(attr.get()));
    EXPECT_TRUE(qxIsSkinnedGeometryAttr(moving->getAttr(0)));

    // Rays pass through skinned vertices: they are not where they are drawn.
    auto intersect = qxMake<qxIntersectTraversal>();
    const Math::qxRay ray(qxVec3f(1.5f, 0, 5), qxVec3f(0, 0, -1), 10);
    qxVec3f point, normal;
    int primitive = -1, vertex = -1;
    EXPECT_FALSE(intersect->intersectRay(moving->getAttr(0), &ray, point, normal, primitive, vertex,
                                         Math::qxRay::ISET_FRONT_AND_BACK, true));
}

TEST_F(qxSkinTest, JointsWriteBlendingMatricesAndPlaceOtherChildren)
{
    auto a = qxMake<qxJoint>();
    auto b = qxMake<qxJoint>();
    qxMatrix44f step;
    step.setTranslation(1, 0, 0);
    a->setMatrix(&step);
    b->setMatrix(&step);
    b->_inverseOriginalTransform.setTranslation(-2, 0, 0);
    auto ma = qxMake<Utils::qxMatrixObject>();
    auto mb = qxMake<Utils::qxMatrixObject>();
    Utils::qxSetReference(a.get(), qxJoint::k_blendingMatrix, ma.get());
    Utils::qxSetReference(b.get(), qxJoint::k_blendingMatrix, mb.get());
    a->appendChild(b.get());
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    qxMatrix44f parent;
    parent.setTranslation(0, 5, 0);
    a->traverseJoint(traversal.get(), parent, 0);
    EXPECT_EQ(ma->_m.getTranslation(), qxVec3f(1, 5, 0));
    EXPECT_EQ(mb->_m.getTranslation(), qxVec3f(0, 5, 0)) << "two steps, less its original place";
}

// A skinned graph as a modelling tool leaves it: a joint chain, a transform carrying a rigid part,
// and an attribute set holding a vertex-blend matrix list over the joints' blending matrices.
TEST_F(qxSkinTest, ExtractionReplacesMatrixListsAndTransformsBySelects)
{
    auto graph = qxMake<qxGroup>();
    auto a = qxMake<qxJoint>();
    auto b = qxMake<qxJoint>();
    a->setName("a");
    b->setName("b");
    auto ma = qxMake<Utils::qxMatrixObject>();
    auto mb = qxMake<Utils::qxMatrixObject>();
    Utils::qxSetReference(a.get(), qxJoint::k_blendingMatrix, ma.get());
    Utils::qxSetReference(b.get(), qxJoint::k_blendingMatrix, mb.get());
    a->appendChild(b.get());
    graph->appendChild(a.get());
    auto rigid = qxMake<qxTransform>();
    rigid->setName("hat");
    rigid->appendChild(qxMakeQuad(0.1f).get());
    b->appendChild(rigid.get());
    auto list = qxMake<Attrs::qxVertexBlendMatrixListAttr>();
    list->setMatrixCount(2);
    list->setMatrixPointer(0, mb.get());
    list->setMatrixPointer(1, ma.get());
    auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
    auto set = qxMakeAttrSet({list.get(), state.get()});
    set->setName("body");
    set->appendChild(qxMakeWeightedSquare(0, 0, 1, 0.5f, 0.5f).get());
    graph->appendChild(set.get());

    auto compile = qxMake<qxCompileTraversal>();
    compile->setVisualContext(nullptr);
    compile->apply(graph.get());
    auto skin = qxMake<qxSkin>();
    EXPECT_TRUE(skin->extractFromCompileTraversal(compile.get(), graph.get(), "suit"));
    EXPECT_STREQ(skin->getName(), "suit");
    EXPECT_EQ(skin->_skinnedGraph, graph.get());
    ASSERT_EQ(graph->getChildCount(), 2);
    auto* select = qxBlendMatrixSelect::dynamicCast(graph->getChild(1));
    ASSERT_NE(select, nullptr) << "the set became a blend-matrix select";
    EXPECT_STREQ(select->getName(), "body");
    ASSERT_EQ(select->getBlendMatrixIndexCount(), 2);
    EXPECT_EQ(select->getBlendMatrixIndex(0), 1) << "b's matrix is the second joint's";
    EXPECT_EQ(select->getBlendMatrixIndex(1), 0);
    ASSERT_EQ(select->getAttrCount(), 1);
    EXPECT_EQ(select->getAttr(0), state.get());
    EXPECT_EQ(select->getChildCount(), 1);
    // Every model-view transform became a bone select numbered from 1 in walk order.
    auto* first = qxModelViewMatrixBoneSelect::dynamicCast(graph->getChild(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->_matrixIndex, 1);
    auto* second = qxModelViewMatrixBoneSelect::dynamicCast(first->getChild(0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->_matrixIndex, 2);
    auto* hat = qxModelViewMatrixBoneSelect::dynamicCast(second->getChild(0));
    ASSERT_NE(hat, nullptr);
    EXPECT_STREQ(hat->getName(), "hat");
    EXPECT_EQ(hat->_matrixIndex, 3);
    EXPECT_EQ(hat->getChildCount(), 1);
    EXPECT_EQ(compile->_transformList->getCount(), 0);

    // A bone inserted before bone 2 moves the selects from 2 on; removing it moves them back,
    // and removing bone 2 lifts its children into its place.
    EXPECT_TRUE(skin->incrementBoneIndices(2));
    EXPECT_EQ(first->_matrixIndex, 1);
    EXPECT_EQ(hat->_matrixIndex, 4);
    EXPECT_TRUE(skin->removeBone(2));
    EXPECT_EQ(second->_matrixIndex, 2);
    EXPECT_TRUE(skin->removeBone(2));
    ASSERT_EQ(first->getChildCount(), 1);
    EXPECT_EQ(first->getChild(0), hat);
    EXPECT_EQ(hat->_matrixIndex, 2);
    auto bare = qxMake<qxSkin>();
    EXPECT_FALSE(bare->removeBone(0));
    EXPECT_FALSE(bare->incrementBoneIndices(0));
}

TEST_F(qxSkinTest, ReplacingANodeRelinksEveryParentKind)
{
    // A group parent and a parent that only links the node (no child list of its own).
    auto group = qxMake<qxGroup>();
    auto linker = qxMake<qxNode>();
    auto before = qxMake<qxNode>();
    auto old = qxMake<qxGroup>();
    auto child = qxMake<qxNode>();
    old->appendChild(child.get());
    group->appendChild(before.get());
    group->appendChild(old.get());
    ASSERT_TRUE(old->addParent(linker.get()));
    auto replacement = qxMake<qxGroup>();

    auto skin = qxMake<qxSkin>();
    skin->replaceNode(old.get(), replacement.get());

    ASSERT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(group->getChild(1), replacement.get()) << "in the old node's place";
    ASSERT_EQ(replacement->getChildCount(), 1);
    EXPECT_EQ(replacement->getChild(0), child.get());
    EXPECT_EQ(old->getChildCount(), 0);
    auto parentsOf = [](qxNode* node)
    {
        std::vector<qxNode*> parents;
        for (int i = 0; i < node->getParentCount(); ++i)
            parents.push_back(node->getParent(i));
        return parents;
    };
    EXPECT_EQ(parentsOf(replacement.get()), (std::vector<qxNode*>{group.get(), linker.get()}));
    EXPECT_TRUE(parentsOf(old.get()).empty()) << "no parent still leads to the old node";
}

void writeSkin(const std::string& path)
{
    auto skin = qxMake<qxSkin>();
    skin->setName("suit");
    auto select = qxMake<qxBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(3);
    select->setBlendMatrixIndex(2, 7);
    qxMatrix44f t;
    t.setTranslation(1, 2, 3);
    select->setSkeletonTransform(t, t);
    auto bone = qxMake<qxModelViewMatrixBoneSelect>();
    bone->_matrixIndex = 4;
    select->appendChild(bone.get());
    auto joint = qxMake<qxJoint>();
    joint->_inverseOriginalTransform = t;
    auto mo = qxMake<Utils::qxMatrixObject>();
    Utils::qxSetReference(joint.get(), qxJoint::k_blendingMatrix, mo.get());
    bone->appendChild(joint.get());
    Utils::qxSetReference(skin.get(), qxSkin::k_skinnedGraph, select.get());
    auto box = qxMake<Math::qxAABox>();
    box->set(qxVec3f(-1, -1, -1), qxVec3f(1, 1, 1));
    Utils::qxSetReference(skin.get(), qxSkin::k_bound, box.get());
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(skin.get(), "suit", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkSkin(Core::qxQXBFile* in)
{
    auto* skin = qxSkin::dynamicCast(in->findObjectRefByEntryName("suit"));
    ASSERT_NE(skin, nullptr);
    auto* select = qxBlendMatrixSelect::dynamicCast(skin->_skinnedGraph);
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->getBlendMatrixIndexCount(), 3);
    EXPECT_EQ(select->getBlendMatrixIndex(2), 7);
    EXPECT_EQ(select->_skeletonInverseTransform.getTranslation(), qxVec3f(1, 2, 3));
    ASSERT_NE(skin->_bound, nullptr);
    auto* bone = qxModelViewMatrixBoneSelect::dynamicCast(select->getChild(0));
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->_matrixIndex, 4);
    auto* joint = qxJoint::dynamicCast(bone->getChild(0));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->_inverseOriginalTransform.getTranslation(), qxVec3f(1, 2, 3));
    EXPECT_NE(joint->_blendingMatrix, nullptr);
}

TEST_F(qxSkinTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("skin", &writeSkin, &checkSkin, "engine/qxb_skin.qxb");
}

} // namespace
