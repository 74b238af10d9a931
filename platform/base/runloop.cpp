/*
 * Runs timers, file descriptor handlers and idle work, each registered for a set of modes, one
 * pass at a time. A pass delivers waiting input, then due timers, then ready descriptors, and
 * turns to a single idle request when none of these ran; if still nothing ran, it may wait. The
 * longer runs are loops around that pass. Actions may add, cancel or move registrations or run the
 * loop again, so entries are looked up afresh and their functions copied or moved out before being
 * called. Under a virtual clock waiting moves the clock instead of sleeping.
 */
#include "platform/base/runloop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "platform/base/clock.h"
#include "platform/base/log.h"

namespace platform
{

namespace
{

// Null when the current clock is a real one; callers then let time pass by itself.
VirtualClock* ActiveVirtualClock()
{
    return dynamic_cast<VirtualClock*>(&currentClock());
}

// Idle work that keeps queueing more idle work would never let a drain end.
constexpr int kMaxDrainPasses = 100000;

} // namespace

RunLoop& RunLoop::main()
{
    static RunLoop loop;
    return loop;
}

RunLoop::Id RunLoop::addTimer(double delay, double interval, std::function<void()> action, unsigned modes)
{
    if (!action)
        return 0;
    // Written as a negated comparison so that NaN also becomes 0, as it does for the interval
    // below. An interval of 0 marks a timer that fires once.
    if (!(delay > 0.0))
        delay = 0.0;
    if (!(interval > 0.0) || !std::isfinite(interval))
        interval = 0.0;
    const Id id = m_nextId++;
    // The order number decides between timers due at the same moment, and changes whenever a timer
    // is rescheduled.
    m_timers[id] = Timer{monotonicTime() + delay, m_nextOrder++, interval, modes, std::move(action)};
    return id;
}

RunLoop::Id RunLoop::performAfterDelay(double delay, std::function<void()> action, unsigned modes)
{
    return addTimer(delay, 0.0, std::move(action), modes);
}

bool RunLoop::cancelTimer(Id timer)
{
    return m_timers.erase(timer) != 0;
}

bool RunLoop::isTimerValid(Id timer) const
{
    return m_timers.count(timer) != 0;
}

double RunLoop::fireDate(Id timer) const
{
    auto it = m_timers.find(timer);
    return it == m_timers.end() ? -1.0 : it->second.due;
}

// Works on a repeating timer from within its own action, as it is already rescheduled by then; a
// timer that fires once is gone before its action runs, and false is returned.
bool RunLoop::setFireDate(Id timer, double monotonicDate)
{
    auto it = m_timers.find(timer);
    if (it == m_timers.end())
        return false;
    it->second.due = monotonicDate;
    // The new number puts the timer behind others due at the same time and makes a firing pass
    // already under way skip it.
    it->second.order = m_nextOrder++;
    return true;
}

RunLoop::Id RunLoop::performWhenIdle(std::function<void()> action, unsigned modes,
                                     const std::string& coalesceKey)
{
    if (!action)
        return 0;
    if (!coalesceKey.empty())
    {
        // The request already waiting keeps its place, modes and action; the new action is dropped
        // and the caller gets the older id.
        for (const IdleRequest& request : m_idle)
            if (request.key == coalesceKey)
                return request.id;
    }
    const Id id = m_nextId++;
    m_idle.push_back(IdleRequest{id, modes, coalesceKey, std::move(action)});
    return id;
}

bool RunLoop::cancelIdle(Id request)
{
    auto it = std::find_if(m_idle.begin(), m_idle.end(),
                           [request](const IdleRequest& r) { return r.id == request; });
    if (it == m_idle.end())
        return false;
    m_idle.erase(it);
    return true;
}

int RunLoop::cancelIdle(const std::string& coalesceKey)
{
    const auto before = m_idle.size();
    // An empty key matches the requests queued without one and cancels them all.
    std::erase_if(m_idle, [&coalesceKey](const IdleRequest& r) { return r.key == coalesceKey; });
    return static_cast<int>(before - m_idle.size());
}

// The descriptor stays the caller's: removing the source or resetting the loop does not close it.
RunLoop::Id RunLoop::addFileDescriptor(int fd, short events, std::function<void(short)> handler,
                                       unsigned modes)
{
    if (fd < 0 || !handler)
        return 0;
    const Id id = m_nextId++;
    m_sources[id] = Source{fd, events, modes, std::move(handler)};
    return id;
}

bool RunLoop::removeFileDescriptor(Id source)
{
    return m_sources.erase(source) != 0;
}

// Gives -1 when no timer belongs to the mode.
double RunLoop::nextDue(unsigned mode) const
{
    double best = -1.0;
    for (const auto& [id, timer] : m_timers)
        if ((timer.modes & mode) != 0 && (best < 0.0 || timer.due < best))
            best = timer.due;
    return best;
}

bool RunLoop::hasDescriptors(unsigned mode) const
{
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [mode](const auto& entry) { return (entry.second.modes & mode) != 0; });
}

