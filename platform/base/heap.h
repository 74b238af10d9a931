// The process heap's policies: long-lived drawing, and large pages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Keeps freed memory in the process instead of handing it back to the system: a view that frees and
// allocates the same large buffers every frame would otherwise fault them in anew each frame.
// Idempotent; the first call sets the policy for the whole process.
void KeepFreedHeapResident();

// What decides whether memory touched for the first time fills sooner in the system's large pages
// than in its small ones.
struct PageFillFacts
{
    // The text of /sys/kernel/mm/transparent_hugepage/enabled (empty where there is none).
    std::string largePageMode;
    // The size of a small and of a large page.
    std::size_t pageSize = 4096;
    std::size_t largePageSize = 2 * 1024 * 1024;
    // Whether the system hands free memory back to the machine it runs on (a virtual machine's free
    // page reporting), and from which block order on (in small pages, as a power of two).
    bool reportsFreeMemory = false;
    unsigned reportedOrder = 0;
    // The text of /proc/buddyinfo: each zone's count of free blocks of each order.
    std::string buddyInfo;
};

// The texts of the system files the facts come from, as read (empty where a file is missing).
struct PageFillFiles
{
    std::string largePageMode;  // /sys/kernel/mm/transparent_hugepage/enabled
    std::string largePageSize;  // /sys/kernel/mm/transparent_hugepage/hpage_pmd_size
    std::string reportingOrder; // /sys/module/page_reporting/parameters/page_reporting_order
    std::string reportedKib;    // /sys/module/page_reporting/parameters/reported_kib
    // /sys/bus/virtio/drivers/virtio_balloon/virtio<N>/features for the first balloons.
    static constexpr int kBalloons = 16;
    std::vector<std::string> balloonFeatures;
    std::string buddyInfo; // /proc/buddyinfo
};
// The facts the files tell, with the system's small page size.
PageFillFacts PageFillFactsOf(const PageFillFiles& files, std::size_t pageSize);

// Whether the large pages are worth asking for. A virtual machine that hands free memory back to its
// host in blocks of a large page or more gets each large page back only through the host, which backs
// it anew (on the machines measured 8 to 12 ms a megabyte, against half a millisecond for small pages),
// while small pages come first from the free blocks smaller than that, which the host still backs.
// Large pages are then asked for only while those smaller blocks hold less than a large model's read
// needs; everywhere else they are asked for, as a page fault per 4 KB costs more than one per 2 MB.
bool LargePagesFillFaster(const PageFillFacts& facts);
// The same for this system, read once.
bool LargePagesFillFaster();

// Where the system backs memory with large pages only on request, starts the program again at once
// with the C library's heap making that request (its tunable glibc.malloc.hugetlb): a picture's
// software rendering and a model's read touch hundreds of megabytes for the first time, and where
// small pages are not backed already every one of them costs a fault (a fifth to a third of a
// picture's time). Returns when the program goes on as it is: the heap already asks or may not, the
// system gives large pages always or never, large pages fill no faster (LargePagesFillFaster), the C
// library is not the allocator (sanitizer builds), a library is preloaded (a tool such as valgrind or
// heaptrack watches the program), or the start fails.
// Call first thing in main, before anything is opened or started.
void StartWithLargePageHeap(char** argv);

// The value of GLIBC_TUNABLES that asks for large pages, given its value now (null when unset) and
// the kernel's mode (the text of /sys/kernel/mm/transparent_hugepage/enabled); none when the heap
// should be left as it is.
std::optional<std::string> LargePageHeapTunables(const char* current, const std::string& kernelMode);
