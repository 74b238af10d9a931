// Memory filled for the first time costs a page fault for every page it spans, each taken by the
// writer in turn; on a virtual machine such a fault costs more than the writing (1 to 2 ms a megabyte
// where the host backs the page only then). Other cores can take those faults first: asking the
// system to make a page present changes nothing of what it holds, so they may do it while the
// writer writes.
#pragma once

#include <cstddef>
#include <memory>

namespace platform
{

// Makes the pages of [begin, begin + size) present, shared among a few threads on the cores this
// process may run on, and returns when they are. Nothing for small ranges, on a single core, or
// where the system cannot: the writer then faults the pages in itself, as before.
void FillPages(void* begin, std::size_t size);

// Keeps the pages of a range ready ahead of a writer that fills it from its start onwards: at most
// `ahead` bytes past the position the writer last reported, on other threads, for as long as the
// object lasts. Meant for a range whose end is only an estimate (a model read into blocks made room
// for by its file's size): what the writer never reaches is not made present.
class PagesAhead
{
public:
    PagesAhead(void* begin, std::size_t size, std::size_t ahead);
    // Stops the threads, waiting for what they are doing, and gives the pages made present past
    // `reached` (the writer's final position) back to the system: nothing may lie there yet.
    void finish(const void* reached);
    // Stops the threads; every page made present stays.
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // Whether any thread fills pages (none on a single core).
    bool isActive() const;
    // The writer has written up to p. Cheap enough for every step the writer passes nextReport().
    void reach(const void* p);
    // The position past which the writer's next report is due (null when none is).
    const void* nextReport() const { return m_next; }

    // The step between reports and the unit pages are made ready in.
    static constexpr std::size_t kStep = 2 * 1024 * 1024;

private:
    struct State;
    std::unique_ptr<State> m_state;
    const char* m_next = nullptr;
};

} // namespace platform
