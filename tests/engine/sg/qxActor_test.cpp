// Actors: an actor draws its skin posed by its combiner (pixels), animates without drawing,
// switches to its own palettes with a modifier, is left alone by compiling; appearances keep
// segment overrides sorted by lower-case name; scene files of actors and appearances.
#include "engine/sg/qxActor.h"

#include <cmath>
#include <string>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxStringObj.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxAnimationModifier.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
using S = qxAnimationState;

// Tests on this fixture draw nothing: each traversal they make gets a null visual context.
class qxActorTest : public qxSgEngineTest
{
};

// Tests that check pixels use this fixture; the root, the view matrix, frame() and screen() they
// rely on come from its base.
class qxActorGLTest : public qxCameraGLTest
{
};

// A character: root, upper (slot 0), lower (slot 1); a pose turning the lower bone a quarter
// about z; a skin of one square on each slot; a combiner playing the pose.
struct Character
{
    qxSmartPointer<qxSkeleton> skeleton;
    qxSmartPointer<qxAnimation> pose;
    qxSmartPointer<qxAnimationCombiner> combiner;
    qxSmartPointer<qxAppearance> appearance;
    qxSmartPointer<qxActor> actor;
};

// Builds from the bottom up, because each step needs the one before: the combiner is configured
// with the skeleton before the pose is added, so that the tracks named "upper" and "lower" find
// their bones. The skin and the combiner meet only in the actor.
Character makeCharacter()
{
    Character c;
    c.skeleton = qxMake<qxSkeleton>();
    // The second argument is the parent's index, so the bones form a chain: root is 0, upper is 1
    // under it, lower is 2 under upper.
    c.skeleton->insertBone("root", -1, qxVec3f());
    c.skeleton->insertBone("upper", 0, qxVec3f());
    c.skeleton->insertBone("lower", 1, qxVec3f());
    // Bone indices and skin slots differ by one here: the root moves no vertices and gets no slot,
    // so bone 1 takes slot 0 and bone 2 takes slot 1. The array holds one inverse joint matrix per
    // slot, hence 2 and not 3.
    c.skeleton->allocateInverseJointArray(2);
    c.skeleton->getBoneInfo(1)->_bmIdx = 0;
    c.skeleton->getBoneInfo(2)->_bmIdx = 1;
    c.pose = qxMake<qxAnimation>();
    for (const char* name : {"upper", "lower"})
    {
        auto track = qxMake<qxAnimationTrack>();
        track->setName(name);
        // The quaternion is (0, 0, sin 45, cos 45), a turn of 90 degrees about z. It carries the
        // square at (1.5, 0) to (0, 1.5). The upper track keeps its default constants, so its
        // square stays at (-1.5, 0).
        if (std::string(name) == "lower")
            track->_constantQuaternion = qxVec4f(0, 0, 0.70710678f, 0.70710678f);
        c.pose->addTrack(track.get(), false);
    }
    c.combiner = qxMake<qxAnimationCombiner>();
    c.combiner->configure(c.skeleton.get());
    c.combiner->add(c.pose.get(), S::kOverride, S::kEaseIn, S::kPlaying);
    auto select = qxMake<qxBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(2);
    select->setBlendMatrixIndex(1, 1);
    auto state = qxMake<Attrs::qxVertexBlendStateAttr>();
    state->setState(true);
    select->appendAttr(state.get());
    // The last two arguments are the weights for slots 0 and 1. Each square hangs fully on one
    // slot, so a wrong palette entry moves a whole square and the pixel checks can see it.
    select->appendChild(qxMakeWeightedSquare(-1.5f, 0, 0.2f, 1, 0).get());
    select->appendChild(qxMakeWeightedSquare(1.5f, 0, 0.2f, 0, 1).get());
    auto skin = qxMake<qxSkin>();
    Utils::qxSetReference(skin.get(), qxSkin::k_skinnedGraph, select.get());
    c.appearance = qxMake<qxAppearance>();
    Utils::qxSetReference(c.appearance.get(), qxAppearance::k_skin, skin.get());
    c.actor = qxMake<qxActor>();
    Utils::qxSetReference(c.actor.get(), qxActor::k_animationSystem, c.combiner.get());
    Utils::qxSetReference(c.actor.get(), qxActor::k_appearance, c.appearance.get());
    return c;
}

// Looks at the red channel alone, which is enough to tell a white square from a dark background.
bool white(const Math::qxVec4f& p)
{
    return p.x > 0.5f;
}

