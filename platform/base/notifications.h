// The application's notification centre and its queue: named notifications from a sender, with
// user information, delivered to the observers of the name (or of every name) and of the sender (or
// of every sender). The queue posts later, when the run loop is idle, and folds a notification into
// one already waiting by name and/or sender.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/runloop.h"

namespace platform
{

struct Notification
{
    std::string name;
    const void* object = nullptr; // the sender; not owned
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // The observer only identifies the registration for removal. An empty name observes every name,
    // a null object every sender. A registration made twice is called twice.
    void addObserver(const void* observer, Handler handler, const std::string& name,
                     const void* object = nullptr);
    // Every registration of the observer; then those of one name (empty: any) and sender (null: any).
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);

    // Calls the matching observers in registration order before returning. An observer removed
    // during the delivery is not called after its removal; one added is called from the next post on.
    void postNotification(const Notification& notification);
    void postNotificationName(const std::string& name, const void* object = nullptr,
                              std::map<std::string, std::any> userInfo = {});

    int observerCount() const;

private:
    struct Registration
    {
        std::uint64_t serial;
        const void* observer;
        std::string name;
        const void* object;
        Handler handler;
        bool bRemoved;
    };
    void sweep();

    std::vector<Registration> m_registrations;
    std::uint64_t m_nextSerial = 1;
    int m_deliveryDepth = 0;
};

enum class PostingStyle
{
    PostWhenIdle, // when the run loop has nothing else to do
    PostNow,      // at once, after folding away the waiting notifications it matches
};

enum NotificationCoalescing : unsigned
{
    kNotificationNoCoalescing = 0,
    kNotificationCoalescingOnName = 1,
    kNotificationCoalescingOnSender = 2,
};

class NotificationQueue
{
public:
    // The queue of the main run loop, posting to the default centre.
    static NotificationQueue& defaultQueue();

    NotificationQueue(NotificationCenter& center, RunLoop& runLoop);
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // With a coalescing mask, a notification that matches one already waiting (equal name and/or
    // sender, as the mask says) is dropped and the waiting one keeps its place; posted now, it
    // takes the waiting ones it matches out of the queue. Idle posts run in the given run-loop modes.
    void enqueueNotification(const Notification& notification, PostingStyle style,
                             unsigned coalesceMask = kNotificationCoalescingOnName |
                                                     kNotificationCoalescingOnSender,
                             unsigned modes = kDefaultRunLoopMode);
    // Takes the waiting notifications that match out of the queue.
    void dequeueNotificationsMatching(const Notification& notification, unsigned coalesceMask);
    int count();
    // Forgets every waiting notification (tests start from an empty queue and run loop).
    void reset();

private:
    struct Waiting
    {
        std::uint64_t serial;
        Notification notification;
        RunLoop::Id request;
    };
    static bool matches(const Notification& a, const Notification& b, unsigned coalesceMask);
    void post(std::uint64_t serial);
    std::string keyOf(std::uint64_t serial) const;
    void forgetLost();

    NotificationCenter& m_center;
    RunLoop& m_runLoop;
    std::vector<Waiting> m_waiting;
    std::uint64_t m_nextSerial = 1;
};

} // namespace platform
