// The system log and the assertion handler of the platform.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform
{

// Writes one line of text to the system log (standard error here); a missing line end is added.
void logLine(std::string_view text);

// Reports a failed check: function, file, line and the text of the check.
void assertionFailed(const char* function, const char* file, int line, const char* text);

// Tests may catch log lines instead of letting them reach standard error; an empty sink restores it.
void setLogSink(std::function<void(const std::string&)> sink);

} // namespace platform
