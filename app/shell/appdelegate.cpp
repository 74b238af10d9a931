/*
 * Takes the application from launch to termination and tells the panels which model document is in
 * front. A list of files that arrives before the finishing step is kept in filenamesToOpen_ and
 * opened there; once appDidFinalize_ is true, such a list opens at once. Window changes go through
 * coalesceNotificationNamed, so the panels hear one result when the run loop is idle. Engine start
 * and shutdown are paired by m_bRenderEngineStarted, and documents give up their engine objects
 * before the shutdown.
 */
#include "app/shell/appdelegate.h"

#include <algorithm>
#include <cstdlib>

#include "app/actions/applicationnotifications.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/documentglue.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/modelfilecheck.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/debugmenuloader.h"
#include "app/shell/mainmenu.h"
#include "model/undo/undomanager.h"
#include "platform/application/workspace.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "render/renderengine.h"

namespace
{

// Open-file events take model files and packages.
bool IsModelFile(const std::string& path)
{
    // Asks opens() and not kind(), so a package passes here although applicationOpenFile turns it
    // away.
    return ModelFileCheck::ofName(path).opens();
}

} // namespace

KorvantaAppDelegate::KorvantaAppDelegate()
{
    // All three observers are registered under this, so a single removeObserver(this) drops them
    // together. The lambdas hold a bare pointer to the delegate and must not outlive it.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification& n) { windowDidBecomeMain(n); },
        notification::kWindowDidBecomeMain);
    center.addObserver(
        this, [this](const platform::Notification& n) { windowDidResignMain(n); },
        notification::kWindowDidResignMain);
    center.addObserver(
        this, [this](const platform::Notification& n) { terminateServer(n); },
        platform::notification::kWorkspaceWillPowerOff);
}

// The main menu is taken down only while it is still the one kept in m_mainMenu; a menu installed
// since then by other code stays.
KorvantaAppDelegate::~KorvantaAppDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Its items send to this delegate.
    if (m_mainMenu != nullptr && platform::mainMenu() == m_mainMenu)
        platform::setMainMenu(nullptr);
}

const std::vector<std::string>& KorvantaAppDelegate::startupStages()
{
    // Built on the first call and kept, so the returned reference stays valid. The position in the
    // list is the running order.
    static const std::vector<std::string> stages = {"colorPanel",  "colorLists", "supportFiles",
                                                    "toolPalette", "inspectors", "exporters",
                                                    "plugins",     "shortcuts",  "soundPlayer"};
    return stages;
}

void KorvantaAppDelegate::setStartupHook(const std::string& stage, std::function<void()> hook)
{
    // A second hook for a stage replaces the first. The name must match an entry of
    // startupStages() exactly, because the finishing step looks hooks up by those names and passes
    // over others.
    m_hooks[stage] = std::move(hook);
}

void KorvantaAppDelegate::applicationWillFinishLaunching(platform::Application&)
{
    // While this is false, applicationOpenFiles keeps its paths for the finishing step.
    appDidFinalize_ = false;
    // The engine finds its own resources through QX_ROOT, whatever the environment said before.
    ::setenv("QX_ROOT", platform::Bundle::main().resourcePath().c_str(), 1);
    // The flag lets a repeated call skip the start, and tells applicationWillTerminate whether
    // there is an engine to shut down.
    if (!m_bRenderEngineStarted)
    {
        korvanta::graphics::RenderEngine::Initialize();
        m_bRenderEngineStarted = true;
    }
    // Before this run's first model opens a log of its own.
    CUndoManager::RemoveLogsOfEndedRuns();
    // The controller exists before the first open-file request.
    KorvantaDocumentController::shared();
    // The main menu; this delegate takes what no window takes, and "Debug" shows when asked for.
    platform::setApplicationResponder(this);
    // New, Open... and Save without a model window in front go on to the document controller; a
    // Save that cannot write in place, also the close sheet's, runs the Save As panel.
    KorvantaDocumentController& documents = KorvantaDocumentController::shared();
    setNextResponder(&documents);
    // The lambda captures nothing, so the controller may keep it longer than this delegate lives.
    documents.setSaveAsAction([](KorvantaDocument& document) { document.runSaveAsPanel(); });
    m_mainMenu = InstallMainMenu(this);
    // The call is a toggle, so it is made only when the menu is not displayed yet; otherwise it
    // would hide it.
    if (platform::UserDefaults::standard().boolForKey("ShowDebugMenu") &&
        !DebugMenuLoader::isSharedMenuDisplayed())
        DebugMenuLoader::sharedLoader().toggleDebugMenu();
}

void KorvantaAppDelegate::applicationDidFinishLaunching(platform::Application&)
{
    // The task captures this, so the delegate must still exist when the run loop gets to it.
    platform::RunLoop::main().performAfterDelay(0.0, [this] { finalizeApplicationLaunching(); });
}

void KorvantaAppDelegate::finalizeApplicationLaunching()
{
    if (wantsOpenDocuments_)
    {
        // The loop runs over a copy, so a change to filenamesToOpen_ while a document opens cannot
        // invalidate it.
        const std::vector<std::string> files = filenamesToOpen_;
        for (const std::string& path : files)
            openFileWithPath(path);
    }
    filenamesToOpen_.clear();
    // A stage with no hook, or with an empty one, is passed over. With a hook for "plugins" alone,
    // the other eight stages do nothing.
    for (const std::string& stage : startupStages())
    {
        auto found = m_hooks.find(stage);
        if (found != m_hooks.end() && found->second)
            found->second();
    }
    // Set before the launch-finished action, so that the action already sees launch as complete.
    appDidFinalize_ = true;
    if (m_launchFinished)
        m_launchFinished();
}

