// A page of the shared colour panel. The panel makes one picker of every registered kind, gives each a
// button (its image in the panel's row of picker buttons) and shows the page of the current one. A
// picker follows the panel's colour (setColor) and sets it (ColorPanel::setColor) when the user picks.
// The built-in page is the platform's; the application registers pages of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/colors/colorlist.h"
#include "platform/colors/colors.h"

namespace platform
{

class ButtonCell;
class ColorPanel;
class Image;
class View;

// Picker modes of the built-in page, as the panel's mode answers them, and their mask bits.
enum : int
{
    kGrayModeColorPanel = 0,
    kRGBModeColorPanel = 1,
    kCMYKModeColorPanel = 2,
    kHSBModeColorPanel = 3,
    kCustomPaletteModeColorPanel = 4,
    kColorListModeColorPanel = 5,
    kWheelModeColorPanel = 6,
    kCrayonModeColorPanel = 7,
};
enum : unsigned
{
    kColorPanelGrayModeMask = 0x0001,
    kColorPanelRGBModeMask = 0x0002,
    kColorPanelCMYKModeMask = 0x0004,
    kColorPanelHSBModeMask = 0x0008,
    kColorPanelCustomPaletteModeMask = 0x0010,
    kColorPanelColorListModeMask = 0x0020,
    kColorPanelWheelModeMask = 0x0040,
    kColorPanelCrayonModeMask = 0x0080,
    kColorPanelAllModesMask = 0xffff,
};

class ColorPicker
{
public:
    ColorPicker() = default;
    virtual ~ColorPicker() = default;
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    // The panel's first call: the panel's picker mask and the panel. False: the picker does not join.
    virtual bool initWithPickerMask(unsigned mask, ColorPanel* panel);
    ColorPanel* colorPanel() const { return m_pColorPanel; }

    // ---- the button: its image (null: none), then the picker puts it into the button's cell;
    // controlView is the view that shows the cell (the panel's matrix of picker buttons).
    virtual std::shared_ptr<Image> provideNewButtonImage() { return nullptr; }
    virtual void insertNewButtonImage(const std::shared_ptr<Image>& image, ButtonCell& cell,
                                      View* controlView);

    // ---- the page: made on the first request (initialRequest true), the same view afterwards. The
    // picker keeps it; null: the picker shows nothing.
    virtual View* provideNewView(bool initialRequest) = 0;
    virtual bool supportsMode(int mode) = 0;
    virtual int currentMode() = 0;
    // The panel became this mode (one the picker supports).
    virtual void setMode(int mode) {}

    // The panel's colour changed (null: the panel's default colour).
    virtual void setColor(const ColorRef& color) = 0;
    // The panel resized the page.
    virtual void viewSizeChanged(View* sender) {}
    virtual void alphaControlAddedOrRemoved(bool shown) {}

    // Lists attached to the panel come to every picker.
    virtual void attachColorList(const ColorListRef& list) {}
    virtual void detachColorList(const ColorListRef& list) {}

private:
    ColorPanel* m_pColorPanel = nullptr;
};

// Makes a new picker of a registered kind.
using ColorPickerFactory = std::function<std::unique_ptr<ColorPicker>()>;

} // namespace platform

using NSColorPicker = platform::ColorPicker;
