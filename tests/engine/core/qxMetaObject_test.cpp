/*
 * Exercises the run-time type system: how classes register, how their meta objects are listed,
 * searched and used to create instances, and how fields are found, added at run time and copied.
 * Tests register the classes they need through dazRegister or getClassTypeSafe, because a class's
 * _Meta and k_ pointers are only filled by registration. Registration brings in the parent first,
 * gives the class an index in the global list and completes the meta object that the other calls
 * then read. Classes are unregistered again when the engine stops, so what one test sets on a meta
 * object does not reach the next.
 */
#include "engine/core/qxMetaObject.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxDriverDatabase.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/core/qxQueue.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxThread.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using MetaObjectTest = qxEngineTest;

TEST_F(MetaObjectTest, AncestorsRegisterFirstAndPendingFunctionsRunInOrder)
{
    // getClassMeta only reports what is registered and does not register anything itself, which is
    // why it can show that both classes start out unregistered.
    EXPECT_EQ(qxTestDerived::getClassMeta(), nullptr);
    EXPECT_EQ(qxTestOther::getClassMeta(), nullptr);
    qxTestDerived::dazRegister();
    ASSERT_NE(qxTestBase::_Meta, nullptr);
    ASSERT_NE(qxTestOther::_Meta, nullptr);
    // A class takes its index before its dependents are registered, but its user function runs
    // after theirs. Registering qxTestDerived therefore gives the index order base, derived,
    // other, and the log order base, other, derived.
    EXPECT_LT(qxTestBase::_Meta->_index, qxTestDerived::_Meta->_index);
    EXPECT_LT(qxTestDerived::_Meta->_index, qxTestOther::_Meta->_index);
    EXPECT_EQ((std::vector<std::string>{"baseUser", "otherUser", "derivedUser"}), qxTestLog());
    EXPECT_EQ(qxTestDerived::_Meta->getParent(), qxTestBase::_Meta);
    EXPECT_EQ(qxMetaObject::getType(qxTestDerived::_Meta->_index), qxTestDerived::_Meta);

    int index = qxTestDerived::_Meta->_index;
    int classes = qxMetaObject::getTypeCount();
    // Registering a class again must change nothing: the index and the class count stay the same
    // and the log keeps its three entries, so no user function ran twice.
    qxTestDerived::dazRegister();
    EXPECT_EQ(qxTestDerived::_Meta->_index, index);
    EXPECT_EQ(qxMetaObject::getTypeCount(), classes);
    EXPECT_EQ(qxTestLog().size(), 3u);
}

TEST_F(MetaObjectTest, BootstrapClassesComeFirst)
{
    // These five classes hold the fixed positions 0 to 4 in the global list, whatever is
    // registered later.
    const char* expected[] = {"qxObject", "qxMetaObject", "qxMetaField", "qxBoolMetaField",
                              "qxCharMetaField"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(qxMetaObject::getType(i)->getName(), expected[i]);
    // For the whole list, a class's _index equals its position, and a parent stands at a lower
    // position than its children. Code that walks the list from the front can thus count on
    // meeting a parent first.
    for (int i = 0; i < qxMetaObject::getTypeCount(); ++i)
    {
        qxMetaObject* type = qxMetaObject::getType(i);
        EXPECT_EQ(type->_index, i) << type->getName();
        EXPECT_TRUE(type->hasInternals()) << type->getName();
        if (type->getParent())
        {
            EXPECT_LT(type->getParent()->_index, i) << type->getName();
        }
    }
}

TEST_F(MetaObjectTest, TheClassListAnswersNothingBeforeTheBootstrapFlag)
{
    // With the flag off, the count is -1 rather than 0 and lookups give null, even for qxObject.
    // The list itself is left as it was, so findType works again as soon as the flag is back on.
    DazCore->_bootstrapDone = false;
    EXPECT_EQ(qxMetaObject::getTypeCount(), -1);
    EXPECT_EQ(qxMetaObject::findType("qxObject"), nullptr);
    EXPECT_EQ(DazCore->getObjectMeta(0), nullptr);
    DazCore->_bootstrapDone = true;
    EXPECT_EQ(qxMetaObject::findType("qxObject"), qxObject::_Meta);
    EXPECT_EQ(qxMetaObject::findType("qxNoSuchClass"), nullptr);
}

TEST_F(MetaObjectTest, LazyMetaObjectIsFilledByRegistration)
{
    // The lazy getter hands out a meta object without registering the class, so it has no
    // internals yet and cannot create instances. Registration later fills this same object instead
    // of making a second one, which keeps pointers taken early valid.
    qxMetaObject* lazy = qxTestOther::getClassTypeLazy();
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->hasInternals());
    EXPECT_EQ(lazy->createInstance(), nullptr);
    EXPECT_EQ(qxTestOther::getClassTypeSafe(), lazy);
    EXPECT_TRUE(lazy->hasInternals());
    EXPECT_STREQ(lazy->getName(), "qxTestOther");
}

