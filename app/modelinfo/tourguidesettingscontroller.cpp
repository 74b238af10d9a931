/*
 * Builds the page of transition and slideshow timings in code and keeps its controls in step with
 * the stored option defaults. The builder makes each control with the page as target, then gives
 * the page its outlets and its view. Values flow two ways: a refresh reads the options into the
 * controls, while an action reads its sender, opens an undoable edit, records the options and only
 * then sets the new value. Each time has a text field and a stepper that share one action, so
 * after a change both are written again from the same number. The end of a transaction is routed
 * to the same refresh.
 */
#include "app/modelinfo/tourguidesettingscontroller.h"

#include <cmath>
#include <memory>

#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "appkit/nib.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/stepper.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"

namespace
{

using Tourguide = TourguideSettingsController;

// The nib "ModelTourGuideInfo": transitions above, the slideshow's delay below.
bool BuildTourguidePage(platform::Object& owner)
{
    // An owner of another class fails the build before any view is made.
    auto* pPage = dynamic_cast<Tourguide*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 390, 160});
    Tourguide::Outlets o;
    // The content view takes ownership; the raw pointer returned, cast back to the type that went
    // in, is what the outlets keep.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto label = [&](const char16_t* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(text);
        add(std::move(field));
    };
    auto time = [&](const char* action, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setEditable(true);
        field->setDrawsBackground(true);
        field->setTarget(pPage);
        field->setAction(action);
        return add(std::move(field));
    };
    // The maximum binds the arrows only: a typed transition time of 90 seconds is still stored as
    // 90.
    auto stepper = [&](const char* action, double increment, double maximum, platform::Rect frame)
    {
        auto arrows = std::make_unique<platform::Stepper>(frame);
        arrows->setMinValue(0.0);
        arrows->setMaxValue(maximum);
        arrows->setIncrement(increment);
        arrows->setTarget(pPage);
        arrows->setAction(action);
        return add(std::move(arrows));
    };

    auto check = std::make_unique<platform::Button>(platform::Rect{12, 126, 260, 18});
    check->setButtonType(platform::kSwitchButton);
    check->setTitle("Enable scene transitions");
    check->setTarget(pPage);
    check->setAction(selector::kOnTransitionClicked);
    o.showTransitionsCheck = add(std::move(check));
    // Field and stepper send the same selector, so the handler tells them apart by the sender's
    // address.
    o.transitionTimeText = time(selector::kOnTransitionTimeChanged, {32, 96, 60, 22});
    o.transitionTimeStepper = stepper(selector::kOnTransitionTimeChanged, 0.5, 60.0, {94, 96, 16, 22});
    label(u"seconds", {116, 98, 80, 18});
    label(u"Scene delay:", {12, 56, 110, 18});
    o.slideDelayText = time(selector::kOnDelayTimeChanged, {32, 30, 60, 22});
    o.slideDelayStepper = stepper(selector::kOnDelayTimeChanged, 1.0, 3600.0, {94, 30, 16, 22});
    label(u"seconds", {116, 32, 80, 18});

    pPage->setOutlets(o);
    pPage->setView(std::move(content));
    return true;
}

} // namespace

namespace
{

// The set named to recordOptions must be the one the following setter changes, or undo would keep
// the wrong values.
constexpr char16_t kPageOptionsName[] = u"PageOptions";
constexpr char16_t kSlideshowOptionsName[] = u"SlideshowOptions";

} // namespace

// Both combiners carry the same edit kind but are separate objects, so changes of the transition
// time fold apart from those of the delay.
TourguideSettingsController::TourguideSettingsController()
    : m_transitionTimeEdits(kSceneTransitionsEdit), m_delayTimeEdits(kSceneTransitionsEdit)
{
}

