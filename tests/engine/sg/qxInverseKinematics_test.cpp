// Two-bone inverse kinematics: quaternions between vectors, the solver reaching goals within reach,
// straightening towards goals out of reach and bending a straight chain about the pole, chains of
// joints found from their handle, and a scene-graph solve converging on its goal.
#include "engine/sg/qxInverseKinematics.h"

#include <cmath>
#include <string>

#include "engine/core/qxQXBFile.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

namespace
{
class qxInverseKinematicsTest : public qxSgEngineTest
{
};

float distanceIK(const qxVec3f& a, const qxVec3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

qxVec3f plus(const qxVec3f& a, const qxVec3f& b)
{
    return qxVec3f(a.x + b.x, a.y + b.y, a.z + b.z);
}

// Where the end of root-middle-end lands with the solver's rotations: the middle rotation turns
// the lower bone, the root rotation turns both.
qxVec3f solvedEnd(const qxVec3f& a, const qxVec3f& b, const qxVec3f& c, const qxQuaternionf& root,
                  const qxQuaternionf& middle, qxVec3f* elbow = nullptr)
{
    // The upper bone is turned by the root rotation alone. The lower bone is turned by the middle
    // rotation first, while still in its rest direction, and then carried along by the root;
    // swapping the two would give another end point.
    const qxVec3f ab = qxRotateByQuaternion(qxVec3f(b.x - a.x, b.y - a.y, b.z - a.z), root);
    const qxVec3f bc =
        qxRotateByQuaternion(qxRotateByQuaternion(qxVec3f(c.x - b.x, c.y - b.y, c.z - b.z), middle), root);
    if (elbow)
        *elbow = plus(a, ab);
    return plus(plus(a, ab), bc);
}

TEST_F(qxInverseKinematicsTest, QuaternionsBetweenVectors)
{
    // Neither a zero axis nor a zero vector gives a direction to turn about or from, so the answer
    // is the identity.
    EXPECT_EQ(makeQuaternion(qxVec3f(0, 0, 0), 1.0f), qxQuaternionf(0, 0, 0, 1)) << "the zero axis";
    EXPECT_EQ(makeQuaternion(qxVec3f(0, 0, 0), qxVec3f(1, 0, 0)), qxQuaternionf(0, 0, 0, 1));
    struct Case
    {
        qxVec3f from, to;
    };
    // The first three pairs are ordinary turns between vectors of various lengths. The other three
    // are opposite pairs, whose cross product is zero and gives no axis, so one has to be chosen
    // another way.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}},  {{0, 2, 0}, {0, 0, 5}},  {{1, 1, 0}, {-1, 2, 3}},
                          {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 3}, {0, 0, -3}}, {{1, 2, 3}, {-1, -2, -3}}};
    for (const Case& c : cases)
    {
        const qxQuaternionf q = makeQuaternion(c.from, c.to);
        const qxVec3f turned = qxRotateByQuaternion(c.from, q);
        // A rotation keeps the length, so the turned vector is stretched to the target's length
        // before comparing. From (0, 2, 0) to (0, 0, 5) the turned vector is (0, 0, 2) and the
        // scale 2.5.
        const float scale = std::sqrt(c.to.x * c.to.x + c.to.y * c.to.y + c.to.z * c.to.z) /
                            std::sqrt(c.from.x * c.from.x + c.from.y * c.from.y + c.from.z * c.from.z);
        // Near a half turn the arc cosine is steep: single precision leaves about 1e-3 of the length.
        const float length = std::sqrt(c.to.x * c.to.x + c.to.y * c.to.y + c.to.z * c.to.z);
        EXPECT_LT(distanceIK(qxVec3f(turned.x * scale, turned.y * scale, turned.z * scale), c.to),
                  1e-3f * length)
            << c.to.x << " " << c.to.y << " " << c.to.z;
    }
    // A half turn has w = cos(90 degrees) = 0. The axis must be perpendicular to x, so the x part
    // vanishes too, while y and z are left open.
    const qxQuaternionf half = makeQuaternion(qxVec3f(1, 0, 0), qxVec3f(-1, 0, 0));
    EXPECT_NEAR(half.w, 0, 1e-6) << "opposite vectors: a half turn";
    EXPECT_NEAR(half.x, 0, 1e-6) << "about a perpendicular axis";
    // Opposite directions and different lengths still count as parallel; about 5.7 degrees of
    // difference, as in the next check, does not.
    EXPECT_TRUE(isParallel(qxVec3f(1, 0, 0), qxVec3f(-2, 0, 0)));
    EXPECT_FALSE(isParallel(qxVec3f(1, 0, 0), qxVec3f(1, 0.1f, 0)));
}

