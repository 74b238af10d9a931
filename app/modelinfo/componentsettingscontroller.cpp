/*
 * Runs a settings page that shows and edits how the active model draws the parts around an open
 * component. The nib builder makes the controls and points each at the page with a selector, which
 * actionTable maps to a handler. Handlers write to the active model's rendering options inside an
 * undo step and then ask for a redraw. In the other direction, a change notification or a finished
 * transaction leads to updateControls, which reads the options afresh. The page observes that
 * notification only between activate and deactivate.
 */
#include "app/modelinfo/componentsettingscontroller.h"

#include <memory>

#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "appkit/nib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/undocombiner.h"

namespace
{

using Components = ComponentSettingsController;

// In percent, the slider's unit: the middle of its range, shown when there is no active model.
constexpr double kResetFade = 50.0;

CRenderingOptions* ActiveRenderingOptions()
{
    // Looked up anew on each call and not kept, since another model may have become active in
    // between. Callers must handle null.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
}

// Only while a component is open for editing does the rest of the model look different.
void RedrawWhileEditingComponent()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel != nullptr && pModel->GetActiveComponent() != pModel->GetRootComponent())
        InvalidateActiveView();
}

bool IsCheckOn(void* sender)
{
    // A null sender reads as off. The cast is unchecked, so only actions sent by a button may use
    // this.
    return sender != nullptr && static_cast<platform::Button*>(sender)->state() == platform::kOnState;
}

void ShowCheck(platform::Button* pBox, bool on)
{
    if (pBox != nullptr)
        pBox->setState(on ? platform::kOnState : platform::kOffState);
}

// Takes percent from 0 to 100, not the fraction the options hold. A disabled slider still shows
// its value.
void ShowFade(platform::Slider* pSlider, double percent, bool enabled)
{
    if (pSlider == nullptr)
        return;
    pSlider->setDoubleValue(percent);
    pSlider->setEnabled(enabled);
}

// The nib "ModelComponentsInfo": the rest of the model, the other instances, the axes.
bool BuildComponentsPage(platform::Object& owner)
{
    // An owner of another class gets no controls, and the false result says so.
    auto* pPage = dynamic_cast<Components*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 390, 230});
    Components::Outlets o;
    // The content view takes ownership; the caller gets back a bare pointer of the control's own
    // type, which serves as the outlet.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto check = [&](const char* title, const char* action, platform::Rect frame)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(title);
        box->setTarget(pPage);
        box->setAction(action);
        return add(std::move(box));
    };
    auto slider = [&](const char* action, platform::Rect frame)
    {
        auto bar = std::make_unique<platform::Slider>(frame);
        bar->setMinValue(0.0);
        bar->setMaxValue(100.0);
        // The action is sent throughout a drag and not just at its end, so one drag calls the fade
        // handler many times. That is why the handlers go through the undo combiner.
        bar->setContinuous(true);
        bar->setTarget(pPage);
        bar->setAction(action);
        return add(std::move(bar));
    };
    auto label = [&](const char16_t* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(text);
        add(std::move(field));
    };

    label(u"Fade rest of model", {12, 200, 200, 18});
    o.modelFadeSlider = slider(selector::kOnChangeModelFade, {12, 174, 250, 20});
    o.hideModelCHeck = check("Hide", selector::kOnHideModelChanged, {276, 174, 100, 18});
    label(u"Fade similar components", {12, 136, 200, 18});
    o.siblingFadeSlider = slider(selector::kOnChangeSiblingFade, {12, 110, 250, 20});
    o.hideSiblingsCheck = check("Hide", selector::kOnHideSiblingsChanged, {276, 110, 100, 18});
    o.showAxesCheck = check("Show component axes", selector::kOnShowAxesChanged, {12, 60, 250, 18});

    // The outlets point into the content view. Moving its unique_ptr into the page leaves the
    // controls where they are, so the pointers stay good for as long as the page keeps that view.
    pPage->setOutlets(o);
    pPage->setView(std::move(content));
    return true;
}

} // namespace

ComponentSettingsController::ComponentSettingsController()
    : m_pUndoCombiner(std::make_unique<CUndoCombiner>(kUndoNameId))
{
}

ComponentSettingsController::~ComponentSettingsController()
{
    // The notification center was given a bare this, so a page destroyed while still active must
    // be taken off here.
    stopObserving();
}

bool ComponentSettingsController::isKindOfClass(const std::string& name) const
{
    // Answers to its own class name first, then to whatever names the base class knows.
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String ComponentSettingsController::label() const
{
    return PropertiesResourceString(kLabelId);
}

void ComponentSettingsController::stopObserving()
{
    KVRNotificationCenter::defaultCenter()->removeObserver(this, notification::kRenderingOptionsChange);
}

void ComponentSettingsController::activate()
{
    // Once only, however often the page is shown: a doubled registration would call twice.
    stopObserving();
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnROPChange,
                                                        notification::kRenderingOptionsChange);
    PropertiesController::activate();
}

void ComponentSettingsController::deactivate()
{
    stopObserving();
    PropertiesController::deactivate();
}

void ComponentSettingsController::updateControls()
{
    const CRenderingOptions* pOptions = ActiveRenderingOptions();
    // No active model: neutral values take the place of those of the last model shown.
    if (pOptions == nullptr)
    {
        resetControls();
        return;
    }
    const Outlets& o = m_outlets;
    ShowCheck(o.hideModelCHeck, pOptions->GetInactiveHidden());
    // The options hold fractions: 0.25 is shown as 25. When the rest of the model is hidden the
    // slider keeps showing 25 but is disabled, since a fade has no effect on what is not drawn.
    ShowFade(o.modelFadeSlider, pOptions->GetInactiveFade() * 100.0, !pOptions->GetInactiveHidden());
    ShowCheck(o.hideSiblingsCheck, pOptions->GetInstanceHidden());
    ShowFade(o.siblingFadeSlider, pOptions->GetInstanceFade() * 100.0, !pOptions->GetInstanceHidden());
    ShowCheck(o.showAxesCheck, pOptions->GetDisplayInstanceAxes());
}

