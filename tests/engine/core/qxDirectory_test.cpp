#include "engine/core/qxDirectory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/qxSceneTest_helpers.h"

namespace Qon::Core
{

namespace
{

class DirectoryTest : public qxSceneTest
{
protected:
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
    a->_child = b.get();
    b->ref();
    b->_child = a.get();
    a->ref();
    static_cast<qxMemoryRefMetaField*>(qxTestNode::k_floats)->allocateFieldMemory(a.get(), 3, a->getMemoryPool());

    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    int root = dir->addObject(a.get(), "root", qxDirEntry::kLocal);
    ASSERT_GE(root, 0);
    EXPECT_EQ(dir->getCount(), 3); // a, b and a's float block
    EXPECT_EQ(dir->addObject(a.get(), "root", qxDirEntry::kLocal), root);
    EXPECT_EQ(dir->getCount(), 3);
    for (int i = 1; i < dir->getCount(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(dir->getRef(i - 1)), reinterpret_cast<uintptr_t>(dir->getRef(i)));
    EXPECT_EQ(dir->findObjectRefByEntryName("root"), a.get());
    EXPECT_TRUE(dir->contains(b.get()));
    EXPECT_EQ(dir->get(-1), nullptr);
    EXPECT_EQ(dir->get(dir->getCount()), nullptr);
    EXPECT_EQ(dir->getRef(1000), nullptr);

    // Break the cycle so that both nodes go.
    b->_child = nullptr;
    a->release();
}

TEST_F(DirectoryTest, MemoryEntriesAndLookups)
{
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    qxMemory* block = qxMemory::qxMalloc(5);
    ASSERT_GE(dir->addMemoryRef(block, nullptr, -1, "bytes", qxDirEntry::kLocal, true), 0);
    EXPECT_EQ(dir->addMemoryRef(block, nullptr, -1, "again", qxDirEntry::kLocal, true), -1);
    auto* entry = qxMemoryDirEntry::dynamicCast(dir->findEntryByEntryName("bytes"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_memTypeIndex, qxCharMetaField::_MetaField->_internalIndex);
    EXPECT_EQ(entry->_memSize, 5);
    EXPECT_EQ(dir->findObjectRefByEntryName("bytes"), nullptr);
    EXPECT_EQ(dir->findRefByEntryName("bytes"), block);
    EXPECT_EQ(dir->findMemoryRefByEntryName("bytes"), block);
    EXPECT_EQ(dir->addRawRef(nullptr, "none", 0), -1);
    EXPECT_EQ(dir->remove("bytes"), 0);
    EXPECT_EQ(dir->remove("bytes"), -1);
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
    external->setRef(nullptr);
    external->setEntryName("");
    external->_entryIndex = dir->getCount();
    EXPECT_FALSE(dir->resolveExternal(external.get()));
    external->_entryIndex = 0;
    EXPECT_TRUE(dir->resolveExternal(external.get()));
}

TEST_F(DirectoryTest, ReplacesAnObjectInEntriesAndFields)
{
    qxSmartPointer<qxTestNode> old, fresh, holder1, holder2;
    old.adopt(node(1));
    fresh.adopt(node(2));
    holder1.adopt(node(3));
    holder2.adopt(node(4));
    auto* child = static_cast<qxObjectRefMetaField*>(qxTestNode::k_child);
    child->set(holder1.get(), old.get());
    child->set(holder2.get(), old.get());
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    dir->addObject(holder1.get(), nullptr, 0);
    dir->addObject(holder2.get(), nullptr, 0);
    EXPECT_EQ(dir->replaceObjectInstance(old.get(), fresh.get()), 3);
    EXPECT_EQ(holder1->_child, fresh.get());
    EXPECT_EQ(holder2->_child, fresh.get());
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
    dir->addExternalDependency(external.get());
    qxSmartPointer<qxTestNode> user;
    user.adopt(node(4));
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(user.get(), a.get());
    dir->addObject(user.get(), "user", 0);
    auto* entry = dynamic_cast<qxExternalInfoEntry*>(dir->findEntryByEntryRef(a.get()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_directoryIndex, 0);
    EXPECT_STREQ(entry->_key.c_str(), "a");
    info->remove("a");
    EXPECT_EQ(info->_objects->getCount(), 0);
}

} // namespace Qon::Core
