/*
 * Checks the boxed value classes from two sides: the value held when new, after a reset or after a
 * deep copy, and the meta field that gives its name and offset. The table test runs the same
 * checks on five classes through function and handle pointers, while the matrix class, whose field
 * is named _m, has a test of its own.
 */
#include "engine/utils/qxValueObject.h"

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

using namespace Qon;
using namespace Qon::Utils;

namespace
{
class qxValueObjectTest : public qxUtilsEngineTest
{
};
} // namespace

TEST_F(qxValueObjectTest, ANewMatrixObjectHoldsTheIdentityAlsoAfterAReset)
{
    qxSmartPointer<qxMatrixObject> m;
    m.adopt(qxMatrixObject::_instantiateFromPool(nullptr));
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->_m, Math::qxMatrix44f::identityMatrix);
    // Moves the matrix away from the identity, so that the reset has something to undo.
    m->_m.setTranslation(1, 2, 3);
    m->resetFields();
    EXPECT_EQ(m->_m, Math::qxMatrix44f::identityMatrix);
    // Other libraries read the matrix at the field's offset.
    ASSERT_NE(qxMatrixObject::k_m, nullptr);
    EXPECT_EQ(qxMatrixObject::k_m->_offset, (int)offsetof(qxMatrixObject, _m));
    EXPECT_STREQ(qxMatrixObject::k_m->getFieldName(), "_m");
}

TEST_F(qxValueObjectTest, EachBoxedValueHasOnePersistentValueField)
{
    struct Case
    {
        Core::qxMetaObject* (*meta)();
        // Points to the static handle instead of holding its value, so the handle is read only
        // after meta() has been called in the loop.
        Core::qxMetaField** handle;
        int offset;
    };
    const Case cases[] = {
        {&qxBoolObject::getClassTypeSafe, &qxBoolObject::k_value, (int)offsetof(qxBoolObject, _value)},
        {&qxIntObject::getClassTypeSafe, &qxIntObject::k_value, (int)offsetof(qxIntObject, _value)},
        {&qxFloatObject::getClassTypeSafe, &qxFloatObject::k_value, (int)offsetof(qxFloatObject, _value)},
        {&qxVec3fObject::getClassTypeSafe, &qxVec3fObject::k_value, (int)offsetof(qxVec3fObject, _value)},
        {&qxVec4fObject::getClassTypeSafe, &qxVec4fObject::k_value, (int)offsetof(qxVec4fObject, _value)},
    };
    for (const Case& c : cases)
    {
        Core::qxMetaObject* meta = c.meta();
        ASSERT_NE(meta, nullptr);
        // Adds the class name to any failure below, since all rows share the same lines.
        SCOPED_TRACE(meta->getName());
        EXPECT_EQ(meta->getParent(), Core::qxObject::getClassMeta());
        Core::qxMetaField* field = meta->getMetaField("_value");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field, *c.handle);
        EXPECT_EQ(field->_offset, c.offset);
        EXPECT_TRUE(field->isPersistent());
    }

    qxSmartPointer<qxVec4fObject> v;
    v.adopt(qxVec4fObject::_instantiateFromPool(nullptr));
    EXPECT_EQ(v->_value, Math::qxVec4f(0, 0, 0, 0));
    v->_value.set(1, 2, 3, 4);
    qxSmartPointer<qxVec4fObject> copy;
    copy.adopt(qxVec4fObject::_instantiateFromPool(nullptr));
    copy->copy(v, Core::qxObject::kCopyDeep);
    EXPECT_EQ(copy->_value, Math::qxVec4f(1, 2, 3, 4));
}
