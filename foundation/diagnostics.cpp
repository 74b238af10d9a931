/*
 * Prints diagnostic lines to stderr while one process-wide atomic switch is on.
 */
#include "foundation/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

bool InitiallyEnabled()
{
    const char* value = std::getenv("KV_DIAGNOSTICS");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::atomic<bool>& Enabled()
{
    // The environment is read once, at the first use of the switch; later changes to
    // KV_DIAGNOSTICS have no effect.
    static std::atomic<bool> s_bEnabled(InitiallyEnabled());
    return s_bEnabled;
}

} // namespace

bool DiagnosticsEnabled()
{
    return Enabled().load(std::memory_order_relaxed);
}

bool SetDiagnosticsEnabled(bool bEnabled)
{
    return Enabled().exchange(bEnabled);
}

void DiagnosticLine(const char* format, ...)
{
    if (!DiagnosticsEnabled())
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters, leaving room for the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One write per line, so that lines of threads do not interleave.
    std::fprintf(stderr, "%s\n", line);
}
