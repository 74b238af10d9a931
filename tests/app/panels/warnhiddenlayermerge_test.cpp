/*
 * Clicks the warning's checkbox through its action and reads the stored preference after each
 * click. The handler writes the inverse of the box: checked stores NO, any other state stores YES.
 * The rows run in order on one panel and one profile key, so each starts from the value the row
 * before it left.
 */
#include "app/panels/warnhiddenlayermerge.h"

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"

namespace
{

using WarnHiddenLayerMergeTest = kvtest::DocumentTest;

} // namespace

TEST_F(WarnHiddenLayerMergeTest, TheBoxKeepsTheOppositePreference)
{
    WarnHiddenLayerMerge warning;
    ASSERT_NE(warning.window(), nullptr);
    platform::Button* box = warning.checkBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->action(), "dontShowAgain:");

    const struct
    {
        const char* what;
        int state;
        bool bNilSender;
        const char* stored;
    } cases[] = {
        {"checked", platform::kOnState, false, "NO"},
        {"unchecked", platform::kOffState, false, "YES"},
        {"mixed counts as unchecked", platform::kMixedState, false, "YES"},
        {"checked again", platform::kOnState, false, "NO"},
        {"no sender", platform::kOnState, true, "YES"},
    };
    // A box that shows the mixed state, as a shared panel's might.
    box->setAllowsMixedState(true);
    // The last row passes a null sender while the box itself is on. YES is stored all the same, so
    // the state is taken from the sender and a missing one counts as unchecked.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        box->setState(c.state);
        EXPECT_TRUE(platform::sendAction("dontShowAgain:", &warning, c.bNilSender ? nullptr : box));
        EXPECT_EQ(GetProfileString(u"Preferences", u"ShowMergeHiddenLayerMsg", u"").ToUTF8(), c.stored);
    }
}
