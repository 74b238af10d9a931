/*
 * Builds the fog panel's window in code and keeps its controls in step with the active model's fog
 * options. A control's action goes through a handler to the CFogEditor, which writes the options;
 * changes made elsewhere arrive from two notification centres and end in updateControls. The
 * outlets are plain pointers into the window's views, and an outlet may be null. Observers are
 * registered on construction and on expanding, and removed on collapsing and on destruction.
 */
#include "app/inspectors/fogsettingscontroller.h"

#include <memory>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/inspectors/fogeditor.h"
#include "appkit/nib.h"
#include "foundation/color.h"
#include "model/options/renderingoptions.h"
#include "model/root/modelnotifications.h"
#include "platform/base/notifications.h"
#include "platform/colors/colorwell.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "view/commands/command.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/viewnotifications.h"

namespace
{

using Fog = FogSettingsController;

// Pairs of selector and notification name. Each selector here also has its row in actionTable, so
// a new pair needs a row there too.
const char* const kFogModelNotifications[][2] = {
    {selector::kOnResynchUI, notification::kResynchUI},
    {selector::kOnPage, notification::kPage},
    {selector::kOnViewRefresh, notification::kViewRefresh},
    {selector::kOnROPChanged, notification::kRenderingOptionsChange},
    // An undo or redo puts settings back without telling each change.
    {selector::kOnUndoOrRedo, notification::kUndo},
};

// The sliders stand on the fog scale in hundredths, as single precision keeps them.
double FogSliderValue(double distance)
{
    // With near 0 and far 1000, a distance of 200 has the fraction 0.5 and stands at 50.
    return static_cast<float>(FogFractionFromDistance(distance) * 100.0);
}

// The nib "FogSettings": the switch, the two sliders between "Near" and "Far", the colour choice and
// the warning; the distance fields stay hidden.
bool BuildFogSettingsNib(platform::Object& owner)
{
    // Any other kind of owner gets no window, as the actions and outlets below need this
    // controller.
    auto* pController = dynamic_cast<Fog*>(&owner);
    if (pController == nullptr)
        return false;
    constexpr double kWidth = 240.0;
    constexpr double kHeight = 190.0;
    auto window = std::make_unique<platform::Window>(platform::Rect{0, 0, kWidth, kHeight},
                                                     platform::kTitledWindowMask);
    window->setTitle(Fog::localizedText("Fog Settings"));
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kWidth, kHeight});
    Fog::Outlets o;
    // Hands the view over to the content view and returns a plain pointer of its concrete type,
    // which serves as the outlet. That pointer is good only as long as the content view keeps the
    // subview.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto check = [&](const char* title, const char* action, platform::Rect frame)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(Fog::localizedText(title).utf8());
        box->setTarget(pController);
        box->setAction(action);
        return add(std::move(box));
    };
    // Both sliders send the same action, and fogPositionChanged tells them apart by the sender.
    // The range 0 to 100 must match FogSliderValue and the division by 100 in that handler.
    auto slider = [&](double y)
    {
        auto bar = std::make_unique<platform::Slider>(platform::Rect{50, y, 180, 20});
        bar->setMinValue(0.0);
        bar->setMaxValue(100.0);
        // The action also comes during a drag, so one drag can set a distance many times; the
        // editor's combiner is there for that.
        bar->setContinuous(true);
        bar->setTarget(pController);
        bar->setAction(selector::kFogPositionChanged);
        return add(std::move(bar));
    };
    auto label = [&](const char* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(Fog::localizedText(text));
        return add(std::move(field));
    };
    auto distance = [&](platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setHidden(true);
        return add(std::move(field));
    };

    o.displayFogSwitch = check("Display Fog", selector::kDisplayFogChanged, {12, 162, 200, 18});
    label("Start", {12, 132, 40, 18});
    o.startSlider = slider(130);
    o.fogStartTextField = distance({170, 132, 60, 18});
    label("End", {12, 104, 40, 18});
    o.endSlider = slider(102);
    o.fogEndTextField = distance({170, 104, 60, 18});
    o.useBackgroundColorSwitch =
        check("Use Background Color", selector::kUseBackgroundColorChanged, {12, 70, 170, 18});
    auto well = platform::makeColorWell(platform::Rect{188, 66, 40, 24});
    well->setTarget(pController);
    well->setAction(selector::kBackgroundColorChanged);
    o.fogColorWell = add(std::move(well));
    o.modelHiddenByFogTF = label("The fog hides the whole model.", {12, 30, 216, 18});
    // Stays hidden until updateControls finds that the fog ends before the near distance.
    o.modelHiddenByFogTF->setHidden(true);

    pController->setOutlets(o);
    // Only the owning pointers move here, not the views, so the outlets set just before stay
    // valid.
    pController->setWindowOutlet(std::move(window), std::move(content));
    return true;
}

} // namespace

