#include "app/shell/firstpicture.h"

#include <cstring>
#include <utility>

#include "app/documents/documentcontroller.h"
#include "foundation/notificationcenter.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "view/viewnotifications.h"
#include "viewapi/isketchview.h"

namespace firstpicture
{
namespace
{

// Lives until its work has run, or until the program ends first (the work is then left undone). The
// frame's notification hands the work to the next turn (never inside the frame itself) and the latest
// time to the turn it fires on, whichever comes first; that turn ends the wait.
class Wait : public IObserver
{
public:
    static void start(std::function<void()> work)
    {
        auto* pWait = new Wait(std::move(work));
        CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
        pCenter->AddObserver(notification::kViewRefresh, pWait);
        pCenter->AddObserver(platform::notification::kApplicationWillTerminate, pWait);
        pWait->m_turn =
            platform::RunLoop::main().performAfterDelay(kLatestSeconds, [pWait] { pWait->finish(); });
    }

    ~Wait() override
    {
        // Only this wait's entries: within a delivery they are marked, and dropped once it ends.
        CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
        pCenter->RemoveObserver(notification::kViewRefresh, this);
        pCenter->RemoveObserver(platform::notification::kApplicationWillTerminate, this);
        if (m_turn != 0)
            platform::RunLoop::main().cancelTimer(m_turn);
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void OnNotify(const char* name, void* data) override
    {
        if (std::strcmp(name, platform::notification::kApplicationWillTerminate) == 0)
        {
            delete this;
            return;
        }
        auto* pView = static_cast<ISketchView*>(data);
        if (m_bHandedOver || pView == nullptr || !pView->IsFullDetail())
            return;
        m_bHandedOver = true;
        platform::RunLoop::main().cancelTimer(m_turn);
        m_turn = platform::RunLoop::main().performAfterDelay(0.0, [this] { finish(); });
    }

private:
    explicit Wait(std::function<void()> work) : m_work(std::move(work)) {}

    void finish()
    {
        m_turn = 0;
        std::function<void()> work = std::move(m_work);
        delete this;
        if (work)
            work();
    }

    std::function<void()> m_work;
    // The turn that runs the work: at the latest time, or the next one once the frame has come.
    platform::RunLoop::Id m_turn = 0;
    bool m_bHandedOver = false;
};

} // namespace

void PerformAfter(std::function<void()> work)
{
    if (KorvantaDocumentController::shared().documents().empty())
    {
        work();
        return;
    }
    Wait::start(std::move(work));
}

} // namespace firstpicture
