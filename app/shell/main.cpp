// Korvanta's entry point: the command line, then the application's launch with the files it names.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/shell/modelrunner.h"
#include "platform/application/application.h"
#include "platform/base/heap.h"

namespace
{
// Before the program's own static objects are made, so that a start again repeats little: glibc hands
// the arguments to the functions it calls while the program loads.
__attribute__((constructor(101))) void StartEarly(int, char** argv, char**)
{
    StartWithLargePageHeap(argv);
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = RunCommandLine(arguments, std::cout, std::cerr, true);
    // A termination signal ended the run once the work was kept: the process ends by it, as whoever
    // sent it expects.
    if (const int signal = platform::Application::shared().terminationSignal(); signal != 0)
    {
        std::cout.flush();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
