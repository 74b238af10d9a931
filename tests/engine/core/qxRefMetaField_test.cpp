/*
 * Tests the fields that describe object references, memory blocks and strings inside an object:
 * how they set, copy, compare, print and store what they refer to. The fixture registers a node
 * class and casts its field descriptions to their concrete kinds. Tests drive these directly or
 * through whole-object calls such as copyShallow and copyDeep. The descriptions are static, so a
 * test that alters one puts it back. Each new object starts with one reference, which is adopted
 * by a smart pointer, released by hand or left to a block.
 */
#include "engine/core/qxRefMetaField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/qxDirectory.h"
#include "engine/core/qxScalarMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class RefFieldTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        qxTestNode::dazRegister();
    }
    // The caller owns the one reference of the new node and must adopt or release it.
    qxTestNode* make() { return qxTestNode::_instantiateFromPool(nullptr); }
    // These casts are unchecked and rely on the node class declaring each field with the matching
    // kind.
    qxObjectRefMetaField* child() { return static_cast<qxObjectRefMetaField*>(qxTestNode::k_child); }
    qxMemoryRefMetaField* floats() { return static_cast<qxMemoryRefMetaField*>(qxTestNode::k_floats); }
    qxMemoryRefMetaField* items() { return static_cast<qxMemoryRefMetaField*>(qxTestNode::k_items); }
};

} // namespace

TEST_F(RefFieldTest, HolderCountsByItsFlags)
{
    struct Case
    {
        bool refCounted;
        bool destruct;
        unsigned int held; // references the holder adds
    };
    // Either flag alone makes the holder count the object, and both together still add one
    // reference, not two: x stands at 2 while held and at 1 once the holder is gone. With neither
    // flag it stays at 1 throughout.
    for (Case c : {Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 1}, Case{false, false, 0}})
    {
        child()->_refCounted = c.refCounted;
        child()->_destruct = c.destruct;
        qxTestNode* x = make();
        qxTestNode* holder = make();
        child()->set(holder, x);
        EXPECT_EQ(x->getRefCount(), 1 + c.held) << c.refCounted << c.destruct;
        holder->release();
        EXPECT_EQ(x->getRefCount(), 1u) << c.refCounted << c.destruct;
        x->release();
    }
    // Other tests need the counted setting: they release their own reference right after set() and
    // go on using the object.
    child()->_refCounted = true;
    child()->_destruct = false;
}

TEST_F(RefFieldTest, DeepCopyOverwritesAnExistingObjectInPlace)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(make());
    b.adopt(make());
    qxTestNode* target = make();
    child()->set(a, target);
    // From here the reference held by a's field alone keeps the target alive.
    target->release();
    qxTestNode* source = make();
    source->_count = 77;
    child()->set(b, source);
    source->release();
    // The field of a already refers to an object, so the copy writes into that one: the pointer
    // and the count of 1 stay, and _count becomes 77.
    a->copyDeep(b);
    EXPECT_EQ(a->_child, target);
    EXPECT_EQ(target->_count, 77);
    EXPECT_EQ(target->getRefCount(), 1u);
}

TEST_F(RefFieldTest, StringsShareTheInternedText)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(make());
    b.adopt(make());
    a->_label = "shared";
    // The label of b still has its initial text, which replaces "shared" in a.
    a->copyShallow(b);
    EXPECT_STREQ(a->_label.c_str(), "fresh");
    b->_label = "shared";
    a->_label = "shared";
    // Equal texts share one address, so comparing the pointers is enough.
    EXPECT_EQ(a->_label.c_str(), b->_label.c_str());
    qxStringMetaField* label = static_cast<qxStringMetaField*>(qxTestNode::k_label);
    EXPECT_EQ(label->compare(a, b), 0);
    EXPECT_TRUE(label->isAlikeShallow(a, b));
    // A null string orders before any text, so the sign flips with the order of the arguments.
    b->_label = qxStringRef();
    EXPECT_EQ(label->compare(a, b), 1);
    EXPECT_EQ(label->compare(b, a), -1);
}

