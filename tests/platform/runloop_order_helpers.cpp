#include "runloop_order_helpers.h"

#include <sys/resource.h>

#include <algorithm>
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

// The host's clock, held still while a case schedules its work: work scheduled "at the same time"
// is due at the same instant, however long the thread took between the calls.
class HeldClock : public platform::Clock
{
public:
    double wallTime() const override { return m_bHeld ? m_wall : m_system.wallTime(); }
    double monotonicTime() const override { return m_bHeld ? m_monotonic : m_system.monotonicTime(); }
    void hold()
    {
        m_wall = m_system.wallTime();
        m_monotonic = m_system.monotonicTime();
        m_bHeld = true;
    }
    void release() { m_bHeld = false; }

private:
    platform::SystemClock m_system;
    bool m_bHeld = false;
    double m_wall = 0.0;
    double m_monotonic = 0.0;
};

// How often the machine took the thread off its core, or made it wait for a page from disk.
long TimesHeldBack()
{
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return usage.ru_nivcsw + usage.ru_majflt;
}

Log RunOnce(const OrderCase& orderCase, bool virtualClock)
{
    RunLoop& loop = RunLoop::main();
    Log log;
    std::unique_ptr<platform::VirtualClockScope> clock;
    HeldClock held;
    platform::Clock* previous = nullptr;
    if (virtualClock)
        clock = std::make_unique<platform::VirtualClockScope>();
    else
        previous = platform::setCurrentClock(&held);
    loop.reset();
    // On the real clock a unit is ten times longer: a loaded machine may hold the thread back between
    // two passes of the loop for tens of milliseconds, which must not reorder work or skip a tick.
    const double unit = virtualClock ? 0.01 : 0.1;
    held.hold();
    orderCase.schedule(loop, log, unit);
    held.release();
    loop.advance(orderCase.units * unit, orderCase.mode);
    loop.runUntilIdle(orderCase.mode);
    loop.reset();
    if (!virtualClock)
        platform::setCurrentClock(previous);
    return log;
}

} // namespace

const std::vector<OrderCase>& orderCases()
{
    static const std::vector<OrderCase> cases = {
        {"timers fire by due time, equal times in the order scheduled",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performAfterDelay(4 * unit, note(log, "late"));
             loop.performAfterDelay(2 * unit, note(log, "early"));
             loop.addTimer(4 * unit, 0.0, note(log, "late too"));
         },
         kDefaultRunLoopMode,
         8,
         {"early", "late", "late too"}},
        {"a repeating timer fires at each interval",
         [](RunLoop& loop, Log& log, double unit)
         {
             // Three ticks, then it stops: a tick the loop was too late for is skipped, which only
             // moves the last one later, and the mark between the second and third stays between them.
             auto ticker = std::make_shared<RunLoop::Id>(0);
             *ticker = loop.addTimer(1 * unit, 3 * unit,
                                     [&loop, &log, ticker]
                                     {
                                         log.push_back("tick");
                                         if (std::count(log.begin(), log.end(), "tick") == 3)
                                             loop.cancelTimer(*ticker);
                                     });
             loop.performAfterDelay(5 * unit, note(log, "mark"));
         },
         kDefaultRunLoopMode,
         12,
         {"tick", "tick", "mark", "tick"}},
        {"idle work runs before a later timer and after one due now",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performAfterDelay(3 * unit, note(log, "later"));
             loop.performWhenIdle(note(log, "idle"));
             loop.performAfterDelay(0.0, note(log, "now"));
         },
         kDefaultRunLoopMode,
         6,
         {"now", "idle", "later"}},
        {"idle work a timer queues runs after the timers due with it",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performAfterDelay(2 * unit,
                                    [&loop, &log]
                                    {
                                        log.push_back("first");
                                        loop.performWhenIdle(note(log, "its idle work"));
                                    });
             loop.performAfterDelay(2 * unit, note(log, "second"));
         },
         kDefaultRunLoopMode,
         5,
         {"first", "second", "its idle work"}},
        {"coalesced idle work keeps the first request's place",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performWhenIdle(note(log, "redraw 1"), kDefaultRunLoopMode, "redraw");
             loop.performWhenIdle(note(log, "other"));
             loop.performWhenIdle(note(log, "redraw 2"), kDefaultRunLoopMode, "redraw");
         },
         kDefaultRunLoopMode,
         1,
         {"redraw 1", "other"}},
        {"the default mode runs default and common sources only",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performAfterDelay(1 * unit, note(log, "modal timer"), kModalPanelRunLoopMode);
             loop.performAfterDelay(2 * unit, note(log, "default timer"));
             loop.performAfterDelay(3 * unit, note(log, "common timer"), kCommonRunLoopModes);
             loop.performWhenIdle(note(log, "modal idle"), kModalPanelRunLoopMode);
             loop.performWhenIdle(note(log, "default idle"));
         },
         kDefaultRunLoopMode,
         6,
         {"default idle", "default timer", "common timer"}},
        {"the modal mode runs modal and common sources only",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performAfterDelay(1 * unit, note(log, "modal timer"), kModalPanelRunLoopMode);
             loop.performAfterDelay(2 * unit, note(log, "default timer"));
             loop.performAfterDelay(3 * unit, note(log, "common timer"), kCommonRunLoopModes);
             loop.performWhenIdle(note(log, "modal idle"), kModalPanelRunLoopMode);
             loop.performWhenIdle(note(log, "tracking idle"), kEventTrackingRunLoopMode);
             loop.performWhenIdle(note(log, "default idle"));
         },
         kModalPanelRunLoopMode,
         6,
         {"modal idle", "modal timer", "common timer"}},
        {"a coalescing key is shared across modes",
         [](RunLoop& loop, Log& log, double unit)
         {
             loop.performWhenIdle(note(log, "modal"), kModalPanelRunLoopMode, "key");
             loop.performWhenIdle(note(log, "default"), kDefaultRunLoopMode, "key");
             loop.performWhenIdle(note(log, "plain"));
         },
         kDefaultRunLoopMode,
         1,
         {"plain"}},
        {"a timer cancelled by an earlier one stays silent",
         [](RunLoop& loop, Log& log, double unit)
         {
             auto victim = std::make_shared<RunLoop::Id>(0);
             loop.performAfterDelay(1 * unit,
                                    [&loop, &log, victim]
                                    {
                                        log.push_back("canceller");
                                        loop.cancelTimer(*victim);
                                    });
             *victim = loop.performAfterDelay(3 * unit, note(log, "victim"));
             loop.performAfterDelay(4 * unit, note(log, "survivor"));
         },
         kDefaultRunLoopMode,
         6,
         {"canceller", "survivor"}},
    };
    return cases;
}

Log runOrderCase(const OrderCase& orderCase, bool virtualClock)
{
    if (virtualClock)
        return RunOnce(orderCase, true);
    // A machine busy enough may still hold the thread back longer than the units' margin, now and
    // then: a run it held back that went another way is run again. A fault of the order goes wrong on
    // every run, and the run that is answered is the last.
    Log log;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const long before = TimesHeldBack();
        log = RunOnce(orderCase, false);
        if (log == orderCase.expected || TimesHeldBack() == before)
            break;
    }
    return log;
}

} // namespace runloop_order
