#include "platform/base/cores.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using Range = std::pair<size_t, size_t>;

// The kernel's id of the running thread: unlike std::thread::id, not taken again by the next thread
// as soon as one has ended.
long ThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// What each part of one call was given, and how often it ran.
struct Record
{
    explicit Record(unsigned parts) : ranges(parts), threads(parts), calls(parts) {}
    std::vector<Range> ranges;
    std::vector<long> threads;
    std::vector<std::atomic<int>> calls;

    void Note(unsigned part, size_t begin, size_t end)
    {
        ranges[part] = {begin, end};
        threads[part] = ThreadId();
        ++calls[part];
    }
    bool EachRanOnce() const
    {
        for (const std::atomic<int>& n : calls)
            if (n != 1)
                return false;
        return true;
    }
};

// The ranges a job over `count` items in `parts` parts is given: consecutive, in the order of the parts.
std::vector<Range> Split(unsigned parts, size_t count)
{
    std::vector<Range> ranges;
    for (unsigned part = 0; part < parts; ++part)
        ranges.emplace_back(count * part / parts, count * (part + 1) / parts);
    return ranges;
}

// Part 0 waits on this thread until part 1 has run, which only another thread can do meanwhile. Never
// returns where the pool has no thread to run it.
void RunPartOneBesidePartZero()
{
    std::mutex mutex;
    std::condition_variable ran;
    bool bRan = false;
    platform::RunInParts(2, 2,
                         [&](unsigned part, size_t, size_t)
                         {
                             std::unique_lock lock(mutex);
                             if (part == 1)
                             {
                                 bRan = true;
                                 ran.notify_all();
                                 return;
                             }
                             ran.wait(lock, [&] { return bRan; });
                         });
}

bool HasCoresToSpare()
{
    return platform::PartsFor(platform::kLeastItemsInParts) > 1;
}

TEST(CoresTest, TheSizeOfAJobAndTheCoresDecideItsParts)
{
    struct Case
    {
        size_t count;
        unsigned cores;
        unsigned parts;
    };
    const Case cases[] = {
        {0, 8, 1},      {1, 8, 1},     {19999, 8, 1},   {20000, 0, 1},
        {20000, 1, 1},  {20000, 2, 2}, {20000, 3, 3},   {20000, 4, 4},
        {20000, 16, 4}, {20001, 5, 4}, {1000000, 2, 2}, {static_cast<size_t>(-1), 64, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PartsFor(c.count, c.cores), c.parts) << c.count << " items on " << c.cores;
    // A job that computes more than it reads memory takes up to twice as many.
    const Case computing[] = {{19999, 8, 1}, {20000, 1, 1}, {20000, 4, 4}, {20000, 6, 6}, {20000, 16, 8}};
    for (const Case& c : computing)
        EXPECT_EQ(platform::PartsForComputing(c.count, c.cores), c.parts)
            << c.count << " items on " << c.cores;
    EXPECT_EQ(platform::PartsForComputing(20000),
              platform::PartsForComputing(20000, platform::UsableCores()));
    // The callers' split takes the cores this process may run on.
    for (size_t count : {size_t{19999}, size_t{20000}, size_t{5000000}})
        EXPECT_EQ(platform::PartsFor(count), platform::PartsFor(count, platform::UsableCores())) << count;
    EXPECT_GE(platform::UsableCores(), 1u);
}

TEST(CoresTest, EveryPartRunsOnceOverItsOwnConsecutiveRangePartZeroOnTheCaller)
{
    struct Case
    {
        unsigned parts;
        size_t count;
    };
    // More parts than the pool has threads, parts with nothing to do, a part alone.
    const Case cases[] = {{1, 7}, {2, 20000}, {3, 20001}, {4, 2}, {4, 1000003}, {9, 100}, {64, 64}, {5, 0}};
    for (const Case& c : cases)
    {
        Record record(c.parts);
        platform::RunInParts(c.parts, c.count,
                             [&](unsigned part, size_t begin, size_t end) { record.Note(part, begin, end); });
        EXPECT_TRUE(record.EachRanOnce()) << c.parts << " parts";
        EXPECT_EQ(record.ranges, Split(c.parts, c.count)) << c.parts << " parts";
        EXPECT_EQ(record.threads[0], ThreadId()) << c.parts << " parts";
    }
    // No parts asked for is one part.
    Record alone(1);
    platform::RunInParts(0, 5,
                         [&](unsigned part, size_t begin, size_t end) { alone.Note(part, begin, end); });
    EXPECT_TRUE(alone.EachRanOnce());
    EXPECT_EQ(alone.ranges, Split(1, 5));
}

TEST(CoresTest, WhatAPartWroteIsThereWhenTheCallReturns)
{
    // Joined in the order of the parts, each part's sums give the whole sum, whichever thread ran it.
    constexpr size_t kCount = 200003;
    for (int round = 0; round < 10; ++round)
    {
        std::vector<unsigned long long> sums(platform::kMostParts);
        std::vector<unsigned> values(kCount);
        platform::RunInParts(platform::kMostParts, kCount,
                             [&](unsigned part, size_t begin, size_t end)
                             {
                                 for (size_t i = begin; i < end; ++i)
                                 {
                                     values[i] = static_cast<unsigned>(i % 1000);
                                     sums[part] += values[i];
                                 }
                             });
        unsigned long long total = 0, expected = 0;
        for (unsigned long long sum : sums)
            total += sum;
        for (size_t i = 0; i < kCount; ++i)
        {
            expected += i % 1000;
            ASSERT_EQ(values[i], i % 1000) << i;
        }
        EXPECT_EQ(total, expected);
    }
}

TEST(CoresTest, APartMaySpreadItsOwnWorkWhileEveryThreadIsBusy)
{
    // Three levels, each with more parts than the pool has threads: every inner call finds the threads
    // taken by the calls around it and must do its parts itself.
    constexpr unsigned kOuter = 8, kMiddle = 6, kInner = 5;
    std::vector<std::atomic<int>> runs(kOuter * kMiddle * kInner);
    std::atomic<int> wrong{0};
    platform::RunInParts(kOuter, kOuter * 10,
                         [&](unsigned outer, size_t begin, size_t end)
                         {
                             if (end - begin != 10)
                                 ++wrong;
                             platform::RunInParts(
                                 kMiddle, 600,
                                 [&, outer](unsigned middle, size_t, size_t)
                                 {
                                     Record record(kInner);
                                     platform::RunInParts(
                                         kInner, 50000,
                                         [&](unsigned inner, size_t b, size_t e)
                                         {
                                             record.Note(inner, b, e);
                                             ++runs[(outer * kMiddle + middle) * kInner + inner];
                                         });
                                     if (!record.EachRanOnce() || record.ranges != Split(kInner, 50000))
                                         ++wrong;
                                 });
                         });
    EXPECT_EQ(wrong, 0);
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], 1) << i;
}