TEST_F(MetaObjectTest, AbstractClassWithoutProxyCreatesNothing)
{
    // The call returns null because there is nothing concrete to make, yet it still registers the
    // class as a side effect.
    EXPECT_EQ(qxTestAbstract::_instantiateFromPool(nullptr), nullptr);
    ASSERT_NE(qxTestAbstract::_Meta, nullptr);
    EXPECT_TRUE(qxTestAbstract::_Meta->hasInternals());
    EXPECT_TRUE(qxTestAbstract::_Meta->_abstractState);
}

TEST_F(MetaObjectTest, AMemoryPoolIsMadeAsAnArenaPool)
{
    qxSmartPointer<qxMemoryPool> pool;
    // adopt takes over the reference that the new object already carries. The pool's exact class
    // is qxArenaMemoryPool, although it was asked for as a qxMemoryPool.
    pool.adopt(qxMemoryPool::_instantiateFromPool(nullptr));
    ASSERT_FALSE(pool.isNull());
    EXPECT_TRUE(pool->isOfExactType(qxArenaMemoryPool::_Meta));
}

TEST_F(MetaObjectTest, AbstractProxyGivesTheConcreteClass)
{
    qxTestAbstract::dazRegister();
    // The proxy is a function that returns a meta object, not the meta object itself, so the
    // concrete class need not be registered yet. createInstance on the abstract class follows it
    // and makes a qxTestOther.
    qxTestAbstract::_Meta->_abstractProxy = &qxTestOther::getClassMetaSafe;
    qxObject* made = qxTestAbstract::_Meta->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isOfExactType(qxTestOther::_Meta));
    // createInstance returned a raw pointer with a reference that belongs to the caller, so it has
    // to be given back here.
    made->release();
    qxMetaObject::forceWriteAbstract();
    // Forcing abstract writing sets the link in the other direction: the concrete class gets a
    // _writeProxy that leads to the abstract one. Forcing concrete writing clears it again.
    EXPECT_EQ(qxTestOther::_Meta->_writeProxy, qxTestAbstract::_Meta->_getMetaObjectFunction);
    qxMetaObject::forceWriteConcrete();
    EXPECT_EQ(qxTestOther::_Meta->_writeProxy, nullptr);
}

