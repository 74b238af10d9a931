/*
 * Follows the shared text viewer from creation through loading, showing and closing to its
 * successor. The window loads late, so the order of calls matters: a title loads it, and text set
 * earlier is lost.
 */
#include "appkit/textviewer.h"

#include "kit_helpers.h"
#include "platform/base/autorelease.h"
#include "platform/views/textview.h"

namespace
{

class TextViewerTest : public kittest::KitTest
{
protected:
    // Closes a viewer left open by the test and drains the pool before the base class tears down.
    // currentInstance may be null, and a viewer may have no window yet; both are left alone.
    void TearDown() override
    {
        if (appkit::TextViewer* viewer = appkit::TextViewer::currentInstance();
            viewer != nullptr && viewer->window() != nullptr)
            viewer->window()->close();
        platform::drainAutoreleasePool();
        kittest::KitTest::TearDown();
    }
};

} // namespace

TEST_F(TextViewerTest, TitleLoadsTheWindowSoThatTheTextReachesIt)
{
    appkit::TextViewer& viewer = appkit::TextViewer::sharedInstance();
    EXPECT_EQ(&appkit::TextViewer::sharedInstance(), &viewer);
    EXPECT_FALSE(viewer.isWindowLoaded());
    // The text before the title finds no text view yet.
    viewer.setString(u"lost");
    viewer.setTitle(u"Report");
    ASSERT_TRUE(viewer.isWindowLoaded());
    EXPECT_FALSE(viewer.shouldCascadeWindows());
    // Loading does not bring back the text set too early.
    EXPECT_EQ(viewer.textView()->string(), platform::String());
    viewer.setString(u"line one\nline two");
    viewer.showWindow(nullptr);
    EXPECT_EQ(viewer.window()->title(), platform::String(u"Report"));
    EXPECT_EQ(viewer.textView()->string(), platform::String(u"line one\nline two"));
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.windowFrameAutosaveName(), "TextViewerPanel");
}

TEST_F(TextViewerTest, ClosingGivesAFreshViewerAtTheSavedFrame)
{
    appkit::ShowTextInViewer(u"First", u"text");
    appkit::TextViewer* first = appkit::TextViewer::currentInstance();
    ASSERT_NE(first, nullptr);
    const platform::Rect moved{100, 120, 400, 300};
    first->window()->setFrame(moved, false);
    first->window()->performClose(nullptr);
    EXPECT_EQ(appkit::TextViewer::currentInstance(), nullptr);
    // Lets go of what the close left in the pool before a second viewer is made.
    platform::drainAutoreleasePool();

    appkit::ShowTextInViewer(u"Second", u"more");
    appkit::TextViewer* second = appkit::TextViewer::currentInstance();
    ASSERT_NE(second, nullptr);
    // The new viewer opens where the first was moved to, so the frame outlived its window.
    EXPECT_EQ(second->window()->frame(), moved);
    EXPECT_EQ(second->window()->title(), platform::String(u"Second"));
    EXPECT_EQ(second->textView()->string(), platform::String(u"more"));
}
