#include "platform/base/loadergate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Whether the gate was open before is this process's history: a load that waits returns once it is
// open, and every wait after returns at once.
TEST(LoaderGateTest, AWaitingLoadGoesOnceTheGateOpensAndLaterOnesGoAtOnce)
{
    std::atomic<bool> passed{false};
    std::thread load(
        [&]
        {
            platform::WaitAtLoaderGate();
            passed = true;
        });
    platform::OpenLoaderGate();
    load.join();
    EXPECT_TRUE(passed);
    // Opening again is no change, and the gate stays open.
    platform::OpenLoaderGate();
    platform::WaitAtLoaderGate();
    std::thread later([] { platform::WaitAtLoaderGate(); });
    later.join();
}

} // namespace
