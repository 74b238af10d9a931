// Korvanta's entry point: the command line, then the application's launch with the files it names.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/shell/modelrunner.h"
#include "platform/application/application.h"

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
