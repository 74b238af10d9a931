/*
 * Takes the program through launch, activation and quitting, and fills the window menu with the
 * open windows. Flags on the shared application object make launch and termination happen once,
 * and the delegate is called around each change of state. run() launches, then turns the main run
 * loop while a pipe carries termination signals into it. The user's Quit goes through the document
 * review and the delegate and may wait for answers, while a signal skips both. Either way ends in
 * terminate(), which stops the loop.
 */
#include "platform/application/application.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

#include "platform/application/document.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/platformselectors.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// The signal handler only wakes the run loop; the work runs there, where anything may be done.
int s_signalPipe[2] = {-1, -1};

// The signals that end the program as a termination request: SIGTERM (the session, kill), SIGINT
// (Ctrl+C in its terminal) and SIGHUP (its terminal closed). Each keeps the edits in the autosaves.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs in signal context, where few calls are allowed, so it does one write() of the signal number
// and nothing else. The pipe does not block: when it is full the byte is dropped, and the bytes
// already in it still wake the loop.
void onTerminationSignal(int signal)
{
    // write() may set errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
    errno = saved;
}

// The termination signals reach the run loop for as long as the application runs; the first one
// received is the one the program ends by.
class TerminationSignalWatch
{
public:
    explicit TerminationSignalWatch(std::function<void(int)> onSignal)
    {
        // The read loop below relies on O_NONBLOCK: once the pipe is drained, read() fails instead
        // of stalling the run loop. Without a pipe no handler is installed and the signals keep
        // the action they had; the descriptors stay -1, which tells the destructor that there is
        // nothing to undo.
        if (::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
        {
            // A signal the program was started to ignore (nohup, a background job) stays ignored.
            ::sigaction(kTerminationSignals[i], nullptr, &m_previous[i]);
            // SIGTERM is taken over even when it was inherited as ignored. The previous action is
            // stored before this test, so the destructor can put back all of them, the skipped
            // ones included.
            if (kTerminationSignals[i] != SIGTERM && m_previous[i].sa_handler == SIG_IGN)
                continue;
            ::sigaction(kTerminationSignals[i], &action, nullptr);
        }
        m_source = RunLoop::main().addFileDescriptor(
            s_signalPipe[0], POLLIN,
            [onSignal = std::move(onSignal)](short)
            {
                char bytes[16];
                int first = 0;
                ssize_t n = 0;
                // Drains the pipe, or the descriptor would stay readable and call this again.
                // SIGINT (2) followed by SIGTERM (15) before the loop gets here reads as 2, 15,
                // and first stays 2.
                while ((n = ::read(s_signalPipe[0], bytes, sizeof bytes)) > 0)
                    if (first == 0)
                        first = bytes[0];
                onSignal(first != 0 ? first : SIGTERM);
            });
    }
    ~TerminationSignalWatch()
    {
        if (s_signalPipe[0] < 0)
            return;
        // The handlers go before the pipe does: a signal arriving after the close would write into
        // a descriptor that is closed or already used for something else.
        for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
            ::sigaction(kTerminationSignals[i], &m_previous[i], nullptr);
        RunLoop::main().removeFileDescriptor(m_source);
        ::close(s_signalPipe[0]);
        ::close(s_signalPipe[1]);
        s_signalPipe[0] = s_signalPipe[1] = -1;
    }
    TerminationSignalWatch(const TerminationSignalWatch&) = delete;
    TerminationSignalWatch& operator=(const TerminationSignalWatch&) = delete;

private:
    struct sigaction m_previous[std::size(kTerminationSignals)] = {};
    RunLoop::Id m_source = 0;
};

} // namespace

void ApplicationDelegate::applicationOpenFiles(Application& application,
                                               const std::vector<std::string>& paths)
{
    bool bAll = true;
    // The call stands left of && so that each file is tried even after one was refused. With
    // taken, refused, taken, bAll goes true, false, false and the reply is
    // kApplicationReplyFailure.
    for (const std::string& path : paths)
        bAll = applicationOpenFile(application, path) && bAll;
    application.replyToOpenOrPrint(bAll ? kApplicationReplySuccess : kApplicationReplyFailure);
}

Application& Application::shared()
{
    static Application application;
    return application;
}

