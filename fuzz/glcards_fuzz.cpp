// Fuzz target of the graphics-card list ("glcards.dat"): any bytes, lines over the line buffer, no final
// newline, NUL bytes, are read without a crash, undefined behaviour or a hang, and the file road (read
// from a stream) finds the same matches as the text road, for a Mesa and a Tiger-era ATI system. The
// same bytes as the model window's saved frame ("Korvanta.MainFrameSize") give no frame or a sane one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/modelview/glcardssystem.h"
#include "app/modelwindow/mainframesize.h"

namespace
{
constexpr size_t kMaxInput = 65536;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const GLCardsSystem systems[] = {
        {0, "MESA/X.ORG", "4.5 (Compatibility Profile) Mesa 22.3.6"},
        {0x100403, "ATI TECHNOLOGIES INC.", "1.5 ATI-1.4.18"},
    };
    for (const GLCardsSystem& system : systems)
    {
        int calls = 0;
        const int matches = ScanGLCards(text, system, [&] { ++calls; });
        // Every entry found takes at least a byte of the input.
        if (matches != calls || matches < 0 || static_cast<size_t>(matches) > size)
            std::abort();
        if (size == 0)
            continue;
        // A stream over the input itself: the file road without a file.
        std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (file == nullptr)
            continue;
        const int fromFile = ScanGLCards(file, system, nullptr);
        std::fclose(file);
        if (fromFile != matches)
            std::abort();
    }
    const std::optional<platform::Rect> frame = MainFrameFromString(std::string(text));
    if (frame && (!std::isfinite(frame->x) || !std::isfinite(frame->y) || !(frame->width >= 1.0) ||
                  !(frame->height >= 1.0) || std::fabs(frame->x) > 100000.0 ||
                  std::fabs(frame->y) > 100000.0 || frame->width > 100000.0 || frame->height > 100000.0))
        std::abort();
    return 0;
}
