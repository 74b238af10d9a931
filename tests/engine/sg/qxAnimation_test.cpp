// Animations, tracks and bindings: track lookups by exact and case-blind names, bindings to a
// skeleton, mirroring by bone names, swaps kept through rebinding, extraction from a compiled graph,
// scene files and damaged stored bindings.
#include "engine/sg/qxAnimation.h"

#include <filesystem>
#include <string>

#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxQXBFile.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
// An empty fixture over the shared engine set-up; its name groups the tests below as one suite.
class qxAnimationTest : public qxSgEngineTest
{
};

// A chain of bones: bone i's parent is i - 1.
qxSmartPointer<qxSkeleton> chainOf(std::initializer_list<const char*> names)
{
    // parent starts at -1, which makes the first bone a root, and then always equals the index of
    // the last bone added. Bone i is given the translation (i, 0, 0), so bone 2 has (2, 0, 0), a
    // value checkAnimation relies on.
    auto skeleton = qxMake<qxSkeleton>();
    int parent = -1;
    for (const char* name : names)
    {
        // EXPECT is used because a gtest ASSERT returns without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_TRUE(skeleton->insertBone(name, parent, qxVec3f((float)(parent + 1), 0, 0)));
        ++parent;
    }
    return skeleton;
}

// A track's index is its place in the list, and the tests count on that. The false given to
// addTrack leaves the track's use-translation flag off.
qxSmartPointer<qxAnimation> animationWith(std::initializer_list<const char*> tracks)
{
    auto animation = qxMake<qxAnimation>();
    for (const char* name : tracks)
    {
        auto track = qxMake<qxAnimationTrack>();
        track->setName(name);
        animation->addTrack(track.get(), false);
    }
    return animation;
}

TEST_F(qxAnimationTest, TracksAreFoundByExactNameOrIgnoringCase)
{
    auto animation = animationWith({"hips", "arm"});
    // getTrackIndex compares names exactly, while getAnimationTrack also accepts a name that
    // differs in case. No match gives -1 from the first and null from the second, and an index
    // past the two tracks gives null too.
    EXPECT_EQ(animation->getTrackIndex("arm"), 1);
    EXPECT_EQ(animation->getTrackIndex("Arm"), -1);
    ASSERT_NE(animation->getAnimationTrack("Arm"), nullptr);
    EXPECT_STREQ(animation->getAnimationTrack("Arm")->getName(), "arm");
    EXPECT_EQ(animation->getAnimationTrack("leg"), nullptr);
    EXPECT_EQ(animation->getAnimationTrack(5), nullptr);
}

TEST_F(qxAnimationTest, BindingMapsBonesToTracksOfTheSameName)
{
    auto skeleton = chainOf({"root", "hips", "spine", "head"});
    auto animation = animationWith({"head", "HIPS", "hips"});
    qxAnimationBinding* binding = nullptr;
    // bind returns the number of bones that found a track. hips takes track 2 and head takes track
    // 0, while root and spine stay at -1, so four bones give 2.
    EXPECT_EQ(animation->bind(skeleton.get(), binding), 2);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->getTrackIndex(0), -1);
    // HIPS stands earlier in the list, at index 1, so a lookup that ignored case would have
    // stopped there.
    EXPECT_EQ(binding->getTrackIndex(1), 2) << "the exact name binds";
    EXPECT_EQ(binding->getTrackIndex(3), 0);
    EXPECT_EQ(binding->getBoneIndexOfTrack(0), 3);
    EXPECT_EQ(animation->getAnimationTrack(binding, 2), nullptr);
    qxAnimationBinding* again = nullptr;
    EXPECT_EQ(animation->bind(skeleton.get(), again), 2);
    EXPECT_EQ(again, binding) << "an existing plain binding is reused";
    EXPECT_EQ(animation->getBindCount(), 1);

    // No bone finds a track, or a hierarchy without bones: no binding.
    auto other = animationWith({"tail"});
    // With nothing bound, the output pointer is set to null and does not keep the binding from the
    // earlier call, and the animation stores no new binding.
    EXPECT_EQ(other->bind(skeleton.get(), binding), 0);
    EXPECT_EQ(binding, nullptr);
    EXPECT_EQ(other->getBindCount(), 0);
    auto empty = qxMake<qxSkeleton>();
    EXPECT_EQ(animation->bind(empty.get(), binding), 0);
    EXPECT_EQ(binding, nullptr);
}

