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

// Large pages are asked for unless the system hands free memory of a large page or more back to its
// host and still has enough smaller free blocks, which the host backs, for a large model in small
// pages. The free block counts are /proc/buddyinfo's, from order 0 up.
TEST(HeapTest, LargePagesAreAskedUnlessTheHostMustBackThemAnew)
{
    // 4 KB pages: 2,400 MB free below order 9 in the Normal zone, 2,000 MB of it in blocks of 1 MB.
    const std::string plentySmall =
        "Node 0, zone      DMA      0      0      0      0      0      0      0      0"
        "      1      1      3 \n"
        "Node 0, zone   Normal  12800  6400  3200  1600  800  400  200  100  2000"
        "   1604   2590 \n";
    // 512 MB free below order 9 (all of it in blocks of 1 MB), and much more in the larger blocks.
    const std::string littleSmall =
        "Node 0, zone   Normal      0      0      0      0      0      0      0      0"
        "    512   1604   2590 \n";
    // Two zones that only together hold a gigabyte below order 9.
    const std::string splitSmall =
        "Node 0, zone    DMA32      0      0      0      0      0      0      0      0"
        "    512      2    753 \n"
        "Node 0, zone   Normal      0      0      0      0      0      0      0      0"
        "    512   1604   2590 \n";
    struct Case
    {
        const char* what;
        const char* mode;
        bool reports;
        unsigned order;
        std::string buddy;
        bool expected;
    };
    const Case cases[] = {
        {"no reporting", "always [madvise] never", false, 0, "", true},
        {"no reporting, always", "[always] madvise never", false, 0, "", true},
        {"no large pages", "always madvise [never]", false, 0, "", false},
        {"no such file", "", false, 0, "", false},
        {"reported from a large page, small blocks plenty", "always [madvise] never", true, 9, plentySmall,
         false},
        {"reported from a large page, small blocks few", "always [madvise] never", true, 9, littleSmall,
         true},
        {"two zones together are enough", "always [madvise] never", true, 9, splitSmall, false},
        // The blocks of 1 MB are handed back too, and the 400 MB below them are too few.
        {"reported from below a large page", "always [madvise] never", true, 8, plentySmall, true},
        {"reported only above a large page", "always [madvise] never", true, 10, plentySmall, true},
        {"an unreadable block list", "always [madvise] never", true, 9, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageFillFacts facts;
        facts.largePageMode = c.mode;
        facts.reportsFreeMemory = c.reports;
        facts.reportedOrder = c.order;
        facts.buddyInfo = c.buddy;
        EXPECT_EQ(LargePagesFillFaster(facts), c.expected);
    }
    // The system's own answer does not change while the process runs.
    EXPECT_EQ(LargePagesFillFaster(), LargePagesFillFaster());
}

// The facts as the system's files tell them: a large page larger than a small one, and reporting only
// where a reporting order is given and a balloon offers it or memory was reported already.
TEST(HeapTest, TheFactsComeFromTheSystemsFiles)
{
    struct Case
    {
        const char* what;
        std::string largeSize, order, reported;
        std::vector<std::string> balloons;
        size_t expectedLarge;
        bool expectedReports;
        unsigned expectedOrder;
    };
    const std::string offers = "0000010000000000000000000000000000000000000000000000000000000000\n";
    const std::string lacks = "0000000000000000000000000000000000000000000000000000000000000000\n";
    const Case cases[] = {
        {"no files", "", "", "", {}, 2 * 1024 * 1024, false, 0},
        {"a large page of 1 GB", "1073741824\n", "", "", {}, 1073741824, false, 0},
        {"a large page no larger than a small one", "4096\n", "", "", {}, 2 * 1024 * 1024, false, 0},
        {"a large page that is no number", "lots\n", "", "", {}, 2 * 1024 * 1024, false, 0},
        {"a balloon that reports", "", "9\n", "0\n", {lacks, offers}, 2 * 1024 * 1024, true, 9},
        {"memory reported already", "", "10\n", "4096\n", {}, 2 * 1024 * 1024, true, 10},
        {"a balloon without the feature", "", "9\n", "0\n", {lacks}, 2 * 1024 * 1024, false, 0},
        {"a feature word cut short", "", "9\n", "", {"00000"}, 2 * 1024 * 1024, false, 0},
        {"a report without an order", "", "", "4096\n", {offers}, 2 * 1024 * 1024, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PageFillFiles files;
        files.largePageMode = "always [madvise] never\n";
        files.largePageSize = c.largeSize;
        files.reportingOrder = c.order;
        files.reportedKib = c.reported;
        files.balloonFeatures = c.balloons;
        files.buddyInfo = "Node 0, zone   Normal      1      2 \n";
        const PageFillFacts facts = PageFillFactsOf(files, 4096);
        EXPECT_EQ(facts.largePageMode, files.largePageMode);
        EXPECT_EQ(facts.pageSize, 4096u);
        EXPECT_EQ(facts.largePageSize, c.expectedLarge);
        EXPECT_EQ(facts.reportsFreeMemory, c.expectedReports);
        EXPECT_EQ(facts.reportedOrder, c.expectedOrder);
        EXPECT_EQ(facts.buddyInfo, c.expectedReports ? files.buddyInfo : std::string());
    }
}
