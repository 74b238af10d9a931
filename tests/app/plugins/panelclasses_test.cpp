// Panel classes by name, as importers make them: an absent class makes nothing; a registered one
// makes its objects through its initialisers; replacing and unregistering.
#include "app/plugins/panelclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class Recorder : public PanelClass
{
public:
    std::shared_ptr<PanelObject> instantiate(const std::string& initializer,
                                             const PanelArguments& arguments) override
    {
        // Noted before the check, so refused calls show up in the log too.
        log.push_back(initializer + " " + std::to_string(arguments.size()));
        if (initializer != "initWithStats:" || arguments.size() != 1)
            return nullptr;
        // The argument must hold an int; std::any_cast throws on any other type.
        return std::make_shared<Panel>(std::any_cast<int>(arguments[0]), log);
    }

    class Panel : public PanelObject
    {
    public:
        Panel(int count, std::vector<std::string>& log) : m_count(count), m_log(log) {}
        std::any perform(const std::string& selector, const PanelArguments&) override
        {
            m_log.push_back(selector + " " + std::to_string(m_count));
            return selector == "showModal" ? std::any(m_count) : std::any();
        }
        int m_count;
        // Refers to the recorder's own log, so calls to the class and to its panels land in one
        // sequence. The recorder must outlive its panels.
        std::vector<std::string>& m_log;
    };

    std::vector<std::string> log;
};

class PanelClassesTest : public ::testing::Test
{
protected:
    // The registry is shared by the whole process. Clearing it on both sides keeps classes left by
    // other tests out and this test's classes in.
    void SetUp() override { ResetPanelClasses(); }
    void TearDown() override { ResetPanelClasses(); }
};

} // namespace

TEST_F(PanelClassesTest, AnUnregisteredClassMakesNothing)
{
    for (const char* name : {"ImportDxfDwgStatsController", "ImportProgressPanelController", "Nothing", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindPanelClass(name), nullptr);
        EXPECT_EQ(PanelClassInstantiate(name, "init"), nullptr);
        EXPECT_EQ(PanelClassInstantiate(name, "initWithStats:", {3}), nullptr);
    }
}

TEST_F(PanelClassesTest, ARegisteredClassMakesItsObjects)
{
    auto recorder = std::make_shared<Recorder>();
    RegisterPanelClass("Stats", recorder);
    std::shared_ptr<PanelObject> panel = PanelClassInstantiate("Stats", "initWithStats:", {3});
    ASSERT_NE(panel, nullptr);
    const std::any code = panel->perform("showModal", {});
    // The pointer form of any_cast gives null on a wrong type, so the test stops here instead of
    // throwing on the next line.
    ASSERT_NE(std::any_cast<int>(&code), nullptr);
    EXPECT_EQ(std::any_cast<int>(code), 3);
    EXPECT_EQ(PanelClassInstantiate("Stats", "init"), nullptr);
    // The refused init stands last, with 0 arguments: it reached the class, and it was the class
    // that said no.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"initWithStats: 1", "showModal 3", "init 0"}));
    // Other names stay absent.
    EXPECT_EQ(PanelClassInstantiate("Other", "initWithStats:", {3}), nullptr);
}

TEST_F(PanelClassesTest, ReplacingAndUnregistering)
{
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    RegisterPanelClass("Stats", first);
    // A second registration under the same name replaces the first, so the next call reaches
    // second alone.
    RegisterPanelClass("Stats", second);
    PanelClassInstantiate("Stats", "init");
    EXPECT_TRUE(first->log.empty());
    EXPECT_EQ(second->log.size(), 1u);
    // Registering null takes the name out, as unregistering does.
    RegisterPanelClass("Stats", nullptr);
    EXPECT_EQ(FindPanelClass("Stats"), nullptr);
    RegisterPanelClass("Stats", first);
    EXPECT_EQ(FindPanelClass("Stats"), first);
    UnregisterPanelClass("Stats");
    EXPECT_EQ(PanelClassInstantiate("Stats", "init"), nullptr);
    EXPECT_TRUE(first->log.empty());
}
