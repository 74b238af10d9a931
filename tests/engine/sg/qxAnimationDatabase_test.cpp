// The animation database and animation info: objects published under their names, track sources
// under their keys (and keys read back with bounded reads), extraction into the lists, tokens kept
// sorted and unique, patching transforms, scene files.
#include "engine/sg/qxAnimationDatabase.h"

#include <string>

#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxQXBFile.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec3f;

namespace
{
class qxAnimationDatabaseTest : public qxSgEngineTest
{
};

// Makes a source with a single translation key at (x, 0, 0). Callers use x to tell sources apart
// or to recognise the value later.
qxSmartPointer<qxTransformSequence1_5> oneKey(float x)
{
    auto s = qxMake<qxTransformSequence1_5>();
    s->setComponentChannels(qxTransformSequence::TRANSLATION);
    s->setKeyFrameCount(1);
    const qxVec3f v(x, 0, 0);
    s->setTranslation(0, &v);
    return s;
}

// "walk" with five tracks, each driven by its own source.
qxSmartPointer<qxAnimation> walkAnimation()
{
    auto walk = qxMake<qxAnimation>();
    walk->setName("walk");
    for (int i = 0; i < 5; ++i)
    {
        auto track = qxMake<qxAnimationTrack>();
        track->setName(("bone" + std::to_string(i)).c_str());
        // Track i gets a source with x = i, so a track's index and its source go together. The
        // temporary source survives through the reference set on the track.
        Utils::qxSetReference(track.get(), qxAnimationTrack::k_source, oneKey((float)i).get());
        walk->addTrack(track.get(), false);
    }
    return walk;
}

// Follows one source through its whole path: a scene that uses it stores a key instead of the
// object, and the database turns that key back into the same source.
TEST_F(qxAnimationDatabaseTest, TrackSourcesArePublishedUnderTheirKeyAndResolveBack)
{
    auto database = qxMake<qxAnimationDatabase>();
    database->setName("hero");
    auto walk = walkAnimation();
    database->_animationList->append(walk.get());
    qxTransformSource* source = walk->getAnimationTrack(3)->_source;

    // The database's own directory holds the animation and everything it refers to.
    auto library = qxMake<Core::qxDirectory>();
    // Attaches the database to the library as the info that gives names to its objects. Without
    // it, the track sources, which have no names of their own, could not be published.
    library->appendInfo(database.get());
    library->addObject(walk.get(), "walk", 0);
    // A precondition for the rest: adding walk alone must have brought its sources into the
    // library too.
    ASSERT_TRUE(library->contains(source));

    auto scene = qxMake<Core::qxDirectory>();
    // The dependency is in place before the transform is added, so that its source is recognised
    // as belonging to the library and not taken into the scene.
    scene->addExternalDependency(library.get());
    auto transform = qxMake<qxTransform>();
    transform->setTransformInput(source);
    scene->addObject(transform.get(), "t", 0);
    auto* entry = dynamic_cast<Core::qxExternalInfoEntry*>(scene->findEntryByEntryRef(source));
    // A null here means the scene does not treat the source as an external object.
    ASSERT_NE(entry, nullptr);
    // The key is a tag, the animation's name and the track's index, separated by spaces.
    EXPECT_STREQ(entry->_key.c_str(), "__TS__ walk 3");
    EXPECT_EQ(database->resolve(entry->_key.c_str()), source);

    struct Case
    {
        const char* key;
        bool found;
    };
    // walk has tracks 0 to 4, so 5 is the first index out of range. The space after the tag may be
    // missing, but the tag must be whole, the animation known, and the index present, numeric, not
    // negative and small enough to fit a number.
    const Case keys[] = {{"__TS__ walk 0", true},   {"__TS__walk 4", true},
                         {"__TS__ walk 5", false},  {"__TS__ run 1", false},
                         {"__TS__ walk", false},    {"__TS__ walk x", false},
                         {"__TS__ walk -1", false}, {"__TS__ walk 99999999999999999999", false},
                         {"__TS_ walk 1", false},   {"", false}};
    for (const Case& c : keys)
        EXPECT_EQ(database->resolve(c.key) != nullptr, c.found) << c.key;
    // A name of 5000 characters is far longer than a usual name buffer; the lookup has to end in
    // null without writing past one.
    const std::string longName = "__TS__ " + std::string(5000, 'w') + " 1";
    EXPECT_EQ(database->resolve(longName.c_str()), nullptr);
}

TEST_F(qxAnimationDatabaseTest, NamesResolveInListOrderAndTheDatabaseFirst)
{
    auto database = qxMake<qxAnimationDatabase>();
    // Names are shared on purpose: "arm" by the database and its skeleton, "coat" by a skin and an
    // animation. Only the search order decides which object is returned.
    database->setName("arm");
    auto skeleton = qxMake<qxSkeleton>();
    skeleton->setName("arm");
    auto skin = qxMake<qxSkin>();
    skin->setName("coat");
    auto animation = qxMake<qxAnimation>();
    animation->setName("coat");
    database->_skeletonList->append(skeleton.get());
    database->_skinList->append(skin.get());
    database->_animationList->append(animation.get());
    EXPECT_EQ(database->resolve("arm"), database.get()) << "the database's own name first";
    EXPECT_EQ(database->resolve("coat"), skin.get()) << "skins before animations";
    EXPECT_EQ(database->resolve("missing"), nullptr);

    // Publishing: the database under its own name, a list member under its name.
    auto directory = qxMake<Core::qxDirectory>();
    // Succeeds for objects the database can name: its list members and itself.
    EXPECT_TRUE(database->attemptResolve(directory.get(), animation.get()));
    EXPECT_TRUE(database->attemptResolve(directory.get(), database.get()));
    // In none of the lists, so the database must decline it.
    auto stranger = qxMake<qxAnimation>();
    EXPECT_FALSE(database->attemptResolve(directory.get(), stranger.get()));
    EXPECT_FALSE(database->attemptResolve(directory.get(), oneKey(1).get()))
        << "a source the database does not hold";
}

TEST_F(qxAnimationDatabaseTest, ExtractionFillsTheLists)
{
    auto database = qxMake<qxAnimationDatabase>();
    auto root = qxMake<qxGroup>();
    auto arm = qxMake<qxTransform>();
    arm->setName("arm");
    arm->setTransformInput(oneKey(2).get());
    root->appendChild(arm.get());
    // The extraction calls hand their results back through these pointers and also add them to the
    // database's lists.
    qxSmartPointer<qxSkeleton> skeleton;
    qxSmartPointer<qxAnimation> animation;
    EXPECT_TRUE(database->extractSkeletonFromGraph(root.get(), skeleton, "body"));
    EXPECT_TRUE(database->extractAnimationFromGraph(root.get(), animation, "wave"));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(database->_skeletonList->get(0), skeleton.get());
    EXPECT_EQ(database->_animationList->get(0), animation.get());
    // The root group becomes bone 0 even though it is no transform, and arm becomes bone 1 with
    // parent 0.
    ASSERT_EQ(skeleton->getBoneCount(), 2);
    EXPECT_EQ(skeleton->getParent(1), 0);
    // The node's own matrix was never set, so the 2 along x can only come from the sequence that
    // drives it.
    EXPECT_EQ(skeleton->getBoneTranslation(1), qxVec3f(2, 0, 0)) << "key 0 of the driving sequence";
    EXPECT_EQ(animation->getTrackIndex("arm"), 1);
    // The name passed to the extraction becomes the animation's name, which makes it resolvable at
    // once.
    EXPECT_EQ(database->resolve("wave"), animation.get());
}

TEST_F(qxAnimationDatabaseTest, TokensStaySortedAndUniqueAndPatchTransforms)
{
    auto info = qxMake<qxAnimationInfo>();
    auto first = oneKey(1), second = oneKey(2), third = oneKey(3);
    info->addToken("leg", first.get());
    info->addToken("arm", second.get());
    // The second "leg" must not replace the first: third stays outside the info, which the later
    // checks rely on.
    info->addToken("leg", third.get());
    ASSERT_EQ(info->getTokenCount(), 2);
    EXPECT_STREQ(info->getToken(0)->_transformName.c_str(), "arm");
    EXPECT_EQ(info->getSource("leg"), first.get()) << "a duplicate name is ignored";
    EXPECT_EQ(info->resolve("arm"), second.get());
    // Token names are compared with their case, unlike an appearance's segment overrides.
    EXPECT_EQ(info->getSource("Arm"), nullptr);

    auto root = qxMake<qxGroup>();
    auto leg = qxMake<qxTransform>();
    leg->setName("leg");
    auto tail = qxMake<qxTransform>();
    tail->setName("tail");
    tail->setTransformInput(third.get());
    root->appendChild(leg.get());
    // tail hangs below leg and not below the root, so the patch has to go through the whole graph,
    // including children of nodes it has already changed.
    leg->appendChild(tail.get());
    EXPECT_EQ(info->patchAnimation(root.get()), kSuccess);
    EXPECT_EQ(leg->_transformInput, first.get());
    // Patching also removes: a named transform without a token loses the input it had, so a graph
    // does not keep parts of an earlier animation.
    EXPECT_EQ(tail->_transformInput, nullptr) << "no token: the input is cleared";
    EXPECT_EQ(info->patchAnimation(nullptr), kFailure);

    auto directory = qxMake<Core::qxDirectory>();
    EXPECT_TRUE(info->attemptResolve(directory.get(), second.get()));
    // third was turned away as a duplicate, so the info does not hold it and cannot publish it.
    EXPECT_FALSE(info->attemptResolve(directory.get(), third.get()));

    // Tokens out of order (as a file may hold them) are put back in order on reading.
    auto stored = qxMake<qxAnimationInfo>();
    for (const char* name : {"b", "c", "a"})
    {
        auto token = qxMake<qxAnimationToken>();
        token->_transformName = name;
        // Appends to the list directly, since addToken() would sort the names on the way in.
        stored->_data->append(token.get());
    }
    stored->_data->append(nullptr);
    // Sorts the tokens and drops the null entry, which leaves 3 of 4. Lookups by name can then
    // count on an ordered list without gaps.
    stored->postFileRead();
    ASSERT_EQ(stored->getTokenCount(), 3);
    EXPECT_STREQ(stored->getToken(0)->_transformName.c_str(), "a");
    EXPECT_STREQ(stored->getToken(2)->_transformName.c_str(), "c");
}

// Stores three top-level objects in one file. The actor info refers to the database, which is also
// an entry of its own, so the file has to keep one object reachable by two ways.
void writeDatabase(const std::string& path)
{
    auto database = qxMake<qxAnimationDatabase>();
    database->setName("hero");
    database->_animationList->append(walkAnimation().get());
    auto skeleton = qxMake<qxSkeleton>();
    skeleton->setName("body");
    skeleton->insertBone("bone0", -1, qxVec3f());
    database->_skeletonList->append(skeleton.get());
    auto info = qxMake<qxAnimationInfo>();
    info->addToken("leg", oneKey(7).get());
    auto actors = qxMake<qxActorInfo>();
    Utils::qxSetReference(actors.get(), qxActorInfo::k_animationDatabase, database.get());
    actors->_actorList->append(qxMake<qxActor>().get());
    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(database.get(), "database", 0);
    out->addObject(info.get(), "info", 0);
    out->addObject(actors.get(), "actors", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
}

void checkDatabase(Core::qxQXBFile* in)
{
    auto* database = qxAnimationDatabase::dynamicCast(in->findObjectRefByEntryName("database"));
    auto* info = qxAnimationInfo::dynamicCast(in->findObjectRefByEntryName("info"));
    auto* actors = qxActorInfo::dynamicCast(in->findObjectRefByEntryName("actors"));
    ASSERT_NE(database, nullptr);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(actors, nullptr);
    EXPECT_STREQ(database->getName(), "hero");
    ASSERT_EQ(database->_animationList->getCount(), 1);
    // Resolving the last track's key shows that the animation came back with its name, its five
    // tracks and their sources.
    EXPECT_NE(database->resolve("__TS__ walk 4"), nullptr);
    EXPECT_NE(database->resolve("body"), nullptr);
    ASSERT_NE(info->getSource("leg"), nullptr);
    // Compares pointers: the reference must lead to the same database as the file's entry, not to
    // a second copy.
    EXPECT_EQ(actors->_animationDatabase, database);
    EXPECT_EQ(actors->_actorList->getCount(), 1);
}

// Writer and checker are handed over as a pair with the stored file, so a change to the expected
// content concerns all three.
TEST_F(qxAnimationDatabaseTest, SceneFileRoundTripAndStoredFixture)
{
    qxCheckSceneFile("database", &writeDatabase, &checkDatabase, "engine/qxb_database.qxb");
}

} // namespace
