// The combiner: the first state overrides, bone lists stay sorted by priority with their bases,
// blends ramp over a third of the duration, easing out finishes a state, transition definitions
// and points decide how a state starts over another, mirrored constants, the time cache, and
// lists read from files checked against the hierarchy.
#include "engine/sg/qxAnimationCombiner.h"

#include <cmath>
#include <string>

#include "engine/core/qxQXBFile.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
// Times here are in nanoseconds and need 64 bits: three seconds, 3,000,000,000, already exceed the
// largest 32-bit int, 2,147,483,647.
constexpr long long kSecond = 1000000000LL;
using S = qxAnimationState;

// Holds a skeleton of two bones, root (0) and arm (1), a combiner configured for it, and a
// traversal whose time the tests set themselves. Expected angles and list positions for bone 1 all
// concern the arm.
class qxAnimationCombinerTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the objects made below need the running engine.
        qxSgEngineTest::SetUp();
        skeleton = qxMake<qxSkeleton>();
        skeleton->insertBone("root", -1, qxVec3f());
        // The arm rests at (0, 1, 0). Tracks without a translation fall back to this value, which
        // some tests look for.
        skeleton->insertBone("arm", 0, qxVec3f(0, 1, 0));
        combiner = qxMake<qxAnimationCombiner>();
        ASSERT_TRUE(combiner->configure(skeleton.get()));
        traversal = qxMake<qxCommonTraversal>();
        traversal->setVisualContext(nullptr);
        // Makes the times passed to at() count, so results do not depend on how fast the test
        // runs.
        traversal->setUserTimeState(true);
    }
    void TearDown() override
    {
        // The engine stops in the base: everything of the test goes before it.
        traversal = nullptr;
        combiner = nullptr;
        skeleton = nullptr;
        qxSgEngineTest::TearDown();
    }
    // The local matrices at a time.
    const qxMatrix44f* at(long long time)
    {
        // The matrices returned are indexed by bone, so callers read the arm at [1]. Each call is
        // one update, and several states start their blend at the first update after being added,
        // so even a call whose result is dropped matters.
        traversal->setTimeAsLong(time);
        return combiner->update(traversal.get(), nullptr);
    }
    qxSmartPointer<qxSkeleton> skeleton;
    qxSmartPointer<qxAnimationCombiner> combiner;
    qxSmartPointer<qxCommonTraversal> traversal;
};

// An animation turning the arm about z from 0 to `degrees` over one second (repeating), lasting
// `duration`.
qxSmartPointer<qxAnimation> turning(const char* name, float degrees, long long duration = 3 * kSecond)
{
    auto animation = qxMake<qxAnimation>();
    animation->setName(name);
    // This is the animation's own length, apart from the sequence's one second below. Default
    // blend times and cycles are derived from it.
    animation->_duration = duration;
    auto sequence = qxMake<qxTransformSequence1_5>();
    sequence->setComponentChannels(qxTransformSequence::QUATERNION_ROTATION);
    sequence->setKeyFrameCount(2);
    for (int i = 0; i < 2; ++i)
    {
        sequence->setTimeAsLong(i, i * kSecond);
        // A quaternion holds half the angle. For 90 degrees, key 0 gives half = 0 and the
        // identity, and key 1 gives half = 0.785 and (0, 0, 0.707, 0.707).
        const float half = 0.5f * degrees * (float)i * 3.14159265f / 180;
        const Math::qxQuaternionf q(0, 0, std::sin(half), std::cos(half));
        sequence->setQuaternion(i, &q);
    }
    sequence->setDuration((unsigned long long)kSecond);
    sequence->_playMode = qxTransformSequence::CLAMP;
    auto track = qxMake<qxAnimationTrack>();
    // The track finds its bone by name, so this one drives bone 1 and leaves the root without a
    // track.
    track->setName("arm");
    Utils::qxSetReference(track.get(), qxAnimationTrack::k_source, sequence.get());
    animation->addTrack(track.get(), false);
    return animation;
}

