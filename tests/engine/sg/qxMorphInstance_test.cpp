// Morph bases and instances: sorting of target lists, rebuilding the morphed copy (weights adding,
// a weight back to 0 restoring the rest shape exactly, nothing done without a change), normals,
// transforms on a private copy, the active targets of the second instance class, a morphed corner in
// pixels, and scene files, including one whose lists lie about their lengths.
#include "engine/sg/qxMorphInstance.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "engine/attrs/qxMorphAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxMorphSequence.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec3f;

namespace
{
// Tests on this fixture read lists and vertex arrays directly and draw no frame, so a failure
// points at the morph arithmetic and not at the renderer.
class qxMorphInstanceTest : public qxSgEngineTest
{
};

// Gives the drawing test its scene root, its traversal and the helpers that render a frame and
// read single pixels back.
class qxMorphInstanceGLTest : public qxCameraGLTest
{
};

// The list is returned without an end marker. The index setters of the base append that
// themselves, so a list of three entries holds four once it has been handed over.
qxSmartPointer<Core::qxIntList> intList(std::initializer_list<int> values)
{
    auto list = qxMake<Core::qxIntList>();
    for (int v : values)
        list->append(v);
    return list;
}

// Entry k belongs to entry k of the matching intList. The two lists form pairs, which is why
// sorting has to move both together.
qxSmartPointer<Math::qxVec3fList> vecList(std::initializer_list<qxVec3f> values)
{
    auto list = qxMake<Math::qxVec3fList>();
    for (const qxVec3f& v : values)
        list->append(v);
    return list;
}

// The square [-h, h]^2 at z = 0, white, facing +z, as four indexed vertices (0 at the lower left,
// counter-clockwise) drawn as two triangles, with `targets` empty targets.
qxSmartPointer<qxMorphBase> makeSquareBase(float h, int targets)
{
    auto base = qxMake<qxMorphBase>();
    auto va = qxMake<Gfx::qxVertexArray>();
    va->configure(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kNormals |
                      Gfx::qxVertexFormat::kColors,
                  4, 0, nullptr);
    // The corner order fixes the vertex numbers that all target lists below refer to: 1 is the
    // lower right corner, 2 the upper right.
    const qxVec3f corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    for (unsigned int i = 0; i < 4; ++i)
    {
        va->setPosition(i, corners[i]);
        va->setNormal(i, qxVec3f(0, 0, 1));
        va->setColor(i, 0xFFFFFFFFu);
    }
    auto indices = qxMake<Gfx::qxIndexArray>();
    indices->configure(6, 0, Gfx::qxIndexArray::k16Bit, nullptr);
    // Both triangles share the diagonal from vertex 0 to vertex 2, so displacing vertex 2
    // stretches both of them.
    const unsigned int order[6] = {0, 1, 2, 0, 2, 3};
    for (unsigned int i = 0; i < 6; ++i)
        indices->setIndex(i, order[i]);
    // The base has to hold on to both arrays from here on, because the local smart pointers end
    // with this function.
    Utils::qxSetReference(base.get(), qxMorphBase::k_vertexArray, va.get());
    Utils::qxSetReference(base.get(), qxMorphBase::k_indexArray, indices.get());
    base->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0);
    // The count has to be set before any target list is handed over: setters ignore targets
    // outside the count, and a base that already has targets takes no new one.
    base->setMaxCoefficients(targets);
    return base;
}

// Returns the position by value, so a result compared later does not change when the array is
// rebuilt.
qxVec3f positionOf(Gfx::qxVertexArray* va, unsigned int i)
{
    qxVec3f p;
    va->getPosition(i, p);
    return p;
}

qxVec3f normalOf(Gfx::qxVertexArray* va, unsigned int i)
{
    qxVec3f n;
    va->getNormal(i, n);
    return n;
}

