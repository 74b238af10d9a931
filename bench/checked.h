// A benchmark tells, before its timing loop, that it has checked its work once (the result a road gives
// against what it must give); scripts/bench-summary fails every benchmark that never tells, so that a
// fast time from a road that did nothing, or the wrong thing, cannot pass unseen.
#pragma once

#include <benchmark/benchmark.h>

namespace kvbench
{

inline void MarkChecked(benchmark::State& state)
{
    state.counters["checked"] = 1.0;
}

} // namespace kvbench
