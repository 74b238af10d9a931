#include "platform/application/application.h"

#include <gtest/gtest.h>

#include <vector>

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