TEST_F(RefFieldTest, StringRecords)
{
    qxStringMetaField* label = static_cast<qxStringMetaField*>(qxTestNode::k_label);
    struct Case
    {
        const char* text;
        int bytes;
        uint32_t word;
    };
    // A record is a 4-byte length word, then the text with its terminator, padded to a multiple of
    // 4. "abc" needs 3 + 1 = 4, so 8 bytes in all; "abcd" needs 5, padded to 8, so 12. An empty
    // string still stores its terminator and takes 8, while null is the zero word alone, which
    // keeps the two apart.
    for (Case c : {Case{"abc", 8, 4}, Case{"", 8, 4}, Case{"abcd", 12, 8}, Case{nullptr, 4, 0}})
    {
        qxStringRef value(c.text);
        unsigned char record[16] = {};
        EXPECT_EQ(label->writeRawFieldMemory(&value, record, nullptr, false), c.bytes)
            << (c.text ? c.text : "null");
        uint32_t word;
        std::memcpy(&word, record, 4);
        EXPECT_EQ(word, c.word);
        if (c.text)
        {
            EXPECT_STREQ(reinterpret_cast<char*>(record + 4), c.text);
        }
        qxStringRef back;
        EXPECT_EQ(label->readRawFieldMemory(&back, record, nullptr, false), c.bytes);
        // Comparing addresses works because the text is interned, and it also covers null coming
        // back as null.
        EXPECT_EQ(back.c_str(), value.c_str());
    }
    // All four bytes counted by the word are letters, so the reader has to stop by the word and
    // not by a terminator.
    const unsigned char unterminated[8] = {4, 0, 0, 0, 'w', 'x', 'y', 'z'};
    qxStringRef read;
    EXPECT_EQ(label->readRawFieldMemory(&read, unterminated, nullptr, false), 8);
    EXPECT_STREQ(read.c_str(), "wxyz");
    // The last argument asks for byte swapping. It applies to the length word only: 0, 0, 0, 4 is
    // read as 4, and the letters keep their order.
    const unsigned char swapped[8] = {0, 0, 0, 4, 'a', 'b', 'c', 0};
    EXPECT_EQ(label->readRawFieldMemory(&read, swapped, nullptr, true), 8);
    EXPECT_STREQ(read.c_str(), "abc");
    qxSmartPointer<qxTestNode> node;
    node.adopt(make());
    // Five letters and the terminator make 6, padded to 8 behind the length word.
    EXPECT_EQ(label->getIoSize(node), 4 + 8); // "fresh"
}

TEST_F(RefFieldTest, ReferencesAreOneWordInARecord)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(make());
    // A pointer is stored as the 4-byte index of its directory entry, not as an address.
    EXPECT_EQ(child()->getIoSize(node), 4);
    unsigned char record[4] = {};
    EXPECT_EQ(child()->writeToMemory(node, record, nullptr, false), 4);
    uint32_t word;
    std::memcpy(&word, record, 4);
    EXPECT_EQ(word, 0xFFFFFFFFu); // no directory: no entry
    EXPECT_EQ(child()->getByString(node, nullptr).c_str(), nullptr);
    // Without a directory a reference has no text, which is a null string and not an empty one,
    // and setting from text answers 0.
    EXPECT_EQ(child()->setByString(node, "anything", nullptr), 0);
}

