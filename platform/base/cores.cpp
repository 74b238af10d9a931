#include "platform/base/cores.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform
{

// Outside the unnamed namespace so that PartsAside may hold one; nothing outside this file names it.
namespace parts
{
// One call's parts. It lives on the calling thread's stack (or with the PartsAside that posted it);
// the pool's threads reach it only while it has parts unclaimed or running, which the call (or the
// wait) waits out before it returns.
struct Job
{
    const std::function<void(unsigned, size_t, size_t)>& work;
    const unsigned parts;
    const size_t count;
    std::vector<std::exception_ptr> failures;
    // Both under the pool's mutex.
    unsigned next = 0;
    unsigned finished = 0;

    void Run(unsigned part)
    {
        const size_t begin = count * part / parts;
        const size_t end = count * (part + 1) / parts;
        try
        {
            work(part, begin, end);
        }
        catch (...)
        {
            failures[part] = std::current_exception();
        }
    }
};
} // namespace parts

namespace
{
using parts::Job;

// Threads started once and kept for the process's life. A part is claimed and run by the same thread
// without waiting in between, and a call waits only for parts already running: a call from inside a
// part runs its own parts where no thread is free, and cannot wait on itself.
class Pool
{
public:
    static Pool& Get();

    // Runs every part of the job, part 0 first on this thread, and returns once all are done.
    void Run(Job& job)
    {
        std::unique_lock lock(m_mutex);
        job.next = 1;
        m_jobs.push_back(&job);
        const unsigned wanted = std::min<unsigned>(job.parts - 1, m_threads);
        lock.unlock();
        for (unsigned i = 0; i < wanted; ++i)
            m_wake.notify_one();
        job.Run(0);
        lock.lock();
        Finish(job);
        while (job.next < job.parts)
        {
            const unsigned part = Claim(job);
            lock.unlock();
            job.Run(part);
            lock.lock();
            Finish(job);
        }
        m_done.wait(lock, [&] { return job.finished == job.parts; });
    }

    // Hands every part of the job to the pool's threads and returns at once; with no thread in the
    // pool, runs them all here first.
    void Post(Job& job)
    {
        std::unique_lock lock(m_mutex);
        m_jobs.push_back(&job);
        const unsigned wanted = std::min(job.parts, m_threads);
        lock.unlock();
        if (wanted == 0)
            Await(job);
        for (unsigned i = 0; i < wanted; ++i)
            m_wake.notify_one();
    }

    // Runs the parts of a posted job that no thread has claimed, then waits for those running.
    void Await(Job& job)
    {
        std::unique_lock lock(m_mutex);
        while (job.next < job.parts)
        {
            const unsigned part = Claim(job);
            lock.unlock();
            job.Run(part);
            lock.lock();
            Finish(job);
        }
        m_done.wait(lock, [&] { return job.finished == job.parts; });
    }

private:
    Pool() = default;

    void Start(unsigned threads)
    {
        // A signal sent to the process is taken by one of the program's own threads, never by one that
        // waits here for parts; the signals a fault raises stay with the thread that faults. The
        // threads are born with the mask, so that none is open in between.
        sigset_t signals, before;
        sigfillset(&signals);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&signals, fault);
        pthread_sigmask(SIG_BLOCK, &signals, &before);
        for (unsigned i = 0; i < threads; ++i)
        {
            try
            {
                std::thread(&Pool::Serve, this).detach();
                ++m_threads;
            }
            catch (const std::system_error&)
            {
                // No more threads to be had: the callers do the parts the missing ones would have.
                break;
            }
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void Serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            Job& job = *m_jobs.front();
            const unsigned part = Claim(job);
            lock.unlock();
            job.Run(part);
            lock.lock();
            Finish(job);
        }
    }

    // Under the mutex: the job's next part, the job leaving the queue with its last.
    unsigned Claim(Job& job)
    {
        const unsigned part = job.next++;
        if (job.next == job.parts)
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
        return part;
    }

    // Under the mutex.
    void Finish(Job& job)
    {
        if (++job.finished == job.parts)
            m_done.notify_all();
    }

    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // The jobs with parts not yet claimed, oldest first.
    std::vector<Job*> m_jobs;
    unsigned m_threads = 0;
    // A child of fork has none of the parent's threads: the parent's pool is left behind there, still
    // reachable, and the child starts its own.
    Pool* m_pLeft = nullptr;
};

// Never destroyed: its threads may still wait on it while the process ends, and a job may come from a
// destructor or an exit handler.
std::atomic<Pool*> g_pool{nullptr};
Pool* g_pLeftInChild = nullptr;
std::mutex g_making;

Pool& Pool::Get()
{
    if (Pool* pPool = g_pool.load(std::memory_order_acquire))
        return *pPool;
    std::lock_guard lock(g_making);
    Pool* pPool = g_pool.load(std::memory_order_relaxed);
    if (pPool == nullptr)
    {
        static const bool s_bForkHandled =
            pthread_atfork(&Pool::BeforeFork, &Pool::AfterForkInParent, &Pool::AfterForkInChild) == 0;
        (void)s_bForkHandled;
        pPool = new Pool;
        pPool->m_pLeft = g_pLeftInChild;
        pPool->Start(PartsForComputing(kLeastItemsInParts) - 1);
        g_pool.store(pPool, std::memory_order_release);
    }
    return *pPool;
}

// A fork while another thread makes the pool would leave the child a pool half made.
void Pool::BeforeFork()
{
    g_making.lock();
}

void Pool::AfterForkInParent()
{
    g_making.unlock();
}

void Pool::AfterForkInChild()
{
    if (Pool* pPool = g_pool.load(std::memory_order_relaxed))
        g_pLeftInChild = pPool;
    g_pool.store(nullptr, std::memory_order_relaxed);
    g_making.unlock();
}

} // namespace