TEST_F(MetaObjectTest, SubtreeInPreOrder)
{
    qxTestLeaf::dazRegister();
    // qxTestDerived belongs to another branch of the class tree and is registered to show that it
    // does not enter the subtree of qxTestNode.
    qxTestDerived::dazRegister();
    qxMetaObject* node = qxTestNode::_Meta;
    // Position 0 of a subtree is the class itself, so the count includes it: qxTestNode and
    // qxTestLeaf make 2, a class without children has 1, and position 2 is already past the end.
    EXPECT_EQ(node->getDerivedType(0), node);
    EXPECT_EQ(node->getDerivedTypeCount(), 2);
    EXPECT_EQ(node->getDerivedType(1), qxTestLeaf::_Meta);
    EXPECT_EQ(node->getDerivedType(2), nullptr);
    EXPECT_EQ(qxTestLeaf::_Meta->getDerivedTypeCount(), 1);
    EXPECT_EQ(qxNamedObject::_Meta->getChild("qxTestNode"), node);
    // getChild looks at direct children only. qxTestLeaf is a grandchild of qxNamedObject and is
    // not found there.
    EXPECT_EQ(qxNamedObject::_Meta->getChild("qxTestLeaf"), nullptr);
    EXPECT_TRUE(node->isOfType(node));
    EXPECT_FALSE(node->isOfType(nullptr));
    // The argument is a position in the same pre-order, so 1 asked of qxTestNode creates a
    // qxTestLeaf.
    qxSmartPointer<qxObject> leaf = node->createInstanceRef(1);
    EXPECT_TRUE(leaf->isOfExactType(qxTestLeaf::_Meta));
}

TEST_F(MetaObjectTest, FieldsByNameInheritedFirst)
{
    qxTestLeaf::dazRegister();
    qxMetaObject* leaf = qxTestLeaf::_Meta;
    EXPECT_EQ(leaf->getMetaField("_name"), qxNamedObject::k_name);
    EXPECT_EQ(leaf->getMetaField("_count"), qxTestNode::k_count);
    EXPECT_EQ(leaf->getMetaField("_missing"), nullptr);
    // qxTestLeaf declares no fields of its own, so its count equals its parent's. Inherited fields
    // come first, from the root down, which puts qxObject::k_meta at index 0.
    EXPECT_EQ(leaf->getMetaFieldCount(), qxTestNode::_Meta->getMetaFieldCount());
    EXPECT_EQ(leaf->getIndexedMetaField(0), qxObject::k_meta);
    EXPECT_EQ(qxTestNode::k_count->_parentMetaObject, qxTestNode::_Meta);
    EXPECT_EQ(qxTestNode::k_count->_typeIndex, qxIntMetaField::_MetaField->_internalIndex);
}

TEST_F(MetaObjectTest, CreationByNameAndByPosition)
{
    qxTestNode::dazRegister();
    qxSmartPointer<qxObject> byName = qxMetaObject::createInstanceRef("qxTestNode");
    ASSERT_FALSE(byName.isNull());
    EXPECT_TRUE(byName->isOfExactType(qxTestNode::_Meta));
    // An unknown name gives an empty smart pointer rather than an error.
    EXPECT_TRUE(qxMetaObject::createInstanceRef("qxUnknown").isNull());
    qxSmartPointer<qxObject> byIndex =
        qxMetaObject::createInstanceRefByGlobalIndex(qxTestNode::_Meta->_index);
    EXPECT_TRUE(byIndex->isOfExactType(qxTestNode::_Meta));
}

