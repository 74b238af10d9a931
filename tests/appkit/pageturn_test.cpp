#include "appkit/pageturn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/images/image.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

namespace
{

using appkit::RKPageTurnControl;
using platform::Event;
using platform::Point;
using platform::Rect;

class Pages : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"pageDown:", [](Responder& r, void*) { static_cast<Pages&>(r).turns.push_back("down"); }},
            {"pageUp:", [](Responder& r, void*) { static_cast<Pages&>(r).turns.push_back("up"); }},
        };
        return &table;
    }
    std::vector<std::string> turns;
};

class FlippedView : public platform::View
{
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

TEST(PageTurnTest, TheControlSitsInTheTopRightCornerAndStaysThere)
{
    platform::View view({0, 0, 400, 300});
    platform::View document({10, 20, 200, 100});
    RKPageTurnControl* control = appkit::addPageTurnRelataiveToView(view, document, "pageDown:", "pageUp:");
    ASSERT_NE(control, nullptr);
    // Our "PageCurl" image is 30 x 33.
    EXPECT_EQ(control->frame(), (Rect{180, 87, 30, 33}));
    ASSERT_NE(control->image(), nullptr);
    EXPECT_EQ(control->superview(), &view);
    EXPECT_TRUE(control->title().empty());
    EXPECT_FALSE(control->isBordered());
    EXPECT_EQ(control->target(), nullptr);
    // A second call gives the same control and adds nothing.
    EXPECT_EQ(appkit::addPageTurnRelataiveToView(view, document, "a:", "b:"), control);
    EXPECT_EQ(view.subviews().size(), 1u);
    EXPECT_EQ(control->pageDownAction(), "pageDown:");
    // The corner follows the view's size.
    view.setFrameSize({500, 350});
    EXPECT_EQ(control->frame(), (Rect{280, 137, 30, 33}));
    appkit::removePageTurnControl(view);
    EXPECT_FALSE(appkit::hasPageTurnControl(view));
    appkit::removePageTurnControl(view);

    // In a flipped view the top is the smallest y.
    FlippedView flipped({0, 0, 400, 300});
    control = appkit::addPageTurnRelataiveToView(flipped, flipped, "pageDown:", "pageUp:");
    EXPECT_EQ(control->frame(), (Rect{370, 0, 30, 33}));
    flipped.setFrameSize({420, 500});
    EXPECT_EQ(control->frame(), (Rect{390, 0, 30, 33}));
}

TEST(PageTurnTest, WithoutItsImageTheControlIs30By33)
{
    const auto resources = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(std::filesystem::path(KV_TEST_DATA) / "appkit" / "kitstrings");
    // An image of that name with nothing to draw does not count.
    platform::Image::setImageName(platform::Image::withSize({1, 1}), "PageCurl");
    platform::View view({0, 0, 100, 100});
    RKPageTurnControl* control = appkit::addPageTurnRelataiveToView(view, view, "pageDown:", "pageUp:");
    platform::Bundle::main().setResourcePath(resources);
    EXPECT_EQ(control->image(), nullptr);
    EXPECT_EQ(control->frame(), (Rect{70, 67, 30, 33}));
}

TEST(PageTurnTest, TheUpperLeftHalfTurnsDownTheRestUp)
{
    platform::Window window({0, 0, 200, 200}, platform::kTitledWindowMask);
    auto content = std::make_unique<platform::View>(Rect{0, 0, 200, 200});
    platform::View* view = content.get();
    window.setContentView(std::move(content));
    RKPageTurnControl* control = appkit::addPageTurnRelataiveToView(*view, *view, "pageDown:", "pageUp:");
    const Rect f = control->frame();
    Pages pages;
    struct Case
    {
        Point at; // in the control
        const char* turn;
    };
    const Case cases[] = {
        {{5, 20}, "down"}, {{20, 5}, "up"}, {{10, 10}, "up"}, {{0, 0}, "up"}, {{29, 32}, "down"},
    };
    for (const Case& c : cases)
    {
        pages.turns.clear();
        const Point p{f.x + c.at.x, f.y + c.at.y};
        // No target: the action goes along the chain.
        platform::setFirstResponder(&pages);
        control->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, p, 0, 0, &window, 1));
        control->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, p, 0, 0, &window, 1));
        platform::setFirstResponder(nullptr);
        EXPECT_EQ(pages.turns, std::vector<std::string>{c.turn}) << c.at.x << ", " << c.at.y;
    }
    // Released outside the control: no turn.
    pages.turns.clear();
    control->setTarget(&pages);
    control->mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, {f.x + 5, f.y + 20}, 0, 0, &window, 1));
    control->mouseUp(Event::mouseEvent(Event::Type::LeftMouseUp, {f.x - 5, f.y + 20}, 0, 0, &window, 1));
    EXPECT_TRUE(pages.turns.empty());
}

} // namespace
