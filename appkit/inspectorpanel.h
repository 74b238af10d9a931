// The floating panel that hosts one inspector: a mini title bar along its top, the inspector's views
// stacked below. It grows and shrinks keeping its top edge. Panels on screen form the open-panel
// list, in columns from left to right and, within a column, from top to bottom; panels that touch
// edge to edge in one column form a stack that moves as one, under its top panel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "appkit/windowtitleview.h"
#include "platform/views/window.h"

namespace appkit
{

class RKInspector;

class RKInspectorPanel : public platform::Panel,
                         public RKWindowSnapping,
                         public RKMovingWindow,
                         public RKResizableWindowProtocol
{
public:
    explicit RKInspectorPanel(RKInspector& inspector);
    ~RKInspectorPanel() override;

    // ---- all open panels
    static bool animateOpenAndClose();
    static void setAnimateOpenAndClose(bool flag);
    static const std::vector<RKInspectorPanel*>& openPanels();
    static void sortPanels();
    static void forgetPanels();
    static void hideAll();
    static void showAll();
    static void toggleAll();
    static void closeAll();
    static bool inspectorsVisible();
    static platform::Size defaultClosedSize();
    static void saveOpenPanelConfiguration() {}
    // Brings stacks that fell off their screen's visible frame back whole.
    static void constrainOpenPanelsToScreen();
    // Every open panel that runs past the bottom of its screen's visible frame goes where it lies
    // whole (keepOnScreen), then the stacks are formed anew and their inspectors' state saved.
    static void keepOpenPanelsOnScreen();

    RKInspector& inspector() const { return m_inspector; }
    RKWindowTitleView* titleView() const { return m_pTitleView; }
    // The least size of the panel as its inspector asks it (the grip uses the stack's).
    platform::Size panelMinSize() const { return m_panelMinSize; }
    void setPanelMinSize(platform::Size size) { m_panelMinSize = size; }

    // The views stay their owner's; the panel only shows them.
    void addView(platform::View* view, bool detail);
    void removeView(platform::View* view);
    void replaceView(platform::View* oldView, platform::View* newView);
    void collapse();
    void addResizer();
    void removeResizer();
    bool hasResizer() const;

    // ---- the window
    void setTitle(const platform::String& title) override;
    void setFrame(platform::Rect frame, bool display) override;
    void makeKeyAndOrderFront(void* sender) override;
    void orderFront(void* sender) override;
    void orderOut(void* sender) override;
    void close() override;
    void keyDown(const platform::Event& event) override;
    void keyUp(const platform::Event& event) override;
    bool canBecomeKeyWindow() const override { return true; }

    // ---- resizing with the grip
    void beginResizing(RKWindowResizerView* grip) override;
    platform::Size minSizeForResizing() override { return minSizeOfGroup; }
    platform::Rect willResizeToFrame(platform::Rect frame) override;
    void endResizing(RKWindowResizerView* grip) override;

    // ---- stacks
    RKInspectorPanel* panelAbove() const;
    RKInspectorPanel* topPanel();
    std::vector<RKInspectorPanel*> panelsBelow();
    std::vector<RKInspectorPanel*> connectedPanels();
    void addChildren(const std::vector<RKInspectorPanel*>& panels);
    void fixChildren();
    void adjustWidthAfterConnection();
    void prepareToMove() override;
    void finishedMoving() override;
    void updateAfterMove();
    platform::Rect snapFrame(platform::Rect proposed) override;
    void fixCoincidentPanels();

    platform::Rect computeFrameForHeight(double dh, int mode);
    // Where a panel of the size finds room whole inside the visible frame: in the column at x below
    // the other open panels there, else in a further column to the left, each as wide as the panel;
    // nothing when no column has room.
    std::optional<platform::Rect> freePlaceInColumns(platform::Rect visible, double x,
                                                     platform::Size size) const;
    // A panel that runs past its screen's bottom (or, asked clear of others, overlaps an open panel)
    // moves to the first free place of freePlaceInColumns; with none, its inspector collapses to the
    // title bar and the panel takes the first free place for that, or the bottom of its column.
    // True when the panel changed.
    bool keepOnScreen(bool clearOfOthers = false);
    double desiredWidthForMode(int mode);

private:
    void addToOpenPanels();
    void removeFromOpenPanels();
    static std::vector<RKInspectorPanel*>& openPanelsForEdit();
    static void saveInspectorState(const std::vector<RKInspectorPanel*>& panels);
    // Sets a frame computed for a change of the views' heights: the views pinned to the top while
    // the panel changes, as their masks were afterwards.
    void setFrameKeepingViewsAtTop(platform::Rect frame);
    // The panel becomes the parent of the rest of its stack, so that they follow its change.
    void takeStackAlong();

    // A panel that goes takes its pending settling after a drop and its mark as the top of the
    // stack a drag left with it.
    void forgetMove();

    RKInspector& m_inspector;
    RKWindowTitleView* m_pTitleView = nullptr;
    std::uint64_t m_settleTimer = 0;
    platform::Size minSizeOfGroup;
    platform::Size m_panelMinSize;
    bool m_bShowing = false;
};

} // namespace appkit