// References as text: a padded header, "{ " ("{{ " first when there are several) and the entry
// index, -1 where the directory holds nothing; read back through the directory.
TEST_F(RefFieldTest, ReferencesAsText)
{
    qxSmartPointer<qxTestNode> held, loose;
    held.adopt(make());
    loose.adopt(make());
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    // The held node becomes entry 0. The loose one is never added, so it prints as -1.
    dir->addObjectRef(held.get(), "held", qxDirEntry::kLocal);
    void* pointers[2] = {held.get(), loose.get()};

    struct Case
    {
        const char* header;
        // The number of columns the header is padded to: "x" with 3 gets two blanks, and a null
        // header with 2 is just two blanks. With -1 the header takes nine columns, "refs" and five
        // blanks.
        int width;
        int count;
        bool withDirectory;
        const char* expected;
    };
    const Case cases[] = {
        {"refs", -1, 2, true, "refs     {{ Reference[ 0 ]refs     { Reference[ -1 ]"},
        {"x", 3, 1, true, "x  { Reference[ 0 ]"},
        {nullptr, 2, 2, false, "  {{ Reference[ -1 ]  { Reference[ -1 ]"},
    };
    for (const Case& c : cases)
    {
        qxStringRef text = child()->convertMemoryToString(
            pointers, c.count, c.withDirectory ? dir.get() : nullptr, c.header, c.width);
        EXPECT_STREQ(text.c_str(), c.expected) << c.expected;
    }

    // The slots start out non-null, so a null afterwards shows that the call wrote it.
    void* back[3] = {loose.get(), loose.get(), loose.get()};
    const char* text = "refs {{ Reference[ 0 ]refs { Reference[ 7 ] tail";
    // The returned count ends right behind the last index it read, so the closing bracket and the
    // tail are not included.
    int used = child()->convertStringToMemory(text, back, 3, dir.get());
    EXPECT_EQ(back[0], held.get());
    EXPECT_EQ(back[1], nullptr); // no entry 7
    EXPECT_EQ(back[2], nullptr); // the text ran out
    EXPECT_EQ(std::string(text, (size_t)used), "refs {{ Reference[ 0 ]refs { Reference[ 7");
    back[0] = loose.get();
    // The same index 0 gave the held node above. Here the slot is cleared and the count covers the
    // opening brace alone.
    used = child()->convertStringToMemory("{ Reference[ 0 ]", back, 1, nullptr);
    EXPECT_EQ(back[0], nullptr); // without a directory nothing resolves
    EXPECT_EQ(used, 1);
}

// A block field without an element type, as in a class made from a file, takes the element type
// of the block it reads; one with a type keeps it.
TEST_F(RefFieldTest, ReadBlockFieldWithoutATypeAdoptsTheEntrys)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(make());
    floats()->allocateFieldMemory(node.get(), 3, node->getMemoryPool());
    qxSmartPointer<qxDirectory> dir;
    dir.adopt(qxDirectory::_instantiateFromPool(nullptr));
    ASSERT_GE(dir->addObject(node.get(), "node", qxDirEntry::kLocal), 0);
    // Adding the node also entered its block, so the block has a position of its own for the
    // record to name.
    int blockAt = dir->findPosition(node->_floats);
    ASSERT_GE(blockAt, 0);
    unsigned char record[4];
    ASSERT_EQ(floats()->writeToMemory(node.get(), record, dir.get(), false), 4);

    qxMetaField* declared = floats()->_memType;
    qxSmartPointer<qxTestNode> reader;
    reader.adopt(make());
    // The description is shared by the node class, so the type is taken away for this one read and
    // put back before anything is checked.
    floats()->_memType = nullptr;
    floats()->readFromMemory(reader.get(), record, dir.get(), false);
    qxMetaField* adopted = floats()->_memType;
    floats()->_memType = declared;
    EXPECT_EQ(adopted, qxFloatMetaField::_MetaField);
    // Reading yields the directory's own block, not a copy, so two nodes now point to it.
    EXPECT_EQ(reader->_floats, node->_floats);
    reader->_floats = nullptr; // the block stays the first node's

    // The generic field describes the kind, not a class's field: it learns nothing.
    qxMetaField* generic = qxMemoryRefMetaField::_MetaField;
    // A bare pointer is enough here, because the raw call works on the field's memory and needs no
    // object around it.
    void* slot = nullptr;
    static_cast<qxMemoryRefMetaField*>(generic)->readRawFieldMemory(&slot, record, dir.get(), false);
    EXPECT_EQ(static_cast<qxMemoryRefMetaField*>(generic)->_memType, nullptr);
}

