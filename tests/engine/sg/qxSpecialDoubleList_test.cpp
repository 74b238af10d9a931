/*
 * Checks how a sorted list of doubles finds the place for a value, how its storage is declared to
 * the meta system, and which fields of a blend record own what they point to. Expected results are
 * compared with live objects and with the static meta fields those objects are described by. The
 * tests share only the fixture type, so each one creates the objects it needs.
 */
#include "engine/sg/qxSpecialDoubleList.h"

#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/sg/qxBlendListRecord.h"

#include <vector>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxSpecialDoubleListTest : public qxSgEngineTest
{
};
} // namespace

TEST_F(qxSpecialDoubleListTest, FindIndexGivesTheInsertionPosition)
{
    struct Case
    {
        std::vector<double> list;
        double value;
        int index;
    };
    // An absent value yields the number of smaller elements: 1.5 in {1, 2, 3} gives 1, and 4.0
    // gives 3, one past the end. A value already present yields its own index, so 3.0 gives 2, not
    // 3.
    const Case cases[] = {
        {{}, 3.0, 0},        {{1, 2, 3}, 0.5, 0}, {{1, 2, 3}, 1.0, 0},    {{1, 2, 3}, 1.5, 1},
        {{1, 2, 3}, 3.0, 2}, {{1, 2, 3}, 4.0, 3}, {{1, 2, 2, 3}, 2.0, 2}, // the last equal element
        {{5}, 5.0, 0},       {{5}, 4.0, 0},       {{5}, 6.0, 1},
    };
    for (const Case& c : cases)
    {
        auto list = qxMake<qxSpecialDoubleList>();
        for (double d : c.list)
            list->append(d);
        EXPECT_EQ(list->findIndex(c.value), c.index) << c.list.size() << " elements, value " << c.value;
    }
}

TEST_F(qxSpecialDoubleListTest, DataIsDeclaredAsDoubles)
{
    Core::qxMetaObject* meta = qxSpecialDoubleList::getClassTypeSafe();
    // The cast is unchecked, but a null lookup stays null through it, so the assertion below still
    // catches a missing field.
    auto* data = static_cast<Core::qxMemoryRefMetaField*>(meta->getMetaField("_data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<Core::qxMetaField*>(data), qxSpecialDoubleList::k_data);
    EXPECT_EQ(data->_memType, Core::qxDoubleMetaField::_MetaField);
    auto list = qxMake<qxSpecialDoubleList>();
    EXPECT_EQ(list->getElementSize(), 8);
}

TEST_F(qxSpecialDoubleListTest, BlendListRecordHoldsItsAttributeButNotTheListEntry)
{
    auto record = qxMake<qxBlendListRecord>();
    EXPECT_EQ(record->_attr, nullptr);
    EXPECT_EQ(record->_fwdPtr, nullptr);
    auto attr = qxMake<Attrs::qxCullFaceAttr>();
    static_cast<Core::qxObjectRefMetaField*>(qxBlendListRecord::k_attr)->set(record, attr);
    static_cast<Core::qxObjectRefMetaField*>(qxBlendListRecord::k_fwdPtr)->set(record, attr);
    // One reference is the local attr, the other the record's _attr. _fwdPtr was given the same
    // object and must add none, otherwise the count would be 3.
    EXPECT_EQ(attr->getRefCount(), 2u);
    EXPECT_FALSE(qxBlendListRecord::k_attr->isPersistent());
    EXPECT_FALSE(qxBlendListRecord::k_fwdPtr->isPersistent());
    auto list = qxMake<qxBlendListRecordList>();
    list->append(record);
    EXPECT_EQ(list->getElementType(), qxBlendListRecord::getClassMeta());
}
