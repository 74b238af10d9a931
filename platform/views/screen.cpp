/*
 * Keeps one process-wide list of screens, filled from the backend on first use or replaced through
 * setScreens, and answers geometry questions over it. The lookups return pointers into that list,
 * so a result holds only until setScreens replaces it. Both coordinate flips measure from the top
 * edge of the first screen.
 */
#include "platform/views/screen.h"

#include "platform/application/backend.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

struct ScreenList
{
    std::vector<Screen> screens;
    bool bLoaded = false;
};

ScreenList& screenList()
{
    static ScreenList list;
    return list;
}

double area(const Rect& r)
{
    return r.isEmpty() ? 0.0 : r.width * r.height;
}

} // namespace

const std::vector<Screen>& Screen::screens()
{
    ScreenList& list = screenList();
    if (!list.bLoaded)
    {
        // The flag is set even when the backend reports no screens, so an empty answer is kept and
        // not asked for again on each call.
        list.screens = backend().screens();
        list.bLoaded = true;
    }
    return list.screens;
}

void Screen::setScreens(std::vector<Screen> screens)
{
    ScreenList& list = screenList();
    list.screens = std::move(screens);
    // An empty list asks the backend again (headless: the virtual desktop).
    list.bLoaded = !list.screens.empty();
    // Posted after the list is replaced, so an observer that calls screens() already gets the new
    // one.
    NotificationCenter::defaultCenter().postNotificationName(
        notification::kApplicationDidChangeScreenParameters);
}

const Screen* Screen::mainScreen()
{
    if (Window* key = Window::keyWindow())
    {
        if (const Screen* screen = key->screen())
            return screen;
    }
    const std::vector<Screen>& all = screens();
    return all.empty() ? nullptr : &all.front();
}

const Screen* Screen::screenForRect(Rect rect)
{
    const Screen* best = nullptr;
    double bestArea = 0.0;
    for (const Screen& screen : screens())
    {
        const double a = area(screen.frame().intersection(rect));
        // Strictly greater: of two equal overlaps the earlier screen wins, and a rectangle that
        // overlaps no screen leaves null.
        if (a > bestArea)
        {
            bestArea = a;
            best = &screen;
        }
    }
    return best;
}

std::vector<Screen> Screen::virtualDesktop()
{
    return {Screen({0, 0, 1920, 1080}, {0, 0, 1920, 1055}, 1.0, String(u"Virtual 1")),
            Screen({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 1.0, String(u"Virtual 2"))};
}

Rect Screen::toTopLeft(Rect cocoaRect)
{
    const std::vector<Screen>& all = screens();
    const double height = all.empty() ? 0.0 : all.front().frame().maxY();
    // With a first screen 1080 high, a rectangle at y 100 and 200 high lands at 1080 - 300 = 780;
    // flipped again, 1080 - 980 = 100.
    return {cocoaRect.x, height - cocoaRect.maxY(), cocoaRect.width, cocoaRect.height};
}

Rect Screen::fromTopLeft(Rect topLeftRect)
{
    // The flip is its own inverse.
    return toTopLeft(topLeftRect);
}

Rect Screen::keptFromTopLeft(Rect frame, Rect savedScreen)
{
    if (savedScreen.width <= 0.0 || savedScreen.height <= 0.0)
        return frame;
    // The screen in the saved one's column now; a frame saved on a screen that is gone stays as it
    // was, for its window to bring it onto a screen.
    const Screen* now = nullptr;
    for (const Screen& screen : screens())
        if (now == nullptr && screen.frame().x == savedScreen.x)
            now = &screen;
    if (now == nullptr)
        return frame;
    const Rect there = now->frame();
    // x keeps its distance from the left edge, y from the top: with a saved screen 1080 high and
    // one of 1200 there now, both at y 0, y 500 becomes 500 - 1080 + 1200 = 620.
    return {frame.x - savedScreen.x + there.x, frame.y - savedScreen.maxY() + there.maxY(), frame.width,
            frame.height};
}

} // namespace platform
