// Google Benchmark's own entry, for the programs that register their layers' classes before it, as
// every program of those layers does as it starts:
//   int main(int argc, char** argv)
//   {
//       RegisterModelClasses();
//       return kvbench::RunBenchmarks(argc, argv);
//   }
#pragma once

#include <benchmark/benchmark.h>

namespace kvbench
{

inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kvbench
