/*
 * Follows the import statistics from an array of counts to a panel run modally. The first test
 * compares the built text with lines put together from the same string resources; the second makes
 * the panel by class name, checks what its text view holds and ends two modal runs with actions
 * queued on the run loop. Both depend on the fixture, which points the main bundle at the
 * program's resources and registers the panel classes.
 */
#include "app/plugins/importdxfdwgstatscontroller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/plugins/importprogresspanelcontroller.h"
#include "app/plugins/panelclasses.h"
#include "foundation/CString.h"
#include "platform/base/bundle.h"
#include "platform/base/runloop.h"
#include "platform/views/button.h"
#include "platform/views/textview.h"
#include "platform/views/window.h"

namespace
{

// The program's string tables, and the import panels registered as the program registers them.
class ImportStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resource path belongs to the process-wide main bundle, so the old one is kept here
        // and put back in TearDown for the tests that follow.
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        RegisterImportPanelClasses();
    }
    void TearDown() override
    {
        ResetPanelClasses();
        platform::Bundle::main().setResourcePath(m_savedResources);
    }
    static std::u16string Resource(UINT id)
    {
        CString text;
        EXPECT_TRUE(text.LoadString(id)) << id;
        return std::u16string(static_cast<LPCTSTR>(text));
    }
    // Fills the count into the resource's own format, so the expected lines follow the string
    // table rather than a copy of its wording.
    static std::u16string Line(UINT id, int count)
    {
        CString text;
        text.FormatMessage(id, count);
        return std::u16string(static_cast<LPCTSTR>(text));
    }

    std::filesystem::path m_savedResources;
};

TEST_F(ImportStatsTest, TextListsPositiveCountsUnderThreeHeadings)
{
    // Every count 0 (and the hidden ones set): the headings alone.
    CDWGImporterStats stats;
    // These four counts have no line in the text. With 9 in each, a line for any of them would
    // make the text longer than the bare headings.
    for (int hidden : {0, 23, 27, 43})
        stats.counts[hidden] = 9;
    // A negative count is left out just as a zero is.
    stats.counts[5] = -3;
    const std::u16string headings = Resource(20367) + Resource(20409) + Resource(20393);
    EXPECT_EQ(ImportDxfDwgStatsController::statsText(&stats).units(), headings);

    // Index 28 comes after 29; the lines carry their counts.
    stats.counts[28] = 4;
    stats.counts[29] = 7;
    stats.counts[1] = 12;
    stats.counts[18] = 2;
    stats.counts[49] = 1;
    // Counts 1 and 18 come under the first heading, the second heading stays although nothing
    // follows it, and counts 29, 28 and 49 come under the third. Zero counts leave no blank line.
    const std::u16string expected = Resource(20367) + Line(20368, 12) + Line(20387, 2) + Resource(20409) +
                                    Resource(20393) + Line(20390, 7) + Line(20391, 4) + Line(20408, 1);
    EXPECT_EQ(ImportDxfDwgStatsController::statsText(&stats).units(), expected);
    EXPECT_NE(expected.find(u"7"), std::u16string::npos);
    EXPECT_LT(expected.find(Line(20390, 7)), expected.find(Line(20391, 4)));

    EXPECT_EQ(ImportDxfDwgStatsController::statsText(nullptr).units(), u"Stats not set");
}

TEST_F(ImportStatsTest, PanelMadeByClassNameShowsTheTextAndEndsItsModalRun)
{
    CDWGImporterStats stats;
    stats.counts[10] = 3;
    // The statistics travel as a bare pointer inside the argument list, so stats has to live at
    // least until the initializer has read it.
    std::shared_ptr<PanelObject> object =
        PanelClassInstantiate("ImportDxfDwgStatsController", "initWithStats:", {&stats});
    auto* controller = dynamic_cast<ImportDxfDwgStatsController*>(object.get());
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->window(), nullptr);
    ASSERT_NE(controller->statsTextView(), nullptr);
    EXPECT_EQ(controller->statsTextView()->string(), ImportDxfDwgStatsController::statsText(&stats));
    EXPECT_EQ(controller->paragraphStyle().tabStops[0], 10.0);
    EXPECT_EQ(controller->paragraphStyle().tabStops[1], 175.0);
    EXPECT_EQ(controller->paragraphStyle().tabStops[2], 175.0);
    EXPECT_TRUE(controller->paragraphStyle().clipsLines);
    // Without statistics there is no panel: plain init is refused with null.
    EXPECT_EQ(PanelClassInstantiate("ImportDxfDwgStatsController", "init"), nullptr);

    // The button's tag ends the run.
    platform::RunLoop& loop = platform::RunLoop::main();
    platform::Button* pOk = nullptr;
    for (platform::View* view : controller->window()->contentView()->subviews())
        if (auto* button = dynamic_cast<platform::Button*>(view))
            pOk = button;
    ASSERT_NE(pOk, nullptr);
    // showModal blocks, so the click is queued before it is called, and in the modal mode, the one
    // the loop runs in meanwhile.
    loop.performAfterDelay(
        0.1, [&] { platform::sendAction(pOk->action(), pOk->target(), pOk); },
        platform::kModalPanelRunLoopMode);
    EXPECT_EQ(std::any_cast<int>(object->perform("showModal", {})), 1);

    // The close box ends it with 0.
    loop.performAfterDelay(
        0.1, [&] { controller->window()->performClose(nullptr); }, platform::kModalPanelRunLoopMode);
    EXPECT_EQ(controller->showModal(), 0);
    loop.runUntilIdle();
}

} // namespace
