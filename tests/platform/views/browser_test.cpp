#include "platform/views/browser.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "tests/platform/views/shownpixels_helpers.h"

using platform::Browser;
using platform::BrowserCell;
using platform::Event;
using platform::String;

namespace
{

// Rows named by the delegate; the count may change between loads.
class Rows : public platform::BrowserDelegate
{
public:
    std::vector<std::string> names;
    int asked = 0;
    int browserNumberOfRowsInColumn(Browser&, int column) override
    {
        return column == 0 ? int(names.size()) : 0;
    }
    void browserWillDisplayCell(Browser&, BrowserCell& cell, int row, int) override
    {
        ++asked;
        cell.setStringValue(String::fromUTF8(names[static_cast<size_t>(row)]));
        cell.setLeaf(true);
    }
};

// Records the senders and the browser's selection at each action.
class Target : public platform::Responder
{
public:
    std::vector<std::pair<void*, int>> actions;
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"picked:", [](platform::Responder& self, void* sender)
             {
                 auto& target = static_cast<Target&>(self);
                 target.actions.emplace_back(sender, static_cast<Browser*>(sender)->selectedRowInColumn(0));
             }}};
        return &table;
    }
};

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rows.names = {"Credits", "General", "Statistics"};
        auto content = std::make_unique<Browser>(platform::Rect{0, 0, 150, 100});
        browser = content.get();
        browser->setDelegate(&rows);
        browser->setTarget(&target);
        browser->setAction("picked:");
        window.setContentView(std::move(content));
    }
    // A press at a point of the browser's own (flipped) coordinates.
    void click(double x, double yFromTop)
    {
        const Event down =
            Event::mouseEvent(Event::Type::LeftMouseDown, {x, 100.0 - yFromTop}, 0, 0.0, &window, 1, 0);
        browser->mouseDown(down);
    }
    void key(char16_t unit)
    {
        const String keys(std::u16string(1, unit));
        browser->keyDown(Event::keyEvent(Event::Type::KeyDown, {}, 0, 0.0, &window, keys, keys, false, 0));
    }

    Rows rows;
    Target target;
    platform::Window window{platform::Rect{100, 100, 150, 100}, platform::kTitledWindowMask};
    Browser* browser = nullptr;
};

} // namespace

TEST_F(BrowserTest, LoadsLeafRowsFromItsDelegateAndKeepsOnlySelectionsInRange)
{
    EXPECT_EQ(browser->numberOfRowsInColumn(0), 0);
    EXPECT_EQ(browser->selectedRowInColumn(0), -1);
    // Selecting before loading loads the column first.
    browser->selectRow(2, 0);
    EXPECT_TRUE(browser->isLoaded());
    EXPECT_EQ(browser->selectedRowInColumn(0), 2);
    ASSERT_NE(browser->loadedCellAtRow(1, 0), nullptr);
    EXPECT_EQ(browser->loadedCellAtRow(1, 0)->stringValue(), String(u"General"));
    EXPECT_TRUE(browser->loadedCellAtRow(1, 0)->isLeaf());
    EXPECT_EQ(browser->loadedCellAtRow(3, 0), nullptr);
    EXPECT_EQ(browser->loadedCellAtRow(0, 1), nullptr);
    EXPECT_EQ(browser->numberOfRowsInColumn(1), 0);
    // Out of range, or another column: no selection, or nothing changed.
    browser->selectRow(5, 0);
    EXPECT_EQ(browser->selectedRowInColumn(0), -1);
    browser->selectRow(1, 0);
    browser->selectRow(0, 1);
    EXPECT_EQ(browser->selectedRowInColumn(0), 1);
    // A reload keeps a selection still in range and drops one beyond the rows.
    rows.names.push_back("Units");
    browser->reloadColumn(0);
    EXPECT_EQ(browser->numberOfRowsInColumn(0), 4);
    EXPECT_EQ(browser->selectedRowInColumn(0), 1);
    browser->selectRow(3, 0);
    rows.names.pop_back();
    browser->reloadColumn(0);
    EXPECT_EQ(browser->selectedRowInColumn(0), -1);
    // Loading column zero starts without a selection.
    browser->selectRow(0, 0);
    browser->loadColumnZero();
    EXPECT_EQ(browser->selectedRowInColumn(0), -1);
    EXPECT_TRUE(target.actions.empty());
}

