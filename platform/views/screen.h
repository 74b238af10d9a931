// Screens in Cocoa's global coordinates: the origin at the bottom-left corner of the first screen, y
// up. The display backend reports the real screens; headless there is a fixed virtual desktop of two
// screens side by side, so that code that places windows per screen is tested.
#pragma once

#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/string.h"

namespace platform
{

class Screen
{
public:
    Screen(Rect frame, Rect visibleFrame, double backingScaleFactor = 1.0, String name = String())
        : m_frame(frame), m_visibleFrame(visibleFrame), m_scale(backingScaleFactor), m_name(std::move(name))
    {
    }

    Rect frame() const { return m_frame; }
    // The frame less the desktop's panels and menu bar.
    Rect visibleFrame() const { return m_visibleFrame; }
    double backingScaleFactor() const { return m_scale; }
    // Device pixels per inch in each direction: 72 points to the inch, times the pixels per point.
    Size deviceResolution() const { return Size{72.0 * m_scale, 72.0 * m_scale}; }
    const String& name() const { return m_name; }

    // All screens, the first holding the origin.
    static const std::vector<Screen>& screens();
    // The screen of the key window, else the first; null without screens.
    static const Screen* mainScreen();
    // The screen holding most of the rectangle; null when it is on none.
    static const Screen* screenForRect(Rect rect);
    // The headless desktop: a 1920 x 1080 screen (visible frame less a 25-point menu bar at the top)
    // and a 1280 x 1024 screen to its right, bottoms aligned.
    static std::vector<Screen> virtualDesktop();
    // The backend (or a test) replaces the list; an empty list restores the virtual desktop. The
    // default notification centre then posts notification::kApplicationDidChangeScreenParameters.
    static void setScreens(std::vector<Screen> screens);

    // Global Cocoa coordinates against a top-left origin with y down (the X11 convention), over the
    // height of the first screen.
    static Rect toTopLeft(Rect cocoaRect);
    static Rect fromTopLeft(Rect topLeftRect);
    // A frame saved while the screen at its place had the saved screen frame, moved to keep its
    // distance from the top-left corner of the screen there now: a window stays where the user put it
    // when the screen's size changes, as a desktop counts places from the top. Unmoved without a saved
    // screen, or where no screen stands in its column now.
    static Rect keptFromTopLeft(Rect frame, Rect savedScreen);

private:
    Rect m_frame;
    Rect m_visibleFrame;
    double m_scale;
    String m_name;
};

} // namespace platform

using NSScreen = platform::Screen;
