/*
 * Exercises a pop-up button from its item list up to its open menu. The first tests check
 * selection by tag, title and index without a window. The later ones put a button with four items
 * into a real window, feed it mouse and key events, and look at three results: the tags sent with
 * the action, the selected index, and whether the menu is still open. The menu is a window of its
 * own, so its points have to be converted before they are used in events for the button's window.
 */
#include "platform/views/popupbutton.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/screen.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/control_helpers.h"

using namespace platform;

namespace
{

// Takes "choose:" and notes the tag its sender answers.
struct Chooser : kvtest::ActionTaker<View, int>
{
    // The tag is read while the action is being sent, so a recorded value also shows that the
    // selection had changed before the target was called.
    Chooser() : ActionTaker("choose:", [](View* button) { return button->tagOfSelectedItem(); }) {}
};

// A pop-up of "75", "150", "300", "600" tagged 0 to 3.
std::unique_ptr<PopUpButton> Quality()
{
    auto button = std::make_unique<PopUpButton>(Rect{0, 0, 120, 22});
    const char16_t* titles[] = {u"75", u"150", u"300", u"600"};
    for (int i = 0; i < 4; ++i)
    {
        button->addItemWithTitle(String(titles[i]));
        // Tags equal indexes, so a tag sent with the action also tells which item was chosen.
        button->itemAtIndex(i)->setTag(i);
    }
    return button;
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
    // In the last case tag -1 is looked up like another tag and found on no item; it does not
    // clear the selection as index -1 does.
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
        // Adding the first item selected it, so even the cases without a selection have to set it
        // here.
        button->selectItemAtIndex(c.selectedBefore);
        EXPECT_EQ(button->selectItemWithTag(c.tag), c.answer);
        EXPECT_EQ(button->indexOfSelectedItem(), c.selectedAfter);
        EXPECT_EQ(button->tagOfSelectedItem(), c.tagAfter);
    }
    PopUpButton empty;
    // Tag 0 is the answer for no selection as well as a valid tag; indexOfSelectedItem tells the
    // two apart.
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
    // A matrix without a selection answers kNotFound, where a pop-up button answers 0.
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
    // "B" was at 1 and the insertion in front pushes it to 2: the selection belongs to the item,
    // not to the index.
    EXPECT_EQ(button.indexOfSelectedItem(), 2);
    EXPECT_EQ(button.titleOfSelectedItem().utf8(), "B");
    // A title already there moves instead of doubling.
    button.addItemWithTitle(String(u"A"));
    // Z, A, B, C becomes Z, B, C, A, still four items.
    ASSERT_EQ(button.numberOfItems(), 4);
    EXPECT_EQ(button.itemAtIndex(3)->title().utf8(), "A");
    EXPECT_EQ(button.indexOfItemWithTitle(String(u"A")), 3);
    button.removeItemAtIndex(button.indexOfSelectedItem());
    // Removing the selected item leaves nothing selected; no neighbour takes over.
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);
    EXPECT_EQ(button.titleOfSelectedItem().utf8(), "");
    // An index past the end selects nothing, and does not fail.
    button.selectItemAtIndex(10);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);
}

