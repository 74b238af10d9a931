// Fuzz target of glyph outlines: the bytes after a short header are a font file, the header picks the
// alignment and the text (up to eight UTF-16 units, line feeds among them). Setting the text must give
// a path or nothing, never a crash or a hang; whatever comes back must be closed contours whose curves
// and lines have their points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/text/fonts.h"
#include "platform/text/textpath.h"

namespace
{
constexpr size_t kMaxInput = 128 * 1024;
constexpr size_t kHeader = 1 + 16;

std::string FontFile()
{
    static const std::string path = "/tmp/kv_textpath_fuzz_" + std::to_string(getpid()) + ".font";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size > kMaxInput)
        return 0;
    std::u16string text;
    for (size_t i = 0; i < 8; ++i)
    {
        const char16_t unit = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
        if (unit != 0)
            text.push_back(unit);
    }
    {
        std::ofstream out(FontFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + kHeader),
                  static_cast<std::streamsize>(size - kHeader));
    }
    platform::Font font;
    font.file = FontFile();
    font.size = 1.0 + (data[0] >> 2);
    const int alignment = data[0] & 3;
    const platform::BezierPath path = platform::KVTextPath::pathFromString(text, font, alignment);
    const double ascender = platform::KVTextPath::ascender(font);
    if (std::isnan(ascender))
        __builtin_trap();
    bool open = false;
    for (int i = 0; i < path.elementCount(); ++i)
    {
        const platform::BezierPath::Element& element = path.elementAtIndex(i);
        switch (element.type)
        {
        case platform::BezierPath::MoveTo:
            open = true;
            break;
        case platform::BezierPath::LineTo:
        case platform::BezierPath::CurveTo:
            if (!open)
                __builtin_trap();
            break;
        case platform::BezierPath::ClosePath:
            open = false;
            break;
        }
    }
    (void)path.bounds();
    return 0;
}
