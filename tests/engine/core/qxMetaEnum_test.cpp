/*
 * Checks lookups in qxMetaEnum, both on enumerations handed out by the engine's getters and on one
 * built from plain arrays. A lookup by name writes its result through a reference and returns a
 * status, while lookups by value or index return the result itself. The fixture starts the engine
 * anew for each test.
 */
#include "engine/core/qxMetaEnum.h"

#include <gtest/gtest.h>

#include "engine/core/qxMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using MetaEnumTest = qxEngineTest;

TEST_F(MetaEnumTest, NamesAndValuesOfCopyType)
{
    qxMetaEnum* copyType = qxMetaField::getCopyTypeMetaEnum();
    ASSERT_NE(copyType, nullptr);
    EXPECT_STREQ(copyType->getName(), "CopyType");
    EXPECT_EQ(copyType->getEnumCount(), 5);
    int value = -1;
    EXPECT_EQ(copyType->getEnumValue("kCopyByReset", value), Qon::kSuccess);
    EXPECT_EQ(value, 3);
    // Names match only in their exact case, and a failed lookup leaves the caller's variable
    // alone, so value is still 3.
    EXPECT_EQ(copyType->getEnumValue("kcopybyreset", value), Qon::kFailure);
    EXPECT_EQ(value, 3);
    EXPECT_STREQ(copyType->getEnumName(1).c_str(), "kCopyByReference");
    // Valid indices here are 0 to 4. Index -1 gives the value 0, and index 5 gives a string whose
    // text is null.
    EXPECT_EQ(copyType->getIndexedEnumValue(-1), 0);
    EXPECT_EQ(copyType->getIndexedEnumName(5).c_str(), nullptr);
    EXPECT_EQ(copyType->getEnumName(17).c_str(), nullptr);
}

TEST_F(MetaEnumTest, FirstMatchingValueNamesTheMember)
{
    const char* names[] = {"kA", "kB", "kC"};
    const int values[] = {1, 7, 7};
    qxMetaEnum* e = qxMetaEnum::createMetaEnum("Twice", names, values, 3);
    // kB and kC share the value 7: going from value to name stops at the first, kB, while index 2
    // still reaches kC.
    EXPECT_STREQ(e->getEnumName(7).c_str(), "kB");
    EXPECT_STREQ(e->getIndexedEnumName(2).c_str(), "kC");
}

TEST_F(MetaEnumTest, GettersMakeTheirEnumerationOnce)
{
    // The count is taken before the first getter call; the second call must reuse the enumeration,
    // so two calls add one.
    int before = DazCore->_metaEnums->getCount();
    qxMetaEnum* reset = qxMetaField::getResetTypeMetaEnum();
    EXPECT_EQ(qxMetaField::getResetTypeMetaEnum(), reset);
    EXPECT_EQ(DazCore->_metaEnums->getCount(), before + 1);
    EXPECT_EQ(qxMetaField::getIsAlikeCompareTypeMetaEnum()->getEnumCount(), 4);
    EXPECT_EQ(qxMetaField::getFieldTraverseReturnValueMetaEnum()->getIndexedEnumValue(1), 1);
}

TEST_F(MetaEnumTest, EmptyEnumeration)
{
    qxMetaEnum* empty = Qon::getqxEnumMetaEnum();
    EXPECT_EQ(empty, Qon::getqxEnumMetaEnum());
    EXPECT_EQ(empty->getEnumCount(), 0);
    int value = 5;
    EXPECT_EQ(empty->getEnumValue("anything", value), Qon::kFailure);
    EXPECT_EQ(empty->getEnumName(0).c_str(), nullptr);
}

} // namespace Qon::Core
