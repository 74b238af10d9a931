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
