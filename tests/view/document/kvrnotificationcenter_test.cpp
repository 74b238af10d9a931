/*
 * Checks a center that ties a responder and a selector to a notification name. Registrations are
 * made on a center local to the test, but postings go through the shared CNotificationCenter, so
 * the tests cover the path between the two. Recording panels note the selectors performed on them,
 * in order. Observers have to be removed before their center ends, or it prints a message.
 */
#include "view/document/kvrnotificationcenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "tests/support/recordingresponder_helpers.h"

using kvtest::RecordingResponder;

namespace
{

// Keeps the selectors in the order they were performed and drops the arguments, so a row can list
// what it expects as plain strings.
std::vector<std::string> Selectors(const RecordingResponder& panel)
{
    std::vector<std::string> selectors;
    for (const auto& call : panel.calls)
        selectors.push_back(call.first);
    return selectors;
}

// Posts to the shared center, never to the one under test, which hears of it only if it registered
// itself there.
void Post(const char* name)
{
    CNotificationCenter::GetInstance()->PostNotification(name, nullptr);
}

} // namespace

// Each row registers, removes, then posts "N1" and "N2" and checks what each panel heard.
TEST(KVRNotificationCenter, RegistrationsAndRemovals)
{
    struct Case
    {
        const char* what;
        std::function<void(KVRNotificationCenter&, RecordingResponder&, RecordingResponder&)> act;
        std::vector<std::string> heardA;
        std::vector<std::string> heardB;
    };
    const std::vector<Case> cases = {
        {"the same registration twice, then one removal by name: both gone",
         [](KVRNotificationCenter& c, RecordingResponder& a, RecordingResponder& b)
         {
             c.addObserver(&a, "onA:", "N1");
             c.addObserver(&a, "onA:", "N1");
             c.addObserver(&a, "onB:", "N2");
             c.addObserver(&b, "onB:", "N1");
             // One removal takes both N1 entries of the first panel. Its N2 entry stays, so it
             // hears only "onB:", and the second panel's N1 entry is untouched.
             c.removeObserver(&a, "N1");
         },
         {"onB:"},
         {"onB:"}},
        {"twice without removal: performed twice",
         [](KVRNotificationCenter& c, RecordingResponder& a, RecordingResponder&)
         {
             c.addObserver(&a, "onA:", "N1");
             c.addObserver(&a, "onA:", "N1");
         },
         {"onA:", "onA:"},
         {}},
        {"removal of all of one observer's names; the others keep their order",
         [](KVRNotificationCenter& c, RecordingResponder& a, RecordingResponder& b)
         {
             c.addObserver(&b, "onA:", "N1");
             c.addObserver(&a, "onA:", "N1");
             c.addObserver(&b, "onB:", "N1");
             c.addObserver(&a, "onB:", "N2");
             c.addObserver(&b, "onA:", "N2");
             // Without a name, the entries of this observer go under both names. The other panel
             // keeps "onA:" then "onB:" for N1, and "onA:" for N2.
             c.removeObserver(&a);
         },
         {},
         {"onA:", "onB:", "onA:"}},
        {"removal of an observer without registrations changes nothing",
         [](KVRNotificationCenter& c, RecordingResponder& a, RecordingResponder& b)
         {
             c.addObserver(&a, "onA:", "N2");
             c.removeObserver(&b);
             c.removeObserver(&b, "N2");
         },
         {"onA:"},
         {}},
    };
    for (const Case& c : cases)
    {
        KVRNotificationCenter center;
        RecordingResponder a;
        RecordingResponder b;
        c.act(center, a, b);
        Post("N1");
        Post("N2");
        // A name without registrations must reach neither panel.
        Post("Nobody");
        EXPECT_EQ(Selectors(a), c.heardA) << c.what;
        EXPECT_EQ(Selectors(b), c.heardB) << c.what;
        // Clears what the row left registered, so the count must fall to 0 and the center ends
        // without its message.
        center.removeObserver(&a);
        center.removeObserver(&b);
        EXPECT_EQ(center.observerCount(), 0) << c.what;
    }
    // Once the local centers are gone, the shared one must hold nothing for the name, or a later
    // posting would reach a destroyed object.
    EXPECT_FALSE(CNotificationCenter::GetInstance()->HasObservers("N1"));
}

TEST(KVRNotificationCenter, AnObserverMayRemoveItselfFromItsHandler)
{
    KVRNotificationCenter center;
    RecordingResponder a;
    RecordingResponder b;
    center.addObserver(&a, "onA:", "Resynch UI Notification");
    center.addObserver(&b, "onB:", "Resynch UI Notification");
    // The first panel registered first and so is called first. Its handler removes both entries
    // while the posting is still being delivered, so the delivery must cope with the change and
    // skip the second panel.
    a.hook = [&](void*)
    {
        center.removeObserver(&a);
        center.removeObserver(&b);
    };
    Post("Resynch UI Notification");
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(KVRNotificationCenter, LeftoverObserversAreReportedAtTheEnd)
{
    RecordingResponder a;
    ::testing::internal::CaptureStdout();
    {
        // The inner scope ends the center while output is still being captured, with one
        // registration left on purpose.
        KVRNotificationCenter center;
        center.addObserver(&a, "onA:", "Layer Changed");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Some observers were not removed!\n");
    // Besides printing, the ending center must withdraw from the shared one even with an observer
    // left over.
    EXPECT_FALSE(CNotificationCenter::GetInstance()->HasObservers("Layer Changed"));
    ::testing::internal::CaptureStdout();
    {
        KVRNotificationCenter center;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(KVRNotificationCenter::defaultCenter(), KVRNotificationCenter::defaultCenter());
}

TEST(KVRNotification, KeepsNameAndData)
{
    int data = 0;
    const KVRNotification n = KVRNotification::notificationWithName("Tool Notification", &data);
    EXPECT_EQ(n.name(), "Tool Notification");
    // Compares addresses: the notification carries the caller's pointer, not a copy of the data.
    EXPECT_EQ(n.data(), &data);
}
