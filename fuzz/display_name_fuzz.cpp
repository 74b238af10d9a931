// Fuzz target of the display names a start reads from its environment ($DISPLAY, $WAYLAND_DISPLAY and
// $XDG_RUNTIME_DIR): any bytes give no name or one name, which names itself again (an X display's is
// a host in lower case or none, a colon and a number without leading zeros; a Wayland display's an
// absolute path), and a socket's name that fits in a socket's path. Never a crash, undefined
// behaviour, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/application/openrequest.h"

namespace
{

// Where the sockets' folder is made: never the user's real one.
const std::filesystem::path& Base()
{
    static const std::filesystem::path base = []
    {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "display_name_fuzz";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    return base;
}

void CheckSocket(const std::string& canonical)
{
    const std::filesystem::path socket = platform::openRequestSocketPath(canonical, nullptr, Base());
    // A sockaddr_un holds 108 bytes with the end of the path.
    if (!socket.empty() &&
        (socket.filename().string().size() > 40 || socket.parent_path().parent_path() != Base()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string x11 = platform::canonicalX11Display(bytes);
    if (!x11.empty())
    {
        const size_t colon = x11.rfind(':');
        const std::string_view number = std::string_view(x11).substr(colon + 1);
        if (colon == std::string::npos || number.empty() || (number.size() > 1 && number.front() == '0') ||
            number.find_first_not_of("0123456789") != std::string_view::npos ||
            x11.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos ||
            platform::canonicalX11Display(x11) != x11)
            std::abort();
        CheckSocket(x11);
    }
    // The first line names the display, the rest the runtime folder: within the fuzzer's own folder,
    // so that no link outside it is followed.
    const size_t line = bytes.find('\n');
    const std::string_view display = bytes.substr(0, line);
    const std::string runtime = line == std::string_view::npos
                                    ? std::string()
                                    : (Base() / "run").string() + "/" + std::string(bytes.substr(line + 1));
    const std::string wayland = platform::canonicalWaylandDisplay(display, runtime);
    if (!wayland.empty())
    {
        // A link may lead to a path longer than a name may be: that one names nothing again.
        if (wayland.front() != '/' ||
            (wayland.size() <= 1024 && platform::canonicalWaylandDisplay(wayland, "") != wayland))
            std::abort();
        CheckSocket(wayland);
    }
    return 0;
}