// The reset method of memory references is an enumerated field over the description's 8-bit
// code: made through its class, a description has its own defaults and its neighbours theirs.
TEST_F(RefFieldTest, ResetMethodOfBlockFieldsIsAnEnumeratedField)
{
    auto* reset = qxMemoryRefMetaField::k_resetMethod;
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isOfExactType(qxEnumMetaField::getClassTypeSafe()));
    auto* field = static_cast<qxEnumMetaField*>(reset);
    EXPECT_EQ(field->_getMetaEnumFunction, &qxMetaField::getResetTypeMetaEnum);
    // The size must be that of the one-byte member. A wider write would run into the members next
    // to it, which the checks after setByString look for.
    EXPECT_EQ(field->_size, sizeof(qxMetaField::_resetMethod));
    EXPECT_EQ(field->computeRequiredAlignment(), 1);
    // The derived class describes the inherited member, so both descriptions must lead to the same
    // place.
    EXPECT_EQ(qxMemoryRefMetaField::k_resetMethod->_offset, qxMetaField::k_resetMethod->_offset);

    qxSmartPointer<qxMemoryRefMetaField> made;
    made.adopt(
        static_cast<qxMemoryRefMetaField*>(qxMemoryRefMetaField::getClassTypeSafe()->createInstance()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->_resetMethod, qxMetaField::kResetByNoReset);
    EXPECT_FALSE(made->_isRunTime);
    EXPECT_TRUE(made->_persistent);
    EXPECT_EQ(made->_shallowCopyMethod, qxMetaField::kCopyByValueShallow);
    // The text form is the numeric code: 3 for kResetByNoReset here, and 2 for kResetByReference
    // below.
    EXPECT_STREQ(field->getByString(made.get(), nullptr).c_str(), "3");
    EXPECT_GT(field->setByString(made.get(), "2", nullptr), 0);
    EXPECT_EQ(made->_resetMethod, qxMetaField::kResetByReference);
    EXPECT_TRUE(made->_persistent);
    EXPECT_EQ(made->_shallowCopyMethod, qxMetaField::kCopyByValueShallow);
    EXPECT_EQ(field->get(made.get()), qxMetaField::kResetByReference);
}

TEST_F(RefFieldTest, FloatBlockCopiedShallowIsANewBlock)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(make());
    b.adopt(make());
    ASSERT_EQ(floats()->allocateFieldMemory(b, 3, b->getMemoryPool()), Qon::kSuccess);
    float* source = reinterpret_cast<float*>(b->_floats);
    source[0] = 1.5f;
    source[1] = 2.5f;
    source[2] = 3.5f;
    floats()->allocateFieldMemory(a, 1, a->getMemoryPool()); // replaced and returned by the copy
    a->copyShallow(b);
    ASSERT_NE(a->_floats, nullptr);
    EXPECT_NE(a->_floats, b->_floats);
    // The size is in bytes: three floats of 4 make 12, whatever the replaced block of one float
    // had.
    EXPECT_EQ(a->_floats->getSize(), 12u);
    EXPECT_EQ(std::memcmp(a->_floats, b->_floats, 12), 0);
    // The shallow comparison accepts equal contents in different blocks; the exact one does not.
    EXPECT_TRUE(floats()->isAlikeShallow(a, b));
    EXPECT_FALSE(floats()->isAlikeExactly(a, b));
}

TEST_F(RefFieldTest, ObjectBlockCopiedDeepHoldsNewObjects)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(make());
    b.adopt(make());
    ASSERT_EQ(items()->allocateFieldMemory(b, 2, b->getMemoryPool()), Qon::kSuccess);
    qxObject** entries = reinterpret_cast<qxObject**>(b->_items);
    // A new block of references starts with null entries, and a null entry stays null in the deep
    // copy.
    EXPECT_EQ(entries[0], nullptr);
    entries[1] = make(); // the block keeps the creation reference
    a->copyDeep(b);
    qxObject** copies = reinterpret_cast<qxObject**>(a->_items);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies[0], nullptr);
    ASSERT_NE(copies[1], nullptr);
    EXPECT_NE(copies[1], entries[1]);
    // The new object belongs to the block of a alone, so it has one reference and the one in b
    // gains none.
    EXPECT_EQ(copies[1]->getRefCount(), 1u);
    EXPECT_TRUE(items()->isAlikeDeep(a, b));
    EXPECT_FALSE(items()->isAlikeExactly(a, b));

    a->copyShallow(b); // a shallow copy shares the objects and counts them
    EXPECT_EQ(entries[1]->getRefCount(), 2u);
}

TEST_F(RefFieldTest, TraversalReachesReferencedObjects)
{
    qxSmartPointer<qxTestNode> root;
    root.adopt(make());
    qxTestNode* inner = make();
    child()->set(root, inner);
    inner->release();
    int objects = 0;
    root->traverseFields(
        [](qxObject*, qxMetaField* field, void* data)
        {
            // A null field marks the visit to an object itself, so only those calls are counted:
            // one for the root and one for the inner node.
            if (!field)
                ++*static_cast<int*>(data);
            return 0;
        },
        &objects);
    EXPECT_EQ(objects, 2);
}

