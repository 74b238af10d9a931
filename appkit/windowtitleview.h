// The mini title bar of the kit's floating panels (drag with snapping, close button, a click as an
// action), the resize grip of their bottom right corner, and the protocols that connect both to the
// windows that host them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/view.h"

namespace platform
{
class Image;
class Window;
} // namespace platform

namespace appkit
{

class RKWindowResizerView;

// A window whose title bar drag asks it where the dragged frame may go.
class RKWindowSnapping
{
public:
    virtual ~RKWindowSnapping() = default;
    virtual platform::Rect snapFrame(platform::Rect proposed) = 0;
};

// What a window may want to hear as a title-bar drag starts and ends.
class RKMovingWindow
{
public:
    virtual ~RKMovingWindow() = default;
    virtual void prepareToMove() {}
    virtual void finishedMoving() {}
};

// A window that the grip resizes.
class RKResizableWindowProtocol
{
public:
    virtual ~RKResizableWindowProtocol() = default;
    virtual void beginResizing(RKWindowResizerView* grip) = 0;
    virtual platform::Size minSizeForResizing() = 0;
    virtual platform::Rect willResizeToFrame(platform::Rect frame) = 0;
    virtual void endResizing(RKWindowResizerView* grip) = 0;
};

enum : int
{
    kRegularControlSize = 0,
    kSmallControlSize = 1,
    kMiniControlSize = 2,
};

class RKWindowTitleView : public platform::View
{
public:
    explicit RKWindowTitleView(platform::Rect frame);
    // A square of the bar's height for the size; the window's width follows as it enters a window.
    static std::unique_ptr<RKWindowTitleView> withControlSize(int controlSize);
    static double heightForControlSize(int controlSize);
    // The bar's placement as a window of the frame's size would clamp it: against the visible frame
    // of the screen holding the frame's top left corner, kept below the top and pulled to a side
    // within 30 points.
    static platform::Rect snapToScreen(platform::Rect frame);

    platform::Object* target() const { return m_pTarget; }
    void setTarget(platform::Object* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(std::string action) { m_action = std::move(action); }
    int controlSize() const { return m_controlSize; }
    void setControlSize(int size);
    bool shouldDrawTitle() const { return m_bShouldDrawTitle; }
    void setShouldDrawTitle(bool flag);
    bool isOverClose() const { return overClose; }
    bool isMouseButtonDown() const { return mouseButtonDown; }

    platform::Rect closeButtonRect() const;
    void onClick(const platform::Event& event);

    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    void mouseDown(const platform::Event& event) override;
    void mouseDragged(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void mouseEntered(const platform::Event& event) override;
    void mouseExited(const platform::Event& event) override;
    void drawRect(platform::Rect dirtyRect) override;
    void viewDidMoveToWindow() override;

    // The class-wide resources (tests reload them after changing the bundle).
    struct Resources
    {
        std::shared_ptr<platform::Image> titlebarEndImage;
        std::shared_ptr<platform::Image> titlebarCenterImage;
        // normal, active, pressed: small then mini.
        std::shared_ptr<platform::Image> closeButtonImages[6];
        double endCapWidth = 1.0;
        double titlebarHeight = 17.0;
        platform::Size smallCloseButtonSize{13.0, 13.0};
        platform::Size miniCloseButtonSize{8.0, 8.0};
    };
    static const Resources& resources();
    static void reloadResources();

private:
    platform::Point screenLocation(const platform::Event& event) const;
    bool pointerOverClose(const platform::Event& event) const;
    void setOverClose(bool over);
    void installCloseTracking();

    platform::Point m_mouseDownPoint;
    platform::Object* m_pTarget = nullptr;
    std::string m_action;
    int m_controlSize = kSmallControlSize;
    bool m_bShouldDrawTitle = true;
    bool overClose = false;
    bool mouseButtonDown = false;
    bool mouseDownOverCloseButton = false;
    // The press being followed (drags and the release of a press that was ignored do nothing).
    bool m_bTracking = false;
    bool m_bDragging = false;
    platform::Rect m_pressSquare;
    int m_closeTrackingTag = 0;
};

class RKWindowResizerView : public platform::View
{
public:
    // The grip is always WindowResizerViewWidth square, whatever the frame asks.
    explicit RKWindowResizerView(platform::Rect frame);
    static constexpr double WindowResizerViewWidth = 12.0;
    static double width() { return WindowResizerViewWidth; }

    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    void mouseDown(const platform::Event& event) override;
    void mouseDragged(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void drawRect(platform::Rect dirtyRect) override;

private:
    RKResizableWindowProtocol* m_pResizing = nullptr;
    platform::Size m_minSize;
    platform::Rect m_startFrame;
    platform::Point m_startPoint;
};

// Moves every window by (dx, dy), each to the place its own frame gives, even when a window of the
// list is the child of another one that moved it along.
void MovePanels(const std::vector<platform::Window*>& windows, double dx, double dy);

} // namespace appkit
