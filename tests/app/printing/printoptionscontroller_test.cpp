#include "app/printing/printoptionscontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/printing/printoptions.h"
#include "appkit/nib.h"
#include "platform/base/defaults.h"
#include "platform/menus/menu.h"
#include "platform/printing/printing.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "tests/support/document_helpers.h"

namespace
{

// Each test has a user-defaults file of its own (and a scratch XDG data folder).
class PrintOptionsControllerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_options = std::make_shared<PrintOptions>();
    }

    // The controller is a responder and an object; actions go through its responder side.
    static bool Send(PrintOptionsController& controller, const char* selector, void* sender)
    {
        return static_cast<platform::Responder&>(controller).performSelector(selector, sender);
    }
    platform::UserDefaults& Defaults() { return platform::UserDefaults::standard(); }
    std::unique_ptr<PrintOptionsController> Controller()
    {
        return std::make_unique<PrintOptionsController>(nullptr, m_options, &m_info);
    }

    std::shared_ptr<PrintOptions> m_options;
    platform::PrintInfo m_info;
};

TEST_F(PrintOptionsControllerTest, TheAccessoryHoldsTheThreeControls)
{
    auto controller = Controller();
    platform::View* view = controller->accessoryView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->accessoryView(), view); // built once
    ASSERT_NE(controller->vectorCheckBox(), nullptr);
    ASSERT_NE(controller->printQualityMenu(), nullptr);
    ASSERT_NE(controller->lineWeightCombo(), nullptr);
    EXPECT_TRUE(controller->vectorCheckBox()->isDescendantOf(view));
    EXPECT_EQ(controller->vectorCheckBox()->buttonType(), platform::kSwitchButton);

    platform::PopUpButton* menu = controller->printQualityMenu();
    ASSERT_EQ(menu->numberOfItems(), 4);
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_EQ(menu->indexOfItemWithTag(tag), tag);
    platform::ComboBox* combo = controller->lineWeightCombo();
    const char* const weights[] = {"0.25", "0.5", "0.75", "1", "1.5", "2", "3", "6"};
    ASSERT_EQ(combo->numberOfItems(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(combo->itemObjectValueAtIndex(i).utf8(), weights[i]);
    controller->accessoryView();
    EXPECT_EQ(combo->numberOfItems(), 8); // the list is filled once
}

TEST_F(PrintOptionsControllerTest, QualityTags)
{
    const int tags[][2] = {{0, 75}, {1, 150}, {2, 300}, {3, 600}, {4, 150}, {-1, 150}, {99, 150}};
    for (const auto& t : tags)
        EXPECT_EQ(PrintOptionsController::pixelsPerInchForTag(t[0]), static_cast<float>(t[1])) << t[0];
}

// The stored resolution selects its item; one that is not offered keeps its value on the 150 item; one
// below screen resolution, none, or one that is no finite number becomes 150.
TEST_F(PrintOptionsControllerTest, StoredResolutionSelectsItsItem)
{
    const struct
    {
        const char* stored; // null: absent
        float ppi;
        int tag;
    } cases[] = {
        {"300", 300, 2},
        {"100", 100, 1},
        {"50", 150, 1},
        {nullptr, 150, 1},
        {"75", 75, 0},
        {"600", 600, 3},
        {"600.0004", 600.0004f, 3},
        {"71.9", 150, 1},
        {"72", 72, 1},
        {"nan", 150, 1},
        {"inf", 150, 1},
        {"1e300", 150, 1},
    };
    for (const auto& c : cases)
    {
        if (c.stored)
            Defaults().setString("Print.PixelsPerInch", c.stored);
        else
            Defaults().removeKey("Print.PixelsPerInch");
        auto controller = Controller();
        ASSERT_NE(controller->accessoryView(), nullptr);
        const std::string label = c.stored ? c.stored : "absent";
        EXPECT_FLOAT_EQ(m_options->pixelsPerInch(), c.ppi) << label;
        EXPECT_EQ(controller->printQualityMenu()->tagOfSelectedItem(), c.tag) << label;
    }
}

// The stored weight is shown and its item selected; one not above 0 (or no finite number) becomes
// 0.5; one not offered stays the weight with no item selected.
TEST_F(PrintOptionsControllerTest, StoredLineWeightSelectsItsItem)
{
    const struct
    {
        const char* stored; // null: absent
        float weight;
        int index;
        const char* text;
    } cases[] = {
        {"0", 0.5f, 1, "0.5"},          {"-2", 0.5f, 1, "0.5"},   {nullptr, 0.5f, 1, "0.5"},
        {"0.75", 0.75f, 2, "0.75"},     {"1.2", 1.2f, -1, "1.2"}, {"6", 6, 7, "6"},
        {"0.2505", 0.2505f, 0, "0.25"}, {"nan", 0.5f, 1, "0.5"},  {"inf", 0.5f, 1, "0.5"},
    };
    for (const auto& c : cases)
    {
        if (c.stored)
            Defaults().setString("Print.Lineweight", c.stored);
        else
            Defaults().removeKey("Print.Lineweight");
        auto controller = Controller();
        ASSERT_NE(controller->accessoryView(), nullptr);
        const std::string label = c.stored ? c.stored : "absent";
        EXPECT_FLOAT_EQ(m_options->lineWeight(), c.weight) << label;
        EXPECT_EQ(controller->lineWeightCombo()->indexOfSelectedItem(), c.index) << label;
        EXPECT_EQ(controller->lineWeightCombo()->stringValue().utf8(), c.text) << label;
    }
}

TEST_F(PrintOptionsControllerTest, StoredVectorModeSetsTheCheckBox)
{
    for (const bool stored : {true, false})
    {
        Defaults().setBool("Print.VectorMode", stored);
        m_options->setVectorMode(!stored);
        auto controller = Controller();
        ASSERT_NE(controller->accessoryView(), nullptr);
        EXPECT_EQ(m_options->vectorMode(), stored);
        EXPECT_EQ(controller->vectorCheckBox()->state(), stored ? 1 : 0);
        // A drawing of lines has no resolution to choose.
        EXPECT_EQ(controller->printQualityMenu()->isEnabled(), !stored);
    }
    // Every showing starts again from the defaults, whatever the options were set to since.
    auto controller = Controller();
    controller->accessoryView();
    m_options->setVectorMode(true);
    m_options->setPixelsPerInch(600);
    controller->accessoryView();
    EXPECT_FALSE(m_options->vectorMode());
    EXPECT_EQ(m_options->pixelsPerInch(), 150.0f);
}

// What the user does to the controls reaches the document's options at once.
TEST_F(PrintOptionsControllerTest, TheControlsWriteIntoThePrintOptions)
{
    auto controller = Controller();
    ASSERT_NE(controller->accessoryView(), nullptr);

    platform::Button* box = controller->vectorCheckBox();
    box->setState(1);
    EXPECT_TRUE(Send(*controller, "onVectorModeChanged:", box));
    EXPECT_TRUE(m_options->vectorMode());
    EXPECT_FALSE(controller->printQualityMenu()->isEnabled());
    box->setState(0);
    Send(*controller, "onVectorModeChanged:", box);
    EXPECT_FALSE(m_options->vectorMode());
    EXPECT_TRUE(controller->printQualityMenu()->isEnabled());
    m_options->setVectorMode(true);
    controller->onVectorModeChanged(nullptr);
    EXPECT_FALSE(m_options->vectorMode());

    platform::PopUpButton* menu = controller->printQualityMenu();
    EXPECT_TRUE(menu->performClickOnItem(2));
    EXPECT_EQ(m_options->pixelsPerInch(), 300.0f);
    EXPECT_TRUE(menu->performClickOnItem(0));
    EXPECT_EQ(m_options->pixelsPerInch(), 75.0f);
    // A sender with no selection (Cocoa's "not found") changes nothing; an unknown tag means 150.
    platform::View notFound;
    notFound.setTag(platform::kNotFound);
    Send(*controller, "onPrintQualityChanged:", &notFound);
    EXPECT_EQ(m_options->pixelsPerInch(), 75.0f);
    platform::View other;
    other.setTag(12);
    Send(*controller, "onPrintQualityChanged:", &other);
    EXPECT_EQ(m_options->pixelsPerInch(), 150.0f);
}

// Typing 1.2 after choosing 1 sets 1.2 and clears the choice; typing the chosen value keeps it.
TEST_F(PrintOptionsControllerTest, ATypedWeightClearsAStaleChoice)
{
    auto controller = Controller();
    ASSERT_NE(controller->accessoryView(), nullptr);
    platform::ComboBox* combo = controller->lineWeightCombo();
    EXPECT_TRUE(combo->performClickOnItem(3));
    EXPECT_EQ(m_options->lineWeight(), 1.0f);
    EXPECT_EQ(combo->indexOfSelectedItem(), 3);

    combo->setStringValue(platform::String::fromUTF8("1.0004"));
    EXPECT_TRUE(combo->sendAction());
    EXPECT_FLOAT_EQ(m_options->lineWeight(), 1.0004f);
    EXPECT_EQ(combo->indexOfSelectedItem(), 3);

    combo->setStringValue(platform::String::fromUTF8("1.2"));
    EXPECT_TRUE(combo->sendAction());
    EXPECT_FLOAT_EQ(m_options->lineWeight(), 1.2f);
    EXPECT_EQ(combo->indexOfSelectedItem(), -1);

    // A plain text field has no choice to clear.
    platform::TextField field;
    field.setStringValue(platform::String::fromUTF8("2.5"));
    Send(*controller, "onLineWeightChanged:", &field);
    EXPECT_EQ(m_options->lineWeight(), 2.5f);
}

// Going away, a controller whose view was built saves the choices (also after a cancel); one that
// never built it writes nothing.
TEST_F(PrintOptionsControllerTest, ChoicesAreSavedWhenTheControllerGoes)
{
    Controller().reset();
    EXPECT_FALSE(Defaults().hasKey("Print.VectorMode"));
    EXPECT_FALSE(Defaults().hasKey("Print.PixelsPerInch"));
    EXPECT_FALSE(Defaults().hasKey("Print.Lineweight"));

    {
        auto controller = Controller();
        controller->accessoryView();
        m_options->setVectorMode(true);
        m_options->setPixelsPerInch(300);
        m_options->setLineWeight(1.2f);
    }
    EXPECT_TRUE(Defaults().boolForKey("Print.VectorMode"));
    EXPECT_FLOAT_EQ(static_cast<float>(Defaults().doubleForKey("Print.PixelsPerInch")), 300.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Defaults().doubleForKey("Print.Lineweight")), 1.2f);
    EXPECT_FALSE(Defaults().hasKey("Print.LineWeight")); // the model's key lives in the model

    // The next panel starts from what was saved.
    m_options = std::make_shared<PrintOptions>();
    auto controller = Controller();
    controller->accessoryView();
    EXPECT_TRUE(m_options->vectorMode());
    EXPECT_EQ(controller->printQualityMenu()->tagOfSelectedItem(), 2);
    EXPECT_FLOAT_EQ(m_options->lineWeight(), 1.2f);
    EXPECT_EQ(controller->lineWeightCombo()->indexOfSelectedItem(), -1);
}

// A nib that gives no view: no accessory, nothing saved.
TEST_F(PrintOptionsControllerTest, NoViewWithoutTheNib)
{
    appkit::unregisterNib(PrintOptionsController::kNibName);
    {
        auto controller = Controller();
        EXPECT_EQ(controller->accessoryView(), nullptr);
    }
    PrintOptionsController::registerNib();
    EXPECT_FALSE(Defaults().hasKey("Print.VectorMode"));
}

} // namespace
