// Another start's open request: the files a second start of the program hands to the one already
// running for the same user and display, so that each file keeps one window. The request travels over
// a local socket in the user's own folder (platform/qt/qtinstance.h); this is its format, free of Qt
// so that the reader can be tested and fuzzed alone.
//
//     Korvanta open request 1\n
//     <count>\n
//     <length>\n<bytes of the absolute path>     (count times)
//
// Numbers are decimal without a sign or leading zeros. A path is absolute, holds no zero byte and
// is at most kMaxOpenRequestPath bytes; a request names at most kMaxOpenRequestFiles files, so that it
// is never longer than kMaxOpenRequestBytes. The running program answers kOpenRequestAccepted once it
// has read a whole request, or kOpenRequestRefused and the reason on one line.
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
constexpr std::string_view kOpenRequestRefused = "refused: ";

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
// Any number of files as requests of at most kMaxOpenRequestFiles each (one request without files
// when there are none).
std::vector<std::string> writeOpenRequests(const std::vector<std::string>& files);
OpenRequestReading readOpenRequest(std::string_view bytes);

// The same reading, fed the bytes as they come: each byte is looked at once, however the peer splits
// them, and no more than one path's bytes wait in it. Once complete or refused it takes no more.
class OpenRequestReader
{
public:
    const OpenRequestReading& feed(std::string_view bytes);
    const OpenRequestReading& reading() const { return m_reading; }

private:
    enum class Stage
    {
        Header,
        Count,
        Length,
        Path
    };
    void refuse(std::string why);

    Stage m_stage = Stage::Header;
    std::string m_pending; // the part of the header, number or path read so far
    size_t m_count = 0;
    size_t m_length = 0;
    std::vector<std::string> m_files;
    OpenRequestReading m_reading;
};

// The longest request the format allows: what a reader may have to hold.
constexpr size_t kMaxOpenRequestBytes =
    32 + kMaxOpenRequestFiles * (kMaxOpenRequestPath + std::string_view("4096\n").size());

// One program runs per user and display, however the display is spelt: these give each display one
// name, empty for a name that is no display's.
//
// An X display "[protocol/][host]:number[.screen]": ":number" for a display of this machine (no host,
// "unix", "localhost" or a loopback address, or the protocol "unix"), "host:number" for another host
// (in lower case); the screen is left out, since one program serves all of a display's screens.
std::string canonicalX11Display(std::string_view display);
// A Wayland display ($WAYLAND_DISPLAY, "wayland-0" when unset): the path of its socket, as named when
// absolute, else in the runtime folder; empty for a relative name without a runtime folder, where no
// program can reach the display.
std::string canonicalWaylandDisplay(std::string_view display, std::string_view runtimeFolder);

// Where the running program of this user on the display (its canonical name) listens: a socket in
// the user's own folder "korvanta-<uid>" in base, made for it when missing. It is a fixed place, not
// one that $XDG_RUNTIME_DIR or $TMPDIR move, so that every start of the user finds it, whatever its
// environment. Empty when the folder is not this user's alone (another user made it, or it is open
// to others or a link) or cannot be made: why says so.
std::filesystem::path openRequestSocketPath(std::string_view canonicalDisplay, std::string* why = nullptr,
                                            const std::filesystem::path& base = "/tmp");

} // namespace platform
