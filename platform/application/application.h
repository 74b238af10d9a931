// The application object: the launch phases, the files the system asks to open and the reply to
// that request, the active flag and termination, over the main run loop. Its delegate decides what
// each phase does; the application only keeps the order.
//
// Launch: applicationWillFinishLaunching, then the open-file request of the command line (when it
// names files), then applicationDidFinishLaunching; when no file was asked for and the delegate
// agrees, an untitled document. Then the application runs the main run loop until terminate().
//
// Quitting ("terminate:") asks first: every edited document may keep the program running (its close
// alert's Cancel), then the delegate; only when all agree does the application terminate. A termination
// signal or a display that is gone asks nobody: the delegate keeps what it can before the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/responder.h"

namespace platform
{

class Application;
class Menu;
class Window;

// Replies to an open (or print) request.
enum ApplicationReply : int
{
    kApplicationReplySuccess = 0,
    kApplicationReplyCancel = 1,
    kApplicationReplyFailure = 2,
};

// Answers to applicationShouldTerminate.
enum ApplicationTerminateReply : int
{
    kTerminateCancel = 0,
    kTerminateNow = 1,
    // The delegate answers later through replyToApplicationShouldTerminate.
    kTerminateLater = 2,
};

// What the application tells its delegate. Every method has a default.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(Application& application) {}
    virtual void applicationDidFinishLaunching(Application& application) {}
    virtual void applicationWillBecomeActive(Application& application) {}
    virtual void applicationDidBecomeActive(Application& application) {}
    virtual void applicationDidResignActive(Application& application) {}
    // One file; answers whether it was taken.
    virtual bool applicationOpenFile(Application& application, const std::string& path) { return false; }
    // Several files: the delegate replies through replyToOpenOrPrint. The default opens each through
    // applicationOpenFile and replies success when every one was taken.
    virtual void applicationOpenFiles(Application& application, const std::vector<std::string>& paths);
    virtual bool applicationShouldOpenUntitledFile(Application& application) { return true; }
    // Answers whether an untitled document was opened.
    virtual bool applicationOpenUntitledFile(Application& application) { return false; }
    // Asked once the documents have agreed to a quit.
    virtual int applicationShouldTerminate(Application& application) { return kTerminateNow; }
    // The program is about to end without asking anyone (a termination signal, the display gone):
    // the last chance to keep the user's work where it can be found again. Heard at most once.
    virtual void applicationWillTerminateWithoutAsking(Application& application) {}
    virtual void applicationWillTerminate(Application& application) {}
};

// As a responder the application comes after the key window's chain and before the application
// responder (its delegate's) when an action looks for a receiver.
class Application : public Responder
{
public:
    static Application& shared();

    ApplicationDelegate* delegate() const { return m_pDelegate; }
    // Not owned.
    void setDelegate(ApplicationDelegate* delegate) { m_pDelegate = delegate; }

    // The launch phases in their order (the files are the command line's). Once per process; a second
    // call does nothing. The application is active afterwards.
    void finishLaunching(const std::vector<std::string>& filesToOpen);
    bool isLaunched() const { return m_bLaunched; }
    // A later open-file request (another program's, after launch): reaches the delegate the same way.
    void openFiles(const std::vector<std::string>& paths);

    // The delegate's reply to the last open request; kApplicationReplySuccess until one is given.
    void replyToOpenOrPrint(int reply);
    int openReply() const { return m_openReply; }

    bool isActive() const { return m_bActive; }
    // Becoming active tells the delegate before and after; resigning after.
    void activate();
    void deactivate();

    // Launches when not launched yet, then runs the main run loop until terminate(). While it runs,
    // SIGTERM, SIGINT and SIGHUP end it through terminateWithoutAsking.
    void run(const std::vector<std::string>& filesToOpen);
    bool isRunning() const { return m_bRunning; }
    // The delegate hears applicationWillTerminate once, then the observers of
    // notification::kApplicationWillTerminate; the run loop stops after the work in hand.
    // Ends without asking: the program's own end (a finished run, its last window gone).
    void terminate();
    bool isTerminated() const { return m_bTerminated; }
    // "terminate:", the user's Quit: each edited document is asked whether it may close (closing those
    // that may), then the delegate; a no from any of them keeps the program running. A quit already
    // waiting for answers is not asked for again.
    void terminate(void* sender);
    bool isTerminationPending() const { return m_bTerminationPending; }
    // The delegate's later answer to applicationShouldTerminate.
    void replyToApplicationShouldTerminate(bool bShouldTerminate);
    // A termination signal or a lost display: the delegate hears
    // applicationWillTerminateWithoutAsking (once), then the application terminates.
    void terminateWithoutAsking();
    // Only the delegate's last chance, for a process that must end at once where it stands.
    void willTerminateWithoutAsking();
    // From the delegate's last chance on: nobody is asked any more. The alert or panel on screen ends
    // as its Cancel would, and a later one answers so at once, unseen.
    bool isEndingWithoutAsking() const { return m_bToldWithoutAsking; }
    // The termination signal that ended the run, 0 when none did; the process ends by it once the
    // program has wound down.
    int terminationSignal() const { return m_terminationSignal; }

    // Ends a sheet from the sheet's side as Window::endSheet does from the parent's (the sheet goes off
    // screen, the completion hears the code); nothing for a window that is no sheet. Without a code:
    // kModalResponseStop.
    void endSheet(Window* sheet, int returnCode);
    void endSheet(Window* sheet);

    // "arrangeInFront:", the window menu's Bring All to Front: the shown windows come in front of other
    // programs' windows in the order they have; miniaturised and hidden ones stay as they are.
    void arrangeInFront(void* sender);
    // The window menu: after its own items it lists the document windows (titled windows that can be
    // main, shown or miniaturised), each under its title, the main one checked; the list is made anew
    // each time the menu opens. Null: no menu lists them.
    void setWindowsMenu(const std::shared_ptr<Menu>& menu);
    const std::shared_ptr<Menu>& windowsMenu() const { return m_windowsMenu; }
    // "showWindowOfItem:", an item of that list: its window (by the item's tag, the window number)
    // comes back from the task bar when miniaturised and comes to the front as the key window.
    void showWindowOfItem(void* sender);
    const ActionTable* actionTable() const override;
    bool validateMenuItem(MenuItem& item) override;

    // Back to a new process's state (tests).
    void reset();

private:
    Application() = default;

    ApplicationDelegate* m_pDelegate = nullptr;
    int m_openReply = kApplicationReplySuccess;
    bool m_bLaunched = false;
    bool m_bActive = false;
    bool m_bRunning = false;
    bool m_bTerminated = false;
    bool m_bTerminationPending = false;
    bool m_bToldWithoutAsking = false;
    int m_terminationSignal = 0;
    std::shared_ptr<Menu> m_windowsMenu;
};

} // namespace platform

using NSApplication = platform::Application;
