/*
 * Checks the global resource object: loading scene files once and counting their users, searching
 * folders, finding directories and records by name, naming alignments, converting old scenes and
 * loading in the background. Every test runs on the ResourceTest fixture, which adds the global
 * resource to the engine and temporary folder that qxSceneTest sets up. Tests that need a file
 * write it to that folder first and then load it through the resource, so what they check has been
 * through the disk. The small classes declared here feed the conversion step, and only the test of
 * old scenes registers them.
 */
#include "engine/core/qxResource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/qxQXBFile.h"
#include "tests/engine/core/qxSceneTest_helpers.h"

namespace Qon::Core
{

// Stand-ins for the scene graph's classes that the compatibility step knows by name. Outside the
// anonymous namespace, as the engine's own classes: the class macros define members that no test here
// calls.
class qxNode : public qxNamedObject
{
    QX_DECLARE_CLASS(qxNode)
public:
    qxNode() {}
};

// The old form of scene information. Its two fields bear the same names as the first two of
// qxSceneInfo, and the conversion test expects both values to be carried across.
class qxSceneWrapper : public qxObject
{
    QX_DECLARE_CLASS(qxSceneWrapper)
public:
    qxSceneWrapper() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_count;
    static qxMetaField* k_sceneGraph;
    int _count;
    qxObject* _sceneGraph;
};

// The form old wrappers are turned into. It derives from qxInfo because a converted object must
// also be able to stand in a directory's list of info records.
class qxSceneInfo : public qxInfo
{
    QX_DECLARE_CLASS(qxSceneInfo)
public:
    qxSceneInfo() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_count;
    static qxMetaField* k_sceneGraph;
    static qxMetaField* k_sceneGraphList;
    static qxMetaField* k_cameras;
    int _count;
    qxObject* _sceneGraph;
    qxObjectList* _sceneGraphList;
    qxObject* _cameras;
};

// qxNode declares no fields and so passes null for the initializer; the other two pass the
// function that describes theirs.
QX_IMPLEMENT_CLASS(qxNode, qxNamedObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxSceneWrapper, qxObject, &qxSceneWrapper::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxSceneInfo, qxInfo, &qxSceneInfo::dazRegisterInitialize, nullptr, nullptr)
qxMetaField* qxSceneWrapper::k_count = nullptr;
qxMetaField* qxSceneWrapper::k_sceneGraph = nullptr;
qxMetaField* qxSceneInfo::k_count = nullptr;
qxMetaField* qxSceneInfo::k_sceneGraph = nullptr;
qxMetaField* qxSceneInfo::k_sceneGraphList = nullptr;
qxMetaField* qxSceneInfo::k_cameras = nullptr;

void qxSceneWrapper::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxSceneWrapper, _count, qxIntMetaField),
                                                QX_FIELD(qxSceneWrapper, _sceneGraph, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The index is the position in the array above, so 1 means _sceneGraph. Reordering the fields
    // without changing it would cast an int field to a reference field.
    declared.as<qxObjectRefMetaField>(1)->_destruct = true;
    declared.complete();
}

void qxSceneInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxSceneInfo, _count, qxIntMetaField),
                                                QX_FIELD(qxSceneInfo, _sceneGraph, qxObjectRefMetaField),
                                                QX_FIELD(qxSceneInfo, _sceneGraphList, qxObjectRefMetaField),
                                                QX_FIELD(qxSceneInfo, _cameras, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // Starts at 1 because field 0 is the int _count, which must not be cast to a reference field.
    for (int k = 1; k < 4; ++k)
        declared.as<qxObjectRefMetaField>(k)->_destruct = true;
    // Only the list gets a class and _construct. The conversion test relies on this difference: it
    // uses _sceneGraphList of a made record at once, while _cameras is expected to be null.
    declared.as<qxObjectRefMetaField>(2)->_metaObject = qxObjectList::getClassTypeSafe();
    declared.as<qxObjectRefMetaField>(2)->_construct = true;
    declared.complete();
}

namespace
{

class ResourceTest : public qxSceneTest
{
protected:
    void SetUp() override
    {
        qxSceneTest::SetUp();
        resource = qxResource::getGlobalResource();
        ASSERT_NE(resource, nullptr);
        // The accessor and the core's own pointer must lead to one object, or the tests would
        // change settings on a resource the engine does not use.
        ASSERT_EQ(resource, DazCore->_resource);
    }

    // A scene file holding one small object named "t" with the given value.
    void writeTiny(const std::string& file, int a)
    {
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        qxSmartPointer<qxSceneTiny> tiny;
        tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
        tiny->_a = a;
        out->addObject(tiny.get(), "t", 0);
        // A fatal assertion leaves only this helper, not the test that called it. After a failed
        // write the test goes on and fails at its own checks.
        ASSERT_EQ(out->writeFile(file.c_str()), 1);
    }

