#include "platform/base/heap.h"

#include <link.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#define KV_HEAP_IS_GLIBC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define KV_HEAP_IS_GLIBC 0
#endif
#endif
#ifndef KV_HEAP_IS_GLIBC
#define KV_HEAP_IS_GLIBC 1
#endif

void KeepFreedHeapResident()
{
    static std::once_flag s_once;
    std::call_once(s_once,
                   []
                   {
                       // The largest threshold glibc takes (32 MB on 64-bit): blocks below it come from
                       // the heap and stay there when freed; the fixed value also stops glibc from
                       // moving the threshold itself.
                       mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
                       // Free memory at the heap's top is never given back.
                       mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
                   });
}

namespace
{
// Free memory below the reported order that a large model's read and first picture take in small
// pages without reaching into the blocks the host was given back (a model of 300,000 faces takes
// some 500 MB fresh).
constexpr std::size_t kEnoughSmallFree = std::size_t(1) << 30;

std::string ReadWhole(const char* path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

unsigned Log2(std::size_t value)
{
    unsigned order = 0;
    while (value > 1)
    {
        value >>= 1;
        ++order;
    }
    return order;
}

// Bytes free in blocks of an order below `below`, summed over the zones of a /proc/buddyinfo text
// ("Node 0, zone Normal" and then the counts from order 0 up).
std::size_t FreeBelowOrder(const std::string& buddyInfo, unsigned below, std::size_t pageSize)
{
    // No system has blocks of more than a few thousand pages: a larger order is a misread line.
    constexpr unsigned kMostOrders = 32;
    std::size_t total = 0;
    std::istringstream lines(buddyInfo);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t zone = line.find("zone");
        if (zone == std::string::npos)
            continue;
        std::istringstream fields(line.substr(zone + 4));
        std::string name;
        fields >> name;
        unsigned long long count = 0;
        for (unsigned order = 0; order < below && order < kMostOrders && fields >> count; ++order)
        {
            const std::size_t block = pageSize << order;
            if (block != 0 && count > (SIZE_MAX - total) / block)
                return SIZE_MAX;
            total += static_cast<std::size_t>(count) * block;
        }
    }
    return total;
}

PageFillFacts ThisSystemsFacts()
{
    PageFillFiles files;
    files.largePageMode = ReadWhole("/sys/kernel/mm/transparent_hugepage/enabled");
    files.largePageSize = ReadWhole("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    files.reportingOrder = ReadWhole("/sys/module/page_reporting/parameters/page_reporting_order");
    if (!files.reportingOrder.empty())
    {
        files.reportedKib = ReadWhole("/sys/module/page_reporting/parameters/reported_kib");
        for (int device = 0; device < PageFillFiles::kBalloons; ++device)
            files.balloonFeatures.push_back(ReadWhole(
                ("/sys/bus/virtio/drivers/virtio_balloon/virtio" + std::to_string(device) + "/features")
                    .c_str()));
        files.buddyInfo = ReadWhole("/proc/buddyinfo");
    }
    return PageFillFactsOf(files, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

// A library preloaded into the program is a tool watching it or serving its heap (valgrind,
// heaptrack, another allocator): starting again would leave the tool, or ask the wrong heap. Some
// tools take their variable out of the environment once loaded, but not their library's name.
bool HasPreloadedLibrary()
{
    if (const char* preload = std::getenv("LD_PRELOAD"); preload != nullptr && preload[0] != '\0')
        return true;
    return dl_iterate_phdr(
               [](struct dl_phdr_info* info, size_t, void*) -> int
               { return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "preload") != nullptr; },
               nullptr) != 0;
}
} // namespace

PageFillFacts PageFillFactsOf(const PageFillFiles& files, std::size_t pageSize)
{
    PageFillFacts facts;
    facts.largePageMode = files.largePageMode;
    if (pageSize > 0)
        facts.pageSize = pageSize;
    if (const std::size_t large = std::strtoull(files.largePageSize.c_str(), nullptr, 10);
        large > facts.pageSize)
        facts.largePageSize = large;
    // A virtio balloon offers free page reporting with its feature bit 5, and the kernel says when it
    // reported memory already.
    bool bReports = std::strtoull(files.reportedKib.c_str(), nullptr, 10) > 0;
    for (const std::string& features : files.balloonFeatures)
        bReports = bReports || (features.size() > 5 && features[5] == '1');
    if (!files.reportingOrder.empty() && bReports)
    {
        facts.reportsFreeMemory = true;
        facts.reportedOrder = static_cast<unsigned>(std::strtoul(files.reportingOrder.c_str(), nullptr, 10));
        facts.buddyInfo = files.buddyInfo;
    }
    return facts;
}

std::optional<std::string> LargePageHeapTunables(const char* current, const std::string& kernelMode)
{
    // "always" backs every large enough mapping already; "never" (or no such file) backs none.
    if (kernelMode.find("[madvise]") == std::string::npos)
        return std::nullopt;
    const std::string now = current != nullptr ? current : "";
    // Whatever the user chose for it stands; it also ends the restart, which sets it.
    if (now.find("glibc.malloc.hugetlb") != std::string::npos)
        return std::nullopt;
    return now.empty() ? std::string("glibc.malloc.hugetlb=1") : now + ":glibc.malloc.hugetlb=1";
}

bool LargePagesFillFaster(const PageFillFacts& facts)
{
    const bool given = facts.largePageMode.find("[always]") != std::string::npos ||
                       facts.largePageMode.find("[madvise]") != std::string::npos;
    if (!given || facts.pageSize == 0 || facts.largePageSize <= facts.pageSize)
        return false;
    // Blocks between a large page and the reported order are still backed.
    if (!facts.reportsFreeMemory || facts.reportedOrder > Log2(facts.largePageSize / facts.pageSize))
        return true;
    return FreeBelowOrder(facts.buddyInfo, facts.reportedOrder, facts.pageSize) < kEnoughSmallFree;
}

bool LargePagesFillFaster()
{
    static const bool s_faster = LargePagesFillFaster(ThisSystemsFacts());
    return s_faster;
}

void StartWithLargePageHeap(char** argv)
{
    // The C library reads its tunables only while the program starts, and ignores them in a program
    // that runs with other rights than its user's.
    if (!KV_HEAP_IS_GLIBC || argv == nullptr || argv[0] == nullptr || getauxval(AT_SECURE) != 0)
        return;
    std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string mode((std::istreambuf_iterator<char>(modeFile)), std::istreambuf_iterator<char>());
    if (HasPreloadedLibrary() || !LargePagesFillFaster())
        return;
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = LargePageHeapTunables(current, mode);
    if (!tunables)
        return;
    const std::string before = current != nullptr ? current : "";
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    // The same program with the same arguments; the process keeps its id, files and signal dispositions.
    execv("/proc/self/exe", argv);
    // Not started again: on as it is, with the environment as it was.
    if (current != nullptr)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}
