#include "model/entity/smallblocks.h"

#include <sys/mman.h>

#include "platform/base/heap.h"
#include "platform/base/pagefill.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KV_SMALL_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SMALL_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace
{
// Regions this large are aligned to the system's large pages and offered to be backed by them.
constexpr std::size_t kLargePage = 2 * 1024 * 1024;
} // namespace

CSmallBlocks::CSmallBlocks() = default;

CSmallBlocks::~CSmallBlocks()
{
    EndFillAhead();
    for (CRegion* pRegion = m_pRegions; pRegion != nullptr;)
    {
        CRegion* pNext = pRegion->pNext;
        if (pRegion->nSize >= kLargePage)
            ::operator delete(pRegion, std::align_val_t(kLargePage));
        else
            ::operator delete(pRegion);
        pRegion = pNext;
    }
}

bool CSmallBlocks::AddRegion(std::size_t nSize)
{
    // The pages filled ahead belong to the region being left.
    StopFillAhead();
    void* p = nullptr;
    if (nSize >= kLargePage)
    {
        // Only a reserve asks this much, and a reserve the system cannot give is no failure.
        nSize = (nSize + kLargePage - 1) / kLargePage * kLargePage;
        p = ::operator new(nSize, std::align_val_t(kLargePage), std::nothrow);
        if (p == nullptr)
            return false;
#ifdef MADV_HUGEPAGE
        // Only advice: without large pages the region fills as any other.
        if (LargePagesFillFaster())
            ::madvise(p, nSize, MADV_HUGEPAGE);
#endif
    }
    else
    {
        p = ::operator new(nSize);
    }
    auto* pRegion = static_cast<CRegion*>(p);
    pRegion->pNext = m_pRegions;
    pRegion->nSize = nSize;
    m_pRegions = pRegion;
    ++m_nRegions;
    m_pNext = static_cast<char*>(p) + kRegionHeader;
    m_pEnd = static_cast<char*>(p) + nSize;
    return true;
}

void CSmallBlocks::Reserve(std::size_t bytes)
{
    const std::size_t nHeld = static_cast<std::size_t>(m_pEnd - m_pNext) + m_nFreeBytes;
    if (nHeld >= bytes || bytes - nHeld < kRegionSize)
        return;
    // The rest of the current region stays unused, as when a block does not fit it.
    AddRegion(bytes - nHeld + kRegionHeader);
}

void CSmallBlocks::ReserveFillingAhead(std::size_t bytes)
{
    const CRegion* pBefore = m_pRegions;
    Reserve(bytes);
    if (m_pRegions == pBefore)
        return;
    m_nReadRegion = m_pRegions->nSize;
    StartFillAhead();
}

void CSmallBlocks::StartFillAhead()
{
    // Sixteen megabytes ahead keeps a read that carves half a gigabyte a second clear of faults,
    // and is what is given back at most.
    constexpr std::size_t kAhead = 16 * 1024 * 1024;
    m_pAhead =
        std::make_unique<platform::PagesAhead>(m_pNext, static_cast<std::size_t>(m_pEnd - m_pNext), kAhead);
    if (!m_pAhead->isActive())
    {
        m_pAhead.reset();
        return;
    }
    m_pAhead->reach(m_pNext);
    m_pReport = static_cast<const char*>(m_pAhead->nextReport());
}

void CSmallBlocks::EndFillAhead()
{
    m_nReadRegion = 0;
    StopFillAhead();
}

void CSmallBlocks::StopFillAhead()
{
    if (!m_pAhead)
        return;
    m_pAhead->finish(m_pNext);
    m_pAhead.reset();
    m_pReport = nullptr;
}

void CSmallBlocks::ReportCarved()
{
    m_pAhead->reach(m_pNext);
    m_pReport = static_cast<const char*>(m_pAhead->nextReport());
}

void* CSmallBlocks::Allocate(std::size_t size)
{
    if (size > kMaxBlock)
        return ::operator new(size);
    const std::size_t nClass = ClassOf(size);
    if (CFreeBlock* pBlock = m_free[nClass])
    {
        m_free[nClass] = pBlock->pNext;
        m_nFreeBytes -= (nClass + 1) * kGranule;
        // Freed blocks lie anywhere: fetching the next one now hides the wait for it.
        __builtin_prefetch(pBlock->pNext, 1);
        return pBlock;
    }
    return Carve((nClass + 1) * kGranule);
}

void CSmallBlocks::Free(void* p, std::size_t size) noexcept
{
    if (p == nullptr)
        return;
    if (size > kMaxBlock)
    {
        ::operator delete(p);
        return;
    }
    const std::size_t nClass = ClassOf(size);
    auto* pBlock = static_cast<CFreeBlock*>(p);
    pBlock->pNext = m_free[nClass];
    m_free[nClass] = pBlock;
    m_nFreeBytes += (nClass + 1) * kGranule;
}

