// Shared by the window tests: the Qt backend runs on the test's X server for the whole program.
#pragma once

#include <functional>

namespace windowtest
{

// Lets Qt deliver what the X server sends until the condition holds; false after the time limit.
bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 5000);

} // namespace windowtest
