// The cores work may be spread over, and the one pool of threads that spreads it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform
{

// The cores this process may run on (what taskset or a container leaves it), at least 1.
unsigned UsableCores();

// Below this many items a job is done sooner on one thread than handed out in parts: the parts'
// hand-over and join cost more than they save.
inline constexpr size_t kLeastItemsInParts = 20000;
// The most parts a job is split into. The jobs spread here walk a model's elements and are bound by
// memory more than by the cores; the rest of the cores stay with the process's other threads.
inline constexpr unsigned kMostParts = 4;

// The most parts a job that works more than it waits for memory is split into (a print's hiding:
// each segment tested against the faces in front of it), and one more than the pool's threads.
inline constexpr unsigned kMostComputingParts = 8;

// How many parts a job over `count` items is split into on `cores` cores: one below
// kLeastItemsInParts, else one a core, at most kMostParts.
unsigned PartsFor(size_t count, unsigned cores);
// The same on the usable cores: what every job spread over threads is split by.
unsigned PartsFor(size_t count);
// As PartsFor, at most kMostComputingParts: for a job that works more than it waits for memory.
unsigned PartsForComputing(size_t count, unsigned cores);
unsigned PartsForComputing(size_t count);

// Calls work(part, begin, end) for each of `parts` consecutive ranges of [0, count), in ascending order
// of begin, part 0 on this thread and the others on the pool's threads as they come free (on this
// thread too where none is). The pool's threads start at the first call of more than one part, one
// fewer than a job of kLeastItemsInParts items has parts, and serve every call after it; a part may
// itself call RunInParts. Returns once every part is done; what the first failing part threw is then
// thrown here.
void RunInParts(unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work);

// Calls work(begin, end) once for each run of `run` items of [0, count) (the last may be shorter), on
// as many threads as PartsFor(count) gives, each taking the next run as soon as it is done with its
// last: a thread slowed by the machine's other work holds up none of the others. The runs are not done
// in order, so the work must write only each item's own place. Returns once every run is done; what
// the first of the runs that failed threw is then thrown here.
void RunInRuns(size_t count, size_t run, const std::function<void(size_t, size_t)>& work);

// RunInParts with every part handed to the pool's threads, started by start() and waited for by
// wait(), so that the caller goes on with other work meanwhile (where the pool has no thread, start()
// does the work itself). wait() does the parts no thread has taken yet; what the first failing part
// threw is thrown there. The work must reach nothing the caller changes until wait() returns.
// Destroying a running one waits for it and drops its failure.
class PartsAside
{
public:
    PartsAside();
    ~PartsAside();
    PartsAside(const PartsAside&) = delete;
    PartsAside& operator=(const PartsAside&) = delete;

    void start(unsigned parts, size_t count, std::function<void(unsigned, size_t, size_t)> work);
    bool isRunning() const { return m_state != nullptr; }
    void wait();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
