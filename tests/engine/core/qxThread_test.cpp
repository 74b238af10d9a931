/*
 * Runs engine threads against plain functions and checks their results, the calls refused while a
 * thread is active, and the names of the enumerations. The fixture builds each thread with a
 * function and an argument. Worker functions report through that argument and through their return
 * value, which the tests collect with getFunctionResult. Waiting for that result comes before any
 * read of what a worker wrote.
 */
#include "engine/core/qxThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxSemaphore.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class ThreadTest : public qxEngineTest
{
protected:
    qxSmartPointer<qxThread> makeThread(qxThread::Function fn, void* arg)
    {
        qxSmartPointer<qxThread> t;
        // The smart pointer adopts the new instance, so no test releases a thread by hand.
        t.adopt(static_cast<qxThread*>(qxThread::getClassTypeSafe()->createInstance()));
        t->setFunction(fn);
        t->setFunctionArgument(arg);
        return t;
    }
};

struct Range
{
    // The range is half open: from is summed, to is not. The worker fills sum and seenAs, so the
    // test reads them only after waiting for the result.
    long long from, to, sum;
    qxThread* seenAs;
};

void* sumRange(void* arg)
{
    auto* r = static_cast<Range*>(arg);
    r->seenAs = qxThread::getCallingThread();
    long long s = 0;
    for (long long i = r->from; i < r->to; ++i)
        s += i;
    r->sum = s;
    // Only the low 16 bits travel in the returned pointer. For 0 to 99999 the sum is 4999950000,
    // so the pointer carries 11952.
    return reinterpret_cast<void*>(static_cast<intptr_t>(s & 0xFFFF));
}

void* waitOn(void* arg)
{
    // Blocks until the semaphore has a resource, which keeps the thread active for as long as the
    // test needs.
    static_cast<qxSemaphore*>(arg)->obtainResource(true);
    return arg;
}

} // namespace

TEST_F(ThreadTest, WorkOnSeveralThreads)
{
    constexpr int kThreads = 4;
    Range ranges[kThreads];
    qxSmartPointer<qxThread> threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
    {
        ranges[i] = Range{i * 100000LL, (i + 1) * 100000LL, 0, nullptr};
        threads[i] = makeThread(&sumRange, &ranges[i]);
        ASSERT_EQ(threads[i]->activate(), Qon::kSuccess);
    }
    for (int i = 0; i < kThreads; ++i)
    {
        void* result = nullptr;
        ASSERT_EQ(threads[i]->getFunctionResult(true, &result), Qon::kSuccess);
        long long from = ranges[i].from, to = ranges[i].to;
        // Closed form of the half-open sum: for 100000 up to 200000 it is 299999 * 100000 / 2 =
        // 14999950000.
        EXPECT_EQ(ranges[i].sum, (from + to - 1) * (to - from) / 2);
        EXPECT_EQ(reinterpret_cast<intptr_t>(result), ranges[i].sum & 0xFFFF);
        EXPECT_EQ(ranges[i].seenAs, threads[i].get());
        // Still answered after the thread was joined.
        EXPECT_EQ(threads[i]->join(threads[i]), Qon::kSuccess);
        result = nullptr;
        EXPECT_EQ(threads[i]->getFunctionResult(false, &result), Qon::kSuccess);
        EXPECT_EQ(reinterpret_cast<intptr_t>(result), ranges[i].sum & 0xFFFF);
        EXPECT_FALSE(threads[i]->isActive());
    }
    // A thread object runs again after its first run.
    ranges[0].sum = 0;
    // The function and argument from makeThread are still set. Clearing sum first means a stale
    // value from the first run cannot pass.
    ASSERT_EQ(threads[0]->activate(), Qon::kSuccess);
    EXPECT_EQ(threads[0]->getFunctionResult(true, nullptr), Qon::kSuccess);
    EXPECT_EQ(ranges[0].sum, (0 + 99999LL) * 100000 / 2);
}

TEST_F(ThreadTest, ActiveThreadsRefuseChangesAndStop)
{
    qxSmartPointer<qxSemaphore> gate;
    gate.adopt(static_cast<qxSemaphore*>(qxSemaphore::getClassTypeSafe()->createInstance()));
    // With no resource to hand out, waitOn stays blocked, so the refusals below meet a thread that
    // is surely unfinished.
    gate->setInitialResourceCount(0);
    ASSERT_EQ(gate->activate(), Qon::kSuccess);
    auto t = makeThread(&waitOn, gate.get());
    EXPECT_EQ(t->getFunctionResult(false, nullptr), Qon::kFailure);
    EXPECT_GE(t->getStackSize(), 4096u);
    ASSERT_EQ(t->activate(), Qon::kSuccess);
    EXPECT_EQ(t->setFunction(&sumRange), Qon::kFailure);
    EXPECT_EQ(t->createStack(8192), Qon::kFailure);
    EXPECT_EQ(t->getFunctionResult(false, nullptr), Qon::kFailure);
    EXPECT_EQ(t->setPriority(qxThread::kHigh), Qon::kFailure);
    EXPECT_EQ(t->suspend(), Qon::kFailure);
    // Nothing ever releases the gate, so stop itself has to end the wait.
    EXPECT_EQ(t->stop(), Qon::kSuccess);
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(t->join(t), Qon::kSuccess);
    EXPECT_EQ(t->getFunctionResult(false, nullptr), Qon::kSuccess);

    qxThread* main = qxThread::getCallingThread();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->_isMaster);
    EXPECT_EQ(main->deactivate(), Qon::kFailure);
    EXPECT_TRUE(main->isEqual(main));
    EXPECT_FALSE(main->isEqual(t));
    // The count is back to one although the object t still exists.
    EXPECT_EQ(qxThreadManager::_ThreadManager->getThreadCount(), 1);
}

TEST_F(ThreadTest, EnumerationsAreNamed)
{
    qxMetaEnum* priority = qxThread::getPriorityMetaEnum();
    ASSERT_NE(priority, nullptr);
    // A second request returns the same object, so callers may compare the pointers.
    EXPECT_EQ(qxThread::getPriorityMetaEnum(), priority);
    EXPECT_STREQ(priority->getName(), "Priority");
    EXPECT_STREQ(priority->getEnumName(qxThread::kNormal).c_str(), "kNormal");
    EXPECT_STREQ(qxThread::getStopTypeMetaEnum()->getEnumName(1).c_str(), "kDeferred");
    EXPECT_EQ(qxThread::getScopeMetaEnum()->getEnumCount(), 3);
}

} // namespace Qon::Core
