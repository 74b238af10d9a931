// ModelPropertiesController: the Model Info window. A one-column browser lists the pages by label;
// choosing one shows its view beside the list. There is one window per application, made on first
// use and kept. While active it follows the active model: the model's change and revert
// notifications, its renaming, the north tool, and the end of every transaction of its database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/common/propertiescontroller.h"
#include "app/plugins/panelclasses.h"
#include "platform/base/notifications.h"
#include "platform/base/string.h"
#include "platform/views/browser.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

class CDBObserver;
class DBTransactionNotification;

class ModelPropertiesController : public platform::Object,
                                  public platform::Responder,
                                  public platform::WindowDelegate,
                                  public platform::BrowserDelegate
{
public:
    static const char* const kClassName;   // "ModelPropertiesController"
    static const char* const kNibName;     // "ModelPropertiesPanel"
    static const char* const kDefaultsKey; // "DefaultModelInfoInspector"

    // ---- class operations
    // Makes the shared window when needed, loads its window, activates it when it is not active and
    // shows it.
    static void showPanel(void* sender);
    static bool isPanelShown();
    // Shows the window, then the first page of the class (or a subclass); not remembered.
    static void showPanelForClass(const std::string& className);
    // The shared window; made first when there is none and create is true, else null.
    static ModelPropertiesController* controller(bool create);
    // Frees the shared window (tests; the program keeps it to the end).
    static void releaseSharedInstance();

    // Every registered page of the model (up to 11), sorted by label. No window is loaded yet.
    ModelPropertiesController();
    // Suspends, then frees the pages and the window.
    ~ModelPropertiesController() override;
    ModelPropertiesController(const ModelPropertiesController&) = delete;
    ModelPropertiesController& operator=(const ModelPropertiesController&) = delete;

    // ---- the window
    // Loads the nib once; false when it does not load or gives no window.
    bool loadWindow();
    platform::Window* window() const { return m_window.get(); }
    bool isWindowLoaded() const { return m_window != nullptr; }
    void showWindow(void* sender);
    void awakeFromNib();
    void windowDidLoad();

    // ---- pages
    // Appends a page; the list owns it from now on. The browser is not sorted again.
    void addPropertiesController(std::unique_ptr<PropertiesController> controller);
    // Shows the page at the index (nothing for an index out of range or the page shown); with
    // remember its class name goes to "DefaultModelInfoInspector".
    void selectControllerAtIndex(int index, bool remember);
    // Selects the browser's row when the index is in range; the page shown stays.
    void selectControllerAtIndex(int index);
    // The first page of the class or a subclass: its row and its view; none keeps the page shown.
    void selectInspectorForClass(const std::string& className);
    // Sends the selector with the object to the page shown when it takes it; false otherwise.
    bool performActionOnSelectedController(const std::string& selector, void* object);
    std::vector<platform::String> propertiesControllersLabels() const;
    int propertiesControllerCount() const { return static_cast<int>(m_propertiesControllers.size()); }
    PropertiesController* propertiesControllerAtIndex(int index) const;
    PropertiesController* activeController() const { return m_pActiveController; }

    // ---- following the model
    void activate();
    // Also as the window closes: the page shown is deactivated and every observer goes.
    void suspend();
    bool isActive() const { return m_bIsActive; }
    // The window's title from the active model's file, then the page's controls.
    void updateControls();

    // ---- handlers
    void onModelChanged(const platform::Notification* notification);
    void onModelSaved(void* data);
    void onTransactionEnd(const DBTransactionNotification* notification);
    void onNorthToolFInished(void* data);
    void changeFont(void* sender);
    // The browser's action: a choice from the browser (the sender) is shown and remembered.
    void onTabSelected(void* sender);

    // ---- browser delegate
    int browserNumberOfRowsInColumn(platform::Browser& browser, int column) override;
    void browserWillDisplayCell(platform::Browser& browser, platform::BrowserCell& cell, int row,
                                int column) override;

    // ---- window delegate
    void windowWillClose(platform::Window& window) override;
    void windowDidBecomeKey(platform::Window& window) override;
    void windowDidResignKey(platform::Window& window) override;
    platform::Responder* delegateResponder() override { return this; }
    const platform::ActionTable* actionTable() const override;

    // ---- the nib's outlets: the window (owned), the box that shows a page's view, the browser.
    void setWindowOutlet(std::unique_ptr<platform::Window> window) { m_window = std::move(window); }
    void setInfoView(platform::View* infoView) { m_pInfoView = infoView; }
    void setTabBrowser(platform::Browser* browser) { m_pTabBrowser = browser; }
    platform::View* infoView() const { return m_pInfoView; }
    platform::Browser* tabBrowser() const { return m_pTabBrowser; }
    CDBObserver* dbObserver() const { return m_pDBObserver.get(); }

private:
    void showPageView(PropertiesController* controller);

    std::unique_ptr<platform::Window> m_window;
    platform::View* m_pInfoView = nullptr;
    platform::Browser* m_pTabBrowser = nullptr;
    std::vector<std::unique_ptr<PropertiesController>> m_propertiesControllers;
    PropertiesController* m_pActiveController = nullptr;
    bool m_bIsActive = false;
    bool m_bNibTried = false;
    std::unique_ptr<CDBObserver> m_pDBObserver;
};

// Registers "ModelPropertiesController" and "ModelCreditsController" with the application's panel
// classes, the page classes and the nibs; called once as the program starts.
void RegisterModelInfoPanels();
