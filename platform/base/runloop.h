// The main thread's event loop: timers by due time, an idle queue, file-descriptor sources, and run
// modes (default, modal panel, event tracking) that choose which sources may fire. Timers, delayed
// performs and coalescing notification queues all rest on it.
//
// Due times are monotonic times of the process clock (platform/base/clock.h). Under a virtual clock the
// loop never sleeps: tests move time with advance() and drain the pending work with runUntilIdle().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform
{

// Run modes are bits; a source fires in every mode of the mask it was added with.
enum RunLoopMode : unsigned
{
    kDefaultRunLoopMode = 1,
    kModalPanelRunLoopMode = 2,
    kEventTrackingRunLoopMode = 4,
    kCommonRunLoopModes = 7,
};

// How the loop waits when it has nothing due: the default polls its descriptors; the display backend
// waits on its own event loop as well, so window-system input is delivered (as platform events)
// during the wait. One loop, whichever backend.
class RunLoopWaiter
{
public:
    virtual ~RunLoopWaiter() = default;
    struct Watch
    {
        int fd;
        short events;
        short revents; // filled by the wait
    };
    // Waits up to timeout seconds (negative: without limit) for a watched descriptor or window-system
    // input, delivering the input it sees; answers whether anything happened.
    virtual bool wait(double timeout, std::vector<Watch>& watches) = 0;
    // Delivers the window-system input already queued, without waiting; answers whether there was any.
    virtual bool deliverPending() = 0;
};

class RunLoop
{
public:
    using Id = std::uint64_t; // 0 is never a valid id

    static RunLoop& main();

    // A timer first due after delay seconds (at least 0), then every interval seconds when the interval
    // is above 0. Timers due at the same time fire in the order they were scheduled. A repeating timer
    // that fell behind fires once and is then due at its next interval after now.
    Id addTimer(double delay, double interval, std::function<void()> action,
                unsigned modes = kDefaultRunLoopMode);
    // A one-shot timer.
    Id performAfterDelay(double delay, std::function<void()> action, unsigned modes = kDefaultRunLoopMode);
    // False when the timer had fired for good or was cancelled already.
    bool cancelTimer(Id timer);
    bool isTimerValid(Id timer) const;
    // The monotonic time at which the timer is due next; a negative value for an invalid timer.
    double fireDate(Id timer) const;
    // Moves a valid timer's next due time.
    bool setFireDate(Id timer, double monotonicDate);

    // Work that runs once the loop has nothing else to do. With a coalescing key, a request whose key is
    // already queued is dropped (the earlier one stays in its place) and answers that request's id.
    Id performWhenIdle(std::function<void()> action, unsigned modes = kDefaultRunLoopMode,
                       const std::string& coalesceKey = std::string());
    bool cancelIdle(Id request);
    // Drops every queued request with the key; answers how many.
    int cancelIdle(const std::string& coalesceKey);
    int idleCount() const { return static_cast<int>(m_idle.size()); }

    // A descriptor watched for poll() events (POLLIN, POLLOUT); the handler receives the events seen.
    Id addFileDescriptor(int fd, short events, std::function<void(short revents)> handler,
                         unsigned modes = kCommonRunLoopModes);
    bool removeFileDescriptor(Id source);

    // One pass in a mode: fires the due timers, then the ready descriptors, and when neither had work,
    // the first idle request. Waits up to timeout seconds for something to become due or ready (under a
    // virtual clock the wait moves the clock instead). Answers whether anything ran.
    bool runOnce(unsigned mode, double timeout);
    // Passes in a mode until the monotonic limit date has passed or stop() is called.
    void runUntil(unsigned mode, double limitDate);
    // Passes in the default mode until stop() is called.
    void run();
    // Ends the innermost run or runUntil after the work in hand.
    void stop() { m_bStopRequested = true; }
    // The mode of the innermost pass; 0 while the loop is not running.
    unsigned currentMode() const { return m_currentMode; }

    // Runs the due timers, ready descriptors and idle requests of the mode until none is left, without
    // moving time.
    void runUntilIdle(unsigned mode = kDefaultRunLoopMode);
    // Moves time forward, firing each timer at its own due time on the way and draining the idle work
    // after each, then drains once more at the end. Under the system clock the loop runs until then.
    void advance(double seconds, unsigned mode = kDefaultRunLoopMode);

    // Forgets every source (tests start from an empty loop).
    void reset();

    // The display backend's waiter (not owned; null restores polling).
    void setWaiter(RunLoopWaiter* waiter) { m_pWaiter = waiter; }
    RunLoopWaiter* waiter() const { return m_pWaiter; }

private:
    struct Timer
    {
        double due;
        std::uint64_t order; // tie-break of equal due times
        double interval;
        unsigned modes;
        std::function<void()> action;
    };
    struct IdleRequest
    {
        Id id;
        unsigned modes;
        std::string key;
        std::function<void()> action;
    };
    struct Source
    {
        int fd;
        short events;
        unsigned modes;
        std::function<void(short)> handler;
    };

    bool fireDueTimers(unsigned mode);
    bool pollDescriptors(unsigned mode, double timeout);
    // Waits through the display backend's waiter, then runs the handlers of the ready descriptors.
    bool waitWithWaiter(unsigned mode, double timeout);
    bool runOneIdle(unsigned mode);
    // The earliest due time of a timer of the mode; a negative value when there is none.
    double nextDue(unsigned mode) const;
    bool hasDescriptors(unsigned mode) const;

    Id m_nextId = 1;
    std::uint64_t m_nextOrder = 1;
    std::map<Id, Timer> m_timers;
    std::vector<IdleRequest> m_idle;
    std::map<Id, Source> m_sources;
    unsigned m_currentMode = 0;
    bool m_bStopRequested = false;
    RunLoopWaiter* m_pWaiter = nullptr;
};

} // namespace platform
