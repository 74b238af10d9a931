#include "app/colors/kvrcolorwell.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "platform/base/notifications.h"
#include "platform/colors/colorpanel.h"

namespace
{

// Every well made in a test is the application's; the panel starts new.
struct WellSetup
{
    WellSetup()
    {
        platform::ColorPanel::reset();
        RegisterColorWell();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, [this](const platform::Notification& n) { activations.push_back(n.object); },
            notification::kColorWellActivated);
    }
    ~WellSetup()
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::setColorWellFactory(nullptr);
        platform::ColorPanel::reset();
    }
    std::vector<const void*> activations;
};

KvrColorWell* MakeWell(std::unique_ptr<platform::ColorWell>& holder)
{
    holder = platform::makeColorWell(platform::Rect{0, 0, 40, 24});
    return dynamic_cast<KvrColorWell*>(holder.get());
}

} // namespace

// The record follows the last activation; the platform deactivating the well before it leaves the
// record alone; deactivating or freeing the recorded well clears it.
TEST(KvrColorWell, RecordFollowsTheLastActivation)
{
    WellSetup setup;
    std::unique_ptr<platform::ColorWell> holderA, holderB;
    KvrColorWell* a = MakeWell(holderA);
    KvrColorWell* b = MakeWell(holderB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KvrColorWell::activeColorWell(), nullptr);

    a->activate(true);
    b->activate(true);
    EXPECT_EQ(KvrColorWell::activeColorWell(), b);
    EXPECT_FALSE(a->isActive());
    EXPECT_EQ(platform::ColorPanel::shared().activeWell(), b);
    EXPECT_EQ(setup.activations, (std::vector<const void*>{a, b}));

    a->deactivate();
    EXPECT_EQ(KvrColorWell::activeColorWell(), b);
    b->deactivate();
    EXPECT_EQ(KvrColorWell::activeColorWell(), nullptr);

    a->activate(true);
    EXPECT_EQ(KvrColorWell::activeColorWell(), a);
    holderA.reset();
    EXPECT_EQ(KvrColorWell::activeColorWell(), nullptr);
    EXPECT_EQ(platform::ColorPanel::shared().activeWell(), nullptr);
}

// A disabled well takes no activation: it is neither announced nor recorded.
TEST(KvrColorWell, DisabledWellIsNotRecorded)
{
    WellSetup setup;
    std::unique_ptr<platform::ColorWell> holder;
    KvrColorWell* well = MakeWell(holder);
    ASSERT_NE(well, nullptr);
    well->setEnabled(false);
    well->activate(true);
    EXPECT_EQ(KvrColorWell::activeColorWell(), nullptr);
    EXPECT_TRUE(setup.activations.empty());
}
