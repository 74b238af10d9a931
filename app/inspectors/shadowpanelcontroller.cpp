/*
 * Builds the shadow settings panel in code and keeps it in step with the active model.
 * RegisterShadowPanels ties the nib's name to ShadowPanelNib, which connects the controls to two
 * controllers: an owned ShadowController for display, time, date and sun shading, and the panel
 * controller for the light and dark levels and the shadow targets. Expanding the panel loads the
 * values and starts the observers of both; collapsing or closing stops them. An action checks its
 * sender against an outlet, writes inside a PanelEdit and redraws the active view.
 */
#include "app/inspectors/shadowpanelcontroller.h"

#include <utility>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/inspectors/shadowcontroller.h"
#include "appkit/nib.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "view/commands/command.h"
#include "view/commands/shadowdebugmenu.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/document/shellservices.h"

namespace
{

constexpr double kPanelWidth = 270.0;
// The rows are placed downwards from this height, the first at 220 and the last at 22, so an added
// row needs a greater height.
constexpr double kPanelHeight = 246.0;

// Asked afresh by each action and update, because another model may have become active since the
// last one.
CShadowInfo* ActiveShadowInfo()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
}

int StateOf(bool bOn)
{
    return bOn ? platform::kOnState : platform::kOffState;
}

platform::String ShadowPanelText(const char* key)
{
    const platform::String english = platform::String::fromUTF8(key);
    // The English text is both the key and the fallback, so an untranslated label still reads
    // properly.
    return platform::Bundle::main().localizedString(english, english);
}

// Builds the nib "ShadowPanel": a titled window whose content holds the large shadow controls above
// the light and dark levels and the three shadow targets; every control is connected to its outlet
// and action.
class ShadowPanelNib
{
public:
    explicit ShadowPanelNib(ShadowPanelController& owner) : m_owner(owner) {}

    bool build()
    {
        auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kPanelWidth, kPanelHeight});
        // Set before the first control is made, because every helper adds its control through this
        // pointer.
        m_pContent = content.get();
        auto large = std::make_unique<ShadowController>();
        // This reference, and the target pointers taken from it, stay valid when the unique_ptr is
        // moved to the owner below: the controller itself does not move.
        ShadowController& controls = *large;

        // The origin is at the bottom, so each subtraction from y starts a lower row.
        double y = kPanelHeight - 26.0;
        controls.shadowCheck =
            checkBox({10, y, 250, 18}, "Display shadows", &controls, selector::kShadowDisplayChanged);
        // Sunrise and sunset stand over the ends of the time slider, in a row of their own.
        y -= 16.0;
        // Created without text; updateShadowTime writes the times once there is a model.
        controls.sunriseLabel = label({50, y, 60, 12}, "");
        controls.sunsetLabel = label({150, y, 50, 12}, "");
        y -= 18.0;
        label({10, y, 40, 16}, "Time");
        // Replaces the size of 11 that label() gives, as these labels hold whole time texts in
        // narrow frames.
        controls.sunsetLabel->setFontSize(9.0);
        controls.sunriseLabel->setFontSize(9.0);
        controls.shadowTimeSlider = slider({50, y, 150, 18}, &controls, selector::kShadowTimeChanged);
        controls.shadowTimeEdit = editField({205, y, 60, 20}, &controls, selector::kShadowTimeEntered);
        y -= 30.0;
        label({10, y, 40, 16}, "Date");
        controls.shadowDateSlider = slider({50, y, 150, 18}, &controls, selector::kShadowDateChanged);
        controls.shadowDateEdit = editField({205, y, 60, 20}, &controls, selector::kShadowDateEntered);
        y -= 26.0;
        controls.sunForShadingCheck =
            checkBox({10, y, 250, 18}, "Use sun for shading", &controls, selector::kToggleSunForShading);

        y -= 30.0;
        label({10, y, 40, 16}, "Light");
        // The slider and the field of a level send the same action; levelFromSender finds out
        // which of them was used.
        m_owner.shadowLightSlider = levelSlider({50, y, 150, 18}, selector::kShadowLightChanged);
        m_owner.lightEdit = editField({205, y, 60, 20}, &m_owner, selector::kShadowLightChanged);
        y -= 28.0;
        label({10, y, 40, 16}, "Dark");
        m_owner.shadowDarkSlider = levelSlider({50, y, 150, 18}, selector::kShadowDarkChanged);
        m_owner.darkEdit = editField({205, y, 60, 20}, &m_owner, selector::kShadowDarkChanged);

        y -= 28.0;
        label({10, y, 60, 16}, "Display:");
        m_owner.shadowsOnFacesCheck =
            checkBox({70, y, 90, 18}, "On faces", &m_owner, selector::kCastShadowsOnFacesClicked);
        m_owner.shadowsOnGroundCheck =
            checkBox({165, y, 100, 18}, "On ground", &m_owner, selector::kCastShadowsOnGroundClicked);
        y -= 22.0;
        m_owner.shadowsFromEdgesCheck =
            checkBox({70, y, 190, 18}, "From edges", &m_owner, selector::kCaseShadowsFromEdgesClicked);

        auto window = std::make_unique<platform::Window>(platform::Rect{0, 0, kPanelWidth, kPanelHeight},
                                                         platform::kTitledWindowMask);
        window->setTitle(ShadowPanelText("Shadow Settings"));
        // Handed over after the last use of the local pointer. Any controller from an earlier
        // build is deactivated and destroyed by this call.
        m_owner.setShadowControllerLarge(std::move(large));
        // The owner takes both window and content view, so the controls outlive this builder, and
        // the outlets set above remain valid.
        m_owner.setWindowOutlet(std::move(window), std::move(content));
        return true;
    }

