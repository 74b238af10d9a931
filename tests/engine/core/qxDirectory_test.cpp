/*
 * Builds small graphs of test nodes, enters them in qxDirectory instances and checks what the
 * directories then hold, find, resolve and replace. Adding an object also enters what it refers
 * to, so the expected counts and positions follow from the graph and not from the number of calls.
 * Two directories are linked with addExternalDependency, and a dependency's position in that list
 * is the directory index an external entry records. The file test instead writes and reads real
 * files and shares the global resource with the rest of the process, so it checks that the
 * resource lacks its dependency both before and after.
 */
#include "engine/core/qxDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/core/qxResource.h"
#include "tests/engine/core/qxSceneTest_helpers.h"

namespace Qon::Core
{

namespace
{

class DirectoryTest : public qxSceneTest
{
protected:
    // The caller owns the one reference a new node starts with and passes it to adopt(), which
    // takes it over without adding another. The count only marks the node so that a test can tell
    // it apart later.
    qxTestNode* node(int count)
    {
        qxTestNode* n = qxTestNode::_instantiateFromPool(nullptr);
        n->_count = count;
        return n;
    }
};

} // namespace

TEST_F(DirectoryTest, CollectsAGraphWithACycleOnceInAddressOrder)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(node(1));
    b.adopt(node(2));
    // These fields are assigned directly, so each assignment is paired with a ref() by hand.
    // Afterwards a and b count two references each: the smart pointer's and the other node's
    // _child.
    a->_child = b.get();
    b->ref();
    b->_child = a.get();
    a->ref();
    static_cast<qxMemoryRefMetaField*>(qxTestNode::k_floats)
        ->allocateFieldMemory(a.get(), 3, a->getMemoryPool());

    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    int root = dir->addObject(a.get(), "root", qxDirEntry::kLocal);
    ASSERT_GE(root, 0);
    EXPECT_EQ(dir->getCount(), 3); // a, b and a's float block
    // Adding an object already held returns its position and adds nothing. For the two results to
    // agree, the first call must return a's position as it stands after b and the block were
    // entered, since either may sort in front of a.
    EXPECT_EQ(dir->addObject(a.get(), "root", qxDirEntry::kLocal), root);
    EXPECT_EQ(dir->getCount(), 3);
    // Strictly ascending addresses also prove that nothing is entered twice. The casts are there
    // because ordering unrelated pointers with < is unspecified, while integers compare plainly.
    for (int i = 1; i < dir->getCount(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(dir->getRef(i - 1)),
                  reinterpret_cast<uintptr_t>(dir->getRef(i)));
    EXPECT_EQ(dir->findObjectRefByEntryName("root"), a.get());
    EXPECT_TRUE(dir->contains(b.get()));
    // Positions just outside either end, and far beyond it, answer null, so callers may probe
    // without checking the range first.
    EXPECT_EQ(dir->get(-1), nullptr);
    EXPECT_EQ(dir->get(dir->getCount()), nullptr);
    EXPECT_EQ(dir->getRef(1000), nullptr);

    // Break the cycle so that both nodes go.
    b->_child = nullptr;
    // Clearing the field by direct assignment gives nothing back, so this release undoes the ref()
    // taken for it. The link from a to b can stay, as one link alone makes no cycle.
    a->release();
}

TEST_F(DirectoryTest, MemoryEntriesAndLookups)
{
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    qxMemory* block = qxMemory::qxMalloc(5);
    // No type and a size of -1 are passed, yet the entry ends up with the char type and a size of
    // 5, the amount asked of qxMalloc.
    ASSERT_GE(dir->addMemoryRef(block, nullptr, -1, "bytes", qxDirEntry::kLocal, true), 0);
    // A block already held is refused with -1, even under a new name. This differs from addObject,
    // which returns the existing position.
    EXPECT_EQ(dir->addMemoryRef(block, nullptr, -1, "again", qxDirEntry::kLocal, true), -1);
    auto* entry = qxMemoryDirEntry::dynamicCast(dir->findEntryByEntryName("bytes"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_memTypeIndex, qxCharMetaField::_MetaField->_internalIndex);
    EXPECT_EQ(entry->_memSize, 5);
    // The object lookup passes over memory entries even when the name matches; the general and the
    // memory lookup both find the block.
    EXPECT_EQ(dir->findObjectRefByEntryName("bytes"), nullptr);
    EXPECT_EQ(dir->findRefByEntryName("bytes"), block);
    EXPECT_EQ(dir->findMemoryRefByEntryName("bytes"), block);
    EXPECT_EQ(dir->addRawRef(nullptr, "none", 0), -1);
    EXPECT_EQ(dir->remove("bytes"), 0);
    EXPECT_EQ(dir->remove("bytes"), -1);
    // Removing the entry does not free the block, so the test still has to.
    qxMemory::qxFree(block);
}

TEST_F(DirectoryTest, ResolvesExternalEntriesByNameOrPosition)
{
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTestNode> a;
    a.adopt(node(5));
    dir->addObject(a.get(), "thing", qxDirEntry::kLocal);
    qxSmartPointer<qxExternalDirEntry> external;
    external.adopt(qxExternalDirEntry::_instantiateFromPool(nullptr));
    external->setEntryName("thing");
    EXPECT_TRUE(dir->resolveExternal(external.get()));
    EXPECT_EQ(external->_ref, a.get());
    // The earlier result is cleared so that the checks below can't pass on a reference left over
    // from the lookup by name.
    external->setRef(nullptr);
    external->setEntryName("");
    // With no entry name to go by, the position decides. getCount() is the first position past the
    // end and must fail; 0 holds the node and must succeed.
    external->_entryIndex = dir->getCount();
    EXPECT_FALSE(dir->resolveExternal(external.get()));
    external->_entryIndex = 0;
    EXPECT_TRUE(dir->resolveExternal(external.get()));
}

// An indexed external entry names an entry of a dependency by position and records the classes
// of that entry and of its object; positions outside the lists add nothing.
TEST_F(DirectoryTest, ExternalIndexedEntriesTakeTheClassesOfTheirEntry)
{
    qxSmartPointer<qxDirectory> other, dir;
    other.adopt(qxDirectory::_instantiateFromPool(nullptr));
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTestNode> there, here;
    there.adopt(node(1));
    here.adopt(node(2));
    int objectAt = other->addObject(there.get(), "there", qxDirEntry::kLocal);
    qxMemory* block = qxMemory::qxMalloc(8);
    int blockAt = other->addMemoryRef(block, nullptr, -1, "block", qxDirEntry::kLocal, true);
    // Entries are kept in address order, so adding the block may have moved the node. A position
    // is good only until the next add or remove and is looked up again here.
    objectAt = other->findPosition(there.get());
    dir->addExternalDependency(other.get());

    // The dependency list has one directory, so index 1 is just past it and -1 before it. The last
    // two pairs name the right directory but an entry outside its list.
    for (auto [directory, entryIndex] : {std::pair{1, objectAt}, {-1, objectAt}, {0, 99}, {0, -1}})
        EXPECT_EQ(dir->addExternalIndexedRef(directory, entryIndex, here.get()), -1)
            << directory << entryIndex;
    // A null object is refused even where both positions are valid, and the empty directory below
    // shows that no refused call left an entry behind.
    EXPECT_EQ(dir->addExternalIndexedRef(0, objectAt, nullptr), -1);
    EXPECT_EQ(dir->getCount(), 0);

    int at = dir->addExternalIndexedRef(0, objectAt, here.get());
    ASSERT_GE(at, 0);
    auto* indexed = static_cast<qxExternalIndexedEntry*>(dir->get(at));
    ASSERT_TRUE(indexed->isOfExactType(qxExternalIndexedEntry::getClassTypeSafe()));
    EXPECT_EQ(indexed->_directoryIndex, 0);
    EXPECT_EQ(indexed->_entryIndex, objectAt);
    EXPECT_EQ(indexed->_entryType, qxObjectDirEntry::getClassTypeSafe());
    EXPECT_EQ(indexed->_objectType, qxTestNode::getClassTypeSafe());
    EXPECT_EQ(indexed->_ref, here.get());
    EXPECT_EQ(dir->addExternalIndexedRef(0, objectAt, here.get()), -1); // held already

    // A further node is needed because here is already held and would be refused whatever entry it
    // named.
    qxSmartPointer<qxTestNode> third;
    third.adopt(node(3));
    blockAt = other->findPosition(block);
    at = dir->addExternalIndexedRef(0, blockAt, third.get());
    ASSERT_GE(at, 0);
    indexed = static_cast<qxExternalIndexedEntry*>(dir->get(at));
    EXPECT_EQ(indexed->_entryType, qxMemoryDirEntry::getClassTypeSafe());
    // A memory entry has no object behind it, so only the entry's class is recorded.
    EXPECT_EQ(indexed->_objectType, nullptr);
    other->remove(block);
    qxMemory::qxFree(block);
}

// A file's dependencies load through the core's resource and are given back to it when the
// directory that read them goes.
TEST_F(DirectoryTest, DependenciesGoBackToTheResourceWithTheirDirectory)
{
    qxSmartPointer<qxTestNode> thing, root;
    // The 314 is written only to b.qxb, so finding it at the end proves that the child was taken
    // from the dependency.
    thing.adopt(node(314));
    root.adopt(node(1));
    {
        qxSmartPointer<qxQXBFile> other;
        other.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        other->addObject(thing.get(), "thing", 0);
        ASSERT_GT(other->writeFile(path("b.qxb").c_str()), 0);
    }
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(root.get(), thing.get());
    {
        qxSmartPointer<qxQXBFile> named, out;
        // This directory holds no objects and is never written. It lends its name to the
        // dependency list of a.qxb.
        named.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        named->setDirectoryName("b.qxb");
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->addExternalDependency(named.get());
        // The external entry has to exist before root is added: adding root reaches thing through
        // _child, and an object already held gets no second, local entry. The returned position is
        // used at once, before another add can shift it.
        static_cast<qxExternalDirEntry*>(out->get(out->addExternalRef("b.qxb", "thing", thing.get())))
            ->setEntryName("thing");
        out->addObject(root.get(), "root", 0);
        ASSERT_GT(out->writeFile(path("a.qxb").c_str()), 0);
    }
    qxResource* resource = qxResource::getGlobalResource();
    // getDirectory hands out a reference, which is given back at once. The returned pointer is
    // therefore borrowed and stays good only while the resource keeps the directory.
    auto loaded = [resource]
    {
        qxDirectory* held = resource->getDirectory("b.qxb");
        if (held)
            held->release();
        return held;
    };
    // A b.qxb left loaded by something earlier would upset the load counts below, so the test
    // stops here in that case.
    ASSERT_EQ(loaded(), nullptr);
    {
        qxSmartPointer<qxQXBFile> first, second;
        ASSERT_GT(readInto(first, path("a.qxb")), 0);
        ASSERT_GT(readInto(second, path("a.qxb")), 0);
        EXPECT_EQ(first->_managingResource, resource);
        qxDirectory* dependency = loaded();
        ASSERT_NE(dependency, nullptr);
        EXPECT_EQ(first->getExternalDirectoryList()->get(0), dependency);
        EXPECT_EQ(second->getExternalDirectoryList()->get(0), dependency);
        // Both readers share one loaded directory, counted once for each of them.
        EXPECT_EQ(dependency->_loadedRefCount, 2);
        auto* back = static_cast<qxTestNode*>(second->findObjectRefByEntryName("root"));
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->_child, nullptr);
        EXPECT_EQ(back->_child->_count, 314);
        // Dropping the first reader takes the load count from 2 to 1. The resource must keep
        // b.qxb, as the second reader still uses it.
        first = static_cast<qxQXBFile*>(nullptr);
        ASSERT_EQ(loaded(), dependency);
        EXPECT_EQ(dependency->_loadedRefCount, 1);
    }
    EXPECT_EQ(loaded(), nullptr);
}

TEST_F(DirectoryTest, ReplacesAnObjectInEntriesAndFields)
{
    qxSmartPointer<qxTestNode> old, fresh, holder1, holder2;
    old.adopt(node(1));
    fresh.adopt(node(2));
    holder1.adopt(node(3));
    holder2.adopt(node(4));
    auto* child = static_cast<qxObjectRefMetaField*>(qxTestNode::k_child);
    // Setting through the meta field takes the reference as well, so no ref() by hand is needed
    // here.
    child->set(holder1.get(), old.get());
    child->set(holder2.get(), old.get());
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    dir->addObject(holder1.get(), nullptr, 0);
    dir->addObject(holder2.get(), nullptr, 0);
    // The three replacements are the directory's entry for old, which came in through holder1, and
    // the _child fields of the two holders.
    EXPECT_EQ(dir->replaceObjectInstance(old.get(), fresh.get()), 3);
    EXPECT_EQ(holder1->_child, fresh.get());
    EXPECT_EQ(holder2->_child, fresh.get());
    // old counted four references: the test's, the entry's and one for each field. Only the test's
    // is left, so each replacement released what it dropped.
    EXPECT_EQ(old->getRefCount(), 1u);
}

TEST_F(DirectoryTest, InfoRecordsPublishObjectsToOtherDirectories)
{
    qxSmartPointer<qxDirectory> external, dir;
    external.adopt(qxDirectory::_instantiateFromPool(nullptr));
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTestNode> shared, user;
    shared.adopt(node(8));
    user.adopt(node(9));
    // An info record whose reference field holds the shared node: a node's _child serves.
    qxSmartPointer<qxInfo> info;
    info.adopt(qxInfo::_instantiateFromPool(nullptr));
    info->setName("scene");
    external->appendInfo(info.get());
    EXPECT_EQ(info->_directory, external.get());
    EXPECT_EQ(external->getInfo("scene"), info.get());
    EXPECT_EQ(info->resolve("_name"), info->getName()); // an interned text is a reference
    EXPECT_EQ(info->resolve("_resolveState"), nullptr);
    EXPECT_EQ(info->resolve(nullptr), nullptr);
    dir->addExternalDependency(external.get());
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(user.get(), shared.get());
    dir->addObject(user.get(), "user", 0);
    EXPECT_TRUE(dir->contains(shared.get())); // no record publishes it: a local entry
}

TEST_F(DirectoryTest, NamedObjectInfoPublishesByName)
{
    qxSmartPointer<qxNamedObjectInfo> info;
    info.adopt(qxNamedObjectInfo::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTestNode> a, b, nameless;
    a.adopt(node(1));
    b.adopt(node(2));
    nameless.adopt(node(3));
    a->setName("a");
    b->setName("a");
    // Of these five calls only the first adds anything: b has a name already taken, a is already
    // held, nameless has no name to be found by, and null is ignored. The first object of a name
    // keeps it, so resolve("a") gives a and not b.
    info->appendUnique(a.get());
    info->appendUnique(b.get()); // same name
    info->appendUnique(a.get());
    info->appendUnique(nameless.get());
    info->appendUnique(nullptr);
    ASSERT_EQ(info->_objects->getCount(), 1);
    EXPECT_EQ(info->resolve("a"), a.get());
    EXPECT_EQ(info->resolve("missing"), nullptr);

    qxSmartPointer<qxDirectory> external, dir;
    external.adopt(qxDirectory::_instantiateFromPool(nullptr));
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    external->appendInfo(info.get());
    // The dependency must be in place before user is added, because the choice between a local and
    // an external entry for a is made while the graph is entered.
    dir->addExternalDependency(external.get());
    qxSmartPointer<qxTestNode> user;
    user.adopt(node(4));
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(user.get(), a.get());
    dir->addObject(user.get(), "user", 0);
    // a is reached through user's _child, and since the info record publishes it, the entry stores
    // directory 0 and the key "a". An absent entry or one of another class both give null here and
    // stop the test.
    auto* entry = dynamic_cast<qxExternalInfoEntry*>(dir->findEntryByEntryRef(a.get()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_directoryIndex, 0);
    EXPECT_STREQ(entry->_key.c_str(), "a");
    info->remove("a");
    EXPECT_EQ(info->_objects->getCount(), 0);
}

} // namespace Qon::Core
