// Korvanta's entry point: the command line, then the application's launch with the files it names.
#include <iostream>
#include <string>
#include <vector>

#include "app/shell/modelrunner.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunCommandLine(arguments, std::cout, std::cerr);
}