TEST_F(RefFieldTest, DynamicCast)
{
    // The cast gives the field back when its kind matches, and null for another kind or a null
    // argument.
    EXPECT_EQ(qxObjectRefMetaField::dynamicCast(child()), child());
    EXPECT_EQ(qxObjectRefMetaField::dynamicCast(qxTestNode::k_count), nullptr);
    EXPECT_EQ(qxObjectRefMetaField::dynamicCast(nullptr), nullptr);
}

} // namespace Qon::Core

namespace Qon::Core
{

// A holder of three object references and two strings, declared with the array kinds.
class qxTestHolder : public qxObject
{
    QX_DECLARE_CLASS(qxTestHolder)
public:
    qxTestHolder() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_slots;
    static qxMetaField* k_names;
    qxObject* _slots[3];
    qxStringRef _names[2];
};

qxMetaField* qxTestHolder::k_slots = nullptr;
qxMetaField* qxTestHolder::k_names = nullptr;
QX_IMPLEMENT_CLASS(qxTestHolder, qxObject, &qxTestHolder::dazRegisterInitialize, nullptr, nullptr)

void qxTestHolder::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTestHolder, _slots, qxObjectRefArrayMetaField),
        QX_FIELD(qxTestHolder, _names, qxStringArrayMetaField),
    };
    // The indices below follow the order of the table above: 0 is _slots and 1 is _names. The
    // element counts are filled in before complete() is called.
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefArrayMetaField>(0)->_num = 3;
    declared.as<qxObjectRefArrayMetaField>(0)->_metaObject = qxObject::_Meta;
    declared.as<qxStringArrayMetaField>(1)->_num = 2;
    declared.complete();
}

TEST_F(RefFieldTest, ObjectArrayCopiesOnlyWhatDiffers)
{
    qxSmartPointer<qxTestHolder> a, b;
    a.adopt(qxTestHolder::_instantiateFromPool(nullptr));
    b.adopt(qxTestHolder::_instantiateFromPool(nullptr));
    auto* slots = static_cast<qxObjectRefArrayMetaField*>(qxTestHolder::k_slots);
    // In the object three pointers of 8 bytes take 24; in a record each is one 4-byte word, 12 in
    // all.
    EXPECT_EQ(slots->_size, 24);
    EXPECT_EQ(slots->getIoSize(a), 12);
    qxTestNode* x = make();
    slots->set(b, 2, x);
    x->release();
    a->copyShallow(b); // object references are copied by reference in a shallow copy
    EXPECT_EQ(a->_slots[0], nullptr);
    EXPECT_EQ(a->_slots[2], x);
    EXPECT_EQ(x->getRefCount(), 2u);
    // Emptied first, so that the deep copy finds no object to write into and has to make a new
    // one. Otherwise the slot would still hold x, the very object being copied.
    slots->set(a, 2, nullptr);
    a->copyDeep(b);
    ASSERT_NE(a->_slots[2], nullptr);
    EXPECT_NE(a->_slots[2], x);
    EXPECT_TRUE(slots->isAlikeDeep(a, b));
}

TEST_F(RefFieldTest, StringArrayRecordsBackToBack)
{
    qxSmartPointer<qxTestHolder> a;
    a.adopt(qxTestHolder::_instantiateFromPool(nullptr));
    a->_names[0] = "ab";
    auto* names = static_cast<qxStringArrayMetaField*>(qxTestHolder::k_names);
    // "ab" takes the length word and 4 bytes of text; the second name is null and takes its zero
    // word alone. The records follow each other without a gap.
    EXPECT_EQ(names->getIoSize(a), 8 + 4);
    unsigned char record[16] = {};
    EXPECT_EQ(names->writeToMemory(a, record, nullptr, false), 12);
    qxSmartPointer<qxTestHolder> b;
    b.adopt(qxTestHolder::_instantiateFromPool(nullptr));
    EXPECT_EQ(names->readFromMemory(b, record, nullptr, false), 12);
    EXPECT_STREQ(b->_names[0].c_str(), "ab");
    EXPECT_EQ(b->_names[1].c_str(), nullptr);
}

} // namespace Qon::Core