bool RunLoop::fireDueTimers(unsigned mode)
{
    // The time is read once and the due timers are listed before any action runs, so a timer added
    // by an action waits for the next call, even with no delay.
    const double now = monotonicTime();
    std::vector<std::pair<std::pair<double, std::uint64_t>, Id>> due;
    for (const auto& [id, timer] : m_timers)
        if ((timer.modes & mode) != 0 && timer.due <= now)
            due.push_back({{timer.due, timer.order}, id});
    std::sort(due.begin(), due.end());
    bool bFired = false;
    for (const auto& entry : due)
    {
        auto it = m_timers.find(entry.second);
        // An earlier action may have cancelled or moved this one.
        if (it == m_timers.end() || it->second.due > now || it->second.order != entry.first.second)
            continue;
        std::function<void()> action;
        if (it->second.interval > 0.0)
        {
            Timer& timer = it->second;
            // Missed firings are skipped, not made up for: due at 10 with interval 2 and now 15,
            // steps is floor(2.5) + 1 = 3, and the timer is next due at 16.
            const double steps = std::floor((now - timer.due) / timer.interval) + 1.0;
            timer.due += steps * timer.interval;
            timer.order = m_nextOrder++;
            // Copied, not moved: the timer needs it again, and the action may cancel its own
            // timer, destroying the stored function while the copy runs.
            action = timer.action;
        }
        else
        {
            action = std::move(it->second.action);
            m_timers.erase(it);
        }
        action();
        bFired = true;
    }
    return bFired;
}

bool RunLoop::pollDescriptors(unsigned mode, double timeout)
{
    std::vector<pollfd> fds;
    std::vector<Id> ids;
    for (const auto& [id, source] : m_sources)
    {
        if ((source.modes & mode) == 0)
            continue;
        fds.push_back(pollfd{source.fd, source.events, 0});
        ids.push_back(id);
    }
    int waitMs = 0;
    // Rounded up, so that a wait of 0.4 ms becomes 1 ms rather than 0, which would spin until the
    // timer is due. Very long waits are cut to what poll accepts.
    if (timeout > 0.0)
        waitMs = timeout * 1000.0 >= INT_MAX ? INT_MAX : static_cast<int>(std::ceil(timeout * 1000.0));
    int ready = ::poll(fds.empty() ? nullptr : fds.data(), fds.size(), waitMs);
    // A timeout and a failed or interrupted poll are treated alike: nothing was handled, and the
    // caller decides whether to go round again.
    if (ready <= 0)
        return false;
    bool bHandled = false;
    for (size_t i = 0; i < fds.size(); ++i)
    {
        if (fds[i].revents == 0)
            continue;
        // An earlier handler may have removed this source; the ids collected beside the
        // descriptors make that visible.
        auto it = m_sources.find(ids[i]);
        if (it == m_sources.end())
            continue;
        std::function<void(short)> handler = it->second.handler;
        handler(fds[i].revents);
        bHandled = true;
    }
    return bHandled;
}

bool RunLoop::runOneIdle(unsigned mode)
{
    auto it = std::find_if(m_idle.begin(), m_idle.end(),
                           [mode](const IdleRequest& r) { return (r.modes & mode) != 0; });
    if (it == m_idle.end())
        return false;
    std::function<void()> action = std::move(it->action);
    // Taken out before it runs, so the action can queue itself again under the same key without
    // being folded into the running request.
    m_idle.erase(it);
    action();
    return true;
}

