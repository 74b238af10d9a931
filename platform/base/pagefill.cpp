#include "platform/base/pagefill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/cores.h"

namespace platform
{

namespace
{
// Beyond four threads the host serves the faults no faster (measured on an eight-core machine).
constexpr unsigned kMostFillers = 4;
// Below this a range is faulted in by its writer sooner than threads start.
constexpr std::size_t kLeastFilled = 8 * 1024 * 1024;

// Threads that may fill pages besides the writer: the cores this process may run on, less its own.
unsigned FillerThreads()
{
    return std::min(kMostFillers, UsableCores() - 1);
}

std::uintptr_t PageSize()
{
    static const std::uintptr_t s_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return s_size;
}

char* PageDown(const void* p)
{
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~(PageSize() - 1));
}

char* PageUp(const void* p)
{
    return PageDown(static_cast<const char*>(p) + PageSize() - 1);
}

// The end of the step that holds p: the next multiple of the step's size.
char* StepEnd(char* p)
{
    const std::uintptr_t step = PagesAhead::kStep;
    return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) / step + 1) * step);
}

char* StepFloor(char* p)
{
    const std::uintptr_t step = PagesAhead::kStep;
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) / step * step);
}

// False when the system cannot (a kernel before 5.14) or will not (no memory) make them present.
bool MakePresent(char* begin, char* end)
{
#ifdef MADV_POPULATE_WRITE
    return begin >= end || ::madvise(begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE) == 0;
#else
    (void)begin;
    (void)end;
    return false;
#endif
}
} // namespace

void FillPages(void* begin, std::size_t size)
{
    if (begin == nullptr || size < kLeastFilled)
        return;
    const unsigned helpers = FillerThreads();
    if (helpers == 0)
        return;
    char* first = PageUp(begin);
    char* last = PageDown(static_cast<char*>(begin) + size);
    if (first >= last)
        return;
    // The range in equal parts, one for each helper and one for this thread; each part a whole
    // number of pages.
    const unsigned parts = helpers + 1;
    const std::size_t pages = static_cast<std::size_t>(last - first) / PageSize();
    const std::size_t perPart = (pages + parts - 1) / parts * PageSize();
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned i = 1; i < parts; ++i)
    {
        char* from = first + std::min<std::size_t>(i * perPart, static_cast<std::size_t>(last - first));
        char* to = first + std::min<std::size_t>((i + 1) * perPart, static_cast<std::size_t>(last - first));
        if (from >= to)
            break;
        try
        {
            threads.emplace_back([from, to] { MakePresent(from, to); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the writer faults that part in itself.
            break;
        }
    }
    MakePresent(first, first + std::min<std::size_t>(perPart, static_cast<std::size_t>(last - first)));
    for (std::thread& thread : threads)
        thread.join();
}

struct PagesAhead::State
{
    char* begin = nullptr;
    char* end = nullptr;
    std::size_t ahead = 0;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex: the writer's last report, the first page no thread has taken yet, and
    // whether the threads are to stop (also set when the system cannot make pages present).
    char* reached = nullptr;
    char* taken = nullptr;
    bool stopping = false;
    std::vector<std::thread> threads;

    void fill()
    {
        std::unique_lock lock(mutex);
        while (!stopping)
        {
            char* limit = std::min(
                end,
                StepFloor(reached + std::min<std::size_t>(ahead, static_cast<std::size_t>(end - reached))));
            if (taken >= limit)
            {
                wake.wait(lock);
                continue;
            }
            // Steps end where large pages do, so that each step fills whole ones.
            char* from = taken;
            char* to = std::min(limit, StepEnd(from));
            taken = to;
            lock.unlock();
            const bool made = MakePresent(from, to);
            lock.lock();
            if (!made)
                stopping = true;
        }
    }
};

PagesAhead::PagesAhead(void* begin, std::size_t size, std::size_t ahead)
{
    const unsigned helpers = FillerThreads();
    char* first = PageUp(begin);
    char* last = PageDown(static_cast<char*>(begin) + size);
    if (begin == nullptr || helpers == 0 || first >= last || ahead < PageSize())
        return;
    m_state = std::make_unique<State>();
    m_state->begin = first;
    m_state->end = last;
    m_state->ahead = ahead;
    m_state->reached = first;
    m_state->taken = first;
    for (unsigned i = 0; i < helpers; ++i)
    {
        try
        {
            m_state->threads.emplace_back([state = m_state.get()] { state->fill(); });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    if (m_state->threads.empty())
    {
        m_state.reset();
        return;
    }
    m_next = first + kStep;
}

bool PagesAhead::isActive() const
{
    return m_state != nullptr;
}

void PagesAhead::reach(const void* p)
{
    if (!m_state)
        return;
    const char* at = static_cast<const char*>(p);
    {
        std::lock_guard lock(m_state->mutex);
        char* clamped = std::clamp(const_cast<char*>(at), m_state->begin, m_state->end);
        if (clamped > m_state->reached)
            m_state->reached = clamped;
        m_next = m_state->reached >= m_state->end ? nullptr : m_state->reached + kStep;
    }
    m_state->wake.notify_all();
}

void PagesAhead::finish(const void* reached)
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    for (std::thread& thread : m_state->threads)
        thread.join();
    // Pages made present past the writer hold nothing yet: they go back, so that a range made room
    // for generously costs only what was written.
    char* from = std::max(PageUp(reached), m_state->begin);
    if (from < m_state->taken)
        ::madvise(from, static_cast<std::size_t>(m_state->taken - from), MADV_DONTNEED);
    m_state.reset();
    m_next = nullptr;
}

PagesAhead::~PagesAhead()
{
    // Without the writer's final position nothing can be known to be unwritten: every page stays.
    if (m_state)
        finish(m_state->end);
}

} // namespace platform
