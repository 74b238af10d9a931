// ToolPaletteController: the floating palette of the viewing tools ("ViewerToolPalette"). It remembers
// whether it was shown, lights the button of the active tool, writes each button's shortcut into its
// tool tip, fits its width to its button groups, snaps to the screen's edges when moved, and keeps a
// zoomed model window from sliding under it.
#pragma once

#include <memory>
#include <string>

#include "platform/application/document.h"
#include "platform/base/geometry.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{
class Matrix;
}

class ToolPaletteController : public platform::WindowController,
                              public platform::Object,
                              public platform::WindowDelegate
{
public:
    static constexpr const char* kNibName = "ViewerToolPalette";
    // Preference section and entry of whether the palette was last shown.
    static constexpr const char16_t* kSection = u"Toolbars";
    static constexpr const char16_t* kVisibleEntry = u"Korvanta.Visible";
    // A palette whose left edge lies further than this from the visible frame's leaves zoomed
    // windows alone.
    static constexpr double kLeftEdgeReach = 5.0;

    // Made on first use; null only when its nib cannot be loaded.
    static ToolPaletteController* sharedToolPaletteController();
    // The shared controller without making one.
    static ToolPaletteController* existingController();
    // Shows the palette when it was shown when the program last ended.
    static void restore();
    static bool isToolPanelShown();
    // Makes the palette again in place: same top left corner, same visibility.
    static void reload();
    // Moves (and narrows) a zoomed window's frame off the palette when the palette is shown at the
    // left edge of the window's screen; false when the frame stays as it was.
    static bool adjustFrame(platform::Rect* pFrame, const platform::Window* pWindow);
    // Shows the shared palette, made first when there is none.
    static void showPalette(void* sender);
    // Closes the palette when it is shown, else shows it.
    static void togglePalette(void* sender);
    // Registers the palette's nib; done as the program starts.
    static void registerNib();
    // Closes and frees the shared controller (program end and tests).
    static void releaseShared();

    ~ToolPaletteController() override;

    platform::Panel* window() const { return m_pWindow.get(); }
    platform::Matrix* toolButtons() const { return m_pToolButtons; }
    bool ignoresMoves() const { return m_bIgnoreMoves; }
    void setIgnoreMoves(bool bIgnore) { m_bIgnoreMoves = bIgnore; }

    void showWindow(void* sender);
    // Tool tips of every button (null), or only of the buttons whose action is the selector.
    void onShortcutChanged(const std::string* pSelector);
    // Lights the active tool's button; a document without any tool gets the orbit tool.
    void onToolChange(void* pData);
    void onModelChanged() {}
    void onPhotoMatchChanged() {}

    // ---- window delegate
    void windowWillClose(platform::Window& window) override;
    void windowDidMove(platform::Window& window) override;
    platform::Responder* delegateResponder() override { return this; }

    const platform::ActionTable* actionTable() const override;

    // The nib's builder: the panel and its button groups, handed over with setWindow.
    void setWindow(std::unique_ptr<platform::Panel> window, platform::Matrix* pToolButtons);

private:
    ToolPaletteController() = default;
    // False when the nib does not load.
    bool init();
    void windowDidLoad();

    std::unique_ptr<platform::Panel> m_pWindow;
    platform::Matrix* m_pToolButtons = nullptr;
    bool m_bIgnoreMoves = false;
};
