#include "view/document/shellservices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/defaults.h"
#include "platform/screen.h"
#include "platform/window.h"

// The visible frame is 1000 x 800 from (0, 40); the window 200 x 100.
TEST(SnappedWindowOrigin, EdgesWithinReach)
{
    const platform::Rect visible{0, 40, 1000, 800};
    struct Case
    {
        const char* what;
        double x;
        double y;
        std::optional<platform::Point> origin;
    };
    const Case cases[] = {
        {"3 points from the left edge", 3, 300, platform::Point{0, 300}},
        {"0.4 points from the left edge", 0.4, 300, std::nullopt},
        {"on the left edge", 0, 300, std::nullopt},
        {"6 points from the left edge", 6, 300, std::nullopt},
        {"left of the left edge", -4, 300, platform::Point{0, 300}},
        {"5 points from the right edge", 795, 300, platform::Point{800, 300}},
        {"top 2 points below the visible top", 400, 738, platform::Point{400, 740}},
        {"top 0.4 points below the visible top", 400, 739.6, std::nullopt},
        {"top above the visible top", 400, 743, std::nullopt},
        {"near the bottom", 400, 43, std::nullopt},
        {"near the left edge and the top", 4, 736, platform::Point{0, 740}},
    };
    for (const Case& c : cases)
    {
        const std::optional<platform::Point> origin = SnappedWindowOrigin({c.x, c.y, 200, 100}, visible);
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.what;
        if (origin)
        {
            EXPECT_NEAR(origin->x, c.origin->x, 1e-4) << c.what;
            EXPECT_NEAR(origin->y, c.origin->y, 1e-4) << c.what;
        }
    }

    // A window as wide as the visible frame, near both edges: the right edge's position wins.
    const std::optional<platform::Point> wide = SnappedWindowOrigin({3, 300, 1001, 100}, visible);
    ASSERT_TRUE(wide.has_value());
    EXPECT_NEAR(wide->x, -1.0, 1e-4);
}

// On the headless desktop (visible frame 0, 0 to 1920, 1055): a floating window near the left edge
// and the top goes onto both and keeps the frame under its name; one on no screen stays.
TEST(SnapWindowToScreenEdges, MovesTheWindowAndSavesItsFrame)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_snap_" + std::to_string(::getpid()));
    const std::filesystem::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    {
        platform::Window palette({4, 850, 200, 200},
                                 platform::kTitledWindowMask | platform::kUtilityWindowMask);
        palette.setFrameAutosaveName(platform::String::fromUTF8("Palette"));
        const platform::Rect visible = palette.screen()->visibleFrame();
        palette.setFrame({4, visible.maxY() - 3 - 200, 200, 200}, false);
        SnapWindowToScreenEdges(palette);
        EXPECT_EQ(palette.frame(), (platform::Rect{visible.x, visible.maxY() - 200, 200, 200}));
        EXPECT_EQ(palette.stringWithSavedFrame(), platform::String::fromUTF8("0 855 200 200 0 0 1920 1080"));

        palette.setFrameOrigin({-5000, -5000});
        ASSERT_EQ(palette.screen(), nullptr);
        SnapWindowToScreenEdges(palette);
        EXPECT_EQ(palette.frame().origin(), (platform::Point{-5000, -5000}));
    }
    platform::UserDefaults::standard().setFile(savedDefaults);
    std::filesystem::remove_all(dir);
    platform::installBackend(std::move(previous));
}
