#include "platform/base/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{

#if defined(__SANITIZE_ADDRESS__)
#define KV_HEAP_IS_GLIBC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KV_HEAP_IS_GLIBC 0
#endif
#endif
#ifndef KV_HEAP_IS_GLIBC
#define KV_HEAP_IS_GLIBC 1
#endif

// A frame's large buffer, freed and made again, must come back from memory the process still
// holds: glibc would otherwise map it anew (and fault it in) every time, or trim it away on free.
TEST(HeapTest, FreedLargeBlocksStayInTheProcess)
{
    if (!KV_HEAP_IS_GLIBC)
        GTEST_SKIP() << "a sanitizer's allocator replaces glibc's";
    KeepFreedHeapResident();
    KeepFreedHeapResident(); // a second call changes nothing
    constexpr size_t kBlock = 8u << 20;
    const struct mallinfo2 before = mallinfo2();
    // Held in a volatile so that the compiler cannot drop the allocation.
    void* volatile pBlock = std::malloc(kBlock);
    ASSERT_NE(pBlock, nullptr);
    std::memset(pBlock, 1, kBlock);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block was mapped on its own";
    std::free(pBlock);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_GE(after.arena, held.arena) << "the heap was trimmed";
    EXPECT_GE(after.fordblks, kBlock) << "the freed block is kept for reuse";
}

} // namespace

// The heap asks for large pages only where the system gives them on request, and a choice already
// made in the environment (the user's, or the start again's own) stands.
TEST(HeapTest, LargePagesAreAskedOnlyWhereTheSystemWaitsForTheRequest)
{
    struct Case
    {
        const char* current;
        const char* mode;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, "always defer [madvise] never\n", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "always [madvise] never",
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"", "always [madvise] never", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "always [madvise] never", std::nullopt},
        {"glibc.malloc.hugetlb=1", "always [madvise] never", std::nullopt},
        {nullptr, "[always] madvise never", std::nullopt},
        {nullptr, "always madvise [never]", std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + " / " + c.mode);
        EXPECT_EQ(LargePageHeapTunables(c.current, c.mode), c.expected);
    }
}

// Large pages are asked for wherever the system gives them, from its settings alone (never from how
// much memory happens to be free), unless the user's tunables turn them off for the heap; the last
// setting of a name is the one the C library takes.
TEST(HeapTest, LargePagesAreAskedWhereverTheSystemGivesThem)
{
    struct Case
    {
        const char* what;
        const char* mode;
        std::size_t pageSize;
        std::size_t largePageSize;
        const char* tunables;
        bool expected;
    };
    constexpr std::size_t k4K = 4096;
    constexpr std::size_t k2M = 2 * 1024 * 1024;
    const Case cases[] = {
        {"on request", "always [madvise] never\n", k4K, k2M, "", true},
        {"always", "[always] madvise never", k4K, k2M, "", true},
        {"never", "always madvise [never]", k4K, k2M, "", false},
        {"no such file", "", k4K, k2M, "", false},
        {"no large page size", "always [madvise] never", k4K, 0, "", false},
        {"a large page no larger than a small one", "always [madvise] never", 65536, 65536, "", false},
        {"no small page size", "always [madvise] never", 0, k2M, "", false},
        {"64 KB pages", "always [madvise] never", 65536, 512 * 1024 * 1024, "", true},
        {"turned off by the user", "always [madvise] never", k4K, k2M, "glibc.malloc.hugetlb=0", false},
        {"turned off among others", "[always] madvise never", k4K, k2M,
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0:glibc.malloc.tcache_count=0", false},
        {"asked for by the user", "always [madvise] never", k4K, k2M, "glibc.malloc.hugetlb=1", true},
        {"turned off, then on again", "always [madvise] never", k4K, k2M,
         "glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1", true},
        {"another tunable's value", "always [madvise] never", k4K, k2M, "glibc.malloc.hugetlb=00", true},
        {"a name that only ends alike", "always [madvise] never", k4K, k2M, "x.glibc.malloc.hugetlb=0", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageFillFacts facts;
        facts.largePageMode = c.mode;
        facts.pageSize = c.pageSize;
        facts.largePageSize = c.largePageSize;
        facts.heapTunables = c.tunables;
        EXPECT_EQ(LargePagesFillFaster(facts), c.expected);
    }
    // The system's own answer does not change while the process runs.
    EXPECT_EQ(LargePagesFillFaster(), LargePagesFillFaster());
}

// The facts are the texts as read: a large page size only where the file names one larger than a
// small page, and the tunables as the environment holds them.
TEST(HeapTest, TheFactsComeFromTheSystemsFiles)
{
    struct Case
    {
        const char* what;
        std::string largeSize;
        size_t pageSize;
        size_t expectedPage, expectedLarge;
    };
    const Case cases[] = {
        {"no files", "", 4096, 4096, 2 * 1024 * 1024},
        {"a large page of 1 GB", "1073741824\n", 4096, 4096, 1073741824},
        {"a large page no larger than a small one", "4096\n", 4096, 4096, 2 * 1024 * 1024},
        {"a large page that is no number", "lots\n", 4096, 4096, 2 * 1024 * 1024},
        {"64 KB pages and 512 MB large ones", "536870912\n", 65536, 65536, 536870912},
        {"no small page size", "2097152\n", 0, 4096, 2 * 1024 * 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageFillFiles files;
        files.largePageMode = "always [madvise] never\n";
        files.largePageSize = c.largeSize;
        files.heapTunables = "glibc.malloc.arena_max=2";
        const PageFillFacts facts = PageFillFactsOf(files, c.pageSize);
        EXPECT_EQ(facts.largePageMode, files.largePageMode);
        EXPECT_EQ(facts.pageSize, c.expectedPage);
        EXPECT_EQ(facts.largePageSize, c.expectedLarge);
        EXPECT_EQ(facts.heapTunables, files.heapTunables);
    }
}
