#include "platform/application/application.h"

#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/views/platformselectors.h"
#include "platform/views/window.h"

namespace platform
{

void ApplicationDelegate::applicationOpenFiles(Application& application,
                                               const std::vector<std::string>& paths)
{
    bool bAll = true;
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
    m_bLaunched = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillFinishLaunching(*this);
    if (!filesToOpen.empty())
        openFiles(filesToOpen);
    activate();
    if (m_pDelegate != nullptr)
    {
        m_pDelegate->applicationDidFinishLaunching(*this);
        if (filesToOpen.empty() && m_pDelegate->applicationShouldOpenUntitledFile(*this))
            m_pDelegate->applicationOpenUntitledFile(*this);
    }
}

void Application::openFiles(const std::vector<std::string>& paths)
{
    if (m_pDelegate == nullptr)
    {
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
    if (m_bTerminated)
        return;
    m_bRunning = true;
    RunLoop::main().run();
    m_bRunning = false;
}

void Application::terminate()
{
    if (m_bTerminated)
        return;
    m_bTerminated = true;
    if (m_pDelegate != nullptr)
        m_pDelegate->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().postNotificationName(notification::kApplicationWillTerminate, this);
    // Values held for later (a window's frame after a drag) are not lost with the process.
    UserDefaults::standard().flush();
    RunLoop::main().stop();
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

const ActionTable* Application::actionTable() const
{
    static const ActionTable table = {
        {selector::kArrangeInFront, Action<&Application::arrangeInFront>},
    };
    return &table;
}

bool Application::validateMenuItem(MenuItem& item)
{
    return !Window::orderedWindows().empty();
}

void Application::reset()
{
    *this = Application();
}

} // namespace platform
