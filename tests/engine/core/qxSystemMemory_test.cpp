/*
 * Checks the manager that takes memory from the system page by page through a movable break and
 * records the state of each page. Pages at the break are returned by lowering it; pages below it
 * are marked released and can be handed out again. The tests cover start-up and its hook,
 * allocation, search, dumps and the base class without a break. The manager and its page records
 * are global, so tests clean the records first and give back what they took.
 */
#include "engine/core/qxSystemMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/qxOutput.h"

using namespace Qon::Core;

namespace
{

// Each test starts with fresh page maps; memory that earlier tests left marked is forgotten.
class SystemMemory : public testing::Test
{
protected:
    void SetUp() override
    {
        qxSystemMemory::startUp();
        manager = qxSystemMemoryManager;
        manager->systemMemoryClean();
    }
    qxSystemMemory* manager = nullptr;
};

// The parameter is a plain function pointer, so callers can pass only lambdas without captures.
std::string captureDump(void (*print)(qxSystemMemory*), qxSystemMemory* manager)
{
    testing::internal::CaptureStdout();
    print(manager);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(SystemMemoryStartup, FreeFunctionsInstallTheBuiltInManagerAndWork)
{
    void* block = Qon::qxSystemMalloc(40);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(qxSystemMemoryManager, &qxMacosSystemMemoryManager);
    std::memset(block, 7, 40);
    block = Qon::qxSystemRealloc(block, 400);
    ASSERT_NE(block, nullptr);
    // Byte 39 is the last of the old block, so it shows that the contents moved in full.
    EXPECT_EQ(static_cast<unsigned char*>(block)[39], 7);
    Qon::qxSystemFree(block);
    char* copy = Qon::qxSystemStrdup("vorthex");
    EXPECT_STREQ(copy, "vorthex");
    Qon::qxSystemFree(copy);
    // A null text is duplicated as an empty string, which the caller must free like any other.
    char* empty = qxSystemMemoryManager->systemStrdup(nullptr);
    EXPECT_STREQ(empty, "");
    Qon::qxSystemFree(empty);
    EXPECT_EQ(qxGetPageSize(), 4096u);
    EXPECT_EQ(qxGetRegionSize(), 65536u);
    EXPECT_EQ(qxSystemMemoryManager->getSystemMallocOverhead(nullptr), 6u);
}

namespace
{
// The non-null start value lets the test tell a hook that received null from one that never ran.
void* gHookPointer = reinterpret_cast<void*>(1);
int gHookCalls[2] = {0, 0};
// The action indexes gHookCalls, so it must be 0 (start-up) or 1 (shutdown).
void* nullHook(int action, void* pointer)
{
    ++gHookCalls[action];
    gHookPointer = pointer;
    return nullptr;
}
} // namespace

TEST(SystemMemoryStartup, HookAnsweringNullKeepsTheBuiltInManagerAndHearsTheShutdown)
{
    qxSystemMemory* saved = qxSystemMemoryManager;
    // Start-up has to choose a manager again once the global is null; the saved one is put back at
    // the end.
    qxSystemMemoryManager = nullptr;
    qxSystemMemorySetCallback(nullHook);
    EXPECT_EQ(qxSystemMemoryStartup(), &qxMacosSystemMemoryManager);
    EXPECT_EQ(gHookCalls[0], 1);
    EXPECT_EQ(gHookPointer, nullptr);
    qxSystemMemoryShutdown();
    EXPECT_EQ(gHookCalls[1], 1);
    // At shutdown the hook receives the address of the global pointer, not the manager itself.
    EXPECT_EQ(gHookPointer, &qxSystemMemoryManager);
    EXPECT_EQ(qxSystemMemoryManager, &qxMacosSystemMemoryManager);
    // Without this, later tests would still call the hook.
    qxSystemMemorySetCallback(nullptr);
    if (saved)
        qxSystemMemoryManager = saved;
}

TEST_F(SystemMemory, AllocatingAtTheBreakMarksPagesAndGivingThemBackLowersIt)
{
    char* top = manager->getSystemTop();
    ASSERT_NE(top, kNoSystemAddress);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top) % 4096, 0u);
    char* block = manager->systemAllocate(top, 10000);
    ASSERT_EQ(block, top);
    // 10000 bytes need three pages, so the break rises by 3 * 4096 = 12288.
    EXPECT_EQ(manager->getSystemTop(), top + 12288);
    std::memset(block, 0x5A, 10000); // the pages are usable
    qxSystemMemoryStatistics statistics;
    manager->getSystemMemoryStatistics(&statistics);
    EXPECT_EQ(statistics.allocatedAndInUse, 2 * 4096); // the third page is only partly covered
    EXPECT_EQ(manager->systemDeallocate(block, 12288), Qon::kSuccess);
    EXPECT_EQ(manager->getSystemTop(), top);
    manager->getSystemMemoryStatistics(&statistics);
    EXPECT_EQ(statistics.allocatedAndInUse, 0);
    EXPECT_EQ(statistics.allocatedAndAvailable, 0);
}

