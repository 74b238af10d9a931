/*
 * Checks how notifications are delivered at once through a center and later through a queue tied
 * to the main run loop. Observers append lines to a shared log, and each check compares that log
 * with the expected calls in their order. Idle posts are delivered only when the test runs the
 * loop until it is idle. The main loop is shared by the process, so the fixture resets it before
 * and after each test.
 */
#include "platform/base/notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"

namespace
{

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;
using platform::PostingStyle;
using platform::RunLoop;

class NotificationsTest : public ::testing::Test
{
protected:
    // The queue takes the center, so m_center has to stay declared before m_queue: members are
    // built in the order of their declaration, not of this list.
    NotificationsTest() : m_queue(m_center, RunLoop::main()) { RunLoop::main().reset(); }
    ~NotificationsTest() override
    {
        m_queue.reset();
        RunLoop::main().reset();
    }

    // Registers an observer that logs "<tag>:<name>".
    void Observe(const void* observer, const std::string& tag, const std::string& name,
                 const void* object = nullptr)
    {
        m_center.addObserver(
            observer, [this, tag](const Notification& n) { m_log.push_back(tag + ":" + n.name); }, name,
            object);
    }
    // Empties the log as it returns it, so a check sees only the lines added since the previous
    // call.
    std::string Log()
    {
        std::string text;
        for (const std::string& line : m_log)
            text += (text.empty() ? "" : " ") + line;
        m_log.clear();
        return text;
    }

    platform::VirtualClockScope m_clock;
    NotificationCenter m_center;
    NotificationQueue m_queue;
    std::vector<std::string> m_log;
};

// Only the addresses matter: they serve as two distinct senders.
const int kSenderA = 0;
const int kSenderB = 1;

} // namespace

TEST_F(NotificationsTest, ObserversByNameAndSender)
{
    int one = 0, two = 0, three = 0;
    // An empty name matches any name and a null object any sender. So "one" filters by name, "two"
    // by sender A, and "three" hears everything.
    Observe(&one, "one", "modelWindowChanged");
    Observe(&two, "two", "", &kSenderA);
    Observe(&three, "three", "");
    Observe(&one, "one", "modelWindowChanged"); // twice: called twice

    // Calls follow the order of registration, which puts the second "one" last, after "three".
    m_center.postNotificationName("modelWindowChanged", &kSenderA);
    EXPECT_EQ(
        Log(),
        "one:modelWindowChanged two:modelWindowChanged three:modelWindowChanged one:modelWindowChanged");
    m_center.postNotificationName("didLoadModel", &kSenderB);
    EXPECT_EQ(Log(), "three:didLoadModel");

    // Name and observer must both match: "other" removes nothing and leaves 4, while the real name
    // takes both registrations of "one" and leaves 2.
    m_center.removeObserver(&one, "other");
    EXPECT_EQ(m_center.observerCount(), 4);
    m_center.removeObserver(&one, "modelWindowChanged");
    EXPECT_EQ(m_center.observerCount(), 2);
    // Without a name the observer's registration goes whatever it listens to, so only "two" is
    // left.
    m_center.removeObserver(&three);
    m_center.postNotificationName("modelWindowChanged", &kSenderA);
    EXPECT_EQ(Log(), "two:modelWindowChanged");

    Notification withInfo{"KVR_NOTIFICATION_TOGGLE_DEBUG_MENU", nullptr, {{"DebugMenuDisplayed", true}}};
    bool bShown = false;
    m_center.addObserver(
        &three,
        [&](const Notification& n) { bShown = std::any_cast<bool>(n.userInfo.at("DebugMenuDisplayed")); },
        "KVR_NOTIFICATION_TOGGLE_DEBUG_MENU");
    m_center.postNotification(withInfo);
    EXPECT_TRUE(bShown);
}

// An observer removed by an earlier one in the same delivery is not called; one added is called from
// the next post on.
TEST_F(NotificationsTest, ObserversComeAndGoDuringADelivery)
{
    int first = 0, second = 0, late = 0;
    m_center.addObserver(
        &first,
        [&](const Notification&)
        {
            m_log.push_back("first");
            m_center.removeObserver(&second);
            Observe(&late, "late", "n");
        },
        "n");
    Observe(&second, "second", "n");
    // "first" runs, removes "second" before its turn and registers "late", which has to wait for
    // the next post.
    m_center.postNotificationName("n");
    EXPECT_EQ(Log(), "first");
    // Removed so that the second post doesn't run the handler again and register "late" twice.
    m_center.removeObserver(&first);
    m_center.postNotificationName("n");
    EXPECT_EQ(Log(), "late:n");
}

