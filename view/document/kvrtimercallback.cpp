#include "view/document/kvrtimercallback.h"

#include <algorithm>
#include <vector>

#include "platform/base/runloop.h"

namespace
{

// Not owning, in registration order; a callback is appended at every start.
std::vector<CKvrTimerCallback*>& Registry()
{
    static std::vector<CKvrTimerCallback*> registry;
    return registry;
}

uint32_t s_lastTimerId = 0;

void Unregister(CKvrTimerCallback* pCallback)
{
    std::vector<CKvrTimerCallback*>& registry = Registry();
    auto it = std::find(registry.begin(), registry.end(), pCallback);
    if (it != registry.end())
        registry.erase(it);
}

} // namespace

CKvrTimerCallback::CKvrTimerCallback() : m_timerId(0), m_bRepeat(false), m_delay(0) {}

CKvrTimerCallback::~CKvrTimerCallback()
{
    Unregister(this);
}

void CKvrTimerCallback::SetTimer(UINT delayMilliseconds, bool bRepeat)
{
    m_delay = delayMilliseconds;
    m_bRepeat = bRepeat;
    m_timerId = StartTimerCaller(this);
    // A restart without a stop would otherwise leave the callback registered twice: a stop or the
    // destructor takes only one entry out, and the other would go on firing or dangle.
    Unregister(this);
    Registry().push_back(this);
}

void CKvrTimerCallback::KillTimer()
{
    if (m_timerId != 0)
        StopTimerCaller(m_timerId);
    Unregister(this);
    OnTimerStopped();
}

CKvrTimerCallback* FindTimerCallback(UINT timerId)
{
    if (timerId == 0)
        return nullptr;
    for (CKvrTimerCallback* pCallback : Registry())
    {
        if (pCallback->GetTimerId() == timerId)
            return pCallback;
    }
    return nullptr;
}

void KvrTimerCaller::ScheduleFire(double seconds)
{
    // The pending timer holds the caller; once it has fired without rescheduling, the caller is freed.
    std::shared_ptr<KvrTimerCaller> self = shared_from_this();
    platform::RunLoop::main().performAfterDelay(seconds, [self] { self->fire(); });
}

void KvrTimerCaller::fire()
{
    CKvrTimerCallback* pCallback = FindTimerCallback(m_nTimerId);
    if (pCallback == nullptr)
        return;
    pCallback->OnTimer();
    // OnTimer may have stopped the callback, or stopped and restarted it under a new id.
    if (FindTimerCallback(m_nTimerId) != pCallback)
        return;
    if (pCallback->IsRepeating())
        ScheduleFire(pCallback->GetDelay() / 1000.0);
    else
        pCallback->KillTimer();
}

UINT StartTimerCaller(CKvrTimerCallback* pCallback)
{
    if (pCallback == nullptr)
        return 0;
    const uint32_t timerId = ++s_lastTimerId;
    std::make_shared<KvrTimerCaller>(timerId)->ScheduleFire(pCallback->GetDelay() / 1000.0);
    return timerId;
}

void StopTimerCaller(UINT) {}