TEST_F(qxMorphInstanceTest, SortingKeepsIndicesWithTheirVectors)
{
    // Covers the empty list, one entry, both orders of two, descending and ascending runs, a mixed
    // run and one with repeated values.
    const std::vector<std::vector<int>> orders = {{},
                                                  {3},
                                                  {2, 1},
                                                  {1, 2},
                                                  {3, 1, 2},
                                                  {5, 4, 3, 2, 1},
                                                  {1, 2, 3, 4, 5, 6},
                                                  {9, 1, 8, 2, 7, 3, 6, 4, 5, 0},
                                                  {4, 4, 1, 4, 0}};
    for (const std::vector<int>& order : orders)
    {
        auto indices = qxMake<Core::qxIntList>();
        auto vectors = qxMake<Math::qxVec3fList>();
        for (int v : order)
        {
            indices->append(v);
            // The vector carries its index as x, so a pair that was torn apart by the sort shows
            // up as x differing from the index.
            vectors->append(qxVec3f((float)v, 0, 0));
        }
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted means strictly ascending here: adjacent_find looks for a pair with left >= right.
        // {4, 4, 1, 4, 0} fails at its first pair, while {} and {3} count as sorted.
        EXPECT_EQ(isSortedList(indices.get(), indices->getCount()),
                  std::adjacent_find(order.begin(), order.end(), std::greater_equal<int>()) == order.end());
        // For the empty order the last position is -1, so the sort must take a range that ends
        // before it starts as nothing to do.
        sortQuick(indices.get(), vectors.get(), 0, indices->getCount() - 1);
        for (int k = 0; k < (int)order.size(); ++k)
        {
            // Compared with std::sort and not with isSortedList, since {4, 4, 1, 4, 0} sorts to
            // {0, 1, 4, 4, 4}, which is still not strictly ascending. Equal indices may swap
            // places, as their vectors are equal too.
            EXPECT_EQ(indices->get(k), sorted[k]);
            EXPECT_EQ(vectors->get(k).x, (float)indices->get(k)) << "the vector went with its index";
        }
    }
    // A longer shuffled run, with the range clipped to the lists.
    auto indices = qxMake<Core::qxIntList>();
    auto vectors = qxMake<Math::qxVec3fList>();
    for (int k = 0; k < 500; ++k)
    {
        // 503 is prime and does not divide 7919, so 500 values of k give 500 different remainders:
        // 0, 374, 245 and so on. Without repeats the strict isSortedList check below can hold.
        const int v = (k * 7919) % 503;
        indices->append(v);
        vectors->append(qxVec3f((float)v, 0, 0));
    }
    // The last position lies far beyond the 500 entries. The sort has to cut it to the lists, or
    // it would read and write past their ends.
    sortQuick(indices.get(), vectors.get(), 0, 100000);
    EXPECT_TRUE(isSortedList(indices.get(), 500));
    for (int k = 0; k < 500; ++k)
        EXPECT_EQ(vectors->get(k).x, (float)indices->get(k));
}

