// A preferences window made of panes: a one-column list of the panes by name on the left, the chosen
// pane's view in a box on the right; shown as a window of its own or as a sheet, the last chosen pane
// kept in the user defaults.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/view.h"
#include "platform/views/window.h"

namespace appkit
{

class RKBrowser;

// What a browser asks of its delegate, and what a row shows.
struct RKBrowserCell
{
    std::string title;
    bool leaf = false;
};

class RKBrowserDelegate
{
public:
    virtual ~RKBrowserDelegate() = default;
    virtual int browserNumberOfRowsInColumn(RKBrowser& browser, int column) = 0;
    virtual void browserWillDisplayCell(RKBrowser& browser, RKBrowserCell& cell, int row, int column) = 0;
    // A row was chosen with the mouse.
    virtual void browserDidSelect(RKBrowser& browser) {}
};

// A one-column list of rows, 18 points each from the top, drawn with cairo.
class RKBrowser : public platform::View
{
public:
    static constexpr double kRowHeight = 18.0;

    explicit RKBrowser(platform::Rect frame) : View(frame) {}
    void setDelegate(RKBrowserDelegate* delegate) { m_pDelegate = delegate; }
    RKBrowserDelegate* delegate() const { return m_pDelegate; }
    // -1 when no row is selected.
    int selectedRowInColumn(int column) const { return column == 0 ? m_selected : -1; }
    void selectRowInColumn(int row, int column);
    // The rows as the delegate describes them now.
    std::vector<RKBrowserCell> cells();

    bool acceptsFirstMouse(const platform::Event*) const override { return true; }
    void mouseDown(const platform::Event& event) override;
    void drawRect(platform::Rect dirtyRect) override;

private:
    RKBrowserDelegate* m_pDelegate = nullptr;
    int m_selected = -1;
};

class RKPreferencePane : public platform::Object
{
public:
    RKPreferencePane() = default;
    ~RKPreferencePane() override;
    virtual std::string name() const { return std::string(); }
    virtual std::string nibName() const { return std::string(); }
    // The class's name, for what is logged.
    virtual std::string className() const { return "RKPreferencePane"; }
    // A new pane of the same class.
    virtual std::unique_ptr<RKPreferencePane> makeAnother() const
    {
        return std::make_unique<RKPreferencePane>();
    }

    // Loads the nib on first use; null without a nib name or a view.
    platform::View* view();
    // The view when the nib was loaded; never loads it.
    platform::View* loadedView() const { return m_view.get(); }
    platform::Window* window();
    virtual void activate() { update(); }
    virtual void update() {}
    virtual void deactivate() {}
    // The ordering of two panes' names.
    int compare(const RKPreferencePane& other) const;

    // The nib's outlet (the pane owns the view).
    void setViewOutlet(std::unique_ptr<platform::View> view) { m_view = std::move(view); }

private:
    std::unique_ptr<platform::View> m_view;
};

class RKPreferencesController : public platform::Object, public RKBrowserDelegate
{
public:
    RKPreferencesController() = default;
    ~RKPreferencesController() override;
    RKPreferencesController(const RKPreferencesController&) = delete;
    RKPreferencesController& operator=(const RKPreferencesController&) = delete;

    void addPane(std::unique_ptr<RKPreferencePane> pane);
    const std::vector<std::unique_ptr<RKPreferencePane>>& preferencePanes() const { return m_panes; }
    void createPanesFrom(const RKPreferencesController& other);
    virtual std::string title() const { return "Preferences"; }
    virtual std::string className() const { return "RKPreferencesController"; }

    virtual void activate() {}
    virtual void deactivate() {}
    void callActivate();
    void callDeactivate();
    bool isActive() const { return m_bIsActive; }
    void updateActivePane();
    bool isPanelShown() const;
    RKPreferencePane* activePane() const { return m_pActivePane; }

    std::string defaultPaneKey() const { return title() + ":DefaultPane"; }
    void saveActivePaneName();
    std::optional<std::string> defaultPaneName() const;
    int indexOfDefaultPane() const;

    bool createWindowIfNeeded();
    void showPanel(void* sender);
    void showAsSheetForWindow(platform::Window& window);
    void performClose(void* sender);
    void hidePanel(void* sender);
    void togglePanel(void* sender);

    void activatePane(RKPreferencePane* pane);
    // From the browser: its selected row; anything else is logged.
    void selectPane(void* sender, bool fromBrowser);
    template <class T> bool selectPaneForClass()
    {
        for (size_t i = 0; i < m_panes.size(); ++i)
        {
            if (dynamic_cast<T*>(m_panes[i].get()) != nullptr)
                return selectPaneAt(int(i));
        }
        return false;
    }

    // ---- the browser's delegate
    int browserNumberOfRowsInColumn(RKBrowser& browser, int column) override;
    void browserWillDisplayCell(RKBrowser& browser, RKBrowserCell& cell, int row, int column) override;
    void browserDidSelect(RKBrowser& browser) override { selectPane(&browser, true); }

    // ---- the nib's outlets (the controller owns the window)
    void setWindowOutlet(std::unique_ptr<platform::Window> window) { m_window = std::move(window); }
    void setListOutlet(RKBrowser* list) { m_pList = list; }
    void setBoxOutlet(platform::View* box) { m_pBox = box; }
    platform::Window* window() const { return m_window.get(); }
    RKBrowser* list() const { return m_pList; }
    platform::View* box() const { return m_pBox; }

private:
    bool selectPaneAt(int index);

    std::unique_ptr<platform::Window> m_window;
    RKBrowser* m_pList = nullptr;
    platform::View* m_pBox = nullptr;
    std::vector<std::unique_ptr<RKPreferencePane>> m_panes;
    RKPreferencePane* m_pActivePane = nullptr;
    bool m_bIsActive = false;
    platform::Window* m_pSheetParent = nullptr;
};

// The kit's nib of the preferences window, in code; registered by the kit's registration
// (RegisterAppKitClasses).
void registerPreferencesControllerNib();

} // namespace appkit
