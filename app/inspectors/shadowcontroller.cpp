/*
 * Shows one model's shadow settings in a set of optional controls and writes the user's changes
 * back as undoable edits. Notifications and direct calls lead to updateShadowInfo,
 * updateShadowTime and updateShadowDisplay, which copy values from CShadowInfo into whichever
 * outlets are set. In the other direction an action looks at its sender, opens a PanelEdit, calls
 * the setter and has the views redrawn. Notifications are observed between activate and
 * deactivate. The toolbar view and the controller hold plain pointers to each other, and each
 * clears the other's when it goes.
 */
#include "app/inspectors/shadowcontroller.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/documents/documentglue.h"
#include "foundation/CString.h"
#include "foundation/typeddate.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/sketchview.h"

namespace
{

constexpr UINT kTimeFormatId = 10559;
constexpr int kShadowsMenuTag = 10545;
// The detail the views draw with while the sun moves (full detail is 1023).
constexpr unsigned kShadowLevelOfDetail = 195;

CString TimeText(CLocalTime time)
{
    CString format;
    // A failed load and a blank resource end in the same case: the formatter is handed a null
    // format instead of an empty one.
    if (!format.LoadString(kTimeFormatId))
        format.Empty();
    return FormatTimeOfDayText(time, format.IsEmpty() ? nullptr : static_cast<LPCTSTR>(format));
}

CString ShortDateText(CLocalTime time)
{
    return FormatTimeDateText(time, u"%b %d");
}

// The localised format (the main bundle's, empty by default) with its "%@" filled.
platform::String FilledFormat(const char16_t* key, const CString& value)
{
    std::u16string text = platform::Bundle::main().localizedString(platform::String(key)).units();
    // Only the first placeholder is filled, and the 2 is its length. A format "Shadows at:%@" with
    // the value "1:30 PM" gives "Shadows at:1:30 PM"; a format without a placeholder comes back as
    // it is.
    const std::size_t at = text.find(u"%@");
    if (at != std::u16string::npos)
        text.replace(at, 2, static_cast<LPCTSTR>(value));
    return platform::String(std::move(text));
}

void SetText(platform::TextField* pField, const CString& text)
{
    // The outlets differ by host: the toolbar view has no fields for typing, so a null field is
    // normal here.
    if (pField != nullptr)
        pField->setStringValue(text.GetNSString());
}

// The typed text of a field, when the sender is that field.
const platform::TextField* FieldOfSender(void* sender, platform::TextField* pField)
{
    // The sender is untyped, so it is compared by address and never cast: the pointer returned is
    // the outlet itself.
    return pField != nullptr && sender == static_cast<void*>(pField) ? pField : nullptr;
}

// Serves the typed time as well as the typed date. The flush brings the line out at once even when
// stdout is buffered.
void ReportUnreadableDate()
{
    std::printf("could not get date from sender\n");
    std::fflush(stdout);
}

} // namespace

// The toolbar item's view. It owns the controls the controller's outlets point at, so it clears them
// as it goes.
class ShadowToolbarView : public platform::View
{
public:
    ShadowToolbarView(platform::Rect frame, ShadowController* pController)
        : View(frame), m_pController(pController)
    {
    }
    // Runs before the base class releases the subviews, so the outlets are cleared while the
    // controls still exist. The edit fields and check boxes are left alone because this view never
    // sets them.
    ~ShadowToolbarView() override
    {
        if (m_pController == nullptr)
            return;
        m_pController->sunriseLabel = nullptr;
        m_pController->sunsetLabel = nullptr;
        m_pController->shadowTimeSlider = nullptr;
        m_pController->shadowDateSlider = nullptr;
        m_pController->m_pToolbarView = nullptr;
    }
    // Not owned. Null once the controller is gone or has made a newer toolbar view; the destructor
    // then has nothing to clear.
    ShadowController* m_pController;
};

// Each slider has its own combiner, so a drag of the time and a drag of the date do not fold into
// one undo step.
ShadowController::ShadowController() : m_timeSlides(kShadowSettingsEdit), m_dateSlides(kShadowSettingsEdit) {}

ShadowController::~ShadowController()
{
    // The observers registered by activate capture this, so they must be gone before the object
    // is.
    deactivate();
    // Whoever received the toolbar view may keep it longer than this controller. Cutting its
    // pointer stops its destructor from writing to a destroyed object.
    if (m_pToolbarView != nullptr)
        m_pToolbarView->m_pController = nullptr;
}

