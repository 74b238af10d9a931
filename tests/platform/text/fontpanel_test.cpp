/*
 * Picks fonts through the shared font manager and checks how a receiver's fonts are converted. A
 * choice is compared with the font the panel shows, the difference becomes the pending change, and
 * "changeFont:" is sent along the responder chain with the manager as sender. The receiver then
 * asks that manager to convert its fonts, which works only while the action is being sent. The
 * manager is one object for the process, so the fixture resets it around each test.
 */
#include "platform/text/fontpanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace
{

using FontPointer = std::shared_ptr<const platform::Font>;

// A receiver of "changeFont:": converts its fonts with the sender, as a document converts its texts'.
class FontReceiver : public platform::View
{
public:
    bool acceptsFirstResponder() const override { return true; }
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {{"changeFont:", [](platform::Responder& r, void* sender)
                                                     {
                                                         auto& self = static_cast<FontReceiver&>(r);
                                                         auto* manager =
                                                             static_cast<platform::FontManager*>(sender);
                                                         ++self.changes;
                                                         // Conversion answers a font and leaves the one
                                                         // passed in alone, so the result has to be stored
                                                         // back.
                                                         for (FontPointer& font : self.fonts)
                                                             font = manager->convertFont(font);
                                                     }}};
        return &table;
    }
    std::vector<FontPointer> fonts;
    int changes = 0;
};

class FontPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests' own font configuration makes the families found independent of the machine.
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        platform::FontManager::shared().reset();
    }
    // Keeps the selected font and the panel's state from reaching the next test.
    void TearDown() override { platform::FontManager::shared().reset(); }
};

} // namespace

// Only what the user changed in the panel reaches the fonts converted: a new size keeps each font's
// family and traits, a new style keeps the sizes. Bold is trait 2, italic trait 1.
TEST_F(FontPanelTest, AChoiceChangesOnlyThePartsTheUserChanged)
{
    platform::FontManager& manager = platform::FontManager::shared();
    platform::Window window({100, 100, 200, 100}, platform::kTitledWindowMask);
    FontReceiver receiver;
    window.contentView()->addSubview(&receiver);
    window.makeKeyAndOrderFront(nullptr);
    // The action starts at the first responder, so the receiver must hold that place before a font
    // is chosen.
    ASSERT_TRUE(window.makeFirstResponder(&receiver));
    const FontPointer bold = platform::FindFont("DejaVu Sans", true, false, 20.0);
    const FontPointer plain = platform::FindFont("Nimbus Sans", false, false, 9.0);
    receiver.fonts = {bold, plain};
    // This is the font that choices are measured against. Going from 12.0 to 13.7 with the same
    // family and style changes the size alone.
    manager.setSelectedFont(platform::FindFont("DejaVu Sans", false, false, 12.0));
    manager.orderFrontFontPanel();
    EXPECT_TRUE(manager.isPanelVisible());

    ASSERT_TRUE(manager.chooseFont("DejaVu Sans", false, false, 13.7));
    EXPECT_EQ(receiver.changes, 1);
    // The change is gone once the action has been sent.
    EXPECT_TRUE(manager.pendingChange().isEmpty());
    ASSERT_EQ(receiver.fonts.size(), 2u);
    EXPECT_EQ(receiver.fonts[0]->family, "DejaVu Sans");
    // The choice said not bold, but so did the selected font, so weight is no part of the change
    // and the bold font stays bold.
    EXPECT_TRUE(receiver.fonts[0]->bold);
    EXPECT_EQ(receiver.fonts[0]->size, 13.7);
    EXPECT_EQ(receiver.fonts[1]->family, "Nimbus Sans");
    EXPECT_FALSE(receiver.fonts[1]->bold);
    EXPECT_EQ(receiver.fonts[1]->size, 13.7);

    // Measured against the previous choice, only the two traits are new: bold 2 and italic 1 give
    // 3, and the second font keeps its own family.
    ASSERT_TRUE(manager.chooseFont("DejaVu Sans", true, true, 13.7));
    EXPECT_EQ(manager.traitsOfFont(*receiver.fonts[0]), platform::kBoldFontMask | platform::kItalicFontMask);
    EXPECT_EQ(manager.traitsOfFont(*receiver.fonts[1]), 3u);
    EXPECT_EQ(receiver.fonts[1]->family, "Nimbus Sans");
    // The fonts first handed to the receiver are untouched by the conversions.
    EXPECT_EQ(manager.traitsOfFont(*plain), 0u);
    EXPECT_EQ(manager.traitsOfFont(*bold), 2u);
    EXPECT_EQ(manager.traitsOfFont(*platform::FindFont("DejaVu Sans", false, true, 9.0)), 1u);

    // The font shown picked again changes nothing and sends nothing.
    EXPECT_FALSE(manager.chooseFont("DejaVu Sans", true, true, 13.7));
    // Still 2, one for each choice that changed something.
    EXPECT_EQ(receiver.changes, 2);
    // Outside a change a font converts to itself.
    EXPECT_EQ(manager.convertFont(bold), bold);
    manager.orderOutFontPanel();
    EXPECT_FALSE(manager.isPanelVisible());
    // The receiver is declared after the window and so destroyed before it; it leaves the view
    // tree first.
    receiver.removeFromSuperview();
}

// With the panel key, the change goes to the main window's chain.
TEST_F(FontPanelTest, TheMainWindowHearsTheChangeWhenTheKeyWindowDoesNot)
{
    platform::Window main({100, 100, 200, 100}, platform::kTitledWindowMask);
    FontReceiver receiver;
    main.contentView()->addSubview(&receiver);
    main.makeKeyAndOrderFront(nullptr);
    // The order matters: the window becomes key and main first, then the panel takes key alone,
    // which the two assertions below confirm.
    main.makeMainWindow();
    ASSERT_TRUE(main.makeFirstResponder(&receiver));
    platform::Panel panel({400, 100, 100, 100}, platform::kTitledWindowMask | platform::kUtilityWindowMask);
    panel.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(panel.isKeyWindow());
    ASSERT_TRUE(main.isMainWindow());
    receiver.fonts = {platform::FindFont("DejaVu Sans", false, false, 12.0)};
    // No selected font has been set since the reset, and choosing a family still counts as a
    // change.
    EXPECT_TRUE(platform::FontManager::shared().chooseFont("Nimbus Sans", false, false, 12.0));
    EXPECT_EQ(receiver.changes, 1);
    EXPECT_EQ(receiver.fonts[0]->family, "Nimbus Sans");
    receiver.removeFromSuperview();
}
