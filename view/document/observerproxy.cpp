#include "view/document/observerproxy.h"

#include "platform/views/responder.h"

CObserverProxy::CObserverProxy(platform::Responder* target, const std::string& selector, const char* name)
    : m_target(target), m_selector(selector), m_name(name ? name : "")
{
    CNotificationCenter::GetInstance()->AddObserver(m_name.c_str(), this);
}

CObserverProxy::~CObserverProxy()
{
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
}

void CObserverProxy::OnNotify(const char*, void* data)
{
    // A target without the selector is not an error on this side: nothing happens.
    if (m_target != nullptr)
        m_target->performSelector(m_selector, data);
}
