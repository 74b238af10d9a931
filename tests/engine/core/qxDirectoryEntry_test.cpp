#include "engine/core/qxDirectoryEntry.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/qxDirectory.h"
#include "engine/core/qxResource.h"
#include "tests/engine/core/qxSceneTest_helpers.h"

namespace Qon::Core
{

namespace
{

qxObject* gGiven = nullptr;

bool giveObject(qxExternalDirEntry* entry)
{
    entry->setRef(gGiven);
    return true;
}

class ExternalEntryTest : public qxSceneTest
{
protected:
    void TearDown() override
    {
        // Directories the test made in the core's resource leave it again.
        for (const char* name : made)
            while (qxDirectory* held = resource()->getDirectory(name))
            {
                held->release();
                resource()->unload(name);
            }
        qxSceneTest::TearDown();
    }
    static qxResource* resource() { return qxResource::getGlobalResource(); }
    qxSmartPointer<qxExternalDirEntry> entry(const char* directory, const char* name)
    {
        qxSmartPointer<qxExternalDirEntry> made;
        made.adopt(qxExternalDirEntry::_instantiateFromPool(nullptr));
        made->setDirectoryName(directory);
        made->setEntryName(name);
        return made;
    }
    // A scene file of two tiny objects, "thing" and "root".
    void writeDependency(const std::string& file, int thing, int root)
    {
        qxSmartPointer<qxSceneTiny> a, b;
        a.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
        b.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
        a->_a = thing;
        b->_a = root;
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(a.get(), "thing", 0);
        out->addObject(b.get(), "root", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    std::vector<const char*> made;
};

} // namespace

TEST_F(ExternalEntryTest, ConstructedAsAGlobalObjectReference)
{
    auto e = entry("d", "n");
    EXPECT_EQ(e->_resolveMethod, qxDirEntry::kGlobal);
    EXPECT_EQ(e->_refType, qxDirEntry::kObjectRef);
    EXPECT_EQ(e->_index, -1);
}

// The core resource's directory of the entry's directory name answers first, by entry name or,
// without one, by position; only an object resolves an entry.
TEST_F(ExternalEntryTest, ResolvesThroughTheCoreResourcesDirectory)
{
    made = {"lib"};
    qxSmartPointer<qxDirectory> lib;
    lib.adopt(qxDirectory::_instantiateFromPool(nullptr));
    lib->setDirectoryName("lib");
    qxSmartPointer<qxTestNode> thing;
    thing.adopt(qxTestNode::_instantiateFromPool(nullptr));
    lib->addObject(thing.get(), "thing", 0);
    qxMemory* block = qxMemory::qxMalloc(16);
    lib->addMemoryRef(block, nullptr, -1, "block", 0, true);
    int at = lib->findPosition(thing.get());
    resource()->appendDirectory(lib.get());

    auto byName = entry("lib", "thing");
    EXPECT_TRUE(byName->resolve(nullptr));
    EXPECT_EQ(byName->_ref, thing.get());
    EXPECT_EQ(thing->getRefCount(), 3u); // ours, the directory's entry, the external entry
    auto byPosition = entry("lib", "");
    byPosition->_entryIndex = at;
    EXPECT_TRUE(byPosition->resolve(nullptr));
    EXPECT_EQ(byPosition->_ref, thing.get());
    auto toBlock = entry("lib", "block");
    EXPECT_FALSE(toBlock->resolve(nullptr));
    EXPECT_EQ(toBlock->_ref, nullptr);
    // The object was found in the directory: it gains no second entry.
    EXPECT_EQ(lib->getCount(), 2);
    byName->setRef(nullptr);
    byPosition->setRef(nullptr);
    lib->remove(block);
    qxMemory::qxFree(block);
}

// A directory the resource lacks is made, empty, under that name; what the load function gives
// is entered there, so that the next entry finds it without the function.
TEST_F(ExternalEntryTest, UnknownDirectoryIsMadeAndTheLoadFunctionFillsIt)
{
    made = {"nowhere.qxb"};
    qxSmartPointer<qxTestNode> given;
    given.adopt(qxTestNode::_instantiateFromPool(nullptr));
    gGiven = given.get();

    auto first = entry("nowhere.qxb", "thing");
    EXPECT_FALSE(first->resolve(nullptr));
    qxSmartPointer<qxDirectory> directory;
    directory.adopt(resource()->getDirectory("nowhere.qxb"));
    ASSERT_NE(directory.get(), nullptr);
    EXPECT_EQ(directory->getCount(), 0);

    EXPECT_TRUE(first->resolve(&giveObject));
    EXPECT_EQ(first->_ref, given.get());
    ASSERT_EQ(directory->getCount(), 1);
    EXPECT_STREQ(directory->get(0)->getName(), "thing");
    EXPECT_EQ(directory->getRef(0), given.get());

    auto second = entry("nowhere.qxb", "thing");
    EXPECT_TRUE(second->resolve(nullptr));
    EXPECT_EQ(second->_ref, given.get());
    gGiven = nullptr;
}

// The directory's file is read by its name, then in the folder of the file that held the entry;
// an entry name the file lacks takes the entry "root". Names that leave the folders they are
// looked up in are not read.
TEST_F(ExternalEntryTest, LoadsByNameThenBesideTheFileThenTheRoot)
{
    writeDependency(path("dep.qxb"), 5, 9);
    struct Case
    {
        std::string directory;
        const char* name;
        bool withFolder;
        int expected; // the object's a, 0 for unresolved
    };
    const Case cases[] = {
        {"dep.qxb", "thing", true, 5},
        {"dep.qxb", "missing", true, 9},
        {"dep.qxb", "thing", false, 0},
        {"../" + _folder.substr(_folder.find_last_of('/') + 1) + "/dep.qxb", "thing", true, 0},
        {path("dep.qxb"), "thing", true, 0},
    };
    for (const Case& c : cases)
    {
        auto e = entry(c.directory.c_str(), c.name);
        if (c.withFolder)
            e->_externalFilePath = _folder.c_str();
        EXPECT_EQ(e->load(nullptr), c.expected != 0) << c.directory << " " << c.name;
        auto* object = static_cast<qxSceneTiny*>(e->_ref);
        EXPECT_EQ(object ? object->_a : 0, c.expected) << c.directory << " " << c.name;
        // The file's objects outlive it through the entry's reference alone.
        if (object)
        {
            EXPECT_EQ(object->getRefCount(), 1u);
        }
    }
}

// Reading a file sets each external entry's folder; an entry nothing resolves is reported with
// it.
TEST_F(ExternalEntryTest, ReadSetsTheFolderAndWarnsWithIt)
{
    made = {"gone.qxb"};
    qxSmartPointer<qxTestNode> thing, root;
    thing.adopt(qxTestNode::_instantiateFromPool(nullptr));
    root.adopt(qxTestNode::_instantiateFromPool(nullptr));
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(root.get(), thing.get());
    {
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        int at = out->addExternalRef("gone.qxb", "thing", thing.get());
        ASSERT_GE(at, 0);
        static_cast<qxExternalDirEntry*>(out->get(at))->setEntryName("thing");
        out->addObject(root.get(), "root", 0);
        ASSERT_GT(out->writeFile(path("holder.qxb").c_str()), 0);
    }
    reports().clear();
    qxSmartPointer<qxQXBFile> in;
    ASSERT_GT(readInto(in, path("holder.qxb")), 0);
    qxExternalDirEntry* external = nullptr;
    for (int i = 0; i < in->getCount(); ++i)
        if (in->get(i)->isOfExactType(qxExternalDirEntry::getClassTypeSafe()))
            external = static_cast<qxExternalDirEntry*>(in->get(i));
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(std::string(external->_externalFilePath.c_str()), _folder);
    EXPECT_EQ(external->_ref, nullptr);
    std::string expected =
        "qxQXBFile::readFile() - External Entry \"thing\" failed to load with base path (\"" + _folder +
        "\")\n";
    bool reported = false;
    for (const std::string& text : reports())
        reported = reported || text == expected;
    EXPECT_TRUE(reported) << (reports().empty() ? "no report" : reports().back());
}

} // namespace Qon::Core
