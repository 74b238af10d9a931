// Counts the heap memory the calling thread takes while a meter runs there, through the address
// sanitizer's allocation hooks: the bytes of the blocks taken while it runs that are still held, and
// the most they ever came to. Blocks taken before it started are not counted, also when they are freed
// while it runs. Every library's allocations are seen (libjpeg's, libtiff's, giflib's, libpng's), so a
// decoder's peak is measured as the bytes it asked for, not by the process's size. Without the
// sanitizer no meter runs: Available() is false.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C"
{
    int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                  void (*)(const volatile void*)) __attribute__((weak));
}

namespace kvtest
{

class AllocationMeter
{
public:
    // Tells apart up to 2^slotBits blocks held at once.
    explicit AllocationMeter(int slotBits = 16)
        : m_slotBits(slotBits), m_slotCount(size_t(1) << slotBits), m_slots(new Slot[m_slotCount]())
    {
        Install();
        m_pOuter = t_pRunning;
        t_pRunning = this;
    }
    ~AllocationMeter()
    {
        t_pRunning = m_pOuter;
        delete[] m_slots;
    }
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    static bool Available() { return &__sanitizer_install_malloc_and_free_hooks != nullptr; }

    uint64_t GetHeld() const { return m_held; }
    uint64_t GetPeak() const { return m_peak; }
    // More blocks were held at once than the meter can tell apart: its figures are then too low.
    bool Overflowed() const { return m_bOverflowed; }

private:
    // Blocks held, by address, in a table made before the meter runs: the hooks run inside the
    // allocator and take nothing from it. Linear probing, a removal moving later entries back.
    struct Slot
    {
        const volatile void* pBlock;
        uint64_t size;
    };

    static void Install()
    {
        static const bool s_bInstalled =
            Available() && __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        (void)s_bInstalled;
    }

    size_t SlotOf(const volatile void* p) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >>
                                   (64 - m_slotBits));
    }

    static void OnMalloc(const volatile void* p, size_t size)
    {
        AllocationMeter* pMeter = t_pRunning;
        if (pMeter == nullptr || p == nullptr)
            return;
        for (AllocationMeter* m = pMeter; m != nullptr; m = m->m_pOuter)
            m->Add(p, size);
    }

    static void OnFree(const volatile void* p)
    {
        for (AllocationMeter* m = t_pRunning; m != nullptr && p != nullptr; m = m->m_pOuter)
            m->Remove(p);
    }

    void Add(const volatile void* p, uint64_t size)
    {
        // A full table keeps one slot empty, where every search ends.
        if (m_count + 1 >= m_slotCount)
        {
            m_bOverflowed = true;
            return;
        }
        size_t i = SlotOf(p);
        while (m_slots[i].pBlock != nullptr)
            i = (i + 1) % m_slotCount;
        m_slots[i] = {p, size};
        ++m_count;
        m_held += size;
        if (m_held > m_peak)
            m_peak = m_held;
    }

    void Remove(const volatile void* p)
    {
        size_t i = SlotOf(p);
        while (m_slots[i].pBlock != nullptr && m_slots[i].pBlock != p)
            i = (i + 1) % m_slotCount;
        if (m_slots[i].pBlock == nullptr)
            return;
        m_held -= m_slots[i].size;
        --m_count;
        // Entries after the hole that a search from their own slot would no longer reach move into it.
        for (size_t j = (i + 1) % m_slotCount; m_slots[j].pBlock != nullptr; j = (j + 1) % m_slotCount)
        {
            const size_t home = SlotOf(m_slots[j].pBlock);
            const bool bBetween = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!bBetween)
            {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = {nullptr, 0};
    }

    static inline thread_local AllocationMeter* t_pRunning = nullptr;
    AllocationMeter* m_pOuter = nullptr;
    const int m_slotBits;
    const size_t m_slotCount;
    Slot* m_slots;
    size_t m_count = 0;
    uint64_t m_held = 0;
    uint64_t m_peak = 0;
    bool m_bOverflowed = false;
};

} // namespace kvtest