TEST_F(MetaObjectTest, InstanceListsOnRequest)
{
    qxTestNode::dazRegister();
    qxTestLeaf::dazRegister();
    qxSmartPointer<qxTestNode> a, b;
    // This node is made before its class has an instance list. Without a list, getInstance finds
    // nothing, and a will not be added when the lists are set below.
    a.adopt(qxTestNode::_instantiateFromPool(nullptr));
    EXPECT_EQ(qxTestNode::_Meta->getInstance(0, true), nullptr);
    qxTestNode::_Meta->_instances = __internalObjectList::_instantiateFromPool(nullptr);
    qxTestLeaf::_Meta->_instances = __internalObjectList::_instantiateFromPool(nullptr);
    b.adopt(qxTestNode::_instantiateFromPool(nullptr));
    b->_label = "second";
    qxSmartPointer<qxTestLeaf> leaf;
    leaf.adopt(qxTestLeaf::_instantiateFromPool(nullptr));
    // The count does not come from the lists: it is 3 because a is counted too, while the lists
    // know only b and the leaf.
    EXPECT_EQ(qxTestNode::_Meta->getInstanceCount(true), 3);
    EXPECT_EQ(qxTestNode::_Meta->getInstance(0, false), b.get());
    EXPECT_EQ(qxTestNode::_Meta->getInstance(1, false), nullptr);
    // The last argument asks for instances of derived classes as well. Index 1 runs past the
    // single listed qxTestNode and continues with the leaf, where the same index without derived
    // classes gives null.
    EXPECT_EQ(qxTestNode::_Meta->getInstance(1, true), leaf.get());
    auto* label = static_cast<qxStringMetaField*>(qxTestNode::k_label);
    EXPECT_EQ(qxTestNode::_Meta->getInstance(label, "second", true), b.get());
    // "fresh" is the default label, so the leaf has it. With derived classes left out the search
    // finds nothing, since b was relabelled and a is not listed.
    EXPECT_EQ(qxTestNode::_Meta->getInstance(label, "fresh", false), nullptr);
    EXPECT_EQ(qxTestNode::_Meta->getInstance(label, "fresh", true), leaf.get());
    // This drops the last reference to b. Its destruction takes it off the list, which shows that
    // the list held no reference that would have kept it alive.
    b = static_cast<qxTestNode*>(nullptr);
    EXPECT_EQ(qxTestNode::_Meta->_instances->getCount(), 0);
}

TEST_F(MetaObjectTest, RunTimeFieldLivesInFrontOfTheObject)
{
    qxTestLeaf::dazRegister();
    qxShortMetaField* extra = qxShortMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
    extra->setBasicProperties("_extra", nullptr, 0, nullptr);
    // The offset given above is 0; appending the field assigns the real one. qxTestLeaf is already
    // registered by now, so the new size also has to reach existing derived classes.
    qxTestNode::_Meta->appendRunTimeFieldAndValidate(extra);
    extra->release(); // the class's list holds its own reference
    EXPECT_EQ(extra->_offset, -2);
    EXPECT_EQ(qxTestNode::_Meta->_runTimeSize, 8); // the object stays aligned for its pointers
    EXPECT_EQ(qxTestLeaf::_Meta->_runTimeSize, 8);
    EXPECT_EQ(qxTestLeaf::_Meta->getMetaField("_extra"), extra);
    // Regular fields leave out those added at run time, hence the difference of one.
    EXPECT_EQ(qxTestNode::_Meta->getRegularFieldCount(), qxTestNode::_Meta->getMetaFieldCount() - 1);

    qxTestLeaf* leaf = qxTestLeaf::_instantiateFromPool(nullptr);
    // The allocated block starts in front of the object: the area takes 8 bytes, so the object
    // lies at block + 8. Looking up the pool is done with the start of the block, not the address
    // of the object.
    char* block = static_cast<char*>(leaf->getClassStorage());
    EXPECT_EQ(block + 8, reinterpret_cast<char*>(leaf));
    EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(block), leaf->getMemoryPool());
    EXPECT_EQ(leaf->setFieldByString("_extra", "-5"), 2);
    // The offset is relative to the object: -2 from block + 8 is block + 6, the last two bytes of
    // the area.
    EXPECT_EQ(*reinterpret_cast<short*>(block + 6), -5);
    leaf->release();
}

