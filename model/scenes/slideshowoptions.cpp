/*
 * Holds the slideshow's option set as a thin layer over CFlagAndTimeOptions, and turns dash texts
 * into line-stipple bits. The static accessors pass s_state to the base class, which answers from
 * the current instance or from the defaults kept there.
 */
#include "model/scenes/slideshowoptions.h"

#include <cstring>

// The initialisers follow the member order of ClassState. The last one is null, so the defaults
// (looping, 1.0 second) apply until an instance makes itself current.
CFlagAndTimeOptions::ClassState CSlideshowOptions::s_state = {u"SlideshowOptions",
                                                              u"LoopSlideshow",
                                                              u"SlideTime",
                                                              "model/scenes/slideshowoptions.cpp",
                                                              true,
                                                              1.0,
                                                              nullptr};

CSlideshowOptions::CSlideshowOptions() : CFlagAndTimeOptions(s_state) {}

CSlideshowOptions* CSlideshowOptions::Clone() const
{
    return new CSlideshowOptions(*this);
}

bool CSlideshowOptions::GetDefaultLoopSlideshow()
{
    return CurrentFlag(s_state);
}

double CSlideshowOptions::GetDefaultSlideTime()
{
    return CurrentTime(s_state);
}

void CSlideshowOptions::SetDefaultSlideTime(double seconds)
{
    SetCurrentTime(s_state, seconds);
}

uint16_t GetStipplePattern(const char* text)
{
    struct Pattern
    {
        const char* text;
        uint16_t bits;
    };
    static const Pattern kPatterns[] = {
        {"-", 0x3333},    {"--", 0x3333},   {"---", 0x3333},  {"----", 0x3333}, {".", 0x8888},
        {"..", 0x8888},   {"...", 0x8888},  {"....", 0x8888}, {"_", 0xF0F0},    {"__", 0xFF00},
        {"___", 0xFFF0},  {"____", 0xFFFF}, {"-.", 0xE4E4},   {"-.-.", 0xE4E4}, {"_.", 0xF840},
        {"_._.", 0xF840}, {"- -", 0xC0C0},  {"-.-", 0x1C47},  {". .", 0x8080},
    };
    // strcmp must not be given a null pointer.
    if (text == nullptr)
        return 0;
    // The whole text has to match: "-." and "-.-" are separate entries with different bits, and
    // "-.-.-" finds none.
    for (const Pattern& pattern : kPatterns)
        if (std::strcmp(text, pattern.text) == 0)
            return pattern.bits;
    return 0;
}