TEST_F(qxAnimationTest, ReflectionByMarkerNamesSwapsLeftAndRightAndMirrorsTheCentre)
{
    auto skeleton = chainOf({"Hips", "l_arm", "r_arm"});
    auto animation = animationWith({"Hips", "l_arm", "r_arm"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 3);
    // With false as the last argument reflect only counts, so several marker pairs can be tried on
    // one binding. It counts pairs, not bones: l_arm with r_arm makes 1, and Hips adds nothing.
    EXPECT_EQ(binding->reflect("l_", "r_", false, qxAnimationBinding::PlaneYZ, false), 1);
    EXPECT_EQ(binding->reflect("left", "right", false, qxAnimationBinding::PlaneYZ, false), 0);
    EXPECT_EQ(binding->reflect("_l", "_r", false, qxAnimationBinding::PlaneYZ, false), 0);
    EXPECT_EQ(binding->getBoneReflectionType(0), -1) << "counting changes nothing";

    // This overload is given no markers and finds them itself. The arms trade tracks, so bone 1
    // plays track 2 and bone 2 plays track 1, while Hips keeps track 0. All three bones are marked
    // for mirroring, the swapped ones included.
    EXPECT_EQ(binding->reflect(qxAnimationBinding::PlaneYZ), 1);
    EXPECT_EQ(binding->getTrackIndex(0), 0);
    EXPECT_EQ(binding->getTrackIndex(1), 2);
    EXPECT_EQ(binding->getTrackIndex(2), 1);
    for (int bone = 0; bone < 3; ++bone)
        EXPECT_EQ(binding->getBoneReflectionType(bone), qxAnimationBinding::PlaneYZ) << bone;
    EXPECT_EQ(binding->reflect(qxAnimationBinding::PlaneXZ), 0) << "already reflected";

    // The reflected binding is found apart from a plain one; binding again makes a plain one.
    qxAnimationBinding* found = nullptr;
    // Both lookups return an index among the animation's bindings, or -1. bind looks for a plain
    // binding only, so it makes a second one for the same skeleton and does not hand out the
    // swapped one.
    EXPECT_EQ(animation->getReflectedBinding(skeleton.get(), found), 0);
    EXPECT_EQ(found, binding);
    EXPECT_EQ(animation->getBinding(skeleton.get(), found), -1);
    EXPECT_EQ(animation->bind(skeleton.get(), found), 3);
    EXPECT_NE(found, binding);
    EXPECT_EQ(found->getTrackIndex(1), 1);

    // Prefix mode with a mirrored pair and a centre bone.
    auto plain = animationWith({"Hips", "l_arm", "r_arm"});
    ASSERT_EQ(plain->bind(skeleton.get(), binding), 3);
    // Prefix mode matches whatever the case, so L_ finds l_arm. With true as the last argument the
    // swap is carried out, and the result is still the number of pairs.
    EXPECT_EQ(binding->reflect("L_", "R_", true, qxAnimationBinding::PlaneXY, true), 1);
    EXPECT_EQ(binding->getTrackIndex(1), 2);
    EXPECT_EQ(binding->getBoneReflectionType(0), qxAnimationBinding::PlaneXY);
    EXPECT_EQ(binding->getBoneReflectionType(2), qxAnimationBinding::PlaneXY);
}

TEST_F(qxAnimationTest, EqualMarkerCountsReflectNothing)
{
    auto skeleton = chainOf({"l_hand", "r_hand", "leftfoot", "rightfoot"});
    auto animation = animationWith({"l_hand", "r_hand", "leftfoot", "rightfoot"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 4);
    // l_ with r_ finds one pair, and left with right finds one pair. On such a tie neither marker
    // wins: the result is 0, the tracks stay as bound and no mask is created.
    EXPECT_EQ(binding->reflect(qxAnimationBinding::PlaneYZ), 0);
    EXPECT_EQ(binding->_reflectTrack, nullptr);
    EXPECT_EQ(binding->getTrackIndex(0), 0);
}

TEST_F(qxAnimationTest, ReflectionTypesLiveInTwoBitsPerBone)
{
    auto skeleton = chainOf({"a", "b", "c", "d", "e"});
    auto animation = animationWith({"a", "b"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 2);
    EXPECT_EQ(binding->getBoneReflectionType(3), -1);
    // The mask has two bits for each of the five bones, 10 in all, and bone 3 owns bits 6 and 7.
    // Type 2 sets both, which is 3 in binary, one above the type, so that cleared bits can mean
    // -1.
    binding->setBoneReflectionType(3, qxAnimationBinding::PlaneXY);
    EXPECT_EQ(binding->getBoneReflectionType(3), 2);
    ASSERT_NE(binding->_reflectTrack, nullptr);
    EXPECT_EQ(binding->_reflectTrack->getBitCount(), 10u);
    EXPECT_TRUE(binding->_reflectTrack->isBitSet(6));
    EXPECT_TRUE(binding->_reflectTrack->isBitSet(7));
    EXPECT_EQ(binding->getBoneReflectionType(2), -1);
    binding->removeReflections();
    EXPECT_EQ(binding->getBoneReflectionType(3), -1);
    EXPECT_NE(binding->_reflectTrack, nullptr) << "the mask stays";
}

TEST_F(qxAnimationTest, AddingAndRemovingTracksRebindsAndKeepsTheSwaps)
{
    auto skeleton = chainOf({"hips", "l_leg", "r_leg", "tail"});
    auto animation = animationWith({"hips", "l_leg", "r_leg"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 3);
    EXPECT_EQ(binding->reflect(qxAnimationBinding::PlaneYZ), 1);

    auto tail = qxMake<qxAnimationTrack>();
    tail->setName("tail");
    // Adding a track to a bound animation replaces its bindings. A pointer taken before this call
    // must not be followed afterwards, so the test only compares the old one and fetches the new
    // one by index.
    EXPECT_EQ(animation->addTrack(tail.get(), true), 3);
    EXPECT_TRUE(animation->getUseAnimationTranslationBool(3));
    EXPECT_FALSE(animation->getUseAnimationTranslationBool(0));
    ASSERT_EQ(animation->getBindCount(), 1);
    qxAnimationBinding* rebuilt = animation->getBinding(0);
    EXPECT_NE(rebuilt, binding);
    EXPECT_EQ(rebuilt->_bindCount, 4);
    EXPECT_EQ(rebuilt->getTrackIndex(3), 3);
    EXPECT_EQ(rebuilt->getTrackIndex(1), 2) << "the mirrored legs stay swapped";
    EXPECT_EQ(rebuilt->getBoneReflectionType(1), qxAnimationBinding::PlaneYZ);

    // Removing track 0 moves the others down: the binding follows them.
    animation->removeTrack(0);
    // The use-translation flags move down with the tracks: tail was track 3 and is now track 2.
    EXPECT_TRUE(animation->getUseAnimationTranslationBool(2));
    rebuilt = animation->getBinding(0);
    // The hips bone has no track left and must read -1. Keeping its old index 0 would make it play
    // l_leg's track, which has moved there.
    EXPECT_EQ(rebuilt->getTrackIndex(0), -1);
    EXPECT_EQ(rebuilt->getTrackIndex(3), 2);
    EXPECT_EQ(rebuilt->getTrackIndex(1), 1) << "r_leg now at 1, swapped onto l_leg";
}

TEST_F(qxAnimationTest, SwapListWalksChainsInParallel)
{
    auto skeleton = qxMake<qxSkeleton>();
    // 0 root; 1 l_up - 2 l_low; 3 r_up - 4 r_low.
    ASSERT_TRUE(skeleton->insertBone("root", -1, qxVec3f()));
    // A new bone goes in right after its parent and pushes later bones up. r_up and r_low start at
    // 1 and 2; then l_up takes 1 and l_low takes 2, so the right chain ends at 3 and 4 and r_low's
    // parent is renumbered to 3.
    ASSERT_TRUE(skeleton->insertBone("r_up", 0, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("r_low", 1, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("l_up", 0, qxVec3f()));
    ASSERT_TRUE(skeleton->insertBone("l_low", 1, qxVec3f()));
    ASSERT_STREQ(skeleton->getBoneName(3), "r_up");
    ASSERT_EQ(skeleton->getParent(4), 3);
    // The tracks follow the bone order, so before the swap each bone's track index equals its own
    // index.
    auto animation = animationWith({"root", "l_up", "l_low", "r_up", "r_low"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 5);
    // Only the tops of the two chains are named. Applying the list goes down both together, so 1
    // trades with 3 and 2 with 4, while root lies outside the chains and stays unreflected.
    binding->addSwap(1, 3, qxAnimationBinding::PlaneXZ);
    binding->applySwapListToBinding();
    EXPECT_EQ(binding->getTrackIndex(1), 3);
    EXPECT_EQ(binding->getTrackIndex(2), 4);
    EXPECT_EQ(binding->getTrackIndex(3), 1);
    EXPECT_EQ(binding->getTrackIndex(4), 2);
    EXPECT_EQ(binding->getBoneReflectionType(4), qxAnimationBinding::PlaneXZ);
    EXPECT_EQ(binding->getBoneReflectionType(0), -1);
}

// Keys translating by a fraction of their length, and a scale channel at 1.
qxSmartPointer<qxTransformSequence1_5> driftingSequence(float fraction)
{
    // x goes from 100 to 100 + 100 * fraction: 0.005 ends at 100.5 and 0.02 at 102. The y scale of
    // 1.005 is a departure from 1 by the same half percent as the smaller drift.
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::TRANSLATION | qxTransformSequence::QUATERNION_ROTATION |
                            qxTransformSequence::SCALE);
    s->setKeyFrameCount(2);
    for (int i = 0; i < 2; ++i)
    {
        // A start other than 0 lets the extraction test tell a start time taken from the keys from
        // a plain zero.
        s->setTimeAsLong(i, 1000 + i * 1000000000LL);
        const qxVec3f v(100.0f + 100.0f * fraction * (float)i, 0, 0);
        s->setTranslation(i, &v);
        const qxVec3f one(1, 1.005f, 1);
        s->setScale(i, &one);
    }
    // This is longer than the last key's time of 1,000,001,000 ns, so a duration worked out from
    // the keys would not match the value the extraction test expects.
    s->setDuration(2000000000ULL);
    s->setKeyFrameTimeOffset(77);
    return s;
}

TEST_F(qxAnimationTest, ExtractionKeepsOnlyChannelsThatMove)
{
    auto root = qxMake<qxGroup>();
    auto steady = qxMake<qxTransform>();
    steady->setName("steady");
    // The temporary smart pointer ends with this statement, so from here on the transform's own
    // reference has to keep the sequence alive.
    steady->setTransformInput(driftingSequence(0.005f).get());
    auto moving = qxMake<qxTransform>();
    moving->setName("moving");
    moving->setTransformInput(driftingSequence(0.02f).get());
    auto still = qxMake<qxTransform>();
    still->setName("still");
    Math::qxMatrix44f turn;
    // This is a quarter turn about z, with sin 45 = cos 45 = 0.7071. The node gets no sequence, so
    // its track must take the constant rotation from the matrix.
    Math::qxQuaternionf q(0, 0, 0.70710678f, 0.70710678f);
    q.getMatrix(turn);
    still->setMatrix(&turn);
    root->appendChild(steady.get());
    steady->appendChild(moving.get());
    root->appendChild(still.get());
    auto compile = qxMake<qxCompileTraversal>();
    compile->setVisualContext(nullptr);
    compile->apply(root.get());

    auto animation = qxMake<qxAnimation>();
    EXPECT_TRUE(animation->extractFromCompileTraversal(compile.get(), "walk"));
    EXPECT_STREQ(animation->getName(), "walk");
    ASSERT_EQ(animation->getTrackCount(), 4) << "the root record and three transforms";
    // The root group has no name and no sequence but still takes track 0, so the transforms are
    // looked up by name below.
    EXPECT_STREQ(animation->getAnimationTrack(0)->getName(), "");
    EXPECT_EQ(animation->getAnimationTrack(0)->_source, nullptr);
    auto* a = qxTransformSequence1_5::dynamicCast(animation->getAnimationTrack("steady")->_source);
    auto* b = qxTransformSequence1_5::dynamicCast(animation->getAnimationTrack("moving")->_source);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, moving->_transformInput) << "the track holds a copy";
    // A drift of 0.5 percent counts as standing still and loses its channel, while 2 percent is
    // kept. A scale of 1.005 is likewise taken as 1. A tolerance moved past either figure would
    // break these checks.
    EXPECT_FALSE(a->getComponentChannels() & qxTransformSequence::TRANSLATION);
    EXPECT_TRUE(b->getComponentChannels() & qxTransformSequence::TRANSLATION);
    EXPECT_FALSE(b->getComponentChannels() & qxTransformSequence::SCALE);
    // The use-translation flag goes with the channel: off where the translation was dropped, on
    // where it was kept.
    EXPECT_FALSE(animation->getUseAnimationTranslationBool(animation->getTrackIndex("steady")));
    EXPECT_TRUE(animation->getUseAnimationTranslationBool(animation->getTrackIndex("moving")));
    EXPECT_EQ(animation->_keyFrameTimeOffset, 77);
    EXPECT_EQ(animation->_startTime, 1000);
    EXPECT_EQ(animation->_duration, 2000000000LL);
    const qxVec4f stillRotation = animation->getAnimationTrack("still")->_constantQuaternion;
    EXPECT_NEAR(stillRotation.z, 0.70710678f, 1e-5);
    EXPECT_NEAR(stillRotation.w, 0.70710678f, 1e-5);
}

TEST_F(qxAnimationTest, DamagedStoredBindingsNeverReachPastTheirTables)
{
    auto skeleton = chainOf({"a", "b", "c"});
    auto animation = animationWith({"a", "b", "c"});
    qxAnimationBinding* binding = nullptr;
    ASSERT_EQ(animation->bind(skeleton.get(), binding), 3);
    // A track table shorter than the bones, a track index past the tracks, a mask shorter than it says.
    ASSERT_TRUE(qxAllocateAnimationBlock(binding, qxAnimationBinding::k_boneTrackIdxArray, 2, sizeof(int)));
    // The table is a plain block of ints, now two entries for three bones, and entry 1 asks for
    // track 99 of three.
    reinterpret_cast<int*>(binding->_boneTrackIdxArray)[1] = 99;
    // Two separate bounds are tested: bone 2 lies past the table and gives -1, while bone 1 has an
    // entry whose track does not exist and gives null.
    EXPECT_EQ(binding->getTrackIndex(2), -1);
    EXPECT_EQ(animation->getAnimationTrack(binding, 1), nullptr);
    binding->setBoneReflectionType(0, qxAnimationBinding::PlaneXZ);
    // The mask was made for three bones, which is 6 bits, and now claims 4000. Bone 1000 would use
    // bits 2000 and 2001, inside the claim but outside the storage, so the claimed count alone
    // cannot be the limit.
    binding->_reflectTrack->_bitCount = 4000;
    EXPECT_EQ(binding->getBoneReflectionType(1000), -1);
    // addSwap accepts bone numbers outside the skeleton and stores three values per call. The
    // stray 5 makes ten, and postFileRead cuts the list back to whole triples, 9. Applying the
    // list then has to pass over pairs that name no bone.
    binding->addSwap(-2, -1, 1);
    binding->addSwap(-9, -1, 1);
    binding->addSwap(0, 7, 1);
    binding->_chainSwapList->append(5);
    binding->postFileRead();
    EXPECT_EQ(binding->_chainSwapList->getCount(), 9);
    binding->applySwapListToBinding();
    EXPECT_EQ(binding->getTrackIndex(2), -1);
    EXPECT_EQ(binding->getTrackIndex(1), -1) << "bone 2 has no entry to give";
}

void writeAnimation(const std::string& path)
{
    auto skeleton = chainOf({"Hips", "l_arm", "r_arm"});
    skeleton->setName("body");
    auto animation = animationWith({"Hips", "l_arm", "r_arm"});
    animation->setName("wave");
    animation->_priority = 3;
    // This needs more than 32 bits, as do the target start time and the transition time below, so
    // a field stored too narrow would fail the check.
    animation->_duration = 5000000000LL;
    animation->getAnimationTrack(1)->_constantQuaternion = qxVec4f(0, 1, 0, 0);
    animation->getAnimationTrack(2)->_constantTranslation = qxVec3f(1, 2, 3);
    // The sequence comes from a temporary smart pointer. The track must hold a reference of its
    // own, or it would point at a freed object when the file is written.
    Utils::qxSetReference(animation->getAnimationTrack(0), qxAnimationTrack::k_source,
                          driftingSequence(0.5f).get());
    qxAnimationBinding* binding = nullptr;
    animation->bindReflected(skeleton.get(), binding, qxAnimationBinding::PlaneYZ);
    auto base = animationWith({"Hips"});
    base->setName("idle");
    auto definition = qxMake<qxAnimationTransitionDefinition>();
    Utils::qxSetReference(definition.get(), qxAnimationTransitionDefinition::k_baseAnimation, base.get());
    auto params = qxMake<qxAnimationTransitionParams>();
    params->_startRatio = 0.25f;
    params->_endRatio = 1;
    params->_duration = -7;
    params->_targetStartTime = 1LL << 40;
    Utils::qxSetReference(definition.get(), qxAnimationTransitionDefinition::k_params, params.get());
    auto point = qxMake<qxAnimationTransitionPoint>();
    point->_transitionTime = 123456789012LL;
    // The point shares params with the definition, so the reader has to give both the same object
    // back, not two equal ones.
    Utils::qxSetReference(point.get(), qxAnimationTransitionPoint::k_transitionParams, params.get());
    definition->_transitionPointList->append(point.get());
    animation->_transitionList->append(definition.get());
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(animation.get(), "wave", 0);
    out->addObject(base.get(), "idle", 0);
    out->addObject(skeleton.get(), "body", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

// The expected values repeat those set in writeAnimation and change along with them. Pointers are
// checked with ASSERT, which leaves the function, because the lines after them would follow a
// null.
void checkAnimation(Core::qxQXBFile* in)
{
    auto* animation = qxAnimation::dynamicCast(in->findObjectRefByEntryName("wave"));
    auto* skeleton = qxSkeleton::dynamicCast(in->findObjectRefByEntryName("body"));
    auto* base = qxAnimation::dynamicCast(in->findObjectRefByEntryName("idle"));
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(animation->_priority, 3);
    EXPECT_EQ(animation->_duration, 5000000000LL);
    ASSERT_EQ(animation->getTrackCount(), 3);
    EXPECT_EQ(animation->getAnimationTrack(1)->_constantQuaternion, qxVec4f(0, 1, 0, 0));
    EXPECT_EQ(animation->getAnimationTrack(2)->_constantTranslation, qxVec3f(1, 2, 3));
    EXPECT_NE(qxTransformSequence1_5::dynamicCast(animation->getAnimationTrack(0)->_source), nullptr);
    ASSERT_EQ(skeleton->getBoneCount(), 3);
    EXPECT_EQ(skeleton->getParent(2), 1);
    EXPECT_EQ(skeleton->getBoneTranslation(2), qxVec3f(2, 0, 0));
    qxAnimationBinding* binding = nullptr;
    // The reflection comes back with the binding and reflect is not called again: bone 1 still
    // plays track 2.
    ASSERT_EQ(animation->getReflectedBinding(skeleton, binding), 0);
    EXPECT_EQ(binding->_bindCount, 3);
    EXPECT_EQ(binding->getTrackIndex(1), 2);
    EXPECT_EQ(binding->getBoneReflectionType(0), qxAnimationBinding::PlaneYZ);
    ASSERT_NE(binding->_chainSwapList, nullptr);
    // Each swap is stored as three values, so 6 means two swaps.
    EXPECT_EQ(binding->_chainSwapList->getCount(), 6) << "Hips onto itself, the arms onto each other";
    ASSERT_EQ(animation->_transitionList->getCount(), 1);
    qxAnimationTransitionDefinition* definition = animation->_transitionList->get(0);
    // This compares addresses: the reference must lead to the object read as the entry idle, not
    // to a second copy of it.
    EXPECT_EQ(definition->_baseAnimation, base);
    ASSERT_NE(definition->_params, nullptr);
    // 0.25 is exact in binary, so plain equality is enough for this float.
    EXPECT_EQ(definition->_params->_startRatio, 0.25f);
    EXPECT_EQ(definition->_params->_duration, -7);
    EXPECT_EQ(definition->_params->_targetStartTime, 1LL << 40);
    ASSERT_EQ(definition->_transitionPointList->getCount(), 1);
    EXPECT_EQ(definition->_transitionPointList->get(0)->_transitionTime, 123456789012LL);
    EXPECT_EQ(definition->_transitionPointList->get(0)->_transitionParams, definition->_params);
}

TEST_F(qxAnimationTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("animation", &writeAnimation, &checkAnimation, "engine/qxb_animation.qxb");
}

// Bad scene files the fuzzer kept are read or refused without a fault once the scene graph's
// classes are known.
TEST_F(qxAnimationTest, KeptBadScenesReadWithoutAFault)
{
    // Both registrations come before the first readFile, since the reader can build only the
    // classes it knows.
    Core::qxQXBFile::dazRegister();
    qxDazRegisterForQXBFiles();
    const std::string folder = std::string(KV_TEST_DATA) + "/invalid/";
    int read = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
        const std::string name = item.path().filename().string();
        // rfind with position 0 looks only at the start of the name, so this is a prefix test and
        // other files in the folder are skipped.
        if (name.rfind("qxb_fuzz_", 0) != 0)
            continue;
        auto in = qxMake<Core::qxQXBFile>();
        // The result is not checked, because refusing a bad file is as acceptable as reading it.
        // The loop below handles whatever objects were read, even before a refusal.
        in->readFile(item.path().string().c_str());
        // Counted references in a cycle are never freed: drop what every object holds.
        for (int i = 0; i < in->getCount(); ++i)
            if (auto* entry = Core::qxObjectDirEntry::dynamicCast(in->get(i)); entry && entry->getObject())
                entry->getObject()->destruct();
        ++read;
    }
    // read counts refused files too. Without this check a folder with no matching files would let
    // the test pass having tried nothing.
    EXPECT_GE(read, 1);
}

} // namespace
