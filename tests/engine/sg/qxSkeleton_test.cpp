// Skeletons: bone insertion and removal keep parents and rest translations in step, child walks,
// the per-frame palettes with modifiers, stored bones checked on reading, and extraction of bones
// and inverse joint matrices from a compiled joint chain.
#include "engine/sg/qxSkeleton.h"

#include <cmath>
#include <string>

#include "engine/core/qxQXBFile.h"
#include "engine/sg/qxAnimationModifier.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec3f;

namespace
{
class qxSkeletonTest : public qxSgEngineTest
{
};

// Only the translation is written, so the result is a pure translation only because a
// default-constructed matrix is the identity.
qxMatrix44f translation(float x, float y, float z)
{
    qxMatrix44f m;
    m.setTranslation(x, y, z);
    return m;
}

// 0.70710678 is the sine and cosine of 45 degrees, half the turning angle, so the quaternion
// stands for 90 degrees about z.
qxMatrix44f quarterTurnZ()
{
    qxMatrix44f m;
    Math::qxQuaternionf(0, 0, 0.70710678f, 0.70710678f).getMatrix(m);
    return m;
}

void expectMatrixNear(const qxMatrix44f& a, const qxMatrix44f& b, const char* what)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], 1e-5) << what << " entry " << k;
}

TEST_F(qxSkeletonTest, InsertingAndRemovingBonesKeepsParentsAndTranslations)
{
    auto skeleton = qxMake<qxSkeleton>();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(skeleton->insertBone(std::to_string(i).c_str(), i - 1, qxVec3f((float)i, 0, 0)));
    // A new bone goes directly behind its parent, here at index 3. The old bone 3 moves to index 4
    // and becomes a child of the new one, so inserting splices into the chain instead of adding a
    // sibling.
    ASSERT_TRUE(skeleton->insertBone("new", 2, qxVec3f(9, 0, 0)));
    struct Row
    {
        const char* name;
        int parent;
        float x;
    };
    const Row chain[] = {{"0", -1, 0}, {"1", 0, 1}, {"2", 1, 2}, {"new", 2, 9}, {"3", 3, 3}};
    ASSERT_EQ(skeleton->getBoneCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(skeleton->getBoneName(i), chain[i].name) << i;
        EXPECT_EQ(skeleton->getParent(i), chain[i].parent) << i;
        EXPECT_EQ(skeleton->getBoneTranslation(i).x, chain[i].x) << i;
    }
    // Removing bone 2 closes the gap: the new bone slides to index 2 and the last one to index 3,
    // and parent indices above the gap drop by one with them.
    ASSERT_TRUE(skeleton->removeBone(2));
    // The bone was inserted as "new", so the lookup by name ignores case.
    EXPECT_EQ(skeleton->findBoneIndex("NEW"), 2);
    EXPECT_EQ(skeleton->getParent(2), 1) << "the new bone takes the removed bone's parent";
    EXPECT_EQ(skeleton->getParent(3), 2);
    EXPECT_EQ(skeleton->getBoneTranslation(3).x, 3);
    EXPECT_FALSE(skeleton->removeBone("missing"));
    EXPECT_FALSE(skeleton->removeBone(17));
}

TEST_F(qxSkeletonTest, ChildWalks)
{
    auto skeleton = qxMake<qxSkeleton>();
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("b", 0, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("a", 0, qxVec3f()));
    // Inserting puts a between the root and b; b is then moved up: 0 root; 1 a; 2 b, both
    // children of the root.
    ASSERT_EQ(skeleton->getParent(2), 1);
    // Written straight into the bone record, because inserting under bone 0 twice yields a chain
    // and not two siblings.
    skeleton->getBoneInfo(2)->_parentIdx = 0;
    EXPECT_EQ(skeleton->getChildCount(0), 2);
    EXPECT_EQ(skeleton->getChildCount(2), 0) << "a leaf";
    EXPECT_EQ(skeleton->getSpecifiedChild(0, 1), 2);
    EXPECT_EQ(skeleton->getSpecifiedChild(0, 5), -1);
    // The iterator holds the next bone index to look at, not a count of children. Finding child 1
    // leaves it at 2, and once the walk runs out it rests at the bone count of 3. It must start at
    // 0 and be passed on unchanged.
    int iterator = 0;
    EXPECT_EQ(skeleton->getChild(0, iterator), 1);
    EXPECT_EQ(iterator, 2);
    EXPECT_EQ(skeleton->getChild(0, iterator), 2);
    EXPECT_EQ(skeleton->getChild(0, iterator), -1);
    EXPECT_EQ(iterator, 3);
}