bool RunLoop::waitWithWaiter(unsigned mode, double timeout)
{
    std::vector<RunLoopWaiter::Watch> watches;
    std::vector<Id> ids;
    for (const auto& [id, source] : m_sources)
    {
        if ((source.modes & mode) == 0)
            continue;
        watches.push_back({source.fd, source.events, 0});
        ids.push_back(id);
    }
    // The waiter is expected to leave its findings in revents, which are then dispatched as in
    // pollDescriptors.
    bool bRan = m_pWaiter->wait(timeout, watches);
    for (size_t i = 0; i < watches.size() && i < ids.size(); ++i)
    {
        if (watches[i].revents == 0)
            continue;
        auto it = m_sources.find(ids[i]);
        if (it == m_sources.end())
            continue;
        std::function<void(short)> handler = it->second.handler;
        handler(watches[i].revents);
        bRan = true;
    }
    return bRan;
}

bool RunLoop::runOnce(unsigned mode, double timeout)
{
    // Saved because an action may run the loop again in another mode; the outer pass gets its own
    // mode back.
    const unsigned savedMode = m_currentMode;
    m_currentMode = mode;
    // Window-system input already queued is delivered on every pass.
    bool bRan = m_pWaiter != nullptr && m_pWaiter->deliverPending();
    // The call stands left of the || here and below, so that it is made even when something has
    // already run.
    bRan = fireDueTimers(mode) || bRan;
    bRan = pollDescriptors(mode, 0.0) || bRan;
    if (!bRan)
        bRan = runOneIdle(mode);
    if (!bRan && timeout > 0.0)
    {
        // Nothing to do now: wait for the next timer or a descriptor, at most the timeout.
        const double now = monotonicTime();
        const double due = nextDue(mode);
        double wait = timeout;
        // With a timeout of 5 s and a timer due in 2 s the wait is 2 s; an overdue timer makes it
        // 0.
        if (due >= 0.0)
            wait = std::min(wait, std::max(0.0, due - now));
        if (VirtualClock* pClock = ActiveVirtualClock())
        {
            pClock->advance(wait);
            bRan = pollDescriptors(mode, 0.0);
            if (m_pWaiter != nullptr)
                bRan = m_pWaiter->deliverPending() || bRan;
        }
        else if (m_pWaiter != nullptr)
        {
            bRan = waitWithWaiter(mode, wait);
        }
        else if (hasDescriptors(mode) || wait > 0.0)
        {
            bRan = pollDescriptors(mode, wait);
        }
        // The timer that ended the wait fires in this same pass; idle work is left for the next
        // one.
        bRan = fireDueTimers(mode) || bRan;
    }
    m_currentMode = savedMode;
    return bRan;
}

void RunLoop::runUntil(unsigned mode, double limitDate)
{
    m_bStopRequested = false;
    while (!m_bStopRequested)
    {
        const double now = monotonicTime();
        if (now >= limitDate)
            break;
        runOnce(mode, limitDate - now);
    }
    // Cleared on leaving, so that the request which ended this run does not also end a run it is
    // nested in.
    m_bStopRequested = false;
}

void RunLoop::run()
{
    m_bStopRequested = false;
    // The timeout is merely long: a pass that returns with nothing done just starts another.
    while (!m_bStopRequested)
        runOnce(kDefaultRunLoopMode, 1.0e9);
    m_bStopRequested = false;
}

// With a timeout of 0 no pass waits, so timers due later do not keep the drain going.
void RunLoop::runUntilIdle(unsigned mode)
{
    for (int pass = 0; pass < kMaxDrainPasses; ++pass)
    {
        if (!runOnce(mode, 0.0))
            return;
    }
    logLine("RunLoop: idle work kept queueing more work; the drain stopped");
}

void RunLoop::advance(double seconds, unsigned mode)
{
    VirtualClock* pClock = ActiveVirtualClock();
    if (pClock == nullptr)
    {
        runUntil(mode, monotonicTime() + std::max(0.0, seconds));
        return;
    }
    const double target = pClock->monotonicTime() + std::max(0.0, seconds);
    // Work already due or waiting runs before time moves, and timers it adds are seen by the loop
    // below.
    runUntilIdle(mode);
    for (;;)
    {
        const double due = nextDue(mode);
        if (due < 0.0 || due > target)
            break;
        // The clock stops at each due time, so actions see the moment they were set for: advancing
        // by 5 with a timer every 2 fires it at 2 and 4, then moves on to 5.
        pClock->advance(due - pClock->monotonicTime());
        runUntilIdle(mode);
    }
    pClock->advance(target - pClock->monotonicTime());
    runUntilIdle(mode);
}

// The id counter is not set back, so an id held from before cannot match a later registration.
void RunLoop::reset()
{
    m_timers.clear();
    m_idle.clear();
    m_sources.clear();
    m_bStopRequested = false;
}

} // namespace platform
