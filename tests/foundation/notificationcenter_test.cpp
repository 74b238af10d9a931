/*
 * Pins down the order in which the center delivers, when removals take effect, how observers are
 * switched on and off, and how remembered lookups are refreshed. Recorder objects append
 * "tag:name" to a shared log, so an expectation compares the exact sequence of calls, and an
 * action run inside OnNotify changes the lists in the middle of a delivery. Fixture tests own
 * their center; the suspender and frequent notification tests use the process-wide instance and
 * must unregister their local recorders before returning.
 */
#include "foundation/notificationcenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records each call in a shared log and runs an optional action inside OnNotify.
struct Recorder : IObserver
{
    Recorder(std::string tag, std::vector<std::string>& log) : m_tag(std::move(tag)), m_log(log) {}
    // The entry is logged before the action runs. A nested post therefore appears after the call
    // that caused it, and the entry remains when the action throws.
    void OnNotify(const char* name, void* data) override
    {
        m_log.push_back(m_tag + ":" + name);
        m_lastName = name;
        m_lastData = data;
        if (m_action)
            m_action();
    }
    std::string m_tag;
    // Held by reference, so the log has to outlive the recorder: it is a fixture member or a local
    // declared earlier.
    std::vector<std::string>& m_log;
    std::function<void()> m_action;
    // The pointer is kept rather than a copy of the text, so a test can check which pointer
    // arrived.
    const char* m_lastName = nullptr;
    void* m_lastData = nullptr;
};

class NotificationCenterTest : public ::testing::Test
{
protected:
    CNotificationCenter center;
    std::vector<std::string> log;
};
} // namespace

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrder)
{
    Recorder a("a", log), b("b", log), c("c", log);
    center.AddObserver("Tool Notification", &b);
    center.AddObserver("Tool Notification", &a);
    center.AddObserver("Other", &c);
    // Adding a null observer is tolerated: the post below still makes exactly two calls.
    center.AddObserver("Tool Notification", nullptr);
    int payload = 7;
    const char* name = "Tool Notification";
    center.PostNotification(name, &payload);
    EXPECT_EQ(log, (std::vector<std::string>{"b:Tool Notification", "a:Tool Notification"}));
    EXPECT_EQ(a.m_lastName, name) << "the poster's own pointer";
    EXPECT_EQ(a.m_lastData, &payload);
    center.PostNotification("tool notification", nullptr);
    center.PostNotification("Nobody", nullptr);
    EXPECT_EQ(log.size(), 2u) << "names are case-sensitive";
}

TEST_F(NotificationCenterTest, DuplicatesAreCalledTwiceAndRemovedTogether)
{
    Recorder a("a", log);
    center.AddObserver("N", &a);
    // A second registration makes a second entry, so one post calls a twice, while a single
    // RemoveObserver takes out both.
    center.AddObserver("N", &a);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log.size(), 2u);
    center.RemoveObserver("N", &a);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotificationCenterTest, SelfRemovalDuringDeliveryIsDeferredButFinal)
{
    Recorder a("a", log), b("b", log);
    // Here a has two entries under N with b between them. Its first call removes it everywhere: it
    // stops being active at once, b is still reached, and the second entry of a is passed over.
    a.m_action = [&]
    {
        center.RemoveObserver(&a);
        EXPECT_FALSE(center.IsObserverActive(&a));
    };
    center.AddObserver("N", &a);
    center.AddObserver("N", &b);
    center.AddObserver("N", &a);
    center.AddObserver("Only a", &a);
    // EnableAll drops the exception made here for a, so the delivery below still starts with a.
    center.DisableObserver(&a);
    center.EnableAll();
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N", "b:N"})) << "not called again through its second entry";
    // Active here means that no removal is pending, not that a is registered; the next two posts
    // no longer reach it.
    EXPECT_TRUE(center.IsObserverActive(&a));
    log.clear();
    center.PostNotification("N", nullptr);
    center.PostNotification("Only a", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:N"}));
}

TEST_F(NotificationCenterTest, RemovingOthersOrWholeNamesDuringDeliveryIsSafe)
{
    Recorder a("a", log), b("b", log), c("c", log);
    a.m_action = [&]
    {
        // Whichever form is used, the target isn't called later in this delivery, so the log stops
        // at a.
        center.RemoveObserver(&b);      // deferred
        center.RemoveObserver("N", &c); // at once
        center.RemoveObserver("N", &a); // the entry being delivered
    };
    center.AddObserver("N", &a);
    center.AddObserver("N", &b);
    center.AddObserver("N", &c);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N"}));
    log.clear();
    center.PostNotification("N", nullptr);
    EXPECT_TRUE(log.empty());
    center.AddObserver("N", &c);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"c:N"})) << "the name works again after it emptied";
}