TEST_F(qxActorGLTest, AnActorDrawsItsPosedSkinAndAnimatesWithoutDrawing)
{
    Character c = makeCharacter();
    root->appendChild(c.actor.get());
    std::vector<unsigned char> image = frame(root.get());
    EXPECT_TRUE(white(pixel(image, screen(-1.5f), screen(0)))) << "the upper bone holds still";
    // The lower square's rest position must be empty; otherwise the skin was drawn unposed.
    EXPECT_FALSE(white(pixel(image, screen(1.5f), screen(0))));
    EXPECT_TRUE(white(pixel(image, screen(0), screen(1.5f)))) << "the lower bone turned its square";
    EXPECT_TRUE(c.combiner->getHierarchyUpdated());
    // The actor keeps its default placement directly under the root, so the root bone's matrix
    // must equal the view matrix. An actor moved through _transform would need that move included
    // in the expected value.
    const qxMatrix44f* bones = c.combiner->getBoneMatrixArray();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(bones[0].m[k], view.m[k], 1e-5) << "bone 0 is where the actor stands";

    // Not drawn, still animated: the pose changes and the palettes follow.
    c.actor->_render = false;
    // Track 1 is "lower", the second one added by makeCharacter(). The identity quaternion takes
    // the quarter turn away.
    c.pose->getAnimationTrack(1)->_constantQuaternion = qxVec4f(0, 0, 0, 1);
    // Removing and adding the pose again gives the combiner fresh bone entries, which carry
    // constants of their own and so take up the changed quaternion.
    c.combiner->removeAll();
    c.combiner->add(c.pose.get(), S::kOverride, S::kEaseIn, S::kPlaying);
    image = frame(root.get());
    // Both places that were white before must now be dark, which shows that the whole skin is
    // skipped and not just one square.
    EXPECT_FALSE(white(pixel(image, screen(-1.5f), screen(0))));
    EXPECT_FALSE(white(pixel(image, screen(0), screen(1.5f))));
    // Element 0 of a turn about z is its cosine: 0 for the former quarter turn, 1 without any
    // turn. The value 1 can therefore only come from an update made while the actor was hidden.
    EXPECT_NEAR(c.combiner->getBlendMatrix(1)->m[0], 1, 1e-5) << "the skeleton ran: the turn is gone";
}