private:
    template <class T> T* add(std::unique_ptr<T> view)
    {
        // The content view becomes the owner; the typed pointer returned is what the outlets keep.
        return static_cast<T*>(m_pContent->addSubview(std::move(view)));
    }
    platform::TextField* label(platform::Rect frame, const char* text)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        // Empty text marks a label whose controller fills it, so there is nothing to look up.
        if (*text != '\0')
            field->setStringValue(ShadowPanelText(text));
        field->setFontSize(11.0);
        return add(std::move(field));
    }
    platform::TextField* editField(platform::Rect frame, platform::Responder* target, const char* action)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setEditable(true);
        field->setDrawsBackground(true);
        field->setFontSize(11.0);
        field->setTarget(target);
        field->setAction(action);
        return add(std::move(field));
    }
    // Sets no range: the time and date sliders get theirs from updateShadowTime, the level sliders
    // from levelSlider.
    platform::Slider* slider(platform::Rect frame, platform::Responder* target, const char* action)
    {
        auto control = std::make_unique<platform::Slider>(frame);
        control->setTarget(target);
        control->setAction(action);
        return add(std::move(control));
    }
    platform::Slider* levelSlider(platform::Rect frame, const char* action)
    {
        platform::Slider* pSlider = slider(frame, &m_owner, action);
        // The levels are percentages.
        pSlider->setMinValue(0.0);
        pSlider->setMaxValue(100.0);
        return pSlider;
    }
    platform::Button* checkBox(platform::Rect frame, const char* title, platform::Responder* target,
                               const char* action)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(ShadowPanelText(title).utf8());
        box->setTarget(target);
        box->setAction(action);
        return add(std::move(box));
    }

    ShadowPanelController& m_owner;
    // Not owned; it points at the view that build() holds until it passes it to the owner.
    platform::View* m_pContent = nullptr;
};

} // namespace

// Separate combiners keep a drag of the light level and a drag of the dark level apart as undo
// steps.
ShadowPanelController::ShadowPanelController()
    : m_lightSlides(kShadowSettingsEdit), m_darkSlides(kShadowSettingsEdit)
{
}

ShadowPanelController::~ShadowPanelController()
{
    // The observers capture this, so none may remain once the object is gone. The call also
    // deactivates the large controller.
    unregisterNotificationObservers();
}

