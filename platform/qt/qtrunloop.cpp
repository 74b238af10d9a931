#include "platform/qt/qtrunloop.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <poll.h>

#include <cmath>
#include <map>
#include <memory>

#include "platform/base/clock.h"
#include "platform/qt/qtpeers.h"

namespace platform::qt
{

namespace
{

// Under a virtual clock time moves only when a test says so: waiting would never end.
bool clockIsVirtual()
{
    return dynamic_cast<VirtualClock*>(&currentClock()) != nullptr;
}

// The notifiers of the wait in progress. A wait started inside another (a modal session begun by an
// event the outer wait delivered) switches the outer one's off: Qt takes one notifier per descriptor.
std::vector<std::unique_ptr<QSocketNotifier>>* s_currentNotifiers = nullptr;

class NestedWait
{
public:
    explicit NestedWait(std::vector<std::unique_ptr<QSocketNotifier>>* notifiers)
        : m_inner(notifiers), m_outer(s_currentNotifiers)
    {
        if (m_outer != nullptr)
            for (auto& notifier : *m_outer)
                notifier->setEnabled(false);
        s_currentNotifiers = notifiers;
    }
    ~NestedWait()
    {
        // This wait's notifiers go before the outer ones come back.
        m_inner->clear();
        s_currentNotifiers = m_outer;
        if (m_outer != nullptr)
            for (auto& notifier : *m_outer)
                notifier->setEnabled(true);
    }
    NestedWait(const NestedWait&) = delete;
    NestedWait& operator=(const NestedWait&) = delete;

private:
    std::vector<std::unique_ptr<QSocketNotifier>>* m_inner;
    std::vector<std::unique_ptr<QSocketNotifier>>* m_outer;
};

} // namespace

bool QtRunLoopWaiter::wait(double timeout, std::vector<Watch>& watches)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return false;
    for (Watch& watch : watches)
        watch.revents = 0;
    bool watched = false;
    // One notifier per descriptor and kind: Qt refuses a second one for the same pair.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    const NestedWait nested(&notifiers);
    std::map<std::pair<int, int>, bool> made;
    auto watch = [&](int fd, QSocketNotifier::Type type, short pollEvent)
    {
        if (!made.emplace(std::make_pair(fd, int(type)), true).second)
            return;
        auto notifier = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [&watches, &watched, fd, pollEvent]
                         {
                             for (Watch& w : watches)
                                 if (w.fd == fd && (w.events & pollEvent) != 0)
                                     w.revents |= pollEvent;
                             watched = true;
                         });
        notifiers.push_back(std::move(notifier));
    };
    for (const Watch& w : watches)
    {
        if (w.fd < 0)
            continue;
        if (w.events & POLLIN)
            watch(w.fd, QSocketNotifier::Read, POLLIN);
        if (w.events & POLLOUT)
            watch(w.fd, QSocketNotifier::Write, POLLOUT);
    }

    const unsigned long long before = deliveredInputCount();
    auto happened = [&] { return watched || deliveredInputCount() != before; };
    if (timeout == 0.0 || clockIsVirtual())
    {
        dispatcher->processEvents(QEventLoop::AllEvents);
        return happened();
    }
    bool timedOut = false;
    QTimer timer;
    if (timeout > 0.0)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&timedOut] { timedOut = true; });
        timer.start(static_cast<int>(std::min(std::ceil(timeout * 1000.0), 24.0 * 3600.0 * 1000.0)));
    }
    // Qt's own work (its timers, repaints, deferred deletions) runs here too; the wait ends only for
    // our descriptors, the user's input or the time limit.
    while (!happened() && !timedOut)
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    return happened();
}

bool QtRunLoopWaiter::deliverPending()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return false;
    const unsigned long long before = deliveredInputCount();
    QCoreApplication::sendPostedEvents();
    dispatcher->processEvents(QEventLoop::AllEvents);
    return deliveredInputCount() != before;
}

} // namespace platform::qt