TEST_F(SystemMemory, ReleasedPagesBelowTheBreakAreFoundAgain)
{
    char* first = manager->systemAllocate(manager->getSystemTop(), 3 * 4096);
    char* second = manager->systemAllocate(manager->getSystemTop(), 4096);
    ASSERT_NE(first, kNoSystemAddress);
    ASSERT_EQ(second, first + 3 * 4096);
    // Not at the break: released, not returned.
    EXPECT_EQ(manager->systemDeallocate(first, 3 * 4096), Qon::kSuccess);
    EXPECT_TRUE(manager->checkFree(first, 3 * 4096));
    // The fourth page belongs to second and is in use, so the longer range isn't free.
    EXPECT_FALSE(manager->checkFree(first, 4 * 4096));
    EXPECT_FALSE(manager->checkFree(first, 0));
    // A null address leaves the place to the manager, which reuses the released run instead of
    // raising the break.
    EXPECT_EQ(manager->systemAllocate(nullptr, 8192), first);
    EXPECT_FALSE(manager->checkFree(first, 4096));
    EXPECT_TRUE(manager->checkFree(first + 8192, 4096));
    manager->systemDeallocate(first, 8192);
    // This page lies at the break and must go before the final call, since first reaches the break
    // only once it is gone.
    manager->systemDeallocate(second, 4096);
    manager->systemDeallocate(first, 3 * 4096);
}

TEST_F(SystemMemory, FindFitTakesTheFirstReleasedRunLongEnough)
{
    char* base = manager->systemAllocate(manager->getSystemTop(), 7 * 4096);
    ASSERT_NE(base, kNoSystemAddress);
    // Released runs of 2 and 3 pages around a page in use, and one page in use at the end.
    manager->release(base, 2 * 4096);
    manager->release(base + 3 * 4096, 3 * 4096);
    // The run of two pages comes first but is too short, so the search moves on.
    EXPECT_EQ(manager->findFit(3 * 4096), base + 3 * 4096);
    EXPECT_EQ(manager->findFit(2 * 4096), base);
    // The released runs of 2 and 3 pages don't add up, because the page between them is in use.
    EXPECT_EQ(manager->findFit(4 * 4096), kNoSystemAddress);
    // Taking a range that starts on released pages and runs past the break grows the break.
    manager->release(base + 6 * 4096, 4096);
    // One page is already below the break and two are new, so the break moves from page 7 to page
    // 9.
    EXPECT_EQ(manager->systemAllocate(base + 6 * 4096, 3 * 4096), base + 6 * 4096);
    EXPECT_EQ(manager->getSystemTop(), base + 9 * 4096);
    // A range below the break that is not all released is refused.
    EXPECT_EQ(manager->systemAllocate(base + 2 * 4096, 2 * 4096), kNoSystemAddress);
    // Starting one page above the break would leave a gap, so this is refused.
    EXPECT_EQ(manager->systemAllocate(manager->getSystemTop() + 4096, 4096), kNoSystemAddress);
    // The upper range goes first, so that the lower one then ends at the break.
    manager->systemDeallocate(base + 6 * 4096, 3 * 4096);
    manager->systemDeallocate(base, 6 * 4096);
}

