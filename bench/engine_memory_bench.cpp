// Allocating and freeing small objects: the engine's pools beside the C library's malloc and free
// (the baseline each names). Each iteration allocates a batch of objects and frees them again, so
// that a pool is measured with that many blocks live: 64, 1,024 and 16,384, which shows how a
// pool's cost grows with what it holds. The block pool is held to a flat ratio at every size: a request
// that walked every piece before the one it takes made 16,384 live blocks cost 600 times malloc's. Before
// timing, each pool's batch is checked once: every block non-null, distinct, of the size asked for
// and kept apart from the others (each filled with its own byte, read back after all are filled).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/checked.h"
#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxBlockMemoryPool.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxFixedSizeMemoryPool.h"

using namespace Qon::Core;

namespace
{

constexpr unsigned int kObjectSize = 32;
constexpr const char* kBaseline = "vs GlibcMallocFree";
constexpr const char* kBlockPoolBaseline = "vs GlibcMallocFree <= 8";

// The region a pool over user memory gets for a batch: room for twice the blocks.
std::vector<char>& regionFor(benchmark::State& state)
{
    static std::vector<char> region;
    region.assign(kObjectSize * (size_t)state.range(0) * 2 + 64, 0);
    return region;
}

// One batch allocated and filled, then read back and freed; false when a block is null, shared or
// overwritten by another.
template <class Allocate, class Free> bool batchIsSound(size_t count, Allocate allocate, Free release)
{
    std::vector<void*> blocks(count);
    bool bSound = true;
    for (size_t i = 0; i < count; ++i)
    {
        blocks[i] = allocate();
        if (blocks[i] == nullptr)
            bSound = false;
        else
            std::memset(blocks[i], static_cast<int>(i & 0xFF), kObjectSize);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        for (unsigned int k = 0; bytes != nullptr && k < kObjectSize; ++k)
            bSound = bSound && bytes[k] == (i & 0xFF);
        if (blocks[i] != nullptr)
            release(blocks[i]);
    }
    return bSound;
}

void allocateAndFree(benchmark::State& state, qxMemoryPool* pool, const char* label = kBaseline)
{
    std::vector<void*> blocks((size_t)state.range(0));
    if (!batchIsSound(
            blocks.size(), [pool] { return pool->malloc(kObjectSize); }, [pool](void* p) { pool->free(p); }))
    {
        state.SkipWithError("the pool gave a null, shared or overwritten block");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = pool->malloc(kObjectSize);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            pool->free(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(label);
}

void GlibcMallocFree(benchmark::State& state)
{
    std::vector<void*> blocks((size_t)state.range(0));
    if (!batchIsSound(
            blocks.size(), [] { return std::malloc(kObjectSize); }, [](void* p) { std::free(p); }))
    {
        state.SkipWithError("malloc gave a null, shared or overwritten block");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = std::malloc(kObjectSize);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FixedSizePool(benchmark::State& state)
{
    std::vector<char>& region = regionFor(state);
    qxFixedSizeMemoryPool* pool = qxFixedSizeMemoryPool::_instantiateFromPool(nullptr);
    pool->setRawMemoryForPool(region.data(), region.size(), false);
    pool->setElementSize(kObjectSize);
    pool->setAlignment(16);
    pool->activate();
    allocateAndFree(state, pool);
    pool->release();
}

void BlockPool(benchmark::State& state)
{
    std::vector<char>& region = regionFor(state);
    qxBlockMemoryPool* pool = qxBlockMemoryPool::_instantiateFromPool(nullptr);
    pool->setRawMemoryForPool(region.data(), region.size(), false);
    pool->activate();
    allocateAndFree(state, pool, kBlockPoolBaseline);
    pool->release();
}

// The arena pool as the engine makes it (blocks cleared, auto-locking) and without those options.
void ArenaPool(benchmark::State& state)
{
    qxArenaMemoryPool* pool = qxArenaMemoryPool::_instantiateFromPool(nullptr);
    if (state.range(1) == 0)
        pool->_poolOptionFlags = 0;
    pool->activate();
    allocateAndFree(state, pool);
    pool->release();
}

// Throughput is counted against wall time, as a user waits for it.
void LiveBlocks(benchmark::internal::Benchmark* b)
{
    b->ArgName("live")->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();
}
BENCHMARK(GlibcMallocFree)->Apply(LiveBlocks);
BENCHMARK(FixedSizePool)->Apply(LiveBlocks);
BENCHMARK(BlockPool)->Apply(LiveBlocks);
BENCHMARK(ArenaPool)
    ->ArgNames({"live", "defaultOptions"})
    ->ArgsProduct({{64, 1024, 16384}, {1, 0}})
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qon::qxReleaseVorthex();
    return 0;
}
