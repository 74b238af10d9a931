// Fuzz target of the system's page facts: the first byte is the order from which free memory is handed
// back, the second chooses the large page mode, the rest is the free block list as /proc/buddyinfo
// gives it. Never a crash, undefined behaviour or a hang, and a system that hands nothing back asks
// for large pages whenever it gives them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kModes[] = {"always [madvise] never", "[always] madvise never",
                                         "always madvise [never]", ""};
    PageFillFacts facts;
    facts.reportedOrder = data[0];
    facts.largePageMode = kModes[data[1] % 4];
    facts.reportsFreeMemory = (data[1] & 4) != 0;
    facts.pageSize = (data[1] & 8) != 0 ? 65536 : 4096;
    facts.buddyInfo.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    const bool faster = LargePagesFillFaster(facts);
    const bool given = data[1] % 4 < 2;
    if (!facts.reportsFreeMemory && faster != given)
        std::abort();
    if (!given && faster)
        std::abort();
    return 0;
}