TEST_F(qxInverseKinematicsTest, TheSolverReachesGoalsWithinReachAndStraightensBeyond)
{
    // Both bones have length 1 and meet at a right angle, so the chain can reach anything up to 2
    // from the origin.
    const qxVec3f a(0, 0, 0), b(1, 0, 0), c(1, 1, 0);
    struct Case
    {
        qxVec3f goal;
        bool reachable;
    };
    // The reachable goals lie between about 0.22 and 1.5 from the origin, so both a tight fold and
    // a wide stretch are tried. The last two lie at about 7.07 and 9, beyond the limit of 2.
    const Case cases[] = {{{1.2f, 0.6f, 0.3f}, true}, {{0, 1.5f, 0}, true}, {{-0.5f, -0.5f, 0.5f}, true},
                          {{0.2f, 0.1f, 0}, true},    {{5, 5, 0}, false},   {{0, 0, -9}, false}};
    for (const Case& k : cases)
    {
        qxQuaternionf root, middle;
        qxInverseKinematicsSolver::twoBoneInverseKinematicSolver(a, b, c, k.goal, qxVec3f(0, 0, 1), 0, root,
                                                                 middle);
        qxVec3f elbow;
        const qxVec3f end = solvedEnd(a, b, c, root, middle, &elbow);
        EXPECT_NEAR(distanceIK(a, elbow), 1, 1e-4) << "bones keep their lengths";
        if (k.reachable)
            EXPECT_LT(distanceIK(end, k.goal), 1e-4f) << k.goal.x << " " << k.goal.y << " " << k.goal.z;
        else
        {
            // Straight, pointing at the goal.
            const float reach = distanceIK(a, end);
            EXPECT_NEAR(reach, 2, 1e-4);
            const float g = distanceIK(a, k.goal);
            // The root is at the origin and the reach is 2, so halving the end gives its unit
            // direction, which is compared with the goal's. For (5, 5, 0) both are about (0.707,
            // 0.707, 0).
            EXPECT_LT(distanceIK(qxVec3f(end.x / 2, end.y / 2, end.z / 2),
                                 qxVec3f(k.goal.x / g, k.goal.y / g, k.goal.z / g)),
                      1e-4f);
        }
    }
}

TEST_F(qxInverseKinematicsTest, AStraightChainBendsAboutThePole)
{
    // The goal lies on the chain's own line at half its length, so the chain has to fold. Being
    // straight, it has no bend plane of its own, and the pole must supply one. Sides of 1, 1 and 1
    // put the elbow at x = 0.5, about 0.866 off the line.
    const qxVec3f a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), goal(1, 0, 0);
    for (const qxVec3f& pole : {qxVec3f(0, 0, 1), qxVec3f(0, 1, 0)})
    {
        qxQuaternionf root, middle;
        qxInverseKinematicsSolver::twoBoneInverseKinematicSolver(a, b, c, goal, pole, 0, root, middle);
        qxVec3f elbow;
        const qxVec3f end = solvedEnd(a, b, c, root, middle, &elbow);
        EXPECT_LT(distanceIK(end, goal), 1e-4f);
        // The bend lies in the plane of the chain and the pole: the elbow leaves the line
        // only in the pole's direction.
        const qxVec3f off(0, elbow.y, elbow.z);
        const float along = off.x * pole.x + off.y * pole.y + off.z * pole.z;
        // If the part along the pole is as long as the whole offset, nothing points sideways. The
        // absolute value accepts a bend to either side of the line.
        EXPECT_NEAR(std::fabs(along), distanceIK(off, qxVec3f(0, 0, 0)), 1e-4) << pole.y;
        // An elbow still on the line would pass the check above with zero on both sides; this
        // rules that out.
        EXPECT_GT(distanceIK(off, qxVec3f(0, 0, 0)), 0.5f);
    }
}

