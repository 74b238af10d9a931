#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/platform/runloop_order_helpers.h"

namespace
{

class RunLoopOrder : public ::testing::TestWithParam<bool>
{
};

TEST_P(RunLoopOrder, WorkFiresInTheTablesOrder)
{
    for (const runloop_order::OrderCase& c : runloop_order::orderCases())
        EXPECT_EQ(runloop_order::runOrderCase(c, GetParam()), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Clocks, RunLoopOrder, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Virtual" : "Real"; });

// On the real clock, work a case schedules "at the same time" is due at the same instant, however long
// the thread takes between the calls: the idle work the first timer queues still waits for the second.
TEST(RunLoopOrderOnTheRealClock, WorkScheduledTogetherIsDueTogetherHoweverSlowlyItWasScheduled)
{
    const runloop_order::OrderCase slow = {
        "two timers scheduled a long moment apart",
        [](platform::RunLoop& loop, runloop_order::Log& log, double unit)
        {
            loop.performAfterDelay(2 * unit,
                                   [&loop, &log]
                                   {
                                       log.push_back("first");
                                       loop.performWhenIdle([&log] { log.push_back("its idle work"); });
                                   });
            // Half a unit, as a busy machine may take between two calls.
            ::usleep(static_cast<useconds_t>(unit * 0.5e6));
            loop.performAfterDelay(2 * unit, [&log] { log.push_back("second"); });
        },
        platform::kDefaultRunLoopMode,
        5,
        {"first", "second", "its idle work"}};
    EXPECT_EQ(runloop_order::runOrderCase(slow, false), slow.expected);
}

// A waiter that counts its calls and reports a descriptor the test made ready.
class CountingWaiter : public platform::RunLoopWaiter
{
public:
    bool wait(double timeout, std::vector<Watch>& watches) override
    {
        ++waits;
        lastTimeout = timeout;
        for (Watch& w : watches)
            w.revents = w.events;
        return false;
    }
    bool deliverPending() override
    {
        ++delivers;
        return false;
    }
    int waits = 0;
    int delivers = 0;
    double lastTimeout = 0.0;
};

TEST(RunLoopWaiter, WaitsThroughTheWaiterAndDeliversOnEveryPass)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    CountingWaiter waiter;
    loop.setWaiter(&waiter);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int seen = 0;
    // Nothing was written: only the waiter can report the descriptor ready.
    loop.addFileDescriptor(fds[0], POLLIN, [&seen](short) { ++seen; });
    loop.runOnce(platform::kDefaultRunLoopMode, 0.25);
    loop.setWaiter(nullptr);
    loop.reset();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_GE(waiter.delivers, 1);
    EXPECT_EQ(waiter.waits, 1);
    EXPECT_DOUBLE_EQ(waiter.lastTimeout, 0.25);
    // The watched descriptor the waiter reported ready reached its handler.
    EXPECT_GE(seen, 1);
}

} // namespace