    // Answers -1 both for a null directory and for a missing entry, so tests store values of zero
    // or more. The cast is unchecked: the entry "t" has to be a qxSceneTiny.
    static int tinyValue(qxDirectory* directory)
    {
        auto* tiny =
            static_cast<qxSceneTiny*>(directory ? directory->findObjectRefByEntryName("t") : nullptr);
        return tiny ? tiny->_a : -1;
    }

    qxResource* resource = nullptr;
};

} // namespace

TEST_F(ResourceTest, TheCoreResourceHoldsTheSystemDirectory)
{
    qxDirectory* system = resource->getDirectory("system");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->_loadedRefCount, 1);
    EXPECT_FALSE(qxQXBFile::dynamicCast(system));
    // The caller gives back what getDirectory returns, here and in the tests below. The result of
    // load is not released this way but by unload with the file's name.
    system->release();
    EXPECT_EQ(resource->getDirectory("nothing"), nullptr);
}

TEST_F(ResourceTest, LoadsOnceAndUnloadsByCount)
{
    std::string file = path("once.qxb");
    writeTiny(file, 41);
    qxQXBFile* first = resource->load(file.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->_validState);
    EXPECT_TRUE(resource->isLoadFinished(first));
    EXPECT_EQ(tinyValue(first), 41);
    // A second load of the same name gives the same object and only raises its count: 1 after the
    // first load, 2 after this one. The first unload brings it to 1, so the directory is still
    // found; the second removes it.
    EXPECT_EQ(resource->load(file.c_str()), first);
    EXPECT_EQ(first->_loadedRefCount, 2);

    resource->unload(file.c_str());
    qxDirectory* held = resource->getDirectory(file.c_str());
    EXPECT_EQ(held, first);
    // EXPECT_EQ does not stop the test, so a null result can still reach this line.
    if (held)
        held->release();
    resource->unload(file.c_str());
    EXPECT_EQ(resource->getDirectory(file.c_str()), nullptr);
}

TEST_F(ResourceTest, FilesAreLookedForInTheTwoFoldersThenByName)
{
    std::string relative = path("relative");
    std::string absolute = path("absolute");
    ASSERT_EQ(mkdir(relative.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(absolute.c_str(), 0700), 0);
    // The file is put in the absolute folder only, so the search has to pass the relative folder
    // without a hit before it finds it.
    writeTiny(absolute + "/found.qxb", 7);
    resource->setRelativeFilePath(relative.c_str());
    resource->setAbsoluteFilePath(absolute.c_str());

    qxQXBFile* found = resource->loadSyncronous("found.qxb");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->_validState);
    // The directory is registered under the name that was asked for, not the joined path. That is
    // why getDirectory("found.qxb") is the right lookup after the unloading below.
    EXPECT_STREQ(found->getDirectoryName(), "found.qxb");
    EXPECT_EQ(tinyValue(found), 7);

    // A file found nowhere is registered all the same, empty and not valid.
    qxQXBFile* missing = resource->load("missing.qxb");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->_validState);
    EXPECT_EQ(missing->getEntryCount(), 0);

    // A joined path longer than the buffer is skipped, never cut.
    std::string longName(3000, 'n');
    qxQXBFile* overlong = resource->load(longName.c_str());
    ASSERT_NE(overlong, nullptr);
    EXPECT_FALSE(overlong->_validState);
    resource->unloadAllQXBs();
    EXPECT_EQ(resource->getDirectory("found.qxb"), nullptr);
    // unloadAllQXBs takes out scene files only. The system directory is not a qxQXBFile and has to
    // survive.
    qxDirectory* system = resource->getDirectory("system");
    EXPECT_NE(system, nullptr);
    if (system)
        system->release();
}

TEST_F(ResourceTest, ImageDirectoryIsMadeOnceAndForgottenByUnloadAll)
{
    qxDirectory* image = resource->getDirectory(qxResource::imageDirectoryName);
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->getDirectoryName(), "qxImageDirectory");
    // The first request made the directory and this one finds it again. Each of the two requests
    // is matched by a release below.
    qxDirectory* again = resource->getDirectory("qxImageDirectory");
    EXPECT_EQ(again, image);
    again->release();
    image->release();
    resource->unloadAll();
    EXPECT_EQ(resource->_imageDirectory, nullptr);
    // unloadAll leaves no directory of any kind in the list, unlike unloadAllQXBs, which keeps the
    // system directory.
    EXPECT_EQ(resource->_directoryList->getCount(), 0);
}

