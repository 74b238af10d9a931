/*
 * Checks how meta fields that describe compound values (a plain struct, a pair of pointers, a
 * one-word descriptor) report size and alignment, copy, compare, swap byte order and turn values
 * into text. The fixture registers the two built-in compound types, which the tests then reach
 * through their static _MetaField pointers. A local class with a single struct field stands in for
 * user code and completes its field description in its own registration function. The last test
 * uses the same meta fields as the element types of lists.
 */
#include "engine/core/qxCompoundMetaField.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/qxObjectList.h"
#include "engine/core/qxStructMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

// Outside the anonymous namespace, as the engine's own classes: the class macros define members that
// no test here calls.
struct Triple
{
    unsigned char bytes[12];
};

class qxTestStructHolder : public qxObject
{
    QX_DECLARE_CLASS(qxTestStructHolder)
public:
    qxTestStructHolder() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_triple;
    alignas(4) Triple _triple;
};

qxMetaField* qxTestStructHolder::k_triple = nullptr;
QX_IMPLEMENT_CLASS(qxTestStructHolder, qxObject, &qxTestStructHolder::dazRegisterInitialize, nullptr, nullptr)

void qxTestStructHolder::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTestStructHolder, _triple, qxStructMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The index is the position in the fields table above. Size and alignment describe this
    // particular struct, so they are filled in by hand before complete() ends the declaration.
    qxStructMetaField* triple = declared.as<qxStructMetaField>(0);
    triple->_size = sizeof(Triple);
    triple->_alignment = 4;
    declared.complete();
}

namespace
{

class CompoundTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        qxDependencyMetaField::dazRegister();
        qxMemoryDescriptorMetaField::dazRegister();
    }
};

} // namespace

TEST_F(CompoundTest, StructsAreBytes)
{
    qxTestStructHolder::dazRegister();
    auto* field = static_cast<qxStructMetaField*>(qxTestStructHolder::k_triple);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->_size, 12);
    EXPECT_EQ(field->computeRequiredAlignment(), 4);
    qxSmartPointer<qxTestStructHolder> a, b;
    a.adopt(qxTestStructHolder::_instantiateFromPool(nullptr));
    b.adopt(qxTestStructHolder::_instantiateFromPool(nullptr));
    // Twelve distinct values make a lost, moved or reversed byte visible in the comparisons below.
    for (int i = 0; i < 12; ++i)
        a->_triple.bytes[i] = (unsigned char)i;
    EXPECT_EQ(field->getIoSize(a), 12);
    b->copyDeep(a);
    EXPECT_EQ(std::memcmp(&a->_triple, &b->_triple, 12), 0);
    EXPECT_TRUE(a->isAlikeExactly(b));
    // Flips the lowest bit of one byte in the middle, 7 becoming 6, so the comparison must look
    // past the first words to notice it.
    b->_triple.bytes[7] ^= 1;
    EXPECT_FALSE(a->isAlikeExactly(b));
    // The field knows no members inside the struct, so the whole run of 12 bytes is reversed as
    // one unit: byte 0 then holds 11 and byte 11 holds 0.
    field->endianSwap(a);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(a->_triple.bytes[i], 11 - i);
    // A struct's text is the name of the field, whatever bytes it holds.
    EXPECT_STREQ(field->getStringFromMemory(&a->_triple, nullptr).c_str(), "_triple");
}