TEST_F(MetaObjectTest, ObjectMadeBeforeARunTimeFieldNeverTouchesIt)
{
    qxTestLeaf::dazRegister();
    // This object has to be made before the field is appended below, because the area in front is
    // fixed when an object is allocated.
    qxSmartPointer<qxTestLeaf> early;
    early.adopt(qxTestLeaf::_instantiateFromPool(nullptr));
    auto* extra = qxRawRefMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
    extra->setBasicProperties("_extra", nullptr, 0, nullptr);
    // A recognisable value that is only compared, not followed as an address.
    extra->setDefault(reinterpret_cast<void*>(0x1234));
    qxTestNode::_Meta->appendRunTimeFieldAndValidate(extra);
    extra->release();
    // The size is cast to int before the sign is changed, since negating an unsigned size would
    // give a huge positive number. The assertion ends the test on a wrong offset, before the
    // memcpy below reads memory through it.
    ASSERT_EQ(extra->_offset, -(int)sizeof(void*));
    EXPECT_EQ(qxTestLeaf::_Meta->_runTimeSize % (int)alignof(void*), 0);

    // The early object has no area in front of it: nothing reads or writes there, and its block
    // is still found where it was made.
    EXPECT_FALSE(early->holdsField(extra));
    EXPECT_EQ(early->getClassStorage(), static_cast<void*>(early.get()));
    // 0 reports that nothing was stored. Although the class now knows _extra by name, access
    // depends on whether this object holds it.
    EXPECT_EQ(early->setFieldByString("_extra", "0x10"), 0);
    EXPECT_EQ(early->getFieldByString(extra), nullptr);
    // A reset puts defaults into fields, so without the check for a held field it would write
    // 0x1234 in front of the early object.
    early->resetFields();

    qxSmartPointer<qxTestLeaf> late;
    late.adopt(qxTestLeaf::_instantiateFromPool(nullptr));
    EXPECT_TRUE(late->holdsField(extra));
    void* stored;
    std::memcpy(&stored, reinterpret_cast<char*>(late.get()) + extra->_offset, sizeof stored);
    EXPECT_EQ(stored, reinterpret_cast<void*>(0x1234));
    // Copies between the two kinds leave the missing slot alone on both sides.
    late->copyShallow(early);
    early->copyShallow(late);
    // The comparison has to pass over a field that one side lacks, or these two would differ in
    // _extra.
    EXPECT_TRUE(late->isAlikeShallow(early));
    early = static_cast<qxTestLeaf*>(nullptr); // freed from its own block start
    late = static_cast<qxTestLeaf*>(nullptr);
}

TEST_F(MetaObjectTest, ClassWithoutRunTimeFieldsHasNoRunTimeArea)
{
    EXPECT_EQ(qxTestNode::getClassTypeSafe()->_runTimeSize, 0);
    EXPECT_GE(qxTestNode::_Meta->_requiredAlignment, 8);
    EXPECT_EQ(qxTestNode::_Meta->_sizeofSize, (int)sizeof(qxTestNode));
}

TEST_F(MetaObjectTest, RegistrationCallbacksSeeEveryClass)
{
    // Static variables can be used in the lambda below without being captured. They outlive the
    // test, so calls is set to 0 explicitly.
    static int calls;
    static qxMetaObject* last;
    calls = 0;
    int before = qxMetaObject::getTypeCount();
    qxMetaObject::registerClassRegistrationCallback(
        [](qxMetaObject* meta)
        {
            ++calls;
            last = meta;
        });
    // Registering a callback reports the classes that already exist at once, one call for each.
    // Later registrations add their own call, so a callback may be installed at any moment without
    // missing a class.
    EXPECT_EQ(calls, before);
    qxTestOther::dazRegister();
    EXPECT_EQ(last, qxTestOther::_Meta);
    EXPECT_EQ(calls, before + 1);
}

TEST_F(MetaObjectTest, ValidityEnumeration)
{
    qxMetaEnum* validity = qxMetaObject::getValidityMetaEnum();
    // Both calls must return the same enumeration, as with the getters of qxMetaField.
    EXPECT_EQ(validity, qxMetaObject::getValidityMetaEnum());
    int value = 0;
    EXPECT_EQ(validity->getEnumValue("kInternals", value), Qon::kSuccess);
    EXPECT_EQ(value, 4);
    EXPECT_STREQ(validity->getName(), "Validity");
}

