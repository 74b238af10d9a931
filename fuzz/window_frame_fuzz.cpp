// Fuzz target of a window's saved frame, the text the user defaults file keeps under "NSWindow Frame
// <name>": any bytes either leave the window as it was or give it a finite frame of positive size,
// which saves to text that reads back to the same frame; never a crash, undefined behaviour or a hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/string.h"
#include "platform/views/window.h"

namespace
{
constexpr size_t kMaxInput = 4096;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    static platform::Window window({100, 100, 640, 480}, platform::kTitledWindowMask);
    const platform::Rect before{100, 100, 640, 480};
    window.setFrame(before, false);
    const platform::String text =
        platform::String::fromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!window.setFrameFromString(text))
    {
        if (!(window.frame() == before))
            std::abort();
        return 0;
    }
    const platform::Rect frame = window.frame();
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !(frame.width > 0.0) || !(frame.height > 0.0))
        std::abort();
    if (!window.setFrameFromString(window.stringWithSavedFrame()) || !(window.frame() == frame))
        std::abort();
    return 0;
}