void ShadowPanelController::setShadowControllerLarge(std::unique_ptr<ShadowController> controller)
{
    // The controller being replaced stops observing first. The new one stays inactive until
    // registerNotificationObservers runs again.
    if (m_pShadowControllerLarge)
        m_pShadowControllerLarge->deactivate();
    m_pShadowControllerLarge = std::move(controller);
}

void ShadowPanelController::onExpand()
{
    // While collapsed the panel hears of no changes, so both controllers reload their values
    // before observing resumes.
    updateControls();
    if (m_pShadowControllerLarge)
        m_pShadowControllerLarge->updateControls();
    registerNotificationObservers();
}

void ShadowPanelController::onCollapse()
{
    unregisterNotificationObservers();
}

void ShadowPanelController::windowWillClose(platform::Window& window)
{
    // The window can close while the panel is still expanded, so the observers are removed here
    // too. A repeated removal does no harm, as the method does not depend on a registration being
    // in place.
    unregisterNotificationObservers();
    SettingsPanelController::windowWillClose(window);
}

void ShadowPanelController::registerNotificationObservers()
{
    // Expanding twice must not deliver every notification twice.
    if (!m_bObserving)
    {
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(
            this, [this](const platform::Notification& n) { onModelChanged(const_cast<void*>(n.object)); },
            notification::kModelChanged);
        // A revert can change any of the values, so it takes the same full reload as a change of
        // model.
        center.addObserver(
            this, [this](const platform::Notification& n) { onModelChanged(const_cast<void*>(n.object)); },
            notification::kModelDidRevert);
        KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
        pCenter->addObserver(this, selector::kOnActivatePage, notification::kActivatePage);
        pCenter->addObserver(this, selector::kOnShadowNotification, notification::kShadow);
        pCenter->addObserver(this, selector::kOnUndoOrRedo, notification::kUndo);
        m_bObserving = true;
    }
    // Outside the test on purpose: activate has its own flag, and a large controller set while the
    // panel was already observing gets started here.
    if (m_pShadowControllerLarge)
        m_pShadowControllerLarge->activate();
}

void ShadowPanelController::unregisterNotificationObservers()
{
    // Removes whatever is registered for this object in both centers without asking m_bObserving,
    // so collapse, close and destructor may each call it.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    m_bObserving = false;
    if (m_pShadowControllerLarge)
        m_pShadowControllerLarge->deactivate();
}

void ShadowPanelController::onUndoOrRedo(void* data)
{
    if (IsUndoOrRedoNotification(data))
        updateControls();
}

void ShadowPanelController::onModelChanged(void*)
{
    updateControls();
}

void ShadowPanelController::onActivatePage(void*)
{
    updateControls();
}

void ShadowPanelController::onShadowNotification(void*)
{
    // Neither the code nor the model of the change is examined: whatever changed, the active
    // model's values are read again.
    updateControls();
}

void ShadowPanelController::updateControls()
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    // With no active view or no model the controls keep their last values and enabled state.
    if (GetActiveView() == nullptr || pShadows == nullptr)
        return;
    const bool bShown = pShadows->AreShadowsDisplayed();
    const std::pair<platform::Button*, bool> targets[] = {
        {shadowsOnFacesCheck, pShadows->GetDisplayOnAllFaces()},
        {shadowsOnGroundCheck, pShadows->GetDisplayOnGroundPlane()},
        {shadowsFromEdgesCheck, pShadows->GetEdgesCastShadows()},
    };
    for (const auto& [pCheck, bOn] : targets)
    {
        if (pCheck == nullptr)
            continue;
        pCheck->setState(StateOf(bOn));
        // The targets matter only while shadows are shown. When they are hidden the boxes still
        // show the stored choice but cannot be clicked.
        pCheck->setEnabled(bShown);
    }
    // Index 0 is light and 1 is dark, here and in values below; the two arrays must keep the same
    // order.
    const std::pair<platform::Slider*, platform::TextField*> levels[] = {{shadowLightSlider, lightEdit},
                                                                         {shadowDarkSlider, darkEdit}};
    const int values[] = {pShadows->GetLight(), pShadows->GetDark()};
    for (int i = 0; i < 2; ++i)
    {
        if (levels[i].first != nullptr)
            levels[i].first->setIntValue(values[i]);
        if (levels[i].second != nullptr)
            levels[i].second->setStringValue(platform::String::fromUTF8(std::to_string(values[i])));
    }
}

