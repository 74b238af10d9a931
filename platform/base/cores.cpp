#include "platform/base/cores.h"

#include <sched.h>

namespace platform
{

unsigned UsableCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return count > 1 ? static_cast<unsigned>(count) : 1u;
}

} // namespace platform
