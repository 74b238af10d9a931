// Fuzz target of the system files the page policy reads: the first byte picks the small page size, the
// rest holds the texts of the large-page mode, the large page size, the reporting order, the reported
// memory, the free block list (/proc/buddyinfo) and the balloons' feature words, each field ended by
// 0x1e; the mode also goes through the heap tunables with the environment's text. Never a crash,
// undefined behaviour or a hang; the facts keep a large page larger than a small one, tell of reporting
// only where the order and a report say so, and large pages are asked for only where the kernel gives
// them, always where it gives them and nothing is handed back.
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
    fields.resize(std::max<size_t>(fields.size(), 6));
    PageFillFiles files;
    files.largePageMode = fields[0];
    files.largePageSize = fields[1];
    files.reportingOrder = fields[2];
    files.reportedKib = fields[3];
    files.buddyInfo = fields[4];
    for (size_t i = 5; i < fields.size() && files.balloonFeatures.size() < PageFillFiles::kBalloons; ++i)
        files.balloonFeatures.push_back(fields[i]);
    const PageFillFacts facts = PageFillFactsOf(files, kPageSizes[data[0] % 4]);
    if (facts.pageSize == 0 || facts.largePageSize <= facts.pageSize)
        std::abort();
    if (facts.reportsFreeMemory && files.reportingOrder.empty())
        std::abort();
    if (!facts.reportsFreeMemory && !facts.buddyInfo.empty())
        std::abort();
    const bool given = facts.largePageMode.find("[always]") != std::string::npos ||
                       facts.largePageMode.find("[madvise]") != std::string::npos;
    const bool faster = LargePagesFillFaster(facts);
    if ((faster && !given) || (given && !facts.reportsFreeMemory && !faster))
        std::abort();
    const std::optional<std::string> tunables = LargePageHeapTunables(fields[3].c_str(), files.largePageMode);
    if (tunables && tunables->find("glibc.malloc.hugetlb=1") == std::string::npos)
        std::abort();
    return 0;
}
