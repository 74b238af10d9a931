#include "appkit/preferencescontroller.h"

#include "appkit/nib.h"
#include "kit_helpers.h"

namespace
{

using appkit::RKPreferencePane;
using appkit::RKPreferencesController;
using kittest::KitTest;
using platform::Rect;

class NamedPane : public RKPreferencePane
{
public:
    NamedPane(std::string name, double height) : m_height(height), m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    std::string nibName() const override { return m_height > 0 ? "TestPane" : ""; }
    std::string className() const override { return "NamedPane"; }
    std::unique_ptr<RKPreferencePane> makeAnother() const override
    {
        return std::make_unique<NamedPane>(m_name, m_height);
    }
    void activate() override
    {
        ++activated;
        RKPreferencePane::activate();
    }
    void deactivate() override { ++deactivated; }
    int activated = 0;
    int deactivated = 0;
    double m_height;

private:
    std::string m_name;
};

class OtherPane : public NamedPane
{
public:
    using NamedPane::NamedPane;
};

class PreferencesTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        appkit::registerNib(
            "TestPane",
            [](platform::Object& owner)
            {
                auto& pane = dynamic_cast<NamedPane&>(owner);
                pane.setViewOutlet(std::make_unique<platform::View>(Rect{0, 0, 300, pane.m_height}));
                return true;
            });
        controller.addPane(std::make_unique<NamedPane>("Units", 100));
        controller.addPane(std::make_unique<OtherPane>("Drawing", 200));
        controller.addPane(std::make_unique<NamedPane>("General", 0));
    }
    NamedPane* pane(const std::string& name)
    {
        for (const auto& p : controller.preferencePanes())
            if (p->name() == name)
                return dynamic_cast<NamedPane*>(p.get());
        return nullptr;
    }
    RKPreferencesController controller;
};

TEST_F(PreferencesTest, PanesAreListedByNameAndTheFirstIsShownWithoutADefault)
{
    controller.showPanel(nullptr);
    ASSERT_TRUE(controller.isPanelShown());
    EXPECT_EQ(controller.window()->title().utf8(), "Preferences");
    std::vector<std::string> titles;
    for (const auto& cell : controller.list()->cells())
        titles.push_back(cell.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Drawing", "General", "Units"}));
    EXPECT_EQ(controller.activePane(), pane("Drawing"));
    // Top-aligned in the box.
    EXPECT_EQ(pane("Drawing")->view()->frame(), (Rect{0, 180, 300, 200}));
    EXPECT_EQ(pane("Drawing")->view()->superview(), controller.box());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("Preferences:DefaultPane"), "Drawing");
    EXPECT_TRUE(controller.isActive());
}

TEST_F(PreferencesTest, TheRememberedPaneIsShownAndReshowingActivatesItAgain)
{
    platform::UserDefaults::standard().setString("Preferences:DefaultPane", "Units");
    controller.showPanel(nullptr);
    EXPECT_EQ(controller.activePane(), pane("Units"));
    EXPECT_EQ(controller.list()->selectedRowInColumn(0), 2);
    EXPECT_EQ(pane("Units")->activated, 1);
    controller.hidePanel(nullptr);
    EXPECT_FALSE(controller.isPanelShown());
    controller.showPanel(nullptr);
    EXPECT_EQ(pane("Units")->activated, 2);
    EXPECT_EQ(controller.list()->selectedRowInColumn(0), 2);
}

TEST_F(PreferencesTest, APaneWithoutANibClearsTheBoxAndSaysSo)
{
    controller.showPanel(nullptr);
    EXPECT_TRUE(controller.selectPaneForClass<OtherPane>());
    controller.activatePane(pane("General"));
    EXPECT_TRUE(controller.box()->subviews().empty());
    EXPECT_EQ(pane("Drawing")->deactivated, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "NamedPane failed to provide nibName\n"), log.end());
    // Rows past the panes are logged and left empty.
    appkit::RKBrowserCell cell;
    controller.browserWillDisplayCell(*controller.list(), cell, 3, 0);
    EXPECT_EQ(cell.title, "");
    EXPECT_NE(std::find(log.begin(), log.end(), "row 3 is out of range 3\n"), log.end());
}

TEST_F(PreferencesTest, WithoutItsNibThereIsNoWindow)
{
    appkit::unregisterNib("PreferencesController");
    controller.showPanel(nullptr);
    EXPECT_FALSE(controller.isPanelShown());
    EXPECT_NE(std::find(log.begin(), log.end(), "Could not load NIB file PreferencesController.nib\n"),
              log.end());
    appkit::registerPreferencesControllerNib();
}

TEST_F(PreferencesTest, AsASheetItEndsOnClose)
{
    platform::Window document({100, 100, 800, 600}, platform::kTitledWindowMask);
    document.orderFront(nullptr);
    controller.showAsSheetForWindow(document);
    EXPECT_EQ(document.attachedSheet(), controller.window());
    controller.performClose(nullptr);
    EXPECT_EQ(document.attachedSheet(), nullptr);
    EXPECT_FALSE(controller.isPanelShown());
}

TEST_F(PreferencesTest, PanesAreCopiedFromAnotherController)
{
    RKPreferencesController copy;
    copy.createPanesFrom(controller);
    ASSERT_EQ(copy.preferencePanes().size(), 3u);
    EXPECT_EQ(copy.preferencePanes()[0]->name(), "Units");
    EXPECT_NE(copy.preferencePanes()[0].get(), controller.preferencePanes()[0].get());
}

} // namespace
