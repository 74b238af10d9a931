/*
 * Shows one line of text in a borderless window near a screen point, timed by the main run loop.
 * setTip clears the old tip, stores text, colour and point, and schedules onShowTip, which places
 * the window and in turn schedules onHideTip. Both steps share the one identifier in m_timer, so a
 * controller has at most one of them pending and hide cancels whichever it is. The shared
 * controllers live until the program ends; an error tip gets its own controller, held in a list
 * until it has hidden.
 */
#include "appkit/tooltip.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "appkit/screencategory.h"
#include "platform/text/fonts.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace appkit
{

namespace
{

// The small system font size of the label font.
constexpr double kTipFontSize = 11.0;
constexpr double kMargin = 4.0;

// Error tips' controllers own themselves; this list holds them until they hide. It is never freed,
// as the shared controllers are not: their windows must not go after the display backend at exit.
std::vector<std::unique_ptr<RKToolTipController>>& errorTips()
{
    static auto* tips = new std::vector<std::unique_ptr<RKToolTipController>>;
    return *tips;
}

// The label font at the small system size, looked up as it is needed: the font library's faces
// stay with the font cache, which goes at exit.
std::shared_ptr<const platform::Font> TipFont()
{
    return platform::systemFont(kTipFontSize);
}

} // namespace

// ---- the view

RKToolTipView::RKToolTipView(platform::Rect frame) : View(frame), m_position(frame.origin()) {}

void RKToolTipView::setText(const platform::String& text)
{
    m_text = text;
    sizeToFit();
}

void RKToolTipView::sizeToFit()
{
    if (!m_text)
        return;
    const std::shared_ptr<const platform::Font> font = TipFont();
    const platform::TextSize size =
        font ? platform::MeasureString(m_text->utf8(), font->family, font->bold, font->italic, font->size)
             : platform::TextSize{};
    // kMargin is the total added, not a margin per side: the text is drawn centred, so 60 by 13
    // points of text make a 64 by 17 view with 2 points free all round.
    setFrameSize({size.width + kMargin, size.height + kMargin});
}

void RKToolTipView::drawRect(platform::Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const double* colour = m_bError ? kErrorColour : kTipColour;
    const platform::Rect b = bounds();
    cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], 1.0);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_fill(cr);
    const std::shared_ptr<const platform::Font> font = TipFont();
    if (m_text && font)
    {
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0); // the control text colour
        platform::drawCenteredString(cr, m_text->utf8(), *font, b.x, b.y, b.width, b.height);
    }
}

// ---- the controllers

ToolTipControllerBase::ToolTipControllerBase()
{
    const platform::Rect rect{0.0, 0.0, 100.0, 20.0};
    m_window = std::make_unique<platform::Window>(rect, platform::kBorderlessWindowMask);
    auto view = std::make_unique<RKToolTipView>(rect);
    m_view = view.get();
    m_window->setContentView(std::move(view));
}

ToolTipControllerBase::~ToolTipControllerBase()
{
    // The scheduled work captures this, so it must not outlive the controller.
    cancelTimer();
}

void ToolTipControllerBase::cancelTimer()
{
    if (m_timer != 0)
        platform::RunLoop::main().cancelTimer(m_timer);
    m_timer = 0;
}

void ToolTipControllerBase::setTip(const platform::String& text, platform::Point at, double delay,
                                   bool forError)
{
    // Drops a pending show as well, so of several calls in quick succession only the last text
    // appears.
    hide();
    m_view->setText(text);
    m_view->setIsErrorTip(forError);
    m_position = at;
    m_timer = platform::RunLoop::main().performAfterDelay(delay, [this] { onShowTip(); });
}

void ToolTipControllerBase::onShowTip()
{
    // The timer that fired is spent.
    m_timer = 0;
    const platform::Size size = m_view->frame().size();
    double x = m_position.x + kMargin;
    // y grows upwards: the window's top edge ends up 4 points below the given point.
    const double y = m_position.y - size.height - kMargin;
    if (const platform::Screen* screen = screenForPoint(m_position))
    {
        const platform::Rect s = screen->frame();
        // On a screen from 0 to 1000, a 120 wide tip for x = 950 would span 954 to 1074, so it
        // moves back to 880. A tip wider than the screen starts at the left edge.
        if (x + size.width > s.maxX())
            x = std::max(s.x, s.maxX() - size.width);
    }
    m_window->setFrame({x, y, size.width, size.height}, false);
    // setIsErrorTip only stores its flag, so a change of colour relies on this request.
    m_view->setNeedsDisplay(true);
    m_view->display();
    m_window->orderFront(nullptr);
    m_timer = platform::RunLoop::main().performAfterDelay(m_hideDelay, [this] { onHideTip(); });
}

void ToolTipControllerBase::onHideTip()
{
    // Cleared first so that hide does not cancel an identifier that has already fired.
    m_timer = 0;
    hide();
}

void ToolTipControllerBase::hide()
{
    cancelTimer();
    m_window->orderOut(nullptr);
}

void RKToolTipController::hide()
{
    ToolTipControllerBase::hide();
    if (!m_bShouldAutorelease)
        return;
    // Cleared before queueing, so that another hide ahead of the idle turn does not queue a second
    // removal.
    m_bShouldAutorelease = false;
    // Freed once the work in hand (perhaps this controller's own timer) is over.
    platform::RunLoop::main().performWhenIdle(
        [this]
        {
            auto& tips = errorTips();
            // Erasing the entry deletes this controller; nothing may use it afterwards.
            std::erase_if(tips, [this](const auto& tip) { return tip.get() == this; });
        },
        platform::kCommonRunLoopModes);
}

RKToolTipController& RKToolTipController::GetToolTip()
{
    static auto* tip = new RKToolTipController;
    return *tip;
}

void RKToolTipController::showToolTip(const platform::String& text, platform::Point at, double delay,
                                      bool forError)
{
    GetToolTip().setTip(text, at, delay, forError);
}

void RKToolTipController::hideToolTip()
{
    GetToolTip().hide();
}

void RKToolTipController::showError(const platform::String& text, platform::Point at, double duration)
{
    auto tip = std::make_unique<RKToolTipController>();
    // Stays valid as the list grows: the list moves its unique_ptrs, not the controllers they
    // point to.
    RKToolTipController& controller = *tip;
    errorTips().push_back(std::move(tip));
    controller.setHideDelay(duration);
    controller.setTip(text, at, 0.0, true);
    // Must come after setTip, whose call to hide would otherwise queue the controller for freeing
    // before its tip had been shown.
    controller.setShouldAutorelease(true);
}

int RKToolTipController::liveErrorTipCount()
{
    return static_cast<int>(errorTips().size());
}

ToolTipController& ToolTipController::shared()
{
    static auto* tip = new ToolTipController;
    return *tip;
}

void ToolTipController::showToolTip(const platform::String& text, platform::Point at, double delay,
                                    bool forError)
{
    shared().setTip(text, at, delay, forError);
}

void ToolTipController::hideToolTip()
{
    shared().hide();
}

} // namespace appkit