TEST_F(qxMorphInstanceTest, SettersCloseAndSortTheTargetLists)
{
    auto base = makeSquareBase(1, 2);
    // Setting the count also sizes the per-target lists, so each target has a slot before its data
    // arrives.
    ASSERT_EQ(base->_coefCount, 2);
    ASSERT_EQ(base->_posIndexList->getCount(), 2);
    ASSERT_EQ(base->_normDispList->getCount(), 2);
    base->setMaxCoefficients(5);
    EXPECT_EQ(base->_coefCount, 2) << "only a base without targets takes a count";

    auto indices = intList({3, 1, 2});
    // Three indices become four because the setter closes the caller's own list with the end
    // marker.
    base->setPositionIndexArray(0, indices.get());
    EXPECT_EQ(indices->getCount(), 4);
    EXPECT_EQ(indices->get(3), kMorphIndexEnd);
    EXPECT_EQ(indices->get(0), 3) << "not sorted without displacements";
    auto displacements = vecList({{3, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // With three displacements beside three indices and the marker the pairs are complete, so both
    // lists are sorted in place. Index 3 and its vector (3, 0, 0) move from slot 0 to slot 2.
    base->setPositionDisplacementVec(0, displacements.get());
    EXPECT_EQ(base->_posIndexList->get(0), indices.get()) << "shared, not copied";
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(indices->get(k), k + 1);
        EXPECT_EQ(displacements->get(k).x, (float)(k + 1));
    }
    // The marker takes no part in the sort and has to stay last, whatever its value is.
    EXPECT_EQ(indices->get(3), kMorphIndexEnd);

    // Displacements first, then indices: sorted as soon as both fit.
    auto normals = vecList({{0, 2, 0}, {0, 0, 0}});
    base->setNormalDisplacementVec(1, normals.get());
    auto normalIndices = intList({2, 0});
    // Vertex 2 came with (0, 2, 0) and vertex 0 with a zero vector. Sorting puts vertex 0 first,
    // so the vector with y = 2 moves to slot 1.
    base->setNormalIndexArray(1, normalIndices.get());
    EXPECT_EQ(normalIndices->get(0), 0);
    EXPECT_EQ(normals->get(1).y, 2);

    // Targets outside the base are ignored.
    base->setPositionIndexArray(2, indices.get());
    base->setNormalDisplacementVec(-1, normals.get());
    EXPECT_EQ(indices->getCount(), 4);

    // Strip types keep per-primitive lengths.
    base->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 2, 1);
    base->setPrimitiveLength(1, 5);
    EXPECT_EQ(base->getPrimitiveLength(1), 5u);
    EXPECT_EQ(base->getPrimitiveLength(2), 0u);
    EXPECT_EQ(base->_offset, 1u);
}

// Target 0 moves vertex 1 by (1, 0, 0) and vertex 2 by (0, 1, 0) and turns normal 0 towards +x;
// target 1 moves vertex 2 by (0, 0, 2).
qxSmartPointer<qxMorphBase> makeTwoTargetBase()
{
    auto base = makeSquareBase(1, 2);
    // Handed over out of order on purpose: the base sorts the pairs, so slot 0 of target 0 ends up
    // as vertex 1 with (1, 0, 0). Later tests read the lists in that order.
    base->setPositionIndexArray(0, intList({2, 1}).get());
    base->setPositionDisplacementVec(0, vecList({{0, 1, 0}, {1, 0, 0}}).get());
    base->setNormalIndexArray(0, intList({0}).get());
    base->setNormalDisplacementVec(0, vecList({{1, 0, 0}}).get());
    // Target 1 gets no normal lists at all, so its slots there stay null. Rebuilding and file
    // reading both have to cope with that.
    base->setPositionIndexArray(1, intList({2}).get());
    base->setPositionDisplacementVec(1, vecList({{0, 0, 2}}).get());
    return base;
}

TEST_F(qxMorphInstanceTest, RebuildsAddWeightedTargetsAndRestoreTheRestShape)
{
    auto base = makeTwoTargetBase();
    auto instance = qxMake<qxMorphInstance>();
    EXPECT_EQ(instance->getGeometryAttrCount(), 0) << "not drawable before a base";
    // Setting the base creates the instance's own vertex array, its weights and the geometry
    // attribute that draws them, which is why the count was 0 before.
    instance->setBase(base.get());
    Gfx::qxVertexArray* va = instance->_morphVa;
    Gfx::qxVertexArray* rest = base->_vertexArray;
    ASSERT_NE(va, nullptr);
    ASSERT_NE(va, rest);
    EXPECT_EQ(va->getFlags() & 4u, 4u);
    ASSERT_EQ(instance->getGeometryAttrCount(), 1);
    auto* attr = Attrs::qxGeometryAttr::dynamicCast(instance->getGeometryAttr(0));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->getVertexArray(), va);
    // The indices are shared with the base, since morphing moves vertices but leaves the triangles
    // as they are. Just the vertex array is private to the instance.
    EXPECT_EQ(attr->getIndexArray(), base->_indexArray);
    EXPECT_EQ(attr->_numPrims, 2u);
    ASSERT_EQ(instance->_coef->getCount(), 2);
    EXPECT_EQ(instance->_coefSource->getCount(), 2);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(positionOf(va, i), positionOf(rest, i)) << "a copy of the rest shape";

    // The revision serves as the witness that update() wrote nothing; comparing positions alone
    // could not tell an untouched array from one rewritten with equal values.
    const unsigned int unchanged = va->getRevision();
    instance->update();
    EXPECT_EQ(va->getRevision(), unchanged) << "no weight changed: the array is not touched";

    // The weight is written straight into the list, with no setter to announce it. update() finds
    // the change by itself, against the weights kept in _oldCoef.
    instance->_coef->get(0) = 0.5f;
    instance->update();
    // Rest position plus weight times displacement: (1, -1, 0) + 0.5 * (1, 0, 0). Vertex 2
    // likewise goes from (1, 1, 0) to (1, 1.5, 0).
    EXPECT_EQ(positionOf(va, 1), qxVec3f(1.5f, -1, 0));
    EXPECT_EQ(positionOf(va, 2), qxVec3f(1, 1.5f, 0));
    EXPECT_EQ(positionOf(va, 0), qxVec3f(-1, -1, 0));
    // The displaced normal (0.5, 0, 1) has length sqrt(1.25), about 1.118, and is scaled back to
    // length 1: 0.5 / 1.118 and 1 / 1.118.
    const qxVec3f turned = normalOf(va, 0);
    EXPECT_NEAR(turned.x, 0.4472136f, 1e-6f) << "(0.5, 0, 1) at unit length";
    EXPECT_NEAR(turned.z, 0.8944272f, 1e-6f);
    EXPECT_EQ(normalOf(va, 1), qxVec3f(0, 0, 1));

    instance->_coef->get(1) = 0.25f;
    instance->update();
    // Target 0 still gives y + 0.5 and target 1 adds 0.25 * 2 in z, so a change of one weight must
    // not lose the share of the other.
    EXPECT_EQ(positionOf(va, 2), qxVec3f(1, 1.5f, 0.5f)) << "two targets add";
    EXPECT_EQ(positionOf(va, 1), qxVec3f(1.5f, -1, 0));

    instance->_coef->get(0) = 0;
    instance->update();
    // Compared without a tolerance: a vertex that no weighted target moves must equal the rest
    // shape bit for bit, so rounding cannot pile up over many updates.
    EXPECT_EQ(positionOf(va, 1), positionOf(rest, 1)) << "only target 0 moved it: the rest exactly";
    // Vertex 2 is named by both targets. It loses the 0.5 in y from target 0 and keeps the 0.5 in
    // z from target 1.
    EXPECT_EQ(positionOf(va, 2), qxVec3f(1, 1, 0.5f));
    EXPECT_EQ(normalOf(va, 0), qxVec3f(0, 0, 1));
    instance->_coef->get(1) = 0;
    instance->update();
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(positionOf(va, i), positionOf(rest, i));
    // _oldCoef follows the weights after each rebuild, so the next update() compares against what
    // the array now shows.
    EXPECT_EQ(instance->_oldCoef->get(1), 0);
    // The last rebuild was caused by target 1, which names vertex 2 alone. That bit is set, and
    // the bit of vertex 0 is not.
    EXPECT_TRUE(instance->_dirty->isBitSet(2));
    EXPECT_FALSE(instance->_dirty->isBitSet(0));
}

