/*
 * Builds the display settings panel and keeps it in step with the active model's rendering
 * options. A control's action goes through the action table to a handler, which opens a PanelEdit,
 * writes one option and invalidates the view. Changes from elsewhere arrive as notifications and
 * lead to updateControls, which copies the state from the model into the controls. The panel keeps
 * no copy of the settings: handlers and updates look up the active model anew. Outlets may be
 * null, so a control is tested before it is used.
 */
#include "app/inspectors/displaypanelcontroller.h"

#include <memory>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "appkit/nib.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

using Display = DisplayPanelController_VIEWER_ONLY;

// Pairs of selector and notification name, in that order. A selector added here also needs a row
// in actionTable, which ties it to a method.
const char* const kDisplayModelNotifications[][2] = {
    {selector::kOnActivatePage, notification::kActivatePage},
    {selector::kOnROPChange, notification::kRenderingOptionsChange},
    {selector::kOnShadowInfoChanged, notification::kShadow},
    // An undo or redo puts settings back without telling each change.
    {selector::kOnUndoOrRedo, notification::kUndo},
};

// Looked up for each action, since the active model can change while the panel is open; null when
// there is no model.
CRenderingOptions* ActiveDisplayOptions()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
}

// A missing sender counts as off, and any nonzero state as on, not just 1.
bool IsOn(const platform::Button* sender)
{
    return sender != nullptr && sender->state() != 0;
}

void SetCheck(platform::Button* pCheck, bool bOn)
{
    if (pCheck != nullptr)
        pCheck->setState(bOn ? 1 : 0);
}

// The number is shown even while its box is off, so the user sees the width that switching it on
// would use; only editing is blocked.
void SetWidthField(platform::TextField* pField, int value, bool bEnabled)
{
    if (pField == nullptr)
        return;
    pField->setStringValue(platform::String::fromUTF8(std::to_string(value)));
    pField->setEnabled(bEnabled);
}

