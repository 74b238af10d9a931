/*
 * Shows the active model's geographic place, north angle and sun shading, and writes the user's
 * edits back to that model's shadow settings. The country and city boxes are filled from a
 * location database, and an edit in them, or an accepted custom-location sheet, becomes a deferred
 * change that passes through the geo-reference check before it reaches updateModel. Control then
 * returns through updateControls, which reads the model again, so the page shows what the model
 * holds rather than what was typed. Handlers fetch the active model afresh, and the boxes share
 * one current-country index that must be set before the city list is refilled. A builder at the
 * end creates the views and sheets and wires them to the page by action name.
 */
#include "app/modelinfo/locationpropertiescontroller.h"

#include <cmath>
#include <cstdio>

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "foundation/angleformatter.h"
#include "foundation/geocoordinates.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/base/timezone.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/imageview.h"
#include "platform/views/matrix.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tools/citylocation.h"
#include "tools/georeferencehelper.h"
#include "tools/geotransform.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/viewnotifications.h"

const char* const LocationPropertiesController::kClassName = "LocationPropertiesController";
const char* const LocationPropertiesController::kNibName = "ModelLocationInfo";

namespace
{

constexpr int kLocationLabelId = 21608;
// Whole hours from -12 to +12 with zero counted: 12 + 1 + 12 = 25. Item i stands for i - 12 hours,
// so item 0 is -12 and item 24 is +12.
constexpr int kTimeZoneItems = 25;

// Asked for on each use and not kept, because the active model can change while the page is open.
// Callers check for null.
CKorvantaModel* LocationModel()
{
    return CKorvantaModel::GetActiveModel();
}

// Null when there is no active model, so a check of this result also covers the missing model.
CShadowInfo* LocationShadows()
{
    CKorvantaModel* model = LocationModel();
    return model != nullptr ? model->GetShadowInfo() : nullptr;
}

platform::String LocationText(const CString& text)
{
    return text.GetNSString();
}

CString LocationCString(const platform::String& text)
{
    return CString(text.c_str(), int(text.length()));
}

platform::String LocationLocalized(const char* key)
{
    const platform::String english = platform::String::fromUTF8(key);
    return platform::Bundle::main().localizedString(english, platform::String());
}

int LocationState(bool on)
{
    return on ? 1 : 0;
}

// Posted with the model as its object. onEndTransaction passes the active model unchecked, so the
// object can be null here.
void PostResynchUI(CKorvantaModel* model)
{
    CNotificationCenter::GetInstance()->PostNotification(notification::kResynchUI, model);
}

// The zone offset as the time-zone box's item holds it: whole hours from -12 to +12.
int LocationZoneItem(double hours)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also takes this
    // branch. It also keeps huge values away from the int conversion below, which would be
    // undefined for them. Both give item 12, the zero offset.
    if (!(std::fabs(hours) < 1000.0))
        return 12;
    // Truncation goes toward zero, so half-hour zones land on the whole hour nearer to zero: 5.5
    // gives 5 + 12 = 17, and -3.5 gives -3 + 12 = 9.
    const int item = int(std::trunc(hours)) + 12;
    // Offsets beyond the list stick to its ends: 13 hours would be item 25 and becomes 24.
    return item < 0 ? 0 : (item > kTimeZoneItems - 1 ? kTimeZoneItems - 1 : item);
}

} // namespace

// ---- formatters

platform::String LatitudeFormatter::stringForObjectValue(const double* value)
{
    // A null value stands for no value and is shown as empty text, which differs from a value of
    // zero.
    if (value == nullptr)
        return platform::String();
    return LocationText(FormatLatitude(*value));
}

// The result goes out through value and success through the return. The error text is optional:
// pass null when no message is wanted, as handleNewLocation does.
bool LatitudeFormatter::getObjectValue(double* value, const platform::String& text, platform::String* error)
{
    if (ParseLatitude(LocationCString(text), value))
        return true;
    if (error != nullptr)
        *error = LocationLocalized("Error parsing latitude string");
    return false;
}

platform::String LongitudeFormatter::stringForObjectValue(const double* value)
{
    if (value == nullptr)
        return platform::String();
    return LocationText(FormatLongitude(*value));
}

bool LongitudeFormatter::getObjectValue(double* value, const platform::String& text, platform::String* error)
{
    if (ParseLongitude(LocationCString(text), value))
        return true;
    if (error != nullptr)
        *error = LocationLocalized("Error parsing longitude string");
    return false;
}

// ---- the page

LocationPropertiesController::LocationPropertiesController() : m_pCountries(std::make_unique<CCountryArray>())
{
}

// The notification center was given this object's address, so the registration must end before the
// object does.
LocationPropertiesController::~LocationPropertiesController()
{
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
}