TEST_F(qxMorphInstanceTest, SequencesDriveTheWeightsThroughTheTraversal)
{
    auto instance = qxMake<qxMorphInstance>();
    instance->setBase(makeTwoTargetBase().get());
    auto sequence = qxMake<qxMorphSequence>();
    sequence->_playMode = qxMorphSequence::CLAMP;
    sequence->setCoefficientCount(2);
    sequence->setKeyFrameCount(2);
    // Key 1 lies at 4 units of 2^18 ns, which also lengthens the duration to 4 units. Key 0 stays
    // at time 0 with weights of 0.
    sequence->setTimeAsLong(1, 4LL << 18);
    sequence->setKeyCoefficient(0, 1, 1);
    sequence->setKeyCoefficient(1, 1, 0.5f);
    instance->setMorphSequence(sequence.get());
    EXPECT_EQ(instance->getMorphSequence(), sequence.get());

    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    traversal->setUserTimeState(true);
    // Two units are halfway to key 1, so the weights are 0.5 and 0.25. Vertex 2 becomes (1, 1 +
    // 0.5 * 1, 0.25 * 2).
    traversal->setTimeAsLong(2LL << 18);
    traversal->apply(instance.get());
    EXPECT_FLOAT_EQ(instance->_coef->get(0), 0.5f);
    EXPECT_EQ(positionOf(instance->_morphVa, 2), qxVec3f(1, 1.5f, 0.5f));

    // An invisible instance is not updated.
    instance->setFlags(qxNode::IS_INVISIBLE, true);
    traversal->setTimeAsLong(9LL << 18);
    traversal->apply(instance.get());
    EXPECT_FLOAT_EQ(instance->_coef->get(0), 0.5f);
    // Visible again at the same time, the instance catches up in one step: weights 1 and 0.5 put
    // vertex 2 at (1, 2, 1).
    instance->setFlags(qxNode::IS_INVISIBLE, false);
    traversal->apply(instance.get());
    EXPECT_FLOAT_EQ(instance->_coef->get(0), 1);
    EXPECT_EQ(positionOf(instance->_morphVa, 2), qxVec3f(1, 2, 1));
}