void Application::finishLaunching(const std::vector<std::string>& filesToOpen)
{
    if (m_bLaunched)
        return;
    // Set before the delegate hears anything, so that a call back into finishLaunching from one of
    // its methods returns at once.
    m_bLaunched = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillFinishLaunching(*this);
    if (!filesToOpen.empty())
        openFiles(filesToOpen);
    activate();
    if (m_pDelegate != nullptr)
    {
        m_pDelegate->applicationDidFinishLaunching(*this);
        // The test is whether files were asked for, not whether they opened: a command line whose
        // only file was refused gets no untitled document in its place.
        if (filesToOpen.empty() && m_pDelegate->applicationShouldOpenUntitledFile(*this))
            m_pDelegate->applicationOpenUntitledFile(*this);
    }
}

void Application::openFiles(const std::vector<std::string>& paths)
{
    if (m_pDelegate == nullptr)
    {
        // Nobody can take the files without a delegate, so the request is answered here; otherwise
        // openReply() would still show the previous answer.
        replyToOpenOrPrint(kApplicationReplyFailure);
        return;
    }
    m_pDelegate->applicationOpenFiles(*this, paths);
}

void Application::replyToOpenOrPrint(int reply)
{
    m_openReply = reply;
}

void Application::activate()
{
    if (m_bActive)
        return;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillBecomeActive(*this);
    // The flag changes between the two calls: isActive() is still false in
    // applicationWillBecomeActive and true in applicationDidBecomeActive. In deactivate() it is
    // already false when the delegate hears of it.
    m_bActive = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationDidBecomeActive(*this);
}

void Application::deactivate()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationDidResignActive(*this);
}

void Application::run(const std::vector<std::string>& filesToOpen)
{
    finishLaunching(filesToOpen);
    // The delegate may have terminated the application during launch. The loop must not start
    // then, as terminate() has already run and would return early on a second call.
    if (m_bTerminated)
        return;
    m_bRunning = true;
    {
        // The watch lives exactly as long as the loop turns; leaving the block restores the
        // earlier signal actions before the application counts as no longer running.
        const TerminationSignalWatch watch(
            [this](int signal)
            {
                // Keeps the first signal when another arrives during the wind-down. Calling
                // terminateWithoutAsking again does no harm, since both of its steps run only
                // once.
                if (m_terminationSignal == 0)
                    m_terminationSignal = signal;
                terminateWithoutAsking();
            });
        RunLoop::main().run();
    }
    m_bRunning = false;
}

void Application::terminate()
{
    if (m_bTerminated)
        return;
    // Set first, so that a delegate or observer calling terminate() from its callback does not
    // start it again. The defaults are flushed after both have been told, which includes what they
    // stored on hearing it, and the loop is stopped last.
    m_bTerminated = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().postNotificationName(notification::kApplicationWillTerminate, this);
    // Values held for later (a window's frame after a drag) are not lost with the process.
    UserDefaults::standard().flush();
    RunLoop::main().stop();
}

void Application::terminate(void*)
{
    if (m_bTerminated || m_bTerminationPending)
        return;
    // Set before the review starts because the answers may come during this call or many loop
    // turns later; until then a second Quit returns above.
    m_bTerminationPending = true;
    DocumentController::shared().reviewUnsavedDocuments(
        [this](bool bAllClosed)
        {
            // While an alert waited, a signal may have terminated the application, and the
            // delegate is not asked then. Clearing the flag after a refusal lets the user quit
            // again later.
            if (!bAllClosed || m_bTerminated)
            {
                m_bTerminationPending = false;
                return;
            }
            const int reply =
                m_pDelegate != nullptr ? m_pDelegate->applicationShouldTerminate(*this) : kTerminateNow;
            // On kTerminateLater the pending flag stays up, and the delegate's own call to
            // replyToApplicationShouldTerminate finishes the quit or drops it.
            if (reply != kTerminateLater)
                replyToApplicationShouldTerminate(reply == kTerminateNow);
        });
}

void Application::replyToApplicationShouldTerminate(bool bShouldTerminate)
{
    // An answer counts only while a quit waits for it, so a second or stray reply cannot end the
    // program.
    if (!m_bTerminationPending)
        return;
    m_bTerminationPending = false;
    if (bShouldTerminate)
        terminate();
}

void Application::willTerminateWithoutAsking()
{
    if (m_bToldWithoutAsking)
        return;
    // Set before the delegate is called, so that isEndingWithoutAsking() is already true while it
    // saves.
    m_bToldWithoutAsking = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillTerminateWithoutAsking(*this);
}

