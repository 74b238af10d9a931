// A job spread over threads as the model's and the pipeline's walks spread theirs: a sum over an array
// of the smallest size that is split (where the hand-over costs the most beside the work) and over a
// large one, in the parts the usable cores give, through the pool, beside the same parts on threads
// started for the call and joined (what every call did before the pool), and beside one thread alone.
//   PoolParts vs ThreadsStartedPerCall: the pool must not be slower (<= 1).
//   PoolParts vs OneThread: what the split costs or gains over not splitting.
// Before timing, each checks its sum once.
#include <benchmark/benchmark.h>

#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "bench/checked.h"
#include "platform/base/cores.h"

namespace
{

std::vector<double> Values(size_t count)
{
    std::vector<double> values(count);
    std::iota(values.begin(), values.end(), 0.0);
    return values;
}

double Expected(size_t count)
{
    return static_cast<double>(count) * static_cast<double>(count - 1) / 2.0;
}

using Split = std::function<void(unsigned, size_t, const std::function<void(unsigned, size_t, size_t)>&)>;

// The sum in the parts of the split, joined in their order.
double Sum(const std::vector<double>& values, const Split& split)
{
    const unsigned parts = platform::PartsFor(values.size());
    std::vector<double> sums(parts, 0.0);
    split(parts, values.size(),
          [&](unsigned part, size_t begin, size_t end)
          {
              double sum = 0.0;
              for (size_t i = begin; i < end; ++i)
                  sum += values[i];
              sums[part] = sum;
          });
    return std::accumulate(sums.begin(), sums.end(), 0.0);
}

void Run(benchmark::State& state, const Split& split)
{
    const std::vector<double> values = Values(static_cast<size_t>(state.range(0)));
    if (Sum(values, split) != Expected(values.size()))
    {
        state.SkipWithError("the parts' sum is not the array's");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(Sum(values, split));
}

void PoolParts(benchmark::State& state)
{
    Run(state, [](unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work)
        { platform::RunInParts(parts, count, work); });
    state.SetLabel("vs ThreadsStartedPerCall <= 1.0, OneThread");
}

void ThreadsStartedPerCall(benchmark::State& state)
{
    Run(state,
        [](unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work)
        {
            auto run = [&](unsigned part) { work(part, count * part / parts, count * (part + 1) / parts); };
            std::vector<std::thread> helpers;
            for (unsigned part = 1; part < parts; ++part)
                helpers.emplace_back(run, part);
            run(0);
            for (std::thread& helper : helpers)
                helper.join();
        });
}

void OneThread(benchmark::State& state)
{
    Run(state, [](unsigned, size_t count, const std::function<void(unsigned, size_t, size_t)>& work)
        { work(0, 0, count); });
}

BENCHMARK(PoolParts)->Arg(platform::kLeastItemsInParts)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThreadsStartedPerCall)
    ->Arg(platform::kLeastItemsInParts)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(OneThread)->Arg(platform::kLeastItemsInParts)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
