// The bridge that lets window-side objects observe the application's named notifications: each
// registration is a proxy observer of the application's centre that sends the object a selector
// with the notification's data pointer.
#pragma once

#include <string>
#include <vector>

class CObserverProxy;

namespace platform
{
class Responder;
}

class KVRNotificationCenter
{
public:
    // The shared centre, made on first use and never released.
    static KVRNotificationCenter* defaultCenter();

    KVRNotificationCenter();
    // Proxies still registered are reported ("Some observers were not removed!") and destroyed.
    ~KVRNotificationCenter();
    KVRNotificationCenter(const KVRNotificationCenter&) = delete;
    KVRNotificationCenter& operator=(const KVRNotificationCenter&) = delete;

    // No duplicate check: the same registration made twice performs the selector twice.
    void addObserver(platform::Responder* observer, const std::string& selector, const char* name);
    // Every proxy of the observer, or those of the observer for one name; others keep their order.
    void removeObserver(platform::Responder* observer);
    void removeObserver(platform::Responder* observer, const char* name);

    int observerCount() const { return static_cast<int>(m_observers.size()); }

private:
    template <class Match> void removeMatching(Match match);

    std::vector<CObserverProxy*> m_observers; // owned
};

// A named notification with an untyped data pointer (not owned).
class KVRNotification
{
public:
    KVRNotification(const std::string& name, void* data) : m_name(name), m_data(data) {}
    static KVRNotification notificationWithName(const std::string& name, void* data)
    {
        return KVRNotification(name, data);
    }

    const std::string& name() const { return m_name; }
    void* data() const { return m_data; }

private:
    std::string m_name;
    void* m_data;
};
