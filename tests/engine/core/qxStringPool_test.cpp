/*
 * Checks that a string pool object interns texts apart from the default pool and drops each text
 * with its last handle.
 */
#include "engine/core/qxStringPool.h"

#include <gtest/gtest.h>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

TEST_F(qxEngineTest, StringPoolObjectsKeepTheirOwnTexts)
{
    qxSmartPointer<qxStringPool> pool;
    pool.adopt(qxStringPool::_instantiateFromPool(nullptr));
    EXPECT_EQ(pool->_containerSize, 16384u);
    EXPECT_EQ(pool->_initialCapacity, 1024u);
    pool->setStringPoolParameters(2, 8);
    // Activation fails with these parameters, but the pool can be configured again and then
    // activated.
    EXPECT_EQ(pool->activate(), Qon::kFailure);
    pool->setStringPoolParameters(1024, 8);
    ASSERT_EQ(pool->activate(), Qon::kSuccess);
    {
        qxStringRef own, again, shared("text");
        own.set("text", pool);
        again.set("text", pool);
        EXPECT_EQ(own.c_str(), again.c_str());
        // The handle built without a pool refers to a different copy of the same text.
        EXPECT_NE(own.c_str(), shared.c_str());
        EXPECT_EQ(own.getRefCount(), 2);
        EXPECT_EQ(pool->getInternalPool()->getCount(), 1);
        again.set(nullptr, pool);
        EXPECT_EQ(again.c_str(), nullptr);
        EXPECT_EQ(own.getRefCount(), 1);
    }
    EXPECT_EQ(pool->getInternalPool()->getCount(), 0);
}

} // namespace Qon::Core
