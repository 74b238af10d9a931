/*
 * Keeps a list of observers for each name and calls them directly from PostNotification. An
 * observer may post, add or remove while it is being called, so removals during a delivery are
 * only marked or queued, and the outermost delivery carries them out when it ends. A small cache
 * of map lookups speeds up repeated posts and must be dropped at each change of the map's names.
 * The enable switch and its two exception sets decide who is called.
 */
#include "foundation/notificationcenter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/cexception.h"

CNotificationCenter* CNotificationCenter::GetInstance()
{
    static CNotificationCenter s_center;
    return &s_center;
}

CNotificationCenter::CNotificationCenter()
    : m_bEnabled(true), m_bDelivering(false), m_nDeliveryDepth(0), m_bSweepNeeded(false)
{
}

CNotificationCenter::~CNotificationCenter() = default;

void CNotificationCenter::AddObserver(const char* name, IObserver* pObserver)
{
    // Needed even though inserting into a map keeps its iterators valid: the cache may hold a miss
    // for this name, which would go on hiding the new observer.
    ForgetLookups();
    // A std::list keeps its iterators on push_back, so adding during a delivery is allowed. An
    // observer added to the name being delivered is reached by the same loop.
    m_observers[name].push_back(Entry{pObserver, false});
}

void CNotificationCenter::RemoveFromList(const std::string& name, EntryList& list, IObserver* pObserver)
{
    if (m_nDeliveryDepth > 0)
    {
        // A delivery may stand on any entry: mark it, and drop it when the outermost delivery ends.
        for (Entry& entry : list)
        {
            if (entry.pObserver == pObserver && !entry.bRemoved)
            {
                entry.bRemoved = true;
                m_bSweepNeeded = true;
            }
        }
        // The marked entries stay in the list, so it is not empty and the callers do not erase the
        // name that a delivery is walking through.
        return;
    }
    list.remove_if([pObserver](const Entry& entry) { return entry.pObserver == pObserver; });
}

void CNotificationCenter::RemoveObserver(const char* name, IObserver* pObserver)
{
    auto it = m_observers.find(name);
    if (it == m_observers.end())
        return;
    RemoveFromList(it->first, it->second, pObserver);
    if (it->second.empty())
    {
        ForgetLookups();
        m_observers.erase(it);
    }
}

