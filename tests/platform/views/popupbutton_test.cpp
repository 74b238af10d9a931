#include "platform/views/popupbutton.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/window.h"

using namespace platform;

namespace
{

// Takes "choose:" and notes the tag its sender answers.
class Chooser : public Responder
{
public:
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {"choose:", [](Responder& r, void* sender)
             { static_cast<Chooser&>(r).tags.push_back(static_cast<View*>(sender)->tagOfSelectedItem()); }},
        };
        return &table;
    }
    std::vector<int> tags;
};

// A pop-up of "75", "150", "300", "600" tagged 0 to 3.
std::unique_ptr<PopUpButton> Quality()
{
    auto button = std::make_unique<PopUpButton>(Rect{0, 0, 120, 22});
    const char16_t* titles[] = {u"75", u"150", u"300", u"600"};
    for (int i = 0; i < 4; ++i)
    {
        button->addItemWithTitle(String(titles[i]));
        button->itemAtIndex(i)->setTag(i);
    }
    return button;
}

Event Key(char16_t key)
{
    const String characters(std::u16string(1, key));
    return Event::keyEvent(Event::Type::KeyDown, Point{}, 0, 0.0, nullptr, characters, characters, false, 0);
}

} // namespace

TEST(PopUpButton, TagMethodsSelectByTagAndAnswerTheSelectedItemsTag)
{
    struct Case
    {
        int selectedBefore; // -1: none
        int tag;
        bool answer;
        int selectedAfter;
        int tagAfter;
    };
    const Case cases[] = {
        {1, 2, true, 2, 2},    // a tag that an item has selects it
        {1, 7, false, 1, 1},   // a tag no item has: NO, the selection kept
        {-1, 9, false, -1, 0}, // no selection stays none; its tag is 0
        {-1, 0, true, 0, 0},   {3, -1, false, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        auto button = Quality();
        button->selectItemAtIndex(c.selectedBefore);
        EXPECT_EQ(button->selectItemWithTag(c.tag), c.answer);
        EXPECT_EQ(button->indexOfSelectedItem(), c.selectedAfter);
        EXPECT_EQ(button->tagOfSelectedItem(), c.tagAfter);
    }
    PopUpButton empty;
    EXPECT_EQ(empty.tagOfSelectedItem(), 0);
    EXPECT_FALSE(empty.selectItemWithTag(0));
}

TEST(PopUpButton, TagOfSelectedItemOfOtherSendersIsTheirOwnOrTheSelectedCells)
{
    Button check(Rect{0, 0, 80, 18});
    EXPECT_EQ(check.tagOfSelectedItem(), 0);
    check.setTag(-12);
    EXPECT_EQ(check.tagOfSelectedItem(), -12);

    MenuItem item(String(u"Quality"), "choose:", String());
    item.setTag(42);
    EXPECT_EQ(item.tagOfSelectedItem(), 42);

    Matrix matrix(Rect{0, 0, 100, 40}, nullptr, 2, 1);
    matrix.cellAtRow(1, 0)->setTag(5);
    EXPECT_EQ(matrix.tagOfSelectedItem(), kNotFound);
    EXPECT_EQ(kNotFound, 2147483647);
    matrix.selectCellAtRow(1, 0);
    EXPECT_EQ(matrix.tagOfSelectedItem(), 5);
    matrix.deselectAllCells();
    EXPECT_EQ(matrix.tagOfSelectedItem(), kNotFound);
}

TEST(PopUpButton, ItemsKeepUniqueTitlesAndTheSelectionFollowsItsItem)
{
    PopUpButton button;
    button.addItemsWithTitles({String(u"A"), String(u"B"), String(u"C")});
    // The first item of an empty pop-up is selected.
    EXPECT_EQ(button.titleOfSelectedItem().utf8(), "A");
    button.selectItemWithTitle(String(u"B"));
    button.insertItemWithTitle(String(u"Z"), 0);
    EXPECT_EQ(button.indexOfSelectedItem(), 2);
    EXPECT_EQ(button.titleOfSelectedItem().utf8(), "B");
    // A title already there moves instead of doubling.
    button.addItemWithTitle(String(u"A"));
    ASSERT_EQ(button.numberOfItems(), 4);
    EXPECT_EQ(button.itemAtIndex(3)->title().utf8(), "A");
    EXPECT_EQ(button.indexOfItemWithTitle(String(u"A")), 3);
    button.removeItemAtIndex(button.indexOfSelectedItem());
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);
    EXPECT_EQ(button.titleOfSelectedItem().utf8(), "");
    button.selectItemAtIndex(10);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);
}

TEST(PopUpButton, ClicksAndArrowsChooseTheNextUsableItemAndSendTheAction)
{
    Chooser chooser;
    Window window(Rect{0, 0, 200, 100}, 0);
    auto* button = static_cast<PopUpButton*>(window.contentView()->addSubview(Quality()));
    button->setTarget(&chooser);
    button->setAction("choose:");
    button->itemAtIndex(2)->setEnabled(false);

    const auto click = [&](Point at)
    {
        button->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, at, 0, 0, &window, 1));
        button->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, at, 0, 0, &window, 1));
    };
    click({10, 10});                             // 0 -> 1
    click({10, 10});                             // 1 -> 3 (2 is disabled)
    click({10, 10});                             // 3 -> 0, wrapping
    click({150, 10});                            // released outside: nothing
    button->keyDown(Key(kUpArrowFunctionKey));   // 0 -> 3, wrapping
    button->keyDown(Key(kUpArrowFunctionKey));   // 3 -> 1
    button->keyDown(Key(kDownArrowFunctionKey)); // 1 -> 3
    EXPECT_EQ(chooser.tags, (std::vector<int>{1, 3, 0, 3, 1, 3}));

    EXPECT_FALSE(button->performClickOnItem(2)); // disabled item
    EXPECT_FALSE(button->performClickOnItem(9));
    EXPECT_TRUE(button->performClickOnItem(0));
    button->setEnabled(false);
    click({10, 10});
    EXPECT_FALSE(button->performClickOnItem(1));
    EXPECT_EQ(chooser.tags, (std::vector<int>{1, 3, 0, 3, 1, 3, 0}));
    EXPECT_EQ(button->indexOfSelectedItem(), 0);
}

TEST(PopUpButton, DrawsItsTitleInsideItsBorder)
{
    auto button = Quality();
    const auto inked = [&](int selected)
    {
        button->selectItemAtIndex(selected);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 22);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, 0, 22);
        cairo_scale(cr, 1, -1);
        button->drawHierarchy(cr, button->bounds());
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        // Dark pixels in the title's part (clear of the border and the arrows).
        int dark = 0;
        for (int y = 3; y < 19; ++y)
        {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                y * cairo_image_surface_get_stride(surface));
            for (int x = 3; x < 90; ++x)
                dark += (row[x] & 0xff) < 128 ? 1 : 0;
        }
        cairo_surface_destroy(surface);
        return dark;
    };
    EXPECT_EQ(inked(-1), 0);
    EXPECT_GT(inked(3), 10);
}