TEST_F(MetaObjectTest, TableOfVirtualOperationsIsTheClassOwn)
{
    qxTestNode::dazRegister();
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    void* table;
    // The common C++ ABIs keep the pointer to the table of virtual functions at the start of such
    // an object. memcpy reads it without treating the object as another type.
    std::memcpy(&table, static_cast<void*>(node.get()), sizeof table);
    EXPECT_EQ(table, qxTestNode::_Meta->_vTablePointer);
    EXPECT_NE(qxTestNode::_Meta->_vTablePointer, qxNamedObject::getClassTypeSafe()->_vTablePointer);
}

// This is a plain TEST because the body starts and stops the engine itself; under the fixture the
// engine would already be running.
TEST(EngineRestart, ClassDestructorsRunInReverseOrder)
{
    static std::vector<int> order;
    order.clear();
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    qxMetaObject::registerClassDestructor([] { order.push_back(1); });
    qxMetaObject::registerClassDestructor([] { order.push_back(2); });
    Qon::qxReleaseVorthex();
    // Destructors registered as 1, 2 run as 2, 1 while the engine is being released, so what was
    // set up later is taken down first.
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // A second start finds every class unregistered again.
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxTestNode::getClassMeta(), nullptr);
    EXPECT_NE(qxTestNode::getClassTypeSafe(), nullptr);
    // The second start needs its own release, or the engine would still be running when the next
    // test begins.
    Qon::qxReleaseVorthex();
}

} // namespace Qon::Core