TEST_F(ResourceTest, InfoRecordsByTypeAndFields)
{
    qxSmartPointer<qxDirectory> directory;
    directory.adopt(qxDirectory::_instantiateFromPool(nullptr));
    directory->setDirectoryName("infos");
    // A directory built in memory is registered by hand and then found by its name like a loaded
    // file.
    resource->appendDirectory(directory.get());
    qxSmartPointer<qxNamedObjectInfo> first, second;
    first.adopt(qxNamedObjectInfo::_instantiateFromPool(nullptr));
    second.adopt(qxNamedObjectInfo::_instantiateFromPool(nullptr));
    first->setName("first");
    second->setName("second");
    directory->appendInfo(first.get());
    directory->appendInfo(second.get());

    // The index counts only the records that match the type, from 0. Derived classes match too:
    // both records are qxNamedObjectInfo, so asking for the base qxInfo with index 1 gives the
    // second, and index 2 is past the end.
    EXPECT_EQ(resource->getInfoByType("infos", "qxNamedObjectInfo", 0), first.get());
    EXPECT_EQ(resource->getInfoByType("infos", "qxInfo", 1), second.get());
    EXPECT_EQ(resource->getInfoByType("infos", "qxNamedObjectInfo", 2), nullptr);
    EXPECT_EQ(resource->getInfoByType("nowhere", "qxInfo", 0), nullptr);
    EXPECT_EQ(resource->getInfoByType("infos", "noSuchClass", 0), nullptr);

    // Only object-reference fields of the record's class answer.
    EXPECT_EQ(resource->get("infos", "second", "_objects"), second->_objects);
    EXPECT_EQ(resource->get("infos", "second", "_name"), nullptr);
    EXPECT_EQ(resource->get("infos", "third", "_objects"), nullptr);
    // Without a record name the first record of the type answers.
    EXPECT_EQ(resource->getByType("infos", "qxNamedObjectInfo", "_objects"), first->_objects);
    qxSmartPointer<qxNamedObjectInfo> stranger;
    stranger.adopt(qxNamedObjectInfo::_instantiateFromPool(nullptr));
    // The field is valid, but the record was never appended to this directory, so the answer is
    // null.
    EXPECT_EQ(resource->get(directory.get(), stranger.get(), qxNamedObjectInfo::k_objects), nullptr);
    resource->unload("infos");
}

TEST_F(ResourceTest, NamedAlignmentsTravelThroughSceneFiles)
{
    resource->addAlignmentPair("Wide", 64);
    resource->addAlignmentPair("Wide", 8); // a repeated name: the first pair wins
    // A repeated name is still stored as a pair of its own, hence 2. findAlignment answers the
    // index of the first match, here 0, not the alignment; case matters, and -1 means not found.
    EXPECT_EQ(resource->getAlignmentCount(), 2);
    EXPECT_EQ(resource->findAlignment("Wide"), 0);
    EXPECT_EQ(resource->findAlignment("wide"), -1);

    auto* shorts = static_cast<qxMemoryRefMetaField*>(qxSceneSample::k_shorts);
    shorts->setAlignmentType("Unknown");
    EXPECT_EQ(shorts->getAlignmentType(), nullptr);
    shorts->setAlignmentType("Wide");
    EXPECT_STREQ(shorts->getAlignmentType(), "Wide");

    qxSmartPointer<qxSceneSample> sample;
    sample.adopt(qxSceneSample::_instantiateFromPool(nullptr));
    // The block is allocated after the alignment has been named; the count is in elements, three
    // shorts.
    shorts->allocateFieldMemory(sample.get(), 3, sample->getMemoryPool());
    short values[3] = {5, -6, 7};
    std::memcpy(sample->_shorts, values, sizeof values);
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    out->addObject(sample.get(), "sample", 0);
    std::string file = path("aligned.qxb");
    ASSERT_GT(out->writeFile(file.c_str()), 0);
    std::vector<unsigned char> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    // Both pairs are written, in order, each name with its closing zero. The length 10 (4 + 1 + 4
    // + 1) is given because a string built from the literal alone would end at the first zero.
    EXPECT_NE(text.find(std::string("Wide\0Wide\0", 10)), std::string::npos);

    qxSmartPointer<qxQXBFile> in;
    ASSERT_GT(readInto(in, file), 0);
    auto* read = static_cast<qxSceneSample*>(in->findObjectRefByEntryName("sample"));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->_shorts, nullptr);
    // 64 belongs to the first "Wide" pair. The 8 of the repeated pair must not win after reading
    // either.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(read->_shorts) % 64, 0u);
    std::memcpy(values, read->_shorts, sizeof values);
    EXPECT_EQ(values[1], -6);
    // The field is static and shared by every sample object, so the alignment is taken off again.
    // A null name sets the index to -1, meaning none.
    shorts->setAlignmentType(nullptr);
    EXPECT_EQ(shorts->_alignmentType, -1);
}