// A titled window with the quality pop-up at (20, 40), "300" disabled, "150" selected, and a text
// field beside it that takes the focus.
struct QualityWindow
{
    QualityWindow() : window(Rect{300, 300, 300, 120}, kTitledWindowMask)
    {
        // The window's content view takes over the button and hands back the plain view pointer,
        // so the cast restores the type that Quality() made. The pointer is good as long as the
        // window is.
        button = static_cast<PopUpButton*>(window.contentView()->addSubview(Quality()));
        button->setFrameOrigin({20, 40});
        button->setTarget(&chooser);
        button->setAction("choose:");
        button->itemAtIndex(2)->setEnabled(false);
        // Index 1 is the starting selection, so a test that expects 1 afterwards expects no
        // change.
        button->selectItemAtIndex(1);
        field = static_cast<TextField*>(
            window.contentView()->addSubview(std::make_unique<TextField>(Rect{180, 40, 100, 22})));
        window.makeKeyAndOrderFront(nullptr);
    }
    // A point of the open menu's row, in the button's window.
    Point row(int index) const
    {
        // Needs the menu to be open, since both the row and the menu window are asked for here.
        const Rect rect = button->rectOfItemInMenu(index);
        const Window* menu = button->menuWindow();
        // Drag events go to the button's window even when the pointer is over the menu, so the
        // point goes from the menu to the screen and from there into that window.
        return window.convertScreenToBase(menu->convertBaseToScreen({rect.x + 30, rect.y + rect.height / 2}));
    }
    void mouse(Event::Type type, Point at)
    {
        window.sendEvent(Event::mouseEvent(type, at, 0, 0, &window, 1));
    }
    void click(Point at)
    {
        mouse(Event::Type::LeftMouseDown, at);
        mouse(Event::Type::LeftMouseUp, at);
    }
    void key(char16_t key)
    {
        const String characters(std::u16string(1, key));
        window.sendEvent(Event::keyEvent(Event::Type::KeyDown, Point{}, 0, 0.0, &window, characters,
                                         characters, false, 0));
    }
    // A click on the menu's own window, as the window system gives it there.
    void clickInMenu(int index)
    {
        // The point stays in the menu window's own coordinates here, as the events are sent to
        // that window.
        Window* menu = button->menuWindow();
        const Rect rect = button->rectOfItemInMenu(index);
        const Point at{rect.x + 30, rect.y + rect.height / 2};
        menu->sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, at, 0, 0, menu, 1));
        menu->sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, at, 0, 0, menu, 1));
    }

    // Declared before the window so that it is destroyed after it: the button's target outlives
    // the button.
    Chooser chooser;
    Window window;
    PopUpButton* button = nullptr;
    TextField* field = nullptr;
    // The button covers x from 20 to 140 and y from 40 to 62, so y = 51 is its middle.
    const Point onButton{60, 51};
};

TEST(PopUpButton, AClickOpensTheMenuWithTheSelectedItemOverTheButton)
{
    QualityWindow w;
    // A press and release on the same spot open the menu and leave it open, although the row of
    // "150" lies under the pointer at the release.
    w.click(w.onButton);
    ASSERT_TRUE(w.button->isMenuOpen());
    Window* menu = w.button->menuWindow();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->parentWindow(), &w.window);
    // The open menu does not become the key window, so keys keep coming through the button's
    // window.
    EXPECT_TRUE(w.window.isKeyWindow());
    EXPECT_EQ(w.window.firstResponder(), w.button);
    // Nothing chosen yet; "150" lit and lying over the button's middle.
    EXPECT_EQ(w.chooser.values, std::vector<int>{});
    EXPECT_EQ(w.button->highlightedIndex(), 1);
    const Rect row = w.button->rectOfItemInMenu(1);
    const Point rowMiddle = menu->convertBaseToScreen({row.x, row.y + row.height / 2});
    const Point buttonMiddle = w.window.convertBaseToScreen({20, 51});
    // Compared on the screen, the one coordinate system the two windows share; half a point allows
    // for rounding.
    EXPECT_NEAR(rowMiddle.y, buttonMiddle.y, 0.5);
    EXPECT_NEAR(menu->frame().x, buttonMiddle.x, 0.5);
    EXPECT_GE(menu->frame().width, w.button->frame().width);
    // Each item has a row, top down, no two overlapping.
    for (int i = 1; i < w.button->numberOfItems(); ++i)
        EXPECT_LE(w.button->rectOfItemInMenu(i).maxY(), w.button->rectOfItemInMenu(i - 1).y);
}

