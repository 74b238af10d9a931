// Work that must not hold up the window's thread (a print job sent to a print server, the list of
// printers): it runs on a thread of its own, and its answer is taken back on the main run loop.
#pragma once

#include <functional>

namespace platform
{

class BackgroundWork
{
public:
    // work runs on a new thread and must touch only what it owns; done then runs on the main run
    // loop (in any of its modes), in the order the work finished. done is kept, run and let go on the
    // main thread.
    static void start(std::function<void()> work, std::function<void()> done);
    // Waits for the work started so far, then runs what is due on the main thread (tests, and
    // readers that need the answer before they go on).
    static void finishAll();
    // Waits for the work started so far; what is due on the main thread stays queued for the loop.
    static void waitAll();
    // Work started whose answer has not been taken yet.
    static int pendingCount();
};

} // namespace platform