TEST_F(qxActorTest, AModifierSwitchesTheActorToItsOwnPalettes)
{
    Character c = makeCharacter();
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    c.actor->traverse(traversal.get());
    // Without modifiers the actor hands out the combiner's own array, so the next line compares
    // pointers and not matrices.
    EXPECT_FALSE(c.actor->_actorCacheUsed);
    EXPECT_EQ(c.actor->getBoneMatrixCacheArray(), c.combiner->getBoneMatrixArray());

    auto modifier = qxMake<qxAnimationModifier>();
    auto node = qxMake<qxTransform>();
    qxMatrix44f lift;
    lift.setTranslation(0, 3, 0);
    node->setMatrix(&lift);
    Utils::qxSetReference(modifier.get(), qxAnimationModifier::k_transform, node.get());
    // Bone 2 is "lower". Palettes of bone matrices are indexed by bone, not by skin slot.
    modifier->_boneIndex = 2;
    modifier->_type = qxAnimationModifier::kOverride;
    c.actor->_modifierList->append(modifier.get());
    c.actor->traverse(traversal.get());
    EXPECT_TRUE(c.actor->_actorCacheUsed);
    ASSERT_NE(c.actor->getBoneMatrixCacheArray(), c.combiner->getBoneMatrixArray());
    // An override replaces the bone's matrix with that of the modifier's node, so the lift of 3
    // along y arrives unchanged.
    EXPECT_EQ(c.actor->getBoneMatrixCacheArray()[2].getTranslation(), qxVec3f(0, 3, 0));
    EXPECT_NE(c.combiner->getBoneMatrix(2)->getTranslation(), qxVec3f(0, 3, 0))
        << "the shared palette is untouched";

    // Compiling leaves the actor and its children alone.
    auto compile = qxMake<qxCompileTraversal>();
    compile->setVisualContext(nullptr);
    // The dispatch has to let the traversal go on and leave its list of transforms empty.
    EXPECT_EQ(compile->dispatch(c.actor.get()), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(compile->_xformInfoList->getCount(), 0);
}

TEST_F(qxActorTest, SegmentOverridesAreSortedByLowerCaseName)
{
    auto appearance = qxMake<qxAppearance>();
    auto hand = qxMake<qxGroup>();
    auto arm = qxMake<qxGroup>();
    // "Hand" goes in first on purpose. Sorted by the raw bytes it would stay first, as 'H' (72)
    // comes before 'a' (97); only lower-case names put "arm" ahead.
    appearance->addSegmentOverride("Hand", hand.get());
    appearance->addSegmentOverride("arm", arm.get());
    ASSERT_EQ(appearance->getSegmentOverrideCount(), 2);
    EXPECT_STREQ(appearance->_segmentOverrideNameList->get(0)->c_str(), "arm");
    EXPECT_STREQ(appearance->_segmentOverrideNameList->get(1)->c_str(), "hand");
    // Names and graphs sit in parallel lists, so an insertion or removal has to shift both at the
    // same index.
    EXPECT_EQ(appearance->_segmentOverrideGraphList->get(0), arm.get());
    EXPECT_EQ(appearance->_segmentOverrideGraphList->get(1), hand.get());
    // The name to remove is lowered too, so "HAND" finds "hand". The second call finds nothing
    // left and returns false.
    EXPECT_TRUE(appearance->removeSegmentOverride("HAND"));
    EXPECT_FALSE(appearance->removeSegmentOverride("hand"));
    EXPECT_EQ(appearance->_segmentOverrideGraphList->getCount(), 1);

    auto skin = qxMake<qxSkin>();
    appearance->attachSkin(skin.get());
    // Attaching does not filter duplicates: the skin is now listed twice, and one removal has to
    // clear both entries.
    appearance->attachSkin(skin.get());
    EXPECT_TRUE(appearance->removeAttachedSkin(skin.get()));
    EXPECT_EQ(appearance->_attachedSkins->getCount(), 0) << "every occurrence goes";
    EXPECT_FALSE(appearance->removeAttachedSkin(skin.get()));
    auto select = qxMake<qxModelViewMatrixBoneSelect>();
    EXPECT_FALSE(appearance->removeAttachedGraph(select.get()));

    // While the appearance is traversed its overrides are on the traversal.
    auto traversal = qxMake<qxCommonTraversal>();
    traversal->setVisualContext(nullptr);
    // "arm" is the override still in the appearance at this point, so it is the name that would
    // remain on the traversal if it were not taken off again.
    EXPECT_EQ(appearance->traverse(traversal.get()), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(traversal->getSegmentOverrideCount("arm"), 0) << "popped again";
}

void writeActor(const std::string& path)
{
    Character c = makeCharacter();
    c.appearance->setName("look");
    // The temporary group lives on only through the reference the appearance takes.
    c.appearance->addSegmentOverride("Head", qxMake<qxGroup>().get());
    qxMatrix44f placed;
    placed.setTranslation(4, 5, 6);
    c.actor->_transform = placed;
    // Set to false so that reading true back proves the flag is left out of the file.
    c.actor->_render = false;
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(c.actor.get(), "actor", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

// Expects exactly what writeActor() set up, so the two have to change together.
void checkActor(Core::qxQXBFile* in)
{
    auto* actor = qxActor::dynamicCast(in->findObjectRefByEntryName("actor"));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->_transform.getTranslation(), qxVec3f(4, 5, 6));
    EXPECT_TRUE(actor->_render) << "not stored";
    ASSERT_NE(actor->_appearance, nullptr);
    EXPECT_STREQ(actor->_appearance->getName(), "look");
    EXPECT_EQ(actor->_appearance->getSegmentOverrideCount(), 1);
    ASSERT_NE(actor->_appearance->_skin, nullptr);
    EXPECT_NE(qxBlendMatrixSelect::dynamicCast(actor->_appearance->_skin->_skinnedGraph), nullptr);
    auto* combiner = qxAnimationCombiner::dynamicCast(actor->_animationSystem);
    ASSERT_NE(combiner, nullptr);
    EXPECT_EQ(combiner->getCurrentAnimationCount(), 1);
    // Joints count the skin slots, 2, and not the 3 bones of the skeleton.
    EXPECT_EQ(actor->getJointCount(), 2);
}

TEST_F(qxActorTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("actor", &writeActor, &checkActor, "engine/qxb_actor.qxb");
}

} // namespace
