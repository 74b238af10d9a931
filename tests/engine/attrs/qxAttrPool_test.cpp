#include <gtest/gtest.h>

#include "engine/attrs/qxAttrPool.h"
#include "engine/core/qxMetaObject.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

namespace
{

qxSmartPointer<qxAttr> makeAttr(short unit, int value)
{
    qxSmartPointer<qxTestUnitAttr> attr;
    attr.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    attr->setUnitID(unit);
    attr->_value = value;
    return qxSmartPointer<qxAttr>(attr.get());
}

} // namespace

class qxAttrPoolTest : public qxAttrsEngineTest
{
protected:
    void SetUp() override
    {
        qxAttrsEngineTest::SetUp();
        pool.adopt(qxAttrPool::_instantiateFromPool(nullptr));
        ASSERT_TRUE(pool);
    }
    void TearDown() override
    {
        pool = nullptr;
        qxAttrsEngineTest::TearDown();
    }
    int sharedCount()
    {
        int n = 0;
        for (int i = 0; i < pool->_attributeList->getCount(); ++i)
            n += pool->_attributeList->get(i)->getCount();
        return n;
    }

    qxSmartPointer<qxAttrPool> pool;
};

TEST_F(qxAttrPoolTest, AlikeRequestsShareOneCopyOwnedByThePool)
{
    qxSmartPointer<qxAttr> first = makeAttr(0, 5);
    qxSmartPointer<qxAttr> second = makeAttr(0, 5);
    qxSmartPointer<qxAttr> a = pool->getSharedAttr(first);
    qxSmartPointer<qxAttr> b = pool->getSharedAttr(second);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), first.get());
    EXPECT_NE(a.get(), second.get());
    EXPECT_TRUE(a->isAlikeShallow(first));
    EXPECT_EQ(pool->_metaList->getCount(), 1);
    EXPECT_EQ(sharedCount(), 1);

    // Unlike values and unlike units are different objects.
    qxSmartPointer<qxAttr> c = pool->getSharedAttr(makeAttr(0, 6));
    qxSmartPointer<qxAttr> d = pool->getSharedAttr(makeAttr(1, 5));
    EXPECT_NE(c.get(), a.get());
    EXPECT_NE(d.get(), a.get());
    EXPECT_NE(d.get(), c.get());
    EXPECT_EQ(pool->_metaList->getCount(), 1);
    EXPECT_EQ(sharedCount(), 3);
}

TEST_F(qxAttrPoolTest, NullGivesNull)
{
    EXPECT_FALSE(pool->getSharedAttr(qxSmartPointer<qxAttr>()));
    EXPECT_EQ(pool->_metaList->getCount(), 0);
}

TEST_F(qxAttrPoolTest, NonSharableClassesAreReturnedAsGivenAndNotStored)
{
    Core::qxMetaObject* meta = qxTestUnitAttr::getClassTypeSafe();
    int before = pool->_nonSharableMetaList->getCount();
    pool->addNonSharableType(meta);
    pool->addNonSharableType(meta);
    EXPECT_EQ(pool->_nonSharableMetaList->getCount(), before + 1);
    qxSmartPointer<qxAttr> attr = makeAttr(0, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pool->getSharedAttr(attr).get(), attr.get());
    EXPECT_EQ(pool->_metaList->getCount(), 0);
    EXPECT_EQ(pool->_attributeList->getCount(), 0);
}

TEST_F(qxAttrPoolTest, ResetForgetsSharedAttributesButKeepsNonSharableClasses)
{
    qxSmartPointer<qxAttr> attr = makeAttr(0, 3);
    qxSmartPointer<qxAttr> before = pool->getSharedAttr(attr);
    int nonSharable = pool->_nonSharableMetaList->getCount();
    pool->reset();
    EXPECT_EQ(pool->_metaList->getCount(), 0);
    EXPECT_EQ(pool->_attributeList->getCount(), 0);
    EXPECT_EQ(pool->_metaList->getCapacity(), 0);
    EXPECT_EQ(pool->_nonSharableMetaList->getCount(), nonSharable);
    qxSmartPointer<qxAttr> after = pool->getSharedAttr(attr);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(sharedCount(), 1);
}

TEST_F(qxAttrPoolTest, StaticPoolIsCreatedOnceAndForgottenByTheClassDestructor)
{
    qxAttrPool* first = qxAttrPool::getStaticAttrPool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qxAttrPool::getStaticAttrPool(), first);
    qxAttrPool::userUnregister();
    qxAttrPool* second = qxAttrPool::getStaticAttrPool();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->_metaList->getCount(), 0);
    qxAttrPool::_classDestructor();
    qxAttrPool::_classDestructor();
}

} // namespace Qon::Attrs
