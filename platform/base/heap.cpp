#include "platform/base/heap.h"

#include <link.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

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

void ReturnFreedHeapPages()
{
    // Whole free pages anywhere in every arena, not only at the heap's top.
    malloc_trim(0);
}

namespace
{
std::string ReadWhole(const char* path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

PageFillFacts ThisSystemsFacts()
{
    PageFillFiles files;
    files.largePageMode = ReadWhole("/sys/kernel/mm/transparent_hugepage/enabled");
    files.largePageSize = ReadWhole("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables != nullptr)
        files.heapTunables = tunables;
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
    facts.heapTunables = files.heapTunables;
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
    // The tunables are "name=value" items between colons; the last one of a name is the one glibc takes.
    bool off = false;
    for (std::size_t from = 0; from <= facts.heapTunables.size();)
    {
        std::size_t to = facts.heapTunables.find(':', from);
        if (to == std::string::npos)
            to = facts.heapTunables.size();
        const std::string_view item(facts.heapTunables.data() + from, to - from);
        constexpr std::string_view kName = "glibc.malloc.hugetlb=";
        if (item.substr(0, kName.size()) == kName)
            off = item.substr(kName.size()) == "0";
        from = to + 1;
    }
    return !off;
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
