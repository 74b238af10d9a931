// Tool tips: one line of text in a small borderless window below and right of a screen point, shown
// after a delay and hidden after a further one. The kit's controller (RKToolTipController) also has
// error tips that own themselves; the application's (ToolTipController) sends every tip, error tips
// included, through its one shared controller, so at most one tip is up at a time.
#pragma once

#include <memory>
#include <optional>

#include "platform/base/geometry.h"
#include "platform/base/runloop.h"
#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{
class Window;
} // namespace platform

namespace appkit
{

class RKToolTipView : public platform::View
{
public:
    explicit RKToolTipView(platform::Rect frame);

    // Unset until a text is given.
    const std::optional<platform::String>& text() const { return m_text; }
    // Sizes the view to the new text.
    void setText(const platform::String& text);
    bool isErrorTip() const { return m_bError; }
    void setIsErrorTip(bool error) { m_bError = error; }
    // The text's size plus 4 points each way; nothing without a text.
    void sizeToFit();
    void drawRect(platform::Rect dirtyRect) override;

    // The tip's colours: reddish for errors, pale yellow otherwise.
    static constexpr double kTipColour[3] = {1.0, 1.0, 0.8};
    static constexpr double kErrorColour[3] = {1.0, 0.75, 0.75};

private:
    std::optional<platform::String> m_text;
    platform::Point m_position;
    bool m_bError = false;
};

// The application's tip view is the kit's.
using ToolTipView = RKToolTipView;

// What the kit's and the application's controllers share: the window, scheduling, placing and hiding.
class ToolTipControllerBase
{
public:
    virtual ~ToolTipControllerBase();
    ToolTipControllerBase(const ToolTipControllerBase&) = delete;
    ToolTipControllerBase& operator=(const ToolTipControllerBase&) = delete;

    platform::Window* window() const { return m_window.get(); }
    RKToolTipView* view() const { return m_view; }
    // Hides any tip first, then shows this one after the delay (seconds) from the run loop.
    void setTip(const platform::String& text, platform::Point at, double delay, bool forError);
    // Cancels a pending show or hide and takes the window off the screen.
    virtual void hide();
    // The timers' work: place and show the tip, then schedule its hiding; hide.
    void onShowTip();
    void onHideTip();
    // Whether a show or hide is scheduled.
    bool hasPendingTimer() const { return m_timer != 0; }

protected:
    ToolTipControllerBase();
    void cancelTimer();

    std::unique_ptr<platform::Window> m_window;
    RKToolTipView* m_view = nullptr; // the window's content view, owned by the window
    platform::Point m_position;
    platform::RunLoop::Id m_timer = 0;
    double m_showDelay = 0.5;
    double m_hideDelay = 5.0;
};

class RKToolTipController : public ToolTipControllerBase
{
public:
    RKToolTipController() = default;

    bool shouldAutorelease() const { return m_bShouldAutorelease; }
    void setShouldAutorelease(bool flag) { m_bShouldAutorelease = flag; }
    void setHideDelay(double seconds) { m_hideDelay = seconds; }
    // A controller that should autorelease is freed on the run loop's next idle turn.
    void hide() override;

    // The shared controller, made on first use and kept to the end.
    static RKToolTipController& GetToolTip();
    static void showToolTip(const platform::String& text, platform::Point at, double delay, bool forError);
    static void hideToolTip();
    // A controller of its own that shows the error on the next turn, keeps it up for the duration and
    // then frees itself.
    static void showError(const platform::String& text, platform::Point at, double duration);
    // The error tips' controllers still alive.
    static int liveErrorTipCount();

private:
    bool m_bShouldAutorelease = false;
};

// The application's controller: every tip through one shared controller, hidden after 5 seconds.
class ToolTipController : public ToolTipControllerBase
{
public:
    ToolTipController() = default;

    static ToolTipController& shared();
    static void showToolTip(const platform::String& text, platform::Point at, double delay, bool forError);
    static void hideToolTip();
};

} // namespace appkit
