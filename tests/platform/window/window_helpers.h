// Shared by the window tests: the Qt backend runs on the test's X server for the whole program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/childrun.h"

namespace windowtest
{

// Lets Qt deliver what the X server sends until the condition holds; false after the time limit.
bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 5000);
// A window test in a child process, with more of the environment (its own Qt settings, a display
// of its own).
using testsupport::runChild;

} // namespace windowtest
