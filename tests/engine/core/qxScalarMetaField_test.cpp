/*
 * Checks the field kinds for plain values: their size and alignment, their text form, their
 * records in files, their defaults, and how they reset, copy and compare. Many tests use a kind's
 * shared generic field, _MetaField, directly on a local variable; those that need an object use
 * qxTestNode or a field instance made on the spot. Several tests call libQXCore_dazRegister first
 * so that the generic fields exist. A hand-made array field gets its _num before validate(), which
 * works out the size from it.
 */
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using ScalarFieldTest = qxEngineTest;

// One value in memory as text, and text read back into memory.
template <class Kind, class T> std::string textOf(T value)
{
    // The field reads through an address, so T must have the size the kind expects. A null text
    // becomes an empty one, because std::string must not be built from a null pointer.
    qxStringRef text = Kind::_MetaField->getStringFromMemory(&value, nullptr);
    return text.c_str() ? text.c_str() : "";
}

// Answers how many characters were used, 0 when the text holds no value. The field writes through
// the pointer, so T must be as large as the kind.
template <class Kind, class T> int parse(const char* text, T* value)
{
    return Kind::_MetaField->setMemoryByString(value, text, nullptr);
}

TEST_F(ScalarFieldTest, SizesAndAlignments)
{
    libQXCore_dazRegister();
    struct Case
    {
        qxMetaField* field;
        int size;
        int alignment;
    };
    const Case cases[] = {
        {qxBoolMetaField::_MetaField, 1, 1},          {qxCharMetaField::_MetaField, 1, 1},
        {qxUnsignedCharMetaField::_MetaField, 1, 1},  {qxShortMetaField::_MetaField, 2, 2},
        {qxUnsignedShortMetaField::_MetaField, 2, 2}, {qxIntMetaField::_MetaField, 4, 4},
        {qxUnsignedIntMetaField::_MetaField, 4, 4},   {qxLongMetaField::_MetaField, 8, 8},
        {qxUnsignedLongMetaField::_MetaField, 8, 8},  {qxFloatMetaField::_MetaField, 4, 4},
        {qxDoubleMetaField::_MetaField, 8, 8},        {qxEnumMetaField::_MetaField, 4, 4},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.field, nullptr);
        EXPECT_EQ(c.field->_size, c.size) << c.field->getMeta()->getName();
        EXPECT_EQ(c.field->computeRequiredAlignment(), c.alignment) << c.field->getMeta()->getName();
        // A generic field is its own type: the type index it carries is its own place in the list
        // of kinds.
        EXPECT_EQ(c.field->_typeIndex, c.field->_internalIndex);
    }
}

TEST_F(ScalarFieldTest, TextWritten)
{
    libQXCore_dazRegister();
    EXPECT_EQ(textOf<qxBoolMetaField>(true), "true");
    // A byte of 7 is used because a bool variable cannot properly hold it; every non-zero byte has
    // to read as true.
    unsigned char seven = 7;
    EXPECT_EQ(qxBoolMetaField::_MetaField->getStringFromMemory(&seven, nullptr).c_str(), std::string("true"));
    EXPECT_EQ(textOf<qxBoolMetaField>(false), "false");
    EXPECT_EQ(textOf<qxCharMetaField>((char)-5), "-5");
    EXPECT_EQ(textOf<qxUnsignedCharMetaField>((unsigned char)200), "200");
    EXPECT_EQ(textOf<qxShortMetaField>((short)-300), "-300");
    // Unsigned shorts are written as signed: 40000 - 65536 = -25536. The same holds for unsigned
    // longs below, where 2^63 comes out negative, but not for unsigned ints, which keep
    // 4000000000.
    EXPECT_EQ(textOf<qxUnsignedShortMetaField>((unsigned short)40000), "-25536");
    EXPECT_EQ(textOf<qxIntMetaField>(-12), "-12");
    EXPECT_EQ(textOf<qxUnsignedIntMetaField>(4000000000u), "4000000000");
    EXPECT_EQ(textOf<qxLongMetaField>(-5000000000ll), "-5000000000");
    EXPECT_EQ(textOf<qxUnsignedLongMetaField>(1ull << 63), "-9223372036854775808");
    // Floats are written with six decimals, doubles without trailing zeros.
    EXPECT_EQ(textOf<qxFloatMetaField>(0.5f), "0.500000");
    EXPECT_EQ(textOf<qxDoubleMetaField>(0.5), "0.5");
    EXPECT_EQ(textOf<qxEnumMetaField>(3), "3");
}

