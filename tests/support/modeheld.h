// A process that file modes hold for, as they hold for a user: root reads, searches and writes past a
// file's mode, so a test of what the program does with a file it may not read runs where root has
// given up those capabilities, for good, in a child process.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport
{

// Makes this process one that file modes hold for: a user other than root is one already; root gives
// up CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH for the rest of the process. Answers whether a file of
// mode 000 now refuses to be read (false: it cannot be arranged here).
bool holdToFileModes();

// Runs body in a forked child that file modes hold for; answers what the body found wrong (empty when
// nothing), or nullopt when such a process cannot be had. The body must not start threads.
std::optional<std::string> runHeldToFileModes(const std::function<std::string()>& body);

} // namespace testsupport
