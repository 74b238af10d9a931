// Runs one test of the program in a process of its own: for what must be looked at where nothing
// else has run before, or in another environment.
#pragma once

#include <string>
#include <vector>

namespace testsupport
{

// Runs one test of this program in a child process, with more of the environment; answers the wait
// status, and what it wrote to its error stream and its test report.
int runChild(const std::string& test, const std::vector<std::string>& environment, std::string* err);

} // namespace testsupport
