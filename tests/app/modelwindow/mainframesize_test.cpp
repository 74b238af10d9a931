/*
 * Runs MainFrameFromString over a table of texts: four usable numbers give a Rect, with or without
 * braces and commas, and the remaining rows give an empty optional.
 */
#include "app/modelwindow/mainframesize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(MainFrameSize, ReadsFourNumbersOrNothing)
{
    struct Case
    {
        const char* text;
        std::optional<platform::Rect> frame;
    };
    const Case cases[] = {
        {"{{10, 20}, {700, 500}}", platform::Rect{10, 20, 700, 500}},
        {"10 20 700 500", platform::Rect{10, 20, 700, 500}},
        {"{{-5.5, 0}, {400.25, 300}}", platform::Rect{-5.5, 0, 400.25, 300}},
        {"", std::nullopt},
        {"{{10, 20}, {700}}", std::nullopt},
        {"{{0, 0}, {0, 0}}", std::nullopt},         // no window of no size
        {"{{0, 0}, {-300, 200}}", std::nullopt},    // nor of a negative one
        {"{{1e308, 0}, {300, 200}}", std::nullopt}, // nor far off every screen
        {"{{nan, 0}, {300, 200}}", std::nullopt},
        {"{{0, 0}, {inf, 200}}", std::nullopt},
        {"- - . .", std::nullopt},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and the streamed text tells which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(MainFrameFromString(c.text), c.frame) << c.text;
}