bool KorvantaAppDelegate::applicationShouldOpenUntitledFile(platform::Application&)
{
    return !platform::UserDefaults::standard().boolForKey("displayWelcomeOnStartup");
}

bool KorvantaAppDelegate::applicationOpenUntitledFile(platform::Application&)
{
    // The result is true only when the controller hands back a document.
    return KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true) != nullptr;
}

bool KorvantaAppDelegate::applicationOpenFile(platform::Application&, const std::string& path)
{
    if (ModelFileCheck::ofName(path).kind() != ModelFileKind::Model)
    {
        wantsOpenDocuments_ = false;
        return false;
    }
    wantsOpenDocuments_ = true;
    filenamesToOpen_ = {path};
    return true;
}

void KorvantaAppDelegate::applicationOpenFiles(platform::Application& application,
                                               const std::vector<std::string>& paths)
{
    // After launch the list is filtered path by path, and the success reply does not depend on
    // whether each document could be opened.
    if (appDidFinalize_)
    {
        for (const std::string& path : paths)
            if (IsModelFile(path))
                openFileWithPath(path);
        application.replyToOpenOrPrint(platform::kApplicationReplySuccess);
        return;
    }
    // One path of another kind among three refuses all three and also drops a list kept earlier.
    // An empty list passes, as all_of is true for it.
    if (!std::all_of(paths.begin(), paths.end(), IsModelFile))
    {
        application.replyToOpenOrPrint(platform::kApplicationReplyFailure);
        wantsOpenDocuments_ = false;
        filenamesToOpen_.clear();
        return;
    }
    wantsOpenDocuments_ = true;
    filenamesToOpen_ = paths;
    application.replyToOpenOrPrint(platform::kApplicationReplySuccess);
}

void KorvantaAppDelegate::openFileWithPath(const std::string& path)
{
    // A picture made without a display draws on a view of its own: its file opens without a window.
    KorvantaDocumentController& controller = KorvantaDocumentController::shared();
    controller.openDocumentWithContentsOfFile(path, controller.runContext().opensWindows());
}

void KorvantaAppDelegate::applicationWillTerminate(platform::Application&)
{
    // Done first, so that windows closing from here on no longer reach the window handlers and
    // queue notifications.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_bRenderEngineStarted)
    {
        // Windows still open close after this; their engine objects must go before the engine does.
        for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
            if (KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument))
                pController->releaseRenderResources();
        korvanta::graphics::RenderEngine::Shutdown();
        // Cleared so that a second call does not shut the engine down twice.
        m_bRenderEngineStarted = false;
    }
    ApplicationWillTerminate();
}

void KorvantaAppDelegate::coalesceNotificationNamed(const std::string& name, KorvantaDocument* pDocument)
{
    platform::Notification notification;
    notification.name = name;
    notification.object = pDocument;
    auto& queue = platform::NotificationQueue::defaultQueue();
    // Matching is by name alone, whatever the document. If window A resigns and window B becomes
    // main before the queue is idle, the null queued for A is removed and the panels get B's
    // document only.
    queue.dequeueNotificationsMatching(notification, platform::kNotificationCoalescingOnName);
    queue.enqueueNotification(notification, platform::PostingStyle::PostWhenIdle,
                              platform::kNotificationCoalescingOnName);
}

void KorvantaAppDelegate::windowDidBecomeMain(const platform::Notification& notification)
{
    const KorvantaWindow* pWindow = KorvantaWindow::fromObject(notification.object);
    // Windows that are not model windows are ignored, so bringing a panel to the front leaves the
    // announced document as it is.
    if (pWindow == nullptr)
        return;
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().documentForWindow(pWindow);
    coalesceNotificationNamed(notification::kModelWindowOrSelectionChanged, pDocument);
    coalesceNotificationNamed(notification::kModelWindowChanged, pDocument);
}

void KorvantaAppDelegate::windowDidResignMain(const platform::Notification& notification)
{
    if (KorvantaWindow::fromObject(notification.object) == nullptr)
        return;
    // Null says that no model document is in front. A model window that becomes main before the
    // queue is idle replaces it with its own document.
    coalesceNotificationNamed(notification::kModelWindowOrSelectionChanged, nullptr);
    coalesceNotificationNamed(notification::kModelWindowChanged, nullptr);
}

void KorvantaAppDelegate::qelmarPaletteDidLoad(const platform::Notification& notification)
{
    const KorvantaWindow* pWindow = KorvantaWindow::fromObject(notification.object);
    if (pWindow == nullptr)
        return;
    // The window in front has not changed, so kModelWindowChanged is not sent.
    coalesceNotificationNamed(notification::kModelWindowOrSelectionChanged,
                              KorvantaDocumentController::shared().documentForWindow(pWindow));
}

void KorvantaAppDelegate::terminateServer(const platform::Notification&) {}

void KorvantaAppDelegate::applicationWillTerminateWithoutAsking(platform::Application&)
{
    // An edited document whose GetDoc() is null has nothing to autosave and is passed over.
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (pDocument->isDocumentEdited() && pDocument->GetDoc() != nullptr)
            pDocument->GetDoc()->AutoSaveBeforeEnding();
}

void KorvantaAppDelegate::viewRefreshNotification(ISketchView* pView)
{
    KorvantaController* pController = KorvantaController::controllerForView(pView);
    // A view without a controller, or a controller without a document, sends nothing; queueing
    // null here would tell the panels that no document is in front.
    if (pController == nullptr || pController->korvantaDocument() == nullptr)
        return;
    coalesceNotificationNamed(notification::kModelWindowOrSelectionChanged, pController->korvantaDocument());
}
