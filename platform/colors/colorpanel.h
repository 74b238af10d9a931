// The shared colour panel: a utility window with a row of picker buttons at the top, the current
// picker's page below them and the accessory view at the bottom. It holds the colour the user chose
// last; until one is chosen it holds none (null), its default colour, which names no material.
//
// Setting the colour tells the current picker and the active colour well (platform/colors/colorwell.h, which
// takes it and sends its action) and posts "NSColorPanelColorDidChangeNotification" with the panel as
// object. Pickers are made from the registered kinds when the panel is made (or when a kind is
// registered later), in registration order after the built-in page; the picker mask is read then.
// Lists attached to the panel go to every picker, those made later included.
//
// Headless, the built-in page is a plain view; with a display, the panel's peer shows the platform's
// colour chooser in it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors/colorlist.h"
#include "platform/colors/colorpicker.h"
#include "platform/colors/colors.h"
#include "platform/views/window.h"

namespace platform
{

class ColorPanel;
class ColorWell;
class Matrix;
class View;

// What shows the built-in page on the display.
class ColorPanelPeer
{
public:
    virtual ~ColorPanelPeer() = default;
    // The built-in page's view was shown (or hidden) in the panel: the peer puts its chooser into it.
    virtual void showBuiltinPage(View* page, bool shown) = 0;
    // The panel's colour, for the chooser to show (null: the default colour).
    virtual void showColor(const ColorRef& color) = 0;
    virtual void setShowsAlpha(bool shows) = 0;
};
using ColorPanelPeerFactory = std::function<std::unique_ptr<ColorPanelPeer>(ColorPanel& panel)>;

class ColorPanel : public Panel
{
public:
    // Made on first use.
    static ColorPanel& shared();
    static bool sharedColorPanelExists();
    // Drops the shared panel (its wells deactivated, its pickers freed); the next shared() makes a
    // new one. The mask, the registered kinds and the peer factory stay (tests).
    static void reset();

    // ---- set up before the panel is made
    static unsigned pickerMask();
    static void setPickerMask(unsigned mask);
    // A kind of picker; a name registered again replaces nothing (the first stays).
    static void registerPickerClass(const std::string& name, ColorPickerFactory factory);
    // Installed by the display backend (null: none); the peer is made with the panel.
    static void setPeerFactory(ColorPanelPeerFactory factory);

    ~ColorPanel() override;

    // ---- the colour
    const ColorRef& color() const { return m_color; }
    void setColor(const ColorRef& color);
    // Back to the default colour (null), telling the picker; no well takes it.
    void resetColor();
    // The colour's alpha (1 for the default colour).
    double alpha() const;
    bool showsAlpha() const { return m_bShowsAlpha; }
    void setShowsAlpha(bool shows);

    // ---- pickers: the built-in page first
    const std::vector<ColorPicker*>& pickers() const { return m_pickers; }
    ColorPicker* currentPicker() const { return m_pCurrent; }
    // Shows the picker's page, as its button does.
    void selectPicker(ColorPicker* picker);
    // The current picker's mode; setMode makes current the first picker that supports the mode.
    int mode() const;
    void setMode(int mode);
    // The row of picker buttons (one cell per picker, tagged with its index).
    Matrix* pickerButtons() const { return m_pButtons; }
    // The built-in page's view.
    View* builtinPage() const { return m_pBuiltinPage; }
    // The current page took another size (the display's chooser keeps a size of its own): the panel
    // lays itself out around it again.
    void pageSizeChanged();

    // ---- the accessory view, below the page; the panel grows by its height (its top left stays).
    // Not owned: its owner takes it out (setAccessoryView(nullptr)) before it goes.
    View* accessoryView() const { return m_pAccessory; }
    void setAccessoryView(View* view);

    // ---- colour lists
    void attachColorList(const ColorListRef& list);
    void detachColorList(const ColorListRef& list);
    const std::vector<ColorListRef>& attachedColorLists() const { return m_lists; }

    // ---- the active well; null when none. Wells attach and detach themselves as they activate.
    ColorWell* activeWell() const { return m_pWell; }
    // The well becomes the panel's; the one before it deactivates.
    void attachWell(ColorWell* well);
    void detachWell(ColorWell* well);

    ColorPanelPeer* panelPeer() const { return m_peer.get(); }

    // Brought up, the panel shows the current picker's page (loading it on first show).
    void orderFront(void* sender) override;
    // The close button only hides the panel: it lives as long as the program.
    void close() override;

private:
    class ButtonTarget;
    ColorPanel();
    void addPicker(std::unique_ptr<ColorPicker> picker);
    void makePeer();
    // The picker's page, loading it on the first request.
    View* pageOf(ColorPicker* picker);
    void showCurrentPage();
    void layOut();

    ColorRef m_color;
    bool m_bShowsAlpha = false;
    std::vector<std::unique_ptr<ColorPicker>> m_ownedPickers;
    std::vector<ColorPicker*> m_pickers;
    std::vector<View*> m_pages;
    std::vector<bool> m_pageRequested;
    ColorPicker* m_pCurrent = nullptr;
    View* m_pCurrentPage = nullptr;
    std::unique_ptr<ButtonTarget> m_buttonTarget;
    Matrix* m_pButtons = nullptr;
    View* m_pPageBox = nullptr;
    View* m_pBuiltinPage = nullptr;
    View* m_pAccessory = nullptr;
    std::vector<ColorListRef> m_lists;
    ColorWell* m_pWell = nullptr;
    std::unique_ptr<ColorPanelPeer> m_peer;
};

} // namespace platform

using NSColorPanel = platform::ColorPanel;
