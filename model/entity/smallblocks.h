// CSmallBlocks: blocks of up to kMaxBlock bytes, kept in free lists by 8-byte size class and carved
// from large regions. A model holds millions of small objects that are made and freed together (a
// file read, a model closed); the general heap serves them slowly once the model freed before has
// fragmented it.
#pragma once

#include <cstddef>
#include <memory>

namespace platform
{
class PagesAhead;
}

class CSmallBlocks
{
public:
    // Model objects hold pointers and doubles only: 8-byte steps waste nothing on the many objects whose
    // size is an odd multiple of 8 (a loop, a vertex).
    static constexpr std::size_t kGranule = 8;
    static constexpr std::size_t kMaxBlock = 512;
    static constexpr std::size_t kRegionSize = 256 * 1024;

    CSmallBlocks();
    // Gives the regions back: every block handed out goes with them.
    ~CSmallBlocks();
    CSmallBlocks(const CSmallBlocks&) = delete;
    CSmallBlocks& operator=(const CSmallBlocks&) = delete;

    // A block of at least size bytes, aligned to kGranule. Larger requests go to the general heap.
    void* Allocate(std::size_t size);
    // Takes back a block of this object's (or another's) Allocate, given the size asked for.
    void Free(void* p, std::size_t size) noexcept;

    // Makes room for about bytes more of blocks (a model about to be read, sized by its file): what
    // the free lists and the current region hold counts; the rest comes as one region, which the
    // system may back with large pages, so that filling it takes few page faults.
    void Reserve(std::size_t bytes);

    // Reserve, and while the blocks are carved from the region it makes, that region's pages are made
    // present on other cores ahead of them (until EndFillAhead or another region): a model's read then
    // takes few page faults of its own, which on a virtual machine cost more than the reading. Until
    // EndFillAhead, blocks that outgrow the reserve (a file that makes more objects than its size
    // promised) come from further regions of the reserve's size, filled ahead in the same way.
    void ReserveFillingAhead(std::size_t bytes);
    // Stops filling ahead; the pages filled past the last block carved go back to the system.
    void EndFillAhead();

    std::size_t CountRegions() const { return m_nRegions; }

    // The blocks of the running thread, for model objects. A block may be freed on another thread
    // than the one that made it. Sanitizer builds use the general heap instead, so that use after
    // free and leaks stay visible to them.
    static void* AllocateForModel(std::size_t size);
    static void FreeForModel(void* p, std::size_t size) noexcept;
    // Reserve on the running thread's blocks (nothing where the general heap serves model objects).
    static void ReserveForModel(std::size_t bytes);
    // For its lifetime, ReserveFillingAhead on the running thread's blocks (a model being read).
    class CModelReadScope
    {
    public:
        explicit CModelReadScope(std::size_t bytes);
        ~CModelReadScope();
        CModelReadScope(const CModelReadScope&) = delete;
        CModelReadScope& operator=(const CModelReadScope&) = delete;

    private:
        CSmallBlocks* m_pBlocks = nullptr;
    };
    // The running thread's blocks: its own, made on first use or taken over from a thread that ended;
    // none once the thread is ending.
    static CSmallBlocks* OfThread();

private:
    struct CFreeBlock
    {
        CFreeBlock* pNext;
    };
    struct CRegion
    {
        CRegion* pNext;
        std::size_t nSize;
    };
    // The region's header, before its first block.
    static constexpr std::size_t kRegionHeader = sizeof(CRegion);
    static constexpr std::size_t kClasses = kMaxBlock / kGranule;

    static std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
    void* Carve(std::size_t bytes);
    void ReportCarved();
    // Makes a region the current one; false (nothing changed) when a large one cannot be had.
    bool AddRegion(std::size_t nSize);
    // Has other cores make the current region's pages present ahead of the blocks carved from it.
    void StartFillAhead();
    void StopFillAhead();

    CFreeBlock* m_free[kClasses] = {};
    char* m_pNext = nullptr;
    char* m_pEnd = nullptr;
    CRegion* m_pRegions = nullptr;
    std::size_t m_nRegions = 0;
    std::size_t m_nFreeBytes = 0;
    std::unique_ptr<platform::PagesAhead> m_pAhead;
    // Where the next report to m_pAhead is due; null when none is.
    const char* m_pReport = nullptr;
    // The size of the regions a reserve filled ahead goes on in once it is used up; 0 when none runs.
    std::size_t m_nReadRegion = 0;
};