void ShadowController::setModel(CKorvantaModel* pModel)
{
    // Not owned. A null model returns the controller to the active one, but the controls keep
    // their old values until the next update.
    m_pModel = pModel;
    if (pModel != nullptr)
        updateShadowInfo(pModel->GetShadowInfo());
}

CKorvantaModel* ShadowController::getModel() const
{
    // Resolved on each call and not cached, so an unbound controller follows the active model
    // without being told.
    return m_pModel != nullptr ? m_pModel : CKorvantaModel::GetActiveModel();
}

CShadowInfo* ShadowController::shadowInfo() const
{
    CKorvantaModel* pModel = getModel();
    return pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
}

bool ShadowController::shadowsAreDisplayed() const
{
    CShadowInfo* pShadows = shadowInfo();
    // Having no model counts as shadows off.
    return pShadows != nullptr && pShadows->AreShadowsDisplayed();
}

void ShadowController::activate()
{
    // A second registration would deliver each notification twice.
    if (m_bActive)
        return;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification& n) { onModelChanged(const_cast<void*>(n.object)); },
        notification::kModelChanged);
    center.addObserver(
        this, [this](const platform::Notification& n) { onModelDidRevert(const_cast<void*>(n.object)); },
        notification::kModelDidRevert);
    // These two are registered by selector instead of by lambda; actionTable maps the selectors to
    // the handlers.
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnShadowNotification,
                                                        notification::kShadow);
    KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnUndoOrRedo, notification::kUndo);
    m_bActive = true;
}

void ShadowController::deactivate()
{
    if (!m_bActive)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    m_bActive = false;
}

void ShadowController::updateControls()
{
    if (CShadowInfo* pShadows = shadowInfo())
        updateShadowInfo(pShadows);
}

bool ShadowController::validateMenuItem(platform::MenuItem& item)
{
    // An item with any other tag keeps the state it had.
    if (item.tag() == kShadowsMenuTag)
        item.setState(shadowsAreDisplayed() ? platform::kOnState : platform::kOffState);
    return true;
}

void ShadowController::onUndoOrRedo(void* data)
{
    if (IsUndoOrRedoNotification(data))
        updateControls();
}

void ShadowController::onShadowNotification(void* data)
{
    const auto* pChange = static_cast<const ShadowInfoChange*>(data);
    if (pChange == nullptr || pChange->pShadowInfo == nullptr)
        return;
    // Changes to another model are dropped; otherwise the controls would show times that do not
    // belong to the model they edit.
    if (pChange->pShadowInfo->GetModel() != getModel())
        return;
    // The code picks the smallest refresh that suffices. A change of place shares the time branch
    // because it moves sunrise and sunset, which bound the time slider. Codes not listed leave the
    // controls as they are.
    switch (pChange->code)
    {
    case kShadowAllChanged:
        updateShadowInfo(pChange->pShadowInfo);
        break;
    case kShadowTimeChanged:
    case kShadowPlaceChanged:
        updateShadowTime(pChange->pShadowInfo);
        break;
    case kShadowDisplayChanged:
        updateShadowDisplay(pChange->pShadowInfo);
        break;
    default:
        break;
    }
}

void ShadowController::onModelChanged(void*)
{
    // A controller bound to a model keeps showing it, whichever model becomes active.
    if (m_pModel != nullptr)
        return;
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        updateShadowInfo(pModel->GetShadowInfo());
}

void ShadowController::onModelDidRevert(void*)
{
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        updateShadowInfo(pModel->GetShadowInfo());
}

void ShadowController::updateShadowInfo(CShadowInfo* pShadows)
{
    if (pShadows == nullptr)
        return;
    // The sun check box is refreshed only in this method, so a notification about time or display
    // alone does not touch it.
    updateShadowTime(pShadows);
    updateShadowDisplay(pShadows);
    if (sunForShadingCheck != nullptr)
        sunForShadingCheck->setState(pShadows->GetUseSunForAllShading() ? platform::kOnState
                                                                        : platform::kOffState);
}

