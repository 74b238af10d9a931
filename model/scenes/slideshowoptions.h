// CSlideshowOptions ("SlideshowOptions"): whether a slideshow loops and how long each scene stays.
#pragma once

#include <cstdint>

#include "model/scenes/pageoptions.h"

class CSlideshowOptions : public CFlagAndTimeOptions
{
public:
    CSlideshowOptions();
    CSlideshowOptions* Clone() const override;

    static bool GetDefaultLoopSlideshow();
    static double GetDefaultSlideTime();
    // Stored as given, negative times included.
    static void SetDefaultSlideTime(double seconds);

private:
    CSlideshowOptions(const CSlideshowOptions& other) = default;

    static ClassState s_state;
};

// The 16-bit line-stipple pattern of a dash text such as "-.-"; 0 for a text it does not know.
uint16_t GetStipplePattern(const char* text);
