// LocationPropertiesController: the Model Info page of the model's geographic place: country and
// city from the location database or a custom place, latitude and longitude, the north angle and
// arrow, the sun for all shading, and geo-referencing, with the warning sheet that guards a change
// of a place that came from elsewhere.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/common/propertiescontroller.h"
#include "platform/base/string.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"

class CCityLocation;
class CCountryArray;

namespace platform
{
class Button;
class ComboBox;
class ImageView;
class TextField;
class Window;
} // namespace platform

// Coordinate texts of the latitude and longitude fields: a number with its hemisphere letter.
class LatitudeFormatter
{
public:
    // Empty, after the beep, for a value that is no number.
    static platform::String stringForObjectValue(const double* value);
    // False, with the error text, for a text that does not read.
    static bool getObjectValue(double* value, const platform::String& text, platform::String* error);
};

class LongitudeFormatter
{
public:
    static platform::String stringForObjectValue(const double* value);
    static bool getObjectValue(double* value, const platform::String& text, platform::String* error);
};

// A change waiting for the geo-reference guard.
class LocationEditHelper
{
public:
    explicit LocationEditHelper(std::function<void()> change) : m_change(std::move(change)) {}
    void perform() const
    {
        if (m_change)
            m_change();
    }

private:
    std::function<void()> m_change;
};

class LocationPropertiesController : public PropertiesController
{
public:
    static const char* const kClassName; // "LocationPropertiesController"
    static const char* const kNibName;   // "ModelLocationInfo"
    static constexpr unsigned kUndoNameId = 58088;

    LocationPropertiesController();
    ~LocationPropertiesController() override;

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;
    void awakeFromNib() override;
    void updateControls() override;
    void onModelChanged() override;

    void loadLocationDatabase();
    // The database at the path (tests; the page reads the bundle's).
    void loadLocationDatabaseFromPath(const std::string& path);
    const CCountryArray& countries() const { return *m_pCountries; }
    int currentCountry() const { return m_currentCountry; }

    // ---- handlers and actions
    void onShadowNotification(void* change);
    void onUINotification(void* sender);
    void comboBoxSelectionDidChange(void* sender);
    void controlTextDidChange(void* sender);
    void countryChanged(void* sender);
    void cityChanged(void* sender);
    void georeferencingChanged(void* sender);
    void onEndTransaction(void* sender);
    void onUseSunForShadingChanged(void* sender);
    void onShowNorthChanged(void* sender);
    void northChanged(void* sender);
    void onNewLocation(void* sender);
    void onEndNewLocationSheet(void* sender);
    void newLocationSheetDidEnd(int code);
    void handleNewLocation();
    void onEndGeoReferencingSheet(void* sender);
    void geoReferenceWarningDidEnd(int code, std::shared_ptr<LocationEditHelper> change);
    void checkForGeoReferencing(std::shared_ptr<LocationEditHelper> change);
    void changeCountry();
    void changeCity();
    void updateLocation();
    void updateNorthControls();
    void updateModel(const CCityLocation& place);
    // The texts the combo boxes list: country, city and time-zone box; 0 items for any other.
    int numberOfItemsInComboBox(const platform::ComboBox* comboBox) const;
    platform::String comboBoxObjectValueForItemAtIndex(const platform::ComboBox* comboBox, int index) const;
    void reloadComboBox(platform::ComboBox* comboBox);
    platform::String geoToolTip() const;
    const std::string& locationSourceIconName() const { return m_iconName; }
    // Times "geoToolTip" was announced as changed.
    int geoToolTipChanges() const { return m_geoToolTipChanges; }

    const platform::ActionTable* actionTable() const override;

    // ---- outlets (the views belong to the page's view or to the sheets)
    platform::Button* georeferencedCheck_ = nullptr;
    platform::ImageView* locationSourceIcon_ = nullptr;
    platform::ComboBox* cityCombo_ = nullptr;
    platform::ComboBox* countryCombo_ = nullptr;
    platform::TextField* latitudeText_ = nullptr;
    platform::TextField* longitudeText_ = nullptr;
    platform::TextField* northAngleText = nullptr;
    platform::Button* showNorthCheck = nullptr;
    platform::Button* useSunForShadingCheck = nullptr;
    std::unique_ptr<platform::Window> newLocationSheet;
    platform::TextField* newCountryField = nullptr;
    platform::TextField* newCityField = nullptr;
    platform::TextField* newLatitudeField = nullptr;
    platform::TextField* newLongitudeField = nullptr;
    platform::ComboBox* newTimeZoneCombo = nullptr;
    std::unique_ptr<platform::Window> geoReferenceSheet_;
    platform::Button* showWarningCheckbox_ = nullptr;

private:
    platform::Window* pageWindow() const;

    // The country and city boxes' delegate: a choice from a list, or typing in a box, is an edit of it
    // that the box's action then takes.
    class ComboEdits : public platform::ComboBoxDelegate
    {
    public:
        explicit ComboEdits(LocationPropertiesController& owner) : m_owner(owner) {}
        void comboBoxSelectionDidChange(platform::ComboBox& box) override
        {
            m_owner.comboBoxSelectionDidChange(&box);
        }
        void controlTextDidChange(platform::TextField& field) override
        {
            m_owner.controlTextDidChange(&field);
        }

    private:
        LocationPropertiesController& m_owner;
    };

    ComboEdits m_comboEdits{*this};
    bool comboBoxDidEdit_ = false;
    std::unique_ptr<CCountryArray> m_pCountries;
    int m_currentCountry = -1;
    bool m_bObserving = false;
    std::string m_iconName = "geo_inactive";
    int m_geoToolTipChanges = 0;
};

// Registers the page class and its nib.
void RegisterLocationPages();
