/*
 * Moves a pointer over a MouseEntryButton and records who hears of it. The delegate and the next
 * responder write to one shared list, so each row checks both who was told and in which order. An
 * event goes to the delegate when it has the matching action, and otherwise on to the responder
 * chain.
 */
#include "app/modelwindow/mouseentrybutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Hears what reaches the responder chain above the button.
class ChainEnd : public NSResponder
{
public:
    void mouseEntered(const NSEvent&) override { heard.push_back("chain entered"); }
    void mouseExited(const NSEvent&) override { heard.push_back("chain exited"); }
    std::vector<std::string> heard;
};

} // namespace

TEST(MouseEntryButton, TellsTheDelegateWhatItAnswersAndPassesTheRestOn)
{
    struct Case
    {
        const char* name;
        bool bDelegate;
        bool bEntering;
        bool bExiting;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no delegate", false, false, false, {"chain entered", "chain exited"}},
        {"a delegate answering neither", true, false, false, {"chain entered", "chain exited"}},
        {"entering only", true, true, false, {"delegate entered", "chain exited"}},
        {"both", true, true, true, {"delegate entered", "delegate exited"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The button is 80 wide and 20 high; the points below are in its own coordinates, so the
        // 100 and 50 play no part in them.
        MouseEntryButton button(platform::Rect{100, 50, 80, 20});
        ChainEnd chain;
        button.setNextResponder(&chain);
        platform::Object delegate;
        std::vector<std::string>& heard = chain.heard;
        if (c.bEntering)
            delegate.setAction("button:mouseHasEntered:",
                               [&](void* pSender, const NSEvent* pEvent)
                               {
                                   EXPECT_EQ(pSender, &button);
                                   EXPECT_EQ(pEvent->type(), NSEvent::Type::MouseEntered);
                                   heard.push_back("delegate entered");
                               });
        if (c.bExiting)
            delegate.setAction("button:mouseHasExited:",
                               [&](void* pSender, const NSEvent*)
                               {
                                   EXPECT_EQ(pSender, &button);
                                   heard.push_back("delegate exited");
                               });
        if (c.bDelegate)
            button.delegate = &delegate;
        // The tracking rectangle must exist before the pointer moves, and the count of 1 shows
        // that it was set up once.
        button.awakeFromNib();
        EXPECT_EQ(button.trackingRectCount(), 1);
        // The pointer crosses the button (in its own coordinates) and moves within it.
        button.mouseMovedTo({-5, 10});
        // From x = -5 to x = 10 the pointer comes in, which makes the entered event; the move to x
        // = 70 stays inside and adds nothing.
        button.mouseMovedTo({10, 10});
        button.mouseMovedTo({70, 5});
        // The right edge is exclusive: x = 80 on a button 80 wide is already outside and makes the
        // exited event.
        button.mouseMovedTo({80, 5});
        EXPECT_EQ(heard, c.expected);
        // Synthetic events sent directly take the same way.
        heard.clear();
        // The count is 1 in every row because the event goes either to the delegate or up the
        // chain, not to both.
        button.mouseEntered(NSEvent(NSEvent::Type::MouseEntered, {1, 1}));
        EXPECT_EQ(heard.size(), 1u);
    }
}