TEST(CoresTest, CallsFromSeveralThreadsAtOnceEachGetTheirOwnParts)
{
    constexpr int kCallers = 4, kCalls = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back(
            [&wrong, c]
            {
                for (int call = 0; call < kCalls; ++call)
                {
                    const unsigned parts = 2 + static_cast<unsigned>((call + c) % 7);
                    const size_t count = static_cast<size_t>(call) * 31 + static_cast<size_t>(c);
                    Record record(parts);
                    platform::RunInParts(parts, count,
                                         [&](unsigned part, size_t begin, size_t end)
                                         { record.Note(part, begin, end); });
                    if (!record.EachRanOnce() || record.ranges != Split(parts, count) ||
                        record.threads[0] != ThreadId())
                        ++wrong;
                }
            });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, 0);
}

TEST(CoresTest, EveryPartRunsWhenSomeThrowOrReturnEarlyAndTheFirstFailureIsThrown)
{
    struct Case
    {
        unsigned parts;
        std::vector<unsigned> throwing;
        std::vector<unsigned> returning;
        int thrown; // the part whose failure the call throws, -1 for none
    };
    const Case cases[] = {
        {1, {0}, {}, 0},
        {4, {3}, {}, 3},
        {4, {3, 1}, {0}, 1},
        {4, {0, 2}, {}, 0},
        {6, {}, {0, 1, 2, 3, 4, 5}, -1},
        {8, {7, 5}, {1}, 5},
    };
    for (const Case& c : cases)
    {
        std::vector<std::atomic<int>> started(c.parts), finished(c.parts);
        int thrown = -1;
        try
        {
            platform::RunInParts(c.parts, 1000,
                                 [&](unsigned part, size_t, size_t)
                                 {
                                     ++started[part];
                                     for (unsigned t : c.throwing)
                                         if (t == part)
                                             throw std::runtime_error(std::to_string(part));
                                     for (unsigned r : c.returning)
                                         if (r == part)
                                             return;
                                     ++finished[part];
                                 });
        }
        catch (const std::runtime_error& failure)
        {
            thrown = std::atoi(failure.what());
        }
        EXPECT_EQ(thrown, c.thrown) << c.parts << " parts";
        for (unsigned part = 0; part < c.parts; ++part)
        {
            bool bEnds = true;
            for (unsigned t : c.throwing)
                bEnds = bEnds && t != part;
            for (unsigned r : c.returning)
                bEnds = bEnds && r != part;
            EXPECT_EQ(started[part], 1) << "part " << part << " of " << c.parts;
            EXPECT_EQ(finished[part], bEnds ? 1 : 0) << "part " << part << " of " << c.parts;
        }
    }
}

