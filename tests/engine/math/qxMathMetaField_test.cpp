/*
 * Tests the field kinds that let engine objects hold vectors and matrices as described fields:
 * their size and alignment, text form, byte swapping and record format. The first tests call the
 * kinds directly on plain memory. The last uses a small engine class whose registration callback
 * declares one field of each kind, and takes its objects through defaults, copying, comparison,
 * reset and records. The core must be running and the kinds registered first, which the fixture
 * sees to.
 */
#include "engine/math/qxMathMetaField.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringRef.h"
#include "tests/engine/math/qxMathTest_helpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qon::Math;
using Qon::Core::qxMetaField;
using Qon::Core::qxObject;

// An engine class with one field of each math kind, two of them with defaults of their own.
class qxMathFieldHolder : public Qon::Core::qxObject
{
    QX_DECLARE_CLASS(qxMathFieldHolder)
public:
    qxMathFieldHolder() {}
    static void dazRegisterInitialize();
    // These pointers start as null, and the last test expects k_position to be set once an object
    // exists. They give access to a field without looking it up by name.
    static qxMetaField* k_position;
    static qxMetaField* k_colour;
    static qxMetaField* k_m;

    qxVec3f _position;
    qxVec4f _colour;
    qxMatrix44f _m;
};

qxMetaField* qxMathFieldHolder::k_position = nullptr;
qxMetaField* qxMathFieldHolder::k_colour = nullptr;
qxMetaField* qxMathFieldHolder::k_m = nullptr;

QX_IMPLEMENT_CLASS(qxMathFieldHolder, ::Qon::Core::qxObject, &qxMathFieldHolder::dazRegisterInitialize,
                   nullptr, nullptr)

void qxMathFieldHolder::dazRegisterInitialize()
{
    // The position in this table is the index used below: 1 is the colour and 2 the matrix.
    // Reordering the rows without changing those indices would apply the wrong kind's setDefault.
    static const Qon::Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxMathFieldHolder, _position, qxVec3fMetaField),
        QX_FIELD(qxMathFieldHolder, _colour, qxVec4fMetaField),
        QX_FIELD(qxMathFieldHolder, _m, qxMatrix44fMetaField),
    };
    Qon::Core::qxFieldDeclarations declared(_Meta, fields);
    // The defaults are set between declaring the fields and complete(). The position gets none and
    // so starts as zeros.
    declared.as<qxVec4fMetaField>(1)->setDefault(qxVec4f(0, 0, 0, 1));
    declared.as<qxMatrix44fMetaField>(2)->setDefault(qxMatrix44f::identityMatrix);
    declared.complete();
}

namespace
{

class MathMetaFieldTest : public qxMathEngineTest
{
protected:
    void SetUp() override
    {
        // The base class starts the core, so it has to run before the kinds are registered.
        qxMathEngineTest::SetUp();
        qxVec3fMetaField::dazRegister();
        qxVec4fMetaField::dazRegister();
        qxMatrix44fMetaField::dazRegister();
    }
};

std::string text(qxMetaField* kind, const void* value)
{
    Qon::Core::qxStringRef t = kind->getStringFromMemory(value, nullptr);
    // A string reference can hold a null pointer, and building a std::string from null is
    // undefined, so null is turned into an empty text.
    return t.c_str() ? t.c_str() : "";
}

} // namespace

TEST_F(MathMetaFieldTest, KindsSizesAndAlignment)
{
    struct Case
    {
        qxMetaField* kind;
        int size;
        const char* name;
    };
    const Case cases[] = {{qxVec3fMetaField::_MetaField, 12, "qxVec3fMetaField"},
                          {qxVec4fMetaField::_MetaField, 16, "qxVec4fMetaField"},
                          {qxMatrix44fMetaField::_MetaField, 64, "qxMatrix44fMetaField"}};
    for (const auto& c : cases)
    {
        ASSERT_NE(c.kind, nullptr) << c.name;
        EXPECT_EQ(c.kind->_size, c.size) << c.name;
        // The alignment is that of a single float, also for the 16-byte vector and the 64-byte
        // matrix, so code must not assume 16-byte alignment for these fields.
        EXPECT_EQ(c.kind->computeRequiredAlignment(), 4) << c.name;
        EXPECT_EQ(c.kind->_typeIndex, c.kind->_internalIndex) << c.name;
        EXPECT_STREQ(c.kind->getMeta()->getName(), c.name);
        EXPECT_TRUE(c.kind->getMeta()->isOfType(qxMetaField::getClassMeta())) << c.name;
    }
    // Registering again creates no second generic field.
    qxMetaField* before = qxVec3fMetaField::_MetaField;
    qxVec3fMetaField::dazRegister();
    EXPECT_EQ(qxVec3fMetaField::_MetaField, before);
}

