// KorvantaAppDelegate: the application's life. Launch: QX_ROOT and the render engine, the files the
// launch asks to open (kept until the finishing step on the next turn, which opens them and then
// runs the later start-up stages); open-file requests after launch open at once. The model window in
// front is announced to the panels as coalesced notifications; termination releases what launch
// started and writes the application options.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/common/startuphooks.h"
#include "platform/application/aboutpanel.h"
#include "platform/application/application.h"
#include "platform/menus/menu.h"
#include "platform/views/responder.h"

class ISketchView;
class KorvantaDocument;
namespace platform
{
class Menu;
class MenuItem;
class View;
struct Notification;
} // namespace platform

class KorvantaAppDelegate : public platform::ApplicationDelegate,
                            public platform::Responder,
                            public platform::MenuDelegate,
                            public StartupHooks
{
public:
    KorvantaAppDelegate();
    ~KorvantaAppDelegate() override;
    KorvantaAppDelegate(const KorvantaAppDelegate&) = delete;
    KorvantaAppDelegate& operator=(const KorvantaAppDelegate&) = delete;

    void applicationWillFinishLaunching(platform::Application& application) override;
    // Schedules the finishing step for the next turn of the run loop.
    void applicationDidFinishLaunching(platform::Application& application) override;
    // Opens the kept files, then the later stages in their order; then the launch-finished action.
    void finalizeApplicationLaunching();
    // No untitled document when "displayWelcomeOnStartup" is set.
    bool applicationShouldOpenUntitledFile(platform::Application& application) override;
    bool applicationOpenUntitledFile(platform::Application& application) override;
    // During launch only a model file (not a package) is taken, to be opened by the finishing step.
    bool applicationOpenFile(platform::Application& application, const std::string& path) override;
    // Model files and packages, as ModelFileCheck knows them by name. During launch a path of another
    // kind refuses the whole list (failure reply); after launch such paths are skipped and the reply
    // is success.
    void applicationOpenFiles(platform::Application& application,
                              const std::vector<std::string>& paths) override;
    void applicationWillTerminate(platform::Application& application) override;
    // Ending unasked (a termination signal, the display gone): each edited document's unsaved changes
    // go to its autosave, which the document keeps for the next start.
    void applicationWillTerminateWithoutAsking(platform::Application& application) override;

    void openFileWithPath(const std::string& path);

    void windowDidBecomeMain(const platform::Notification& notification);
    void windowDidResignMain(const platform::Notification& notification);
    // A palette of a model window (the notification's object) has loaded: the panels look at that
    // window's document again.
    void qelmarPaletteDidLoad(const platform::Notification& notification);
    // The session is ending (log out, power off): nothing to do, termination follows as usual.
    void terminateServer(const platform::Notification& notification);
    // A model view asks the panels to refresh: its document's window-or-selection notification.
    void viewRefreshNotification(ISketchView* pView);
    // Of several requests of one name before the queue is served, only the last is posted.
    void coalesceNotificationNamed(const std::string& name, KorvantaDocument* pDocument);

    bool isViewer() const { return true; }
    bool isRUVOLoggedIn() const { return isRUVOLoggedIn_; }
    void setIsRUVOLoggedIn(bool bLoggedIn) { isRUVOLoggedIn_ = bLoggedIn; }
    bool appDidFinalize() const { return appDidFinalize_; }
    bool wantsOpenDocuments() const { return wantsOpenDocuments_; }
    const std::vector<std::string>& filenamesToOpen() const { return filenamesToOpen_; }

    // The later start-up stages of the finishing step, in their order: "colorPanel", "colorLists",
    // "supportFiles", "toolPalette", "inspectors", "exporters", "plugins", "soundPlayer". Each runs the
    // hook set for it (later work sets them; none is set yet).
    static const std::vector<std::string>& startupStages();
    void setStartupHook(const std::string& stage, std::function<void()> hook) override;
    // Runs after the finishing step (the program: report and end headless, or end when nothing opened).
    void setLaunchFinishedAction(std::function<void()> action) { m_launchFinished = std::move(action); }

    // ---- the application-wide menu items (app/shell/appdelegatemenus.cpp)
    // The actions by selector; a menu item is the sender of each, unless said otherwise.
    const platform::ActionTable* actionTable() const override;
    // A panel's check mark, a command's state; with no model window only items of tag 0 are enabled.
    bool validateMenuItem(platform::MenuItem& item) override;
    // Empties the menu; the menus built for it last time are released.
    void menuNeedsUpdate(platform::Menu& menu) override;
    // The command of the sender's tag; a matrix's selected cell's tag when it has one.
    void invokeCommand(const platform::MenuItem* sender);
    void invokeCommand(const platform::View* sender);
    static int commandIdOfSender(const platform::View* sender);
    void showToolPalette(void* sender);
    void toggleInspectors(void* sender);
    void resetWorkspace(void* sender);
    void showDisplaySettingsPanel(void* sender);
    void showFogSettingsPanel(void* sender);
    void showScreenImagesPanel(void* sender);
    void showShadowsPanel(void* sender);
    void showPagePanel(void* sender);
    void showModelPropertiesPanel(void* sender);
    void cameraRedo(void* sender);
    void showWelcomePanel(void* sender);
    void displayWelcomePanel(bool bShow) {}
    // The version, the application's name and, from the "Credits.html" resource, the credits with
    // their links.
    platform::AboutPanelOptions aboutBoxOptions() const;
    void showAboutBox(void* sender);
    void contactUs(void* sender);
    void showOnlineHelpCenter(void* sender);
    void helpKorvantaWebSite(void* sender);
    void getExporters(void* sender);
    // Opens the URL the application data file gives the key; nothing for none.
    // Opens the page of the user guide the application data file names under the key (a path in the
    // resources) through the desktop's URL opener. A page missing from the
    // install, or no program to open it, is said in an alert that shows the page's path.
    static void openHelpPage(const char* key);
    // The user default "Korvanta/Test", counted up.
    void doTest(void* sender);
    platform::String ruvoLoginTooltip() const;
    platform::String instructorTooltip() const { return platform::String(); }
    // Moves the old colour lists out of "~/Library/colors/" into "OldColors", once.
    static void removeOldColorFiles();
    // The main menu this delegate installed at launch; null before.
    const std::shared_ptr<platform::Menu>& installedMainMenu() const { return m_mainMenu; }

private:
    std::shared_ptr<platform::Menu> m_mainMenu;
    bool wantsOpenDocuments_ = false;
    bool appDidFinalize_ = false;
    bool isRUVOLoggedIn_ = false;
    bool m_bRenderEngineStarted = false;
    std::vector<std::string> filenamesToOpen_;
    std::map<std::string, std::function<void()>> m_hooks;
    std::function<void()> m_launchFinished;
};