TEST_F(qxSkeletonTest, UpdateChainsBonesAndFillsTheBlendPalette)
{
    auto skeleton = qxMake<qxSkeleton>();
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("upper", 0, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("lower", 1, qxVec3f()));
    ASSERT_TRUE(skeleton->allocateInverseJointArray(2));
    // The slots are deliberately crossed, bone 1 to slot 1 and bone 2 to slot 0, so the test can
    // tell a bone's palette slot from the position of its inverse joint matrix.
    skeleton->getBoneInfo(1)->_bmIdx = 1;
    skeleton->getBoneInfo(2)->_bmIdx = 0;
    skeleton->getInverseJointArray()[0] = translation(0, 0, -1);
    skeleton->getInverseJointArray()[1] = translation(0, 0, -2);
    // One local matrix per bone. The entry for bone 0 is a value that would show up at once if
    // update read it, because bone 0 is expected to keep what the caller stored.
    const qxMatrix44f results[3] = {translation(50, 50, 50), translation(1, 0, 0), quarterTurnZ()};
    qxMatrix44f bones[3], blend[2];
    bones[0] = translation(100, 0, 0);
    // Bone 1 must end at x = 1, not 101: the matrix of bone 0 is not chained into its children.
    // Inverse joints are handed out in bone order to bones that have a slot, while the product
    // lands in the bone's own slot, so blend[1] is inverse 0 times bone 1, a translation of (1, 0,
    // -1).
    skeleton->update(nullptr, nullptr, results, bones, blend, nullptr);
    expectMatrixNear(bones[1], results[1], "a bone under bone 0 takes its local matrix alone");
    qxMatrix44f chained;
    chained.multiply(results[2], results[1]);
    expectMatrixNear(bones[2], chained, "local times parent");
    qxMatrix44f expected;
    expected.multiply(skeleton->getInverseJointArray()[0], bones[1]);
    expectMatrixNear(blend[1], expected, "the first slotted bone takes inverse joint 0");
    expected.multiply(skeleton->getInverseJointArray()[1], bones[2]);
    expectMatrixNear(blend[0], expected, "the second takes inverse joint 1");
    expectMatrixNear(bones[0], translation(100, 0, 0), "bone 0 is the caller's");
}

TEST_F(qxSkeletonTest, ModifiersSteerTheirBone)
{
    auto skeleton = qxMake<qxSkeleton>();
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("head", 0, qxVec3f()));
    const qxMatrix44f local = translation(1, 2, 3);
    const qxMatrix44f turn = quarterTurnZ();
    struct Case
    {
        int type;
        qxMatrix44f expected;
    };
    // The order of the factors matters. With turn on the left, the translation stays (1, 2, 3);
    // with local on the left, the translation is rotated about z as well. Overriding the
    // orientation keeps the bone's translation, while a full override discards it.
    qxMatrix44f pre, post, orientation = turn;
    pre.multiply(turn, local);
    post.multiply(local, turn);
    orientation.setTranslation(1, 2, 3);
    const Case cases[] = {{qxAnimationModifier::kOverride, turn},
                          {qxAnimationModifier::kOverrideOrientation, orientation},
                          {qxAnimationModifier::kPre, pre},
                          {qxAnimationModifier::kPost, post}};
    for (const Case& c : cases)
    {
        auto modifiers = qxMake<qxAnimationModifierList>();
        auto modifier = qxMake<qxAnimationModifier>();
        auto node = qxMake<qxTransform>();
        node->setMatrix(&turn);
        // The modifier takes its matrix from the transform node it refers to, so the node must
        // have its matrix and stay alive until update has run.
        Utils::qxSetReference(modifier.get(), qxAnimationModifier::k_transform, node.get());
        modifier->_boneIndex = 1;
        modifier->_type = c.type;
        modifiers->append(modifier.get());
        const qxMatrix44f results[2] = {qxMatrix44f(), local};
        qxMatrix44f bones[2];
        // The null blend argument leaves out the palette; bone matrices are computed all the same.
        // Bone 1 hangs under bone 0, so it shows the modified local matrix with no parent mixed
        // in.
        skeleton->update(nullptr, nullptr, results, bones, nullptr, modifiers.get());
        expectMatrixNear(bones[1], c.expected, "modifier type");
    }
}

