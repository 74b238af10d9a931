#include "view/document/observerproxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/notificationcenter.h"
#include "tests/support/recordingresponder_helpers.h"

using kvtest::RecordingResponder;

TEST(ObserverProxy, ForwardsTheDataPointerWhileRegistered)
{
    RecordingResponder panel;
    int record = 7;
    std::string name = "Page Notification";
    {
        CObserverProxy proxy(&panel, "onA:", name.c_str());
        // The name was copied: the caller's text may change or go.
        name = "Something else";
        EXPECT_EQ(proxy.GetName(), "Page Notification");
        CNotificationCenter::GetInstance()->PostNotification("Page Notification", &record);
        CNotificationCenter::GetInstance()->PostNotification("Page Notification", nullptr);
        CNotificationCenter::GetInstance()->PostNotification("Other", &record);
        ASSERT_EQ(panel.calls.size(), 2u);
        EXPECT_EQ(panel.calls[0], std::make_pair(std::string("onA:"), static_cast<void*>(&record)));
        EXPECT_EQ(panel.calls[1].second, nullptr); // a null pointer arrives as nil
        EXPECT_TRUE(CNotificationCenter::GetInstance()->HasObservers("Page Notification"));

        // A selector the target does not take is dropped without harm.
        CObserverProxy unknown(&panel, "noSuchSelector:", "Page Notification");
        CNotificationCenter::GetInstance()->PostNotification("Page Notification", &record);
        EXPECT_EQ(panel.calls.size(), 3u);
    }
    EXPECT_FALSE(CNotificationCenter::GetInstance()->HasObservers("Page Notification"));
    CNotificationCenter::GetInstance()->PostNotification("Page Notification", &record);
    EXPECT_EQ(panel.calls.size(), 3u);
}

// A proxy destroyed by the handler of another during a delivery hears nothing more of it.
TEST(ObserverProxy, DeletedDuringADeliveryIsSkipped)
{
    RecordingResponder first;
    RecordingResponder second;
    auto pFirst = std::make_unique<CObserverProxy>(&first, "onA:", "Model Imported");
    auto pSecond = std::make_unique<CObserverProxy>(&second, "onB:", "Model Imported");
    first.hook = [&](void*) { pSecond.reset(); };
    CNotificationCenter::GetInstance()->PostNotification("Model Imported", nullptr);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
    first.hook = nullptr;
    pFirst.reset();
    EXPECT_FALSE(CNotificationCenter::GetInstance()->HasObservers("Model Imported"));
}
