#include "runloop_order_helpers.h"

#include <memory>

#include "platform/base/clock.h"

namespace runloop_order
{

using platform::kCommonRunLoopModes;
using platform::kDefaultRunLoopMode;
using platform::kEventTrackingRunLoopMode;
using platform::kModalPanelRunLoopMode;
using platform::RunLoop;

namespace
{

std::function<void()> note(Log& log, const std::string& what)
{
    return [&log, what] { log.push_back(what); };
}

} // namespace

const std::vector<OrderCase>& orderCases()
{
    static const std::vector<OrderCase> cases = {
        {"timers fire by due time, equal times in the order scheduled",
         [](RunLoop& loop, Log& log)
         {
             loop.performAfterDelay(0.04, note(log, "late"));
             loop.performAfterDelay(0.02, note(log, "early"));
             loop.addTimer(0.04, 0.0, note(log, "late too"));
         },
         kDefaultRunLoopMode,
         0.08,
         {"early", "late", "late too"}},
        {"a repeating timer fires at each interval",
         [](RunLoop& loop, Log& log) { loop.addTimer(0.01, 0.03, note(log, "tick")); },
         kDefaultRunLoopMode,
         0.085,
         {"tick", "tick", "tick"}},
        {"idle work runs before a later timer and after one due now",
         [](RunLoop& loop, Log& log)
         {
             loop.performAfterDelay(0.03, note(log, "later"));
             loop.performWhenIdle(note(log, "idle"));
             loop.performAfterDelay(0.0, note(log, "now"));
         },
         kDefaultRunLoopMode,
         0.06,
         {"now", "idle", "later"}},
        {"idle work a timer queues runs after the timers due with it",
         [](RunLoop& loop, Log& log)
         {
             loop.performAfterDelay(0.02,
                                    [&loop, &log]
                                    {
                                        log.push_back("first");
                                        loop.performWhenIdle(note(log, "its idle work"));
                                    });
             loop.performAfterDelay(0.02, note(log, "second"));
         },
         kDefaultRunLoopMode,
         0.05,
         {"first", "second", "its idle work"}},
        {"coalesced idle work keeps the first request's place",
         [](RunLoop& loop, Log& log)
         {
             loop.performWhenIdle(note(log, "redraw 1"), kDefaultRunLoopMode, "redraw");
             loop.performWhenIdle(note(log, "other"));
             loop.performWhenIdle(note(log, "redraw 2"), kDefaultRunLoopMode, "redraw");
         },
         kDefaultRunLoopMode,
         0.01,
         {"redraw 1", "other"}},
        {"the default mode runs default and common sources only",
         [](RunLoop& loop, Log& log)
         {
             loop.performAfterDelay(0.01, note(log, "modal timer"), kModalPanelRunLoopMode);
             loop.performAfterDelay(0.02, note(log, "default timer"));
             loop.performAfterDelay(0.03, note(log, "common timer"), kCommonRunLoopModes);
             loop.performWhenIdle(note(log, "modal idle"), kModalPanelRunLoopMode);
             loop.performWhenIdle(note(log, "default idle"));
         },
         kDefaultRunLoopMode,
         0.06,
         {"default idle", "default timer", "common timer"}},
        {"the modal mode runs modal and common sources only",
         [](RunLoop& loop, Log& log)
         {
             loop.performAfterDelay(0.01, note(log, "modal timer"), kModalPanelRunLoopMode);
             loop.performAfterDelay(0.02, note(log, "default timer"));
             loop.performAfterDelay(0.03, note(log, "common timer"), kCommonRunLoopModes);
             loop.performWhenIdle(note(log, "modal idle"), kModalPanelRunLoopMode);
             loop.performWhenIdle(note(log, "tracking idle"), kEventTrackingRunLoopMode);
             loop.performWhenIdle(note(log, "default idle"));
         },
         kModalPanelRunLoopMode,
         0.06,
         {"modal idle", "modal timer", "common timer"}},
        {"a coalescing key is shared across modes",
         [](RunLoop& loop, Log& log)
         {
             loop.performWhenIdle(note(log, "modal"), kModalPanelRunLoopMode, "key");
             loop.performWhenIdle(note(log, "default"), kDefaultRunLoopMode, "key");
             loop.performWhenIdle(note(log, "plain"));
         },
         kDefaultRunLoopMode,
         0.01,
         {"plain"}},
        {"a timer cancelled by an earlier one stays silent",
         [](RunLoop& loop, Log& log)
         {
             auto victim = std::make_shared<RunLoop::Id>(0);
             loop.performAfterDelay(0.01,
                                    [&loop, &log, victim]
                                    {
                                        log.push_back("canceller");
                                        loop.cancelTimer(*victim);
                                    });
             *victim = loop.performAfterDelay(0.03, note(log, "victim"));
             loop.performAfterDelay(0.04, note(log, "survivor"));
         },
         kDefaultRunLoopMode,
         0.06,
         {"canceller", "survivor"}},
    };
    return cases;
}

Log runOrderCase(const OrderCase& orderCase, bool virtualClock)
{
    RunLoop& loop = RunLoop::main();
    Log log;
    std::unique_ptr<platform::VirtualClockScope> clock;
    if (virtualClock)
        clock = std::make_unique<platform::VirtualClockScope>();
    loop.reset();
    orderCase.schedule(loop, log);
    loop.advance(orderCase.seconds, orderCase.mode);
    loop.runUntilIdle(orderCase.mode);
    loop.reset();
    return log;
}

} // namespace runloop_order