void ShadowController::updateShadowTime(CShadowInfo* pShadows)
{
    if (pShadows == nullptr)
        return;
    const CLocalTime time = pShadows->GetShadowTime();
    const CString timeText = TimeText(time);
    const CString dateText = ShortDateText(time);
    if (shadowTimeSlider != nullptr)
    {
        // The slider counts minutes of the day and stays one minute inside sunrise and sunset.
        // With sunrise at 6:30 (390) and sunset at 18:00 (1080) it runs from 391 to 1079. The
        // bounds go in before the value, so the value is not set against the range of the previous
        // date.
        shadowTimeSlider->setMinValue(GetMinutesOfDayOfTime(pShadows->GetSunRise()) + 1);
        shadowTimeSlider->setMaxValue(GetMinutesOfDayOfTime(pShadows->GetSunSet()) - 1);
        shadowTimeSlider->setDoubleValue(GetMinutesOfDayOfTime(time));
        shadowTimeSlider->setToolTip(FilledFormat(u"Shadows at:%@", timeText));
    }
    if (shadowDateSlider != nullptr)
    {
        // The date slider counts days from 1, so 1 February is 32. The maximum is taken from the
        // year of the shadow time, 365 or 366.
        shadowDateSlider->setMinValue(1);
        shadowDateSlider->setMaxValue(GetDaysInYearOfTime(time));
        shadowDateSlider->setDoubleValue(GetDayOfYearOfTime(time));
        shadowDateSlider->setToolTip(FilledFormat(u"Shadows on:%@", dateText));
    }
    SetText(sunriseLabel, TimeText(pShadows->GetSunRise()));
    SetText(sunsetLabel, TimeText(pShadows->GetSunSet()));
    SetText(shadowTimeEdit, timeText);
    // The date field shows the calendar date through its formatter: month and day.
    SetText(shadowDateEdit, dateText);
}

void ShadowController::updateShadowDisplay(CShadowInfo* pShadows)
{
    if (pShadows != nullptr && shadowCheck != nullptr)
        shadowCheck->setState(pShadows->AreShadowsDisplayed() ? platform::kOnState : platform::kOffState);
}

void ShadowController::adjustLOD()
{
    // The cast gives null when there is no active view or it is of another kind; the request is
    // then dropped.
    if (auto* pView = dynamic_cast<CSketchView*>(GetActiveView()))
        pView->SetRequiredLevelOfDetail(kShadowLevelOfDetail);
}

// bForceRefresh is for changes that remove the sun's influence themselves. When shadows have just
// been switched off and the sun is not used for shading, the test below would return early and
// leave the old shadows on screen.
void ShadowController::refreshViewWithShadowLOD(bool bLOD, bool bForceRefresh)
{
    CKorvantaModel* pModel = getModel();
    CShadowInfo* pShadows = pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
    if (pShadows == nullptr)
        return;
    // Without shadows and without the sun for shading the picture does not depend on the sun.
    if (!bForceRefresh && !pShadows->AreShadowsDisplayed() && !pShadows->GetUseSunForAllShading())
        return;
    // The detail is lowered before the views are invalidated, so that the frame this causes
    // already uses it.
    if (bLOD)
        adjustLOD();
    InvalidateModelViews(pModel);
}

platform::Button* ShadowController::checkBoxFromSender(void* sender) const
{
    // Comparing addresses before any use as a button lets a menu item or any other object arrive
    // as sender; it simply yields null.
    for (platform::Button* pCheck : {shadowCheck, sunForShadingCheck})
        if (pCheck != nullptr && sender == static_cast<void*>(pCheck))
            return pCheck;
    return nullptr;
}

// Takes the new value from the check box, so a sender that is not one of the two boxes changes
// nothing. Compare shadowDisplayChanged, which works from any sender.
void ShadowController::toggleSunForShading(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    platform::Button* pCheck = checkBoxFromSender(sender);
    if (pShadows == nullptr || pCheck == nullptr)
        return;
    // Opened before the setter so that the change falls inside the undoable step, which lasts
    // until the method returns.
    PanelEdit edit(kShadowSettingsEdit, getModel());
    pShadows->SetUseSunForAllShading(pCheck->state() != platform::kOffState);
    InvalidateActiveView();
}

