// Allocating and freeing small objects: the engine's pools beside the C library's malloc and free.
// Each iteration allocates a batch of objects and frees them again, so that a pool is measured
// with several blocks live and not only with one block going back and forth.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxBlockMemoryPool.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxFixedSizeMemoryPool.h"

using namespace Qon::Core;

namespace {

constexpr unsigned int kObjectSize = 32;
constexpr int kBatch = 64;

void allocateAndFree(benchmark::State& state, qxMemoryPool* pool) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = pool->malloc(kObjectSize);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) pool->free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void GlibcMallocFree(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = std::malloc(kObjectSize);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(GlibcMallocFree);

void FixedSizePool(benchmark::State& state) {
    static char region[kObjectSize * kBatch * 2 + 64];
    qxFixedSizeMemoryPool* pool = qxFixedSizeMemoryPool::_instantiateFromPool(nullptr);
    pool->setRawMemoryForPool(region, sizeof region, false);
    pool->setElementSize(kObjectSize);
    pool->setAlignment(16);
    pool->activate();
    allocateAndFree(state, pool);
    pool->release();
}
BENCHMARK(FixedSizePool);

void BlockPool(benchmark::State& state) {
    static char region[kObjectSize * kBatch * 2 + 64];
    qxBlockMemoryPool* pool = qxBlockMemoryPool::_instantiateFromPool(nullptr);
    pool->setRawMemoryForPool(region, sizeof region, false);
    pool->activate();
    allocateAndFree(state, pool);
    pool->release();
}
BENCHMARK(BlockPool);

// The arena pool as the engine makes it (blocks cleared, auto-locking) and without those options.
void ArenaPool(benchmark::State& state) {
    qxArenaMemoryPool* pool = qxArenaMemoryPool::_instantiateFromPool(nullptr);
    if (state.range(0) == 0) pool->_poolOptionFlags = 0;
    pool->activate();
    allocateAndFree(state, pool);
    pool->release();
}
BENCHMARK(ArenaPool)->Arg(1)->Arg(0)->ArgName("defaultOptions");

}  // namespace

int main(int argc, char** argv) {
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qon::qxReleaseVorthex();
    return 0;
}
