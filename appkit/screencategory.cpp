#include "appkit/screencategory.h"

#include <exception>

#include "platform/views/screen.h"

namespace appkit
{

const platform::Screen* screenForPoint(platform::Point point)
{
    try
    {
        const auto& screens = platform::Screen::screens();
        if (screens.size() > 1)
        {
            // Frames hold their left and bottom edges, so of two screens side by side the shared
            // edge belongs to the right one.
            for (const auto& screen : screens)
            {
                if (screen.frame().contains(point))
                    return &screen;
            }
        }
    }
    catch (const std::exception&)
    {
        // A backend that fails to list its screens still leaves the main one to answer.
    }
    return platform::Screen::mainScreen();
}

} // namespace appkit