void ShadowController::shadowDisplayChanged(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    if (pShadows == nullptr)
        return;
    // The new value is the opposite of what the settings hold, not what a control shows, so a menu
    // item can send this action too.
    const bool bWasShown = shadowsAreDisplayed();
    PanelEdit edit(kShadowSettingsEdit, getModel());
    pShadows->SetDisplayShadows(!bWasShown);
    // Shadows always fall somewhere: turned on with no target, they fall on the ground.
    if (!bWasShown && !pShadows->GetDisplayOnGroundPlane() && !pShadows->GetDisplayOnAllFaces())
        pShadows->SetDisplayOnGroundPlane(true);
    // The box is set from the settings afterwards, so it agrees with them whatever state the click
    // left it in.
    if (platform::Button* pCheck = checkBoxFromSender(sender))
        pCheck->setState(pShadows->AreShadowsDisplayed() ? platform::kOnState : platform::kOffState);
    // Forced, because switching shadows off must redraw as well.
    refreshViewWithShadowLOD(false, true);
}

void ShadowController::applyShadowTime(CShadowInfo* pShadows, int year, int month, int day, int hour,
                                       int minute, int second, CUndoCombiner* pBurst)
{
    // Starts as a copy because MakeTimeUTC writes its result into it; the settings stay untouched
    // until the checks have passed.
    CLocalTime time = pShadows->GetShadowTime();
    // A moment the stored 32 bits cannot hold changes nothing.
    if (MakeTimeUTC(time, year, month, day, hour, minute, second) == -1 || time == pShadows->GetShadowTime())
        return;
    // Held in an optional because one of two constructors is chosen while the edit must stay open
    // until the end of the method. With a combiner the change joins the moves of a slider; without
    // one it is a step of its own.
    std::optional<PanelEdit> edit;
    if (pBurst != nullptr)
        edit.emplace(*pBurst, getModel());
    else
        edit.emplace(kShadowSettingsEdit, getModel());
    pShadows->SetShadowTime(time);
    refreshViewWithShadowLOD(true, false);
}

void ShadowController::shadowTimeChanged(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    const auto* pSlider =
        static_cast<platform::Slider*>(sender == shadowTimeSlider ? shadowTimeSlider : nullptr);
    if (pShadows == nullptr || pSlider == nullptr)
        return;
    const CLocalTime sunRise = pShadows->GetSunRise();
    // The slider's distance from sunrise in whole minutes, cut towards zero. With sunrise at 6:30
    // (390) and the slider at 600.7, this gives 210 minutes, and the time becomes 10:00.
    const double minutes = std::trunc(pSlider->doubleValue() - GetMinutesOfDayOfTime(sunRise));
    // Rejects NaN, infinities and distances over 366 days, since converting such a double to an
    // integer could be undefined. The finite test is needed because a comparison with NaN is
    // false.
    if (!std::isfinite(minutes) || std::fabs(minutes) > 24.0 * 60.0 * 366.0)
        return;
    // Added in 64 bits so the sum cannot overflow before it is checked against the 32 bits
    // CLocalTime takes.
    const int64_t seconds = int64_t{sunRise.GetTime()} + static_cast<int64_t>(minutes) * 60;
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return;
    const CLocalTime time(static_cast<int32_t>(seconds));
    // A continuous slider can report the same minute repeatedly; stopping here avoids empty edits
    // and needless redraws.
    if (time == pShadows->GetShadowTime())
        return;
    PanelEdit edit(m_timeSlides, getModel());
    pShadows->SetShadowTime(time);
    refreshViewWithShadowLOD(true, false);
}

void ShadowController::shadowDateChanged(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    const auto* pSlider =
        static_cast<platform::Slider*>(sender == shadowDateSlider ? shadowDateSlider : nullptr);
    if (pShadows == nullptr || pSlider == nullptr)
        return;
    const CLocalTime time = pShadows->GetShadowTime();
    int month = 1;
    int day = 1;
    // The shadow time is passed for its year: day 60 is 1 March in a common year but 29 February
    // in a leap year. The year and time of day are then carried over unchanged.
    GetMonthAndDayOfDayOfYear(time, pSlider->intValue(), month, day);
    applyShadowTime(pShadows, GetYearOfTime(time), month, day, GetHourOfTime(time), GetMinuteOfTime(time),
                    GetSecondOfTime(time), &m_dateSlides);
}

