/*
 * Routes each reading of the time through one replaceable clock pointer, where null means the
 * host's clock.
 */
#include "platform/base/clock.h"

#include <cmath>
#include <ctime>

namespace platform
{

namespace
{

double ReadClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

SystemClock& SharedSystemClock()
{
    static SystemClock clock;
    return clock;
}

Clock* g_clock = nullptr;

} // namespace

double SystemClock::wallTime() const
{
    return ReadClock(CLOCK_REALTIME);
}

double SystemClock::monotonicTime() const
{
    return ReadClock(CLOCK_MONOTONIC);
}

void VirtualClock::advance(double seconds)
{
    // Written this way round, the test turns away NaN as well as zero and negative steps.
    if (!(seconds > 0.0))
        return;
    m_wall += seconds;
    m_monotonic += seconds;
}

Clock& currentClock()
{
    return g_clock != nullptr ? *g_clock : SharedSystemClock();
}

Clock* setCurrentClock(Clock* clock)
{
    Clock* previous = g_clock;
    g_clock = clock;
    return previous;
}

double wallTime()
{
    return currentClock().wallTime();
}

double monotonicTime()
{
    return currentClock().monotonicTime();
}

std::int64_t currentTime()
{
    // floor rounds times before 1970 down too: -0.5 gives -1, where the cast alone would give 0.
    return static_cast<std::int64_t>(std::floor(wallTime()));
}

VirtualClockScope::VirtualClockScope(double wallTime)
    : m_clock(wallTime), m_previous(setCurrentClock(&m_clock))
{
}

// Nested scopes must end in reverse order, or a clock already destroyed could be put back.
VirtualClockScope::~VirtualClockScope()
{
    setCurrentClock(m_previous);
}

} // namespace platform