TEST_F(ScalarFieldTest, BoolText)
{
    struct Case
    {
        const char* text;
        int used;
        bool value;
    };
    // Case is ignored, but a leading blank is not skipped, so " true" uses no characters, unlike
    // the blanks before an int.
    const Case cases[] = {{"1", 1, true},      {"0", 1, false},  {"TRUE", 4, true},
                          {"False", 5, false}, {"yes", 0, true}, {" true", 0, true}};
    for (const Case& c : cases)
    {
        // Starts as true in every round, so only the texts for false have to change it.
        bool value = true;
        EXPECT_EQ(parse<qxBoolMetaField>(c.text, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(ScalarFieldTest, NumbersRead)
{
    libQXCore_dazRegister();
    char c = 9;
    // All three digits are used and the value is cut to one byte: 300 - 256 = 44.
    EXPECT_EQ(parse<qxCharMetaField>("300", &c), 3);
    EXPECT_EQ(c, 44);
    // Text without a number sets a char to 0, while an int further down keeps its old 42.
    EXPECT_EQ(parse<qxCharMetaField>("x", &c), 0);
    EXPECT_EQ(c, 0);
    unsigned short u = 0;
    // Reads back the signed form that is written for 40000: -25536 + 65536 = 40000.
    EXPECT_EQ(parse<qxUnsignedShortMetaField>("-25536", &u), 6);
    EXPECT_EQ(u, 40000);
    int i = 5;
    // The count includes the two leading blanks and the two digits; reading stops at the next
    // blank.
    EXPECT_EQ(parse<qxIntMetaField>("  42 rest", &i), 4);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(parse<qxIntMetaField>("none", &i), 0);
    EXPECT_EQ(i, 42);
    double d = 0;
    EXPECT_EQ(parse<qxDoubleMetaField>("2.25", &d), 4);
    EXPECT_EQ(d, 2.25);
    unsigned long long big = 0;
    EXPECT_EQ(parse<qxUnsignedLongMetaField>("-1", &big), 2);
    EXPECT_EQ(big, ~0ull);
}

TEST_F(ScalarFieldTest, ArraysOfIntsAndShorts)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxMetaField* values = qxTestNode::k_values;
    EXPECT_EQ(values->_size, 12);
    EXPECT_EQ(values->getIoSize(node), 12);
    node->_values[0] = 5;
    node->_values[1] = 6;
    // The text of an array field shows its first element only.
    EXPECT_STREQ(node->getFieldByString(values), "5");

    qxSmartPointer<qxShortArrayMetaField> shorts;
    shorts.adopt(qxShortArrayMetaField::_instantiateFromPool(nullptr));
    shorts->_num = 3;
    shorts->validate();
    EXPECT_EQ(shorts->_size, 6);
    // Three shorts take 6 bytes in memory, but a record is padded to a multiple of four, giving 8.
    EXPECT_EQ(shorts->getIoSize(node), 8);
    // With one argument the default fills every element; with an index it changes that element
    // alone, giving 4, -1, 4.
    shorts->setDefault((short)4);
    shorts->setDefault(1, (short)-1);
    const short* defaults = static_cast<const short*>(shorts->getDefault());
    EXPECT_EQ(defaults[0], 4);
    EXPECT_EQ(defaults[1], -1);
    EXPECT_EQ(defaults[2], 4);

    qxSmartPointer<qxTestNode> other;
    other.adopt(qxTestNode::_instantiateFromPool(nullptr));
    std::memcpy(other->_values, node->_values, sizeof node->_values);
    EXPECT_TRUE(values->isAlikeExactly(node, other));
    // Changing only the last element shows that the whole array is compared, not just the first
    // value.
    other->_values[2] = 1;
    EXPECT_FALSE(values->isAlikeExactly(node, other));
}

TEST_F(ScalarFieldTest, ByteOrderOfRecords)
{
    libQXCore_dazRegister();
    unsigned char one[1] = {0x7F};
    qxCharMetaField::_MetaField->endianSwapMemory(one, 1);
    EXPECT_EQ(one[0], 0x7F);

    uint32_t word = 0x11223344u;
    unsigned char record[4];
    // The last argument asks for swapped bytes. On a little-endian machine the highest byte, 0x11,
    // then comes first, and reading with the same flag restores the value.
    EXPECT_EQ(qxIntMetaField::_MetaField->writeRawFieldMemory(&word, record, nullptr, true), 4);
    EXPECT_EQ(record[0], 0x11);
    EXPECT_EQ(record[3], 0x44);
    uint32_t back = 0;
    EXPECT_EQ(qxIntMetaField::_MetaField->readRawFieldMemory(&back, record, nullptr, true), 4);
    EXPECT_EQ(back, 0x11223344u);

    qxSmartPointer<qxIntArrayMetaField> array;
    array.adopt(qxIntArrayMetaField::_instantiateFromPool(nullptr));
    array->_num = 3;
    array->validate();
    uint32_t three[3] = {0x01020304u, 0x05060708u, 0x090A0B0Cu};
    // The count is in whole fields, so 1 covers all three ints. Each int is reversed by itself and
    // the order of the elements stays.
    array->endianSwapMemory(three, 1);
    EXPECT_EQ(three[0], 0x04030201u);
    EXPECT_EQ(three[1], 0x08070605u);
    EXPECT_EQ(three[2], 0x0C0B0A09u);

    uint64_t wide = 0x0102030405060708ull;
    qxLongMetaField::_MetaField->endianSwapMemory(&wide, 1);
    EXPECT_EQ(wide, 0x0807060504030201ull);
}

TEST_F(ScalarFieldTest, RecordsAreWholeWords)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxSmartPointer<qxShortMetaField> small;
    small.adopt(qxShortMetaField::_instantiateFromPool(nullptr));
    // This loose field is laid over _count of qxTestNode by offset; it is not one of the class's
    // own fields.
    small->setBasicProperties("_count", nullptr, (int)offsetof(qxTestNode, _count), nullptr);
    small->validate();
    EXPECT_EQ(small->getIoSize(node), 4);
    unsigned char record[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(small->writeToMemory(node, record, nullptr, false), 4);
    EXPECT_EQ(record[2], 0xEE); // the padding is left as it was
    // A field that is not persistent takes no room in a record and writes nothing, so the bytes
    // from 4 on stay 0xEE.
    small->_persistent = false;
    EXPECT_EQ(small->getIoSize(node), 0);
    EXPECT_EQ(small->writeToMemory(node, record + 4, nullptr, false), 0);
    EXPECT_EQ(record[4], 0xEE);

    // In this layout the value is in the second word. Both words count as read, hence 8, and
    // _count becomes 99, not 17.
    uint32_t version3[2] = {17, 99};
    EXPECT_EQ(qxTestNode::k_count->readFromMemoryVersion3(node, version3, nullptr, false), 8);
    EXPECT_EQ(node->_count, 99);
}

TEST_F(ScalarFieldTest, ResetCopyAndCompareMethods)
{
    qxSmartPointer<qxTestNode> a, b;
    a.adopt(qxTestNode::_instantiateFromPool(nullptr));
    b.adopt(qxTestNode::_instantiateFromPool(nullptr));
    qxMetaField* count = qxTestNode::k_count;
    a->_count = 50;
    // The shallow method leaves the value at 50; kResetByValue below brings back the default, 7.
    count->_resetMethod = qxMetaField::kResetByValueShallow;
    count->reset(a);
    EXPECT_EQ(a->_count, 50);
    count->_resetMethod = qxMetaField::kResetByValue;
    count->reset(a);
    EXPECT_EQ(a->_count, 7);

    b->_count = 11;
    // 5 is not a known copy method, so nothing is copied. kCopyByReset does not take the 11 from b
    // either; only kCopyByValue does.
    count->copy(a, b, 5);
    EXPECT_EQ(a->_count, 7);
    count->copy(a, b, qxMetaField::kCopyByReset);
    EXPECT_EQ(a->_count, 7);
    count->copy(a, b, qxMetaField::kCopyByValue);
    EXPECT_EQ(a->_count, 11);

    EXPECT_TRUE(count->isAlike(a, b, qxMetaField::kIsAlikeCompareDeep));
    // An unknown compare method counts as different even though both values are 11. compare() goes
    // by the field's own method and answers 1 for different, 0 for alike.
    EXPECT_FALSE(count->isAlike(a, b, 4));
    count->_isAlikeExactlyMethod = 4;
    EXPECT_EQ(count->compare(a, b), 1);
    count->_isAlikeExactlyMethod = qxMetaField::kIsAlikeCompareExactly;
    EXPECT_EQ(count->compare(a, b), 0);
}

TEST_F(ScalarFieldTest, DefaultBlockFollowsTheSize)
{
    qxSmartPointer<qxIntArrayMetaField> array;
    array.adopt(qxIntArrayMetaField::_instantiateFromPool(nullptr));
    array->_num = 2;
    array->validate();
    array->setDefault(9);
    array->_num = 4;
    // A larger _num needs a larger default block. The new one starts as zeros, and the 9s set for
    // two elements are not carried over.
    array->initDefaultMemory();
    const int* grown = static_cast<const int*>(array->getDefault());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grown[i], 0);
    array->setDefault(3);
    array->_num = 1;
    array->initDefaultMemory();
    EXPECT_EQ(static_cast<const int*>(array->getDefault())[1], 3); // the larger block stays
}

TEST_F(ScalarFieldTest, AbstractKindsHaveNoInstances)
{
    EXPECT_TRUE(qxMetaField::_Meta->_abstractState);
    // Asking an abstract class for an instance gives null, not an error.
    EXPECT_EQ(qxMetaField::_Meta->createInstance(), nullptr);
    EXPECT_TRUE(qxRefMetaField::_Meta->_abstractState);
    // Reference fields without a kind of their own take the untyped pointer's type.
    EXPECT_EQ(qxRefMetaField::_MetaField, qxRawRefMetaField::_MetaField);
}

TEST_F(ScalarFieldTest, GenericFieldsAreMadeOnce)
{
    qxMetaField* generic = qxIntMetaField::_MetaField;
    int types = qxMetaField::_MetaFieldList->getCount();
    // Running the step again must neither replace the generic field nor add a second entry, since
    // other fields refer to a kind by its index in this list.
    qxIntMetaField::dazRegisterMetaValidate();
    EXPECT_EQ(qxIntMetaField::_MetaField, generic);
    EXPECT_EQ(qxMetaField::_MetaFieldList->getCount(), types);
    EXPECT_EQ(qxMetaField::_MetaFieldList->get(generic->_internalIndex), generic);
}

TEST_F(ScalarFieldTest, PrintedWithoutIndent)
{
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(nullptr));
    // print writes to standard output, so that is captured around the call. The 7 is the default
    // of _count in a fresh node.
    testing::internal::CaptureStdout();
    qxTestNode::k_count->print(node, 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "_count = 7\n");
}

} // namespace Qon::Core