void FogSettingsController::registerClass()
{
    appkit::registerNib(kNibName, &BuildFogSettingsNib);
    RegisterSettingsPanelClass<FogSettingsController>(kClassName);
}

// The observers are registered before the editor exists, which is one reason why updateControls
// tests m_pFogEditor. The action handlers do not test it and rely on a finished construction.
FogSettingsController::FogSettingsController()
{
    registerNotificationObservers();
    m_pFogEditor = std::make_unique<CFogEditor>();
}

// Observers go first, so that no notification can reach the controller once its editor is gone.
FogSettingsController::~FogSettingsController()
{
    unregisterNotificationObservers();
    m_pFogEditor.reset();
}

void FogSettingsController::addModelObservers()
{
    KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
    for (const auto& [selector, name] : kFogModelNotifications)
    {
        // Registered once: the centre would otherwise call twice for a doubled registration.
        pCenter->removeObserver(this, name);
        pCenter->addObserver(this, selector, name);
    }
}

// Can be called repeatedly, as the constructor and onExpand both do: old registrations are dropped
// first, or one notification would refresh the controls twice. The lambdas hold a plain this, so
// they must be removed before the controller dies.
void FogSettingsController::registerNotificationObservers()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kViewChanged);
    center.addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kModelDidRevert);
    addModelObservers();
}

void FogSettingsController::unregisterNotificationObservers()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
}

// Changes made while the panel was collapsed went unheard, so the controls are read afresh after
// registering again.
void FogSettingsController::onExpand()
{
    registerNotificationObservers();
    updateControls();
}

void FogSettingsController::onCollapse()
{
    unregisterNotificationObservers();
}

// The payload must be a RenderingOptionsChange, since the cast from void is unchecked. Only the
// codes 19 and 22 refresh the panel; null or another code, such as 20, is ignored.
void FogSettingsController::onROPChanged(const void* pChange)
{
    const auto* change = static_cast<const RenderingOptionsChange*>(pChange);
    if (change != nullptr && (change->code == 19 || change->code == 22))
        updateControls();
}

// Reads everything from the options and writes nothing back to them. Without an editor, a model or
// its options, the controls keep what they last showed.
void FogSettingsController::updateControls()
{
    const CRenderingOptions* pOptions = m_pFogEditor ? m_pFogEditor->GetRenderingOptions() : nullptr;
    if (pOptions == nullptr)
        return;
    const Outlets& o = m_outlets;
    const bool bOn = pOptions->GetDisplayFog();
    if (o.displayFogSwitch != nullptr)
        o.displayFogSwitch->setState(bOn ? 1 : 0);
    for (platform::Slider* pSlider : {o.startSlider, o.endSlider})
    {
        if (pSlider != nullptr)
            pSlider->setEnabled(bOn);
    }
    if (o.useBackgroundColorSwitch != nullptr)
        o.useBackgroundColorSwitch->setEnabled(bOn);
    for (platform::TextField* pField : {o.fogStartTextField, o.fogEndTextField})
    {
        if (pField != nullptr)
            pField->setHidden(true);
    }
    // With fog off the sliders are disabled and keep their last positions.
    if (bOn)
    {
        const double start = pOptions->GetFogStartDist();
        const double end = pOptions->GetFogEndDist();
        // A negative start is one not yet set and shows at the left end; an unset end shows at the
        // right end, as 100. The options keep their -1, which the text fields receive unchanged.
        if (o.startSlider != nullptr)
            o.startSlider->setDoubleValue(start < 0.0 ? 0.0 : FogSliderValue(start));
        if (o.fogStartTextField != nullptr)
            o.fogStartTextField->setFloatValue(start);
        if (o.endSlider != nullptr)
            o.endSlider->setDoubleValue(end < 0.0 ? 100.0 : FogSliderValue(end));
        if (o.fogEndTextField != nullptr)
            o.fogEndTextField->setFloatValue(end);
    }
    if (o.useBackgroundColorSwitch != nullptr)
        o.useBackgroundColorSwitch->setState(pOptions->GetFogUseBkColor() ? 1 : 0);
    if (o.fogColorWell != nullptr)
    {
        // The fog's own colour can be picked only while fog is on and does not take the background
        // colour. The well shows the stored colour even when disabled.
        o.fogColorWell->setEnabled(bOn && !pOptions->GetFogUseBkColor());
        o.fogColorWell->setColor(MakeNSColor(pOptions->GetFogColor()));
    }
    // IsModelHiddenByFog looks only at distances, so whether fog is on has to be tested here.
    if (o.modelHiddenByFogTF != nullptr)
        o.modelHiddenByFogTF->setHidden(!(bOn && m_pFogEditor->IsModelHiddenByFog()));
}

// The new state is read from the switch, not from the sender. The refresh afterwards enables the
// other controls and shows the distances that SetDisplayFog may just have filled in.
void FogSettingsController::displayFogChanged(void*)
{
    m_pFogEditor->SetDisplayFog(isFogEnabled());
    updateControls();
}