bool LocationPropertiesController::isKindOfClass(const std::string& name) const
{
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String LocationPropertiesController::label() const
{
    return PropertiesResourceString(kLocationLabelId);
}

// Runs after the nib builder has set the outlets. The database is loaded before the boxes are
// filled because their items come from it. The time-zone box is left out here, since onNewLocation
// fills it each time the sheet is about to open.
void LocationPropertiesController::awakeFromNib()
{
    // One delegate serves both boxes; a box that the nib did not supply is skipped.
    for (platform::ComboBox* box : {countryCombo_, cityCombo_})
        if (box != nullptr)
            box->setDelegate(&m_comboEdits);
    loadLocationDatabase();
    reloadComboBox(countryCombo_);
    reloadComboBox(cityCombo_);
    // The flag keeps a second awakening from registering the same two observers again, which could
    // run each handler twice.
    if (!m_bObserving)
    {
        KVRNotificationCenter* center = KVRNotificationCenter::defaultCenter();
        center->addObserver(this, selector::kOnShadowNotification, notification::kShadow);
        center->addObserver(this, selector::kOnUINotification, notification::kResynchUI);
        m_bObserving = true;
    }
}

void LocationPropertiesController::loadLocationDatabase()
{
    const std::filesystem::path path = platform::Bundle::main().pathForResource("locations", "dat");
    if (path.empty())
    {
        // Not fatal: the country array made in the constructor stays in place, so the other
        // methods can go on using it without a null check.
        platform::logLine("Cannot find locations.dat");
        return;
    }
    loadLocationDatabaseFromPath(path.string());
}

// Replaces the whole array, which drops user-defined places added to the old one. The
// current-country index is reset with it, because an index into the old array means nothing in the
// new one.
void LocationPropertiesController::loadLocationDatabaseFromPath(const std::string& path)
{
    m_pCountries = std::make_unique<CCountryArray>();
    m_currentCountry = -1;
    m_pCountries->Load(CString(platform::String::fromUTF8(path)));
}

// The record's code picks the smallest refresh: a changed place redoes the whole page, a changed
// north just the north controls. Other codes and a null record are ignored.
void LocationPropertiesController::onShadowNotification(void* change)
{
    const auto* record = static_cast<const ShadowInfoChange*>(change);
    if (record == nullptr)
        return;
    if (record->code == kShadowPlaceChanged)
        updateControls();
    else if (record->code == kShadowNorthChanged)
        updateNorthControls();
}

void LocationPropertiesController::onUINotification(void*)
{
    updateControls();
}

// Picking from a list and typing set the same flag; countryChanged and cityChanged act on it when
// the box sends its action.
void LocationPropertiesController::comboBoxSelectionDidChange(void*)
{
    comboBoxDidEdit_ = true;
}

void LocationPropertiesController::controlTextDidChange(void*)
{
    comboBoxDidEdit_ = true;
}

// A box can send its action without having been edited, and then nothing must be changed or asked.
// The edit is wrapped as a helper because it may have to wait for the warning sheet. The flag is
// cleared at once, without waiting for the answer, so the same edit is not handled twice.
void LocationPropertiesController::countryChanged(void*)
{
    if (comboBoxDidEdit_)
        checkForGeoReferencing(std::make_shared<LocationEditHelper>([this] { changeCountry(); }));
    comboBoxDidEdit_ = false;
}

// Follows the same path as countryChanged, with the city change as the deferred work.
void LocationPropertiesController::cityChanged(void*)
{
    if (comboBoxDidEdit_)
        checkForGeoReferencing(std::make_shared<LocationEditHelper>([this] { changeCity(); }));
    comboBoxDidEdit_ = false;
}

// Tells the boxes apart by pointer. The city count depends on the current country, so it is 0
// while that index is -1 or out of range; an unknown box also counts 0.
int LocationPropertiesController::numberOfItemsInComboBox(const platform::ComboBox* comboBox) const
{
    if (comboBox == nullptr || !m_pCountries)
        return 0;
    if (comboBox == countryCombo_)
        return m_pCountries->GetCountryCount();
    if (comboBox == cityCombo_)
        return m_currentCountry >= 0 && m_currentCountry < m_pCountries->GetCountryCount()
                   ? m_pCountries->GetCountry(m_currentCountry)->GetCityCount()
                   : 0;
    if (comboBox == newTimeZoneCombo)
        return kTimeZoneItems;
    return 0;
}

platform::String
LocationPropertiesController::comboBoxObjectValueForItemAtIndex(const platform::ComboBox* comboBox,
                                                                int index) const
{
    // Checking against the count of the same box also proves the later steps: a city index that
    // passes implies a valid current country, and a box that is neither country nor city must be
    // the time-zone box.
    if (index < 0 || index >= numberOfItemsInComboBox(comboBox))
        return platform::String();
    if (comboBox == countryCombo_)
        return LocationText(m_pCountries->GetCountry(index)->m_name);
    if (comboBox == cityCombo_)
        return LocationText(m_pCountries->GetCountry(m_currentCountry)->GetCity(index).m_city);
    CShadowInfo* shadows = LocationShadows();
    // Turns the item back into hours: item 7 is -5, item 12 is 0. The model's country goes to the
    // formatter too, so these items are rebuilt whenever the sheet opens.
    return LocationText(FormatTimeZone(shadows != nullptr ? shadows->GetCountry() : CString(), index - 12));
}

// Rebuilds the items and puts the box's text back afterwards, even if no new item matches it. A
// caller that wants other text must set it after this call, or the old text returns.
void LocationPropertiesController::reloadComboBox(platform::ComboBox* comboBox)
{
    if (comboBox == nullptr)
        return;
    const platform::String text = comboBox->stringValue();
    comboBox->removeAllItems();
    const int count = numberOfItemsInComboBox(comboBox);
    for (int i = 0; i < count; ++i)
        comboBox->addItemWithObjectValue(comboBoxObjectValueForItemAtIndex(comboBox, i));
    comboBox->setStringValue(text);
}

// Built from the model on each call, so it needs no refresh when the place changes.
platform::String LocationPropertiesController::geoToolTip() const
{
    CKorvantaModel* model = LocationModel();
    return model != nullptr ? FormatModelLocation(model) : platform::String();
}

// Writes the check box's state to the model, then announces a resynchronization so that dependent
// controls can follow.
void LocationPropertiesController::georeferencingChanged(void* sender)
{
    CKorvantaModel* model = LocationModel();
    auto* box = static_cast<platform::Button*>(sender);
    if (model == nullptr || box == nullptr)
        return;
    SetUsesGeoReferencing(model, box->state() != 0);
    PostResynchUI(model);
}

void LocationPropertiesController::onEndTransaction(void*)
{
    PostResynchUI(LocationModel());
}

// Keeps the location list in step with a model whose place may not be in the database. If no place
// can be read from the shadow settings, the list is left alone and just the controls are
// refreshed.
void LocationPropertiesController::onModelChanged()
{
    CCityLocation place;
    if (!place.SetFromShadowInfo(LocationShadows()))
    {
        updateControls();
        return;
    }
    // The earlier user-defined place goes first; otherwise the search below could match it and
    // keep an entry that belonged to the previous state.
    const bool removed = m_pCountries->RemoveUserLocation();
    if (!m_pCountries->Contains(place))
    {
        // Marked as user-defined so that RemoveUserLocation can tell it from the database's own
        // entries next time.
        place.m_bUserDefined = true;
        m_pCountries->AddCity(place);
        // The country box is refilled when an entry was added or removed. The city box needs no
        // call here, because updateControls refills it once the country is found again.
        reloadComboBox(countryCombo_);
    }
    else if (removed)
        reloadComboBox(countryCombo_);
    updateControls();
}

void LocationPropertiesController::onUseSunForShadingChanged(void* sender)
{
    CShadowInfo* shadows = LocationShadows();
    auto* box = static_cast<platform::Button*>(sender);
    if (shadows == nullptr || box == nullptr)
        return;
    // The sun for shading and the north arrow are how the model is shown, not edits of it: made with
    // undo recording off, they need no open operation and leave none to undo.
    CUndoSuspend suspend;
    shadows->SetUseSunForAllShading(box->state() != 0);
    InvalidateActiveView();
}

void LocationPropertiesController::onShowNorthChanged(void* sender)
{
    CShadowInfo* shadows = LocationShadows();
    auto* box = static_cast<platform::Button*>(sender);
    if (shadows == nullptr || box == nullptr)
        return;
    // Recording stays off until this object leaves scope at the end of the method, so it has to be
    // created before the setter is called.
    CUndoSuspend suspend;
    shadows->SetDisplayNorth(box->state() != 0);
    InvalidateActiveView();
}

void LocationPropertiesController::northChanged(void* sender)
{
    CShadowInfo* shadows = LocationShadows();
    auto* field = static_cast<platform::TextField*>(sender);
    if (shadows == nullptr || field == nullptr)
        return;
    const double degrees = field->floatValue();
    // A typed angle that is no number leaves north where it is.
    if (!std::isfinite(degrees))
        return;
    CUndoSuspend suspend;
    shadows->SetNorthAngle(degrees);
    // The angle is visible through the shadows or the north arrow; with both off, a redraw would
    // change nothing.
    if (shadows->AreShadowsDisplayed() || shadows->GetDisplayNorth())
        InvalidateActiveView();
}

// Fills the sheet from the model each time, so values left from a cancelled visit do not come
// back. Nothing reaches the model until the sheet ends with code 1.
void LocationPropertiesController::onNewLocation(void*)
{
    CShadowInfo* shadows = LocationShadows();
    if (shadows == nullptr || newLocationSheet == nullptr)
        return;
    newCountryField->setStringValue(LocationText(shadows->GetCountry()));
    newCityField->setStringValue(LocationText(shadows->GetCity()));
    const double latitude = shadows->GetLatitude();
    const double longitude = shadows->GetLongitude();
    newLatitudeField->setStringValue(LatitudeFormatter::stringForObjectValue(&latitude));
    newLongitudeField->setStringValue(LongitudeFormatter::stringForObjectValue(&longitude));
    reloadComboBox(newTimeZoneCombo);
    // Two steps keep fractional zones. For 5.5 hours item 17, the +5 entry, is selected, and then
    // the text is set to the exact 5.5 zone. If the two differ, handleNewLocation reads the text
    // and not the item, so the half hour is not lost.
    const int item = LocationZoneItem(shadows->GetTZOffset());
    newTimeZoneCombo->selectItemAtIndex(item);
    newTimeZoneCombo->setStringValue(
        LocationText(FormatTimeZone(shadows->GetCountry(), shadows->GetTZOffset())));
    platform::Window* window = pageWindow();
    if (window == nullptr)
        return;
    window->beginSheet(newLocationSheet.get(), [this](int code) { newLocationSheetDidEnd(code); });
}

// Both sheet buttons come here, and the tag of the one pressed becomes the end code: 0 for Cancel,
// 1 for OK.
void LocationPropertiesController::onEndNewLocationSheet(void* sender)
{
    auto* button = static_cast<platform::View*>(sender);
    platform::Window* window = pageWindow();
    if (window != nullptr && newLocationSheet != nullptr && button != nullptr)
        window->endSheet(newLocationSheet.get(), button->tag());
}

// The sheet is taken off the screen first, because the check below may open the warning sheet on
// the same window. Any code other than 1 drops the typed values.
void LocationPropertiesController::newLocationSheetDidEnd(int code)
{
    if (newLocationSheet)
        newLocationSheet->orderOut(nullptr);
    if (code == 1)
        checkForGeoReferencing(std::make_shared<LocationEditHelper>([this] { handleNewLocation(); }));
}

// Reads the sheet's fields, which keep their text after it is hidden; this matters because the
// warning sheet may come in between. The place joins the list if it is new, then goes to the
// model, and the page is refreshed from there.
void LocationPropertiesController::handleNewLocation()
{
    CCityLocation place;
    place.m_country = LocationCString(newCountryField->stringValue());
    place.m_city = LocationCString(newCityField->stringValue());
    double latitude = 0.0;
    double longitude = 0.0;
    LatitudeFormatter::getObjectValue(&latitude, newLatitudeField->stringValue(), nullptr);
    LongitudeFormatter::getObjectValue(&longitude, newLongitudeField->stringValue(), nullptr);
    place.m_latitude = latitude;
    place.m_longitude = longitude;
    const int selected = newTimeZoneCombo->indexOfSelectedItem();
    // Reverses the item numbering, so item 7 gives -5; without a selection the offset starts at 0
    // and the text decides below.
    place.m_tzOffset = selected >= 0 ? selected - 12 : 0;
    const platform::String text = newTimeZoneCombo->stringValue();
    // Text that differs from the selected item was typed or set separately, so it outranks the
    // selection. It is tried as a time zone first, and if that lookup fails, the number at its
    // start is taken as the hours.
    if (selected < 0 || text != newTimeZoneCombo->itemObjectValueAtIndex(selected))
    {
        double hours = 0.0;
        if (platform::TimeZoneOffsetHours(text.units(), 2003, 1, 2, 0, 0, &hours))
            place.m_tzOffset = hours;
        else
            place.m_tzOffset = ReadLeadingNumber(text.units());
    }
    if (!m_pCountries->Contains(place))
    {
        place.m_bUserDefined = true;
        m_pCountries->AddCity(place);
    }
    // The lists are refilled before the model is updated, so that the new place is already an item
    // when updateControls selects its text.
    reloadComboBox(countryCombo_);
    reloadComboBox(cityCombo_);
    updateModel(place);
    updateControls();
}

// Lets a change through by one of three routes. A manual location is changed at once, with
// updateModel opening its own undo operation. Otherwise the warning sheet asks first, or, if the
// warning is turned off or cannot be shown, the change runs inside an operation opened here.
// Without a model the change is dropped.
void LocationPropertiesController::checkForGeoReferencing(std::shared_ptr<LocationEditHelper> change)
{
    CKorvantaModel* model = LocationModel();
    if (model == nullptr || !change)
        return;
    if (model->IsLocationManual())
    {
        change->perform();
        return;
    }
    // Clears a tick left from an earlier showing, so that each answer is given anew.
    if (showWarningCheckbox_ != nullptr)
        showWarningCheckbox_->setState(0);
    // The default is TRUE, so the warning appears until the user has chosen otherwise.
    if (GetProfileBool(u"Preferences", u"ShowGeoReferenceWarning", TRUE))
    {
        platform::Window* window = pageWindow();
        if (window != nullptr && geoReferenceSheet_ != nullptr)
        {
            // The callback holds its own share of the change, which keeps it alive after this
            // method returns and until the sheet ends.
            window->beginSheet(geoReferenceSheet_.get(),
                               [this, change](int code) { geoReferenceWarningDidEnd(code, change); });
            return;
        }
    }
    CUndoManager* undo = model->GetUndoManager();
    // Opened under the name id that updateModel looks for, so updateModel joins this operation and
    // the whole change is one undo step.
    undo->StartOperation(kUndoNameId);
    change->perform();
    undo->CommitOperation(3);
}

void LocationPropertiesController::onEndGeoReferencingSheet(void* sender)
{
    auto* button = static_cast<platform::View*>(sender);
    platform::Window* window = pageWindow();
    if (window != nullptr && geoReferenceSheet_ != nullptr && button != nullptr)
        window->endSheet(geoReferenceSheet_.get(), button->tag());
}

// The codes run opposite to those of the custom-location sheet: here 0 is Change and 1 is Cancel.
// The warning preference is saved just with Change, so a tick followed by Cancel has no lasting
// effect.
void LocationPropertiesController::geoReferenceWarningDidEnd(int code,
                                                             std::shared_ptr<LocationEditHelper> change)
{
    if (code == 0)
    {
        // An unticked box, or no box at all, means the warning is to appear again.
        const bool showAgain = showWarningCheckbox_ == nullptr || showWarningCheckbox_->state() == 0;
        WriteProfileBool(u"Preferences", u"ShowGeoReferenceWarning", showAgain ? TRUE : FALSE);
        if (geoReferenceSheet_)
            geoReferenceSheet_->orderOut(nullptr);
        // The model is fetched again because time has passed since the question was put; if none
        // is active now, the change is dropped.
        if (CKorvantaModel* model = LocationModel(); model != nullptr && change)
        {
            CUndoManager* undo = model->GetUndoManager();
            undo->StartOperation(kUndoNameId);
            change->perform();
            undo->CommitOperation(3);
        }
    }
    else if (code == 1)
    {
        if (geoReferenceSheet_)
            geoReferenceSheet_->orderOut(nullptr);
        // The country or city box still shows the refused choice, so the page is read back from
        // the model.
        updateControls();
    }
}

// Resolves the typed country, moves the city list to it and then takes its first city as the new
// place. Empty text and a country that is already current change nothing.
void LocationPropertiesController::changeCountry()
{
    if (countryCombo_ == nullptr)
        return;
    const platform::String text = countryCombo_->stringValue();
    if (text.empty())
        return;
    int index = m_pCountries->FindCountry(LocationCString(text));
    if (index < 0)
    {
        platform::logLine("Cannot find country " + text.utf8());
        // An unknown name falls back to USA, and if that is missing too, to the first entry. With
        // an empty list index 0 equals the count, and the range check below ends the method.
        index = m_pCountries->FindCountry(u"USA");
        if (index < 0)
            index = 0;
    }
    if (index >= m_pCountries->GetCountryCount() || index == m_currentCountry)
        return;
    // Set before the city box is refilled, since the item count and the city names are read
    // through this index.
    m_currentCountry = index;
    const CCityArray* country = m_pCountries->GetCountry(index);
    countryCombo_->setStringValue(LocationText(country->m_name));
    reloadComboBox(cityCombo_);
    // The refill has put back the previous country's city, so the first city of the new one is
    // written over it. changeCity reads this text next to find the place.
    if (cityCombo_ != nullptr && country->GetCityCount() > 0)
        cityCombo_->setStringValue(LocationText(country->GetCity(0).m_city));
    changeCity();
}

// Needs a valid current country with at least one city. A name that is not found is replaced by
// the country's first city, and the box's text is rewritten to the name in the list.
void LocationPropertiesController::changeCity()
{
    if (m_currentCountry < 0 || m_currentCountry >= m_pCountries->GetCountryCount() || cityCombo_ == nullptr)
        return;
    const CCityArray* country = m_pCountries->GetCountry(m_currentCountry);
    if (country->GetCityCount() == 0)
        return;
    const platform::String text = cityCombo_->stringValue();
    int index = country->FindCity(LocationCString(text));
    if (index < 0)
    {
        platform::logLine("No city found named " + text.utf8());
        index = 0;
    }
    // Taken as a copy, so it does not depend on the list staying unchanged while the model is
    // updated.
    const CCityLocation place = country->GetCity(index);
    cityCombo_->setStringValue(LocationText(place.m_city));
    updateModel(place);
    updateControls();
}

// The one route by which places chosen on this page reach the model. It writes the shadow settings
// and the geo-reference dictionary in one undo operation, so that undoing cannot leave the two
// apart.
void LocationPropertiesController::updateModel(const CCityLocation& place)
{
    CKorvantaModel* model = LocationModel();
    CShadowInfo* shadows = LocationShadows();
    if (model == nullptr || shadows == nullptr)
        return;
    CUndoManager* undo = model->GetUndoManager();
    CUndoOperation* open = undo->GetCurrentOperation();
    // An open operation with this page's name id was begun by the geo-reference check and is
    // joined. With none open, or one under another name, this method starts its own and remembers
    // that it must commit it.
    const bool started = open == nullptr || open->GetNameId() != kUndoNameId;
    if (started)
        undo->StartOperation(kUndoNameId);
    // Kept inside the operation and ahead of SetLocation, so that the change is recorded before
    // the values are overwritten.
    shadows->RecordChange(true);
    shadows->SetLocation(place.m_country, place.m_city, place.m_longitude, place.m_latitude,
                         place.m_tzOffset);
    // A dictionary made here holds a manual place: one without a source would make the next change
    // of this typed place ask as if it came from elsewhere.
    if (model->GetGeoReferenceDictionary() == nullptr)
        StoreLocationFromShadowInfo(GetOrCreateGeoReferenceDictionary(model), shadows);
    // Looked up again, because the step above may just have created it. In a dictionary that
    // already existed, these two values are replaced and the other entries are not touched here.
    if (CAttributeNamed* geoReference = model->GetGeoReferenceDictionary())
    {
        geoReference->SetValue(CString(u"Latitude"), tavrel::utils::CTypedValue(place.m_latitude));
        geoReference->SetValue(CString(u"Longitude"), tavrel::utils::CTypedValue(place.m_longitude));
    }
    // A joined operation is left open, as the method that started it commits it.
    if (started)
        undo->CommitOperation(3);
    InvalidateActiveView();
}

// Copies the model's state into the controls and changes nothing in the model. Outlets are checked
// one by one, so it can run before the nib has set them.
void LocationPropertiesController::updateControls()
{
    CKorvantaModel* model = LocationModel();
    if (model != nullptr && georeferencedCheck_ != nullptr)
        georeferencedCheck_->setState(LocationState(model->UsesGeoReferencing()));
    ++m_geoToolTipChanges;
    updateLocation();
    CCityLocation place;
    CShadowInfo* shadows = LocationShadows();
    if (place.SetFromShadowInfo(shadows))
    {
        const int index = m_pCountries->FindCountry(place.m_country);
        if (index >= 0)
        {
            // A known country becomes current before the refill, so the city box lists its cities.
            // The city text is set after the refill, which would otherwise bring the old text
            // back.
            m_currentCountry = index;
            if (countryCombo_ != nullptr)
                countryCombo_->setStringValue(LocationText(m_pCountries->GetCountry(index)->m_name));
            reloadComboBox(cityCombo_);
            if (cityCombo_ != nullptr)
                cityCombo_->setStringValue(LocationText(place.m_city));
        }
        else
        {
            // A country that is not in the list is still shown, as the model's own text, and the
            // current-country index does not move.
            if (countryCombo_ != nullptr)
                countryCombo_->setStringValue(LocationText(place.m_country));
            if (cityCombo_ != nullptr)
                cityCombo_->setStringValue(LocationText(place.m_city));
        }
    }
    updateNorthControls();
    if (useSunForShadingCheck != nullptr && shadows != nullptr)
        useSunForShadingCheck->setState(LocationState(shadows->GetUseSunForAllShading()));
}

// Shows the coordinates and picks the icon name. The name is set to inactive first, so the early
// return without shadow settings, which also empties both fields, leaves it right. With
// geo-referencing on, a manual place gives geo_active and any other gives geo_earth.
void LocationPropertiesController::updateLocation()
{
    CKorvantaModel* model = LocationModel();
    CShadowInfo* shadows = LocationShadows();
    m_iconName = "geo_inactive";
    if (shadows == nullptr)
    {
        if (latitudeText_ != nullptr)
            latitudeText_->setStringValue(platform::String());
        if (longitudeText_ != nullptr)
            longitudeText_->setStringValue(platform::String());
        return;
    }
    const double latitude = shadows->GetLatitude();
    const double longitude = shadows->GetLongitude();
    if (latitudeText_ != nullptr)
        latitudeText_->setStringValue(LatitudeFormatter::stringForObjectValue(&latitude));
    if (longitudeText_ != nullptr)
        longitudeText_->setStringValue(LongitudeFormatter::stringForObjectValue(&longitude));
    if (model != nullptr && model->UsesGeoReferencing())
        m_iconName = model->IsLocationManual() ? "geo_active" : "geo_earth";
}

// Kept apart from updateControls so that a change of north does not rebuild the city list or
// rewrite the place boxes.
void LocationPropertiesController::updateNorthControls()
{
    CShadowInfo* shadows = LocationShadows();
    if (shadows == nullptr)
        return;
    if (northAngleText != nullptr)
        northAngleText->setStringValue(LocationText(CAngleFormatter().Format(shadows->GetNorthAngle())));
    if (showNorthCheck != nullptr)
        showNorthCheck->setState(LocationState(shadows->GetDisplayNorth()));
}

// Null while the view is not loaded or not in a window; callers then open no sheet, and
// checkForGeoReferencing goes on without asking.
platform::Window* LocationPropertiesController::pageWindow() const
{
    platform::View* view = loadedView();
    return view != nullptr ? view->window() : nullptr;
}

// Connects the names sent by controls and notification centers to the handlers. A handler that is
// to be reached by name needs a row here. The table is static, so it is built on the first call
// and shared by all pages of this class.
const platform::ActionTable* LocationPropertiesController::actionTable() const
{
    using C = LocationPropertiesController;
    static const platform::ActionTable table = {
        {selector::kOnShadowNotification, platform::Action<&C::onShadowNotification>},
        {selector::kOnUINotification, platform::Action<&C::onUINotification>},
        {selector::kComboBoxSelectionDidChange, platform::Action<&C::comboBoxSelectionDidChange>},
        {selector::kControlTextDidChange, platform::Action<&C::controlTextDidChange>},
        {selector::kCountryChanged, platform::Action<&C::countryChanged>},
        {selector::kCityChanged, platform::Action<&C::cityChanged>},
        {selector::kGeoreferencingChanged, platform::Action<&C::georeferencingChanged>},
        {selector::kOnEndTransaction, platform::Action<&C::onEndTransaction>},
        {selector::kOnUseSunForShadingChanged, platform::Action<&C::onUseSunForShadingChanged>},
        {selector::kOnShowNorthChanged, platform::Action<&C::onShowNorthChanged>},
        {selector::kNorthChanged, platform::Action<&C::northChanged>},
        {selector::kOnNewLocation, platform::Action<&C::onNewLocation>},
        {selector::kOnEndNewLocationSheet, platform::Action<&C::onEndNewLocationSheet>},
        {selector::kOnEndGeoReferencingSheet, platform::Action<&C::onEndGeoReferencingSheet>},
    };
    return &table;
}

namespace
{

constexpr double kLocationPageWidth = 420.0;
constexpr double kLocationPageHeight = 300.0;

// Builds the nib "ModelLocationInfo": the page's view with its controls, the custom-location sheet and
// the geo-reference warning sheet; each control is connected to its outlet and action.
class LocationPageNib
{
public:
    explicit LocationPageNib(LocationPropertiesController& owner) : m_owner(owner) {}

    // Creates the page and then the two sheets, each as a content view that is filled before it is
    // handed over. The page's view is handed over last, after every outlet has been set.
    bool build()
    {
        auto content =
            std::make_unique<platform::View>(platform::Rect{0, 0, kLocationPageWidth, kLocationPageHeight});
        // The helpers below add to this parent, so it is moved to each new content view before
        // controls are made for it. The plain pointer stays valid when the owning pointer is
        // moved, since the view itself does not move.
        m_pParent = content.get();
        // Rows go down the page in steps of 30: the first sits at 300 - 30 = 270, the country at
        // 240, the city at 210, and the sun check box at 120.
        double y = kLocationPageHeight - 30.0;
        m_owner.georeferencedCheck_ =
            checkBox({20, y, 260, 18}, "Geo-referenced", selector::kGeoreferencingChanged);
        m_owner.locationSourceIcon_ =
            add(std::make_unique<platform::ImageView>(platform::Rect{380, y, 20, 20}));
        y -= 30.0;
        m_owner.countryCombo_ = combo({120, y, 200, 22}, selector::kCountryChanged);
        y -= 30.0;
        m_owner.cityCombo_ = combo({120, y, 200, 22}, selector::kCityChanged);
        button({330, y, 80, 22}, "Custom...", selector::kOnNewLocation, 0);
        y -= 30.0;
        // With no action and no editable flag the two coordinate fields are read-only; places are
        // changed through the boxes or the custom sheet.
        m_owner.latitudeText_ = field({120, y, 120, 22}, nullptr);
        m_owner.longitudeText_ = field({250, y, 120, 22}, nullptr);
        y -= 30.0;
        m_owner.northAngleText = field({120, y, 80, 22}, selector::kNorthChanged);
        m_owner.showNorthCheck = checkBox({210, y, 180, 18}, "Show in model", selector::kOnShowNorthChanged);
        y -= 30.0;
        m_owner.useSunForShadingCheck =
            checkBox({20, y, 300, 18}, "Use sun for shading", selector::kOnUseSunForShadingChanged);

        // Sheets are titled panels, drawn whole over the page they ask about.
        auto sheet =
            std::make_unique<platform::Panel>(platform::Rect{0, 0, 320, 200}, platform::kTitledWindowMask);
        auto sheetContent = std::make_unique<platform::View>(platform::Rect{0, 0, 320, 200});
        m_pParent = sheetContent.get();
        m_owner.newCountryField = field({100, 160, 200, 22}, nullptr, true);
        m_owner.newCityField = field({100, 130, 200, 22}, nullptr, true);
        m_owner.newLatitudeField = field({100, 100, 200, 22}, nullptr, true);
        m_owner.newLongitudeField = field({100, 70, 200, 22}, nullptr, true);
        m_owner.newTimeZoneCombo = combo({100, 40, 200, 22}, nullptr);
        // The tags are the codes newLocationSheetDidEnd receives, and just 1 accepts the place.
        button({150, 8, 70, 24}, "Cancel", selector::kOnEndNewLocationSheet, 0);
        button({230, 8, 70, 24}, "OK", selector::kOnEndNewLocationSheet, 1);
        sheet->setContentView(std::move(sheetContent));
        m_owner.newLocationSheet = std::move(sheet);

        auto warning =
            std::make_unique<platform::Panel>(platform::Rect{0, 0, 360, 120}, platform::kTitledWindowMask);
        auto warningContent = std::make_unique<platform::View>(platform::Rect{0, 0, 360, 120});
        m_pParent = warningContent.get();
        // Has no action, because its state is read once, when the sheet ends with Change.
        m_owner.showWarningCheckbox_ = checkBox({20, 40, 320, 18}, "Do not show this warning again", nullptr);
        // Here Cancel carries 1 and Change carries 0, which is what geoReferenceWarningDidEnd
        // tests; the tags and that method must be changed together.
        button({180, 8, 80, 24}, "Cancel", selector::kOnEndGeoReferencingSheet, 1);
        button({270, 8, 80, 24}, "Change", selector::kOnEndGeoReferencingSheet, 0);
        warning->setContentView(std::move(warningContent));
        m_owner.geoReferenceSheet_ = std::move(warning);

        m_owner.setView(std::move(content));
        return true;
    }

private:
    // Ownership passes to the parent view, and the returned plain pointer is what the outlets
    // keep. The cast relies on addSubview returning the view it was given.
    template <class T> T* add(std::unique_ptr<T> view)
    {
        return static_cast<T*>(m_pParent->addSubview(std::move(view)));
    }
    platform::Button* checkBox(platform::Rect frame, const char* title, const char* action)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(title);
        box->setTarget(&m_owner);
        if (action != nullptr)
            box->setAction(action);
        return add(std::move(box));
    }
    platform::Button* button(platform::Rect frame, const char* title, const char* action, int tag)
    {
        auto push = std::make_unique<platform::Button>(frame);
        push->setTitle(title);
        push->setTag(tag);
        push->setTarget(&m_owner);
        push->setAction(action);
        return add(std::move(push));
    }
    // An action makes a field editable by itself, as for the north angle. The sheet's fields have
    // no action and ask for editing explicitly, since they are read when the sheet is accepted.
    platform::TextField* field(platform::Rect frame, const char* action, bool editable = false)
    {
        auto text = std::make_unique<platform::TextField>(frame);
        text->setEditable(editable || action != nullptr);
        text->setDrawsBackground(true);
        if (action != nullptr)
        {
            text->setTarget(&m_owner);
            text->setAction(action);
        }
        return add(std::move(text));
    }
    // Without an action, as for the time zone, the box gets no target and its value is read later
    // from the sheet.
    platform::ComboBox* combo(platform::Rect frame, const char* action)
    {
        auto box = std::make_unique<platform::ComboBox>(frame);
        if (action != nullptr)
        {
            box->setTarget(&m_owner);
            box->setAction(action);
        }
        return add(std::move(box));
    }

    // The builder lives just for one build call; what it creates belongs to the page and its
    // views, not to the builder.
    LocationPropertiesController& m_owner;
    platform::View* m_pParent = nullptr;
};

} // namespace

// Makes the page available by name: the nib builder under the nib name and the class under its
// class name. Call it before a page of this kind is asked for.
void RegisterLocationPages()
{
    appkit::registerNib(LocationPropertiesController::kNibName,
                        [](platform::Object& owner)
                        {
                            // The builder fills outlets of this one class, so an owner of another
                            // type gives null here and the load reports failure.
                            auto* page = dynamic_cast<LocationPropertiesController*>(&owner);
                            return page != nullptr && LocationPageNib(*page).build();
                        });
    RegisterPropertiesClass<LocationPropertiesController>(LocationPropertiesController::kClassName);
}
