/*
 * Keeps a list of heap-allocated proxies, one per addObserver call, and ends a registration by
 * deleting its proxy. Registering with the application's centre and leaving it happen in the
 * proxy's constructor and destructor, so deliveries do not pass through this list. The two
 * removeObserver overloads share removeMatching and differ in the test they hand it.
 */
#include "view/document/kvrnotificationcenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "view/document/observerproxy.h"

KVRNotificationCenter* KVRNotificationCenter::defaultCenter()
{
    static KVRNotificationCenter* s_pCenter = new KVRNotificationCenter;
    return s_pCenter;
}

KVRNotificationCenter::KVRNotificationCenter()
{
    m_observers.reserve(32);
}

KVRNotificationCenter::~KVRNotificationCenter()
{
    if (!m_observers.empty())
    {
        std::printf("Some observers were not removed!\n");
        std::fflush(stdout);
    }
    for (CObserverProxy* pProxy : m_observers)
        delete pProxy;
}

void KVRNotificationCenter::addObserver(platform::Responder* observer, const std::string& selector,
                                        const char* name)
{
    m_observers.push_back(new CObserverProxy(observer, selector, name));
}

template <class Match> void KVRNotificationCenter::removeMatching(Match match)
{
    // Out of the list first: a proxy's destructor may reach back into this centre through a
    // notification handler.
    std::vector<CObserverProxy*> removed;
    // With proxies A, B, C and a match on B the order becomes A, C, B, and keep points at B.
    auto keep = std::stable_partition(m_observers.begin(), m_observers.end(),
                                      [&](CObserverProxy* pProxy) { return !match(pProxy); });
    removed.assign(keep, m_observers.end());
    m_observers.erase(keep, m_observers.end());
    for (CObserverProxy* pProxy : removed)
        delete pProxy;
}

void KVRNotificationCenter::removeObserver(platform::Responder* observer)
{
    removeMatching([observer](CObserverProxy* pProxy) { return pProxy->GetTarget() == observer; });
}

void KVRNotificationCenter::removeObserver(platform::Responder* observer, const char* name)
{
    // Null matches registrations made with null or an empty name, because the proxy stores null as
    // empty text too.
    const std::string wanted = name ? name : "";
    removeMatching([&](CObserverProxy* pProxy)
                   { return pProxy->GetTarget() == observer && pProxy->GetName() == wanted; });
}