void ShadowController::shadowTimeEntered(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    const platform::TextField* pField = FieldOfSender(sender, shadowTimeEdit);
    if (pShadows == nullptr)
        return;
    TypedTime typed;
    // Unreadable text and a foreign sender both end in the report, with the settings unchanged.
    // Without a model the method has already returned silently.
    if (pField == nullptr || !ReadTypedTime(pField->stringValue().units(), typed))
    {
        ReportUnreadableDate();
        return;
    }
    // Only the time of day is replaced; year, month and day come from the current shadow time. The
    // null combiner makes each typed entry a step of its own.
    const CLocalTime time = pShadows->GetShadowTime();
    applyShadowTime(pShadows, GetYearOfTime(time), GetMonthOfTime(time), GetDayOfTime(time), typed.hour,
                    typed.minute, typed.second, nullptr);
}

void ShadowController::shadowDateEntered(void* sender)
{
    CShadowInfo* pShadows = shadowInfo();
    const platform::TextField* pField = FieldOfSender(sender, shadowDateEdit);
    if (pShadows == nullptr)
        return;
    TypedDate typed;
    if (pField == nullptr || !ReadTypedDate(pField->stringValue().units(), typed))
    {
        ReportUnreadableDate();
        return;
    }
    // The year typed is ignored: the shadows keep their year.
    const CLocalTime time = pShadows->GetShadowTime();
    // The time of day is kept, so typing a date moves the shadows to the same clock time on that
    // day.
    applyShadowTime(pShadows, GetYearOfTime(time), typed.month, typed.day, GetHourOfTime(time),
                    GetMinuteOfTime(time), GetSecondOfTime(time), nullptr);
}

// A new view takes over the four outlets. The earlier view is detached first, or its later
// destruction would clear the outlets of the new one.
std::unique_ptr<platform::View> ShadowController::makeToolbarView()
{
    // The time slider between the sunrise and sunset labels above, the date slider below.
    if (m_pToolbarView != nullptr)
        m_pToolbarView->m_pController = nullptr;
    // Narrow enough that the default toolbar still fits a new window's 640 points.
    auto view = std::make_unique<ShadowToolbarView>(platform::Rect{0, 0, 190.0, 32.0}, this);
    m_pToolbarView = view.get();
    auto label = [&](platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setFontSize(9.0);
        // The view owns the field from here on; the pointer returned is for the outlet alone.
        return static_cast<platform::TextField*>(view->addSubview(std::move(field)));
    };
    auto slider = [&](platform::Rect frame, const char* action)
    {
        auto control = std::make_unique<platform::Slider>(frame);
        control->setTarget(this);
        control->setAction(action);
        // The action is sent throughout a drag, which is why the slider actions use combiners.
        control->setContinuous(true);
        return static_cast<platform::Slider*>(view->addSubview(std::move(control)));
    };
    // The labels are as wide as a time text ("12:00 PM") in their small font.
    sunriseLabel = label({0, 16, 46, 14});
    // The upper row fills the 190 points exactly: label 0 to 46, slider 47 to 143, label 144 to
    // 190. A wider label must take its room from the slider.
    shadowTimeSlider = slider({47, 16, 96, 16}, selector::kShadowTimeChanged);
    sunsetLabel = label({144, 16, 46, 14});
    shadowDateSlider = slider({47, 0, 96, 16}, selector::kShadowDateChanged);
    // Gives the new sliders their range and value at once; without a model they keep their initial
    // state.
    updateControls();
    return view;
}

const platform::ActionTable* ShadowController::actionTable() const
{
    using C = ShadowController;
    // Built on the first call and shared by all instances, as the entries name member functions
    // and not objects.
    static const platform::ActionTable table = {
        {selector::kOnShadowNotification, platform::Action<&C::onShadowNotification>},
        {selector::kOnUndoOrRedo, platform::Action<&C::onUndoOrRedo>},
        {selector::kOnModelChanged, platform::Action<&C::onModelChanged>},
        {selector::kOnModelDidRevert, platform::Action<&C::onModelDidRevert>},
        {selector::kToggleSunForShading, platform::Action<&C::toggleSunForShading>},
        {selector::kShadowDisplayChanged, platform::Action<&C::shadowDisplayChanged>},
        {selector::kShadowTimeChanged, platform::Action<&C::shadowTimeChanged>},
        {selector::kShadowDateChanged, platform::Action<&C::shadowDateChanged>},
        {selector::kShadowTimeEntered, platform::Action<&C::shadowTimeEntered>},
        {selector::kShadowDateEntered, platform::Action<&C::shadowDateEntered>},
    };
    return &table;
}
