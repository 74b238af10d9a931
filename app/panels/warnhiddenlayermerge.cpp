/*
 * Builds a small window with a message and a check box, and keeps the box's state in a profile
 * setting. Constructing the object loads the nib, whose builder passes the window and the box to
 * setOutlets, so registerNib has to run first. A click on the box goes through the action table to
 * dontShowAgain, which writes the setting at once rather than when the window closes.
 */
#include "app/panels/warnhiddenlayermerge.h"

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "foundation/profile.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"

namespace
{

const char* const kNibName = "WarnHiddenLayerMerge";

bool BuildNib(platform::Object& owner)
{
    auto* pController = dynamic_cast<WarnHiddenLayerMerge*>(&owner);
    if (pController == nullptr)
        return false;
    auto window =
        std::make_unique<platform::Window>(platform::Rect{0, 0, 380, 110}, platform::kTitledWindowMask);
    CString message;
    message.LoadString(58090);
    auto text = std::make_unique<platform::TextField>(platform::Rect{20, 50, 340, 40});
    text->setStringValue(platform::String(message.GetString()));
    text->setEditable(false);
    window->contentView()->addSubview(std::move(text));
    auto box = std::make_unique<platform::Button>(platform::Rect{20, 16, 340, 18});
    box->setButtonType(platform::kSwitchButton);
    box->setTitle("Don't show this message again");
    box->setAction(selector::kDontShowAgain);
    box->setTarget(pController);
    // The content view owns the box now; pBox stays valid as long as the window does.
    auto* pBox = static_cast<platform::Button*>(window->contentView()->addSubview(std::move(box)));
    pController->setOutlets(std::move(window), pBox);
    return true;
}

} // namespace

void WarnHiddenLayerMerge::registerNib()
{
    appkit::registerNib(kNibName, &BuildNib);
}

WarnHiddenLayerMerge::WarnHiddenLayerMerge()
{
    appkit::loadNibNamed(kNibName, *this);
}

WarnHiddenLayerMerge::~WarnHiddenLayerMerge() = default;

void WarnHiddenLayerMerge::setOutlets(std::unique_ptr<platform::Window> window, platform::Button* checkBox)
{
    m_window = std::move(window);
    m_pCheckBox = checkBox;
}

void WarnHiddenLayerMerge::dontShowAgain(const platform::Button* sender)
{
    const bool bChecked = sender != nullptr && sender->state() == platform::kOnState;
    // The setting says "show" while the box says "don't show", hence the swap: checking writes
    // FALSE, and clearing the box again writes TRUE.
    WriteProfileBool(u"Preferences", u"ShowMergeHiddenLayerMsg", bChecked ? FALSE : TRUE);
}

const platform::ActionTable* WarnHiddenLayerMerge::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kDontShowAgain, platform::Action<&WarnHiddenLayerMerge::dontShowAgain>},
    };
    return &table;
}
