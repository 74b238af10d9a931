/*
 * Moves the focus of a StatusTextField in and out through its window and compares what it prints,
 * then toggles the auto-activate setting.
 */
#include "appkit/statustextfield.h"

#include "kit_helpers.h"

namespace
{

class StatusTextFieldTest : public kittest::KitTest
{
};

} // namespace

TEST_F(StatusTextFieldTest, SaysEachFocusAnswerAndKeepsIt)
{
    platform::Window window(platform::Rect{0, 0, 200, 100}, platform::kTitledWindowMask);
    auto* field = static_cast<appkit::StatusTextField*>(window.contentView()->addSubview(
        std::make_unique<appkit::StatusTextField>(platform::Rect{0, 0, 100, 20})));
    field->setEditable(false);
    field->setSelectable(false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(field->acceptsFirstResponder());
    // Neither editable nor selectable, the field has just refused the focus; being selectable is
    // enough to accept it. makeFirstResponder asks acceptsFirstResponder before
    // becomeFirstResponder, hence the order of the second and third lines.
    field->setSelectable(true);
    EXPECT_TRUE(window.makeFirstResponder(field));
    EXPECT_TRUE(window.makeFirstResponder(nullptr));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "StatusTextField acceptsFirstResponder: NO\n"
                    "StatusTextField acceptsFirstResponder: YES\n"
                    "StatusTextField becomeFirstResponder: YES\n"
                    "StatusTextField resignFirstResponder: YES\n");
}

TEST_F(StatusTextFieldTest, AutoActivatePaintToolIsOnUntilTurnedOff)
{
    EXPECT_TRUE(appkit::GetAutoActivatePaintTool());
    appkit::SetAutoActivatePaintTool(false);
    EXPECT_FALSE(appkit::GetAutoActivatePaintTool());
    // The setting outlives this test, so it is put back on for whatever runs next.
    appkit::SetAutoActivatePaintTool(true);
    EXPECT_TRUE(appkit::GetAutoActivatePaintTool());
}