// The level actions pass true, since a drag causes many redraws; the check boxes pass false and
// redraw once at unchanged detail. The detail is lowered before the view is invalidated so the
// coming frame uses it.
void ShadowPanelController::refreshActiveViewWithShadowLOD(bool bLOD)
{
    if (bLOD && m_pShadowControllerLarge)
        m_pShadowControllerLarge->adjustLOD();
    InvalidateActiveView();
}

void ShadowPanelController::rightMouseUp(const platform::Event& event)
{
    if (!IsDebugMenuDisplayed())
        return;
    // Owned here so that the menu lasts until the popup call has returned.
    std::unique_ptr<CKorvantaMenu> menu(CreateShadowDebugMenu());
    // The native menu is reached through this class alone; any other menu, or none, shows nothing.
    if (auto* pMenu = dynamic_cast<CKorvantaMenuMac*>(menu.get()))
        platform::popUpContextMenu(pMenu->GetMenu(), isMainViewLoaded() ? mainView() : nullptr);
}

// On false, level is left unwritten, so a caller must test the result before using it. Both
// controls are recognised by address, since the sender's type is unknown.
bool ShadowPanelController::levelFromSender(void* sender, platform::Slider* pSlider,
                                            platform::TextField* pField, int& level) const
{
    if (sender == nullptr)
        return false;
    if (pSlider != nullptr && sender == static_cast<void*>(pSlider))
        level = pSlider->intValue();
    else if (pField != nullptr && sender == static_cast<void*>(pField))
        level = pField->intValue();
    else
        return false;
    return true;
}

bool ShadowPanelController::checkStateFromSender(void* sender, platform::Button* pCheck, bool& bOn) const
{
    if (sender == nullptr || pCheck == nullptr || sender != static_cast<void*>(pCheck))
        return false;
    // Any state other than off counts as on. On a false return bOn keeps the caller's value.
    bOn = pCheck->state() != platform::kOffState;
    return true;
}

namespace
{

// Sets a level and shows what the settings kept: a level out of 0..100 is not taken, and the
// controls must not claim it was.
void ApplyShadowLevel(CShadowInfo& shadows, int level, bool bLight, platform::Slider* pSlider,
                      platform::TextField* pField, CUndoCombiner& slides)
{
    PanelEdit edit(slides);
    if (bLight)
        shadows.SetLight(level);
    else
        shadows.SetDark(level);
    // Read back instead of reusing level. If 150 is typed while the light is 80, the settings keep
    // 80, and both slider and field return to 80.
    const int kept = bLight ? shadows.GetLight() : shadows.GetDark();
    if (pSlider != nullptr)
        pSlider->setIntValue(kept);
    if (pField != nullptr)
        pField->setStringValue(platform::String::fromUTF8(std::to_string(kept)));
}

} // namespace

void ShadowPanelController::shadowLightChanged(void* sender)
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    int level = 0;
    // A sender other than the two light controls changes nothing and opens no edit.
    if (pShadows == nullptr || !levelFromSender(sender, shadowLightSlider, lightEdit, level))
        return;
    // The slider and the field share one combiner, and each is updated with the value kept, so
    // moving one also corrects the other.
    ApplyShadowLevel(*pShadows, level, true, shadowLightSlider, lightEdit, m_lightSlides);
    refreshActiveViewWithShadowLOD(true);
}

void ShadowPanelController::shadowDarkChanged(void* sender)
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    int level = 0;
    if (pShadows == nullptr || !levelFromSender(sender, shadowDarkSlider, darkEdit, level))
        return;
    // The same path as for light; the false selects the dark level, and the combiner is the dark
    // one.
    ApplyShadowLevel(*pShadows, level, false, shadowDarkSlider, darkEdit, m_darkSlides);
    refreshActiveViewWithShadowLOD(true);
}