namespace Qon::Core
{

TEST_F(MetaObjectTest, ClassesForAFileComeWithTheirAncestorsFirst)
{
    qxTestLeaf::dazRegister();
    qxSmartPointer<qxMetaObjectList> list;
    list.adopt(qxMetaObjectList::_instantiateFromPool(nullptr));
    list->append(qxObject::_Meta);
    // The result is the position of the class asked for, not of the first one added. qxObject is
    // already at 0, so only qxNamedObject, qxTestNode and qxTestLeaf are appended, at 1, 2 and 3.
    int leaf = qxMetaObject::appendUniqueMetaObjectToListWithParents(list, qxTestLeaf::_Meta);
    EXPECT_EQ(leaf, 3);
    ASSERT_EQ(list->getCount(), 4);
    EXPECT_EQ(list->get(1), qxNamedObject::_Meta);
    EXPECT_EQ(list->get(2), qxTestNode::_Meta);
    EXPECT_EQ(list->get(3), qxTestLeaf::_Meta);
    EXPECT_EQ(qxMetaObject::appendUniqueMetaObjectToListWithParents(list, qxTestLeaf::_Meta), 3);
    EXPECT_EQ(list->getCount(), 4);
    // The parent, qxObject, is already in the list, so a single entry is added at position 4.
    EXPECT_EQ(qxMetaObject::appendUniqueMetaObjectToListWithParents(list, qxTestOther::getClassTypeSafe()),
              4);
    EXPECT_EQ(list->getCount(), 5);
}

// The object references a class declares: the class each refers to, whether the object makes it when it
// is made, and that the object releases it; a reference that is only handed in is not made.
TEST_F(MetaObjectTest, DeclaredReferencesKeepTheirKindsAndWhetherTheyAreMade)
{
    struct Case
    {
        const char* name;
        qxMetaObject* owner;
        // This is the address of the static k_ pointer, not its value. It is read in the loop,
        // after the getClassTypeSafe calls in the table have registered the classes and filled the
        // pointers.
        qxMetaField** field;
        qxMetaObject* kind;
        bool made;
    };
    const Case cases[] = {
        {"map names", qxObjectStringMap::getClassTypeSafe(), &qxObjectStringMap::k_names,
         qxNamedObjectList::getClassTypeSafe(), true},
        {"map data", qxObjectStringMap::getClassTypeSafe(), &qxObjectStringMap::k_data,
         qxObjectList::getClassTypeSafe(), true},
        {"manager threads", qxThreadManager::getClassTypeSafe(), &qxThreadManager::k_threadList,
         qxNonRefCountedThreadList::getClassTypeSafe(), true},
        {"manager semaphore", qxThreadManager::getClassTypeSafe(), &qxThreadManager::k_sema,
         qxSemaphore::getClassTypeSafe(), true},
        {"thread id lock", qxPthreadThread::getClassTypeSafe(), &qxPthreadThread::k_threadIDLock,
         qxSemaphore::getClassTypeSafe(), true},
        {"thread done", qxPthreadThread::getClassTypeSafe(), &qxPthreadThread::k_threadDoneSema,
         qxSemaphore::getClassTypeSafe(), true},
        {"queue threads", qxQueue::getClassTypeSafe(), &qxQueue::k_serviceThreads,
         qxThreadList::getClassTypeSafe(), true},
        {"queue insert lock", qxStandardQueue::getClassTypeSafe(), &qxStandardQueue::k_insertLock,
         qxSemaphore::getClassTypeSafe(), true},
        {"queue semaphore", qxStandardQueue::getClassTypeSafe(), &qxStandardQueue::k_queueSema,
         qxSemaphore::getClassTypeSafe(), true},
        {"registry values", qxRegistry::getClassTypeSafe(), &qxRegistry::k_valueTable,
         qxRegistryValueList::getClassTypeSafe(), true},
        {"registry file", qxRegistry::getClassTypeSafe(), &qxRegistry::k_registryFile,
         qxFile::getClassTypeSafe(), true},
        {"registry sections", qxRegistry::getClassTypeSafe(), &qxRegistry::k_additionalSectionNames,
         qxStringObjList::getClassTypeSafe(), true},
        {"database properties", qxDriverDatabase::getClassTypeSafe(), &qxDriverDatabase::k_currentProperties,
         qxStringObjList::getClassTypeSafe(), true},
        {"database override", qxDriverDatabase::getClassTypeSafe(), &qxDriverDatabase::k_overrideSource,
         qxRegistry::getClassTypeSafe(), false},
        {"database rules", qxDriverDatabase::getClassTypeSafe(), &qxDriverDatabase::k_rawDatabase,
         qxStringObj::getClassTypeSafe(), true},
        {"resource images", qxResource::getClassTypeSafe(), &qxResource::k_imageDirectory,
         qxDirectory::getClassTypeSafe(), false},
        {"resource folders", qxResource::getClassTypeSafe(), &qxResource::k_directoryList,
         qxDirectoryList::getClassTypeSafe(), true},
        {"resource queue", qxResource::getClassTypeSafe(), &qxResource::k_loadQueue,
         qxQueue::getClassTypeSafe(), false},
        {"resource thread", qxResource::getClassTypeSafe(), &qxResource::k_loadThread,
         qxThread::getClassTypeSafe(), false},
        {"plug-in repositories", qxPluginHelper::getClassTypeSafe(), &qxPluginHelper::k_repositoryList,
         qxPluginRepositoryList::getClassTypeSafe(), true},
        {"plug-in loader", qxPluginHelper::getClassTypeSafe(), &qxPluginHelper::k_libraryLoader,
         qxLibraryLoader::getClassTypeSafe(), false},
        {"plug-ins loaded", qxPluginHelper::getClassTypeSafe(), &qxPluginHelper::k_loadedPlugins,
         qxLibraryList::getClassTypeSafe(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.owner, nullptr);
        ASSERT_NE(*c.field, nullptr);
        // The cast is unchecked, so a row added to the table must name an object reference field.
        const auto* field = static_cast<const qxObjectRefMetaField*>(*c.field);
        // Comparing addresses is enough, since a class keeps one meta object even if a field took
        // it lazily before registration.
        EXPECT_EQ(field->_metaObject, c.kind);
        EXPECT_EQ(field->_construct, c.made);
        EXPECT_TRUE(field->_destruct);
    }
}

} // namespace Qon::Core
