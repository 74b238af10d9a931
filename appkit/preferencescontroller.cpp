/*
 * Builds the preferences window on first use and keeps the list's selected row, the active pane
 * and the saved pane name in step. A click in the browser sets its row and tells the controller,
 * which maps the row to an index in m_panes and swaps that pane's view into the box. Rows are
 * plain indices, so the panes are sorted before the first row is chosen. Panes own their views and
 * load them when first asked; the box just shows them. Showing and closing also drive two separate
 * sets of hooks, the controller's and the active pane's.
 */
#include "appkit/preferencescontroller.h"

#include <cairo.h>

#include <algorithm>
#include <exception>

#include "appkit/nib.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/text/fonts.h"

namespace appkit
{

using platform::Rect;

namespace
{

constexpr const char* kNibName = "PreferencesController";

} // namespace

void registerPreferencesControllerNib()
{
    // The builder runs later, from loadNibNamed in createWindowIfNeeded, with the controller as
    // owner; any other kind of owner makes it fail.
    registerNib(kNibName,
                [](platform::Object& owner)
                {
                    auto* controller = dynamic_cast<RKPreferencesController*>(&owner);
                    if (controller == nullptr)
                        return false;
                    auto window = std::make_unique<platform::Window>(
                        Rect{0, 0, 620, 400}, platform::kTitledWindowMask | platform::kClosableWindowMask);
                    auto content = std::make_unique<platform::View>(Rect{0, 0, 620, 400});
                    auto list = std::make_unique<RKBrowser>(Rect{10, 10, 150, 380});
                    auto box = std::make_unique<platform::View>(Rect{170, 10, 440, 380});
                    list->setDelegate(controller);
                    // The outlets are bare pointers taken before the moves below hand the views to
                    // the content view, so they are good for as long as the window keeps them.
                    controller->setListOutlet(list.get());
                    controller->setBoxOutlet(box.get());
                    content->addSubview(std::move(list));
                    content->addSubview(std::move(box));
                    window->setContentView(std::move(content));
                    controller->setWindowOutlet(std::move(window));
                    return true;
                });
}

// ---- the browser

void RKBrowser::selectRowInColumn(int row, int column)
{
    // The delegate is not told of a selection made here, so the controller can set the row from
    // code without starting another pane change. The row is not checked against the row count.
    if (column != 0)
        return;
    m_selected = row;
    setNeedsDisplay(true);
}

std::vector<RKBrowserCell> RKBrowser::cells()
{
    std::vector<RKBrowserCell> rows;
    if (m_pDelegate == nullptr)
        return rows;
    // Asked afresh on each call, with nothing cached, so a pane added later appears at the next
    // drawing.
    const int count = m_pDelegate->browserNumberOfRowsInColumn(*this, 0);
    for (int row = 0; row < count; ++row)
    {
        RKBrowserCell cell;
        m_pDelegate->browserWillDisplayCell(*this, cell, row, 0);
        rows.push_back(std::move(cell));
    }
    return rows;
}

void RKBrowser::mouseDown(const platform::Event& event)
{
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    // Rows count down from the top while y grows upwards: in a list 380 high, y 350 gives 30 / 18,
    // row 1.
    const int row = int((frame().height - p.y) / kRowHeight);
    if (p.y < 0 || m_pDelegate == nullptr || row < 0 ||
        row >= m_pDelegate->browserNumberOfRowsInColumn(*this, 0))
        return;
    // The row is set first because the controller's selectPane reads it back from the browser.
    selectRowInColumn(row, 0);
    m_pDelegate->browserDidSelect(*this);
}

void RKBrowser::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const std::vector<RKBrowserCell> rows = cells();
    const std::shared_ptr<const platform::Font> font = platform::systemFont(12.0);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The upper edge of the row: at height 380, row 0 fills y 362 to 380 and row 1 y 344 to
        // 362.
        const double top = frame().height - double(i) * kRowHeight;
        if (int(i) == m_selected)
        {
            cairo_set_source_rgb(cr, 0.22, 0.46, 0.84);
            cairo_rectangle(cr, 0, top - kRowHeight, frame().width, kRowHeight);
            cairo_fill(cr);
        }
        // White text on the selected row's blue, black elsewhere.
        const double shade = int(i) == m_selected ? 1.0 : 0.0;
        cairo_set_source_rgb(cr, shade, shade, shade);
        const platform::TextSize size =
            platform::MeasureString(rows[i].title, font->family, false, false, 12.0);
        platform::drawCenteredString(cr, rows[i].title, *font, 4, top - kRowHeight, size.width, kRowHeight);
    }
}

// ---- panes

