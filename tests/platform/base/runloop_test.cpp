/*
 * Drives the main run loop through timers, idle work, modes and watched descriptors, and checks
 * what fires, when and in what order. The fixture's tests run on a virtual clock, so whole seconds
 * pass without waiting and logged times can be compared exactly; the last test uses the real
 * clock. RunLoop::main() is shared by all of them, so each test resets it before and after. Most
 * actions come from Note, which writes to the log that the test then compares.
 */
#include "platform/base/runloop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"

namespace
{

using platform::RunLoop;

class RunLoopTest : public ::testing::Test
{
protected:
    // The members are built before SetUp and destroyed after TearDown, so both resets run while
    // the clock scope exists.
    void SetUp() override { m_loop.reset(); }
    void TearDown() override { m_loop.reset(); }

    // Records what fired, with the clock's monotonic time.
    std::function<void()> Note(const std::string& what)
    {
        return [this, what] { m_log.push_back(what + "@" + std::to_string(platform::monotonicTime())); };
    }

    RunLoop& m_loop = RunLoop::main();
    platform::VirtualClockScope m_clock;
    std::vector<std::string> m_log;
};

TEST_F(RunLoopTest, TimersFireAtTheirOwnTimesInDueOrder)
{
    m_loop.performAfterDelay(2.0, Note("b"));
    m_loop.performAfterDelay(1.0, Note("a"));
    m_loop.performAfterDelay(2.0, Note("c")); // same time as b: scheduled later, fires later
    RunLoop::Id repeating = m_loop.addTimer(0.75, 0.75, Note("r"));
    // Running until idle does not move the virtual clock: the time is still 0 and the earliest
    // timer is due at 0.75.
    m_loop.runUntilIdle();
    EXPECT_TRUE(m_log.empty());
    m_loop.advance(2.0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"r@0.750000", "a@1.000000", "r@1.500000", "b@2.000000",
                                               "c@2.000000"}));
    // Fired at 0.75 and 1.5; the next step, 2.25, lies past the 2.0 reached so far.
    EXPECT_DOUBLE_EQ(m_loop.fireDate(repeating), 2.25);
    EXPECT_TRUE(m_loop.cancelTimer(repeating));
    // A timer that is already gone cannot be cancelled again, and its fire date reads as negative.
    EXPECT_FALSE(m_loop.cancelTimer(repeating));
    EXPECT_LT(m_loop.fireDate(repeating), 0.0);
}

TEST_F(RunLoopTest, ARepeatingTimerThatFellBehindFiresOnce)
{
    m_loop.addTimer(1.0, 1.0, Note("r"));
    // Moving the clock directly fires nothing by itself, unlike advance on the loop. The firings
    // due at 1, 2 and 3 become a single one, logged at 3.5.
    m_clock.clock().advance(3.5); // the loop did not run meanwhile
    m_loop.runUntilIdle();
    EXPECT_EQ(m_log, (std::vector<std::string>{"r@3.500000"}));
}

TEST_F(RunLoopTest, ActionsMayCancelAndScheduleTimers)
{
    // Both ids are declared first because the actions capture them by reference and read them only
    // on firing, when they have been assigned.
    RunLoop::Id second = 0;
    RunLoop::Id self = 0;
    m_loop.performAfterDelay(1.0,
                             [&]
                             {
                                 m_log.push_back("first");
                                 // Both timers are due at 1.0, but this one was scheduled earlier,
                                 // so it runs first and removes the other before its turn.
                                 m_loop.cancelTimer(second);
                                 // Work added with no delay from inside an action still fires
                                 // within the same advance, at the same 1.0.
                                 m_loop.performAfterDelay(0.0, Note("follow-up"));
                             });
    second = m_loop.performAfterDelay(1.0, Note("second"));
    self = m_loop.addTimer(0.5, 0.5,
                           [&]
                           {
                               m_log.push_back("self");
                               // Cancelling itself from its own action ends the repetition;
                               // otherwise "self" would be logged again at 1.0, 1.5 and so on.
                               m_loop.cancelTimer(self);
                           });
    m_loop.advance(5.0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"self", "first", "follow-up@1.000000"}));
    EXPECT_FALSE(m_loop.isTimerValid(self));
}

