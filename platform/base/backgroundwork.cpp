/*
 * Runs each piece of work on a thread of its own and brings its answer back through an eventfd
 * that the main run loop watches. The worker marks its task finished under the mutex and then
 * writes to the descriptor; the loop takes the finished tasks off the list, joins their threads
 * and calls each done. Starting and joining are left to one thread, so the mutex guards the list,
 * the counter and the finish marks, not the thread objects.
 */
#include "platform/base/backgroundwork.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/runloop.h"

namespace platform
{

namespace
{

struct Task
{
    std::thread thread;
    std::function<void()> done;
    std::atomic<bool> finished{false};
    unsigned long order = 0; // when it finished, for the order of the answers
};

struct State
{
    std::mutex mutex;
    std::list<std::shared_ptr<Task>> tasks;
    unsigned long finishedCount = 0;
    int wakeFd = -1;
    RunLoop::Id source = 0;

    ~State()
    {
        // No thread may outlive the process's statics.
        for (const std::shared_ptr<Task>& task : tasks)
        {
            if (task->thread.joinable())
                task->thread.join();
        }
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
};

State& state()
{
    static State s;
    return s;
}

// Takes the finished tasks out of the list (joined), in the order they finished.
std::vector<std::shared_ptr<Task>> takeFinished()
{
    State& s = state();
    std::vector<std::shared_ptr<Task>> finished;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto it = s.tasks.begin(); it != s.tasks.end();)
        {
            if ((*it)->finished.load())
            {
                finished.push_back(*it);
                it = s.tasks.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // The list is in starting order. If A starts before B but B finishes first, B has order 1 and
    // A order 2, so B is answered first.
    std::sort(finished.begin(), finished.end(),
              [](const std::shared_ptr<Task>& a, const std::shared_ptr<Task>& b)
              { return a->order < b->order; });
    for (const std::shared_ptr<Task>& task : finished)
    {
        if (task->thread.joinable())
            task->thread.join();
    }
    return finished;
}

void runFinished()
{
    State& s = state();
    if (s.wakeFd >= 0)
    {
        // Reading sets the counter back to zero, so several finishes may share one wake-up. It
        // comes before the take: a worker that finishes later writes again and wakes the loop once
        // more.
        eventfd_t ignored = 0;
        eventfd_read(s.wakeFd, &ignored);
    }
    for (const std::shared_ptr<Task>& task : takeFinished())
    {
        // The task is already off the list and the mutex is free, so done may itself start new
        // work.
        std::function<void()> done = std::move(task->done);
        if (done)
            done();
    }
}

// The loop hears a finished task through a descriptor the worker writes to. Added again on every
// start: a test may have emptied the loop since.
void watchOnTheLoop()
{
    State& s = state();
    if (s.wakeFd < 0)
        s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wakeFd < 0)
        return;
    RunLoop& loop = RunLoop::main();
    if (s.source != 0)
        loop.removeFileDescriptor(s.source);
    s.source = loop.addFileDescriptor(
        s.wakeFd, POLLIN, [](short) { runFinished(); }, kCommonRunLoopModes);
}

} // namespace

void BackgroundWork::start(std::function<void()> work, std::function<void()> done)
{
    State& s = state();
    watchOnTheLoop();
    auto task = std::make_shared<Task>();
    task->done = std::move(done);
    Task* raw = task.get();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.tasks.push_back(task);
    }
    task->thread = std::thread(
        [raw, work = std::move(work)]() mutable
        {
            work();
            // What the work captured is let go here, on the worker, before the task counts as
            // finished.
            work = nullptr;
            State& s = state();
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                raw->order = ++s.finishedCount;
                raw->finished.store(true);
            }
            if (s.wakeFd >= 0)
                eventfd_write(s.wakeFd, 1);
        });
}

void BackgroundWork::waitAll()
{
    State& s = state();
    // The joins go over a copy with the mutex released: a worker needs that mutex to mark itself
    // finished, and joining it under the lock would never end.
    std::vector<std::shared_ptr<Task>> tasks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        tasks.assign(s.tasks.begin(), s.tasks.end());
    }
    // Only this thread starts and joins the workers.
    for (const std::shared_ptr<Task>& task : tasks)
    {
        if (task->thread.joinable())
            task->thread.join();
    }
}

void BackgroundWork::finishAll()
{
    waitAll();
    runFinished();
}

int BackgroundWork::pendingCount()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.tasks.size());
}

} // namespace platform
