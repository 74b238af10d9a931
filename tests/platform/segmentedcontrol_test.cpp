/*
 * Clicks a segmented control from code and compares which segments stay selected, what the target
 * hears and how settings answer outside the segment count. A click goes from the control to its
 * target by the action's name, looked up in the target's table, and the handler reads the clicked
 * segment back from the sender. The selection is compared as a string with one digit for each
 * segment.
 */
#include "platform/segmentedcontrol.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace
{

// Takes "pick:" and notes the sender's clicked segment.
class Picker : public Responder
{
public:
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {"pick:",
             [](Responder& r, void* sender)
             {
                 // Appends a digit for each action received, so clicks on 1, 2, 2 must give "122":
                 // a lost, doubled or reordered action would show.
                 static_cast<Picker&>(r).picked +=
                     std::to_string(static_cast<SegmentedControl*>(sender)->selectedSegment());
             }},
        };
        return &table;
    }
    std::string picked;
};

std::string Selected(const SegmentedControl& control)
{
    std::string text;
    for (int i = 0; i < control.segmentCount(); ++i)
        text += control.isSelectedForSegment(i) ? '1' : '0';
    return text;
}

} // namespace

TEST(SegmentedControl, ClicksFollowTheTrackingMode)
{
    struct Case
    {
        int mode;
        const char* after; // selection after clicks on 1, 2, 2
    };
    // Select-one leaves just the last click, 2. Select-any flips the clicked segment, so 2 goes on
    // and off again while 1 stays on. Momentary keeps nothing selected.
    const Case cases[] = {
        {kSegmentSwitchTrackingSelectOne, "0010"},
        {kSegmentSwitchTrackingSelectAny, "0100"},
        {kSegmentSwitchTrackingMomentary, "0000"},
    };
    for (const Case& c : cases)
    {
        Picker picker;
        SegmentedControl control;
        control.setTrackingMode(c.mode);
        control.setSegmentCount(4);
        control.setTarget(&picker);
        control.setAction("pick:");
        for (int segment : {1, 2, 2})
            EXPECT_TRUE(control.performClickOnSegment(segment));
        EXPECT_EQ(Selected(control), c.after) << c.mode;
        EXPECT_EQ(picker.picked, "122");

        // A disabled segment or one outside the count takes no click.
        control.setEnabled(false, 3);
        EXPECT_FALSE(control.performClickOnSegment(3));
        EXPECT_FALSE(control.performClickOnSegment(4));
        EXPECT_FALSE(control.performClickOnSegment(-1));
        EXPECT_EQ(picker.picked, "122");
        // The last click taken is still reported, even where segment 2 was switched off again or
        // never stayed selected.
        EXPECT_EQ(control.selectedSegment(), 2);
    }
}

TEST(SegmentedControl, SegmentsAndSize)
{
    SegmentedControl control(Rect{1, 2, 10, 20});
    control.setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        control.setWidth(10.0 + i, i);
    control.setImageName("img", 1);
    control.setToolTip(u"tip", 2);
    control.setTag(7, 0);
    control.setWidth(99, 3); // outside: ignored
    control.sizeToFit();
    // 10 + 11 + 12 = 33; the height keeps the frame's 20.
    EXPECT_EQ(control.frame().width, 33.0);
    EXPECT_EQ(control.frame().height, 20.0);
    EXPECT_EQ(control.imageName(1), "img");
    EXPECT_EQ(control.toolTip(2), String(u"tip"));
    EXPECT_EQ(control.tagForSegment(0), 7);
    // Outside the count the getters answer defaults: tag 0 and not enabled.
    EXPECT_EQ(control.tagForSegment(5), 0);
    EXPECT_FALSE(control.isEnabledForSegment(5));
    EXPECT_TRUE(control.isEnabledForSegment(2));
    // Without a target the action goes along the chain; nobody takes it here.
    control.setAction("pick:");
    EXPECT_FALSE(control.performClickOnSegment(0));
}
