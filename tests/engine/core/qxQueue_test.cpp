/*
 * Tests a queue of raw pointers, first from one thread with growth, order and capacity limits,
 * then with two service threads that drain it. Items are small integers cast to pointers, so
 * nothing is allocated or freed for them. The service function reports back through two global
 * atomic counters, which the second test resets, waits on and then checks before it removes the
 * threads.
 */
#include "engine/core/qxQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class QueueTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        queue.adopt(static_cast<qxQueue*>(qxQueue::getClassTypeSafe()->createInstance()));
        ASSERT_NE(queue, nullptr);
    }
    void TearDown() override
    {
        // Released here and not in the fixture's destructor, which would run after the base
        // TearDown.
        queue = nullptr;
        qxEngineTest::TearDown();
    }
    static void* item(intptr_t i) { return reinterpret_cast<void*>(i); }
    qxSmartPointer<qxQueue> queue;
};

std::atomic<long long> served{0};
std::atomic<int> servedCount{0};

qxResult serve(void* item)
{
    // The sum goes first: once servedCount reads 500, every item is already in the sum.
    served += reinterpret_cast<intptr_t>(item);
    ++servedCount;
    return Qon::kSuccess;
}

} // namespace

TEST_F(QueueTest, GrowsToItsMaximumAndKeepsTheOrder)
{
    EXPECT_STREQ(queue->getMeta()->getName(), "qxStandardQueue");
    // Inserting fails until the queue has been activated.
    EXPECT_EQ(queue->insert(item(1), false), Qon::kFailure);
    ASSERT_EQ(queue->setMaxCapacity(8), Qon::kSuccess);
    ASSERT_EQ(queue->activate(), Qon::kSuccess);
    void* out = nullptr;
    EXPECT_EQ(queue->remove(&out, false), Qon::kFailure);
    // Wrap the ring before it grows, so that growth has to unroll it.
    for (intptr_t i = 100; i < 103; ++i)
        ASSERT_EQ(queue->insert(item(i), false), Qon::kSuccess);
    for (intptr_t i = 100; i < 103; ++i)
    {
        ASSERT_EQ(queue->remove(&out, false), Qon::kSuccess);
        EXPECT_EQ(out, item(i));
    }
    // The capacity stays at 4 through item 4 and doubles to 8 for item 5. Item 9 finds the maximum
    // reached and is refused.
    for (intptr_t i = 1; i <= 8; ++i)
    {
        ASSERT_EQ(queue->insert(item(i), false), Qon::kSuccess) << i;
        EXPECT_EQ(queue->getCapacity(), i <= 4 ? 4u : 8u) << i;
    }
    EXPECT_TRUE(queue->isFull());
    EXPECT_EQ(queue->insert(item(9), false), Qon::kFailure);
    EXPECT_EQ(queue->getCount(), 8u);
    for (intptr_t i = 1; i <= 5; ++i)
    {
        ASSERT_EQ(queue->remove(&out, false), Qon::kSuccess);
        EXPECT_EQ(out, item(i));
    }
    // Items 6, 7 and 8 are still queued: 2 is too small for them, 16 exceeds the maximum of 8, and
    // 3 fits exactly.
    EXPECT_EQ(queue->setCapacity(2), Qon::kFailure);
    EXPECT_EQ(queue->setCapacity(16), Qon::kFailure);
    ASSERT_EQ(queue->setCapacity(3), Qon::kSuccess);
    EXPECT_EQ(queue->setMaxCapacity(2), Qon::kFailure);
    for (intptr_t i = 6; i <= 8; ++i)
    {
        ASSERT_EQ(queue->remove(&out, false), Qon::kSuccess);
        EXPECT_EQ(out, item(i));
    }
    EXPECT_EQ(queue->getCount(), 0u);
}

TEST_F(QueueTest, ServiceThreadsTakeEveryItem)
{
    served = 0;
    servedCount = 0;
    ASSERT_EQ(queue->activate(), Qon::kSuccess);
    ASSERT_NE(queue->addServiceFunction(&serve, 65536), nullptr);
    ASSERT_NE(queue->addServiceFunction(&serve, 65536), nullptr);
    EXPECT_EQ(queue->getServiceFunctionCount(), 2);
    long long expected = 0;
    for (intptr_t i = 1; i <= 500; ++i)
    {
        ASSERT_EQ(queue->insert(item(i), true), Qon::kSuccess);
        expected += i;
    }
    // The deadline turns a lost item into a failed check instead of an endless wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (servedCount < 500 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(servedCount.load(), 500);
    EXPECT_EQ(served.load(), expected);
    queue->removeAllServiceFunctions();
    EXPECT_EQ(queue->getServiceFunctionCount(), 0);
    // With the service threads gone, the manager still counts one thread.
    EXPECT_EQ(qxThreadManager::_ThreadManager->getThreadCount(), 1);
}

} // namespace Qon::Core
