/*
 * Serves the engine's raw memory in two ways: general blocks from the C heap, and page-granular
 * ranges cut from an emulated program break. Page requests first reuse released pages recorded in
 * two-bit page maps, or else move the break up, and then mark the range as in use. Freeing lowers
 * the break when the range ends at the top and otherwise marks its pages as released. The maps and
 * the lowest and highest addresses are static, so all managers share them. The free functions go
 * to one current manager, and a callback can supply it only if it is set before the first of those
 * calls installs the built-in one.
 */
#include "engine/core/qxSystemMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/qxOutput.h"

namespace Qon::Core
{

qxSystemMemory* qxSystemMemoryManager = nullptr;
qxMacosSystemMemory qxMacosSystemMemoryManager;
qxSystemMemoryCallback qxCallback = nullptr;

// The two marks start inverted, lowest at all ones and highest at zero, so the first recorded
// range sets both. An all-ones lowest address therefore also means that no range has been recorded
// yet.
char* qxSystemMemory::_lowestAddress = kNoSystemAddress;
char* qxSystemMemory::_highestAddress = nullptr;
qxSystemMemoryArenaState* qxSystemMemory::_arenaManagers[qxSystemMemory::kRegions] = {};

namespace
{

constexpr uint64_t kPage = qxSystemMemory::kPageSize;
constexpr uint64_t kRegionBytes = uint64_t(1) << qxSystemMemory::kRegionShift;
constexpr uint64_t kWindowBytes = kRegionBytes * qxSystemMemory::kRegions;
// The page count and the region shift describe the same size and must change together: 16384 pages
// of 4096 bytes are 64 MiB, which is 1 << 26.
constexpr unsigned int kPagesPerRegion = qxSystemMemoryArenaState::kPages;

// The program break. glibc's malloc owns the process's real break, so the engine's break grows
// in a window of address space reserved once and made accessible page by page as it grows.
class EmulatedBreak
{
public:
    char* base()
    {
        std::call_once(_reserved,
                       [this]
                       {
                           // PROT_NONE with MAP_NORESERVE claims addresses only, so 4 GiB can be
                           // reserved without backing memory; move() opens the pages later. If the
                           // reservation fails, call_once does not try again and base() stays
                           // null.
                           void* window = ::mmap(nullptr, kWindowBytes, PROT_NONE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                           _base = window == MAP_FAILED ? nullptr : static_cast<char*>(window);
                       });
        return _base;
    }

    // As sbrk: the previous break, or all ones (errno ENOMEM) when the break cannot move.
    char* move(long delta)
    {
        // This must come before the lock and before any use of _base, since base() makes the
        // reservation on first use.
        char* window = base();
        if (!window)
        {
            errno = ENOMEM;
            return kNoSystemAddress;
        }
        // The lock covers the break and the committed mark, not the page maps.
        std::lock_guard<std::mutex> guard(_mutex);
        uint64_t old = _break;
        uint64_t wanted;
        if (delta >= 0)
        {
            // Comparing with the room that is left, rather than adding first, keeps the sum from
            // overflowing. A break exactly at the window's end is allowed.
            if (uint64_t(delta) > kWindowBytes - old)
            {
                errno = ENOMEM;
                return kNoSystemAddress;
            }
            wanted = old + uint64_t(delta);
        }
        else
        {
            // Negating the smallest long directly would overflow, so one is added before the
            // negation and again after it. For -4096 this gives 4095 + 1 = 4096.
            uint64_t shrink = uint64_t(-(delta + 1)) + 1;
            // Shrinking below the start of the window is refused with EINVAL, whereas failed
            // growth reports ENOMEM.
            if (shrink > old)
            {
                errno = EINVAL;
                return kNoSystemAddress;
            }
            wanted = old - shrink;
        }
        // Both breaks are rounded up to whole pages, because a partly used page must stay
        // accessible. Shrinking from 5000 to 4000 gives held = 8192 and pages = 4096, so only the
        // second page is given back; shrinking from 5000 to 4500 gives back nothing.
        uint64_t pages = (wanted + kPage - 1) / kPage * kPage;
        uint64_t held = (old + kPage - 1) / kPage * kPage;
        // Only pages never opened before need mprotect. Growing again over pages that an earlier
        // shrink gave back skips the call, since they kept their access rights.
        if (pages > _committed)
        {
            if (::mprotect(window + _committed, pages - _committed, PROT_READ | PROT_WRITE) != 0)
            {
                errno = ENOMEM;
                return kNoSystemAddress;
            }
            _committed = pages;
        }
        else if (pages < held)
        {
            // The pages go back to the system and read as zeros when the break grows over them
            // again, as with sbrk; they stay addressable so that a stale look never faults.
            ::madvise(window + pages, held - pages, MADV_DONTNEED);
        }
        // The break moves only after the pages are accessible, so a failed mprotect leaves it
        // where it was.
        _break = wanted;
        return window + old;
    }

private:
    std::once_flag _reserved;
    std::mutex _mutex;
    char* _base = nullptr;
    // Offset of the break from the window's start, in bytes and not necessarily page-aligned. It
    // stays between 0 and kWindowBytes.
    uint64_t _break = 0;
    // Bytes from the window's start that are readable and writable. It is a multiple of the page
    // size, is never below the break and never goes down.
    uint64_t _committed = 0;
};

EmulatedBreak& programBreak()
{
    // Allocated and never deleted, so the break still works while static objects are being
    // destroyed at exit.
    static EmulatedBreak* instance = new EmulatedBreak;
    return *instance;
}

uintptr_t addr(const char* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Installs the built-in manager if none is set, without asking the callback. Once this has run,
// qxSystemMemoryStartup() finds a manager and no longer asks the callback either.
qxSystemMemory* manager()
{
    qxSystemMemory::startUp();
    return qxSystemMemoryManager;
}

// The order must match the values array in dump(). Each format takes its value twice, once as
// signed decimal and once as hexadecimal.
const char* const kStatisticsLines[6] = {
    "  totalSystemMemorySize     %d (0x%x)\n", "  allocationSpan            %d (0x%x)\n",
    "  maximumSpan               %d (0x%x)\n", "  allocatedAndInUse         %d (0x%x)\n",
    "  allocatedAndAvailable     %d (0x%x)\n", "  freeFromTop               %d (0x%x)\n"};

void printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    qxOutput::toStandardOutVaList(format, args);
    va_end(args);
    qxOutput::flushStandardOut();
}

} // namespace

// ---- Page maps

void qxSystemMemoryArenaState::setBlockState(unsigned int page, unsigned int state)
{
    // Sixteen pages share a word, lowest bits first. Page 17 is in word 1 at shift 2, so its old
    // state is cleared with ~(3 << 2) before the new one is put in.
    unsigned int shift = 2 * (page % 16);
    _words[page / 16] = (_words[page / 16] & ~(3u << shift)) | ((state & 3u) << shift);
}

// A range that runs past the region's last page is cut off there; a caller that spans regions must
// go map by map, as setSystemMemoryInfo() does.
void qxSystemMemoryArenaState::setBlockRangeState(unsigned int page, unsigned int count, unsigned int state)
{
    for (unsigned int i = 0; i < count && page + i < kPages; ++i)
        setBlockState(page + i, state);
}

unsigned int qxSystemMemoryArenaState::getBlockRunSize(unsigned int page, unsigned int maximum,
                                                       unsigned int state, unsigned int mask) const
{
    unsigned int run = 0;
    // The mask lets one call accept several states: state 1 with mask 1 counts both released (1)
    // and in-use (3) pages, while mask 3 asks for an exact match. A state with bits outside the
    // mask matches nothing.
    while (page + run < kPages && run < maximum && (getBlockState(page + run) & mask) == state)
        ++run;
    return run;
}

// Adds to the counts without clearing them, so the statistics can sum over several maps. The
// caller sets them to zero first.
void qxSystemMemoryArenaState::getStateCounts(unsigned int counts[4]) const
{
    for (unsigned int page = 0; page < kPages; ++page)
        ++counts[getBlockState(page)];
}

// ---- The window and its maps

char* qxSystemMemory::windowBase()
{
    return programBreak().base();
}

bool qxSystemMemory::inWindow(const char* address)
{
    char* base = windowBase();
    // The window's end itself counts as inside, because callers also test the address just past a
    // range, and a range may end exactly there. Such an address has no page of its own.
    return base && addr(address) >= addr(base) && addr(address) - addr(base) <= kWindowBytes;
}

uint64_t qxSystemMemory::windowOffset(const char* address)
{
    return addr(address) - addr(windowBase());
}

// Returns null for a region beyond the window, for a region without a map when make is false, and
// when the allocation fails. A failed allocation leaves the entry null, so a later call tries
// again.
qxSystemMemoryArenaState* qxSystemMemory::pageMap(unsigned int region, bool make)
{
    if (region >= kRegions)
        return nullptr;
    if (!_arenaManagers[region] && make)
    {
        auto* map = static_cast<qxSystemMemoryArenaState*>(localAlloc(sizeof(qxSystemMemoryArenaState)));
        // Zero is state 0 for each page, so a new map says that the engine holds nothing in the
        // region.
        if (map)
            std::memset(map, 0, sizeof *map);
        _arenaManagers[region] = map;
    }
    return _arenaManagers[region];
}

// ---- The C heap

qxSystemMemory::~qxSystemMemory() {}

void qxSystemMemory::systemMemoryClean()
{
    for (auto& map : _arenaManagers)
    {
        if (map)
            localFree(map);
        // Clearing the entry lets pageMap() build a new, empty map if the region is used again.
        map = nullptr;
    }
}

namespace
{
std::atomic<bool> s_largePageAdvice{true};

// A block of several large pages is a model's vertices or a picture, written soon after in full: its
// first touch faults a large page at a time rather than one for every 4 KB, as the entities' regions
// do. Only the large pages wholly inside the block are asked for, so that no neighbour's memory is
// held with it. Only advice: without large pages the block fills as any other.
void adviseLargePages(void* block, size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLargePage = 2 * 1024 * 1024;
    // Blocks under 4 MiB are left alone. The flag guards no other data, so relaxed order is
    // enough.
    if (block == nullptr || size < 2 * kLargePage || !s_largePageAdvice.load(std::memory_order_relaxed))
        return;
    // The start is rounded up and the end down to 2 MiB. A 5 MiB block starting 1 MiB past a
    // boundary covers 1 to 6 MiB, and the advice covers 2 to 6 MiB.
    const uintptr_t from = (addr(static_cast<char*>(block)) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (addr(static_cast<char*>(block)) + size) & ~(kLargePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}
} // namespace

void qxSystemMemory::setLargePageAdvice(bool advise)
{
    s_largePageAdvice.store(advise, std::memory_order_relaxed);
}

void* qxSystemMemory::systemMalloc(size_t size)
{
    void* block = std::malloc(size);
    adviseLargePages(block, size);
    return block;
}
void* qxSystemMemory::systemCalloc(size_t count, size_t size)
{
    void* block = std::calloc(count, size);
    // calloc returns null when count * size overflows, so after this test the product is known to
    // fit.
    if (block != nullptr)
        adviseLargePages(block, count * size);
    return block;
}
void* qxSystemMemory::systemRealloc(void* pointer, size_t size)
{
    // On failure the result is null and the old block is still valid and still the caller's, so
    // the caller must keep its pointer until it has tested the result.
    void* block = std::realloc(pointer, size);
    adviseLargePages(block, size);
    return block;
}
void qxSystemMemory::systemFree(void* pointer)
{
    std::free(pointer);
}

char* qxSystemMemory::systemStrdup(const char* text)
{
    // Null is copied as an empty string, so a null result means only that memory ran out.
    if (!text)
        text = "";
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(systemMalloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void* qxSystemMemory::localAlloc(size_t size)
{
    // Goes through the virtual systemMalloc(), so a manager that overrides it also decides where
    // the page maps live. They must be released with localFree().
    return systemMalloc(size);
}
void qxSystemMemory::localFree(void* pointer)
{
    systemFree(pointer);
}

// ---- Page-granular memory

qxResult qxSystemMemory::setSystemMemoryInfo(unsigned int state, char* address, size_t length)
{
    // A range outside the window is not recorded, and the answer is still success.
    if (!inWindow(address) || !inWindow(address + length))
        return Qon::kSuccess;
    uint64_t start = windowOffset(address), end = start + length;
    unsigned int firstRegion = unsigned(start >> kRegionShift), lastRegion = unsigned(end >> kRegionShift);
    for (unsigned int region = firstRegion; region <= lastRegion && region < kRegions; ++region)
    {
        qxSystemMemoryArenaState* map = pageMap(region, true);
        if (!map)
            continue;
        // The first region starts at the range's own page and the last stops at its end; regions
        // between are filled whole. When a range ends on a region boundary, as with 64 MiB from
        // offset 0, the last region is 1 with from = to = 0, so nothing is marked there.
        unsigned int from = region == firstRegion ? unsigned((start % kRegionBytes) / kPage) : 0;
        unsigned int to = region == lastRegion ? unsigned((end % kRegionBytes) / kPage) : kPagesPerRegion;
        if (to > from)
            map->setBlockRangeState(from, to - from, state);
    }
    // The marks only widen here, even when pages are given back with state 0. They bound the
    // search in findFit().
    if (addr(address) < addr(_lowestAddress))
        _lowestAddress = address;
    if (addr(address + length) > addr(_highestAddress))
        _highestAddress = address + length;
    return Qon::kSuccess;
}

bool qxSystemMemory::checkFree(char* address, size_t length)
{
    if (length == 0 || !inWindow(address) || !inWindow(address + length))
        return false;
    // last is exclusive, so a range ending at the window's end never indexes an entry past the
    // last region.
    uint64_t first = windowOffset(address) / kPage, last = windowOffset(address + length) / kPage;
    for (uint64_t page = first; page < last; ++page)
    {
        // A region without a map has no released pages. States 0 and 3 fail alike: only pages the
        // engine holds and has released may be taken again.
        qxSystemMemoryArenaState* map = _arenaManagers[page / kPagesPerRegion];
        if (!map || map->getBlockState(unsigned(page % kPagesPerRegion)) != 1)
            return false;
    }
    return true;
}

// First fit by address: returns the start of the first long enough run of released pages, without
// marking it. systemAllocate() does the marking.
char* qxSystemMemory::findFit(size_t length)
{
    if (_lowestAddress == kNoSystemAddress || !inWindow(_lowestAddress) || !inWindow(_highestAddress))
        return kNoSystemAddress;
    // Rounds up to whole pages: 8193 bytes need 3.
    uint64_t need = (uint64_t(length) + kPage - 1) / kPage;
    uint64_t first = windowOffset(_lowestAddress) / kPage, last = windowOffset(_highestAddress) / kPage;
    uint64_t count = 0, runStart = 0;
    for (uint64_t page = first; page < last; ++page)
    {
        qxSystemMemoryArenaState* map = _arenaManagers[page / kPagesPerRegion];
        if (!map)
        {
            // A run goes on across a region without a map.
            page = (page / kPagesPerRegion + 1) * kPagesPerRegion - 1;
            continue;
        }
        if (map->getBlockState(unsigned(page % kPagesPerRegion)) == 1)
        {
            if (count == 0)
                runStart = page;
            if (++count >= need)
                return windowBase() + runStart * kPage;
        }
        else
        {
            count = 0;
        }
    }
    return kNoSystemAddress;
}

// With no address given, a released run is preferred to growing the break. With an address, the
// range must be released already, start at the top, or begin in released pages that reach the top;
// otherwise the call fails. Reused pages keep their old contents, as nothing clears them.
char* qxSystemMemory::systemAllocate(char* address, size_t length)
{
    char* result = kNoSystemAddress;
    if (!address)
    {
        result = findFit(length);
        if (result == kNoSystemAddress)
            result = adjustHeap(long(length));
    }
    else if (checkFree(address, length))
    {
        result = address;
    }
    else
    {
        char* top = getSystemTop();
        if (top == kNoSystemAddress)
            return kNoSystemAddress;
        if (address == top)
        {
            char* grown = adjustHeap(long(length));
            if (grown == kNoSystemAddress)
                return kNoSystemAddress;
            // The top was read in a separate call, so the break may have moved since then. Growth
            // that does not start at the requested address is undone.
            if (grown != address)
            {
                adjustHeap(-long(length));
                return kNoSystemAddress;
            }
            result = address;
        }
        else if (addr(address) > addr(top))
        {
            return kNoSystemAddress;
        }
        else
        {
            // A range that ends at or below the top would need all its pages released, and
            // checkFree() has already refused that. One that crosses the top needs its lower part
            // released: with the top at 0x5000, address 0x4000 and length 0x3000, page 4 must be
            // free and the break grows by 0x2000.
            if (addr(address) + length <= addr(top) || !checkFree(address, size_t(top - address)))
                return kNoSystemAddress;
            long more = long(addr(address) + length - addr(top));
            char* grown = adjustHeap(more);
            if (grown == kNoSystemAddress)
                return kNoSystemAddress;
            if (grown != top)
            {
                adjustHeap(-more);
                return kNoSystemAddress;
            }
            result = address;
        }
    }
    if (result != kNoSystemAddress)
        setSystemMemoryInfo(3, result, length);
    return result;
}

qxResult qxSystemMemory::systemDeallocate(char* address, size_t length)
{
    // Only a range that ends exactly at the top lowers the break. Released pages just below it are
    // not given back with it; they stay in state 1 for reuse.
    if (address + length == getSystemTop())
    {
        if (adjustHeap(-long(length)) == kNoSystemAddress)
            return Qon::kFailure;
        // Marked only after the break has moved, so a failed shrink leaves the maps unchanged.
        setSystemMemoryInfo(0, address, length);
        return Qon::kSuccess;
    }
    return release(address, length);
}

qxResult qxSystemMemory::release(char* address, size_t length)
{
    // Only the map changes: the pages stay accessible and keep their contents until they are
    // allocated again.
    setSystemMemoryInfo(1, address, length);
    return Qon::kSuccess;
}

char* qxSystemMemory::systemMemory(long delta)
{
    if (delta > 0)
    {
        char* result = systemAllocate(getSystemTop(), size_t(delta));
        // When the top cannot grow, any released run will do, so unlike with sbrk the result need
        // not follow the previous block.
        if (result == kNoSystemAddress)
            result = systemAllocate(nullptr, size_t(delta));
        return result;
    }
    if (delta < 0)
    {
        systemDeallocate(getSystemTop() + delta, size_t(-delta));
        // A shrink answers with the new top, where sbrk would give the previous break.
        return getSystemTop();
    }
    return getSystemTop();
}

char* qxSystemMemory::getSystemTop()
{
    // A zero move reads the break. In the built-in manager it also rounds the break up to a page,
    // so the top it returns is page-aligned.
    char* top = adjustHeap(0);
    return top ? top : kNoSystemAddress;
}

char* qxSystemMemory::getSystemBase()
{
    return _lowestAddress == kNoSystemAddress ? nullptr : _lowestAddress;
}
unsigned int qxSystemMemory::getPageSize()
{
    return kPageSize;
}
unsigned int qxSystemMemory::getRegionSize()
{
    // Not the 64 MiB region of the page maps, which is set by kRegionShift.
    return 65536;
}
char* qxSystemMemory::getLowestAddress()
{
    return _lowestAddress;
}
char* qxSystemMemory::getHighestAddress()
{
    return _highestAddress;
}
unsigned int qxSystemMemory::getSystemMallocOverhead(void*)
{
    return 0;
}

// Without a program break of its own the base manager answers "no break": page-granular
// requests are then served from released pages only.
char* qxSystemMemory::adjustHeap(long)
{
    return kNoSystemAddress;
}

void qxSystemMemory::getSystemMemoryStatistics(qxSystemMemoryStatistics* statistics)
{
    unsigned int counts[4] = {0, 0, 0, 0};
    for (auto* map : _arenaManagers)
        if (map)
            map->getStateCounts(counts);
    char* top = getSystemTop();
    // A manager without a break has no top, so the highest recorded address takes its place.
    char* upper = top == kNoSystemAddress ? _highestAddress : top;
    // -1 marks a figure that is not measured, here and in freeFromTop.
    statistics->totalSystemMemorySize = -1;
    statistics->allocationSpan = int(uint32_t(addr(upper) - addr(_lowestAddress)));
    statistics->maximumSpan = int(uint32_t(addr(_highestAddress) - addr(_lowestAddress)));
    // Sizes are kept in 32 bits, so 3 GiB reads as -1073741824; the hexadecimal column of dump()
    // shows it as 0xc0000000.
    statistics->allocatedAndInUse = int(uint32_t(counts[3] * kPage));
    statistics->allocatedAndAvailable = int(uint32_t(counts[1] * kPage));
    statistics->freeFromTop = -1;
}

int qxSystemMemory::mapMemory(void*, int, int, int, int, int)
{
    return -1;
}
int qxSystemMemory::unmapMemory(void*, size_t)
{
    return -1;
}

void qxSystemMemory::getInfo(unsigned int* a, unsigned int* b, unsigned int* c)
{
    if (a)
        *a = ~0u;
    if (b)
        *b = ~0u;
    if (c)
        *c = ~0u;
}

int qxSystemMemory::getCPUInfo(int, unsigned int* a, unsigned int* b)
{
    if (a)
        *a = ~0u;
    if (b)
        *b = ~0u;
    return 1;
}

void qxSystemMemory::dump()
{
    for (unsigned int region = 0; region < kRegions; ++region)
    {
        uint32_t base = uint32_t(uint64_t(region) << kRegionShift);
        qxSystemMemoryArenaState* map = _arenaManagers[region];
        if (!map)
        {
            printOut("%08x:  (null)\n", base);
            continue;
        }
        // Each line shows 64 pages, or 256 KiB, so a mapped region takes 256 lines and the offsets
        // rise by 0x40000.
        for (unsigned int line = 0; line < kPagesPerRegion / 64; ++line)
        {
            char digits[66];
            for (unsigned int i = 0; i < 64; ++i)
                digits[i] = char('0' + map->getBlockState(line * 64 + i));
            digits[64] = '\n';
            digits[65] = 0;
            printOut("%08x:  ", base + uint32_t(line * 64 * kPage));
            printOut("%s", digits);
        }
    }
    qxSystemMemoryStatistics statistics;
    getSystemMemoryStatistics(&statistics);
    const int values[6] = {statistics.totalSystemMemorySize, statistics.allocationSpan,
                           statistics.maximumSpan,           statistics.allocatedAndInUse,
                           statistics.allocatedAndAvailable, statistics.freeFromTop};
    printOut("System memory statistics:\n");
    for (int i = 0; i < 6; ++i)
        printOut(kStatisticsLines[i], values[i], unsigned(values[i]));
}

void qxSystemMemory::dumpBlock(char* address, size_t length)
{
    if (length == 0 || !inWindow(address) || !inWindow(address + length))
        return;
    uint64_t first = windowOffset(address) / kPage, last = windowOffset(address + length) / kPage;
    unsigned int printed = 0;
    for (uint64_t page = first; page < last; ++page)
    {
        qxSystemMemoryArenaState* map = _arenaManagers[page / kPagesPerRegion];
        if (!map)
            continue;
        // Lines break by the number of pages printed, so the first one starts at the block's own
        // first page rather than at a multiple of 64. Pages in a region without a map print
        // nothing.
        if (printed % 64 == 0)
            printOut("%08x:  ", uint32_t(page * kPage));
        printOut("%c", char('0' + map->getBlockState(unsigned(page % kPagesPerRegion))));
        if (++printed % 64 == 0)
            printOut("\n");
    }
    if (printed % 64 != 0)
        printOut("\n");
}

// ---- The built-in manager

qxMacosSystemMemory::~qxMacosSystemMemory() {}
unsigned int qxMacosSystemMemory::getSystemMallocOverhead(void*)
{
    return 6;
}

void qxMacosSystemMemory::getSystemMemoryStatistics(qxSystemMemoryStatistics* statistics)
{
    qxSystemMemory::getSystemMemoryStatistics(statistics);
}

char* qxMacosSystemMemory::adjustHeap(long delta)
{
    char* result = programBreak().move(delta);
    if (result == kNoSystemAddress)
        return result;
    // Page ranges must start on a page, so a misaligned result is moved up and the break follows
    // by the same amount. With the break at offset 5000 and a delta of 8192, the misalignment is
    // 904: the break moves 3192 further to 16384, and the result is offset 8192 with the full 8192
    // bytes behind it.
    uintptr_t misalignment = addr(result) % kPage;
    if (misalignment)
    {
        if (programBreak().move(long(kPage - misalignment)) == kNoSystemAddress)
            return kNoSystemAddress;
        result += kPage - misalignment;
    }
    return result;
}

// ---- Choosing the manager

void qxSystemMemory::startUp()
{
    if (!qxSystemMemoryManager)
        qxSystemMemoryManager = &qxMacosSystemMemoryManager;
}

void qxSystemMemory::shutDown()
{
    // The manager stays installed, and page maps are made again if it is used afterwards.
    if (qxSystemMemoryManager)
        qxSystemMemoryManager->systemMemoryClean();
}

qxSystemMemory* qxSystemMemoryStartup()
{
    if (qxSystemMemoryManager)
        return qxSystemMemoryManager;
    if (qxCallback)
        qxSystemMemoryManager = static_cast<qxSystemMemory*>(qxCallback(kSystemMemoryStartup, nullptr));
    if (!qxSystemMemoryManager)
        qxSystemMemoryManager = &qxMacosSystemMemoryManager;
    return qxSystemMemoryManager;
}

void qxSystemMemoryShutdown()
{
    if (!qxSystemMemoryManager)
        return;
    if (qxCallback)
        qxCallback(kSystemMemoryShutdown, &qxSystemMemoryManager);
    else
        qxSystemMemoryManager->systemMemoryClean();
}

void qxSystemMemorySetCallback(qxSystemMemoryCallback hook)
{
    // Takes effect at startup only while no manager is installed; at shutdown the callback set at
    // that time is used.
    qxCallback = hook;
}

unsigned int qxGetPageSize()
{
    return manager()->getPageSize();
}
unsigned int qxGetRegionSize()
{
    return manager()->getRegionSize();
}
char* qxSBrk(long delta)
{
    return manager()->systemMemory(delta);
}
char* qxGetSystemLowestAddress()
{
    // Does not install a manager, unlike the calls above, so asking for the address leaves the
    // choice of manager open.
    return qxSystemMemoryManager ? qxSystemMemoryManager->getLowestAddress() : nullptr;
}
char* qxGetSystemHighestAddress()
{
    return qxSystemMemoryManager ? qxSystemMemoryManager->getHighestAddress() : kNoSystemAddress;
}

} // namespace Qon::Core

namespace Qon
{

using Core::manager;

void* qxSystemMalloc(size_t size)
{
    return manager()->systemMalloc(size);
}
void* qxSystemCalloc(size_t count, size_t size)
{
    return manager()->systemCalloc(count, size);
}
void* qxSystemRealloc(void* pointer, size_t size)
{
    return manager()->systemRealloc(pointer, size);
}
void qxSystemFree(void* pointer)
{
    // The block must come from the manager that is current now, since a replacement may use
    // another heap.
    manager()->systemFree(pointer);
}

char* qxSystemStrdup(const char* text)
{
    // Text must not be null here: it is measured directly, whereas the manager's own
    // systemStrdup() accepts null.
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(manager()->systemMalloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

} // namespace Qon