void ComponentSettingsController::resetControls()
{
    const Outlets& o = m_outlets;
    ShowCheck(o.hideModelCHeck, false);
    ShowCheck(o.hideSiblingsCheck, false);
    ShowCheck(o.showAxesCheck, false);
    // Both sliders stay enabled to match the cleared hide checks. Moving them changes nothing, as
    // the handlers return early without a model.
    ShowFade(o.modelFadeSlider, kResetFade, true);
    ShowFade(o.siblingFadeSlider, kResetFade, true);
}

void ComponentSettingsController::onROPChange(void*)
{
    updateControls();
}

void ComponentSettingsController::onUndoOrRedo()
{
    updateControls();
}

void ComponentSettingsController::onHideModelChanged(void* sender)
{
    CRenderingOptions* pOptions = ActiveRenderingOptions();
    if (pOptions == nullptr)
        return;
    // Read from the sender and not from the outlet, so this works even if the outlet is null.
    const bool hidden = IsCheckOn(sender);
    // Begin and End must bracket the setter, and nothing may return between them.
    m_pUndoCombiner->Begin();
    pOptions->SetInactiveHidden(hidden);
    m_pUndoCombiner->End();
    // Applies the same rule as updateControls at once, without waiting for a notification.
    if (m_outlets.modelFadeSlider != nullptr)
        m_outlets.modelFadeSlider->setEnabled(!hidden);
    RedrawWhileEditingComponent();
}

void ComponentSettingsController::onHideSiblingsChanged(void* sender)
{
    CRenderingOptions* pOptions = ActiveRenderingOptions();
    if (pOptions == nullptr)
        return;
    const bool hidden = IsCheckOn(sender);
    m_pUndoCombiner->Begin();
    pOptions->SetInstanceHidden(hidden);
    m_pUndoCombiner->End();
    if (m_outlets.siblingFadeSlider != nullptr)
        m_outlets.siblingFadeSlider->setEnabled(!hidden);
    RedrawWhileEditingComponent();
}

void ComponentSettingsController::onChangeModelFade(void*)
{
    CRenderingOptions* pOptions = ActiveRenderingOptions();
    if (pOptions == nullptr || m_outlets.modelFadeSlider == nullptr)
        return;
    m_pUndoCombiner->Begin();
    // Back from percent to fraction: a slider at 75 stores 0.75, and its limits of 0 and 100 keep
    // the result between 0 and 1.
    pOptions->SetInactiveFade(m_outlets.modelFadeSlider->doubleValue() / 100.0);
    m_pUndoCombiner->End();
    RedrawWhileEditingComponent();
}

void ComponentSettingsController::onChangeSiblingFade(void*)
{
    CRenderingOptions* pOptions = ActiveRenderingOptions();
    if (pOptions == nullptr || m_outlets.siblingFadeSlider == nullptr)
        return;
    m_pUndoCombiner->Begin();
    // The same conversion as for the model fade, stored in the separate value for the other
    // instances.
    pOptions->SetInstanceFade(m_outlets.siblingFadeSlider->doubleValue() / 100.0);
    m_pUndoCombiner->End();
    RedrawWhileEditingComponent();
}

void ComponentSettingsController::onShowAxesChanged(void*)
{
    CRenderingOptions* pOptions = ActiveRenderingOptions();
    if (pOptions == nullptr || m_outlets.showAxesCheck == nullptr)
        return;
    {
        // A step of its own, apart from the bursts of the other controls: the axes are kept in the file,
        // and the step marks the model edited.
        PanelEdit edit(kUndoNameId);
        // The edit object is destroyed at the closing brace, before the redraw is asked for.
        pOptions->SetDisplayInstanceAxes(m_outlets.showAxesCheck->state() == platform::kOnState);
    }
    // Asked for whether or not a component is open, unlike after the fade and hide changes.
    InvalidateActiveView();
}

const platform::ActionTable* ComponentSettingsController::actionTable() const
{
    // Built on the first call and shared by all pages of this class. A control's action or an
    // observer's selector needs an entry here to reach its handler, so a new control means a new
    // row.
    static const platform::ActionTable table = {
        {selector::kOnHideModelChanged, platform::Action<&Components::onHideModelChanged>},
        {selector::kOnChangeModelFade, platform::Action<&Components::onChangeModelFade>},
        {selector::kOnHideSiblingsChanged, platform::Action<&Components::onHideSiblingsChanged>},
        {selector::kOnChangeSiblingFade, platform::Action<&Components::onChangeSiblingFade>},
        {selector::kOnShowAxesChanged, platform::Action<&Components::onShowAxesChanged>},
        {selector::kOnROPChange, platform::Action<&Components::onROPChange>},
        // After each transaction of the model, an undo or redo among them.
        {selector::kOnEndTransaction, platform::Action<&Components::onUndoOrRedo>},
    };
    return &table;
}

void ComponentSettingsController::registerClass()
{
    // Ties the nib name to the builder above, and the class name to this type; isKindOfClass
    // answers to that same class name.
    appkit::registerNib(kNibName, &BuildComponentsPage);
    RegisterPropertiesClass<Components>(kClassName);
}
