// The process-wide, synchronous broadcaster of named notifications.
#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

// Receiver of named notifications. `name` is the poster's own pointer, `data` its untyped payload.
class IObserver
{
public:
    virtual ~IObserver() = default;
    virtual void OnNotify(const char* name, void* data) = 0;
};

class CNotificationCenter
{
public:
    // The one centre of the process, built on first use.
    static CNotificationCenter* GetInstance();

    CNotificationCenter();
    virtual ~CNotificationCenter();
    CNotificationCenter(const CNotificationCenter&) = delete;
    CNotificationCenter& operator=(const CNotificationCenter&) = delete;

    // Appends the observer to the list of the name; duplicates and null are accepted.
    void AddObserver(const char* name, IObserver* pObserver);
    // Removes every occurrence from the list of one name, at once.
    void RemoveObserver(const char* name, IObserver* pObserver);
    // Removes the observer from every name and both exception sets; while a delivery runs the removal
    // waits for its end, and the observer is not called again meanwhile.
    void RemoveObserver(IObserver* pObserver);

    // Calls every enabled observer of the name, in registration order, before returning.
    void PostNotification(const char* name, void* data);

    void EnableAll();
    void DisableAll();
    // Exceptions to the switch: one observer on while broadcasting is off, or off while it is on.
    void EnableObserver(IObserver* pObserver);
    void DisableObserver(IObserver* pObserver);
    bool IsObserverEnabled(IObserver* pObserver) const;
    // False for null and for an observer whose removal is pending.
    bool IsObserverActive(IObserver* pObserver) const;

    bool m_bEnabled;

private:
    // An entry stays in its list while a delivery may stand on it; a removed one is only marked.
    struct Entry
    {
        IObserver* pObserver;
        bool bRemoved;
    };
    using EntryList = std::list<Entry>;

    void RemoveFromList(const std::string& name, EntryList& list, IObserver* pObserver);
    void Sweep();

    // Transparent comparison: posting looks a name up without building a string.
    std::map<std::string, EntryList, std::less<>> m_observers;
    bool m_bDelivering;
    int m_nDeliveryDepth;
    bool m_bSweepNeeded;
    std::set<IObserver*> m_pendingRemovals;
    std::set<IObserver*> m_enabledObservers;
    std::set<IObserver*> m_disabledObservers;
};

// Turns broadcasting off for the life of the guard, when it was on.
class CNotificationSuspender
{
public:
    CNotificationSuspender();
    ~CNotificationSuspender();
    CNotificationSuspender(const CNotificationSuspender&) = delete;
    CNotificationSuspender& operator=(const CNotificationSuspender&) = delete;

private:
    bool m_bWasEnabled;
};