TEST_F(qxSkeletonTest, StoredBonesAreCheckedBeforeUse)
{
    auto skeleton = qxMake<qxSkeleton>();
    // All four bones share one name, which insertion accepts; they are told apart by index only.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(skeleton->insertBone("b", i - 1, qxVec3f()));
    ASSERT_TRUE(skeleton->allocateInverseJointArray(1));
    skeleton->getBoneInfo(1)->_parentIdx = 3; // after its bone
    skeleton->getBoneInfo(2)->_parentIdx = -5;
    skeleton->getBoneInfo(3)->_bmIdx = 7; // past the palette
    skeleton->_jointCount = 40;           // more than the block holds
    // Reading repairs the records instead of rejecting them. A parent must precede its bone, so 3
    // for bone 1 and -5 for bone 2 both become 0; slot 7 does not fit a palette of one and becomes
    // -1; and the joint count falls from 40 to the single matrix actually allocated.
    skeleton->postFileRead();
    EXPECT_EQ(skeleton->getJointCount(), 1);
    EXPECT_EQ(skeleton->getParent(1), 0);
    EXPECT_EQ(skeleton->getParent(2), 0);
    EXPECT_EQ(skeleton->getBoneInfo(3)->_bmIdx, -1);
    const qxMatrix44f results[4];
    qxMatrix44f bones[4], blend[1];
    // The palette passed here has room for one matrix, so this call relies on the repaired slots
    // and joint count. An index past the last bone then simply reads as a zero translation.
    skeleton->update(nullptr, nullptr, results, bones, blend, nullptr);
    EXPECT_EQ(skeleton->getBoneTranslation(99), qxVec3f(0, 0, 0));
}

// root transform -> joint a (slot 0) -> joint b (slot 1), each joint moved 1 along x.
struct JointChain
{
    qxSmartPointer<qxGroup> root;
    qxSmartPointer<qxJoint> a, b;
};

JointChain makeJointChain()
{
    JointChain c;
    c.root = qxMake<qxGroup>();
    c.a = qxMake<qxJoint>();
    c.b = qxMake<qxJoint>();
    c.a->setName("a");
    c.b->setName("b");
    const qxMatrix44f step = translation(1, 0, 0);
    c.a->setMatrix(&step);
    c.b->setMatrix(&step);
    // Each inverse undoes the joint's accumulated position: a sits at x = 1, b at 1 + 1 = 2, hence
    // -1 and -2.
    c.a->_inverseOriginalTransform = translation(-1, 0, 0);
    c.b->_inverseOriginalTransform = translation(-2, 0, 0);
    for (qxJoint* j : {c.a.get(), c.b.get()})
    {
        // Each joint gets a matrix object of its own, and the compile step is later expected to
        // list exactly these two.
        auto mo = qxMake<Utils::qxMatrixObject>();
        Utils::qxSetReference(j, qxJoint::k_blendingMatrix, mo.get());
    }
    c.root->appendChild(c.a.get());
    c.a->appendChild(c.b.get());
    return c;
}