// Angle about z (degrees) of a local matrix.
float angleOf(const qxMatrix44f& m)
{
    // For a turn about z, m[0] is the cosine and m[1] the sine. atan2 keeps the sign and covers
    // -180 to 180 degrees; other rotations in the matrix would make the result meaningless.
    return std::atan2(m.m[1], m.m[0]) * 180 / 3.14159265f;
}

TEST_F(qxAnimationCombinerTest, FirstStateOverridesAndTheSurvivorOverridesAgain)
{
    auto walk = turning("walk", 90);
    auto wave = turning("wave", 30);
    // A blend is asked for, but there is nothing below to blend with, so the combiner turns the
    // first state into an override.
    EXPECT_TRUE(combiner->add(walk.get(), S::kBlend, S::kEaseIn, S::kPlaying));
    EXPECT_TRUE(combiner->add(wave.get(), S::kBlend, S::kEaseIn, S::kPlaying));
    ASSERT_EQ(combiner->getCurrentAnimationCount(), 2);
    EXPECT_EQ(combiner->getAnimationState(0)->_combineMode, S::kOverride);
    EXPECT_EQ(combiner->getAnimationState(1)->_combineMode, S::kBlend);
    EXPECT_TRUE(combiner->remove(walk.get()));
    EXPECT_FALSE(combiner->remove(walk.get()));
    // State 0 is now wave, added as a blend and promoted when walk left from below it.
    EXPECT_EQ(combiner->getAnimationState(0)->_combineMode, S::kOverride);
    EXPECT_TRUE(combiner->removeAll());
    EXPECT_FALSE(combiner->removeAll());
    // An animation without a track for any bone cannot be added.
    auto tail = qxMake<qxAnimation>();
    auto track = qxMake<qxAnimationTrack>();
    // The skeleton has no bone called "tail", so nothing binds and add() has to refuse.
    track->setName("tail");
    tail->addTrack(track.get(), false);
    EXPECT_FALSE(combiner->add(tail.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    // walk has only been bound the plain way. addReflected() needs a mirrored binding made
    // beforehand with bindReflected(), as the test of mirrored constants does.
    EXPECT_FALSE(combiner->addReflected(walk.get(), S::kOverride, S::kEaseIn, S::kPlaying))
        << "no mirrored binding";
}

TEST_F(qxAnimationCombinerTest, BoneListsKeepPriorityOrderAndTheirBases)
{
    auto a = turning("a", 10), b = turning("b", 20), c = turning("c", 30), d = turning("d", 40);
    // Priorities are passed by pointer; calls that leave the argument out use the default.
    const int low = 1, high = 5;
    EXPECT_TRUE(combiner->add(a.get(), S::kOverride, S::kEaseIn, S::kPlaying, &high, false));
    EXPECT_TRUE(combiner->add(b.get(), S::kBlend, S::kEaseIn, S::kPlaying, &low, false));
    EXPECT_TRUE(combiner->add(c.get(), S::kBlend, S::kEaseIn, S::kPlaying, &high, false));
    qxAnimationCombinerBoneInfoList* list = combiner->getBoneInfoList(1);
    ASSERT_EQ(list->getCount(), 3);
    // Added as a (5), b (1), c (5), the entries end up as b, a, c: a new one goes above those of
    // equal priority and below those of higher priority.
    EXPECT_EQ(list->get(0)->_animationState->_animation, b.get()) << "lower priority below";
    EXPECT_EQ(list->get(1)->_animationState->_animation, a.get());
    EXPECT_EQ(list->get(2)->_animationState->_animation, c.get())
        << "equal priorities keep the order of adding";
    // The base is the index of the topmost override. It was 0 while a stood alone; inserting b
    // beneath moved a to 1, and the base must move along or it would point at a blend.
    EXPECT_EQ(combiner->getBoneListBase(1), 1) << "the base followed the override when b went below it";
    EXPECT_TRUE(combiner->add(d.get(), S::kOverride, S::kEaseIn, S::kPlaying, &high, false));
    // The list is now b, a, c, d, so the override d sits at index 3 and hides what lies below it.
    EXPECT_EQ(combiner->getBoneListBase(1), 3) << "an override above the base becomes the base";
    EXPECT_TRUE(combiner->remove(d.get()));
    // With d gone, the search falls back to the next override down, a at index 1.
    EXPECT_EQ(combiner->getBoneListBase(1), 1);
    EXPECT_EQ(combiner->getBoneInfoList(0)->getCount(), 0) << "the root has no track";
}

TEST_F(qxAnimationCombinerTest, BlendRampsOverAThirdOfTheDurationThenOverrides)
{
    auto base = turning("base", 0);
    auto blend = turning("blend", 90, 3 * kSecond);
    // Updates run before and after the base is added, so it is already playing when the blend
    // arrives.
    at(0);
    ASSERT_TRUE(combiner->add(base.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    at(0);
    ASSERT_TRUE(combiner->add(blend.get(), S::kBlend, S::kEaseIn, S::kPlaying));
    const long long t0 = 10 * kSecond;
    // The blend starts at the first update after add(), not at add() itself. Starting at 10
    // seconds shows that the ramp is measured from there and not from 0.
    at(t0);
    qxAnimationState* state = combiner->getAnimationState(1);
    EXPECT_EQ(state->_blendDuration, kSecond) << "a third of three seconds";
    EXPECT_EQ(state->_blendRatioRange, 1.0f);
    EXPECT_EQ(state->_blendStartTime, t0);
    EXPECT_EQ(state->_localTime, 0) << "restarted at the animation's start";
    const qxMatrix44f* m = at(t0 + kSecond / 2);
    // Half a second into a ramp of one second gives the ratio 0.5. The blend itself stands at 45
    // degrees and the base at 0, so the arm shows 0.5 * 45 = 22.5.
    EXPECT_NEAR(state->_currentBlendRatio, 0.5f, 1e-3);
    // The blend animation is half way (45 degrees) and blended in by half.
    EXPECT_NEAR(angleOf(m[1]), 22.5f, 0.3f);
    m = at(t0 + kSecond);
    EXPECT_NEAR(state->_currentBlendRatio, 1.0f, 1e-6);
    EXPECT_EQ(state->_combineMode, S::kOverride) << "eased in";
    EXPECT_NEAR(angleOf(m[1]), 90, 0.3f);
    // Having become an override at full ratio, the blend is now the base, and the state at index 0
    // no longer shows through.
    EXPECT_EQ(combiner->getBoneListBase(1), 1);
}

TEST_F(qxAnimationCombinerTest, EaseOutFinishesAtRatioZeroAndAZeroBlendJumpsToTheEnd)
{
    auto base = turning("base", 0);
    auto leaving = turning("leaving", 90);
    ASSERT_TRUE(combiner->add(base.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    // The last four arguments are the start ratio, the end ratio, the blend duration and the
    // animation's start time.
    ASSERT_TRUE(combiner->addDynamic(leaving.get(), S::kBlend, S::kEaseOut, S::kPlaying, 0, 1, kSecond, 0));
    at(kSecond);
    qxAnimationState* state = combiner->getAnimationState(1);
    // With ratios 0 to 1, easing out runs the range backwards and begins at 1.
    EXPECT_NEAR(state->_currentBlendRatio, 1.0f, 1e-6) << "easing out starts fully in";
    at(kSecond + kSecond / 4);
    // A quarter of the one-second blend has passed, so the ratio is 1 - 0.25 = 0.75.
    EXPECT_NEAR(state->_currentBlendRatio, 0.75f, 1e-3);
    // The ramp ends here and the state is dropped in the same update. The pointer held in state
    // must not be read from here on.
    at(2 * kSecond);
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 1) << "removed in the update that reached 0";

    // A blend of no duration: the end ratio at once, never a division by zero.
    auto instant = turning("instant", 90);
    ASSERT_TRUE(combiner->addDynamic(instant.get(), S::kBlend, S::kManual, S::kPlaying, 0.25f, 0.75f, 0, 0));
    qxAnimationState* manual = combiner->getAnimationState(1);
    // Switched by hand before the first update, so the ramp meets a blend duration of 0. Dividing
    // by it could give a NaN, which would also fail the EXPECT_NEAR below.
    manual->_transitionMode = S::kEaseIn;
    at(3 * kSecond);
    EXPECT_NEAR(manual->_currentBlendRatio, 0.75f, 1e-6);
}

TEST_F(qxAnimationCombinerTest, TransitionDefinitionsChooseParametersOrWaitForAPoint)
{
    auto idle = turning("idle", 0, 2 * kSecond);
    auto run = turning("run", 90);
    auto definition = qxMake<qxAnimationTransitionDefinition>();
    // The definition names idle as the base but is stored on run: it applies when run starts while
    // idle is playing.
    Utils::qxSetReference(definition.get(), qxAnimationTransitionDefinition::k_baseAnimation, idle.get());
    auto params = qxMake<qxAnimationTransitionParams>();
    // These values differ from what run would get by default, a blend of one second (a third of
    // three), so the checks can tell which were used.
    params->_startRatio = 0.2f;
    params->_endRatio = 0.6f;
    params->_duration = 4 * kSecond;
    params->_targetStartTime = kSecond / 2;
    Utils::qxSetReference(definition.get(), qxAnimationTransitionDefinition::k_params, params.get());
    run->_transitionList->append(definition.get());

    ASSERT_TRUE(combiner->add(idle.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    at(0);
    // No ratios or times are passed here; they must all come from the definition matched to the
    // state below.
    ASSERT_TRUE(combiner->add(run.get(), S::kTween, S::kEaseIn, S::kPlaying));
    at(kSecond);
    qxAnimationState* idleState = combiner->getAnimationState(0);
    qxAnimationState* runState = combiner->getAnimationState(1);
    EXPECT_EQ(runState->_baseState, idleState);
    EXPECT_EQ(idleState->_status, S::kPaused) << "a tween pauses its base";
    EXPECT_NEAR(runState->_currentBlendRatio, 0.2f, 1e-6);
    // The state enters its animation at the target start time of half a second, not at the
    // beginning.
    EXPECT_EQ(runState->_localTime, kSecond / 2);
    at(3 * kSecond);
    // Two of the four seconds have passed since the blend began at 1 second, so the ratio is 0.2 +
    // 0.5 * (0.6 - 0.2) = 0.4.
    EXPECT_NEAR(runState->_currentBlendRatio, 0.4f, 1e-3);

    // With points, the state waits for the base to reach the chosen point of its cycle.
    combiner->removeAll();
    auto point = qxMake<qxAnimationTransitionPoint>();
    point->_transitionTime = kSecond / 2;
    Utils::qxSetReference(point.get(), qxAnimationTransitionPoint::k_transitionParams, params.get());
    // From now on the definition has a point, so a matching state no longer starts at once.
    definition->_transitionPointList->append(point.get());
    at(0);
    ASSERT_TRUE(combiner->add(idle.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    at(0);
    ASSERT_TRUE(combiner->add(run.get(), S::kBlend, S::kEaseIn, S::kPlaying));
    at(kSecond); // the base's phase is past the point: the next cycle's point
    // Fetched again, because removeAll() dropped the state the pointer referred to before.
    runState = combiner->getAnimationState(1);
    EXPECT_EQ(runState->_status, S::kAwaitingTransitionPoint);
    // idle repeats every 2 seconds and is at 1 second, past the point at 0.5. The next chance is
    // in the following cycle, at 2 + 0.5 = 2.5 seconds.
    EXPECT_EQ(runState->_baseTransitionTime, 2 * kSecond + kSecond / 2);
    at(2 * kSecond);
    EXPECT_EQ(runState->_status, S::kAwaitingTransitionPoint);
    // Local times run in steps of 2^18 ns: the base reaches the point one step after it.
    const long long reached = 2 * kSecond + kSecond / 2 + (1 << 18);
    // Rounded down to whole steps, 2.5 seconds become 9536 steps or 2,499,805,184 ns, just short
    // of the point. One step more gives 9537 steps or 2,500,067,328 ns, which is past it.
    at(reached);
    EXPECT_EQ(runState->_status, S::kPlaying);
    // The blend is timed from the update that noticed the point, not from the point itself, so the
    // ramp starts at its first ratio.
    EXPECT_EQ(runState->_blendStartTime, reached);
}

TEST_F(qxAnimationCombinerTest, MirroredConstantsAndTheTimeCache)
{
    // A constant track on a mirrored binding: its rotation reflected across the plane.
    auto pose = qxMake<qxAnimation>();
    auto track = qxMake<qxAnimationTrack>();
    track->setName("arm");
    // Four different values, so that a swapped component or a wrong sign shows in the exact
    // comparison below.
    track->_constantQuaternion = qxVec4f(0.1f, 0.2f, 0.3f, 0.9f);
    pose->addTrack(track.get(), false);
    // Filled in by bindReflected() through a reference and used right after to pair the arm with
    // itself. The pairing must come before addReflected(), which takes the constants over into the
    // bone entries.
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(pose->bindReflected(skeleton.get(), binding, qxAnimationBinding::PlaneXZ), 1);
    // No left or right names to pair: the arm is mirrored onto itself by hand.
    ASSERT_TRUE(binding->reflectBone("arm", qxAnimationBinding::PlaneXZ));
    ASSERT_TRUE(combiner->addReflected(pose.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    qxAnimationCombinerBoneInfo* info = combiner->getBoneInfoList(1)->get(0);
    // Mirroring across the XZ plane keeps the part of the rotation axis along y, the plane's
    // normal, and negates x and z; w stays.
    EXPECT_EQ(info->_constantQuaternion, qxVec4f(-0.1f, 0.2f, -0.3f, 0.9f));
    // The track sets no translation, so the entry takes the arm's from the skeleton.
    EXPECT_EQ(info->_constantTranslation, qxVec3f(0, 1, 0)) << "the rest translation";

    // The same time again answers from the cache, without evaluating.
    combiner->removeAll();
    auto walk = turning("walk", 90);
    ASSERT_TRUE(combiner->add(walk.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    const qxMatrix44f* first = at(kSecond / 2);
    EXPECT_NEAR(angleOf(first[1]), 45, 0.3f);
    info = combiner->getBoneInfoList(1)->get(0);
    info->_constantQuaternion = qxVec4f(0, 0, 0, 1);
    // Raised by hand as a marker: an update that really evaluates lowers it, so a flag still up
    // means the call returned early.
    combiner->setHierarchyUpdated(true);
    at(kSecond / 2);
    EXPECT_TRUE(combiner->getHierarchyUpdated()) << "cached: nothing ran";
    EXPECT_EQ(info->_constantQuaternion, qxVec4f(0, 0, 0, 1));
    // Going back in time counts as a new time too, so the combiner evaluates again.
    at(kSecond / 4);
    EXPECT_FALSE(combiner->getHierarchyUpdated());
    // A paused single state leaves the cached matrices as they are.
    combiner->getAnimationState(0)->_status = S::kPaused;
    const float before = angleOf(at(kSecond / 4)[1]);
    // A playing walk would reach 90 degrees at one second; the paused one has to keep the angle
    // from a quarter of a second.
    EXPECT_NEAR(angleOf(at(kSecond)[1]), before, 1e-4);
}

TEST_F(qxAnimationCombinerTest, StoredListsAreCheckedAgainstTheHierarchy)
{
    auto walk = turning("walk", 90);
    ASSERT_TRUE(combiner->add(walk.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    // Writes bad indices straight into the table, as a file might hold them: 40 lies past the end
    // of the arm's list, which has one entry, and -3 lies before the start.
    combiner->_boneInfoListBase->get(1) = 40;
    combiner->_boneInfoListBase->get(0) = -3;
    // Replaces the bone palette with one of a single matrix, too short for two bones.
    qxAllocateAnimationBlock(combiner.get(), qxAnimationCombiner::k_boneMatrixArray, 1, sizeof(qxMatrix44f));
    // Called directly to run the repair that follows reading a file, without writing one.
    combiner->postFileRead();
    // A base outside its list goes back to 0, the one valid index for a list of one entry and the
    // neutral value for the root's empty list.
    EXPECT_EQ(combiner->getBoneListBase(1), 0);
    EXPECT_EQ(combiner->getBoneListBase(0), 0);
    EXPECT_NE(combiner->getBoneMatrix(1), nullptr) << "the bone palette covers every bone again";
    // Tables shorter than the hierarchy: only the bones they all cover are combined.
    qxAllocateAnimationBlock(combiner.get(), qxAnimationCombiner::k_animationCacheMatrixArray, 1,
                             sizeof(qxMatrix44f));
    // The check is that this update finishes without reaching past the shortened table. The result
    // is dropped on purpose, since the arm's matrix at [1] may not exist.
    at(kSecond);
    SUCCEED();
}

void writeCombiner(const std::string& path)
{
    auto skeleton = qxMake<qxSkeleton>();
    skeleton->insertBone("root", -1, qxVec3f());
    skeleton->insertBone("arm", 0, qxVec3f(0, 1, 0));
    auto combiner = qxMake<qxAnimationCombiner>();
    ASSERT_TRUE(combiner->configure(skeleton.get()));
    auto walk = turning("walk", 90);
    ASSERT_TRUE(combiner->add(walk.get(), S::kOverride, S::kEaseIn, S::kPlaying));
    // The ratio 0.5, the duration 7 and the start time 9 are odd enough that a field lost or
    // swapped in the file shows up in checkCombiner(). The state is paused and no update runs
    // before writing, so the values are stored as given.
    ASSERT_TRUE(
        combiner->addDynamic(turning("wave", 30).get(), S::kBlend, S::kEaseOut, S::kPaused, 0.5f, 1, 7, 9));
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(combiner.get(), "combiner", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkCombiner(Core::qxQXBFile* in)
{
    // The entry name must match the one given to addObject() in writeCombiner().
    auto* combiner = qxAnimationCombiner::dynamicCast(in->findObjectRefByEntryName("combiner"));
    ASSERT_NE(combiner, nullptr);
    ASSERT_NE(combiner->_animHierarchy, nullptr);
    ASSERT_EQ(combiner->getCurrentAnimationCount(), 2);
    qxAnimationState* wave = combiner->getAnimationState(1);
    EXPECT_EQ(wave->_transitionMode, S::kEaseOut);
    EXPECT_EQ(wave->_status, S::kPaused);
    EXPECT_EQ(wave->_blendStartRatio, 0.5f);
    EXPECT_EQ(wave->_blendDuration, 7);
    EXPECT_EQ(wave->_animationStartTime, 9);
    EXPECT_STREQ(wave->_animation->getName(), "wave");
    ASSERT_EQ(combiner->getBoneInfoList(1)->getCount(), 2);
    // The bone entry has to point at the very state in the combiner's list. A second copy would
    // leave the bone blending with a ratio that no update changes.
    EXPECT_EQ(combiner->getBoneInfoList(1)->get(1)->_animationState, wave);
    EXPECT_EQ(combiner->getBoneInfoList(1)->get(0)->_constantTranslation, qxVec3f(0, 1, 0));
    EXPECT_NE(combiner->getBoneMatrix(1), nullptr);
    // A combiner read from a file must be ready for use without another configure().
    EXPECT_TRUE(combiner->configured());
}

TEST_F(qxAnimationCombinerTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("combiner", &writeCombiner, &checkCombiner, "engine/qxb_combiner.qxb");
}

} // namespace