RKPreferencePane::~RKPreferencePane() = default;

platform::View* RKPreferencePane::view()
{
    if (m_view)
        return m_view.get();
    const std::string nib = nibName();
    if (nib.empty())
    {
        platform::logLine(className() + " failed to provide nibName\n");
        return nullptr;
    }
    try
    {
        // The builder delivers the view through setViewOutlet, so the result is read from m_view
        // and not from the return value. After a failure m_view stays null and the next call tries
        // again.
        loadNibNamed(nib, *this);
    }
    catch (const std::exception& e)
    {
        platform::logLine(std::string("exception 'std::exception' (reason '") + e.what() + "') loading " +
                          nib);
    }
    return m_view.get();
}

platform::Window* RKPreferencePane::window()
{
    // Goes through view(), so asking for the window can load the nib.
    platform::View* v = view();
    return v != nullptr ? v->window() : nullptr;
}

int RKPreferencePane::compare(const RKPreferencePane& other) const
{
    // Compares bytes, not by language: "Zoom" sorts before "apple". The result is reduced to -1, 0
    // or 1.
    const int c = name().compare(other.name());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- the controller

RKPreferencesController::~RKPreferencesController()
{
    // The panes' views leave the window's box before the window goes.
    for (auto& pane : m_panes)
    {
        // The panes own these views, and m_panes, declared after m_window, is destroyed before it;
        // without this the box would still hold views that are gone. loadedView() avoids loading a
        // nib just to tear it down.
        if (platform::View* v = pane->loadedView(); v != nullptr && v->superview() != nullptr)
            v->removeFromSuperview();
    }
    // Ended while m_window still exists, since the sheet's completion handler holds a bare pointer
    // to it.
    if (m_window && m_pSheetParent != nullptr && m_pSheetParent->attachedSheet() == m_window.get())
        m_pSheetParent->endSheet(m_window.get(), platform::kModalResponseAbort);
}

void RKPreferencesController::addPane(std::unique_ptr<RKPreferencePane> pane)
{
    if (pane)
        m_panes.push_back(std::move(pane));
}

void RKPreferencesController::createPanesFrom(const RKPreferencesController& other)
{
    // Each controller gets panes of its own, because a pane and its view belong to one window.
    for (const auto& pane : other.m_panes)
        addPane(pane->makeAnother());
}

void RKPreferencesController::callActivate()
{
    // Repeated calls reach the hook once. The flag changes after the hook, so isActive() is still
    // false inside activate() and, likewise, still true inside deactivate().
    if (!m_bIsActive)
        activate();
    m_bIsActive = true;
}

void RKPreferencesController::callDeactivate()
{
    if (m_bIsActive)
        deactivate();
    m_bIsActive = false;
}

void RKPreferencesController::updateActivePane()
{
    if (m_pActivePane != nullptr)
        m_pActivePane->update();
}

bool RKPreferencesController::isPanelShown() const
{
    return m_window && m_window->isVisible();
}

void RKPreferencesController::saveActivePaneName()
{
    if (m_pActivePane != nullptr)
        platform::UserDefaults::standard().setString(defaultPaneKey(), m_pActivePane->name());
}

std::optional<std::string> RKPreferencesController::defaultPaneName() const
{
    return platform::UserDefaults::standard().stringForKey(defaultPaneKey());
}

int RKPreferencesController::indexOfDefaultPane() const
{
    const std::optional<std::string> name = defaultPaneName();
    // Row 0 stands in when no name is saved or no pane has it any more; with no panes at all,
    // selectPane rejects that row. Of panes with equal names the first wins.
    if (!name)
        return 0;
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        if (m_panes[i]->name() == *name)
            return int(i);
    }
    return 0;
}