TEST_F(SystemMemory, BreakStyleGrowthAndShrinking)
{
    char* top = qxSBrk(0);
    // Growing returns the old break, where the new memory starts; shrinking returns the lowered
    // break.
    EXPECT_EQ(qxSBrk(8192), top);
    EXPECT_EQ(qxSBrk(0), top + 8192);
    EXPECT_EQ(qxSBrk(-8192), top);
    // Memory given back reads as zeros when the break grows over it again.
    char* again = qxSBrk(4096);
    ASSERT_EQ(again, top);
    EXPECT_EQ(again[100], 0);
    qxSBrk(-4096);
}

TEST_F(SystemMemory, BoundsStartEmpty)
{
    // The bounds are static and earlier tests move them, so the empty state is set by hand.
    qxSystemMemory::_lowestAddress = kNoSystemAddress;
    qxSystemMemory::_highestAddress = nullptr;
    EXPECT_EQ(manager->getSystemBase(), nullptr);
    EXPECT_EQ(manager->getLowestAddress(), kNoSystemAddress);
    EXPECT_EQ(manager->findFit(4096), kNoSystemAddress);
}

TEST_F(SystemMemory, DumpPrintsEveryRegionAndTheStatistics)
{
    std::string text = captureDump([](qxSystemMemory* m) { m->dump(); }, manager);
    // A result of 0 from rfind means the dump begins with this line.
    EXPECT_EQ(text.rfind("00000000:  (null)\n", 0), 0u);
    EXPECT_NE(text.find("04000000:  (null)\n"), std::string::npos);
    // Lines advance by 0x04000000, so this is the last of 64 that span 4 GiB.
    EXPECT_NE(text.find("fc000000:  (null)\n"), std::string::npos);
    EXPECT_NE(text.find("System memory statistics:\n  totalSystemMemorySize     -1 (0xffffffff)\n"),
              std::string::npos);
    EXPECT_NE(text.find("  freeFromTop               -1 (0xffffffff)\n"), std::string::npos);

    char* block = manager->systemAllocate(manager->getSystemTop(), 2 * 4096);
    ASSERT_NE(block, kNoSystemAddress);
    // The lambda can't capture block, so it works out the address again from the break.
    text =
        captureDump([](qxSystemMemory* m) { m->dumpBlock(m->getSystemTop() - 2 * 4096, 2 * 4096); }, manager);
    // The line has 8 address digits and 6 more characters. The address varies, so only the rest is
    // compared, with one 3 for each page in use.
    ASSERT_EQ(text.size(), 14u);
    EXPECT_EQ(text.substr(8), ":  33\n");
    manager->systemDeallocate(block, 2 * 4096);
}

TEST(SystemMemoryBase, WithoutABreakOnlyReleasedPagesServe)
{
    qxSystemMemory plain;
    EXPECT_EQ(plain.adjustHeap(4096), kNoSystemAddress);
    EXPECT_EQ(plain.getSystemTop(), kNoSystemAddress);
    EXPECT_EQ(plain.getSystemMallocOverhead(nullptr), 0u);
    EXPECT_EQ(plain.mapMemory(nullptr, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(plain.unmapMemory(nullptr, 0), -1);
    unsigned int a = 0, b = 0, c = 0;
    plain.getInfo(&a, &b, &c);
    // The AND has all bits set only if all three values do, so one check shows that each was
    // written.
    EXPECT_EQ(a & b & c, ~0u);
    EXPECT_EQ(plain.getCPUInfo(0, &a, &b), 1);
}
