// What a window's Qt peer shows of the menu bar and the toolbar, read back from the Qt widgets, and
// the user's choice of an item made through them: for tests on Qt's off-screen platform. Free of Qt,
// so that tests need not compile against it. Every call answers nothing (empty, false) headless or
// for a window without a peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

class Window;

namespace qt
{

struct ShownMenuItem
{
    std::string title;    // without the shortcut
    std::string shortcut; // as the menu shows it ("Ctrl+Shift+Z"); empty for none
    bool separator = false;
    bool submenu = false;
    bool checked = false; // a check mark (on or mixed)
    bool enabled = false;
};

// The titles of the window's menu bar, in order.
std::vector<std::string> shownMenuBarTitles(const Window& window);
// The items of the menu reached by the titles (the bar's, then a submenu's...), as it shows once it
// was about to show: its delegate filled it and the responder chain validated it. Empty when no menu
// has that path.
std::vector<ShownMenuItem> shownMenuItems(const Window& window, const std::vector<std::string>& path);
// Chooses the item of that title in the menu at the path as a user would (after it was about to
// show); false when there is no such item or it is disabled.
bool triggerShownMenuItem(const Window& window, const std::vector<std::string>& path,
                          const std::string& title);

struct ShownToolbarItem
{
    std::string identifier;
    std::string label;
    std::string toolTip;
    bool enabled = false;
    bool selected = false; // shown as the toolbar's selected item
    bool hasIcon = false;
    bool hasView = false;    // a host for the item's view, with the view's own widget inside
    bool overflowed = false; // no room for it: it is in the toolbar's overflow menu
};

// The items the window's toolbar shows, in order; empty when it shows none.
std::vector<ShownToolbarItem> shownToolbarItems(const Window& window);
// Clicks the item's button as a user would; false when it shows no such button or it is disabled.
bool triggerShownToolbarItem(const Window& window, const std::string& identifier);

// What the window's content area shows, one point a pixel, rows from the top: 32-bit words
// 0xAARRGGBB, premultiplied. Drawn afresh from the views through Qt's own painting of the widgets.
struct ShownImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // The pixel at (x, y) from the top left; 0 outside.
    uint32_t at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0u;
    }
};
ShownImage shownContentImage(const Window& window);

} // namespace qt
} // namespace platform