bool RKPreferencesController::createWindowIfNeeded()
{
    if (!m_window)
    {
        if (!loadNibNamed(kNibName, *this))
        {
            platform::logLine("Could not load NIB file PreferencesController.nib\n");
            return false;
        }
        if (!m_window)
            return false;
        m_window->setTitle(platform::String::fromUTF8(title()));
        m_window->setFrameAutosaveName(platform::String::fromUTF8(className()));
        // Done once, when the window is made, so panes added later stay at the end. It must come
        // before indexOfDefaultPane below, whose result is a position in the sorted order. Just
        // the owning pointers move, so pointers to panes stay good.
        std::stable_sort(m_panes.begin(), m_panes.end(),
                         [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    }
    if (m_pActivePane != nullptr)
    {
        // A pane kept from an earlier showing is activated again, which by default refreshes it
        // through update().
        m_pActivePane->activate();
    }
    else if (m_pList != nullptr)
    {
        m_pList->selectRowInColumn(indexOfDefaultPane(), 0);
        selectPane(m_pList, true);
    }
    return true;
}

void RKPreferencesController::showPanel(void*)
{
    if (!createWindowIfNeeded())
        return;
    m_window->makeKeyAndOrderFront(nullptr);
    callActivate();
}

void RKPreferencesController::showAsSheetForWindow(platform::Window& parent)
{
    if (!createWindowIfNeeded())
        return;
    m_pSheetParent = &parent;
    platform::Window* sheet = m_window.get();
    // The handler ignores the response code, so each way of ending the sheet hides the window.
    parent.beginSheet(sheet, [sheet](int) { sheet->orderOut(nullptr); });
}

void RKPreferencesController::performClose(void* sender)
{
    callDeactivate();
    if (m_pActivePane != nullptr)
        m_pActivePane->deactivate();
    if (!m_window)
        return;
    // When the window is no longer the parent's attached sheet, it is closed as an ordinary window
    // below.
    if (m_pSheetParent != nullptr && m_pSheetParent->attachedSheet() == m_window.get())
    {
        platform::Window* parent = m_pSheetParent;
        // Cleared before endSheet, so code that runs while the sheet ends finds no sheet parent.
        m_pSheetParent = nullptr;
        parent->endSheet(m_window.get(), 0);
        return;
    }
    // Pending edits are committed as the first responder resigns.
    m_window->makeFirstResponder(nullptr);
    m_window->performClose(sender);
}

void RKPreferencesController::hidePanel(void*)
{
    // The window and the active pane are kept for the next showing. The pane's own deactivate() is
    // not called here; togglePanel does that first.
    callDeactivate();
    if (m_window)
        m_window->orderOut(nullptr);
}

void RKPreferencesController::togglePanel(void* sender)
{
    if (isPanelShown())
    {
        if (m_pActivePane != nullptr)
            m_pActivePane->deactivate();
        hidePanel(sender);
    }
    else
    {
        showPanel(sender);
    }
}

void RKPreferencesController::activatePane(RKPreferencePane* pane)
{
    if (pane == nullptr || pane == m_pActivePane)
        return;
    if (m_pActivePane != nullptr)
    {
        // The old pane is deactivated while its view is still in the box.
        m_pActivePane->deactivate();
        if (platform::View* old = m_pActivePane->loadedView())
            old->removeFromSuperview();
    }
    // Set before the save, which reads the name from m_pActivePane.
    m_pActivePane = pane;
    saveActivePaneName();
    if (platform::View* view = pane->view(); view != nullptr && m_pBox != nullptr)
    {
        // Aligns the view with the top of the box: a view 300 high in a box of 380 gets y 80.
        view->setFrameOrigin({0, m_pBox->frame().height - view->frame().height});
        m_pBox->addSubview(view);
        view->setNeedsDisplay(true);
        m_pBox->setNeedsDisplay(true);
    }
    // Comes last, so the pane's view, if it has one, is already in place; a pane without a view
    // still becomes active.
    pane->activate();
}

void RKPreferencesController::selectPane(void* sender, bool fromBrowser)
{
    if (!fromBrowser || sender == nullptr)
    {
        platform::logLine("selectPane called from " + std::string(sender == nullptr ? "nil" : "an object") +
                          "\n");
        return;
    }
    // The cast has no check of its own: with fromBrowser true, sender must be an RKBrowser
    // pointer. Row -1, no selection, changes nothing.
    const int row = static_cast<RKBrowser*>(sender)->selectedRowInColumn(0);
    if (row >= 0 && size_t(row) < m_panes.size())
        activatePane(m_panes[size_t(row)].get());
}

bool RKPreferencesController::selectPaneAt(int index)
{
    // The index is not checked; it comes from selectPaneForClass, which finds it by walking
    // m_panes.
    activatePane(m_panes[size_t(index)].get());
    if (m_pList != nullptr)
        m_pList->selectRowInColumn(index, 0);
    return true;
}

int RKPreferencesController::browserNumberOfRowsInColumn(RKBrowser&, int)
{
    return int(m_panes.size());
}

void RKPreferencesController::browserWillDisplayCell(RKBrowser&, RKBrowserCell& cell, int row, int)
{
    // An out-of-range row leaves the cell as it was passed, which for RKBrowser::cells means an
    // empty title.
    if (row < 0 || size_t(row) >= m_panes.size())
    {
        platform::logLine("row " + std::to_string(row) + " is out of range " +
                          std::to_string(m_panes.size()) + "\n");
        return;
    }
    cell.title = m_panes[size_t(row)]->name();
    cell.leaf = true;
}

} // namespace appkit
