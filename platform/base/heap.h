// The process heap's policies: long-lived drawing, and large pages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Keeps freed memory in the process instead of handing it back to the system: a view that frees and
// allocates the same large buffers every frame would otherwise fault them in anew each frame.
// Idempotent; the first call sets the policy for the whole process.
void KeepFreedHeapResident();

// Hands the heap's wholly free pages back to the system, once: between a step that frees much it
// allocated in small blocks (a model's read) and one whose memory is mostly new (a picture's software
// rendering), what the first left free would otherwise stay resident beside the second's peak.
void ReturnFreedHeapPages();

// What the system says of its large pages.
struct PageFillFacts
{
    // The text of /sys/kernel/mm/transparent_hugepage/enabled (empty where there is none).
    std::string largePageMode;
    // The size of a small and of a large page (0 where the system names none).
    std::size_t pageSize = 4096;
    std::size_t largePageSize = 2 * 1024 * 1024;
    // The environment's GLIBC_TUNABLES, where the user may have turned the heap's large pages off.
    std::string heapTunables;
};

// The texts the facts come from, as read: the system's files (empty where a file is missing) and
// the environment's heap tunables.
struct PageFillFiles
{
    std::string largePageMode; // /sys/kernel/mm/transparent_hugepage/enabled
    std::string largePageSize; // /sys/kernel/mm/transparent_hugepage/hpage_pmd_size
    std::string heapTunables;  // GLIBC_TUNABLES
};
// The facts the texts tell, with the system's small page size.
PageFillFacts PageFillFactsOf(const PageFillFiles& files, std::size_t pageSize);

// Whether the large pages are asked for: wherever the system gives them, always or on request, unless
// the user turned them off for the heap (glibc.malloc.hugetlb=0). One rule, read from settings alone,
// so that a user can tell what the program does and every run of it (and every benchmark set beside
// it) does the same. A picture's software rendering and a model's read touch hundreds of megabytes
// for the first time, and a fault per 2 MB costs less than one per 4 KB. A host that backs the large pages
// anew each time made them slower on one day's machines and no slower on another's (docs/performance.md).
bool LargePagesFillFaster(const PageFillFacts& facts);
// The same for this system, read once.
bool LargePagesFillFaster();

// Where the system backs memory with large pages only on request, starts the program again at once
// with the C library's heap making that request (its tunable glibc.malloc.hugetlb): a picture's
// software rendering and a model's read touch hundreds of megabytes for the first time, each small page
// of them a fault. Returns when the program goes on as it is: the heap already asks or may not, the
// system gives large pages always or never, the C
// library is not the allocator (sanitizer builds), a library is preloaded (a tool such as valgrind or
// heaptrack watches the program), or the start fails.
// Call first thing in main, before anything is opened or started.
void StartWithLargePageHeap(char** argv);

// The value of GLIBC_TUNABLES that asks for large pages, given its value now (null when unset) and
// the kernel's mode (the text of /sys/kernel/mm/transparent_hugepage/enabled); none when the heap
// should be left as it is.
std::optional<std::string> LargePageHeapTunables(const char* current, const std::string& kernelMode);