// Stores the distance of the moved slider and keeps the two at least kMinimumGap apart by pushing
// the other one along. If start is dragged to 60 while end stands at 60, end moves to 60 +
// kMinimumGap and its distance is stored as well. Both sliders must exist, and a sender that is
// neither of them changes nothing.
void FogSettingsController::fogPositionChanged(void* sender)
{
    const Outlets& o = m_outlets;
    if (sender == nullptr || o.startSlider == nullptr || o.endSlider == nullptr)
        return;
    const CRenderingOptions* pOptions = m_pFogEditor->GetRenderingOptions();
    // Shows the distance as stored in the options, so it must be called after the editor's setter.
    auto showDistance = [pOptions](platform::TextField* pField, bool bEnd)
    {
        if (pField != nullptr && pOptions != nullptr)
            pField->setFloatValue(bEnd ? pOptions->GetFogEndDist() : pOptions->GetFogStartDist());
    };
    const double s = o.startSlider->doubleValue();
    const double e = o.endSlider->doubleValue();
    if (sender == static_cast<void*>(o.startSlider))
    {
        m_pFogEditor->SetFogStartFraction(s / 100.0);
        showDistance(o.fogStartTextField, false);
        if (e < s + kMinimumGap)
        {
            o.endSlider->setDoubleValue(s + kMinimumGap);
            // The position is read back from the slider, so the stored distance matches what the
            // slider holds, even if it did not take the exact value asked for.
            m_pFogEditor->SetFogEndFraction(o.endSlider->doubleValue() / 100.0);
            showDistance(o.fogEndTextField, true);
        }
    }
    else if (sender == static_cast<void*>(o.endSlider))
    {
        m_pFogEditor->SetFogEndFraction(e / 100.0);
        showDistance(o.fogEndTextField, true);
        if (s > e - kMinimumGap)
        {
            // The same push the other way: with end dragged to 40 and start at 40, start moves to
            // 40 - kMinimumGap.
            o.startSlider->setDoubleValue(e - kMinimumGap);
            m_pFogEditor->SetFogStartFraction(o.startSlider->doubleValue() / 100.0);
            showDistance(o.fogStartTextField, false);
        }
    }
}

// A missing switch counts as off. The refresh is needed because this setting decides whether the
// colour well is enabled.
void FogSettingsController::useBackgroundColorChanged(void*)
{
    const platform::Button* pSwitch = m_outlets.useBackgroundColorSwitch;
    m_pFogEditor->SetFogUseBkColor(pSwitch != nullptr && pSwitch->state() != 0);
    updateControls();
}

// No refresh is needed for the well, which already shows the chosen colour.
void FogSettingsController::backgroundColorChanged(void*)
{
    if (m_outlets.fogColorWell != nullptr)
        m_pFogEditor->SetFogColor(ColorFromNSColor(m_outlets.fogColorWell->color()));
}

bool FogSettingsController::isFogEnabled() const
{
    return m_outlets.displayFogSwitch != nullptr && m_outlets.displayFogSwitch->state() != 0;
}

// The unique_ptr takes over the menu that the editor hands to its caller and frees that wrapper on
// return; the shared pointer keeps the platform menu alive beyond it. The answer is null when the
// editor gives no menu or one of another kind.
std::shared_ptr<platform::Menu> FogSettingsController::fogHintMenu() const
{
    std::unique_ptr<CKorvantaMenu> pMenu(m_pFogEditor->GetFogHintMenu());
    auto* pPlatformMenu = dynamic_cast<CKorvantaMenuMac*>(pMenu.get());
    return pPlatformMenu != nullptr ? pPlatformMenu->GetMenu() : nullptr;
}

// The table is built on the first call and shared by all instances, so the returned pointer stays
// valid. It serves the controls' actions as well as the selectors registered in addModelObservers.
const platform::ActionTable* FogSettingsController::actionTable() const
{
    static const platform::ActionTable table = withBaseActions({
        {selector::kDisplayFogChanged, platform::Action<&Fog::displayFogChanged>},
        {selector::kFogPositionChanged, platform::Action<&Fog::fogPositionChanged>},
        {selector::kUseBackgroundColorChanged, platform::Action<&Fog::useBackgroundColorChanged>},
        {selector::kBackgroundColorChanged, platform::Action<&Fog::backgroundColorChanged>},
        {selector::kOnResynchUI, platform::Action<&Fog::updateControls>},
        {selector::kOnPage, platform::Action<&Fog::updateControls>},
        {selector::kOnViewRefresh, platform::Action<&Fog::updateControls>},
        {selector::kOnROPChanged, platform::Action<&Fog::onROPChanged>},
        {selector::kOnUndoOrRedo, platform::Action<&Fog::updateControls>},
    });
    return &table;
}