// Runs taken as threads come free: every item lies in exactly one run, each run starts at a multiple of
// its length and holds no more, and the last ends at the count, whatever the count and the cores.
TEST(CoresTest, RunsCoverEveryItemOnceInRunsOfTheirLength)
{
    struct Case
    {
        size_t count;
        size_t run;
    };
    // Nothing, a single short run, a run length of none (one item a run), runs that divide the count and
    // runs that leave a short last one, a run longer than the job.
    const Case cases[] = {{0, 5}, {3, 5}, {7, 0}, {20480, 1024}, {1000003, 1024}, {25000, 100000}};
    for (const Case& c : cases)
    {
        std::vector<std::atomic<int>> seen(c.count);
        std::mutex mutex;
        std::set<Range> runs;
        platform::RunInRuns(c.count, c.run,
                            [&](size_t begin, size_t end)
                            {
                                for (size_t i = begin; i < end; ++i)
                                    ++seen[i];
                                std::lock_guard lock(mutex);
                                runs.insert({begin, end});
                            });
        const size_t length = std::max<size_t>(c.run, 1);
        std::set<Range> expected;
        for (size_t begin = 0; begin < c.count; begin += length)
            expected.insert({begin, std::min(c.count, begin + length)});
        EXPECT_EQ(runs, expected) << c.count << " items in runs of " << c.run;
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i], 1) << "item " << i << " of " << c.count;
    }
}

// Runs that throw leave the others to be done all the same, on one core as on many; the first failing
// run's failure is the one thrown.
TEST(CoresTest, EveryRunButTheFailingOnesIsDoneAndTheFirstFailureIsThrown)
{
    constexpr size_t kCount = 200000, kRun = 1000;
    std::vector<std::atomic<int>> seen(kCount);
    bool bThrown = false;
    try
    {
        platform::RunInRuns(kCount, kRun,
                            [&](size_t begin, size_t end)
                            {
                                if (begin == 57 * kRun || begin == 160 * kRun)
                                    throw std::runtime_error(std::to_string(begin / kRun));
                                for (size_t i = begin; i < end; ++i)
                                    ++seen[i];
                            });
    }
    catch (const std::runtime_error& failure)
    {
        bThrown = std::string(failure.what()) == "57";
    }
    EXPECT_TRUE(bThrown);
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(seen[i], i / kRun == 57 || i / kRun == 160 ? 0 : 1) << "item " << i;
}

TEST(CoresTest, CallAfterCallThePartsRunOnTheSameFewThreads)
{
    // Threads started for each call would each bring an id of their own.
    std::set<long> threads;
    std::mutex mutex;
    for (int call = 0; call < 50; ++call)
        platform::RunInParts(platform::kMostParts, 100000,
                             [&](unsigned, size_t, size_t)
                             {
                                 std::lock_guard lock(mutex);
                                 threads.insert(ThreadId());
                             });
    // This thread and the pool's, which has one thread fewer than a large computing job's parts.
    EXPECT_LE(threads.size(), platform::PartsForComputing(platform::kLeastItemsInParts));
    EXPECT_EQ(threads.count(ThreadId()), 1u);
}

TEST(CoresTest, WhileThisThreadRunsPartZeroThePoolRunsTheOthers)
{
    if (!HasCoresToSpare())
        GTEST_SKIP() << "a single core: every part runs on the caller";
    for (int call = 0; call < 20; ++call)
        RunPartOneBesidePartZero();
}

TEST(CoresTest, ThePoolsThreadsTakeNoSignalSentToTheProcess)
{
    if (!HasCoresToSpare())
        GTEST_SKIP() << "a single core: every part runs on the caller";
    // Part 1 runs on a pool thread while part 0 waits for it here.
    std::mutex mutex;
    std::condition_variable ran;
    bool bRan = false;
    sigset_t helpers;
    sigemptyset(&helpers);
    platform::RunInParts(2, 2,
                         [&](unsigned part, size_t, size_t)
                         {
                             std::unique_lock lock(mutex);
                             if (part == 1)
                             {
                                 pthread_sigmask(SIG_BLOCK, nullptr, &helpers);
                                 bRan = true;
                                 ran.notify_all();
                                 return;
                             }
                             ran.wait(lock, [&] { return bRan; });
                         });
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE, SIGUSR1, SIGALRM})
        EXPECT_EQ(sigismember(&helpers, signal), 1) << signal;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        EXPECT_EQ(sigismember(&helpers, signal), 0) << signal;
}