// The nib "DisplayPanel": one window whose content holds the controls, top to bottom.
bool BuildDisplayPanelNib(platform::Object& owner)
{
    // The owner receives the actions and the outlets, so another kind of object is refused with
    // false before anything is built.
    auto* pController = dynamic_cast<Display*>(&owner);
    if (pController == nullptr)
        return false;
    constexpr double kWidth = 260.0;
    constexpr double kHeight = 356.0;
    auto window = std::make_unique<platform::Window>(platform::Rect{0, 0, kWidth, kHeight},
                                                     platform::kTitledWindowMask);
    window->setTitle(Display::localizedText("Display Settings"));
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kWidth, kHeight});
    Display::Outlets o;
    // The position of the current row, lowered as rows are added: 356 - 28 = 328 for the edges
    // box, 302 for its popup, and so on down to 50 for the last box. The helpers below capture it
    // by reference, so each control lands on the row that is current when the helper is called,
    // and changing one step moves the rows after it.
    double y = kHeight - 28.0;
    // Adds a check box on the current row. With the default place it ends at 12 + 150 = 162, short
    // of the number fields, which start at 170.
    auto check = [&](const char* title, const char* action, double x = 12.0, double width = 150.0)
    {
        auto box = std::make_unique<platform::Button>(platform::Rect{x, y, width, 18});
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(Display::localizedText(title).utf8());
        if (action != nullptr)
        {
            box->setTarget(pController);
            box->setAction(action);
        }
        else
        {
            // Shown, not edited here.
            box->setEnabled(false);
        }
        // The box is handed over to the content view; the pointer that comes back is for the
        // outlets and does not own it.
        return static_cast<platform::Button*>(content->addSubview(std::move(box)));
    };
    auto field = [&](const char* action)
    {
        auto text = std::make_unique<platform::TextField>(platform::Rect{170, y, 60, 20});
        text->setEditable(true);
        text->setDrawsBackground(true);
        text->setTarget(pController);
        text->setAction(action);
        return static_cast<platform::TextField*>(content->addSubview(std::move(text)));
    };
    // Adds a popup that ends 12 short of the right edge: x = 32 gives a width of 260 - 12 - 32 =
    // 216, the default x = 100 gives 148. Each item gets a tag because the handlers read the tag,
    // not the position or the localised title.
    auto popup =
        [&](const char* action, std::initializer_list<std::pair<const char*, int>> items, double x = 100.0)
    {
        auto menu = std::make_unique<platform::PopUpButton>(platform::Rect{x, y, kWidth - 12.0 - x, 22});
        for (const auto& [title, tag] : items)
        {
            menu->addItemWithTitle(Display::localizedText(title));
            menu->itemAtIndex(menu->numberOfItems() - 1)->setTag(tag);
        }
        menu->setTarget(pController);
        menu->setAction(action);
        return static_cast<platform::PopUpButton*>(content->addSubview(std::move(menu)));
    };

    // The colour of the edges goes under their box, which keeps the whole width for its title.
    o.edgeDisplayOn = check("Display Edges", selector::kToggleEdgeDisplayOn);
    y -= 26.0;
    // These tags are the ones edgePopupTagForColorMode and edgeColorModeForPopupTag translate;
    // they are not the model's colour modes.
    o.edgeDsiplayPopup = popup(selector::kEdgeDisplayChanged,
                               {{"In One Colour", 0}, {"By Material", 1}, {"By Axis", 2}}, 32.0);
    y -= 28.0;
    o.profileCheck = check("Profiles", selector::kSetProfiles);
    o.profileValue = field(selector::kProfileValueChanged);
    y -= 26.0;
    o.depthQueCheck = check("Depth Cue", selector::kDepthQueChanged);
    o.depthQueValue = field(selector::kDepthQueValueChanged);
    y -= 26.0;
    o.extensionCheck = check("Extension", selector::kSetExtensions);
    o.extensionValue = field(selector::kExtensionValueChanged);
    y -= 26.0;
    o.lineEndCheck = check("Endpoints", selector::kLineEndChanged);
    o.lineEndValue = field(selector::kLineEndValueChanged);
    y -= 26.0;
    o.jitterCheck = check("Jitter", nullptr);
    y -= 34.0;
    o.xrayCheck = check("X-ray", nullptr);
    y -= 24.0;
    o.transparencyCheck = check("Transparency", nullptr);
    y -= 28.0;
    auto label = std::make_unique<platform::TextField>(platform::Rect{12, y, 86, 18});
    label->setStringValue(Display::localizedText("Sort Quality:"));
    content->addSubview(std::move(label));
    // Here the tag is the model's own sort value, stored and selected without translation.
    o.sortQualityPopup = popup(selector::kSortQualityChanged, {{"Faster", 0}, {"Medium", 1}, {"Nicer", 2}});
    y -= 34.0;
    o.solarShadingCheck = check("Use Sun for Shading", nullptr, 12.0, 200.0);

    // The outlets point to views inside the content. Moving the unique_ptr hands over the view
    // without relocating it, so the pointers stay valid.
    pController->setOutlets(o);
    pController->setWindowOutlet(std::move(window), std::move(content));
    return true;
}

} // namespace

void DisplayPanelController_VIEWER_ONLY::registerClass()
{
    // The builder and the class are both found by name, so this has to run before the panel is
    // first asked for.
    appkit::registerNib(kNibName, &BuildDisplayPanelNib);
    RegisterSettingsPanelClass<DisplayPanelController_VIEWER_ONLY>(kClassName);
}

DisplayPanelController_VIEWER_ONLY::DisplayPanelController_VIEWER_ONLY()
{
    // Model changes are heard from construction on, before the first expansion, so updateControls
    // can run early and has to cope with outlets that are not set.
    addModelObservers();
}

DisplayPanelController_VIEWER_ONLY::~DisplayPanelController_VIEWER_ONLY()
{
    // Both centres refer to this object, one of them through lambdas that capture it, so it has to
    // leave them before it is destroyed.
    unregisterNotificationObservers();
}