void CNotificationCenter::RemoveObserver(IObserver* pObserver)
{
    if (m_bDelivering)
    {
        // Queued instead of marked, because the exception sets have to be cleaned as well.
        // PostNotification checks this set before each call, so the observer's pointer is not used
        // again in the running delivery.
        m_pendingRemovals.insert(pObserver);
        return;
    }
    for (auto it = m_observers.begin(); it != m_observers.end();)
    {
        RemoveFromList(it->first, it->second, pObserver);
        if (it->second.empty())
        {
            ForgetLookups();
            it = m_observers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    m_enabledObservers.erase(pObserver);
    m_disabledObservers.erase(pObserver);
}

// Drops the marked entries and the names left without observers. It runs only after the outermost
// delivery, when no loop stands on an entry.
void CNotificationCenter::Sweep()
{
    m_bSweepNeeded = false;
    for (auto it = m_observers.begin(); it != m_observers.end();)
    {
        it->second.remove_if([](const Entry& entry) { return entry.bRemoved; });
        if (it->second.empty())
        {
            ForgetLookups();
            it = m_observers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Looks through the last few names before searching the map, comparing characters and not
// pointers. New results fill the slots in turn, so a fifth different name replaces the first.
// Misses are kept as end(), which makes repeated posts of unobserved names cheap too.
CNotificationCenter::EntryMap::iterator CNotificationCenter::Find(const char* name)
{
    if (name == nullptr)
        name = "";
    for (int i = 0; i < m_nLookups; ++i)
        if (std::strcmp(name, m_lookups[i].name.c_str()) == 0)
            return m_lookups[i].found;
    Lookup& slot = m_lookups[m_nNextLookup];
    m_nNextLookup = (m_nNextLookup + 1) % kLookups;
    m_nLookups = std::min(m_nLookups + 1, kLookups);
    slot.name = name;
    slot.found = m_observers.find(std::string_view(name));
    return slot.found;
}

// A name whose entries are all marked as removed still answers true until the sweep.
bool CNotificationCenter::HasObservers(const char* name)
{
    return Find(name) != m_observers.end();
}

void CNotificationCenter::PostNotification(const char* name, void* data)
{
    if (!m_bEnabled && m_enabledObservers.empty())
        return;
    if (m_observers.empty())
        return;
    auto found = Find(name);
    if (found == m_observers.end())
        return;

    // Ends the delivery also when an observer throws: the outermost delivery carries out the removals
    // requested meanwhile, so no delivery ever steps through an entry that was removed under it.
    struct DeliveryScope
    {
        CNotificationCenter& center;
        explicit DeliveryScope(CNotificationCenter& c) : center(c)
        {
            ++center.m_nDeliveryDepth;
            center.m_bDelivering = true;
        }
        ~DeliveryScope()
        {
            if (--center.m_nDeliveryDepth > 0)
                return;
            // Cleared before the queued removals run; otherwise RemoveObserver would put them back
            // in the queue instead of carrying them out.
            center.m_bDelivering = false;
            if (!center.m_pendingRemovals.empty())
            {
                std::vector<IObserver*> pending(center.m_pendingRemovals.begin(),
                                                center.m_pendingRemovals.end());
                center.m_pendingRemovals.clear();
                for (IObserver* pObserver : pending)
                    center.RemoveObserver(pObserver);
            }
            if (center.m_bSweepNeeded)
                center.Sweep();
        }
    } scope(*this);

    EntryList& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        IObserver* pObserver = it->pObserver;
        // Tested anew before each call, because an earlier observer may have removed or disabled
        // this one during the same delivery.
        if (it->bRemoved || pObserver == nullptr || m_pendingRemovals.count(pObserver) != 0 ||
            !IsObserverEnabled(pObserver))
            continue;
        pObserver->OnNotify(name, data);
    }
}

// Both switches empty the exception sets, so each mode starts without exceptions.
void CNotificationCenter::EnableAll()
{
    m_bEnabled = true;
    m_enabledObservers.clear();
    m_disabledObservers.clear();
}

void CNotificationCenter::DisableAll()
{
    m_bEnabled = false;
    m_enabledObservers.clear();
    m_disabledObservers.clear();
}

void CNotificationCenter::EnableObserver(IObserver* pObserver)
{
    KV_ASSERT(pObserver != NULL);
    if (pObserver == nullptr)
        return;
    // Enabling a single observer has an effect only while broadcasting is off, as
    // IsObserverEnabled reads this set in that mode alone. DisableObserver is the mirror case.
    KV_ASSERT(!m_bEnabled);
    KV_ASSERT(m_disabledObservers.empty());
    m_enabledObservers.insert(pObserver);
}

void CNotificationCenter::DisableObserver(IObserver* pObserver)
{
    KV_ASSERT(pObserver != NULL);
    if (pObserver == nullptr)
        return;
    KV_ASSERT(m_bEnabled);
    KV_ASSERT(m_enabledObservers.empty());
    m_disabledObservers.insert(pObserver);
}

bool CNotificationCenter::IsObserverEnabled(IObserver* pObserver) const
{
    if (m_bEnabled)
        return m_disabledObservers.count(pObserver) == 0;
    return m_enabledObservers.count(pObserver) != 0;
}

// Does not look at the lists: an observer that was never added also answers true.
bool CNotificationCenter::IsObserverActive(IObserver* pObserver) const
{
    return pObserver != nullptr && m_pendingRemovals.count(pObserver) == 0;
}

// Guards can be nested: an inner one finds broadcasting off and does nothing, so only the outer
// one turns it on again. Single-observer exceptions set before the guard do not outlive it, since
// both switches clear them.
CNotificationSuspender::CNotificationSuspender()
    : m_bWasEnabled(CNotificationCenter::GetInstance()->m_bEnabled)
{
    if (m_bWasEnabled)
        CNotificationCenter::GetInstance()->DisableAll();
}

CNotificationSuspender::~CNotificationSuspender()
{
    if (m_bWasEnabled)
        CNotificationCenter::GetInstance()->EnableAll();
}
