// The run loop's wait over Qt's event loop: the window system's input is delivered while the run
// loop has nothing due. The run loop stays the one loop; Qt's dispatcher only waits for it.
#pragma once

#include "platform/base/runloop.h"

namespace platform::qt
{

class QtRunLoopWaiter : public RunLoopWaiter
{
public:
    bool wait(double timeout, std::vector<Watch>& watches) override;
    bool deliverPending() override;
};

} // namespace platform::qt
