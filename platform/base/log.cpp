/*
 * Sends each log line to one process-wide sink if set, else to standard error; failed assertions
 * are formatted and take the same route.
 */
#include "platform/base/log.h"

#include <cstdio>

namespace platform
{

namespace
{
std::function<void(const std::string&)>& sink()
{
    static std::function<void(const std::string&)> s;
    return s;
}
} // namespace

void logLine(std::string_view text)
{
    std::string line(text);
    // Empty text is tested first, since back() on an empty string is undefined; it becomes a bare
    // line end.
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    if (sink())
    {
        sink()(line);
        return;
    }
    std::fprintf(stderr, "Korvanta: %s", line.c_str());
    std::fflush(stderr);
}

// Logs and returns, so execution continues after a failed check.
void assertionFailed(const char* function, const char* file, int line, const char* text)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d", line);
    logLine(std::string("Assertion failed: (") + (text ? text : "") + "), function " +
            (function ? function : "") + ", file " + (file ? file : "") + ", line " + buf + ".");
}

void setLogSink(std::function<void(const std::string&)> s)
{
    sink() = std::move(s);
}

} // namespace platform
