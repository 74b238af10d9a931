/*
 * Delivers notifications to registered handlers, either at once through the center or later
 * through a queue that waits for the run loop to be idle. A queued notification is held under a
 * serial, and its idle callback uses that serial to find it, take it out and hand it to the
 * center, which calls the matching handlers synchronously. Both classes look entries up by serial
 * because handlers may change the lists while a delivery is under way.
 */
#include "platform/base/notifications.h"

#include <algorithm>

namespace platform
{

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, Handler handler, const std::string& name,
                                     const void* object)
{
    // Serials grow and entries are appended, so the vector stays in serial order; postNotification
    // relies on this to call handlers in order of registration.
    m_registrations.push_back({m_nextSerial++, observer, name, object, std::move(handler), false});
}

void NotificationCenter::removeObserver(const void* observer)
{
    for (Registration& registration : m_registrations)
    {
        if (registration.observer == observer)
            registration.bRemoved = true;
    }
    sweep();
}

// An empty name or null object matches any registration of this observer. A registration made for
// any object (null) is not removed by a call that names a specific object.
void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object)
{
    for (Registration& registration : m_registrations)
    {
        if (registration.observer == observer && (name.empty() || registration.name == name) &&
            (object == nullptr || registration.object == object))
            registration.bRemoved = true;
    }
    sweep();
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Registrations may come and go from inside a handler: walk by serial, not by position, and
    // copy each handler before calling it, since the vector may grow under the call.
    const std::uint64_t lastSerial = m_nextSerial;
    // Counts nested posts, so that only the outermost one lets sweep erase.
    ++m_deliveryDepth;
    std::uint64_t serial = 0;
    for (;;)
    {
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                               [&](const Registration& r)
                               {
                                   // With m_nextSerial at 5 on entry, only serials below 5 are
                                   // called, so a handler registered during the post waits for the
                                   // next one. One removed during the post is skipped if its turn
                                   // has not come. Serial 0 would never match.
                                   return r.serial > serial && r.serial < lastSerial && !r.bRemoved &&
                                          (r.name.empty() || r.name == notification.name) &&
                                          (r.object == nullptr || r.object == notification.object);
                               });
        if (it == m_registrations.end())
            break;
        serial = it->serial;
        Handler handler = it->handler;
        handler(notification);
    }
    --m_deliveryDepth;
    sweep();
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object,
                                              std::map<std::string, std::any> userInfo)
{
    postNotification(Notification{name, object, std::move(userInfo)});
}

int NotificationCenter::observerCount() const
{
    // Entries marked during a delivery may still be in the vector, so they are left out.
    return static_cast<int>(std::count_if(m_registrations.begin(), m_registrations.end(),
                                          [](const Registration& r) { return !r.bRemoved; }));
}

void NotificationCenter::sweep()
{
    if (m_deliveryDepth > 0)
        return;
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [](const Registration& r) { return r.bRemoved; }),
                          m_registrations.end());
}

// ---- NotificationQueue

NotificationQueue& NotificationQueue::defaultQueue()
{
    // The center is constructed before the queue that refers to it, and so is destroyed after it.
    static NotificationQueue queue(NotificationCenter::defaultCenter(), RunLoop::main());
    return queue;
}

NotificationQueue::NotificationQueue(NotificationCenter& center, RunLoop& runLoop)
    : m_center(center), m_runLoop(runLoop)
{
}

NotificationQueue::~NotificationQueue()
{
    reset();
}

// Every bit set in the mask must agree; with neither bit set nothing matches, so nothing
// coalesces.
bool NotificationQueue::matches(const Notification& a, const Notification& b, unsigned coalesceMask)
{
    if ((coalesceMask & (kNotificationCoalescingOnName | kNotificationCoalescingOnSender)) == 0)
        return false;
    if ((coalesceMask & kNotificationCoalescingOnName) != 0 && a.name != b.name)
        return false;
    if ((coalesceMask & kNotificationCoalescingOnSender) != 0 && a.object != b.object)
        return false;
    return true;
}

void NotificationQueue::enqueueNotification(const Notification& notification, PostingStyle style,
                                            unsigned coalesceMask, unsigned modes)
{
    if (style == PostingStyle::PostNow)
    {
        // An immediate post replaces the matching ones still waiting, which would otherwise be
        // delivered again later.
        dequeueNotificationsMatching(notification, coalesceMask);
        m_center.postNotification(notification);
        return;
    }
    forgetLost();
    for (const Waiting& waiting : m_waiting)
    {
        // The earlier notification wins: it keeps its place and userInfo, and the new one is
        // dropped.
        if (matches(waiting.notification, notification, coalesceMask))
            return;
    }
    const std::uint64_t serial = m_nextSerial++;
    // The callback captures the serial, not a reference, because m_waiting may reallocate or
    // shrink before it runs.
    const RunLoop::Id request =
        m_runLoop.performWhenIdle([this, serial] { post(serial); }, modes, keyOf(serial));
    m_waiting.push_back({serial, notification, request});
}

void NotificationQueue::dequeueNotificationsMatching(const Notification& notification, unsigned coalesceMask)
{
    auto it = m_waiting.begin();
    while (it != m_waiting.end())
    {
        if (matches(it->notification, notification, coalesceMask))
        {
            m_runLoop.cancelIdle(it->request);
            it = m_waiting.erase(it);
        }
        else
            ++it;
    }
}

std::string NotificationQueue::keyOf(std::uint64_t serial) const
{
    // The queue's address keeps queues on the same run loop apart; the serial separates requests
    // within one queue.
    return "platform.NotificationQueue." + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "." +
           std::to_string(serial);
}

void NotificationQueue::forgetLost()
{
    // A run loop that was emptied took the idle posts with it; what they would have posted must not
    // swallow later notifications. A request of the same key is refused while the original waits.
    auto it = m_waiting.begin();
    while (it != m_waiting.end())
    {
        const RunLoop::Id probe = m_runLoop.performWhenIdle([] {}, kCommonRunLoopModes, keyOf(it->serial));
        // Getting the original id back means the request still waits. A different id means it was
        // lost, so the probe just added is cancelled and the entry dropped.
        if (probe == it->request)
        {
            ++it;
            continue;
        }
        m_runLoop.cancelIdle(probe);
        it = m_waiting.erase(it);
    }
}

int NotificationQueue::count()
{
    forgetLost();
    return static_cast<int>(m_waiting.size());
}

// The destructor needs this too: the idle callbacks hold a pointer to this queue.
void NotificationQueue::reset()
{
    for (const Waiting& waiting : m_waiting)
        m_runLoop.cancelIdle(waiting.request);
    m_waiting.clear();
}

void NotificationQueue::post(std::uint64_t serial)
{
    auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                           [serial](const Waiting& waiting) { return waiting.serial == serial; });
    if (it == m_waiting.end())
        return;
    // Out of the queue before it is posted, so a handler that enqueues the same name queues it anew.
    const Notification notification = std::move(it->notification);
    m_waiting.erase(it);
    m_center.postNotification(notification);
}

} // namespace platform
