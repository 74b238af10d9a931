// Korvanta's entry point. Until the application shell exists, the program loads the model files it is
// given (or the default template) and reports what each holds.
#include <iostream>
#include <string>
#include <vector>

#include "app/modelrunner.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunCommandLine(arguments, DefaultTemplatePath(argv[0]), std::cout, std::cerr);
}