TEST_F(NotificationsTest, IdlePostsFoldByNameAndSender)
{
    int observer = 0;
    Observe(&observer, "o", "");
    using platform::kNotificationCoalescingOnName;
    using platform::kNotificationCoalescingOnSender;
    using platform::kNotificationNoCoalescing;
    struct Case
    {
        unsigned mask;
        const char* expected; // after "a" from A, "a" from B, "b" from A, "a" from A
    };
    // A folded post keeps the place of the first one waiting. By name, the three "a" become one
    // ahead of "b". By sender, "b" and the last "a" from A fold into A's first post, leaving one
    // per sender. With both flags only the last post repeats an earlier pair, so three remain.
    const Case cases[] = {
        {kNotificationCoalescingOnName, "o:a o:b"},
        {kNotificationCoalescingOnSender, "o:a o:a"},
        {kNotificationCoalescingOnName | kNotificationCoalescingOnSender, "o:a o:a o:b"},
        {kNotificationNoCoalescing, "o:a o:a o:b o:a"},
    };
    for (const Case& c : cases)
    {
        for (auto [name, sender] :
             {std::pair{"a", &kSenderA}, {"a", &kSenderB}, {"b", &kSenderA}, {"a", &kSenderA}})
            m_queue.enqueueNotification(Notification{name, sender, {}}, PostingStyle::PostWhenIdle, c.mask);
        EXPECT_EQ(Log(), "") << c.mask; // nothing before the loop is idle
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(Log(), c.expected) << c.mask;
        EXPECT_EQ(m_queue.count(), 0);
    }
}

TEST_F(NotificationsTest, PostingNowTakesTheWaitingOnesAlong)
{
    int observer = 0;
    Observe(&observer, "o", "");
    m_queue.enqueueNotification(Notification{"modelWindowChanged", nullptr, {}}, PostingStyle::PostWhenIdle);
    m_queue.enqueueNotification(Notification{"other", nullptr, {}}, PostingStyle::PostWhenIdle);
    // Posted at once, and the waiting post of the same name leaves the queue with it, so the
    // observer is called once, not twice. "other" doesn't match and stays until the loop is idle.
    m_queue.enqueueNotification(Notification{"modelWindowChanged", nullptr, {}}, PostingStyle::PostNow,
                                platform::kNotificationCoalescingOnName);
    EXPECT_EQ(Log(), "o:modelWindowChanged");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(Log(), "o:other");

    // A handler may queue its own name again: it is posted at the next idle time.
    int again = 0;
    m_center.addObserver(
        &again,
        [&](const Notification&)
        {
            // Queues again only on the first call, as the loop would otherwise never become idle.
            // The second post is delivered within the same runUntilIdle, hence two calls.
            if (++again == 1)
                m_queue.enqueueNotification(Notification{"x", nullptr, {}}, PostingStyle::PostWhenIdle);
        },
        "x");
    m_queue.enqueueNotification(Notification{"x", nullptr, {}}, PostingStyle::PostWhenIdle);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(again, 2);
    // Throws away the "x" lines that the observer of all names has logged, so the last check
    // starts from an empty log.
    Log();

    // Dequeued or forgotten with the run loop: never posted, and no later one is folded into it.
    m_queue.enqueueNotification(Notification{"y", nullptr, {}}, PostingStyle::PostWhenIdle);
    m_queue.dequeueNotificationsMatching(Notification{"y", nullptr, {}},
                                         platform::kNotificationCoalescingOnName);
    m_queue.enqueueNotification(Notification{"z", nullptr, {}}, PostingStyle::PostWhenIdle);
    // Resetting the loop also drops what the queue holds. The "z" queued afterwards must be posted
    // as a new one, so the log shows a single "z" and no "y".
    RunLoop::main().reset();
    EXPECT_EQ(m_queue.count(), 0);
    m_queue.enqueueNotification(Notification{"z", nullptr, {}}, PostingStyle::PostWhenIdle);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(Log(), "o:z");
}
