// The rectangle a tool drags out over the model (a zoom window): a thin black frame, solid or dashed,
// in a borderless see-through window that floats over the model window, so the model is not drawn
// again while the rectangle changes. One controller serves the process; the tools reach it through
// the shell's Begin/Update/EndSelectionRect.
#pragma once

#include <memory>

#include "platform/base/geometry.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

class SelectionView : public View
{
public:
    SelectionView();
    bool drawDashed() const { return m_bDrawDashed; }
    // No redisplay of its own: the window's frame change draws it again.
    void setDrawDashed(bool dashed) { m_bDrawDashed = dashed; }
    bool isOpaque() const override { return false; }
    // Clear everywhere, then the frame in black: dashed 5 on, 2 off, or a solid one-pixel outline.
    void drawRect(Rect dirtyRect) override;

private:
    bool m_bDrawDashed = false;
};

class SelectionWindow : public Window
{
public:
    SelectionWindow();
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    SelectionView* selectionView() const;
};

class SelectionWindowController
{
public:
    // Made on first use, never freed.
    static SelectionWindowController& shared();

    // view: where the tool works; x, y are its pixels from the top left. Nothing for a null view.
    void beginSelection(View* view, int x, int y);
    // Nothing while no selection runs.
    void updateRect(int x, int y, bool dashed);
    void endSelection();
    // The view leaves its window or is freed: a selection over it ends, as the overlay hangs off the
    // view's window and the controller would otherwise keep a pointer past the view's life.
    static void viewGoing(const View* view);

    // The overlay while a selection runs; null while idle (no window is kept around then).
    SelectionWindow* window() const { return theWindow.get(); }
    View* view() const { return theView; }
    Point anchor() const { return m_p1; }
    Point corner() const { return m_p2; }

private:
    SelectionWindowController() = default;

    std::unique_ptr<SelectionWindow> theWindow;
    View* theView = nullptr;
    Point m_p1;
    Point m_p2;
};

// A pixel of the view's backing (origin top left, as tools get them) in global screen coordinates (origin
// bottom left): through the view's window when it is in one, else its base coordinates.
Point ScreenPointOfViewPixel(const View& view, int x, int y);

} // namespace platform
