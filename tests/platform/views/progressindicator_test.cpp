/*
 * Takes one progress bar through both modes, checking when animation may run, then feeds it ranges
 * and values and reads the resulting share back.
 */
#include "platform/views/progressindicator.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ProgressIndicator, OnlyAnIndeterminateIndicatorAnimatesAndADeterminateOneShowsItsShare)
{
    ProgressIndicator bar(Rect{0, 0, 100, 10});
    EXPECT_TRUE(bar.isIndeterminate());
    bar.startAnimation(nullptr);
    EXPECT_TRUE(bar.isAnimating());
    EXPECT_EQ(bar.fraction(), 0.0);
    bar.setIndeterminate(false);
    EXPECT_FALSE(bar.isAnimating());
    bar.startAnimation(nullptr);
    EXPECT_FALSE(bar.isAnimating());

    struct Case
    {
        double min, max, value, fraction;
    };
    // 150 in 0 to 100 is held at 1.0 and -3 at 0.0; 15 in 10 to 20 gives 5/10; the empty range 5
    // to 5 gives 0.0.
    const Case cases[] = {
        {0, 100, 25, 0.25}, {0, 100, 150, 1.0}, {0, 100, -3, 0.0}, {10, 20, 15, 0.5}, {5, 5, 5, 0.0},
    };
    for (const Case& c : cases)
    {
        bar.setMinValue(c.min);
        bar.setMaxValue(c.max);
        bar.setDoubleValue(c.value);
        EXPECT_EQ(bar.doubleValue(), c.value); // kept as given
        EXPECT_DOUBLE_EQ(bar.fraction(), c.fraction) << c.value;
    }
}