TEST_F(RunLoopTest, ModesChooseWhatMayFire)
{
    m_loop.performAfterDelay(0.0, Note("default"));
    m_loop.performAfterDelay(0.0, Note("modal"), platform::kModalPanelRunLoopMode);
    m_loop.performAfterDelay(0.0, Note("common"), platform::kCommonRunLoopModes);
    unsigned seen = 0;
    // The mode is read from inside an action because it is set only while the loop runs;
    // afterwards it is 0 again.
    m_loop.performWhenIdle([&] { seen = m_loop.currentMode(); }, platform::kModalPanelRunLoopMode);
    m_loop.runUntilIdle(platform::kModalPanelRunLoopMode);
    EXPECT_EQ(m_log, (std::vector<std::string>{"modal@0.000000", "common@0.000000"}));
    EXPECT_EQ(seen, unsigned(platform::kModalPanelRunLoopMode));
    EXPECT_EQ(m_loop.currentMode(), 0u);
    // The default timer was held back during the modal run, not dropped, so a run in the default
    // mode still fires it.
    m_loop.runUntilIdle();
    EXPECT_EQ(m_log.back(), "default@0.000000");
}

TEST_F(RunLoopTest, IdleWorkWaitsForTimersAndCoalescesByKey)
{
    RunLoop::Id first = m_loop.performWhenIdle(Note("idle1"), platform::kDefaultRunLoopMode, "layout");
    // A second request with a pending key returns the first id and keeps the first action, so
    // "idle1 again" never reaches the log.
    EXPECT_EQ(m_loop.performWhenIdle(Note("idle1 again"), platform::kDefaultRunLoopMode, "layout"), first);
    m_loop.performWhenIdle(Note("idle2"));
    RunLoop::Id dropped = m_loop.performWhenIdle(Note("dropped"));
    m_loop.performAfterDelay(0.0, Note("timer"));
    // Counts idle1, idle2 and dropped; the coalesced request adds nothing and the timer is not
    // idle work.
    EXPECT_EQ(m_loop.idleCount(), 3);
    EXPECT_TRUE(m_loop.cancelIdle(dropped));
    EXPECT_EQ(m_loop.cancelIdle(std::string("nothing")), 0);
    m_loop.runUntilIdle();
    EXPECT_EQ(m_log, (std::vector<std::string>{"timer@0.000000", "idle1@0.000000", "idle2@0.000000"}));
}

TEST_F(RunLoopTest, DescriptorsReportTheirEvents)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    RunLoop::Id source =
        m_loop.addFileDescriptor(fds[0], POLLIN,
                                 [&](short revents)
                                 {
                                     char buffer[16];
                                     if (revents & POLLIN)
                                     {
                                         ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                                         // A failed read returns -1, which must not turn into a
                                         // huge size_t, so it appends nothing.
                                         received.append(buffer, n > 0 ? static_cast<size_t>(n) : 0);
                                     }
                                 });
    m_loop.runUntilIdle();
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(::write(fds[1], "ping", 4), 4);
    m_loop.runUntilIdle();
    EXPECT_EQ(received, "ping");
    // After removal the handler stays silent although "more" is waiting in the pipe.
    EXPECT_TRUE(m_loop.removeFileDescriptor(source));
    ASSERT_EQ(::write(fds[1], "more", 4), 4);
    m_loop.runUntilIdle();
    EXPECT_EQ(received, "ping");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(RunLoopTest, RunEndsAtStopAndRunUntilAtItsDate)
{
    // With a virtual clock, run moves from one due time to the next: the tick at 1.0, then the
    // stop at 3.0.
    m_loop.performAfterDelay(3.0, [&] { m_loop.stop(); });
    m_loop.performAfterDelay(1.0, Note("tick"));
    m_loop.run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"tick@1.000000"}));
    EXPECT_DOUBLE_EQ(platform::monotonicTime(), 3.0);

    m_loop.performAfterDelay(10.0, Note("late"));
    // The limit is a point in time, not a length: the clock goes from 3.0 to 5.0, and "late", due
    // at 13.0, does not fire.
    m_loop.runUntil(platform::kDefaultRunLoopMode, 5.0);
    EXPECT_DOUBLE_EQ(platform::monotonicTime(), 5.0);
    EXPECT_EQ(m_log.size(), 1u);
}

TEST(RunLoopSystemClockTest, WaitsForTheNextTimerOnTheRealClock)
{
    RunLoop& loop = RunLoop::main();
    loop.reset();
    bool bFired = false;
    // Read before scheduling, so the measured span cannot be shorter than the delay. Only a lower
    // bound is checked, as a busy machine may fire the timer late.
    const double start = platform::monotonicTime();
    loop.performAfterDelay(0.02, [&] { bFired = true; });
    loop.advance(0.05);
    EXPECT_TRUE(bFired);
    EXPECT_GE(platform::monotonicTime() - start, 0.02);
    loop.reset();
}

} // namespace