TEST_F(qxSkeletonTest, ExtractionFromACompiledJointChain)
{
    JointChain chain = makeJointChain();
    auto compile = qxMake<qxCompileTraversal>();
    compile->setVisualContext(nullptr);
    // Extraction reads what this traversal gathered, so the traversal has to be applied to the
    // graph first. The list must hold two entries, one per joint, before it is worth going on.
    compile->apply(chain.root.get());
    ASSERT_EQ(compile->_moList->getCount(), 2);
    auto skeleton = qxMake<qxSkeleton>();
    EXPECT_TRUE(skeleton->extractFromCompileTraversal(compile.get(), "arm"));
    EXPECT_STREQ(skeleton->getName(), "arm");
    // Two joints give three bones: bone 0 is added in front and has no palette slot, so joint
    // slots 0 and 1 belong to bones 1 and 2.
    ASSERT_EQ(skeleton->getBoneCount(), 3);
    EXPECT_STREQ(skeleton->getBoneName(1), "a");
    EXPECT_EQ(skeleton->getParent(2), 1);
    EXPECT_EQ(skeleton->getJointCount(), 2);
    EXPECT_EQ(skeleton->getBoneInfo(0)->_flags, 64);
    EXPECT_EQ(skeleton->getBoneInfo(0)->_bmIdx, -1);
    EXPECT_EQ(skeleton->getBoneInfo(1)->_bmIdx, 0);
    EXPECT_EQ(skeleton->getBoneInfo(2)->_bmIdx, 1);
    expectMatrixNear(skeleton->getInverseJointArray()[1], translation(-2, 0, 0), "inverse joint of b");
    // Bone translations are relative to the parent. The accumulated position of b would be (2, 0,
    // 0), which appears only negated in its inverse joint matrix.
    EXPECT_EQ(skeleton->getBoneTranslation(2), qxVec3f(1, 0, 0)) << "the local step of b";
}

// Returns void because the ASSERT macros need it; a failed one leaves this helper only, not the
// calling test. The values must be kept in step with checkSkeleton, which expects the same
// numbers.
void writeSkeleton(const std::string& path)
{
    auto skeleton = qxMake<qxSkeleton>();
    skeleton->setName("arm");
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f(0, 1, 0)));
    ASSERT_TRUE(skeleton->insertBone("upper", 0, qxVec3f(0, 2, 0)));
    ASSERT_TRUE(skeleton->allocateInverseJointArray(1));
    skeleton->getInverseJointArray()[0] = translation(0, -2, 0);
    skeleton->getBoneInfo(1)->_bmIdx = 0;
    skeleton->getBoneInfo(1)->_flags = 5;
    auto modifier = qxMake<qxAnimationModifier>();
    modifier->_boneIndex = 1;
    modifier->_type = qxAnimationModifier::kPost;
    auto out = qxMake<Core::qxQXBFile>();
    // The second argument is the entry name by which checkSkeleton finds the object again; it is
    // separate from the name set on the skeleton itself.
    out->addObject(skeleton.get(), "arm", 0);
    out->addObject(modifier.get(), "modifier", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkSkeleton(Core::qxQXBFile* in)
{
    auto* skeleton = qxSkeleton::dynamicCast(in->findObjectRefByEntryName("arm"));
    auto* modifier = qxAnimationModifier::dynamicCast(in->findObjectRefByEntryName("modifier"));
    // Both pointers are asserted before they are used, so a missing entry or an object of another
    // class ends the check instead of crashing it.
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(modifier, nullptr);
    ASSERT_EQ(skeleton->getBoneCount(), 2);
    EXPECT_EQ(skeleton->getJointCount(), 1);
    EXPECT_EQ(skeleton->getBoneInfo(1)->_bmIdx, 0);
    EXPECT_EQ(skeleton->getBoneInfo(1)->_flags, 5);
    EXPECT_EQ(skeleton->getBoneTranslation(1), qxVec3f(0, 2, 0));
    expectMatrixNear(skeleton->getInverseJointArray()[0], translation(0, -2, 0), "inverse joint");
    EXPECT_EQ(modifier->_boneIndex, 1);
    EXPECT_EQ(modifier->_type, qxAnimationModifier::kPost);
}

TEST_F(qxSkeletonTest, SceneFileRoundTripAndStoredFixture)
{
    // The same check covers the freshly written file and the stored fixture, so a changed value in
    // the two helpers also calls for a fixture that contains it.
    qxCheckSceneFile("skeleton", &writeSkeleton, &checkSkeleton, "engine/qxb_skeleton.qxb");
}

} // namespace
