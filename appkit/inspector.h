// The controller base of every floating inspector: a main view and an optional detail view from its
// nib, shown in an inspector panel that the user expands, collapses, moves, resizes and closes. The
// inspector keeps its expansion, frame and view size in the user defaults under its name. There is
// one inspector per inspector class, kept by the inspector manager.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/geometry.h"
#include "platform/views/button.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace appkit
{

class RKInspectorPanel;

class RKInspector : public platform::Object, public platform::WindowDelegate
{
public:
    RKInspector();
    ~RKInspector() override;
    RKInspector(const RKInspector&) = delete;
    RKInspector& operator=(const RKInspector&) = delete;

    // ---- the single instance of an inspector class (by its registered class name)
    static RKInspector* sharedInstance(const std::string& className);
    static void showPanel(const std::string& className, void* sender);
    static void togglePanel(const std::string& className, void* sender);
    static bool isPanelShown(const std::string& className);
    // 0: none shown; 1: shown expanded; -1: shown collapsed.
    static int state(const std::string& className);

    // The class name the manager made the inspector under.
    const std::string& className() const { return m_className; }
    void setClassName(std::string name) { m_className = std::move(name); }

    // ---- what subclasses override
    virtual std::string name() const { return "Inspector Panel"; }
    virtual std::string nibName() const;
    virtual bool resizable() const { return false; }
    virtual platform::Size minSize() const { return m_mainViewSize; }
    virtual void onShow() { updateControls(); }
    virtual void onHide() {}
    virtual void onExpand() { updateControls(); }
    virtual void onCollapse() {}
    virtual void updateControls() {}
    virtual void windowDidLoad() {}
    virtual void controlBecomingKey();
    // A resizable inspector's say on its panel's new size; nothing keeps the size asked for.
    virtual std::optional<platform::Size> windowWillResizeToSize(platform::Size size) { return std::nullopt; }

    // ---- outlets, for the nib's builder (the inspector owns the views)
    void setMainViewOutlet(std::unique_ptr<platform::View> view) { m_mainView = std::move(view); }
    void setDetailViewOutlet(std::unique_ptr<platform::View> view) { m_detailView = std::move(view); }

    RKInspectorPanel* inspectorPanel() const { return m_panel.get(); }
    RKInspectorPanel* window() const { return m_panel.get(); }
    bool hasDetailView() const { return m_detailView != nullptr; }
    bool isExpanded() const;
    bool isDetailViewShown() const;
    bool isMainViewLoaded() const { return m_mainView != nullptr; }
    bool shouldShowDetailView() const { return m_bShouldShowDetailView; }
    platform::Size mainViewSize() const { return m_mainViewSize; }
    platform::Size detailViewSize() const { return m_detailViewSize; }

    // Loads the nib on first use; null when it does not load or holds no main view.
    platform::View* mainView();
    platform::View* detailView();
    void setDetailView(std::unique_ptr<platform::View> view);
    double desiredWidthForceExpanded(bool force) const;

    void showPanel(void* sender);
    void showWindow(void* sender) { showPanel(sender); }
    void expand(void* sender);
    void collapse(void* sender);
    void toggleExpanded(void* sender);
    // The sender, when given, is a button whose state follows.
    void showDetailView(platform::Button* sender);
    void hideDetailView(platform::Button* sender);
    void toggleDetailView(platform::Button* sender);
    void setMinPanelSize();
    void saveState();
    void resetState();
    void restoreState(void* sender);

    // ---- the panel's delegate
    void windowWillClose(platform::Window& window) override;

    // The keys of the saved state.
    std::string frameKey() const { return name() + "_frame"; }
    std::string stateKey() const { return name() + "_state"; }
    std::string viewSizeKey() const { return name() + "_viewsize"; }

protected:
    // Loads the nib on first use of the views; a subclass that adopts its views its own way loads here.
    virtual bool loadNib();
    void setMainViewSize(platform::Size size) { m_mainViewSize = size; }

private:
    std::string m_className;
    std::unique_ptr<platform::View> m_mainView;
    std::unique_ptr<platform::View> m_detailView;
    bool m_bShouldShowDetailView = false;
    platform::Size m_mainViewSize;
    platform::Size m_detailViewSize;
    std::unique_ptr<RKInspectorPanel> m_panel;
    // The panel took the frame the user left it with, not a new place of its own.
    bool m_bFrameRestored = false;
};

// The first four numbers of a saved frame ("x y w h ..."), or nothing when there are fewer, one is
// not finite or one is beyond any screen. Where the frame of its screen follows, the frame keeps its
// distance from that screen's top-left corner on the screen there now.
std::optional<platform::Rect> rectFromSavedFrame(const std::string& text);

} // namespace appkit
