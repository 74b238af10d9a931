/*
 * Moves a mouse position over a view's tracking rectangles, then calls actions by name and passes
 * events up a responder chain. Owners hear of a crossing only when a move changes whether the
 * position is inside a rectangle. An event that a responder does not handle goes to its next
 * responder until one takes it or the chain ends.
 */
#include "platform/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class Owner : public NSResponder
{
public:
    void mouseEntered(const NSEvent& e) override
    {
        // The tracking number tells which rectangle was crossed, as one owner serves both.
        heard.push_back("in " + std::to_string(e.trackingNumber()));
    }
    void mouseExited(const NSEvent& e) override
    {
        heard.push_back("out " + std::to_string(e.trackingNumber()));
    }
    std::vector<std::string> heard;
};

} // namespace

TEST(View, TrackingRectanglesTellTheirOwnersOfCrossings)
{
    NSView view(platform::Rect{10, 10, 100, 50});
    EXPECT_EQ(view.bounds().x, 0);
    EXPECT_EQ(view.bounds().width, 100);
    Owner owner;
    int userData = 7;
    const int left = view.addTrackingRect({0, 0, 50, 50}, &owner, &userData, false);
    const int right = view.addTrackingRect({50, 0, 50, 50}, &owner, nullptr, true); // assumed inside
    view.mouseMovedTo({10, 10});
    // Still inside the left rectangle, so nothing is sent.
    view.mouseMovedTo({20, 20});
    // A rectangle holds its near edge but not its far one: x = 50 is outside 0 to 50 and inside 50
    // to 100.
    view.mouseMovedTo({50, 20}); // the shared edge belongs to the right one
    // y = 80 is beyond the height of 50, so the right one is left.
    view.mouseMovedTo({60, 80});
    // Assumed inside, the right one tells of leaving at the first move.
    const std::string l = std::to_string(left);
    const std::string r = std::to_string(right);
    // Within one move the rectangles speak in the order they were added.
    EXPECT_EQ(owner.heard,
              (std::vector<std::string>{"in " + l, "out " + r, "out " + l, "in " + r, "out " + r}));
    view.removeTrackingRect(left);
    EXPECT_EQ(view.trackingRectCount(), 1);
}

TEST(View, SelectorsAnswerFromTheActionTableAndEventsClimbTheChain)
{
    platform::Object object;
    EXPECT_FALSE(object.respondsToSelector("viewTop:"));
    EXPECT_FALSE(object.performSelector("viewTop:", nullptr, nullptr));
    int calls = 0;
    object.setAction("viewTop:",
                     [&](void* pSender, const NSEvent*)
                     {
                         EXPECT_EQ(pSender, &object);
                         ++calls;
                     });
    EXPECT_TRUE(object.respondsToSelector("viewTop:"));
    // The colon is part of the name.
    EXPECT_FALSE(object.respondsToSelector("viewTop"));
    EXPECT_TRUE(object.performSelector("viewTop:", &object, nullptr));
    EXPECT_EQ(calls, 1);

    NSButton button;
    Owner top;
    NSView middle;
    button.setNextResponder(&middle);
    middle.setNextResponder(&top);
    // Neither the button nor the middle view handles it, so it climbs two steps to the owner.
    button.mouseEntered(NSEvent(NSEvent::Type::MouseEntered, {0, 0}, 3));
    EXPECT_EQ(top.heard, std::vector<std::string>{"in 3"});
    NSButton alone;
    alone.mouseExited(NSEvent(NSEvent::Type::MouseExited, {0, 0})); // nobody above: dropped
}