// A solver node over one chain of IK joints: shoulder at the origin, elbow 1 along x, wrist 1
// further; the handle (the goal) is placed where the wrist should go.
TEST_F(qxInverseKinematicsTest, ASolvedChainConvergesOnItsHandle)
{
    auto shoulder = qxMake<qxInverseKinematicsJoint>();
    auto elbow = qxMake<qxInverseKinematicsJoint>();
    auto wrist = qxMake<qxInverseKinematicsJoint>();
    qxMatrix44f step;
    step.setTranslation(1, 0, 0);
    const qxMatrix44f identity;
    shoulder->setMatrix(&identity);
    elbow->setMatrix(&step);
    wrist->setMatrix(&step);
    shoulder->appendChild(elbow.get());
    elbow->appendChild(wrist.get());
    auto handle = qxMake<qxInverseKinematicsHandle>();
    // The chain is found by way of the links between the joints, so these have to be in place
    // before this call. Both ends count, which gives three joints with the elbow at index 1.
    handle->setInverseKinematicsChain(shoulder.get(), wrist.get());
    ASSERT_EQ(handle->getJointCount(), 3);
    EXPECT_EQ(handle->getJoint(1), elbow.get());
    auto solver = qxMake<qxInverseKinematicsSolver>();
    solver->appendChain(handle.get());
    EXPECT_EQ(solver->getTopJoint(0), shoulder.get());

    // The goal is the translation of the handle's global transform, written here directly. It lies
    // 1.3 from the shoulder, within the chain's reach of 2.
    handle->_globalTransform.setTranslation(0.5f, 1.2f, 0);
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    // Only the state after the last pass is checked, so the test does not fix how many passes the
    // solver needs.
    for (int frame = 0; frame < 3; ++frame)
        traversal->dispatch(solver.get());
    // The joints' matrices now chain the wrist onto the goal.
    qxMatrix44f wristWorld, elbowWorld;
    // The left factor applies first, so each joint's own matrix stands before that of its parent.
    // The elbow's product has to be ready before the wrist can use it.
    elbowWorld.multiply(elbow->_m, shoulder->_m);
    wristWorld.multiply(wrist->_m, elbowWorld);
    EXPECT_LT(distanceIK(wristWorld.getTranslation(), qxVec3f(0.5f, 1.2f, 0)), 1e-3f);
    EXPECT_EQ(getJointPosition(wrist.get()), wristWorld.getTranslation())
        << "each joint knows what lies above it";
}

TEST_F(qxInverseKinematicsTest, RecordersKeepWhereTheyWereDrawn)
{
    auto recorder = qxMake<qxTransformRecorder>();
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    qxMatrix44f view;
    // The view moves the world by -5 along z, so a recorder placed at z = 3 is expected at 3 - 5 =
    // -2 in the eye.
    view.setTranslation(0, 0, -5);
    traversal->setViewMatrix(&view);
    auto parent = qxMake<qxTransform>();
    qxMatrix44f place;
    place.setTranslation(1, 2, 3);
    parent->setMatrix(&place);
    parent->appendChild(recorder.get());
    traversal->apply(parent.get());
    EXPECT_LT(distanceIK(recorder->_m.getTranslation(), qxVec3f(1, 2, 3)), 1e-5f) << "in the world";
    EXPECT_LT(distanceIK(recorder->_mvm.getTranslation(), qxVec3f(1, 2, -2)), 1e-5f) << "in the eye";
}

// An IK animation played by an actor's combiner: the first evaluation gives the rest pose, then
// the chain bends frame by frame until its end reaches the goal.
TEST_F(qxInverseKinematicsTest, AnIKAnimationBendsAnActorsChainOntoItsGoal)
{
    auto skeleton = qxMake<qxSkeleton>();
    // Bones are numbered in the order they are inserted, and the second argument names the parent
    // by that number. Offsets are relative to the parent, so the wrist, bone 3, rests at x = 0 + 1
    // + 1 = 2.
    skeleton->insertBone("root", -1, qxVec3f());
    skeleton->insertBone("shoulder", 0, qxVec3f(0, 0, 0));
    skeleton->insertBone("elbow", 1, qxVec3f(1, 0, 0));
    skeleton->insertBone("wrist", 2, qxVec3f(1, 0, 0));
    auto combiner = qxMake<qxAnimationCombiner>();
    ASSERT_TRUE(combiner->configure(skeleton.get()));
    auto actor = qxMake<qxActor>();
    // The actor is linked to the skeleton only through the combiner, so this reference must be set
    // before the animation can look up a bone by name.
    Utils::qxSetReference(actor.get(), qxActor::k_animationSystem, combiner.get());
    auto ik = qxMake<qxInverseKinematicsAnimation>();
    // A name that no bone carries is refused. The next call shows that upper and lower case make
    // no difference.
    EXPECT_FALSE(ik->configure(actor.get(), "tail"));
    ASSERT_TRUE(ik->configure(actor.get(), "Shoulder"));
    // One track for each bone of the chain, from the named bone down to its end; the root above it
    // gets none.
    ASSERT_EQ(ik->getTrackCount(), 3);
    EXPECT_STREQ(ik->getAnimationTrack(2)->getName(), "wrist");
    // About 1.43 from the shoulder, so within the reach of 2.
    ik->_goalMatrix.setTranslation(0.6f, 1.3f, 0);
    ASSERT_TRUE(combiner->add(ik.get(), qxAnimationState::kOverride, qxAnimationState::kEaseIn,
                              qxAnimationState::kPlaying));
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    // Makes the traversal use the times set in the loop, so the result does not depend on how fast
    // the test runs.
    traversal->setUserTimeState(true);
    auto* source = static_cast<qxInverseKinematicsSource*>(ik->getAnimationTrack(0)->_source);
    for (int frame = 0; frame < 6; ++frame)
    {
        traversal->setTimeAsLong(frame * 1000000LL);
        actor->traverse(traversal.get());
        if (frame == 0)
        {
            EXPECT_EQ(combiner->getBoneMatrix(3)->getTranslation(), qxVec3f(2, 0, 0))
                << "the rest pose first";
        }
    }
    // Shows that the source itself was evaluated, and that the pose did not come from elsewhere.
    EXPECT_TRUE(source->_evaluated);
    EXPECT_LT(distanceIK(combiner->getBoneMatrix(3)->getTranslation(), qxVec3f(0.6f, 1.3f, 0)), 1e-3f);
}

