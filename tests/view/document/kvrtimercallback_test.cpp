#include "view/document/kvrtimercallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"

namespace
{

// Counts what the timer does to it; optionally restarts itself from its own fire.
class CountingCallback : public CKvrTimerCallback
{
public:
    void OnTimer() override
    {
        ++fires;
        if (bRestartOnFire)
        {
            bRestartOnFire = false;
            KillTimer();
            SetTimer(100, false);
        }
    }
    void OnTimerStopped() override { ++stops; }
    bool IsRegistered() const { return FindTimerCallback(GetTimerId()) == this; }

    int fires = 0;
    int stops = 0;
    bool bRestartOnFire = false;
};

// Every test runs on a virtual clock with an empty main run loop.
class TimerCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::RunLoop::main().reset(); }
    void TearDown() override { platform::RunLoop::main().reset(); }

    static void Advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    platform::VirtualClockScope m_clock;
};

} // namespace

TEST_F(TimerCallbackTest, OneShotFiresOnceThenStops)
{
    CountingCallback callback;
    EXPECT_EQ(callback.GetTimerId(), 0u);
    callback.SetTimer(1500, false);
    EXPECT_NE(callback.GetTimerId(), 0u);
    EXPECT_TRUE(callback.IsRegistered());

    // 1500 milliseconds are asked of the run loop as 1.5 seconds.
    Advance(1.499);
    EXPECT_EQ(callback.fires, 0);
    Advance(0.001);
    EXPECT_EQ(callback.fires, 1);
    EXPECT_EQ(callback.stops, 1);
    EXPECT_FALSE(callback.IsRegistered());
    EXPECT_NE(callback.GetTimerId(), 0u); // the id is kept

    Advance(10.0);
    EXPECT_EQ(callback.fires, 1);
    EXPECT_EQ(callback.stops, 1);
}

TEST_F(TimerCallbackTest, RepeatingTimerFiresUntilKilled)
{
    CountingCallback callback;
    callback.SetTimer(100, true);
    Advance(0.35);
    EXPECT_EQ(callback.fires, 3);
    EXPECT_EQ(callback.stops, 0);

    // Killed between two fires: it never fires again and is told once.
    callback.KillTimer();
    EXPECT_EQ(callback.stops, 1);
    EXPECT_FALSE(callback.IsRegistered());
    Advance(1.0);
    EXPECT_EQ(callback.fires, 3);
    EXPECT_EQ(callback.stops, 1);
}

TEST_F(TimerCallbackTest, DestroyedCallbackIsNotCalled)
{
    auto callback = std::make_unique<CountingCallback>();
    callback->SetTimer(100, false);
    const UINT id = callback->GetTimerId();
    callback.reset();
    EXPECT_EQ(FindTimerCallback(id), nullptr);
    // The pending fire finds nobody and goes away (ASan sees any use of the freed callback).
    Advance(1.0);
}

TEST_F(TimerCallbackTest, IdsCountUpAndZeroFindsNothing)
{
    CountingCallback unstarted;
    CountingCallback first;
    CountingCallback second;
    // A callback that was never started has id 0, but 0 never finds it.
    first.SetTimer(10, false);
    second.SetTimer(10, false);
    EXPECT_EQ(second.GetTimerId(), first.GetTimerId() + 1);
    EXPECT_EQ(FindTimerCallback(0), nullptr);
    EXPECT_EQ(FindTimerCallback(first.GetTimerId()), &first);
    EXPECT_EQ(StartTimerCaller(nullptr), 0u);

    // Stopping a callback that is not registered only tells it.
    unstarted.KillTimer();
    EXPECT_EQ(unstarted.stops, 1);
    Advance(1.0);
    EXPECT_EQ(first.fires, 1);
    EXPECT_EQ(second.fires, 1);
}

// A one-shot that restarts itself from its own fire keeps the new timer: the caller that fired does
// not stop the callback again under its new id.
TEST_F(TimerCallbackTest, OneShotRestartedFromItsFireRunsAgain)
{
    CountingCallback callback;
    callback.bRestartOnFire = true;
    callback.SetTimer(100, false);
    const UINT firstId = callback.GetTimerId();
    Advance(0.1);
    EXPECT_EQ(callback.fires, 1);
    EXPECT_EQ(callback.stops, 1); // from its own KillTimer
    EXPECT_NE(callback.GetTimerId(), firstId);
    EXPECT_TRUE(callback.IsRegistered());
    Advance(0.1);
    EXPECT_EQ(callback.fires, 2);
    EXPECT_EQ(callback.stops, 2);
    EXPECT_FALSE(callback.IsRegistered());
}

// Restarted without being stopped first, a callback is still held once: one stop ends it, and once
// destroyed it is found by neither id.
TEST_F(TimerCallbackTest, RestartWithoutKillHoldsTheCallbackOnce)
{
    auto callback = std::make_unique<CountingCallback>();
    callback->SetTimer(100, true);
    const UINT firstId = callback->GetTimerId();
    callback->SetTimer(100, true);
    EXPECT_EQ(FindTimerCallback(firstId), nullptr);
    callback->KillTimer();
    EXPECT_FALSE(callback->IsRegistered());
    Advance(1.0);
    EXPECT_EQ(callback->fires, 0);

    callback->SetTimer(100, false);
    callback->SetTimer(200, false);
    const UINT lastId = callback->GetTimerId();
    callback.reset();
    EXPECT_EQ(FindTimerCallback(lastId), nullptr);
    Advance(1.0);
}

// Each row: a timer's delays as its callback sets them from OnTimer, and the times it fires at.
TEST_F(TimerCallbackTest, FiresFollowTheDelayReadAfterEachFire)
{
    class Stepping : public CKvrTimerCallback
    {
    public:
        void OnTimer() override
        {
            times.push_back(platform::monotonicTime() - start);
            if (next < delays.size())
                m_delay = delays[next++];
            else
                m_bRepeat = false;
        }
        double start = platform::monotonicTime();
        std::vector<UINT> delays;
        size_t next = 0;
        std::vector<double> times;
    };
    struct Case
    {
        UINT first;
        std::vector<UINT> later;
        std::vector<double> times;
    };
    const Case cases[] = {
        {500, {}, {0.5}},
        {100, {300, 50}, {0.1, 0.4, 0.45}},
        {0, {0}, {0.0, 0.0}}, // due at the next pass of the loop
    };
    for (const Case& c : cases)
    {
        Stepping callback;
        callback.delays = c.later;
        callback.SetTimer(c.first, true);
        Advance(2.0);
        ASSERT_EQ(callback.times.size(), c.times.size()) << c.first;
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR(callback.times[i], c.times[i], 1e-9) << c.first << " fire " << i;
        EXPECT_EQ(FindTimerCallback(callback.GetTimerId()), nullptr);
    }
}

// The run loop delivers timers in its default mode only: a modal panel's loop holds them back.
TEST_F(TimerCallbackTest, TimersWaitOutOtherRunLoopModes)
{
    CountingCallback callback;
    callback.SetTimer(100, false);
    platform::RunLoop::main().advance(1.0, platform::kModalPanelRunLoopMode);
    EXPECT_EQ(callback.fires, 0);
    Advance(0.0);
    EXPECT_EQ(callback.fires, 1);
}
