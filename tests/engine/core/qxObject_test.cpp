/*
 * Follows a counted object through its whole life: creation from a pool, field defaults, reference
 * counts, hook order, copying, comparison, access to fields by text, traversal, printing and
 * memory from its own pool. The fixture gives every test a fresh engine, and the hooks of the test
 * class append their names to one shared log, which a test clears just before the step it wants to
 * observe. The factory returns a raw pointer that carries one reference; a test either releases it
 * by hand or passes it to a smart pointer with adopt(), so that the objects are gone before the
 * engine stops.
 */
#include "engine/core/qxObject.h"

#include <gtest/gtest.h>

#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using ObjectTest = qxEngineTest;

TEST_F(ObjectTest, CreatedWithOneReferenceAndItsFieldDefaults)
{
    // A null pool argument selects the default pool, which the comparison with the current pool
    // below confirms.
    qxTestNode* node = qxTestNode::_instantiateFromPool(nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getRefCount(), 1u);
    EXPECT_EQ(node->getMemoryPool(), qxMemoryPool::getCurrentMemoryPool());
    EXPECT_EQ(node->_count, 7);
    EXPECT_FLOAT_EQ(node->_weight, 0.5f);
    EXPECT_EQ(node->_child, nullptr);
    EXPECT_STREQ(node->_label.c_str(), "fresh");
    // The default fills the whole array, so the first and the last element stand for all three.
    EXPECT_EQ(node->_values[0], 2);
    EXPECT_EQ(node->_values[2], 2);
    EXPECT_EQ(node->getName(), nullptr);
    EXPECT_EQ(qxTestNode::_Meta->_instanceCount, 1);
    EXPECT_EQ((std::vector<std::string>{"userConstruct", "userInstantiate"}), qxTestLog());
    // The factory's reference is the last one here, so the count of living instances must fall
    // from 1 to 0.
    node->release();
    EXPECT_EQ(qxTestNode::_Meta->_instanceCount, 0);
}

TEST_F(ObjectTest, LastReleaseRunsTheHooksInOrderOnce)
{
    qxTestNode* node = qxTestNode::_instantiateFromPool(nullptr);
    node->ref();
    // Cleared after creation, so that the construction hooks cannot hide what release() adds. The
    // first release lowers the count from 2 to 1 and must log nothing; the second one ends the
    // object.
    qxTestLog().clear();
    node->release();
    EXPECT_TRUE(qxTestLog().empty());
    node->release();
    EXPECT_EQ((std::vector<std::string>{"clean", "userRelease", "userDestruct", "userDeallocateFields"}),
              qxTestLog());
}

TEST_F(ObjectTest, CountedChildIsReleasedWithItsHolder)
{
    qxSmartPointer<qxTestNode> child;
    child.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxTestNode* parent = qxTestNode::_instantiateFromPool(nullptr);
    // set() counts the child on its own account: one reference in the smart pointer and one in the
    // field make 2, and the end of the parent gives the field's reference back.
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(parent, child);
    EXPECT_EQ(child->getRefCount(), 2u);
    parent->release();
    EXPECT_EQ(child->getRefCount(), 1u);
}

TEST_F(ObjectTest, ShallowCopySharesTheChildDeepCopyMakesItsOwn)
{
    qxSmartPointer<qxTestNode> source;
    source.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxTestNode* child = qxTestNode::_instantiateFromPool(nullptr);
    child->_count = 42;
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(source, child);
    // The field already holds its own reference, so the creation reference can go. The child now
    // lives through source alone with a count of 1, which the shallow copy below raises to 2.
    child->release();
    source->_count = 3;
    source->_label = "named";

    qxSmartPointer<qxObject> shallow = source->createCopyRef(qxObject::kCopyShallow);
    qxTestNode* s = static_cast<qxTestNode*>(shallow.get());
    EXPECT_EQ(s->_child, child);
    EXPECT_EQ(child->getRefCount(), 2u);
    EXPECT_EQ(s->_count, 3);
    EXPECT_STREQ(s->_label.c_str(), "named");
    EXPECT_TRUE(s->isAlikeShallow(source));
    EXPECT_TRUE(s->isAlikeExactly(source));

    qxSmartPointer<qxObject> deep = source->createCopyRef(qxObject::kCopyDeep);
    qxTestNode* d = static_cast<qxTestNode*>(deep.get());
    ASSERT_NE(d->_child, nullptr);
    EXPECT_NE(d->_child, child);
    // The copied child belongs to the deep copy alone, so no reference from source or from the
    // original child may show up in its count.
    EXPECT_EQ(d->_child->getRefCount(), 1u);
    EXPECT_EQ(d->_child->_count, 42);
    EXPECT_TRUE(d->isAlikeDeep(source));
    EXPECT_TRUE(d->isAlikeExactly(source)); // the children are alike exactly, field by field

    // One differing array element is enough to end exact likeness, which held just before this
    // line.
    d->_values[2] = 9;
    EXPECT_FALSE(d->isAlikeExactly(source));
}

TEST_F(ObjectTest, DeepCopyCleansTheSourceFirst)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(qxTestNode::_instantiateFromPool(nullptr));
    b.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxTestLog().clear();
    a->copy(b, qxObject::kCopyDeep);
    // The log keeps hook names without their object, so these checks show that clean() ran twice
    // before any other hook, not on which object each call fell.
    ASSERT_GE(qxTestLog().size(), 2u);
    EXPECT_EQ(qxTestLog()[0], "clean");
    EXPECT_EQ(qxTestLog()[1], "clean");
}

