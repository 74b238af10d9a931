// Another start's open request: the files a second start of the program hands to the one already
// running for the same user and display, so that each file keeps one window. The request travels over
// a local socket in the user's runtime folder (platform/qt/qtinstance.h); this is its format, free of
// Qt so that the reader can be tested and fuzzed alone.
//
//     Korvanta open request 1\n
//     <count>\n
//     <length>\n<bytes of the absolute path>     (count times)
//
// Numbers are decimal without a sign or leading zeros. A path is absolute, holds no zero byte and
// is at most kMaxOpenRequestPath bytes; a request names at most kMaxOpenRequestFiles files. The
// running program answers kOpenRequestAccepted once it has read a whole request.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

constexpr size_t kMaxOpenRequestFiles = 1024;
constexpr size_t kMaxOpenRequestPath = 4096;
constexpr std::string_view kOpenRequestAccepted = "accepted\n";

struct OpenRequestReading
{
    enum Outcome
    {
        Incomplete, // a good beginning: more bytes are needed
        Complete,   // files holds the request; used says how many bytes it took
        Refused     // not a request: why says what is wrong
    };
    Outcome status = Incomplete;
    std::vector<std::string> files;
    size_t used = 0;
    std::string why;
};

std::string writeOpenRequest(const std::vector<std::string>& files);
OpenRequestReading readOpenRequest(std::string_view bytes);

// Where the running program of this user on this display listens: a socket in $XDG_RUNTIME_DIR when
// that is a folder of this user's that only this user may enter, else in the user's own temporary
// folder; empty when neither can be had. display is the display's name ($DISPLAY, else
// $WAYLAND_DISPLAY).
std::filesystem::path openRequestSocketPath(std::string_view display);

} // namespace platform
