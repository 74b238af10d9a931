// The one clock of the process: wall time (seconds since 1970-01-01 00:00 UTC) and monotonic time
// (seconds from an arbitrary origin, never going back). Every "now" of the system reads it. Tests
// install a virtual clock that moves only when told to (the run loop advances it).
#pragma once

#include <cstdint>

namespace platform
{

class Clock
{
public:
    virtual ~Clock() = default;
    virtual double wallTime() const = 0;
    virtual double monotonicTime() const = 0;
};

// The host's clocks (CLOCK_REALTIME and CLOCK_MONOTONIC).
class SystemClock : public Clock
{
public:
    double wallTime() const override;
    double monotonicTime() const override;
};

// A clock that stands still until advanced. Wall and monotonic time move together.
class VirtualClock : public Clock
{
public:
    // 2026-01-01 00:00:00 UTC, a fixed start so that tests see the same dates on every run.
    static constexpr double kDefaultWallTime = 1767225600.0;

    explicit VirtualClock(double wallTime = kDefaultWallTime) : m_wall(wallTime) {}
    double wallTime() const override { return m_wall; }
    double monotonicTime() const override { return m_monotonic; }

    // Moves both times forward; a negative step is ignored (monotonic time never goes back).
    void advance(double seconds);
    // Sets the wall time alone, as a user changing the system date would.
    void setWallTime(double wallTime) { m_wall = wallTime; }

private:
    double m_wall;
    double m_monotonic = 0.0;
};

// The clock in use: the system clock unless a test installed another.
Clock& currentClock();
// Installs a clock (not owned; null restores the system clock); answers the one in use before.
Clock* setCurrentClock(Clock* clock);

// Shorthands for the clock in use.
double wallTime();
double monotonicTime();
// Whole seconds of wall time, rounded down.
std::int64_t currentTime();

// Installs a virtual clock for the life of the scope and restores the previous clock afterwards.
class VirtualClockScope
{
public:
    explicit VirtualClockScope(double wallTime = VirtualClock::kDefaultWallTime);
    ~VirtualClockScope();
    VirtualClockScope(const VirtualClockScope&) = delete;
    VirtualClockScope& operator=(const VirtualClockScope&) = delete;

    VirtualClock& clock() { return m_clock; }

private:
    VirtualClock m_clock;
    Clock* m_previous;
};

} // namespace platform
