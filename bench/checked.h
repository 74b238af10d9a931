// A benchmark tells, before its timing loop, that it has checked its work once (the result a road gives
// against what it must give); scripts/bench-summary fails every benchmark that never tells, so that a
// fast time from a road that did nothing, or the wrong thing, cannot pass unseen.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace kvbench
{

// Seconds since the program's first check. Google Benchmark reports a benchmark's repetitions together
// whatever order they ran in, so this is how scripts/bench-summary finds which repetition of a
// baseline ran beside which of its case.
inline double SecondsSinceFirstCheck()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point s_first = Clock::now();
    return std::chrono::duration<double>(Clock::now() - s_first).count();
}

// The repetitions of a figure that one run alone must settle: a whole process or a window's frames,
// whose single repetitions move by a fifth and more with the host's load, so that the ratio of five
// moved across its target from one run to the next. Set on the figure and on its baseline alike.
constexpr int kSteadyRepetitions = 15;

inline void MarkChecked(benchmark::State& state)
{
    state.counters["checked"] = 1.0;
    state.counters["started_s"] = SecondsSinceFirstCheck();
}

} // namespace kvbench
