#include "platform/views/tabview.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cairo.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtpeers.h"
#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

using namespace platform;

namespace
{

// The label's advance in the 13-point system font, read from the font file with FreeType itself: each
// glyph's advance, hinted lightly (whole pixels at 72 dots per inch, as text is laid out on screen).
double FreeTypeWidth(const std::string& utf8)
{
    const std::shared_ptr<const Font> font = systemFont(13.0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!font || FT_Init_FreeType(&library) != 0)
        return -1.0;
    double width = -1.0;
    if (FT_New_Face(library, font->file.c_str(), font->faceIndex, &face) == 0)
    {
        FT_Set_Char_Size(face, 0, 13 * 64, 72, 72);
        width = 0.0;
        const String text = String::fromUTF8(utf8);
        for (char16_t c : text.units())
        {
            if (FT_Load_Char(face, c, FT_LOAD_TARGET_LIGHT) == 0)
                width += face->glyph->advance.x / 64.0;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return width;
}

// Notes what the tab view tells, as "should 1", "will 1", "did 1" (tab indexes).
class TabRecorder : public TabViewDelegate
{
public:
    bool tabViewShouldSelectTabViewItem(TabView& tabView, TabViewItem* item) override
    {
        log.push_back("should " + std::to_string(tabView.indexOfTabViewItem(item)));
        return tabView.indexOfTabViewItem(item) != refused;
    }
    void tabViewWillSelectTabViewItem(TabView& tabView, TabViewItem* item) override
    {
        log.push_back("will " + std::to_string(tabView.indexOfTabViewItem(item)));
    }
    void tabViewDidSelectTabViewItem(TabView& tabView, TabViewItem* item) override
    {
        log.push_back("did " + std::to_string(tabView.indexOfTabViewItem(item)));
    }
    std::vector<std::string> log;
    int refused = -1;
};

std::shared_ptr<TabViewItem> Tab(const char* label, int identifier)
{
    auto item = std::make_shared<TabViewItem>(identifier);
    item->setLabel(String::fromUTF8(label));
    return item;
}

// A tab row across a window, three tabs.
struct TabRow
{
    TabRow()
    {
        tabs = static_cast<TabView*>(
            window.contentView()->addSubview(std::make_unique<TabView>(Rect{0, 75, 400, 25})));
        for (int i = 0; i < 3; ++i)
            tabs->addTabViewItem(Tab(labels[i], i));
        tabs->setDelegate(&recorder);
        window.makeKeyAndOrderFront(nullptr);
    }
    Point CentreInWindow(int index) const
    {
        const Rect r = tabs->rectOfTabViewItem(index);
        return tabs->convertPointToView({r.x + r.width / 2.0, r.y + r.height / 2.0}, nullptr);
    }
    void Click(int index)
    {
        const Point p = CentreInWindow(index);
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseDown, p, 0, 0, &window, 1, 0));
        window.sendEvent(Event::mouseEvent(Event::Type::LeftMouseUp, p, 0, 0, &window, 1, 0));
    }

    const char* labels[3] = {"One", "Second scene (2D)", "\u25BC"};
    Window window{Rect{0, 0, 400, 100}, kTitledWindowMask};
    TabView* tabs = nullptr;
    TabRecorder recorder;
};

} // namespace

