// Fuzz target of the system's page facts: the first byte chooses the page sizes, the rest up to a NUL
// is the large page mode as /sys gives it and what follows the environment's GLIBC_TUNABLES. Never a
// crash, undefined behaviour or a hang; large pages asked only where the mode names them given, and
// the start again's tunables asked only where large pages are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static const std::size_t kSizes[] = {0, 4096, 65536, 2 * 1024 * 1024, 512 * 1024 * 1024};
    PageFillFacts facts;
    facts.pageSize = kSizes[data[0] % 5];
    facts.largePageSize = kSizes[(data[0] / 5) % 5];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    facts.largePageMode = rest.substr(0, nul);
    if (nul != std::string::npos)
        facts.heapTunables = rest.substr(nul + 1);
    const bool asked = LargePagesFillFaster(facts);
    const bool given = facts.largePageMode.find("[always]") != std::string::npos ||
                       facts.largePageMode.find("[madvise]") != std::string::npos;
    if (asked && (!given || facts.largePageSize <= facts.pageSize || facts.pageSize == 0))
        std::abort();
    if (given && facts.largePageSize > facts.pageSize && facts.pageSize != 0 &&
        facts.heapTunables.find("hugetlb=0") == std::string::npos && !asked)
        std::abort();
    const std::optional<std::string> tunables =
        LargePageHeapTunables(facts.heapTunables.c_str(), facts.largePageMode);
    if (tunables && tunables->find("glibc.malloc.hugetlb=1") == std::string::npos)
        std::abort();
    return 0;
}
