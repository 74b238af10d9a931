// Delayed and repeated calls on the main run loop. A client derives from CKvrTimerCallback and
// overrides OnTimer. Each started timer is a small KvrTimerCaller that knows its callback only by id
// and looks it up in the application-wide registry at every fire, so a callback may be stopped or
// destroyed at any time without touching the pending run-loop timer.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/datatypes.h"

class CKvrTimerCallback
{
public:
    CKvrTimerCallback();
    // Unregisters without calling OnTimerStopped.
    virtual ~CKvrTimerCallback();
    CKvrTimerCallback(const CKvrTimerCallback&) = delete;
    CKvrTimerCallback& operator=(const CKvrTimerCallback&) = delete;

    virtual void OnTimer() {}
    virtual void OnTimerStopped() {}

    // Starts a caller and registers this callback, once: a running callback restarted here keeps
    // only the new timer (the old caller finds nothing), without OnTimerStopped.
    void SetTimer(UINT delayMilliseconds, bool bRepeat);
    // Unregisters (the pending caller then finds nothing) and calls OnTimerStopped; the id stays.
    void KillTimer();

    UINT GetTimerId() const { return m_timerId; }
    bool IsRepeating() const { return m_bRepeat; }
    UINT GetDelay() const { return m_delay; }

protected:
    uint32_t m_timerId; // of the caller started last; 0 when never started
    bool m_bRepeat;
    uint32_t m_delay; // milliseconds, before the first fire and between fires
};

// The first registered callback with that timer id; null for 0 or when none has it.
CKvrTimerCallback* FindTimerCallback(UINT timerId);

// The run-loop side of one started timer. It owns nothing but its id; the run loop keeps it alive
// while a fire is pending, and it goes away after a fire that finds no callback or ends a one-shot.
class KvrTimerCaller : public std::enable_shared_from_this<KvrTimerCaller>
{
public:
    explicit KvrTimerCaller(UINT timerId) : m_nTimerId(timerId) {}

    UINT GetTimerId() const { return m_nTimerId; }
    // Schedules fire on the main run loop after the delay.
    void ScheduleFire(double seconds);
    void fire();

private:
    uint32_t m_nTimerId;
};

// Null gives 0; otherwise a new caller with the next id (the first is 1), due after the callback's
// delay. Answers the id.
UINT StartTimerCaller(CKvrTimerCallback* pCallback);
// Stopping works by unregistering the callback: the pending caller then finds nothing.
void StopTimerCaller(UINT timerId);