void* CSmallBlocks::Carve(std::size_t bytes)
{
    if (static_cast<std::size_t>(m_pEnd - m_pNext) < bytes)
    {
        // The rest of the old region is too small for this class; it stays unused. A read that
        // outgrew its reserve goes on in a region as large: small ones from the heap would each take
        // their page faults on the reading thread.
        if (m_nReadRegion != 0 && AddRegion(m_nReadRegion))
            StartFillAhead();
        else
        {
            // A large region the system could not give once is not asked for block after block.
            m_nReadRegion = 0;
            AddRegion(kRegionSize);
        }
    }
    void* p = m_pNext;
    m_pNext += bytes;
    if (m_pReport != nullptr && m_pNext >= m_pReport) [[unlikely]]
        ReportCarved();
    return p;
}

namespace
{

// Blocks outlive the thread that made them: a thread's blocks go to the spares when it ends and the
// next new thread takes them over. They are never given back to the system.
std::mutex& SpareMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::vector<CSmallBlocks*>& Spares()
{
    static auto* s_pSpares = new std::vector<CSmallBlocks*>;
    return *s_pSpares;
}

struct CThreadBlocks
{
    CSmallBlocks* pBlocks = nullptr;
    bool bEnded = false;
};
// Trivially destructible, so that it can still be asked after the thread's own objects are gone.
thread_local CThreadBlocks t_blocks;

struct CThreadEnd
{
    void Arm() {}
    ~CThreadEnd()
    {
        if (t_blocks.pBlocks != nullptr)
        {
            std::lock_guard lock(SpareMutex());
            Spares().push_back(t_blocks.pBlocks);
        }
        t_blocks.pBlocks = nullptr;
        t_blocks.bEnded = true;
    }
};
thread_local CThreadEnd t_end;

CSmallBlocks* ThreadBlocks()
{
    if (t_blocks.pBlocks != nullptr || t_blocks.bEnded)
        return t_blocks.pBlocks;
    t_end.Arm();
    {
        std::lock_guard lock(SpareMutex());
        if (!Spares().empty())
        {
            t_blocks.pBlocks = Spares().back();
            Spares().pop_back();
        }
    }
    if (t_blocks.pBlocks == nullptr)
        t_blocks.pBlocks = new CSmallBlocks;
    return t_blocks.pBlocks;
}

#ifndef KV_SMALL_BLOCKS_FROM_HEAP
// Only the pooled road rounds sizes up to its classes.
constexpr std::size_t RoundedUp(std::size_t size)
{
    return (size + CSmallBlocks::kGranule - 1) / CSmallBlocks::kGranule * CSmallBlocks::kGranule;
}
#endif

} // namespace

CSmallBlocks* CSmallBlocks::OfThread()
{
    return ThreadBlocks();
}

void* CSmallBlocks::AllocateForModel(std::size_t size)
{
#ifdef KV_SMALL_BLOCKS_FROM_HEAP
    return ::operator new(size);
#else
    if (CSmallBlocks* pBlocks = ThreadBlocks())
        return pBlocks->Allocate(size);
    // A thread past its end (objects freed by static destructors): a whole size class from the heap,
    // since the block may end up in a free list of that class.
    return ::operator new(size > kMaxBlock ? size : RoundedUp(size == 0 ? 1 : size));
#endif
}

void CSmallBlocks::FreeForModel(void* p, std::size_t size) noexcept
{
#ifdef KV_SMALL_BLOCKS_FROM_HEAP
    (void)size;
    ::operator delete(p);
#else
    if (CSmallBlocks* pBlocks = ThreadBlocks())
        pBlocks->Free(p, size);
    else if (size > kMaxBlock)
        ::operator delete(p);
        // Otherwise the thread is ending and the block stays where it is.
#endif
}

void CSmallBlocks::ReserveForModel(std::size_t bytes)
{
#ifdef KV_SMALL_BLOCKS_FROM_HEAP
    (void)bytes;
#else
    if (CSmallBlocks* pBlocks = ThreadBlocks())
        pBlocks->Reserve(bytes);
#endif
}

CSmallBlocks::CModelReadScope::CModelReadScope(std::size_t bytes)
{
#ifdef KV_SMALL_BLOCKS_FROM_HEAP
    (void)bytes;
#else
    m_pBlocks = ThreadBlocks();
    if (m_pBlocks != nullptr)
        m_pBlocks->ReserveFillingAhead(bytes);
#endif
}

CSmallBlocks::CModelReadScope::~CModelReadScope()
{
    if (m_pBlocks != nullptr)
        m_pBlocks->EndFillAhead();
}