TEST_F(MathMetaFieldTest, TextWrittenAndRead)
{
    qxVec3f v(1, -2.5f, 0.125f);
    EXPECT_EQ(text(qxVec3fMetaField::_MetaField, &v), "<1.000000,-2.500000,0.125000>");
    qxVec4f c(0, 0.5f, 1, 1);
    EXPECT_EQ(text(qxVec4fMetaField::_MetaField, &c), "<0.000000,0.500000,1.000000,1.000000>");

    struct Case
    {
        const char* text;
        int used;
        qxVec3f value;
    };
    // The expected number is the count of characters used, with leading blanks and the closing
    // bracket but without trailing text: " < 4 , 5 , 6 >" is 14 characters long. Zero means
    // failure, and the nines then stay as they were.
    const Case cases[] = {
        {"<1.000000,-2.500000,0.125000>", 29, {1, -2.5f, 0.125f}},
        {" < 4 , 5 , 6 > and more", 14, {4, 5, 6}},
        {"7 8 9", 5, {7, 8, 9}},
        {"<1,2>", 0, {9, 9, 9}},
        {"x", 0, {9, 9, 9}},
    };
    for (const auto& k : cases)
    {
        qxVec3f read(9, 9, 9);
        EXPECT_EQ(qxVec3fMetaField::_MetaField->setMemoryByString(&read, k.text, nullptr), k.used) << k.text;
        EXPECT_EQ(read, k.value) << k.text;
    }

    // A matrix reads back what it wrote.
    qxMatrix44f m;
    // The sine and cosine of 0.5 have no short decimal form and the text carries a limited number
    // of decimals, so the elements are compared within 1e-6 and not for equality.
    m.makeRotationRadians(0.5f, qxVec3f(0, 0, 1));
    m.setTranslation(1, 2, 3);
    std::string written = text(qxMatrix44fMetaField::_MetaField, &m);
    qxMatrix44f back = qxMatrix44f::zeroMatrix;
    // The count must equal the whole length, which shows that the reader understands everything
    // the writer puts out, the closing bracket included.
    EXPECT_EQ(qxMatrix44fMetaField::_MetaField->setMemoryByString(&back, written.c_str(), nullptr),
              int(written.size()));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back.m[i], m.m[i], 1e-6);
}

TEST_F(MathMetaFieldTest, EachFloatSwapsOnItsOwn)
{
    qxVec3f v(1, 2, 3);
    unsigned char raw[12];
    std::memcpy(raw, &v, sizeof raw);
    // The 1 counts vectors, not floats. Byte b of float f must come from byte 3 - b of the same
    // float; reversing the 12 bytes as one block would also exchange x and z.
    qxVec3fMetaField::_MetaField->endianSwapMemory(&v, 1);
    unsigned char swapped[12];
    std::memcpy(swapped, &v, sizeof swapped);
    for (int f = 0; f < 3; ++f)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(swapped[4 * f + b], raw[4 * f + 3 - b]);
    // Swapping is its own inverse, so a second call restores the values.
    qxVec3fMetaField::_MetaField->endianSwapMemory(&v, 1);
    EXPECT_EQ(v, qxVec3f(1, 2, 3));
}

TEST_F(MathMetaFieldTest, FieldsOfAnEngineClass)
{
    qxMathFieldHolder* a = qxMathFieldHolder::_instantiateFromPool();
    ASSERT_NE(a, nullptr);
    // Defaults: zeros unless the class gave its own.
    EXPECT_EQ(a->_position, qxVec3f(0, 0, 0));
    EXPECT_EQ(a->_colour, qxVec4f(0, 0, 0, 1));
    EXPECT_EQ(a->_m, qxMatrix44f::identityMatrix);
    ASSERT_NE(qxMathFieldHolder::k_position, nullptr);

    // The stored pointer has the general field type; the cast brings back the typed set and get,
    // which take the object and work on its member.
    auto* position = static_cast<qxVec3fMetaField*>(qxMathFieldHolder::k_position);
    position->set(a, qxVec3f(1, 2, 3));
    EXPECT_EQ(position->get(a), qxVec3f(1, 2, 3));
    // Writes through the general field interface, which returns the characters used: the text with
    // its brackets and blanks is 17 long.
    EXPECT_EQ(qxMathFieldHolder::k_colour->setByString(a, "<0.5, 0.25, 0, 1>", nullptr), 17);
    EXPECT_EQ(a->_colour, qxVec4f(0.5f, 0.25f, 0, 1));

    // Copies and comparisons go field by field through the kinds.
    qxObject* b = a->createCopy(qxObject::kCopyDeep);
    ASSERT_NE(b, nullptr);
    auto* copy = static_cast<qxMathFieldHolder*>(b);
    EXPECT_EQ(copy->_position, qxVec3f(1, 2, 3));
    EXPECT_EQ(copy->_colour, a->_colour);
    // The objects are distinct but equal in their fields. Moving the copy's translation by 1 in z
    // below is enough to make them differ.
    EXPECT_TRUE(a->isAlikeShallow(b));
    copy->_m.setTranslation(0, 0, 1);
    EXPECT_FALSE(a->isAlikeShallow(b));

    // Resetting restores the class's defaults.
    a->resetFields();
    EXPECT_EQ(a->_position, qxVec3f(0, 0, 0));
    EXPECT_EQ(a->_colour, qxVec4f(0, 0, 0, 1));

    // A scene-file record holds the floats as they are, or byte-swapped when asked.
    unsigned char record[64];
    EXPECT_EQ(qxMathFieldHolder::k_position->getIoSize(copy), 12);
    // The last argument asks for swapped bytes. Writing and reading must agree on it; with both
    // true the two swaps cancel and (1, 2, 3) comes back.
    EXPECT_EQ(qxMathFieldHolder::k_position->writeToMemory(copy, record, nullptr, true), 12);
    // Overwritten first, so the values checked after the read can only have come from the record.
    a->_position = qxVec3f(9, 9, 9);
    EXPECT_EQ(qxMathFieldHolder::k_position->readFromMemory(a, record, nullptr, true), 12);
    EXPECT_EQ(a->_position, qxVec3f(1, 2, 3));
    EXPECT_EQ(qxMathFieldHolder::k_m->writeToMemory(copy, record, nullptr, false), 64);
    // Without swapping, the record is the matrix's memory byte for byte.
    EXPECT_EQ(std::memcmp(record, &copy->_m, 64), 0);

    b->release();
    a->release();
}