TEST_F(NotificationCenterTest, ObserversAddedDuringDeliveryAreReachedInIt)
{
    Recorder a("a", log), late("late", log);
    a.m_action = [&]
    {
        // Since a logs before acting, the size is 1 in its first call. The guard keeps later calls
        // from registering late again.
        if (log.size() == 1)
            center.AddObserver("N", &late);
    };
    center.AddObserver("N", &a);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N", "late:N"}));
}

// The end of the inner delivery must not count as the end of the outer one. Removing b after it
// still happens inside the outer loop, so b is skipped there and gone afterwards.
TEST_F(NotificationCenterTest, NestedDeliveriesKeepRemovalsDeferredToTheOutermostEnd)
{
    Recorder a("a", log), b("b", log), inner("inner", log);
    a.m_action = [&]
    {
        center.PostNotification("Inner", nullptr);
        center.RemoveObserver(&b); // after the inner delivery ended, still inside the outer one
    };
    center.AddObserver("N", &a);
    center.AddObserver("N", &b);
    center.AddObserver("Inner", &inner);
    inner.m_action = [&] { center.RemoveObserver(&inner); };
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N", "inner:Inner"}));
    log.clear();
    // The observer named inner removed itself during the first round, so this post logs nothing,
    // and neither does the nested one made by a in the next line.
    center.PostNotification("Inner", nullptr);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N"}));
}