void DisplayPanelController_VIEWER_ONLY::addModelObservers()
{
    KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
    for (const auto& [selector, name] : kDisplayModelNotifications)
    {
        // Registered once: the centre would otherwise call twice for a doubled registration.
        pCenter->removeObserver(this, name);
        pCenter->addObserver(this, selector, name);
    }
}

void DisplayPanelController_VIEWER_ONLY::onExpand()
{
    // Changes made while the panel was collapsed went unheard, so the controls are brought up to
    // date on each expansion.
    updateControls();
    registerNotificationObservers();
}

void DisplayPanelController_VIEWER_ONLY::onCollapse()
{
    unregisterNotificationObservers();
}

void DisplayPanelController_VIEWER_ONLY::registerNotificationObservers()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Drops earlier registrations, so that expanding twice in a row does not make one notification
    // update the controls twice.
    center.removeObserver(this);
    center.addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kViewChanged);
    center.addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kModelDidRevert);
    addModelObservers();
}

void DisplayPanelController_VIEWER_ONLY::unregisterNotificationObservers()
{
    // Leaves both centres entirely, including the model observers added by the constructor; the
    // next expansion adds them again.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
}

void DisplayPanelController_VIEWER_ONLY::onShadowInfoChanged(const void* pChange)
{
    // Its only shadow-derived box shows the sun for shading: its own code, and the whole settings
    // replaced (a scene's).
    const auto* change = static_cast<const ShadowInfoChange*>(pChange);
    // The argument is untyped, so the sender must pass a ShadowInfoChange or null; null is
    // ignored.
    if (change != nullptr &&
        (change->code == kShadowAllChanged || change->code == kShadowSunForShadingChanged))
        updateControls();
}

// The popup's order and the model's colour modes differ: mode 1 is tag 0, mode 0 is tag 1, mode 2
// is tag 2. With the edges hidden, or for a mode outside 0 to 2, the answer is -1, a tag that none
// of the popup's items has.
int DisplayPanelController_VIEWER_ONLY::edgePopupTagForColorMode(int edgeDisplayMode, int edgeColorMode)
{
    if (edgeDisplayMode == 0)
        return -1;
    switch (edgeColorMode)
    {
    case 1:
        return 0;
    case 0:
        return 1;
    case 2:
        return 2;
    default:
        return -1;
    }
}

// The inverse of edgePopupTagForColorMode for tags 0 to 2: choosing "By Material", tag 1, gives
// mode 0. The answer -1 tells the caller to leave the mode alone. A change to one switch needs the
// matching change in the other, or the popup would show a different item from the one chosen.
int DisplayPanelController_VIEWER_ONLY::edgeColorModeForPopupTag(int tag)
{
    switch (tag)
    {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return -1;
    }
}

void DisplayPanelController_VIEWER_ONLY::updateControls()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    // A null model gives null options, so this one test covers both and pModel can be used below.
    if (pOptions == nullptr)
        return;
    const Outlets& o = m_outlets;
    if (const CShadowInfo* pShadows = pModel->GetShadowInfo())
        SetCheck(o.solarShadingCheck, pShadows->GetUseSunForAllShading());
    SetCheck(o.xrayCheck, pOptions->GetModelTransparency());
    SetCheck(o.transparencyCheck, pOptions->GetMaterialTransparency());
    if (o.sortQualityPopup != nullptr)
        o.sortQualityPopup->selectItemWithTag(pOptions->GetTransparencySort());
    const int edgeTag =
        edgePopupTagForColorMode(pOptions->GetEdgeDisplayMode(), pOptions->GetEdgeColorMode());
    if (o.edgeDsiplayPopup != nullptr)
        o.edgeDsiplayPopup->selectItemWithTag(edgeTag);
    SetCheck(o.edgeDisplayOn, pOptions->GetEdgeDisplayMode() != 0);
    SetCheck(o.profileCheck, pOptions->GetDrawSilhouettes());
    // Each width field is editable only while its own feature is on, so the flag that sets the box
    // is passed on to the field.
    SetWidthField(o.profileValue, pOptions->GetSilhouetteWidth(), pOptions->GetDrawSilhouettes());
    SetCheck(o.extensionCheck, pOptions->GetExtendLines());
    SetWidthField(o.extensionValue, pOptions->GetLineExtension(), pOptions->GetExtendLines());
    SetCheck(o.jitterCheck, pOptions->GetJitterEdges());
    SetCheck(o.depthQueCheck, pOptions->GetDrawDepthQue());
    SetWidthField(o.depthQueValue, pOptions->GetDepthQueWidth(), pOptions->GetDrawDepthQue());
    SetCheck(o.lineEndCheck, pOptions->GetDrawLineEnds());
    SetWidthField(o.lineEndValue, pOptions->GetLineEndWidth(), pOptions->GetDrawLineEnds());
}

