#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qxResult.h"

namespace Qon::Core
{

// The answer of the page-granular operations when they fail.
inline char* const kNoSystemAddress = reinterpret_cast<char*>(~uintptr_t(0));

// The state of the pages of one 64 MiB region: two bits for each 4096-byte page.
// 0 = not held by the engine, 1 = held but released (free for reuse), 3 = in use.
class qxSystemMemoryArenaState
{
public:
    enum
    {
        kPages = 16384,
        kWords = 1024
    };

    unsigned int getBlockState(unsigned int page) const
    {
        return (_words[page / 16] >> (2 * (page % 16))) & 3u;
    }
    void setBlockState(unsigned int page, unsigned int state);
    void setBlockRangeState(unsigned int page, unsigned int count, unsigned int state);
    // How many consecutive pages from the given one (below kPages, fewer than maximum) have
    // (state & mask) == state.
    unsigned int getBlockRunSize(unsigned int page, unsigned int maximum, unsigned int state,
                                 unsigned int mask) const;
    void getStateCounts(unsigned int counts[4]) const;

    uint32_t _words[kWords];
};

struct qxSystemMemoryStatistics
{
    int totalSystemMemorySize;
    int allocationSpan;
    int maximumSpan;
    int allocatedAndInUse;
    int allocatedAndAvailable;
    int freeFromTop;
};

// The engine's only way to the C heap and to page-granular memory. Page-granular memory comes
// from a program break; the page maps cover a 4 GiB window of 64 regions of 64 MiB, which on this
// 64-bit system is the window that the break grows in (addresses in dumps are offsets in it).
class qxSystemMemory
{
public:
    enum
    {
        kRegions = 64,
        kRegionShift = 26,
        kPageSize = 4096
    };

    virtual ~qxSystemMemory();
    virtual void systemMemoryClean();
    virtual void* systemMalloc(size_t size);
    virtual void* systemCalloc(size_t count, size_t size);
    virtual void* systemRealloc(void* pointer, size_t size);
    virtual char* systemStrdup(const char* text);
    virtual void systemFree(void* pointer);
    virtual char* systemMemory(long delta);
    virtual char* systemAllocate(char* address, size_t length);
    virtual qxResult systemDeallocate(char* address, size_t length);
    virtual char* getSystemTop();
    virtual char* getSystemBase();
    virtual unsigned int getPageSize();
    virtual unsigned int getRegionSize();
    virtual char* getLowestAddress();
    virtual char* getHighestAddress();
    virtual void getSystemMemoryStatistics(qxSystemMemoryStatistics* statistics);
    virtual unsigned int getSystemMallocOverhead(void* pointer);
    virtual qxResult setSystemMemoryInfo(unsigned int state, char* address, size_t length);
    virtual bool checkFree(char* address, size_t length);
    virtual char* findFit(size_t length);
    virtual int mapMemory(void* address, int a, int b, int c, int d, int e);
    virtual int unmapMemory(void* address, size_t length);
    virtual void getInfo(unsigned int* a, unsigned int* b, unsigned int* c);
    virtual int getCPUInfo(int index, unsigned int* a, unsigned int* b);
    virtual void dump();
    virtual void dumpBlock(char* address, size_t length);
    virtual char* adjustHeap(long delta);
    virtual qxResult release(char* address, size_t length);
    virtual void* localAlloc(size_t size);
    virtual void localFree(void* pointer);

    // Installs the built-in manager when none is set.
    static void startUp();
    static void shutDown();

    // Whether blocks of several large pages ask to be backed by them (at first they do). The program
    // knows from its platform whether large pages fill faster on the system it runs on.
    static void setLargePageAdvice(bool advise);

    static char* _lowestAddress;
    static char* _highestAddress;
    static qxSystemMemoryArenaState* _arenaManagers[kRegions];

protected:
    // The window the page maps describe, and an address's place in it.
    static char* windowBase();
    static bool inWindow(const char* address);
    static uint64_t windowOffset(const char* address);
    qxSystemMemoryArenaState* pageMap(unsigned int region, bool make);
};

// The built-in manager: the C heap, and a program break.
class qxMacosSystemMemory : public qxSystemMemory
{
public:
    ~qxMacosSystemMemory() override;
    unsigned int getSystemMallocOverhead(void* pointer) override;
    char* adjustHeap(long delta) override;
    void getSystemMemoryStatistics(qxSystemMemoryStatistics* statistics) override;
};

enum qxSystemMemoryManagerAction
{
    kSystemMemoryStartup = 0,
    kSystemMemoryShutdown = 1
};
typedef void* (*qxSystemMemoryCallback)(int action, void* pointer);

extern qxSystemMemory* qxSystemMemoryManager;
extern qxMacosSystemMemory qxMacosSystemMemoryManager;
extern qxSystemMemoryCallback qxCallback;

qxSystemMemory* qxSystemMemoryStartup();
void qxSystemMemoryShutdown();
void qxSystemMemorySetCallback(qxSystemMemoryCallback hook);

unsigned int qxGetPageSize();
unsigned int qxGetRegionSize();
char* qxSBrk(long delta);
char* qxGetSystemLowestAddress();
char* qxGetSystemHighestAddress();

} // namespace Qon::Core

namespace Qon
{
void* qxSystemMalloc(size_t size);
void* qxSystemCalloc(size_t count, size_t size);
void* qxSystemRealloc(void* pointer, size_t size);
void qxSystemFree(void* pointer);
char* qxSystemStrdup(const char* text);
} // namespace Qon
