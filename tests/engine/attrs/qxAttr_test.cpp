/*
 * Checks what the attribute base classes promise to every attribute: no instances of the abstract
 * ones, field order and defaults, likeness, casts, and how the list classes treat their elements.
 * qxTestUnitAttr from the helpers stands in as the concrete attribute, since qxAttr and
 * qxVisualAttribute cannot be instantiated. The fixture starts an engine before each test and
 * releases it afterwards, so objects come from the pool inside the test body and are adopted by
 * smart pointers that end with it. No graphics context is involved.
 */
#include <gtest/gtest.h>

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using qxAttrTest = qxAttrsEngineTest;

TEST_F(qxAttrTest, AbstractClassesGiveNoInstance)
{
    EXPECT_EQ(qxAttr::_instantiateFromPool(nullptr), nullptr);
    EXPECT_EQ(qxVisualAttribute::_instantiateFromPool(nullptr), nullptr);
    EXPECT_EQ(qxAttrDefaultManager::_instantiateFromPool(nullptr), nullptr);
    // The same rule is checked through the meta objects, because createInstance is a second way to
    // make an object by class.
    for (Core::qxMetaObject* meta : {qxAttr::getClassTypeSafe(), qxVisualAttribute::getClassTypeSafe()})
    {
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->createInstance(), nullptr) << meta->getName();
    }
    EXPECT_EQ(qxVisualAttribute::getClassTypeSafe()->getParent(), qxAttr::getClassTypeSafe());
}

TEST_F(qxAttrTest, ApplyModeIsTheFirstOwnFieldAndDefaultsToOne)
{
    qxSmartPointer<qxTestUnitAttr> attr;
    attr.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->_applyMode, 1);
    EXPECT_EQ(attr->_value, 7);
    Core::qxMetaObject* meta = qxAttr::getClassTypeSafe();
    ASSERT_NE(qxAttr::k_applyMode, nullptr);
    EXPECT_EQ(meta->getMetaField("_applyMode"), qxAttr::k_applyMode);
    Core::qxMetaObject* derived = qxTestUnitAttr::getClassTypeSafe();
    int count = derived->getMetaFieldCount();
    ASSERT_GE(count, 3);
    // Inherited fields come first and the two fields of the test class follow, so the last three
    // are _applyMode, _unitID, _value. With a count of 5 these are the indices 2, 3 and 4. A field
    // added to qxVisualAttribute, or after _applyMode in qxAttr, would shift them.
    EXPECT_STREQ(derived->getIndexedMetaField(count - 3)->getFieldName(), "_applyMode");
    EXPECT_STREQ(derived->getIndexedMetaField(count - 1)->getFieldName(), "_value");
}

TEST_F(qxAttrTest, UnitIsSignExtendedAndTakesPartInLikeness)
{
    qxSmartPointer<qxTestUnitAttr> a, b;
    a.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    b.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    EXPECT_TRUE(a->isAlikeShallow(b));
    // A negative unit shows whether the sign survives: the 16 bits of -2 read as unsigned would
    // give 65534.
    a->setUnitID(-2);
    EXPECT_EQ(a->getUnitID(), -2);
    EXPECT_FALSE(a->isAlikeShallow(b));
    b->setUnitID(-2);
    EXPECT_TRUE(a->isAlikeShallow(b));
}

TEST_F(qxAttrTest, DynamicCastAcceptsAttributesOnly)
{
    qxSmartPointer<qxTestUnitAttr> attr;
    attr.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    qxSmartPointer<qxAttrList> list;
    list.adopt(qxAttrList::_instantiateFromPool(nullptr));
    // The smart pointer is compared with the raw pointer it holds, so a successful cast must
    // return the same object and not merely something non-null.
    EXPECT_EQ(qxAttr::dynamicCast(attr), attr.get());
    EXPECT_EQ(qxVisualAttribute::dynamicCast(attr), attr.get());
    EXPECT_EQ(qxAttr::dynamicCast(list), nullptr);
    EXPECT_EQ(qxAttr::dynamicCast(nullptr), nullptr);
}

TEST_F(qxAttrTest, ListsNameTheirElementClassAndCountReferencesAsDeclared)
{
    qxSmartPointer<qxAttrList> counted;
    counted.adopt(qxAttrList::_instantiateFromPool(nullptr));
    qxSmartPointer<qxNonRefCountedAttrList> plain;
    plain.adopt(qxNonRefCountedAttrList::_instantiateFromPool(nullptr));
    qxSmartPointer<qxAttrListList> lists;
    lists.adopt(qxAttrListList::_instantiateFromPool(nullptr));
    ASSERT_TRUE(counted && plain && lists);
    EXPECT_EQ(counted->getElementType(), qxAttr::getClassTypeSafe());
    EXPECT_EQ(plain->getElementType(), qxAttr::getClassTypeSafe());
    EXPECT_EQ(lists->getElementType(), qxAttrList::getClassTypeSafe());
    EXPECT_EQ(counted->getElementSize(), (int)sizeof(void*));
    EXPECT_EQ(qxAttrList::getClassTypeSafe()->getParent(), Core::qxObjectList::getClassTypeSafe());
    EXPECT_EQ(qxNonRefCountedAttrList::getClassTypeSafe()->getParent(),
              Core::qxNonRefCountedObjectList::getClassTypeSafe());

    qxSmartPointer<qxTestUnitAttr> attr;
    attr.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    // The count is taken as a baseline instead of being assumed to be 1, so the checks below test
    // only the change each list makes.
    unsigned int before = attr->getRefCount();
    counted->append(attr);
    EXPECT_EQ(attr->getRefCount(), before + 1);
    plain->append(attr.get());
    // The plain list adds no reference, so the count stays where the counted list left it. Whoever
    // uses such a list must keep its elements alive by other means.
    EXPECT_EQ(attr->getRefCount(), before + 1);
    counted->removeAll();
    EXPECT_EQ(attr->getRefCount(), before);
}

TEST_F(qxAttrTest, AlignedVectorListIsAVectorListOfItsOwnClass)
{
    qxSmartPointer<qxVec3fAlignedList> list;
    list.adopt(qxVec3fAlignedList::_instantiateFromPool(nullptr));
    ASSERT_TRUE(list);
    EXPECT_EQ(qxVec3fAlignedList::getClassTypeSafe()->getParent(), Math::qxVec3fList::getClassTypeSafe());
    // Three floats of 4 bytes each make 12, so the aligned list keeps its elements packed without
    // padding.
    EXPECT_EQ(list->getElementSize(), 12);
    list->append(Math::qxVec3f(1, 2, 3));
    EXPECT_EQ(list->get(0), Math::qxVec3f(1, 2, 3));
    // Registering again changes nothing.
    qxVec3fAlignedList::dazRegister();
    EXPECT_EQ(qxVec3fAlignedList::getClassTypeSafe(), list->getMeta());
}

TEST_F(qxAttrTest, ClassesWithoutUnitsReportUnitZeroOfOne)
{
    // The test attribute has units; its base operations are those of every class without them.
    qxSmartPointer<qxTestUnitAttr> attr;
    attr.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    qxAttr* base = attr;
    // The qualified name switches off virtual dispatch. A plain base->getUnitID() would run the
    // override of the test class and return _unitID.
    EXPECT_EQ(base->qxAttr::getUnitID(), 0);
    base->qxAttr::setUnitID(5);
    // The base setter drops the 5 it was given, and the field of the derived class keeps its 0.
    EXPECT_EQ(attr->_unitID, 0);
    EXPECT_EQ(base->qxAttr::getUnitCount(nullptr), 1);
}

} // namespace Qon::Attrs