// 14 points plus, for each tab, its label's width in the 13-point system font and 20 points; one
// 25-point row high. The tabs stand side by side, each as wide as its label and 20.
TEST(TabView, MinimumSizeIsTheLabelsWidthsAndTheirPadding)
{
    TabRow row;
    double expected = 14.0;
    for (const char* label : row.labels)
    {
        const double width = FreeTypeWidth(label);
        ASSERT_GT(width, 0.0) << label;
        expected += width + 20.0;
    }
    const Size minimum = row.tabs->minimumSize();
    EXPECT_NEAR(minimum.width, expected, 0.5);
    EXPECT_EQ(minimum.height, 25.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(row.tabs->rectOfTabViewItem(i).width, FreeTypeWidth(row.labels[i]) + 20.0, 0.5) << i;
    EXPECT_EQ(row.tabs->rectOfTabViewItem(1).x,
              row.tabs->rectOfTabViewItem(0).x + row.tabs->rectOfTabViewItem(0).width);

    // A longer label widens the row by its own growth; an empty row is the margin alone.
    row.tabs->tabViewItemAtIndex(0)->setLabel(u"One more");
    EXPECT_NEAR(row.tabs->minimumSize().width - minimum.width,
                FreeTypeWidth("One more") - FreeTypeWidth("One"), 0.5);
    TabView empty(Rect{0, 0, 100, 25});
    EXPECT_EQ(empty.minimumSize().width, 14.0);
}

TEST(TabView, SelectionAsksAndTellsTheDelegateInOrder)
{
    TabRow row;
    EXPECT_EQ(row.tabs->selectedTabViewItem(), row.tabs->tabViewItemAtIndex(0));
    row.Click(2);
    EXPECT_EQ(row.recorder.log, (std::vector<std::string>{"should 2", "will 2", "did 2"}));
    EXPECT_EQ(row.tabs->selectedTabViewItem(), row.tabs->tabViewItemAtIndex(2));
    EXPECT_EQ(std::any_cast<int>(row.tabs->selectedTabViewItem()->identifier()), 2);

    // Refused, the click changes nothing; a click on the selected tab asks nothing.
    row.recorder.log.clear();
    row.recorder.refused = 1;
    row.Click(1);
    row.Click(2);
    EXPECT_EQ(row.recorder.log, (std::vector<std::string>{"should 1"}));
    EXPECT_TRUE(row.tabs->tabViewItemAtIndex(2)->isSelected());

    // The program's selection is not asked; removing the selected tab selects its neighbour.
    row.recorder.log.clear();
    row.tabs->selectTabViewItemAtIndex(1);
    row.tabs->removeTabViewItem(row.tabs->tabViewItemAtIndex(1));
    EXPECT_EQ(row.recorder.log, (std::vector<std::string>{"will 1", "did 1", "will 1", "did 1"}));
    EXPECT_EQ(row.tabs->selectedTabViewItem()->label().utf8(), "\u25BC");
    EXPECT_EQ(row.tabs->numberOfTabViewItems(), 2);
}

// Subclasses draw the labels and choose the right click's menu.
TEST(TabView, SubclassesDrawLabelsAndChooseContextMenus)
{
    struct LabelItem : TabViewItem
    {
        using TabViewItem::TabViewItem;
        void drawLabel(bool shouldTruncate, Rect labelRect) override
        {
            drawn = labelRect;
            TabViewItem::drawLabel(shouldTruncate, labelRect);
        }
        Rect drawn;
    };
    struct MenuTabs : TabView
    {
        using TabView::TabView;
        std::shared_ptr<Menu> menuForEvent(const Event& event) override
        {
            clickedTab = tabViewItemAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
            return clickedTab != nullptr ? tabMenu : nullptr;
        }
        std::shared_ptr<Menu> tabMenu = Menu::create(u"Scenes");
        TabViewItem* clickedTab = nullptr;
    };
    Window window(Rect{0, 0, 300, 40}, kTitledWindowMask);
    auto* tabs = static_cast<MenuTabs*>(
        window.contentView()->addSubview(std::make_unique<MenuTabs>(Rect{0, 10, 300, 25})));
    auto item = std::make_shared<LabelItem>(7);
    item->setLabel(u"Front");
    tabs->addTabViewItem(item);
    tabs->addTabViewItem(Tab("Back", 8));
    window.makeKeyAndOrderFront(nullptr);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 25);
    cairo_t* cr = cairo_create(surface);
    tabs->drawHierarchy(cr, tabs->bounds());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(item->drawn, tabs->labelRectOfTabViewItem(0));
    EXPECT_GT(item->drawn.width, 0.0);

    std::vector<const Menu*> popped;
    setContextMenuPresenter(
        [&](const std::shared_ptr<Menu>& menu, void* view)
        {
            EXPECT_EQ(view, tabs);
            popped.push_back(menu.get());
            return true;
        });
    const Rect second = tabs->rectOfTabViewItem(1);
    const Point onSecond = tabs->convertPointToView({second.x + 3, second.y + 3}, nullptr);
    window.sendEvent(Event::mouseEvent(Event::Type::RightMouseDown, onSecond, 0, 0, &window, 1, 1));
    window.sendEvent(Event::mouseEvent(Event::Type::RightMouseDown, Point{1, 20}, 0, 0, &window, 1, 1));
    setContextMenuPresenter(nullptr);
    EXPECT_EQ(popped, std::vector<const Menu*>{tabs->tabMenu.get()});
    EXPECT_EQ(tabs->clickedTab, nullptr); // the last right click hit no tab
    // A right click selects nothing.
    EXPECT_EQ(tabs->selectedTabViewItem(), item.get());

    // Without a presenter of the window's, the display backend pops the menu up at the pointer.
    tabs->tabMenu->addItemWithTitle(u"Add Scene", "addPage:", u"");
    window.sendEvent(Event::mouseEvent(Event::Type::RightMouseDown, onSecond, 0, 0, &window, 1, 1));
    auto* shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (isHeadless())
    {
        EXPECT_EQ(shownMenu, nullptr);
        return;
    }
    ASSERT_NE(shownMenu, nullptr);
    ASSERT_EQ(shownMenu->actions().size(), 1);
    EXPECT_EQ(shownMenu->actions()[0]->text().toStdString(), "Add Scene");
    shownMenu->close();
}

// Under the Qt backend the tab row shows through its peer: a click on the second tab where the peer
// shows it, handed to the window's Qt widget as the window system would, selects that tab.
TEST(TabView, AClickAtThePeerSelectsTheTabThere)
{
    TabRow row;
    if (isHeadless())
    {
        EXPECT_EQ(row.tabs->peer(), nullptr);
        return;
    }
    ASSERT_NE(row.tabs->peer(), nullptr);
    QWidget* area = qt::widgetOfWindowPeer(row.window.peer());
    QWidget* shown = qt::widgetOfViewPeer(row.tabs->peer());
    ASSERT_NE(area, nullptr);
    ASSERT_NE(shown, nullptr);
    // The peer's widget is top-left; the tab's rectangle is the view's, y up.
    const Rect tab = row.tabs->rectOfTabViewItem(1);
    const QPointF local(tab.x + tab.width / 2.0, row.tabs->bounds().height - (tab.y + tab.height / 2.0));
    const QPointF inArea = shown->mapTo(area, local);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, inArea, area->mapToGlobal(inArea), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
    EXPECT_EQ(row.recorder.log, (std::vector<std::string>{"should 1", "will 1", "did 1"}));
    EXPECT_EQ(row.tabs->selectedTabViewItem(), row.tabs->tabViewItemAtIndex(1));
}
