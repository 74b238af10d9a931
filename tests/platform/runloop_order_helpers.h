// The firing order of run-loop work as a table, so that every backend's waiter runs the same cases:
// timers, delayed performs, idle work and coalesced idle work, across modes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/runloop.h"

namespace runloop_order
{

using Log = std::vector<std::string>;

struct OrderCase
{
    const char* name;
    // Schedules the case's work on the loop, its times in units of the given seconds; each piece
    // writes its name to the log as it runs.
    std::function<void(platform::RunLoop& loop, Log& log, double unit)> schedule;
    unsigned mode; // the mode the loop runs in
    double units;  // how long the loop runs
    Log expected;
};

// The cases. Due times are units apart: a hundredth of a second on the virtual clock, a tenth on the
// real one, so that the order holds there as well.
const std::vector<OrderCase>& orderCases();

// Runs a case on the main loop from an empty start, on a virtual clock or on the real one (with the
// waiter installed, if any), and answers the log. On the real clock the case schedules its work at
// one instant, and a run that the machine held back and that went another way is run again.
Log runOrderCase(const OrderCase& orderCase, bool virtualClock);

} // namespace runloop_order
