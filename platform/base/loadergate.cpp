#include "platform/base/loadergate.h"

#include <condition_variable>
#include <mutex>

namespace platform
{
namespace
{

struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool bOpen = false;
};

// Never destroyed: a load may still wait while the static objects go.
Gate& TheGate()
{
    static Gate* s_pGate = new Gate;
    return *s_pGate;
}

} // namespace

void OpenLoaderGate()
{
    Gate& gate = TheGate();
    {
        std::lock_guard lock(gate.mutex);
        if (gate.bOpen)
            return;
        gate.bOpen = true;
    }
    gate.opened.notify_all();
}

void WaitAtLoaderGate()
{
    Gate& gate = TheGate();
    std::unique_lock lock(gate.mutex);
    gate.opened.wait(lock, [&] { return gate.bOpen; });
}

} // namespace platform