TEST_F(qxMorphInstanceTest, TransformsMoveAPrivateCopyOfTheBase)
{
    auto base = makeTwoTargetBase();
    auto instance = qxMake<qxMorphInstance>();
    instance->setBase(base.get());
    // The instance is morphed before it is transformed, so the test sees that the weights in force
    // are dropped and not baked into the moved shape.
    instance->_coef->get(0) = 1;
    instance->update();
    qxMatrix44f m;
    m.makeIdentity();
    m[0] = 2; // x doubled
    m.setTranslation(0, 0, 3);
    instance->transform(m);
    // From the first transform on, getBase() answers with the private copy. Other instances of the
    // shared base must not move along with this one.
    EXPECT_EQ(instance->getBase(), instance->_privateBase);
    ASSERT_NE(instance->_privateBase, nullptr);
    EXPECT_NE(instance->_privateBase, base.get());
    EXPECT_EQ(positionOf(base->_vertexArray, 1), qxVec3f(1, -1, 0)) << "the shared base is untouched";
    EXPECT_EQ(base->_posDispList->get(0)->get(0), qxVec3f(1, 0, 0));
    EXPECT_EQ(instance->_coef->get(0), 0) << "weights start again from 0";
    EXPECT_EQ(positionOf(instance->_morphVa, 1), qxVec3f(2, -1, 3)) << "moved rest shape";
    // (1, 0, 0) doubles in x but gains no 3 in z. A translated displacement would shift its
    // vertices once more by the weight.
    EXPECT_EQ(instance->_privateBase->_posDispList->get(0)->get(0), qxVec3f(2, 0, 0))
        << "displacements turn without the translation";
    // For a scale of 2 in x the inverse transpose scales x by 0.5, so (1, 0, 0) becomes (0.5, 0,
    // 0). It is not brought to unit length, as a displacement's length matters.
    const qxVec3f n = instance->_privateBase->_normDispList->get(0)->get(0);
    EXPECT_FLOAT_EQ(n.x, 0.5f) << "normals by the inverse transpose";

    instance->_coef->get(0) = 1;
    instance->update();
    // Moved rest position plus moved displacement: (2, -1, 3) + 1 * (2, 0, 0).
    EXPECT_EQ(positionOf(instance->_morphVa, 1), qxVec3f(4, -1, 3));
    qxMorphBase* first = instance->_privateBase;
    instance->transform(m);
    EXPECT_EQ(instance->_privateBase, first) << "later transforms reuse the copy";
    // The second transform adds to the first: x 2 * 2, z 3 + 3. The weight is back at 0, since
    // with weight 1 and the displacement now (4, 0, 0) x would be 8.
    EXPECT_EQ(positionOf(instance->_morphVa, 1), qxVec3f(4, -1, 6));
}

TEST_F(qxMorphInstanceTest, SecondInstancesPassOnlyActiveTargets)
{
    auto data = qxMake<Attrs::qxVector3MorphData>();
    for (int t = 0; t < 5; ++t)
        data->_targets->append(vecList({{(float)t, 0, 0}}).get());
    auto morphed = qxMake<Attrs::qxMorphedGeometryAttr>();
    morphed->_morphList->append(data.get());
    auto instance = qxMake<qxMorphInstance2>();
    EXPECT_FALSE(instance->isTransformable());
    Utils::qxSetReference(instance.get(), qxMorphInstance2::k_morphGeometry, morphed.get());
    // A target counts as active by the size of its weight, whatever the sign. 0.5 and -6e-7 pass;
    // 0, 1e-7 and 5e-7 do not, so the limit lies at or just above 5e-7.
    for (float w : {0.0f, 1e-7f, 0.5f, -6e-7f, 5e-7f})
        instance->_coefficient->append(w);
    instance->updateCoefficientList();
    ASSERT_EQ(instance->_nonNullCoefficientIndex->getCount(), 2);
    EXPECT_EQ(instance->_nonNullCoefficientIndex->get(0), 2);
    EXPECT_EQ(instance->_nonNullCoefficientIndex->get(1), 3);
    // The selection is passed on to the morph data, where position 0 stands for target 2 and
    // position 1 for target 3.
    ASSERT_EQ(data->getActiveCount(), 2);
    EXPECT_EQ(data->getActiveTargetCoefficient(0), 0.5f);
    EXPECT_EQ(data->getActiveTargetCoefficient(1), -6e-7f);
    // The active list points at the target's own data and holds no copy, so the targets have to
    // outlive it.
    EXPECT_EQ(data->getActiveTargets()[0], data->_targets->get(2)->getData());

    // With all weights at 0 the earlier selection must be cleared on both sides, or the data would
    // go on using targets 2 and 3.
    instance->_coefficient->setAll(0);
    instance->updateCoefficientList();
    EXPECT_EQ(instance->_nonNullCoefficientIndex->getCount(), 0);
    EXPECT_EQ(data->getActiveCount(), 0);

    // A sequence drives the weights when the traversal reaches the node.
    auto sequence = qxMake<qxMorphSequence>();
    // The sequence has two coefficients and the instance five weights, so the weights from 2 on
    // keep the 0 set above. One key means the same value at any time.
    sequence->setCoefficientCount(2);
    sequence->setKeyFrameCount(1);
    sequence->setKeyCoefficient(1, 0, 0.75f);
    Utils::qxSetReference(instance.get(), qxMorphInstance2::k_morphSequence, sequence.get());
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    traversal->setUserTimeState(true);
    traversal->setTimeAsLong(1LL << 20);
    traversal->apply(instance.get());
    EXPECT_EQ(instance->_coefficient->get(1), 0.75f);
    ASSERT_EQ(data->getActiveCount(), 1);
    EXPECT_EQ(data->getActiveTargetCoefficient(0), 0.75f);
    EXPECT_EQ(data->getActiveTargets()[0], data->_targets->get(1)->getData());

    // Without a morphed geometry only the indices are kept.
    Utils::qxSetReference(instance.get(), qxMorphInstance2::k_morphGeometry, nullptr);
    instance->_coefficient->get(4) = 1;
    // The sequence still sets weight 1 to 0.75, and weight 4 was set by hand, which makes two
    // active indices. The missing geometry must not stop the selection.
    instance->update(0);
    EXPECT_EQ(instance->_nonNullCoefficientIndex->getCount(), 2);
}

