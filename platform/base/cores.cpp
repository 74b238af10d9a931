#include "platform/base/cores.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace platform
{

unsigned UsableCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return count > 1 ? static_cast<unsigned>(count) : 1u;
}

unsigned PartsFor(size_t count, size_t least, unsigned most)
{
    if (count < least || count < 2)
        return 1;
    return std::max(1u,
                    std::min({most, UsableCores(), static_cast<unsigned>(std::min<size_t>(count, most))}));
}

void RunInParts(unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work)
{
    parts = std::max(1u, parts);
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](unsigned part)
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
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (unsigned part = 1; part < parts; ++part)
    {
        try
        {
            helpers.emplace_back(run, part);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: this thread does that part too.
            run(part);
        }
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace platform