TEST_F(BrowserTest, ClicksAndArrowsPickRowsAndSendTheActionWithTheBrowser)
{
    browser->loadColumnZero();
    click(20.0, 27.0); // the second row
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].first, static_cast<void*>(browser));
    EXPECT_EQ(target.actions[0].second, 1);
    // Below the rows and outside the width: nothing.
    click(20.0, 80.0);
    click(160.0, 9.0);
    EXPECT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(browser->selectedRowInColumn(0), 1);

    key(platform::kDownArrowFunctionKey);
    key(platform::kDownArrowFunctionKey); // past the last row: stays
    key(platform::kUpArrowFunctionKey);
    ASSERT_EQ(target.actions.size(), 3u);
    EXPECT_EQ(target.actions[1].second, 2);
    EXPECT_EQ(target.actions[2].second, 1);
    EXPECT_EQ(browser->rowAtPoint({10.0, 10.0}), 0);
    EXPECT_EQ(browser->rowAtPoint({10.0, -1.0}), -1);
}

TEST_F(BrowserTest, WithoutATargetTheActionGoesAlongTheResponderChain)
{
    browser->setTarget(nullptr);
    browser->setNextResponder(&target);
    browser->loadColumnZero();
    click(20.0, 9.0);
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].second, 0);
}

TEST_F(BrowserTest, TheSelectedRowIsDrawnHighlighted)
{
    browser->selectRow(1, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 150, 100);
    cairo_t* cairo = cairo_create(surface);
    // The view's drawing space has y up from its bottom left corner.
    cairo_translate(cairo, 0, 100);
    cairo_scale(cairo, 1, -1);
    browser->drawHierarchy(cairo, browser->bounds());
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int yFromTop)
    { return *reinterpret_cast<const uint32_t*>(data + yFromTop * stride + x * 4) & 0xFFFFFFu; };
    // Far right of each row, clear of the text: the second row's band, white above and below.
    EXPECT_EQ(pixel(140, 9), 0xFFFFFFu);
    EXPECT_NE(pixel(140, 27), 0xFFFFFFu);
    EXPECT_EQ(pixel(140, 45), 0xFFFFFFu);
    cairo_surface_destroy(surface);
}

TEST_F(BrowserTest, ShowsItsRowsAndScrollsThoseThatDoNotFit)
{
    // Eight rows of 18 points in a browser of 100: 44 points of them out of sight.
    rows.names = {"Credits", "General", "Statistics", "Units", "Location", "Animation", "Components", "Text"};
    browser->loadColumnZero();
    browser->selectRow(1, 0);
    window.makeKeyAndOrderFront(nullptr);
    platform::qt::ShownImage shown = ShownPixels(window);
    ASSERT_EQ(shown.height, 100);
    EXPECT_GT(InkIn(shown, 2, 1, 80, 16), 10);
    // The selected row: blue, its text white.
    EXPECT_TRUE(IsColour(shown.at(140, 27), 0x3875d6, 10)) << std::hex << shown.at(140, 27);
    EXPECT_EQ(InkIn(shown, 2, 19, 80, 16), 0);
    // Down the wheel through the window: as far as the last row goes.
    window.sendEvent(Event::scrollEvent({75, 50}, 0, 0, &window, 0, -1, false));
    EXPECT_EQ(browser->scrollOffset(), 44.0);
    click(20.0, 95.0);
    EXPECT_EQ(browser->selectedRowInColumn(0), 7);
    shown = ShownPixels(window);
    EXPECT_TRUE(IsColour(shown.at(140, 90), 0x3875d6, 10)) << std::hex << shown.at(140, 90);
    // Up the arrow to the first row: it comes back into sight.
    for (int i = 0; i < 7; ++i)
        key(platform::kUpArrowFunctionKey);
    EXPECT_EQ(browser->selectedRowInColumn(0), 0);
    EXPECT_EQ(browser->scrollOffset(), 0.0);
}
