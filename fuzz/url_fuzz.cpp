// Fuzz target of the URL opener: any text handed to Workspace::openURL starts the desktop's opener
// only for web, mail and local file URLs, with the text as one argument, and never crashes. The
// recording launcher stands in for the real starter, so nothing runs.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/application/workspace.h"

namespace
{

std::vector<std::string> g_started;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::Workspace::setLauncher(
        [](const std::string& program, const std::vector<std::string>& arguments)
        {
            if (program != "xdg-open" || arguments.size() != 1)
                std::abort();
            g_started = arguments;
            return true;
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    g_started.clear();
    const bool opened = platform::Workspace::openURL(url);
    if (opened != !g_started.empty() || (opened && g_started[0] != url))
        std::abort();
    if (opened)
    {
        const bool allowed =
            strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0 ||
            strncasecmp(url.c_str(), "mailto:", 7) == 0 || strncasecmp(url.c_str(), "file:", 5) == 0;
        if (!allowed)
            std::abort();
        for (unsigned char c : url)
            if (c <= 0x20 || c == 0x7f)
                std::abort();
    }
    return 0;
}