void Application::terminateWithoutAsking()
{
    willTerminateWithoutAsking();
    terminate();
}

void Application::endSheet(Window* sheet, int returnCode)
{
    if (sheet != nullptr && sheet->sheetParent() != nullptr)
        sheet->sheetParent()->endSheet(sheet, returnCode);
}

void Application::endSheet(Window* sheet)
{
    endSheet(sheet, kModalResponseStop);
}

void Application::arrangeInFront(void*)
{
    // Back to front, so that each one raised lands just above those behind it.
    const std::vector<Window*> ordered = Window::orderedWindows();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        (*it)->orderFront(nullptr);
}

namespace
{

bool IsListedInWindowsMenu(const Window& window)
{
    return (window.styleMask() & kTitledWindowMask) != 0 && window.canBecomeMainWindow() &&
           !window.isSheet() && (window.isVisible() || window.isMiniaturized());
}

// Makes the list anew as the menu opens: the items of the list are those that show a window.
class WindowsMenuList : public MenuDelegate
{
public:
    void menuNeedsUpdate(Menu& menu) override
    {
        // Backwards, so that a removal does not shift the indexes still to be visited. Entries are
        // known by their action: from Zoom, separator, A, B the loop takes B and A, the next one
        // the separator, and the list is then built again after Zoom.
        for (int i = menu.numberOfItems() - 1; i >= 0; --i)
            if (menu.itemAtIndex(i)->action() == selector::kShowWindowOfItem)
                menu.removeItemAtIndex(i);
        // The separator the last list left before it goes too.
        while (menu.numberOfItems() > 0 && menu.itemAtIndex(menu.numberOfItems() - 1)->isSeparatorItem())
            menu.removeItemAtIndex(menu.numberOfItems() - 1);
        // In the order the windows were made, so that an entry keeps its place as others come forward.
        std::vector<Window*> listed;
        for (Window* window : Window::windows())
            if (IsListedInWindowsMenu(*window))
                listed.push_back(window);
        if (listed.empty())
            return;
        menu.addItem(MenuItem::separatorItem());
        Window* main = Window::mainWindow();
        for (Window* window : listed)
        {
            std::shared_ptr<MenuItem> item =
                menu.addItemWithTitle(window->shownTitle(), selector::kShowWindowOfItem, String());
            // The item carries the window's number, not its pointer, because the window may be
            // gone by the time the item is chosen; showWindowOfItem looks it up again and does
            // nothing on null.
            item->setTag(window->windowNumber());
            item->setTarget(&Application::shared());
            item->setState(window == main ? kOnState : kOffState);
        }
    }
};

WindowsMenuList s_windowsMenuList;

} // namespace

void Application::setWindowsMenu(const std::shared_ptr<Menu>& menu)
{
    // Lets go of the old menu only while its delegate is still this list; one that somebody else
    // has set since is left alone.
    if (m_windowsMenu != nullptr && m_windowsMenu->delegate() == &s_windowsMenuList)
        m_windowsMenu->setDelegate(nullptr);
    m_windowsMenu = menu;
    if (m_windowsMenu != nullptr)
        m_windowsMenu->setDelegate(&s_windowsMenuList);
}

void Application::showWindowOfItem(void* sender)
{
    auto* item = static_cast<MenuItem*>(sender);
    Window* window = item != nullptr ? Window::windowWithNumber(item->tag()) : nullptr;
    if (window == nullptr)
        return;
    if (window->isMiniaturized())
        window->deminiaturize(nullptr);
    window->makeKeyAndOrderFront(nullptr);
}

const ActionTable* Application::actionTable() const
{
    static const ActionTable table = {
        {selector::kArrangeInFront, Action<&Application::arrangeInFront>},
        {selector::kShowWindowOfItem, Action<&Application::showWindowOfItem>},
    };
    return &table;
}

// A window's entry is valid as long as its window would still be listed. Any other item that
// reaches this point, such as Bring All to Front, needs at least one ordered window.
bool Application::validateMenuItem(MenuItem& item)
{
    if (item.action() == selector::kShowWindowOfItem)
    {
        const Window* window = Window::windowWithNumber(item.tag());
        return window != nullptr && IsListedInWindowsMenu(*window);
    }
    return !Window::orderedWindows().empty();
}

// Assigns over the same object, so references from shared() stay valid while the once-only flags
// and the delegate return to their initial values.
void Application::reset()
{
    *this = Application();
}

} // namespace platform