TEST_F(CompoundTest, DependencyValuesSwapWordByWord)
{
    auto* dep = static_cast<qxCompoundMetaField*>(qxDependencyMetaField::_MetaField);
    ASSERT_NE(dep, nullptr);
    EXPECT_EQ(dep->_size, (int)(2 * sizeof(void*)));
    EXPECT_EQ(dep->computeTypeSize(), (int)(2 * sizeof(void*)));
    EXPECT_EQ(dep->computeRequiredAlignment(), (int)alignof(void*));
    qxMetaField* after = dep->getSubMetaField("_after");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->_offset, (int)sizeof(void*));
    EXPECT_EQ(after->getMeta(), qxRawRefMetaField::_Meta);
    // A name that matches no member gives null, so callers have to check the result.
    EXPECT_EQ(dep->getSubMetaField("_middle"), nullptr);

    // Each pointer of each value is converted on its own, as a lone raw reference would be.
    unsigned char block[3 * 2 * sizeof(void*)];
    unsigned char expected[sizeof block];
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = expected[i] = (unsigned char)i;
    dep->endianSwapMemory(block, 3);
    // Three values of two pointers make six words, and the expected block is built by swapping
    // them one at a time.
    for (size_t w = 0; w < 6; ++w)
        qxRawRefMetaField::_MetaField->endianSwapMemory(expected + w * sizeof(void*), 1);
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);
    // Guards against both sides passing because neither was changed. With 8-byte pointers the
    // second word starts as 8, 9, 10, 11 and must no longer do so.
    EXPECT_NE(std::memcmp(block + 8, "\x08\x09\x0a\x0b", 4), 0);
}

TEST_F(CompoundTest, DescriptorBlocksSwapEachWord)
{
    auto* descriptor = static_cast<qxCompoundMetaField*>(qxMemoryDescriptorMetaField::_MetaField);
    unsigned char block[12];
    for (int i = 0; i < 12; ++i)
        block[i] = (unsigned char)i;
    descriptor->endianSwapMemory(block, 3);
    // Three 4-byte values are reversed separately: 0 1 2 3 becomes 3 2 1 0, and no byte crosses
    // into a neighbouring value.
    const unsigned char expected[12] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8};
    EXPECT_EQ(std::memcmp(block, expected, 12), 0);
}

TEST_F(CompoundTest, DescriptorText)
{
    auto* descriptor = static_cast<qxCompoundMetaField*>(qxMemoryDescriptorMetaField::_MetaField);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->getSubMetaFieldCount(), 1);
    unsigned int value = 5;
    qxStringRef text = descriptor->getStringFromMemory(&value, nullptr);
    EXPECT_STREQ(text.c_str(), " {  5  } ");
    unsigned int back = 0;
    // The result is the number of characters read, up to and including the closing brace. The text
    // has nine characters, and the trailing space is not counted.
    EXPECT_EQ(descriptor->setMemoryByString(&back, text.c_str(), nullptr), 8);
    EXPECT_EQ(back, 5u);
    EXPECT_EQ(descriptor->getIoSize(nullptr), 4);
}

TEST_F(CompoundTest, ListsOfCompoundValues)
{
    qxDependencyList::dazRegister();
    auto* data = static_cast<qxMemoryRefMetaField*>(qxDependencyList::k_data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->_memType, qxDependencyMetaField::_MetaField);
    qxSmartPointer<qxDependencyList> list;
    list.adopt(qxDependencyList::_instantiateFromPool(nullptr));
    // Only the addresses matter here; the integers are never read.
    int x, y;
    list->append(qxDependency{&x, &y});
    list->append(qxDependency{&y, &x});
    EXPECT_EQ(list->getCapacity(), 4);
    // Both entries hold the same two pointers in opposite order, so a match must compare the
    // members in place and skip index 0.
    EXPECT_EQ(list->find(qxDependency{&y, &x}), 1);
    EXPECT_EQ(list->removeByValue(qxDependency{&x, &y}), Qon::kSuccess);
    // Removal closes the gap, so the second entry has moved to index 0.
    EXPECT_EQ(list->get(0)._before, &y);
    qxSmartPointer<qxMemoryDescriptorList> descriptors;
    descriptors.adopt(qxMemoryDescriptorList::_instantiateFromPool(nullptr));
    descriptors->append(qxMemoryDescriptor{9});
    EXPECT_EQ(descriptors->getElementSize(), 4);
    EXPECT_EQ(static_cast<qxMemoryRefMetaField*>(qxMemoryDescriptorList::k_data)->_memType,
              qxMemoryDescriptorMetaField::_MetaField);
}

} // namespace Qon::Core