unsigned UsableCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return count > 1 ? static_cast<unsigned>(count) : 1u;
}

unsigned PartsFor(size_t count, unsigned cores)
{
    if (count < kLeastItemsInParts)
        return 1;
    return std::clamp(cores, 1u, kMostParts);
}

unsigned PartsFor(size_t count)
{
    return count < kLeastItemsInParts ? 1 : PartsFor(count, UsableCores());
}

unsigned PartsForComputing(size_t count, unsigned cores)
{
    if (count < kLeastItemsInParts)
        return 1;
    return std::clamp(cores, 1u, kMostComputingParts);
}

unsigned PartsForComputing(size_t count)
{
    return count < kLeastItemsInParts ? 1 : PartsForComputing(count, UsableCores());
}

void RunInParts(unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work)
{
    if (parts <= 1)
    {
        work(0, 0, count);
        return;
    }
    Job job{work, parts, count, std::vector<std::exception_ptr>(parts)};
    Pool::Get().Run(job);
    for (const std::exception_ptr& failure : job.failures)
        if (failure)
            std::rethrow_exception(failure);
}

void RunInRuns(size_t count, size_t run, const std::function<void(size_t, size_t)>& work)
{
    if (count == 0)
        return;
    run = std::max<size_t>(run, 1);
    const size_t runs = (count - 1) / run + 1;
    std::atomic<size_t> next{0};
    std::mutex failing;
    size_t failedRun = runs;
    std::exception_ptr failure;
    const auto parts = static_cast<unsigned>(std::min<size_t>(PartsFor(count), runs));
    RunInParts(parts, count,
               [&](unsigned, size_t, size_t)
               {
                   for (size_t taken = next.fetch_add(1); taken < runs; taken = next.fetch_add(1))
                   {
                       try
                       {
                           work(taken * run, taken == runs - 1 ? count : (taken + 1) * run);
                       }
                       catch (...)
                       {
                           // The first run's failure is the one thrown, whichever thread met it first.
                           std::lock_guard lock(failing);
                           if (taken < failedRun)
                           {
                               failedRun = taken;
                               failure = std::current_exception();
                           }
                       }
                   }
               });
    if (failure)
        std::rethrow_exception(failure);
}

struct PartsAside::State
{
    std::function<void(unsigned, size_t, size_t)> work;
    std::unique_ptr<parts::Job> job;
};

PartsAside::PartsAside() = default;

PartsAside::~PartsAside()
{
    if (m_state)
        Pool::Get().Await(*m_state->job);
}

void PartsAside::start(unsigned parts, size_t count, std::function<void(unsigned, size_t, size_t)> work)
{
    wait();
    auto state = std::make_unique<State>();
    state->work = std::move(work);
    parts = std::max(parts, 1u);
    state->job.reset(new parts::Job{state->work, parts, count, std::vector<std::exception_ptr>(parts)});
    Pool::Get().Post(*state->job);
    m_state = std::move(state);
}

void PartsAside::wait()
{
    if (!m_state)
        return;
    Pool::Get().Await(*m_state->job);
    const std::unique_ptr<State> state = std::move(m_state);
    for (const std::exception_ptr& failure : state->job->failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace platform
