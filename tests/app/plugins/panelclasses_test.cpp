// Panel classes by name: an absent class answers as an absent panel; a registered one gets each
// operation; replacing and unregistering.
#include "app/plugins/panelclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class Recorder : public PanelClass
{
public:
    void togglePanel(void* sender) override { log.push_back("toggle " + Name(sender)); }
    int state() const override { return 1; }
    void showPanel(void* sender) override { log.push_back("show " + Name(sender)); }
    bool isPanelShown() const override { return true; }
    void showPanelForClass(const std::string& className) override { log.push_back("page " + className); }
    std::any perform(const std::string& selector, const PanelArguments& arguments) override
    {
        log.push_back(selector + " " + std::to_string(arguments.size()));
        return selector == "answer" ? std::any(true) : std::any(7);
    }
    std::shared_ptr<PanelObject> instantiate(const std::string& initializer,
                                             const PanelArguments& arguments) override
    {
        if (initializer != "initWithController:continuePrinting:" || arguments.size() != 2)
            return nullptr;
        return std::make_shared<Sheet>(std::any_cast<bool>(arguments[1]), log);
    }

    class Sheet : public PanelObject
    {
    public:
        Sheet(bool bContinue, std::vector<std::string>& log) : m_bContinue(bContinue), m_log(log) {}
        std::any perform(const std::string& selector, const PanelArguments&) override
        {
            m_log.push_back(selector + (m_bContinue ? " continue" : " stop"));
            return {};
        }
        bool m_bContinue;
        std::vector<std::string>& m_log;
    };

    static std::string Name(void* sender)
    {
        return sender != nullptr ? *static_cast<std::string*>(sender) : "nil";
    }
    std::vector<std::string> log;
};

class PanelClassesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetPanelClasses(); }
    void TearDown() override { ResetPanelClasses(); }
};

} // namespace

TEST_F(PanelClassesTest, AnUnregisteredClassAnswersAsAnAbsentPanel)
{
    for (const char* name :
         {kModelPropertiesController, kDocumentSetupController, kPageTabController, "Nothing"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindPanelClass(name), nullptr);
        PanelClassTogglePanel(name, nullptr);
        PanelClassShowPanel(name, nullptr);
        PanelClassShowPanelForClass(name, kLocationPropertiesController);
        EXPECT_EQ(PanelClassState(name), 0);
        EXPECT_FALSE(PanelClassIsPanelShown(name));
        EXPECT_FALSE(PanelClassPerform(name, "sharedInstance").has_value());
        EXPECT_FALSE(PanelClassPerformBool(name, "isToolPanelShown"));
        EXPECT_EQ(PanelClassInstantiate(name, "initWithController:continuePrinting:", {nullptr, true}),
                  nullptr);
    }
}

TEST_F(PanelClassesTest, ARegisteredClassTakesEveryOperation)
{
    auto recorder = std::make_shared<Recorder>();
    RegisterPanelClass(kDocumentSetupController, recorder);
    std::string sender = "item";
    PanelClassTogglePanel(kDocumentSetupController, &sender);
    PanelClassShowPanel(kDocumentSetupController, nullptr);
    PanelClassShowPanelForClass(kDocumentSetupController, kModelCreditsController);
    EXPECT_EQ(PanelClassState(kDocumentSetupController), 1);
    EXPECT_TRUE(PanelClassIsPanelShown(kDocumentSetupController));
    EXPECT_TRUE(PanelClassPerformBool(kDocumentSetupController, "answer", {1, 2}));
    // A non-bool answer is no yes.
    EXPECT_FALSE(PanelClassPerformBool(kDocumentSetupController, "other"));
    std::shared_ptr<PanelObject> sheet = PanelClassInstantiate(
        kDocumentSetupController, "initWithController:continuePrinting:", {nullptr, true});
    ASSERT_NE(sheet, nullptr);
    sheet->perform("run", {});
    EXPECT_EQ(PanelClassInstantiate(kDocumentSetupController, "init"), nullptr);
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"toggle item", "show nil", "page ModelCreditsController", "answer 2",
                                        "other 0", "run continue"}));
    // Other names stay absent.
    EXPECT_EQ(PanelClassState(kShadowPanelController), 0);
}

TEST_F(PanelClassesTest, ReplacingAndUnregistering)
{
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    RegisterPanelClass(kAreaPanelController, first);
    RegisterPanelClass(kAreaPanelController, second);
    PanelClassTogglePanel(kAreaPanelController, nullptr);
    EXPECT_TRUE(first->log.empty());
    EXPECT_EQ(second->log.size(), 1u);
    RegisterPanelClass(kAreaPanelController, nullptr);
    EXPECT_EQ(FindPanelClass(kAreaPanelController), nullptr);
    RegisterPanelClass(kAreaPanelController, first);
    UnregisterPanelClass(kAreaPanelController);
    EXPECT_EQ(PanelClassState(kAreaPanelController), 0);
}
