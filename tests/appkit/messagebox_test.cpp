#include "appkit/messagebox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/ustring.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"
#include "platform/views/window.h"

namespace
{

using platform::AlertAlternate;
using platform::AlertDefault;
using platform::AlertOther;
using platform::String;

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_resources = platform::Bundle::main().resourcePath();
        platform::clearAlertAnswers();
    }
    void TearDown() override
    {
        platform::clearAlertAnswers();
        platform::Bundle::main().setResourcePath(m_resources);
    }
    std::filesystem::path m_resources;
};

TEST_F(MessageBoxTest, FlagsChooseTheButtonsAndAnswersTranslateByTheTable)
{
    struct Case
    {
        unsigned flags;
        std::vector<String> buttons; // default, alternate, other; empty: the panel's OK, or none
        int answers[3];              // for the default, alternate and other answer
    };
    const std::vector<Case> cases = {
        {0, {u"", u"", u""}, {1, 1, 1}},
        {1, {u"", u"Cancel", u""}, {1, 2, 1}},
        {2, {u"Abort", u"Retry", u"Ignore"}, {3, 4, 5}},
        {3, {u"Yes", u"Cancel", u"No"}, {6, 2, 7}},
        {4, {u"Yes", u"No", u""}, {6, 7, 1}},
        {5, {u"Retry", u"Cancel", u""}, {4, 2, 1}},
        {6, {u"", u"", u""}, {1, 1, 1}},
        {15, {u"", u"", u""}, {1, 1, 1}},
        {0x23, {u"Yes", u"Cancel", u"No"}, {6, 2, 7}}, // the high bits do not count
        {0x40, {u"", u"", u""}, {1, 1, 1}},
    };
    const int raw[3] = {AlertDefault, AlertAlternate, AlertOther};
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", answer " << raw[i]);
            platform::pushAlertAnswer(raw[i]);
            EXPECT_EQ(tavrel::ui::MessageBox(String(u"Title"), String(u"Message"), c.flags), c.answers[i]);
            const platform::AlertRequest& shown = platform::lastAlert();
            EXPECT_EQ(shown.title, String(u"Title"));
            EXPECT_EQ(shown.message, String(u"Message"));
            EXPECT_EQ(shown.defaultButton, c.buttons[0]);
            EXPECT_EQ(shown.alternateButton, c.buttons[1]);
            EXPECT_EQ(shown.otherButton, c.buttons[2]);
        }
    }
    // A failed panel answers OK.
    platform::pushAlertAnswer(platform::AlertError);
    EXPECT_EQ(tavrel::ui::MessageBox(String(u"T"), String(u"M"), 3), 1);
}

TEST_F(MessageBoxTest, TitlesComeFromTheKitsOwnTableElseTheirKeys)
{
    platform::Bundle::main().setResourcePath(std::filesystem::path(KV_TEST_DATA) / "appkit" / "kitstrings");
    platform::pushAlertAnswer(AlertOther);
    EXPECT_EQ(tavrel::ui::MessageBox(ustring(u"Title"), ustring(u"Message"), 3), 7);
    EXPECT_EQ(platform::lastAlert().defaultButton, String(u"Ja"));
    EXPECT_EQ(platform::lastAlert().alternateButton, String(u"Cancel"));
    EXPECT_EQ(platform::lastAlert().otherButton, String(u"No"));
    platform::pushAlertAnswer(AlertAlternate);
    EXPECT_EQ(tavrel::ui::ModalMessageBox(ustring(u"T\u00e9"), ustring(u"M"), 4), 7);
    EXPECT_EQ(platform::lastAlert().title, String(u"T\u00e9"));
}

TEST_F(MessageBoxTest, AKeyWindowAboveModalPanelsIsLoweredToFloatingAndStaysKey)
{
    struct Case
    {
        int level;
        int after;
    };
    for (const Case& c : {Case{platform::kStatusWindowLevel, platform::kFloatingWindowLevel},
                          Case{platform::kModalPanelWindowLevel, platform::kModalPanelWindowLevel},
                          Case{platform::kNormalWindowLevel, platform::kNormalWindowLevel}})
    {
        platform::Window window({100, 100, 200, 100}, platform::kTitledWindowMask);
        window.setLevel(c.level);
        window.makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(window.isKeyWindow());
        platform::pushAlertAnswer(AlertAlternate);
        EXPECT_EQ(tavrel::ui::RunAlertPanel(u"T", u"M", u"A", u"B", u""), AlertAlternate);
        EXPECT_EQ(window.level(), c.after);
        EXPECT_TRUE(window.isKeyWindow());
    }
}

} // namespace