TEST_F(ObjectTest, CopyWithAnUnknownMethodDoesNothing)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(qxTestNode::_instantiateFromPool(nullptr));
    b.adopt(qxTestNode::_instantiateFromPool(nullptr));
    b->_count = 99;
    // The value 5 is cast past the enumeration on purpose: a must keep its default count of 7
    // although b holds 99.
    a->copy(b, static_cast<qxObject::CopyMethod>(5));
    EXPECT_EQ(a->_count, 7);
}

TEST_F(ObjectTest, ObjectsOfASubclassAreNeverAlike)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxSmartPointer<qxTestLeaf> leaf;
    leaf.adopt(qxTestLeaf::_instantiateFromPool(nullptr));
    // Likeness asks for the same class, even though the leaf adds no field. isOfType() is looser:
    // a leaf passes as a node, but a node does not pass as a leaf, and a null type matches
    // nothing.
    EXPECT_FALSE(node->isAlikeShallow(leaf));
    EXPECT_FALSE(node->isAlikeDeep(leaf));
    EXPECT_TRUE(leaf->isOfType(qxTestNode::_Meta));
    EXPECT_FALSE(node->isOfType(qxTestLeaf::_Meta));
    EXPECT_FALSE(node->isOfType(nullptr));
}

TEST_F(ObjectTest, FieldsByText)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    // The expected result is the length of the text, 3 for "123" here and for "abc" below, and 0
    // when no field has the given name.
    EXPECT_EQ(node->setFieldByString("_count", "123"), 3);
    EXPECT_EQ(node->_count, 123);
    EXPECT_EQ(node->setFieldByString("_nothing", "1"), 0);
    EXPECT_STREQ(node->getFieldByString(qxTestNode::k_count), "123");
    EXPECT_STREQ(node->getFieldByString(qxTestNode::k_weight), "0.500000");
    EXPECT_EQ(node->getFieldByString(nullptr), nullptr);
    EXPECT_EQ(node->setFieldByString("_label", "abc"), 3);
    EXPECT_STREQ(node->_label.c_str(), "abc");
}

TEST_F(ObjectTest, TraversalStopsWhenTheVisitorSaysSo)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxTestLog().clear();
    int fields = 0;
    // A non-zero return ends the walk. This visitor leaves the counter alone, so the count below
    // starts from 0.
    node->traverseFields([](qxObject*, qxMetaField*, void*) { return 1; }, &fields);
    EXPECT_TRUE(qxTestLog().empty()); // no clean()

    node->traverseFields(
        [](qxObject*, qxMetaField* field, void* data)
        {
            // A call without a field is not counted; the visitor returns 0 to let the walk go on
            // to the end.
            if (field)
                ++*static_cast<int*>(data);
            return 0;
        },
        &fields);
    EXPECT_EQ(fields, 8); // _name and the seven fields of the test class
}

TEST_F(ObjectTest, PrintingWithDepthZeroIsOneLine)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    testing::internal::CaptureStdout();
    node->printFields(0, "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(type qxTestNode)\n"), std::string::npos);
    // Depth 0 prints the head alone, so the first line break must also be the last character.
    // Depth 1 below adds the fields, each indented by a tab.
    EXPECT_EQ(out.find('\n'), out.size() - 1);

    testing::internal::CaptureStdout();
    node->printFields(1, "");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\t_count = 7\n"), std::string::npos);
    EXPECT_NE(out.find("\t_label = fresh\n"), std::string::npos);
}

TEST_F(ObjectTest, CopyOfNothingIsEmpty)
{
    EXPECT_TRUE(qxObject::createCopyRef(nullptr, qxObject::kCopyDeep).isNull());
}

TEST_F(ObjectTest, ReleaseAfterTheEngineStoppedIsHarmless)
{
    qxTestNode* node = qxTestNode::_instantiateFromPool(nullptr);
    qxDazCore* core = DazCore;
    // A null core pointer is how release() sees a stopped engine. It must then run no hook and
    // leave the object in place, because the node is counted again once the core is back.
    DazCore = nullptr;
    qxTestLog().clear();
    node->release();
    EXPECT_TRUE(qxTestLog().empty());
    DazCore = core;
    node->ref();
    node->release();
}

TEST_F(ObjectTest, PlainObjectWhateverTheMetaObject)
{
    void* memory = qxObject::allocateInstanceMemory(sizeof(qxObject), 0, nullptr);
    // The leading :: picks the global placement form, whatever operator new the class declares.
    // The meta object of another class is passed in, yet the object must still report qxObject as
    // its exact type.
    qxObject* object = ::new (memory) qxObject(qxTestNode::getClassTypeSafe());
    EXPECT_TRUE(object->isOfExactType(qxObject::_Meta));
    object->release();
}

TEST_F(ObjectTest, ObjectMemoryComesFromItsOwnPool)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    char* text = node->strdup("copied");
    EXPECT_STREQ(text, "copied");
    EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(text), node->getMemoryPool());
    // The text came from the node's pool, so it goes back through the same node. Freeing null must
    // be accepted too.
    node->free(text);
    node->free(static_cast<void*>(nullptr));
}

} // namespace Qon::Core
