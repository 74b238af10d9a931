// Fuzz target of the graphics-card list ("glcards.dat"): any bytes, lines over the line buffer, no final
// newline, NUL bytes, are read without a crash, undefined behaviour or a hang, and the file road (read
// from a stream) finds the same matches as the text road, for a Mesa and a Tiger-era ATI system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/glcards.h"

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
        // No more entries than pieces of at most a line buffer each.
        if (matches != calls || matches < 0 || static_cast<size_t>(matches) > size)
            std::abort();
        std::FILE* file = std::tmpfile();
        if (file == nullptr)
            continue;
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::rewind(file);
        const int fromFile = ScanGLCards(file, system, nullptr);
        std::fclose(file);
        if (fromFile != matches)
            std::abort();
    }
    return 0;
}
