// Fuzz target of the texts the page policy reads: the first byte picks the small page size, the rest
// holds the large-page mode, the large page size and the environment's heap tunables, each field ended
// by 0x1e; the mode also goes through the heap tunables with the environment's text. Never a crash,
// undefined behaviour or a hang; the facts keep a large page larger than a small one, large pages are
// asked for only where the kernel gives them, and always there unless the tunables turn them off.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    static const std::size_t kPageSizes[] = {4096, 16384, 65536, 0};
    std::vector<std::string> fields(1);
    for (size_t i = 1; i < size; ++i)
    {
        if (data[i] == 0x1e)
            fields.emplace_back();
        else
            fields.back().push_back(static_cast<char>(data[i]));
    }
    fields.resize(std::max<size_t>(fields.size(), 3));
    PageFillFiles files;
    files.largePageMode = fields[0];
    files.largePageSize = fields[1];
    files.heapTunables = fields[2];
    const PageFillFacts facts = PageFillFactsOf(files, kPageSizes[data[0] % 4]);
    if (facts.pageSize == 0 || facts.largePageSize <= facts.pageSize ||
        facts.heapTunables != files.heapTunables)
        std::abort();
    const bool given = facts.largePageMode.find("[always]") != std::string::npos ||
                       facts.largePageMode.find("[madvise]") != std::string::npos;
    const bool asked = LargePagesFillFaster(facts);
    if (asked && !given)
        std::abort();
    if (given && !asked && facts.heapTunables.find("glibc.malloc.hugetlb=0") == std::string::npos)
        std::abort();
    const std::optional<std::string> tunables =
        LargePageHeapTunables(files.heapTunables.c_str(), files.largePageMode);
    if (tunables && tunables->find("glibc.malloc.hugetlb=1") == std::string::npos)
        std::abort();
    return 0;
}
