/*
 * Drives the import progress panel both directly and through the class registry that importers
 * use. Percent values are capped at 100 and kept exactly, while the indicator is redrawn only when
 * the rounded percent changes. Cancelling just raises a flag that the importer has to ask for.
 */
#include "app/plugins/importprogresspanelcontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/plugins/importdxfdwgstatscontroller.h"
#include "app/plugins/panelclasses.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"

namespace
{

class ImportProgressTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterImportPanelClasses(); }
    void TearDown() override { ResetPanelClasses(); }
};

TEST_F(ImportProgressTest, StepsStopAtOneHundred)
{
    ImportProgressPanelController panel;
    EXPECT_EQ(panel.stepSize(), 1.0);
    EXPECT_EQ(panel.percentDone(), 0.0);
    // Four steps of 30 give 30, 60, 90 and then 120, which is cut to 100.
    panel.setStepSize(30.0);
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i)
    {
        panel.step();
        seen.push_back(panel.percentDone());
    }
    EXPECT_EQ(seen, (std::vector<double>{30.0, 60.0, 90.0, 100.0}));
    ASSERT_NE(panel.progressIndicator(), nullptr);
    EXPECT_EQ(panel.progressIndicator()->doubleValue(), 100.0);

    panel.setPercentDone(250.0);
    EXPECT_EQ(panel.percentDone(), 100.0);
    // No lower limit.
    panel.setPercentDone(-5.0);
    EXPECT_EQ(panel.percentDone(), -5.0);
}

TEST_F(ImportProgressTest, IndicatorChangesOncePerWholePercent)
{
    struct Case
    {
        double first;
        double second;
        double shown; // the indicator after both
        int rounded;
    };
    // 42.4 then 42.6: two updates (42, then 43); 42.6 then 42.9: one.
    for (const Case& c : {Case{42.4, 42.6, 42.6, 43}, Case{42.6, 42.9, 42.6, 43}, Case{0.2, 0.4, 0.0, 0}})
    {
        ImportProgressPanelController panel;
        panel.setPercentDone(c.first);
        panel.setPercentDone(c.second);
        EXPECT_EQ(panel.progressIndicator()->doubleValue(), c.shown) << c.first << " " << c.second;
        EXPECT_EQ(panel.roundedPercentDone(), c.rounded);
        EXPECT_EQ(panel.percentDone(), c.second);
    }
}

TEST_F(ImportProgressTest, MadeByClassNameItShowsMessagesAndHearsCancel)
{
    std::shared_ptr<PanelObject> object = PanelClassInstantiate("ImportProgressPanelController", "init");
    auto* panel = dynamic_cast<ImportProgressPanelController*>(object.get());
    ASSERT_NE(panel, nullptr);
    object->perform("setMessage:", {platform::String(u"Reading layers")});
    EXPECT_EQ(panel->taskName()->stringValue(), platform::String(u"Reading layers"));
    // Arguments are passed as std::any, which keeps the exact type: the step is written 25.0 to
    // arrive as a double, not an int.
    object->perform("setStepSize:", {25.0});
    object->perform("step", {});
    EXPECT_EQ(panel->percentDone(), 25.0);
    EXPECT_FALSE(std::any_cast<bool>(object->perform("hasBeenCancelled", {})));

    // The handler prints to standard output, so capturing has to start before the action is sent.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(platform::sendAction("onCancel:", panel, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cancel import\n");
    EXPECT_TRUE(std::any_cast<bool>(object->perform("hasBeenCancelled", {})));
    // Cancelling leaves the panel as it was.
    EXPECT_EQ(panel->percentDone(), 25.0);
}

} // namespace