void ShadowPanelController::caseShadowsFromEdgesClicked(void* sender)
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    bool bOn = false;
    if (pShadows == nullptr || !checkStateFromSender(sender, shadowsFromEdgesCheck, bOn))
        return;
    // The edit is opened after the sender has been accepted, so a rejected action leaves no undo
    // step.
    PanelEdit edit(kShadowSettingsEdit);
    pShadows->SetEdgesCastShadows(bOn);
    refreshActiveViewWithShadowLOD(false);
}

void ShadowPanelController::castShadowsOnGroundClicked(void* sender)
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    bool bOn = false;
    if (pShadows == nullptr || !checkStateFromSender(sender, shadowsOnGroundCheck, bOn))
        return;
    // Covers both setters below: clearing the ground while faces are off turns faces on, and one
    // undo step holds the two changes.
    PanelEdit edit(kShadowSettingsEdit);
    pShadows->SetDisplayOnGroundPlane(bOn);
    // Shown shadows always fall somewhere: the last target cleared sets the other.
    if (pShadows->AreShadowsDisplayed() && !pShadows->GetDisplayOnGroundPlane() &&
        !pShadows->GetDisplayOnAllFaces())
        pShadows->SetDisplayOnAllFaces(true);
    refreshActiveViewWithShadowLOD(false);
}

void ShadowPanelController::castShadowsOnFacesClicked(void* sender)
{
    CShadowInfo* pShadows = ActiveShadowInfo();
    bool bOn = false;
    if (pShadows == nullptr || !checkStateFromSender(sender, shadowsOnFacesCheck, bOn))
        return;
    PanelEdit edit(kShadowSettingsEdit);
    pShadows->SetDisplayOnAllFaces(bOn);
    // The mirror of the ground action: clearing faces with the ground off sets the ground. While
    // shadows are hidden both may stay off; ShadowController::shadowDisplayChanged then picks the
    // ground when shadows are turned on.
    if (pShadows->AreShadowsDisplayed() && !pShadows->GetDisplayOnGroundPlane() &&
        !pShadows->GetDisplayOnAllFaces())
        pShadows->SetDisplayOnGroundPlane(true);
    refreshActiveViewWithShadowLOD(false);
}

const platform::ActionTable* ShadowPanelController::actionTable() const
{
    using C = ShadowPanelController;
    // Merged with the base table, because this override replaces the base's and toggleDetail:
    // would otherwise no longer be found. It is built once and shared by all instances.
    static const platform::ActionTable table = withBaseActions({
        {selector::kOnModelChanged, platform::Action<&C::onModelChanged>},
        {selector::kOnActivatePage, platform::Action<&C::onActivatePage>},
        {selector::kOnShadowNotification, platform::Action<&C::onShadowNotification>},
        {selector::kOnUndoOrRedo, platform::Action<&C::onUndoOrRedo>},
        {selector::kShadowLightChanged, platform::Action<&C::shadowLightChanged>},
        {selector::kShadowDarkChanged, platform::Action<&C::shadowDarkChanged>},
        {selector::kCastShadowsOnFacesClicked, platform::Action<&C::castShadowsOnFacesClicked>},
        {selector::kCastShadowsOnGroundClicked, platform::Action<&C::castShadowsOnGroundClicked>},
        {selector::kCaseShadowsFromEdgesClicked, platform::Action<&C::caseShadowsFromEdgesClicked>},
    });
    return &table;
}

void RegisterShadowPanels()
{
    // Must run before the panel is first loaded, as the nib exists only as this function
    // registered under its name.
    appkit::registerNib("ShadowPanel",
                        [](platform::Object& owner)
                        {
                            // The owner arrives as a general object. One of another class makes
                            // the load fail instead of being filled with outlets it does not have.
                            auto* pController = dynamic_cast<ShadowPanelController*>(&owner);
                            return pController != nullptr && ShadowPanelNib(*pController).build();
                        });
    RegisterSettingsPanelClass<ShadowPanelController>(ShadowPanelController::kClassName);
}