TEST(CoresTest, AChildOfForkRunsEveryPartOnThreadsOfItsOwn)
{
    // The parent's pool is running: its threads are not the child's.
    platform::RunInParts(platform::kMostParts, 100, [](unsigned, size_t, size_t) {});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child's pool starts here, on this thread, which keeps taking every signal.
        sigset_t before, after;
        sigemptyset(&before);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        bool bRight = true;
        for (int call = 0; call < 20 && bRight; ++call)
        {
            Record record(platform::kMostParts + 2);
            platform::RunInParts(platform::kMostParts + 2, 60001,
                                 [&](unsigned part, size_t begin, size_t end)
                                 { record.Note(part, begin, end); });
            bRight = record.EachRanOnce() && record.ranges == Split(platform::kMostParts + 2, 60001);
        }
        if (HasCoresToSpare())
            RunPartOneBesidePartZero();
        pthread_sigmask(SIG_BLOCK, nullptr, &after);
        for (int signal = 1; signal < SIGRTMIN; ++signal)
            bRight = bRight && sigismember(&after, signal) == sigismember(&before, signal);
        ::_exit(bRight ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // And the parent's pool still serves the parent.
    Record record(platform::kMostParts);
    platform::RunInParts(platform::kMostParts, 7,
                         [&](unsigned part, size_t begin, size_t end) { record.Note(part, begin, end); });
    EXPECT_TRUE(record.EachRanOnce());
}

// Written by the exit handler below, in a process of its own.
std::atomic<int> s_nPartsAtExit{0};

void RunPartsAtExit()
{
    platform::RunInParts(platform::kMostParts, 1000, [](unsigned, size_t, size_t) { ++s_nPartsAtExit; });
    std::fprintf(stderr, "parts at exit: %d\n", s_nPartsAtExit.load());
}

TEST(CoresTest, AProcessEndsCleanlyWithThePoolRunningAndItsExitHandlersMayStillUseIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::RunInParts(platform::kMostParts, 1000, [](unsigned, size_t, size_t) {});
            std::atexit(RunPartsAtExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "parts at exit: 4\n");
}

} // namespace

// Parts started aside run while the caller goes on: here every part waits for the caller to let it go
// after start() has returned, which a start() that ran them itself would never do.
TEST(CoresTest, PartsStartedAsideRunWhileTheCallerGoesOnAndAreDoneAfterTheWait)
{
    if (!HasCoresToSpare())
        GTEST_SKIP() << "a single core: the parts run within start()";
    constexpr unsigned kParts = 6;
    constexpr size_t kCount = 600;
    Record record(kParts);
    std::vector<int> written(kCount, 0);
    std::mutex mutex;
    std::condition_variable released;
    bool bReleased = false;
    platform::PartsAside aside;
    aside.start(kParts, kCount,
                [&](unsigned part, size_t begin, size_t end)
                {
                    {
                        std::unique_lock lock(mutex);
                        released.wait(lock, [&] { return bReleased; });
                    }
                    record.Note(part, begin, end);
                    for (size_t i = begin; i < end; ++i)
                        written[i] = static_cast<int>(part) + 1;
                });
    EXPECT_TRUE(aside.isRunning());
    {
        std::lock_guard lock(mutex);
        bReleased = true;
    }
    released.notify_all();
    aside.wait();
    EXPECT_FALSE(aside.isRunning());
    EXPECT_TRUE(record.EachRanOnce());
    EXPECT_EQ(record.ranges, Split(kParts, kCount));
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(written[i], static_cast<int>(i * kParts / kCount) + 1) << i;
}

// The first failing part's exception comes out of the wait, once; another job may then be started, and
// one still running when its owner goes is waited for.
TEST(CoresTest, PartsAsideThrowAtTheWaitAndAreWaitedForWhenTheirOwnerGoes)
{
    platform::PartsAside aside;
    aside.start(4, 40000,
                [](unsigned part, size_t, size_t)
                {
                    if (part >= 2)
                        throw std::runtime_error("part " + std::to_string(part));
                });
    try
    {
        aside.wait();
        ADD_FAILURE() << "the failure was not thrown";
    }
    catch (const std::runtime_error& failure)
    {
        EXPECT_STREQ(failure.what(), "part 2");
    }
    EXPECT_NO_THROW(aside.wait());

    std::atomic<int> done{0};
    {
        platform::PartsAside owner;
        owner.start(5, 50000,
                    [&](unsigned, size_t begin, size_t end)
                    {
                        volatile size_t sum = 0;
                        for (size_t i = begin; i < end; ++i)
                            sum = sum + i;
                        ++done;
                    });
    }
    EXPECT_EQ(done.load(), 5);
}