TEST_F(NotificationCenterTest, SwitchAndExceptions)
{
    Recorder a("a", log), b("b", log);
    // The enabled state is independent of registration: a has not been added yet.
    EXPECT_TRUE(center.IsObserverEnabled(&a));
    center.AddObserver("N", &a);
    center.AddObserver("N", &b);

    center.DisableAll();
    center.PostNotification("N", nullptr);
    EXPECT_TRUE(log.empty());
    // With the center off, enabling one observer makes it an exception that still receives posts.
    // With the center on, disabling one works the other way round, as the next block shows.
    center.EnableObserver(&b);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:N"}));

    center.EnableAll();
    EXPECT_TRUE(center.IsObserverEnabled(&a));
    center.DisableObserver(&a);
    log.clear();
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:N"}));

    center.DisableAll();
    EXPECT_FALSE(center.IsObserverEnabled(&b)) << "switching empties the exceptions";
    center.EnableAll();
    // Before the two switches a was the disabled exception; had it been kept, a would be disabled
    // here again.
    EXPECT_TRUE(center.IsObserverEnabled(&a));

    // No observer is no exception: each switch says so and changes nothing.
    testing::internal::CaptureStderr();
    // The failed assertion is printed and the program goes on, so the test counts messages in the
    // captured text: two calls, two messages.
    center.EnableObserver(nullptr);
    center.DisableObserver(nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(center.IsObserverActive(nullptr));
    size_t count = 0;
    for (size_t at = printed.find("failed assertion `pObserver != NULL'"); at != std::string::npos;
         at = printed.find("failed assertion `pObserver != NULL'", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << printed;
}

TEST_F(NotificationCenterTest, AnObserverThatThrowsEndsTheDeliveryCleanly)
{
    Recorder a("a", log), b("b", log);
    a.m_action = [&]
    {
        // The removal of b is pending when the exception leaves the loop. It has to be completed
        // while unwinding, or b would remain marked and the center would go on deferring as if
        // still delivering.
        center.RemoveObserver(&b);
        throw 42;
    };
    center.AddObserver("N", &a);
    center.AddObserver("N", &b);
    EXPECT_THROW(center.PostNotification("N", nullptr), int);
    EXPECT_TRUE(center.IsObserverActive(&b)) << "the pending removal was carried out";
    // Without its throwing action a can complete a normal post, which shows that it is still
    // registered and that b is not.
    a.m_action = nullptr;
    log.clear();
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N"}));
}

TEST(NotificationSuspenderTest, SuspendersNestAndRestoreOnlyWhatTheyFound)
{
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    EXPECT_EQ(pCenter, CNotificationCenter::GetInstance());
    std::vector<std::string> log;
    Recorder view("view", log);
    pCenter->AddObserver("ViewRefreshNotification", &view);
    {
        // A suspender restores the state it found. This one finds the center on and turns it on
        // again; the inner one finds it off and leaves it off.
        CNotificationSuspender outer;
        EXPECT_FALSE(pCenter->m_bEnabled);
        {
            CNotificationSuspender inner;
            pCenter->PostNotification("ViewRefreshNotification", nullptr);
        }
        EXPECT_FALSE(pCenter->m_bEnabled) << "the inner guard found it off";
        // As an exception, view gets the next post in spite of the suspension. The earlier post is
        // lost, not held back, so the log ends with a single entry.
        pCenter->EnableObserver(&view);
        pCenter->PostNotification("ViewRefreshNotification", nullptr);
    }
    EXPECT_TRUE(pCenter->m_bEnabled);
    EXPECT_EQ(log, (std::vector<std::string>{"view:ViewRefreshNotification"}));
    // The shared instance outlives this function, and would otherwise keep a pointer to a dead
    // local.
    pCenter->RemoveObserver(&view);
}

// Posting remembers what a name found; every change of the lists must make it look again.
TEST_F(NotificationCenterTest, PostsSeeObserversAddedAndRemovedSinceTheLastPostOfTheName)
{
    Recorder a("a", log), b("b", log);
    const std::vector<const char*> names = {"N1", "N2", "N3", "N4", "N5", "N6"};
    for (const char* name : names)
        center.PostNotification(name, nullptr); // every name found nothing
    center.AddObserver("N1", &a);
    center.AddObserver("N6", &b);
    for (const char* name : names)
        center.PostNotification(name, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N1", "b:N6"}));

    log.clear();
    // Both ways of removing are used, since each has to discard what the posts above remembered.
    center.RemoveObserver("N1", &a);
    center.RemoveObserver(&b);
    for (const char* name : names)
        center.PostNotification(name, nullptr);
    EXPECT_TRUE(log.empty());

    // A name in a reused buffer is looked up by its text, not its address.
    center.AddObserver("N2", &a);
    // The address stays the same while the text changes from N1, which has no observer, to N2,
    // which has one. A lookup keyed on the address would reuse the empty result and miss a.
    char buffer[3] = "N1";
    center.PostNotification(buffer, nullptr);
    buffer[1] = '2';
    center.PostNotification(buffer, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N2"}));
}

TEST_F(NotificationCenterTest, SweptNamesAreLookedUpAgain)
{
    Recorder a("a", log), b("b", log);
    center.AddObserver("N", &a);
    // Removing the entry being delivered empties the name during its own post. The second post
    // must find nothing, and a later registration must be found again.
    a.m_action = [&] { center.RemoveObserver("N", &a); };
    center.PostNotification("N", nullptr);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N"}));
    center.AddObserver("N", &b);
    center.PostNotification("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:N", "b:N"}));
}

TEST(FrequentNotificationTest, PostsOnlyWhileTheNameHasObserversAndFollowsChanges)
{
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    std::vector<std::string> log;
    Recorder a("a", log);
    CFrequentNotification frequent("Frequent test name");
    int payload = 1;
    // Nobody is registered, so nothing is delivered. The same object must notice the observer
    // added next and its removal after that.
    frequent.Post(&payload);
    EXPECT_FALSE(pCenter->HasObservers("Frequent test name"));
    pCenter->AddObserver("Frequent test name", &a);
    frequent.Post(&payload);
    EXPECT_EQ(a.m_lastData, &payload);
    pCenter->RemoveObserver(&a);
    frequent.Post(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:Frequent test name"}));
    // Switched off, the centre decides as for any post.
    pCenter->AddObserver("Frequent test name", &a);
    {
        // The name has an observer again, but the center is off, so this post must not add a
        // second log entry.
        CNotificationSuspender quiet;
        frequent.Post(nullptr);
    }
    pCenter->RemoveObserver(&a);
    EXPECT_EQ(log.size(), 1u);
}