// A sequence takes the upper right corner of a square from (0.5, 0.5) to (1.5, 1.5).
TEST_F(qxMorphInstanceGLTest, AMorphedCornerMovesInPixels)
{
    auto base = makeSquareBase(0.5f, 1);
    base->setPositionIndexArray(0, intList({2}).get());
    // Vertex 2 rests at (0.5, 0.5), so the full weight takes it to (1.5, 1.5).
    base->setPositionDisplacementVec(0, vecList({{1, 1, 0}}).get());
    auto instance = qxMake<qxMorphInstance>();
    instance->setBase(base.get());
    auto sequence = qxMake<qxMorphSequence>();
    sequence->_playMode = qxMorphSequence::CLAMP;
    sequence->setCoefficientCount(1);
    sequence->setKeyFrameCount(2);
    sequence->setTimeAsLong(1, 4LL << 18);
    sequence->setKeyCoefficient(0, 1, 1);
    instance->setMorphSequence(sequence.get());
    root->appendChild(instance.get());
    traversal->setUserTimeState(true);

    // The square is white and the background darker than half, so one colour channel is enough to
    // tell them apart.
    auto lit = [](const Math::qxVec4f& p) { return p.x > 0.5f; };
    // The time has to be set before each frame, because drawing runs the traversal that plays the
    // sequence and rebuilds the vertices.
    traversal->setTimeAsLong(0);
    std::vector<unsigned char> image = frame(root.get());
    EXPECT_TRUE(lit(pixel(image, screen(0), screen(0))));
    EXPECT_TRUE(lit(pixel(image, screen(0.4f), screen(0.4f))));
    EXPECT_FALSE(lit(pixel(image, screen(1.0f), screen(0.9f))));

    // Eight units lie past the key at 4, and the clamped sequence holds weight 1 there.
    traversal->setTimeAsLong(8LL << 18);
    image = frame(root.get());
    // The stretched right edge runs from (0.5, -0.5) to (1.5, 1.5). At y = 0.9 it lies at x = 1.2,
    // so x = 1.0 is covered; at y = 1.35 it lies at 1.425, just right of 1.4.
    EXPECT_TRUE(lit(pixel(image, screen(1.0f), screen(0.9f)))) << "inside the stretched corner";
    EXPECT_TRUE(lit(pixel(image, screen(1.4f), screen(1.35f))));
    EXPECT_FALSE(lit(pixel(image, screen(1.6f), screen(1.6f)))) << "beyond the corner";
    EXPECT_TRUE(lit(pixel(image, screen(-0.4f), screen(-0.4f)))) << "the other corners stay";
    EXPECT_FALSE(lit(pixel(image, screen(-0.6f), screen(-0.6f))));
}