// ---- actions

void DisplayPanelController_VIEWER_ONLY::toggleEdgeDisplayOn(platform::Button* sender)
{
    // The edit object lives to the end of the function, so the option is set and the view
    // invalidated while it exists. The other handlers follow the same order.
    PanelEdit edit(kDisplaySettingsEdit);
    CRenderingOptions* pOptions = ActiveDisplayOptions();
    if (pOptions == nullptr)
        return;
    // The box has two states, so switching it on sets mode 1; the colour mode is a separate option
    // and stays as it was.
    pOptions->SetEdgeDisplayMode(IsOn(sender) ? 1 : 0);
    InvalidateActiveView();
}

void DisplayPanelController_VIEWER_ONLY::edgeDisplayChanged(platform::PopUpButton* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    CRenderingOptions* pOptions = ActiveDisplayOptions();
    if (pOptions == nullptr)
        return;
    const int mode = sender != nullptr ? edgeColorModeForPopupTag(sender->tagOfSelectedItem()) : -1;
    // A missing sender or an unknown tag gives -1 and keeps the colour mode; the view is
    // invalidated either way.
    if (mode >= 0)
        pOptions->SetEdgeColorMode(mode);
    InvalidateActiveView();
}

void DisplayPanelController_VIEWER_ONLY::setExtensions(platform::Button* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    if (CRenderingOptions* pOptions = ActiveDisplayOptions())
    {
        pOptions->SetExtendLines(IsOn(sender));
        InvalidateActiveView();
    }
}

void DisplayPanelController_VIEWER_ONLY::setProfiles(platform::Button* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    if (CRenderingOptions* pOptions = ActiveDisplayOptions())
    {
        pOptions->SetDrawSilhouettes(IsOn(sender));
        InvalidateActiveView();
    }
}

void DisplayPanelController_VIEWER_ONLY::depthQueChanged(platform::Button* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    if (CRenderingOptions* pOptions = ActiveDisplayOptions())
    {
        pOptions->SetDrawDepthQue(IsOn(sender));
        InvalidateActiveView();
    }
}

void DisplayPanelController_VIEWER_ONLY::lineEndChanged(platform::Button* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    if (CRenderingOptions* pOptions = ActiveDisplayOptions())
    {
        pOptions->SetDrawLineEnds(IsOn(sender));
        InvalidateActiveView();
    }
}

// The common path of the four width fields: the member pointers choose which option is read and
// written. True only when a new value was set.
bool DisplayPanelController_VIEWER_ONLY::changeWidth(platform::TextField* sender,
                                                     int (CRenderingOptions::*get)() const,
                                                     void (CRenderingOptions::*set)(int))
{
    PanelEdit edit(kDisplaySettingsEdit);
    CRenderingOptions* pOptions = ActiveDisplayOptions();
    if (pOptions == nullptr || sender == nullptr)
        return false;
    const int value = sender->intValue();
    // The smallest width is 1, and an unchanged value is not written again: with a width of 3,
    // entering 0 or 3 changes nothing, while 5 is stored and the view invalidated.
    if (value < 1 || value == (pOptions->*get)())
        return false;
    (pOptions->*set)(value);
    InvalidateActiveView();
    return true;
}

