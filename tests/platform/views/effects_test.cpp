#include "platform/views/effects.h"

#include <gtest/gtest.h>

#include "platform/base/runloop.h"

using namespace platform;

// Each effect is recorded with its screen point and size; its completion runs once it is over (at
// once headless, after the puff with a display).
TEST(Effects, ThePoofIsRecordedWhereItWasShown)
{
    clearShownAnimationEffects();
    int completions = 0;
    ShowAnimationEffect(kPoof, Point{320, 240}, Size{}, [&completions] { ++completions; });
    ShowAnimationEffect(kPoof, Point{10.5, 20}, Size{64, 64}, [&completions] { ++completions; });
    ASSERT_EQ(shownAnimationEffects().size(), 2u);
    EXPECT_EQ(shownAnimationEffects()[0].effect, NSAnimationEffectPoof);
    EXPECT_EQ(shownAnimationEffects()[0].screenPoint, (Point{320, 240}));
    EXPECT_EQ(shownAnimationEffects()[0].size, (Size{0, 0}));
    EXPECT_EQ(shownAnimationEffects()[1].screenPoint, (Point{10.5, 20}));
    EXPECT_EQ(shownAnimationEffects()[1].size, (Size{64, 64}));

    // With a display each puff lasts a moment; the loop runs both out (however late a loaded machine
    // fires their frames), and then once more for the puffs' windows to go.
    for (int i = 0; i < 3000 && completions < 2; ++i)
        RunLoop::main().runOnce(kDefaultRunLoopMode, 0.02);
    EXPECT_EQ(completions, 2);
    RunLoop::main().runOnce(kDefaultRunLoopMode, 0.02);
    clearShownAnimationEffects();
    EXPECT_TRUE(shownAnimationEffects().empty());
}