void writeMorph(const std::string& path)
{
    auto base = makeTwoTargetBase();
    auto instance = qxMake<qxMorphInstance>();
    instance->setBase(base.get());
    // Weight 0.5 on (0, 0, 2) puts vertex 2 at (1, 1, 1). The copy is stored in that morphed
    // state, which the reading side checks before any update.
    instance->_coef->get(1) = 0.5f;
    instance->update();
    auto sequence = qxMake<qxMorphSequence>();
    sequence->_playMode = qxMorphSequence::BOUNCEONCE;
    sequence->_interpolationMethod = qxMorphSequence::BEZIER;
    sequence->setCoefficientCount(2);
    sequence->setKeyFrameCount(2);
    // Not a whole number of 2^18-ns units: 1000000000 / 262144 is 3814.7, stored as 3814 and read
    // back as 999817216.
    sequence->setTimeAsLong(1, 1000000000LL);
    sequence->setKeyCoefficient(1, 1, 0.75f);
    sequence->setInterpolationData(1, 0, 0.25f, 0.5f);
    // Gives coefficient 0 three keys of its own while coefficient 1 follows the master keys, so
    // the file holds both kinds.
    sequence->setKeyFrameCount(0, 3);
    // Negative and wider than 32 bits, so an offset cut short or read without its sign would not
    // come back equal.
    sequence->_keyFrameTimeOffset = -(5LL << 40);
    instance->setMorphSequence(sequence.get());
    auto second = qxMake<qxMorphInstance2>();
    second->_coefficient->append(0.125f);
    // Both instances refer to the same sequence, and reading must give one shared object again
    // instead of two equal ones.
    Utils::qxSetReference(second.get(), qxMorphInstance2::k_morphSequence, sequence.get());
    auto morphed = qxMake<Attrs::qxMorphedGeometryAttr>();
    morphed->_morphList->append(qxMake<Attrs::qxVector3MorphData>().get());
    Utils::qxSetReference(second.get(), qxMorphInstance2::k_morphGeometry, morphed.get());
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(instance.get(), "instance", 0);
    out->addObject(second.get(), "second", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkMorph(Core::qxQXBFile* in)
{
    auto* instance = qxMorphInstance::dynamicCast(in->findObjectRefByEntryName("instance"));
    auto* second = qxMorphInstance2::dynamicCast(in->findObjectRefByEntryName("second"));
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(second, nullptr);
    qxMorphBase* base = instance->getBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->_coefCount, 2);
    ASSERT_EQ(base->_posIndexList->getCount(), 2);
    // The pairs were sorted before writing, so vertex 1 comes first, and the end marker in slot 2
    // is part of the stored list.
    EXPECT_EQ(base->_posIndexList->get(0)->get(0), 1);
    EXPECT_EQ(base->_posIndexList->get(0)->get(2), kMorphIndexEnd);
    EXPECT_EQ(base->_posDispList->get(0)->get(0), qxVec3f(1, 0, 0));
    // A target without normals comes back as null and not as an empty list.
    EXPECT_EQ(base->_normIndexList->get(1), nullptr);
    EXPECT_EQ(base->_primType, Gfx::QX_GFX_DRAW_TRIANGLES);
    EXPECT_EQ(base->_numPrims, 2u);
    ASSERT_NE(instance->_morphVa, nullptr);
    EXPECT_EQ(instance->_morphVa->getFlags() & 4u, 4u);
    EXPECT_EQ(positionOf(instance->_morphVa, 2), qxVec3f(1, 1, 1)) << "the morphed copy as stored";
    // The weights of the last rebuild are stored too, matching the stored vertices.
    EXPECT_EQ(instance->_oldCoef->get(1), 0.5f);
    ASSERT_NE(instance->_dirty, nullptr) << "made with the object, not stored";
    ASSERT_EQ(instance->getGeometryAttrCount(), 1);

    qxMorphSequence* sequence = instance->getMorphSequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(second->_morphSequence, sequence);
    EXPECT_EQ(sequence->_playMode, qxMorphSequence::BOUNCEONCE);
    EXPECT_EQ(sequence->_interpolationMethod, qxMorphSequence::BEZIER);
    EXPECT_EQ(sequence->_keyCount, 2);
    EXPECT_EQ(sequence->getTimeAsLong(1), 999817216LL);
    EXPECT_EQ(sequence->getDuration(), 999817216LL);
    EXPECT_EQ(sequence->_keyFrameTimeOffset, -(5LL << 40));
    ASSERT_EQ(sequence->getCoefficientCount(), 2);
    EXPECT_EQ(sequence->getKeyFrameCount(0), 3);
    // _lastKey tells the two kinds of coefficient apart: 0 for the one with keys of its own, -1
    // for the one on the master keys.
    EXPECT_EQ(sequence->getCoefficient(0)->_lastKey, 0);
    EXPECT_EQ(sequence->getCoefficient(1)->_lastKey, -1);
    EXPECT_EQ(sequence->getCoefficient(1)->_dataList->get(1), 0.75f);
    EXPECT_EQ(sequence->getCoefficient(1)->_interpList->get(1), 0.5f);
    ASSERT_EQ(second->_coefficient->getCount(), 1);
    EXPECT_EQ(second->_coefficient->get(0), 0.125f);
    ASSERT_NE(second->_morphGeometry, nullptr);
    EXPECT_EQ(second->_morphGeometry->_morphList->getCount(), 1);

    // What was read plays.
    instance->update(500000000LL);
    EXPECT_NE(instance->_coef->get(1), 0.5f);
}

TEST_F(qxMorphInstanceTest, SceneFileRoundTripAndStoredFixture)
{
    // A value changed in writeMorph needs the same change in checkMorph, and the stored file has
    // to agree with both.
    qxCheckSceneFile("morph", &writeMorph, &checkMorph, "engine/qxb_morph.qxb");
}

// Counts and lists that lie: key counts past the times, coefficients past the list, index lists
// naming vertices the arrays lack or longer than their displacements, weights fewer than targets.
void writeLyingMorph(const std::string& path)
{
    auto base = makeSquareBase(1, 3);
    // Slot 0 names vertex 1. Slots 1 and 2 name vertices beyond the four there are, and slots 3
    // and 4 have no displacement, as just three are given.
    base->setPositionIndexArray(0, intList({1, 7, 1000000, -4, 2}).get());
    base->setPositionDisplacementVec(0, vecList({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}).get());
    // Target 1 has a normal index but no displacements to go with it.
    base->setNormalIndexArray(1, intList({0}).get());
    // Put into the slot directly, past the setter, so this list has neither entries nor an end
    // marker.
    base->_posIndexList->set(2, qxMake<Core::qxIntList>().get());
    auto instance = qxMake<qxMorphInstance>();
    instance->setBase(base.get());
    // The counts are falsified after setBase(), which needs the true ones to build the instance.
    // One weight is left for three targets, and the base then claims 40.
    instance->_coef->_count = 1;
    base->_coefCount = 40;
    auto sequence = qxMake<qxMorphSequence>();
    sequence->setCoefficientCount(2);
    sequence->setKeyFrameCount(2);
    sequence->setKeyCoefficient(0, 1, 1);
    sequence->setTimeAsLong(1, 4LL << 18);
    sequence->setKeyFrameCount(1, 1);
    // These fields are overwritten last and without the setters, so the lists behind them keep
    // their true sizes: two times, two coefficients and one key of its own for coefficient 1.
    sequence->_keyCount = 1000;
    sequence->_coefCount = 77;
    sequence->getCoefficient(1)->_keyCount = 500;
    instance->setMorphSequence(sequence.get());
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(instance.get(), "instance", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkLyingMorph(Core::qxQXBFile* in)
{
    auto* instance = qxMorphInstance::dynamicCast(in->findObjectRefByEntryName("instance"));
    ASSERT_NE(instance, nullptr);
    qxMorphSequence* sequence = instance->getMorphSequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->_keyCount, 2) << "cut to the times read";
    EXPECT_EQ(sequence->_coefCount, 2);
    // The claimed 500 keys are cut to the one time that coefficient 1 really has.
    EXPECT_EQ(sequence->_coefList->get(1)->_keyCount, 1);
    for (long long t : {0LL, 2LL << 18, 9LL << 18})
        instance->update(t);
    EXPECT_FLOAT_EQ(instance->_coef->get(0), 0.25f) << "9 units into a cycle of 4: 1 unit";
    // The weight is set by hand and update() is called without a time, which leaves the sequence
    // out and applies 2 as it stands.
    instance->_coef->get(0) = 2;
    instance->update();
    Gfx::qxVertexArray* va = instance->_morphVa;
    // (1, -1, 0) + 2 * (1, 0, 0). The indices 7 and 1000000 in the next two slots have
    // displacements but no vertex, and must be skipped.
    EXPECT_EQ(positionOf(va, 1), qxVec3f(3, -1, 0)) << "the one vertex in range with a displacement";
    EXPECT_EQ(positionOf(va, 2), qxVec3f(1, 1, 0)) << "past the displacements: untouched";
    EXPECT_EQ(instance->getBase()->_posIndexList->get(2)->getCount(), 0) << "not a weighted target";
}

TEST_F(qxMorphInstanceTest, LyingListsAreReadAndPlayedWithinWhatTheyHold)
{
    qxCheckSceneFile("morph_lying", &writeLyingMorph, &checkLyingMorph, "invalid/qxb_morph_lying_counts.qxb");
}

} // namespace
