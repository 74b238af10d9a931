#include "platform/views/selectionwindow.h"

#include <cairo.h>

#include <cmath>
#include <memory>

namespace platform
{

SelectionView::SelectionView() : View(Rect{0.0, 0.0, 10.0, 10.0}) {}

void SelectionView::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect frame = bounds();
    cairo_save(cairo);
    // The window stays see-through: only the outline is drawn.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cairo, 0.0, 0.0, 0.0, 0.0);
    cairo_rectangle(cairo, frame.x, frame.y, frame.width, frame.height);
    cairo_fill(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cairo, 0.0, 0.0, 0.0, 1.0);
    cairo_set_line_width(cairo, 1.0);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    if (m_bDrawDashed)
    {
        const double dashes[] = {5.0, 2.0};
        cairo_set_dash(cairo, dashes, 2, 0.0);
    }
    // Half a pixel in, so that the one-pixel line lies on the window's outermost pixels.
    if (frame.width >= 1.0 && frame.height >= 1.0)
    {
        cairo_rectangle(cairo, frame.x + 0.5, frame.y + 0.5, frame.width - 1.0, frame.height - 1.0);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}

SelectionWindow::SelectionWindow() : Window(Rect{40.0, 40.0, 10.0, 10.0}, kBorderlessWindowMask)
{
    setLevel(kStatusWindowLevel);
    setOpaque(false);
    setContentView(std::make_unique<SelectionView>());
}

SelectionView* SelectionWindow::selectionView() const
{
    return dynamic_cast<SelectionView*>(contentView());
}

namespace
{

// Made on first use; views freed before then have no selection to end.
SelectionWindowController* s_pController = nullptr;

} // namespace

SelectionWindowController& SelectionWindowController::shared()
{
    // Lives to the end of the process, as the window it owns may still be ordered in.
    if (s_pController == nullptr)
        s_pController = new SelectionWindowController;
    return *s_pController;
}

void SelectionWindowController::viewGoing(const View* view)
{
    if (s_pController != nullptr && view != nullptr && s_pController->theView == view)
        s_pController->endSelection();
}

void SelectionWindowController::beginSelection(View* view, int x, int y)
{
    if (view == nullptr)
        return;
    theView = view;
    m_p1 = ScreenPointOfViewPixel(*view, x, y);
    m_p2 = m_p1;
    if (!theWindow)
        theWindow = std::make_unique<SelectionWindow>();
    theWindow->setFrame(Rect{m_p1.x, m_p1.y, 0.0, 0.0}, false);
    // A child of the model window stays in front of it and goes with it.
    if (Window* parent = view->window(); parent != nullptr && parent != theWindow->parentWindow())
        parent->addChildWindow(theWindow.get());
    theWindow->orderFront(nullptr);
}

void SelectionWindowController::updateRect(int x, int y, bool dashed)
{
    if (theView == nullptr || !theWindow)
        return;
    m_p2 = ScreenPointOfViewPixel(*theView, x, y);
    const Rect frame{std::fmin(m_p1.x, m_p2.x), std::fmin(m_p1.y, m_p2.y), std::fabs(m_p1.x - m_p2.x),
                     std::fabs(m_p1.y - m_p2.y)};
    if (SelectionView* selection = theWindow->selectionView())
        selection->setDrawDashed(dashed);
    theWindow->setFrame(frame, true);
}

void SelectionWindowController::endSelection()
{
    theView = nullptr;
    if (!theWindow)
        return;
    theWindow->orderOut(nullptr);
    if (Window* parent = theWindow->parentWindow())
        parent->removeChildWindow(theWindow.get());
    // Ordered out for good: the process keeps no window of it between selections.
    theWindow.reset();
}

Point ScreenPointOfViewPixel(const View& view, int x, int y)
{
    // Tools count the pixels of the view's backing, finer than points on a dense screen.
    const Point local = view.convertPointFromBacking(Point{static_cast<double>(x), static_cast<double>(y)});
    const Point base = view.convertPointToView(Point{local.x, view.frame().height - local.y}, nullptr);
    const Window* window = view.window();
    return window != nullptr ? window->convertBaseToScreen(base) : base;
}

} // namespace platform