void DisplayPanelController_VIEWER_ONLY::extensionValueChanged(platform::TextField* sender)
{
    changeWidth(sender, &CRenderingOptions::GetLineExtension, &CRenderingOptions::SetLineExtension);
}

void DisplayPanelController_VIEWER_ONLY::profileValueChanged(platform::TextField* sender)
{
    changeWidth(sender, &CRenderingOptions::GetSilhouetteWidth, &CRenderingOptions::SetSilhouetteWidth);
}

void DisplayPanelController_VIEWER_ONLY::depthQueValueChanged(platform::TextField* sender)
{
    changeWidth(sender, &CRenderingOptions::GetDepthQueWidth, &CRenderingOptions::SetDepthQueWidth);
}

void DisplayPanelController_VIEWER_ONLY::lineEndValueChanged(platform::TextField* sender)
{
    changeWidth(sender, &CRenderingOptions::GetLineEndWidth, &CRenderingOptions::SetLineEndWidth);
}

void DisplayPanelController_VIEWER_ONLY::sortQualityChanged(platform::PopUpButton* sender)
{
    PanelEdit edit(kDisplaySettingsEdit);
    CRenderingOptions* pOptions = ActiveDisplayOptions();
    if (pOptions == nullptr || sender == nullptr)
        return;
    pOptions->SetTransparencySort(sender->tagOfSelectedItem());
    // The sort order matters only where something is drawn transparent, so otherwise the value is
    // stored without a redraw.
    if (pOptions->GetModelTransparency() || pOptions->GetMaterialTransparency())
        InvalidateActiveView();
}

// Built on the first call and shared by all instances, since it holds methods and not objects. The
// rows for controls go through FromOwnControl; the four notification rows at the end name their
// method directly. Three of those run updateControls at once, while a shadow change is filtered
// first.
const platform::ActionTable* DisplayPanelController_VIEWER_ONLY::actionTable() const
{
    // Senders are the inspector's own controls; anything else counts as no sender.
    static const platform::ActionTable table = withBaseActions({
        {selector::kToggleEdgeDisplayOn, platform::Action<&FromOwnControl<&Display::toggleEdgeDisplayOn>>},
        {selector::kSetExtensions, platform::Action<&FromOwnControl<&Display::setExtensions>>},
        {selector::kSetProfiles, platform::Action<&FromOwnControl<&Display::setProfiles>>},
        {selector::kDepthQueChanged, platform::Action<&FromOwnControl<&Display::depthQueChanged>>},
        {selector::kLineEndChanged, platform::Action<&FromOwnControl<&Display::lineEndChanged>>},
        {selector::kEdgeDisplayChanged, platform::Action<&FromOwnControl<&Display::edgeDisplayChanged>>},
        {selector::kSortQualityChanged, platform::Action<&FromOwnControl<&Display::sortQualityChanged>>},
        {selector::kExtensionValueChanged,
         platform::Action<&FromOwnControl<&Display::extensionValueChanged>>},
        {selector::kProfileValueChanged, platform::Action<&FromOwnControl<&Display::profileValueChanged>>},
        {selector::kDepthQueValueChanged, platform::Action<&FromOwnControl<&Display::depthQueValueChanged>>},
        {selector::kLineEndValueChanged, platform::Action<&FromOwnControl<&Display::lineEndValueChanged>>},
        {selector::kOnActivatePage, platform::Action<&Display::updateControls>},
        {selector::kOnROPChange, platform::Action<&Display::updateControls>},
        {selector::kOnUndoOrRedo, platform::Action<&Display::updateControls>},
        {selector::kOnShadowInfoChanged, platform::Action<&Display::onShadowInfoChanged>},
    });
    return &table;
}
