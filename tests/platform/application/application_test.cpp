#include "platform/application/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"

using namespace platform;

// A sheet's own button ends it through the application: the parent's completion hears the code, the
// sheet leaves the screen, and a window that is no sheet (or a null one) is left alone.
TEST(Application, EndSheetEndsTheSheetThroughItsParent)
{
    Window parent(Rect{100, 100, 400, 300}, kTitledWindowMask);
    Window sheet(Rect{0, 0, 200, 100}, kTitledWindowMask);
    parent.makeKeyAndOrderFront(nullptr);
    std::vector<int> codes;
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    ASSERT_TRUE(sheet.isVisible());

    Application::shared().endSheet(&parent, 5);
    Application::shared().endSheet(nullptr, 5);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(parent.attachedSheet(), &sheet);

    Application::shared().endSheet(&sheet, 2);
    EXPECT_EQ(codes, std::vector<int>{2});
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.isSheet());
    // Once ended, ending it again does nothing.
    Application::shared().endSheet(&sheet, 3);
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    Application::shared().endSheet(&sheet);
    EXPECT_EQ(codes, (std::vector<int>{2, kModalResponseStop}));
}

// A value held for later (a window's frame after a drag) is written when the application ends, before
// the loop could write it.
TEST(Application, TerminatingWritesTheValuesHeldForLater)
{
    UserDefaults& defaults = UserDefaults::standard();
    const std::filesystem::path saved = defaults.file();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv_application_" + std::to_string(::getpid()) + ".conf");
    std::filesystem::remove(file);
    defaults.setFile(file);
    defaults.setStringLater("NSWindow Frame Palette", "1 2 3 4 0 0 1920 1080");
    EXPECT_FALSE(std::filesystem::exists(file));
    Application::shared().terminate();
    EXPECT_TRUE(std::filesystem::exists(file));
    Application::shared().reset();
    defaults.setFile(file); // read back
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("1 2 3 4 0 0 1920 1080"));
    defaults.setFile(saved);
    std::filesystem::remove(file);
    RunLoop::main().reset();
}
