#include <gtest/gtest.h>

#include "engine/attrs/qxAttrPool.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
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
    EXPECT_GE(pool->_nonSharableMetaList->find(qxTextureAttr::getClassTypeSafe()), 0);
    qxSmartPointer<qxAttr> after = pool->getSharedAttr(attr);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(sharedCount(), 1);
}

TEST_F(qxAttrPoolTest, TexturesBindingsLightsAndLightStatesAreNeverShared)
{
    Core::qxMetaObject* nonSharable[] = {qxTextureBindAttr::getClassTypeSafe(),
                                         qxTextureAttr::getClassTypeSafe(), qxLightAttr::getClassTypeSafe(),
                                         qxLightStateAttr::getClassTypeSafe()};
    ASSERT_EQ(pool->_nonSharableMetaList->getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool->_nonSharableMetaList->get(i), nonSharable[i]);
    qxSmartPointer<qxTextureAttr> texture;
    texture.adopt(qxTextureAttr::_instantiateFromPool(nullptr));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(texture.get())).get(), texture.get());

    qxSmartPointer<qxLightAttr> a, b;
    a.adopt(qxLightAttr::_instantiateFromPool(nullptr));
    b.adopt(qxLightAttr::_instantiateFromPool(nullptr));
    ASSERT_TRUE(a->isAlikeShallow(b));
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(a.get())).get(), a.get());
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(b.get())).get(), b.get());
    qxSmartPointer<qxLightStateAttr> state;
    state.adopt(qxLightStateAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(pool->getSharedAttr(qxSmartPointer<qxAttr>(state.get())).get(), state.get());
    EXPECT_EQ(pool->_metaList->getCount(), 0);
}

TEST_F(qxAttrPoolTest, ClassesStaySortedWithParallelLists)
{
    Core::qxMetaObject* classes[] = {
        qxDepthStateAttr::getClassTypeSafe(), qxColorMaskAttr::getClassTypeSafe(),
        qxDepthFunctionAttr::getClassTypeSafe(), qxTestUnitAttr::getClassTypeSafe()};
    for (int round = 0; round < 2; ++round)
        for (Core::qxMetaObject* meta : classes)
        {
            qxSmartPointer<qxAttr> attr;
            attr.adopt(static_cast<qxAttr*>(meta->createInstance()));
            if (round == 1 && meta == classes[0])
                static_cast<qxDepthStateAttr*>(attr.get())->setState(false);
            pool->getSharedAttr(attr);
        }
    ASSERT_EQ(pool->_metaList->getCount(), 4);
    ASSERT_EQ(pool->_attributeList->getCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            EXPECT_LT((uintptr_t)pool->_metaList->get(i - 1), (uintptr_t)pool->_metaList->get(i));
        }
        qxAttrList* list = pool->_attributeList->get(i);
        EXPECT_EQ(list->getCount(), pool->_metaList->get(i) == classes[0] ? 2 : 1);
        for (int k = 0; k < list->getCount(); ++k)
            EXPECT_TRUE(list->get(k)->isOfExactType(pool->_metaList->get(i)));
    }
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
