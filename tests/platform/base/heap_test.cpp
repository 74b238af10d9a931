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
