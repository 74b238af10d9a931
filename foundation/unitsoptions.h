// How lengths and angles are shown: the portable units record of a document (CUnitsInfo) and the
// units options of the models with the application-wide defaults behind them (CUnitsOptions).
// Lengths are in inches throughout.
#pragma once

#include <cstdint>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "foundation/materialnotification.h"
#include "foundation/optionsprovider.h"

namespace tavrel::utils
{

class CUnitsInfo
{
public:
    // Length formats and units; the same codes serve CUnitsOptions and the length texts.
    enum
    {
        kDecimal = 0,
        kArchitectural = 1,
        kEngineering = 2,
        kFractional = 3
    };
    enum
    {
        kInches = 0,
        kFeet = 1,
        kMillimeters = 2,
        kCentimeters = 3,
        kMeters = 4,
        kPoints = 5
    };

    CUnitsInfo();
    CUnitsInfo(const CUnitsInfo& other) = default;
    CUnitsInfo& operator=(const CUnitsInfo& other) = default;
    virtual ~CUnitsInfo();

    int GetLengthFormat() const { return m_format; }
    void SetLengthFormat(int format, bool notify);
    // The unit in effect: inches for architectural, feet for engineering, else the stored unit.
    int GetLengthUnit() const;
    void SetLengthUnit(int unit, bool notify);
    // The stored precision limited to GetMaxLengthPrecision; the setter stores it unlimited.
    int GetLengthPrecision() const;
    void SetLengthPrecision(int precision, bool notify);
    bool GetSuppressUnitDisplay() const { return m_bSuppressUnitDisplay != 0; }
    void SetSuppressUnitDisplay(bool suppress) { m_bSuppressUnitDisplay = suppress; }
    bool GetForceInchDisplay() const { return m_bForceInchDisplay != 0; }
    void SetForceInchDisplay(bool force) { m_bForceInchDisplay = force; }

    int GetMaxLengthPrecision() const;
    double GetInchesPerUnit(int unit) const;
    double GetInchesPerUnit() const;
    // The smallest shown step in inches: 1/2^precision inch for the fraction formats, else
    // 10^-precision of the unit.
    static double GetLengthIncrement(int format, int precision, int unit);
    double GetLengthIncrement() const;
    // Rounds to the increment, halves upwards.
    double RoundLength(double length) const;
    // The precision (0 to 7) whose step lies nearest to length; on a tie the finer one.
    int GetPrecisionForLength(double length) const;
    int GetLimitedPrecisionForLength(double length) const;

private:
    int32_t m_format;
    int32_t m_unit;
    int32_t m_precision; // as stored, not limited
    BOOL m_bSuppressUnitDisplay;
    BOOL m_bForceInchDisplay;

public:
    // Kept for the document packages, which read and write it directly.
    BOOL m_bShowFraction;
};

} // namespace tavrel::utils

// "Material Notification" (foundation/materialnotification.h): the units options post kind 7 (the
// unit changed, so lengths shown by material and texture panels change) with no material and an
// empty text.

// Payload of "Option Provider Changed": the provider whose option changed (null when the
// application-wide defaults changed) and the option's key.
struct OptionProviderChangedData
{
    void* pProvider;
    CString key;
};

// The units settings of a model, an option set named "UnitsOptions". Static accessors answer for
// the current units options (those of the active model) or, when there are none, for the
// application-wide defaults.
class CUnitsOptions : public COptionsProvider
{
public:
    // Starts from the application-wide defaults.
    CUnitsOptions();
    CUnitsOptions(const CUnitsOptions& other);
    CUnitsOptions& operator=(const CUnitsOptions& other) = delete;
    // Stops being current when it was.
    ~CUnitsOptions() override;

    CString GetName() const override;
    int GetCount() const override;
    CString GetKeyAt(int index) const override;
    // Converts with the throwing conversions, so a value of no fitting kind changes nothing.
    bool SetValue(const CString& key, const tavrel::utils::CTypedValue& value) override;
    tavrel::utils::CTypedValue GetValue(const CString& key) const override;
    // Every key goes into the model file; the preferences keep the defaults through StoreDefaults.
    bool IsStoredInModel(const CString& key) const override { return true; }
    bool IsStoredInPreferences(const CString& key) const override { return false; }
    void ResetToDefaults() override;
    CUnitsOptions* Clone() const override; // the caller owns the copy
    void Apply() override { MakeCurrent(); }
    void MakeCurrent();

    static int GetLengthFormat();
    static int GetLengthUnit(); // in effect: inches for architectural, feet for engineering
    static int GetLengthPrecision();
    static bool GetLengthSnapEnabled();
    static int GetAnglePrecision();
    static bool GetAngleSnapEnabled();
    static double GetSnapAngle();
    static bool GetSuppressUnitsDisplay();
    static bool GetForceInchDisplay();

    // Each stores into the current options, or into the defaults when none are current, then posts
    // "Option Provider Changed" (the unit and format setters post "Material Notification" first).
    static void SetLengthFormat(int format);
    static void SetLengthUnit(int unit);
    static void SetLengthPrecision(int precision);
    static void SetLengthSnapEnabled(bool enabled);
    static void SetLengthSnapLength(double length);
    static void SetAnglePrecision(int precision);
    static void SetAngleSnapEnabled(bool enabled);
    static void SetSnapAngle(double degrees);
    static void SetSuppressUnitsDisplay(bool suppress);
    static void SetForceInchDisplay(bool force);

    // The smallest length step the current settings display, in inches.
    static double GetDisplayStep();
    // The snap length raised to a whole number of display steps; the step itself when snapping is
    // off or the snap length is below one step.
    static double GetEffectiveSnapLength();
    // Makes the current settings the defaults and copies them into the application's prototype
    // (through the foundation's host, as the prototypes live with the model's options manager).
    static void StoreDefaults();

private:
    struct Values
    {
        int32_t m_lengthFormat;
        int32_t m_lengthUnit;
        int32_t m_lengthPrecision;
        bool m_bLengthSnapEnabled;
        double m_lengthSnapLength;
        int32_t m_anglePrecision;
        bool m_bAngleSnapEnabled;
        double m_snapAngle;
        bool m_bSuppressUnitsDisplay;
        bool m_bForceInchDisplay;
    };

    static Values& Defaults();
    static const Values& Active();
    static Values& Target();
    static void PostChanged(COptionsProvider* pProvider, const char* key, bool materialsToo);
    // The index of a key in the key list, -1 for an unknown key (exact comparison).
    static int FindKey(const CString& key);

    Values m_values;

    static CUnitsOptions* s_pCurrent;
};