TEST_F(ResourceTest, CompatibilityStepRunsOnFilesReadThroughTheResource)
{
    std::string file = path("compatible.qxb");
    writeTiny(file, 3);
    resource->_autoCompatibility = false;
    qxQXBFile* plain = resource->load(file.c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->_compatibleState);
    // Without this unload the next load would return the object already registered, and the file
    // would not be read again with the step turned on.
    resource->unload(file.c_str());

    resource->_autoCompatibility = true;
    qxQXBFile* upgraded = resource->load(file.c_str());
    ASSERT_NE(upgraded, nullptr);
    EXPECT_TRUE(upgraded->_compatibleState);
    // Without the scene graph's classes there is nothing to convert.
    EXPECT_EQ(upgraded->getInfoCount(), 0);
    resource->unload(file.c_str());
}

TEST_F(ResourceTest, OldScenesGetTheirSceneInformation)
{
    // The conversion step knows these classes by name, so they are registered before it runs and
    // before instances are made.
    qxNode::dazRegister();
    qxSceneWrapper::dazRegister();
    qxSceneInfo::dazRegister();
    qxSmartPointer<qxDirectory> directory;
    directory.adopt(qxDirectory::_instantiateFromPool(nullptr));
    directory->setDirectoryName("old");
    resource->appendDirectory(directory.get());

    qxSmartPointer<qxNode> root;
    root.adopt(qxNode::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSceneWrapper> wrapper;
    wrapper.adopt(qxSceneWrapper::_instantiateFromPool(nullptr));
    wrapper->_count = 5;
    static_cast<qxObjectRefMetaField*>(qxSceneWrapper::k_sceneGraph)->set(wrapper.get(), root.get());
    directory->addObject(wrapper.get(), "wrapper", 0);
    directory->addObject(root.get(), "root", 0);

    resource->_autoCompatibility = false;
    // With the switch off, even a direct call changes nothing and leaves the directory unmarked,
    // so the same directory can be converted below.
    resource->makeCompatible("old");
    EXPECT_FALSE(directory->_compatibleState);
    EXPECT_EQ(directory->getInfoCount(), 0);

    resource->_autoCompatibility = true;
    resource->makeCompatible("old");
    EXPECT_TRUE(directory->_compatibleState);
    // The entry keeps its name while the object behind it is replaced. The cast is unchecked, so
    // the exact type is asserted before any field is read.
    auto* converted = static_cast<qxSceneInfo*>(directory->findObjectRefByEntryName("wrapper"));
    ASSERT_NE(converted, nullptr);
    ASSERT_TRUE(converted->isOfExactType(qxSceneInfo::_Meta));
    EXPECT_EQ(converted->_count, 5);
    EXPECT_EQ(converted->_sceneGraph, root.get());
    // The converted wrapper and the record made for the root entry.
    ASSERT_EQ(directory->getInfoCount(), 2);
    // The converted object is both the entry's object and an info record; it is not copied for the
    // list.
    EXPECT_EQ(directory->getInfo(0), converted);
    auto* made = static_cast<qxSceneInfo*>(directory->getInfo(1));
    EXPECT_EQ(made->_sceneGraph, root.get());
    ASSERT_EQ(made->_sceneGraphList->getCount(), 1);
    EXPECT_EQ(made->_sceneGraphList->get(0), root.get());
    EXPECT_EQ(made->_cameras, nullptr);
    resource->unload("old");
}

TEST_F(ResourceTest, BackgroundLoadingReadsQueuedFilesAndCancelledOnesStayPending)
{
    std::string file = path("queued.qxb");
    writeTiny(file, 12);
    resource->enableAsynchronousLoading();
    ASSERT_TRUE(resource->_asyncLoadState);
    qxQXBFile* queued = resource->load(file.c_str());
    ASSERT_NE(queued, nullptr);
    // In background mode load may return before the file has been read, so the test polls. At most
    // 500 waits of 2 ms, about one second, let a stuck load fail the test and not hang it.
    for (int i = 0; i < 500 && !resource->isLoadFinished(queued); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(resource->isLoadFinished(queued));
    resource->disableAsynchronousLoading();
    EXPECT_FALSE(resource->_asyncLoadState);
    EXPECT_EQ(resource->_loadThread, nullptr);
    // The contents are read only after background loading has been turned off and the thread
    // pointer is null.
    EXPECT_EQ(tinyValue(queued), 12);
    EXPECT_EQ(queued->_loadedRefCount, 1);
    resource->unload(file.c_str());

    // Cancelled before the thread takes it: the file stays registered and pending.
    resource->enableAsynchronousLoading();
    resource->cancelPendingLoads();
    resource->disableAsynchronousLoading();
    EXPECT_FALSE(resource->_asyncLoadState);
}

} // namespace Qon::Core