TEST(PopUpButton, TheMenuChoosesByClickDragOrKeysAndSendsTheActionOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(QualityWindow&)> act;
        // The tags the target got, in order; empty means that no action was sent.
        std::vector<int> sent;
        int selected;
        bool openAfter;
    };
    const Case cases[] = {
        {"a click on an item",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             w.clickInMenu(3);
         },
         {3},
         3,
         false},
        {"a click on the disabled item",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             // A disabled item does not end the choice: nothing is sent and the menu stays open.
             w.clickInMenu(2);
         },
         {},
         1,
         true},
        {"a press dragged onto an item and released",
         [](QualityWindow& w)
         {
             // The press alone opens the menu, which has to happen before row(0) can be worked out
             // for the drag.
             w.mouse(Event::Type::LeftMouseDown, w.onButton);
             w.mouse(Event::Type::LeftMouseDragged, w.row(0));
             w.mouse(Event::Type::LeftMouseUp, w.row(0));
         },
         {0},
         0,
         false},
        {"a press released off the button and the menu",
         [](QualityWindow& w)
         {
             w.mouse(Event::Type::LeftMouseDown, w.onButton);
             // This point is inside the window but beyond the button, and unlike a release on the
             // button it closes the menu.
             w.mouse(Event::Type::LeftMouseDragged, {280, 110});
             w.mouse(Event::Type::LeftMouseUp, {280, 110});
         },
         {},
         1,
         false},
        {"down passes the disabled item, Return chooses",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             // The highlight starts at the selected index 1 and skips the disabled 2, so one press
             // reaches 3.
             w.key(kDownArrowFunctionKey);
             w.key(kCarriageReturnCharacter);
         },
         {3},
         3,
         false},
        {"the keys alone: Space opens, the highlight stops at the first item, Enter chooses",
         [](QualityWindow& w)
         {
             // No click gives the button the focus here, so it is set by hand.
             w.window.makeFirstResponder(w.button);
             w.key(u' ');
             // More presses than there are items above: the highlight goes from 1 to 0 and stays.
             // If it wrapped round, it would go 0, 3, 1 and Enter would send 1.
             for (int i = 0; i < 3; ++i)
                 w.key(kUpArrowFunctionKey);
             w.key(kEnterCharacter);
         },
         {0},
         0,
         false},
        {"Escape closes unchanged",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             // The highlight has moved to 3, but the selection changes when an item is chosen, not
             // while moving.
             w.key(kDownArrowFunctionKey);
             w.key(kEscapeCharacter);
         },
         {},
         1,
         false},
        {"a second click on the button closes it",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             w.click(w.onButton);
         },
         {},
         1,
         false},
        {"a press elsewhere in the window closes it",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             // The point is right of the button, which ends at x = 140, and above the text field,
             // so no control takes the press.
             w.click({150, 100});
         },
         {},
         1,
         false},
        {"the focus going to another view closes it",
         [](QualityWindow& w)
         {
             w.click(w.onButton);
             // This point lies in the text field, which covers x from 180 to 280 and takes the
             // focus.
             w.click({200, 50});
         },
         {},
         1,
         false},
        {"a disabled button does not open",
         [](QualityWindow& w)
         {
             w.button->setEnabled(false);
             w.click(w.onButton);
             // The key is tried as well, since Space is the other way to open the menu.
             w.key(u' ');
         },
         {},
         1,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, as some leave the menu open or the button disabled.
        QualityWindow w;
        c.act(w);
        EXPECT_EQ(w.chooser.values, c.sent);
        EXPECT_EQ(w.button->indexOfSelectedItem(), c.selected);
        EXPECT_EQ(w.button->isMenuOpen(), c.openAfter);
    }
}

TEST(PopUpButton, PerformClickOnItemTakesOnlyUsableItemsOfAnEnabledButton)
{
    QualityWindow w;
    EXPECT_FALSE(w.button->performClickOnItem(2)); // disabled item
    // An index past the end is refused like a disabled item.
    EXPECT_FALSE(w.button->performClickOnItem(9));
    EXPECT_TRUE(w.button->performClickOnItem(0));
    w.button->setEnabled(false);
    // Item 1 is usable by itself; the refusal comes from the button.
    EXPECT_FALSE(w.button->performClickOnItem(1));
    // The one accepted call sent the one action; the refused ones neither sent nor selected.
    EXPECT_EQ(w.chooser.values, (std::vector<int>{0}));
    EXPECT_EQ(w.button->indexOfSelectedItem(), 0);
}

TEST(PopUpButton, TheMenuStaysOnTheScreenAndGoesWithTheButton)
{
    QualityWindow w;
    // The window at the screen's bottom: the menu opens upwards as far as needed.
    const Rect visible = w.window.screen()->visibleFrame();
    w.window.setFrameOrigin({visible.x, visible.y});
    // With the first item over the button the other three would hang below it, and here that is
    // below the screen's edge, so the menu has to be pushed up.
    w.button->selectItemAtIndex(0);
    w.click(w.onButton);
    ASSERT_TRUE(w.button->isMenuOpen());
    EXPECT_GE(w.button->menuWindow()->frame().y, visible.y);
    // Hidden, the button closes its menu.
    w.button->setHidden(true);
    EXPECT_FALSE(w.button->isMenuOpen());
}

TEST(PopUpButton, DrawsItsTitleInsideItsBorder)
{
    auto button = Quality();
    const auto inked = [&](int selected)
    {
        button->selectItemAtIndex(selected);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 22);
        cairo_t* cr = cairo_create(surface);
        // A white ground first, so that dark pixels can come from the button's drawing alone.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // Turns cairo's downward y axis into the view's upward one.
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
    // Without a selection there is no title, which also shows that the counted area holds no dark
    // pixels of the border or the arrows.
    EXPECT_EQ(inked(-1), 0);
    EXPECT_GT(inked(3), 10);
}