bool TourguideSettingsController::isKindOfClass(const std::string& name) const
{
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String TourguideSettingsController::label() const
{
    return PropertiesResourceString(kLabelId);
}

// Reads options and writes controls without opening an edit, which lets it run at the end of every
// transaction.
void TourguideSettingsController::updateControls()
{
    const bool show = CPageOptions::GetDefaultShowTransition();
    if (m_outlets.showTransitionsCheck != nullptr)
        m_outlets.showTransitionsCheck->setState(show ? platform::kOnState : platform::kOffState);
    setTransitionTime(CPageOptions::GetDefaultTransitionTime());
    setDelayTime(CSlideshowOptions::GetDefaultSlideTime());
    enableTransitionTime(show);
}

void TourguideSettingsController::setTransitionTime(double seconds)
{
    if (m_outlets.transitionTimeText != nullptr)
        m_outlets.transitionTimeText->setFloatValue(seconds);
    // Rounds down to the stepper's increment of 0.5: 1.7 gives floor(3.4) = 3, so 1.5, while the
    // field still shows 1.7.
    if (m_outlets.transitionTimeStepper != nullptr)
        m_outlets.transitionTimeStepper->setDoubleValue(std::floor(2.0 * seconds) * 0.5);
}

void TourguideSettingsController::setDelayTime(double seconds)
{
    if (m_outlets.slideDelayText != nullptr)
        m_outlets.slideDelayText->setFloatValue(seconds);
    // Halves round up: 2.4 gives floor(2.9) = 2 and 2.5 gives 3.
    if (m_outlets.slideDelayStepper != nullptr)
        m_outlets.slideDelayStepper->setDoubleValue(std::floor(seconds + 0.5));
}

void TourguideSettingsController::enableTransitionTime(bool enabled)
{
    if (m_outlets.transitionTimeText != nullptr)
        m_outlets.transitionTimeText->setEnabled(enabled);
    if (m_outlets.transitionTimeStepper != nullptr)
        m_outlets.transitionTimeStepper->setEnabled(enabled);
}

void TourguideSettingsController::onTransitionClicked(void* sender)
{
    // The sender must be a button, as the cast is unchecked; a null sender counts as off.
    const bool on =
        sender != nullptr && static_cast<platform::Button*>(sender)->state() == platform::kOnState;
    PanelEdit edit(kSceneTransitionsEdit);
    // Recorded before the setter runs, so that the old value is the one kept for undo.
    edit.recordOptions(kPageOptionsName);
    CPageOptions::SetDefaultShowTransition(on);
    enableTransitionTime(on);
}

bool TourguideSettingsController::ReadSender(void* sender, platform::TextField* pField,
                                             platform::Stepper* pStepper, double* value)
{
    // This test also covers missing outlets: a sender that is not null can never equal a null
    // field or stepper, so neither is dereferenced below.
    if (sender == nullptr)
        return false;
    if (sender == static_cast<void*>(pField))
        *value = pField->floatValue();
    else if (sender == static_cast<void*>(pStepper))
        *value = pStepper->doubleValue();
    else
        return false;
    return true;
}

void TourguideSettingsController::onTransitionTimeChanged(void* sender)
{
    double seconds = 0.0;
    if (!ReadSender(sender, m_outlets.transitionTimeText, m_outlets.transitionTimeStepper, &seconds))
        return;
    // Clamped before it is stored, so a typed -3 is both saved and shown as 0.
    seconds = std::max(seconds, 0.0);
    {
        // Passing the combiner instead of the plain edit kind is what lets successive changes
        // fold. The block closes the edit before the controls are written.
        PanelEdit edit(m_transitionTimeEdits);
        edit.recordOptions(kPageOptionsName);
        CPageOptions::SetDefaultTransitionTime(seconds);
    }
    setTransitionTime(seconds);
}

void TourguideSettingsController::onDelayTimeChanged(void* sender)
{
    double seconds = 0.0;
    if (!ReadSender(sender, m_outlets.slideDelayText, m_outlets.slideDelayStepper, &seconds))
        return;
    {
        PanelEdit edit(m_delayTimeEdits);
        // The delay belongs to the slideshow options, not to the page options that hold the
        // transition values.
        edit.recordOptions(kSlideshowOptionsName);
        CSlideshowOptions::SetDefaultSlideTime(seconds);
    }
    setDelayTime(seconds);
}

const platform::ActionTable* TourguideSettingsController::actionTable() const
{
    // Built at the first call and shared by all instances, so the returned pointer stays valid.
    static const platform::ActionTable table = {
        {selector::kOnTransitionClicked, platform::Action<&Tourguide::onTransitionClicked>},
        {selector::kOnTransitionTimeChanged, platform::Action<&Tourguide::onTransitionTimeChanged>},
        {selector::kOnDelayTimeChanged, platform::Action<&Tourguide::onDelayTimeChanged>},
        // After each transaction of the model, an undo or redo among them.
        {selector::kOnEndTransaction, platform::Action<&Tourguide::updateControls>},
    };
    return &table;
}

void TourguideSettingsController::registerClass()
{
    appkit::registerNib(kNibName, &BuildTourguidePage);
    RegisterPropertiesClass<Tourguide>(kClassName);
}
