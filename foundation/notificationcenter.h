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
    // Whether the name has a list of observers, which is what a post of it needs to do anything.
    bool HasObservers(const char* name);
    // Changes whenever a name gains or loses its list of observers.
    unsigned long long GetGeneration() const { return m_nGeneration; }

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

    using EntryMap = std::map<std::string, EntryList, std::less<>>;
    EntryMap::iterator Find(const char* name);
    // Called whenever a name's entry is added or erased.
    void ForgetLookups()
    {
        m_nLookups = 0;
        m_nNextLookup = 0;
        ++m_nGeneration;
    }

    // Transparent comparison: posting looks a name up without building a string.
    EntryMap m_observers;
    // The last names posted and what they found (possibly nothing): notifications come in long runs
    // of a few names. Forgotten whenever an entry is added or erased.
    struct Lookup
    {
        std::string name;
        EntryMap::iterator found;
    };
    static constexpr int kLookups = 4;
    Lookup m_lookups[kLookups];
    int m_nLookups = 0;
    int m_nNextLookup = 0;
    unsigned long long m_nGeneration = 1;
    bool m_bDelivering;
    int m_nDeliveryDepth;
    bool m_bSweepNeeded;
    std::set<IObserver*> m_pendingRemovals;
    std::set<IObserver*> m_enabledObservers;
    std::set<IObserver*> m_disabledObservers;
};

// A name posted so often (a model's every change) that asking the centre each time would cost more
// than the post: it remembers, per thread, whether the name has observers until they change. A post
// of a name without observers does nothing, so skipping it is the same as making it.
class CFrequentNotification
{
public:
    explicit constexpr CFrequentNotification(const char* name) : m_name(name) {}

    void Post(void* data)
    {
        CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
        if (m_nGeneration != pCenter->GetGeneration())
        {
            m_bObserved = pCenter->HasObservers(m_name);
            m_nGeneration = pCenter->GetGeneration();
        }
        if (m_bObserved)
            pCenter->PostNotification(m_name, data);
    }

private:
    const char* m_name;
    unsigned long long m_nGeneration = 0;
    bool m_bObserved = false;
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
