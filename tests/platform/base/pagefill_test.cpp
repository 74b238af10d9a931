#include "platform/base/pagefill.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

const std::size_t kFillTestPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Fresh anonymous memory of its own, so that which pages are present says what was done to it.
class FillTestMemory
{
public:
    explicit FillTestMemory(std::size_t size) : m_size(size)
    {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_p = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        // Small pages, so that a page made present is that page alone.
        if (m_p != nullptr)
            madvise(m_p, size, MADV_NOHUGEPAGE);
    }
    ~FillTestMemory()
    {
        if (m_p != nullptr)
            munmap(m_p, m_size);
    }
    char* data() const { return m_p; }
    std::size_t size() const { return m_size; }
    // Which pages of [from, to) are present.
    std::vector<bool> present(std::size_t from, std::size_t to) const
    {
        std::vector<unsigned char> flags((to - from + kFillTestPage - 1) / kFillTestPage);
        std::vector<bool> result;
        if (mincore(m_p + from, to - from, flags.data()) != 0)
            return result;
        for (unsigned char flag : flags)
            result.push_back((flag & 1) != 0);
        return result;
    }
    std::size_t countPresent(std::size_t from, std::size_t to) const
    {
        std::size_t n = 0;
        for (bool b : present(from, to))
            n += b ? 1 : 0;
        return n;
    }

private:
    char* m_p = nullptr;
    std::size_t m_size;
};

unsigned char FillTestPattern(std::size_t offset)
{
    return static_cast<unsigned char>((offset * 7 + offset / kFillTestPage) & 0xFF);
}

bool SystemFillsTestPages()
{
#ifdef MADV_POPULATE_WRITE
    FillTestMemory probe(kFillTestPage);
    return probe.data() != nullptr && madvise(probe.data(), kFillTestPage, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

TEST(PageFillTest, FillingPagesKeepsWhatTheyHoldAndLeavesThemPresent)
{
    FillTestMemory memory(32 * 1024 * 1024);
    ASSERT_NE(memory.data(), nullptr);
    // Some pages written before, at odd places, and the range itself not page aligned.
    const std::vector<std::size_t> written = {kFillTestPage + 3, 5 * 1024 * 1024 + 17,
                                              memory.size() - 2 * kFillTestPage};
    for (std::size_t offset : written)
        memory.data()[offset] = static_cast<char>(FillTestPattern(offset));
    platform::FillPages(memory.data() + 100, memory.size() - 200);
    for (std::size_t offset : written)
        EXPECT_EQ(static_cast<unsigned char>(memory.data()[offset]), FillTestPattern(offset));
    EXPECT_EQ(memory.data()[2 * kFillTestPage], 0) << "a page made present reads as a fresh one";
    std::size_t present = memory.countPresent(kFillTestPage, memory.size() - kFillTestPage);
    if (SystemFillsTestPages() && sysconf(_SC_NPROCESSORS_ONLN) > 1)
    {
        EXPECT_EQ(present, memory.size() / kFillTestPage - 2);
    }

    // Small ranges, null and empty ones are left to their writer.
    FillTestMemory small(64 * kFillTestPage);
    platform::FillPages(small.data(), small.size());
    EXPECT_EQ(small.countPresent(0, small.size()), 0u);
    platform::FillPages(nullptr, 64 * 1024 * 1024);
    platform::FillPages(small.data(), 0);
}

// A writer fills the range from its start, reporting as it is asked to, and stops short of the end.
TEST(PageFillTest, PagesAheadOfAWriterNeverChangeWhatItWroteAndGoBackPastWhereItStopped)
{
    const std::size_t size = 48 * 1024 * 1024;
    const std::size_t stop = 20 * 1024 * 1024 + 123;
    FillTestMemory memory(size);
    ASSERT_NE(memory.data(), nullptr);
    {
        platform::PagesAhead ahead(memory.data(), size, 8 * 1024 * 1024);
        for (std::size_t offset = 0; offset < stop; offset += 64)
        {
            memory.data()[offset] = static_cast<char>(FillTestPattern(offset));
            const char* due = static_cast<const char*>(ahead.nextReport());
            if (due != nullptr && memory.data() + offset + 1 >= due)
                ahead.reach(memory.data() + offset + 1);
        }
        if (ahead.isActive())
        {
            EXPECT_NE(ahead.nextReport(), nullptr);
        }
        ahead.finish(memory.data() + stop);
        EXPECT_EQ(ahead.nextReport(), nullptr);
        EXPECT_FALSE(ahead.isActive());
    }
    for (std::size_t offset = 0; offset < stop; offset += 64)
        ASSERT_EQ(static_cast<unsigned char>(memory.data()[offset]), FillTestPattern(offset)) << offset;
    // Nothing past the writer's end is kept: what was made ready there went back.
    const std::size_t firstFree = (stop + kFillTestPage - 1) / kFillTestPage * kFillTestPage;
    EXPECT_EQ(memory.countPresent(firstFree, size), 0u);
    EXPECT_EQ(memory.countPresent(0, firstFree), firstFree / kFillTestPage);
}

// Without the writer's final position nothing may go back: what it wrote since its last report stays.
TEST(PageFillTest, PagesAheadLetGoWithoutAnEndKeepEveryPage)
{
    const std::size_t size = 24 * 1024 * 1024;
    FillTestMemory memory(size);
    ASSERT_NE(memory.data(), nullptr);
    {
        platform::PagesAhead ahead(memory.data(), size, 4 * 1024 * 1024);
        ahead.reach(memory.data() + kFillTestPage);
        for (std::size_t offset = 0; offset < 6 * 1024 * 1024; offset += kFillTestPage)
            memory.data()[offset] = static_cast<char>(FillTestPattern(offset));
    }
    for (std::size_t offset = 0; offset < 6 * 1024 * 1024; offset += kFillTestPage)
        ASSERT_EQ(static_cast<unsigned char>(memory.data()[offset]), FillTestPattern(offset)) << offset;

    // A range too small for a page, or none, fills nothing and reports nothing.
    platform::PagesAhead none(nullptr, size, 4 * 1024 * 1024);
    EXPECT_FALSE(none.isActive());
    EXPECT_EQ(none.nextReport(), nullptr);
    none.reach(memory.data());
    none.finish(memory.data());
}

} // namespace