// Writes four named entries that checkIK looks up by the same names. Changing a name or a value
// here means changing it there as well.
void writeIK(const std::string& path)
{
    auto shoulder = qxMake<qxInverseKinematicsJoint>();
    auto wrist = qxMake<qxInverseKinematicsJoint>();
    qxMatrix44f step;
    step.setTranslation(1, 0, 0);
    // Set before the chain is made: checkIK expects this translation in the joint's initial
    // matrix.
    wrist->setMatrix(&step);
    shoulder->appendChild(wrist.get());
    auto handle = qxMake<qxInverseKinematicsHandle>();
    handle->setInverseKinematicsChain(shoulder.get(), wrist.get());
    auto solver = qxMake<qxInverseKinematicsSolver>();
    solver->appendChain(handle.get());
    auto recorder = qxMake<qxTransformRecorder>();
    recorder->_mvm = step;
    auto ik = qxMake<qxInverseKinematicsAnimation>();
    ik->configure(nullptr, 0); // no actor: the arrays are made, no track
    // These values are not zero, so a field that came back empty from the file would be noticed.
    ik->_goalBoneIndex = 4;
    ik->_solverPoleVector = qxVec3f(0, 1, 0);
    ik->_solverTwistValue = 0.5f;
    auto source = qxMake<qxInverseKinematicsSource>();
    // The source points to the animation that is also an entry of its own in the file.
    source->_inverseKinematicsAnimation = ik.get();
    source->_boneIndex = 2;
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(solver.get(), "solver", 0);
    out->addObject(recorder.get(), "recorder", 0);
    out->addObject(ik.get(), "ik", 0);
    out->addObject(source.get(), "source", 0);
    // ASSERT macros need a function returning void and leave only that function, so a failed write
    // does not end the calling test by itself.
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkIK(Core::qxQXBFile* in)
{
    // The cast gives null for an object of another type, so the pointers are tested before
    // anything is read through them.
    auto* solver = qxInverseKinematicsSolver::dynamicCast(in->findObjectRefByEntryName("solver"));
    auto* recorder = qxTransformRecorder::dynamicCast(in->findObjectRefByEntryName("recorder"));
    ASSERT_NE(solver, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->_mvm.getTranslation(), qxVec3f(1, 0, 0));
    ASSERT_EQ(solver->getIKChainCount(), 1);
    qxInverseKinematicsJoint* top = solver->getTopJoint(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(solver->_ikHandles->get(0)->getJointCount(), 2);
    EXPECT_EQ(solver->_ikHandles->get(0)->getJoint(1)->_initialMatrix.getTranslation(), qxVec3f(1, 0, 0));
    auto* ik = qxInverseKinematicsAnimation::dynamicCast(in->findObjectRefByEntryName("ik"));
    auto* source = qxInverseKinematicsSource::dynamicCast(in->findObjectRefByEntryName("source"));
    ASSERT_NE(ik, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(ik->_goalBoneIndex, 4);
    EXPECT_EQ(ik->_solverPoleVector, qxVec3f(0, 1, 0));
    EXPECT_EQ(ik->_solverTwistValue, 0.5f);
    // Index 2 is the last joint's matrix in a chain of three.
    ASSERT_NE(ik->resultMatrix(2), nullptr) << "made again on reading";
    EXPECT_EQ(source->_boneIndex, 2u);
    EXPECT_EQ(source->getComponentChannels(), 3);
    Math::qxMatrix44f m;
    EXPECT_TRUE(source->getMatrix(m, 0));
}

TEST_F(qxInverseKinematicsTest, SceneFileRoundTripAndStoredFixture)
{
    // The same checks serve the file just written and the stored one, so new values in writeIK and
    // checkIK also call for a new fixture.
    qxCheckSceneFile("ik", &writeIK, &checkIK, "engine/qxb_ik.qxb");
}

} // namespace
