/*
 * Works out, in inches, the step that a length format, unit and precision imply, and uses it to
 * limit, round and snap lengths. CUnitsInfo does so for one record and holds its own state. The
 * static side of CUnitsOptions works on whichever object s_pCurrent points to, or on the one set
 * of defaults when it is null, so reads and writes meet in the same place. Setters store first and
 * post a notification afterwards, so an observer that reads back sees the new value. A new options
 * object copies the defaults and takes part in the static calls once MakeCurrent has run.
 */
#include "foundation/unitsoptions.h"

#include <cmath>
#include <iterator>

#include "foundation/cexception.h"
#include "foundation/foundationhost.h"
#include "foundation/foundationnotifications.h"
#include "foundation/notificationcenter.h"

namespace tavrel::utils
{

namespace
{

// Indexed by the unit codes kInches to kPoints, so the rows must stay in the order of that enum;
// maxPrecsion below follows the same order.
const double kInchesPerUnit[] = {
    1.0,                  // inches
    12.0,                 // feet
    0.03937007874015748,  // millimetres
    0.39370078740157477,  // centimetres
    39.37007874015748,    // metres
    0.013888888888888888, // points
};

// The finest decimal precision worth showing, per unit.
const int maxPrecsion[] = {2, 3, 1, 2, 4, 1};

// For these formats the precision is a power of two and not a count of decimals: 4 means
// sixteenths of an inch.
bool IsFractionFormat(int format)
{
    return format == CUnitsInfo::kArchitectural || format == CUnitsInfo::kFractional;
}

void Post(const char* name, void* data)
{
    CNotificationCenter::GetInstance()->PostNotification(name, data);
}

} // namespace

// Precision 4 with the architectural format gives a step of 1/16 inch. The stored unit has no
// effect until the format is changed to one that uses it.
CUnitsInfo::CUnitsInfo()
    : m_format(kArchitectural), m_unit(kInches), m_precision(4), m_bSuppressUnitDisplay(FALSE),
      m_bForceInchDisplay(FALSE), m_bShowFraction(FALSE)
{
}

CUnitsInfo::~CUnitsInfo() = default;

// Leaves the stored unit and precision alone, so a record in decimal metres that is switched to
// architectural and back shows metres again.
void CUnitsInfo::SetLengthFormat(int format, bool notify)
{
    m_format = format;
    if (notify)
        Post(notification::kUnitsOptionsLengthFormatChanged, this);
}

int CUnitsInfo::GetLengthUnit() const
{
    if (m_format == kArchitectural)
        return kInches;
    if (m_format == kEngineering)
        return kFeet;
    return m_unit;
}

void CUnitsInfo::SetLengthUnit(int unit, bool notify)
{
    m_unit = unit;
    if (notify)
        Post(notification::kUnitsOptionsLengthUnitChanged, this);
}

// The limit depends on format and unit, so it is applied on each read and the stored number
// survives. A stored 6 reads as 2 in decimal inches and as 6 again once the format is
// architectural.
int CUnitsInfo::GetLengthPrecision() const
{
    const int limit = GetMaxLengthPrecision();
    return m_precision < limit ? m_precision : limit;
}

void CUnitsInfo::SetLengthPrecision(int precision, bool notify)
{
    m_precision = precision;
    if (notify)
        Post(notification::kUnitsOptionsLengthPrecisionChanged, this);
}

int CUnitsInfo::GetMaxLengthPrecision() const
{
    // 2^6 gives 1/64 inch as the finest fraction.
    if (IsFractionFormat(m_format))
        return 6;
    if (m_format == kEngineering)
        return 3;
    // The fraction formats and engineering have returned by now, so this is the stored unit, which
    // SetLengthUnit accepts unchecked; hence the range test before the table is read.
    const int index = GetLengthUnit();
    if (index < 0 || index >= int(std::size(maxPrecsion)))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "index < (sizeof(maxPrecsion) / sizeof(int))");
        return 4;
    }
    return maxPrecsion[index];
}

double CUnitsInfo::GetInchesPerUnit(int unit) const
{
    if (unit < 0 || unit >= int(std::size(kInchesPerUnit)))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "false");
        return 0.0;
    }
    return kInchesPerUnit[unit];
}

double CUnitsInfo::GetInchesPerUnit() const
{
    return GetInchesPerUnit(GetLengthUnit());
}

double CUnitsInfo::GetLengthIncrement(int format, int precision, int unit)
{
    // Fractions are parts of an inch whatever the unit, so precision 4 gives 0.0625.
    if (IsFractionFormat(format))
        return 1.0 / std::pow(2.0, precision);
    const double inchesPerUnit =
        unit >= 0 && unit < int(std::size(kInchesPerUnit)) ? kInchesPerUnit[unit] : 0.0;
    if (inchesPerUnit == 0.0)
        AfxAssertFailedLine(__FILE__, __LINE__, "false");
    // Precision 2 in centimetres gives 0.01 * 0.3937 = 0.003937 inch; precision 3 in feet gives
    // 0.012 inch.
    return std::pow(10.0, -precision) * inchesPerUnit;
}

double CUnitsInfo::GetLengthIncrement() const
{
    return GetLengthIncrement(m_format, GetLengthPrecision(), GetLengthUnit());
}

// With a step of 1/16, 3.3 inches is 52.8 steps, floor(53.3) is 53, and the result is 3.3125.
// Halves go up for negative lengths too: -1.5 steps becomes -1 and not -2.
double CUnitsInfo::RoundLength(double length) const
{
    const double increment = GetLengthIncrement();
    return increment * std::floor(length / increment + 0.5);
}

// Tries the steps 1, 1/base, 1/base^2 and so on, and stops once the distance to the length grows,
// as the steps keep shrinking and no later one can be nearer. For 0.0625 inch in the architectural
// format the distances fall until 1/16 fits exactly, 1/32 is worse, and the answer is 4. A length
// of 1 unit or more gives 0, a length of 0 runs through all seven steps and gives 7.
int CUnitsInfo::GetPrecisionForLength(double length) const
{
    const double x = length / GetInchesPerUnit();
    const double base = IsFractionFormat(m_format) ? 2.0 : 10.0;
    double best = std::fabs(x - 1.0);
    double step = 1.0;
    int count = 0;
    for (int i = 0; i < 7; ++i)
    {
        step /= base;
        const double d = std::fabs(x - step);
        // The comparison is strict so that a tie moves on to the finer step: 0.75 lies equally far
        // from 1 and 1/2 and gives 1.
        if (d > best)
            break;
        ++count;
        best = d;
    }
    return count;
}

// GetPrecisionForLength knows no limit for the format: a length of 0 gives 7 there but 6 here when
// the format is architectural.
int CUnitsInfo::GetLimitedPrecisionForLength(double length) const
{
    const int limit = GetMaxLengthPrecision();
    const int precision = GetPrecisionForLength(length);
    return precision < limit ? precision : limit;
}

} // namespace tavrel::utils

// ---- CUnitsOptions

CUnitsOptions* CUnitsOptions::s_pCurrent = nullptr;

// A function-local static is built on first use, so it is ready even when called while other
// globals are being constructed. The initialisers follow the field order of Values, which differs
// from the order of the keys. The snap length of 0.0625 equals the architectural display step at
// precision 4.
CUnitsOptions::Values& CUnitsOptions::Defaults()
{
    static Values defaults = {1, 0, 4, true, 0.0625, 1, true, 15.0, false, false};
    return defaults;
}

const CUnitsOptions::Values& CUnitsOptions::Active()
{
    return s_pCurrent ? s_pCurrent->m_values : Defaults();
}

// Must choose the same object as Active, or a setter's value would not be what the getters return.
CUnitsOptions::Values& CUnitsOptions::Target()
{
    return s_pCurrent ? s_pCurrent->m_values : Defaults();
}

// The defaults are copied, so changing them later does not reach objects that already exist.
CUnitsOptions::CUnitsOptions() : m_values(Defaults()) {}

// Only the values are copied. Being current belongs to one address, so a copy or clone of the
// current options is not current itself.
CUnitsOptions::CUnitsOptions(const CUnitsOptions& other) : m_values(other.m_values) {}

CUnitsOptions::~CUnitsOptions()
{
    // Without this, Active and Target would go on using a destroyed object; with null they fall
    // back to the defaults.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

// Posts no notification, unlike SetValue and the static setters.
void CUnitsOptions::ResetToDefaults()
{
    m_values = Defaults();
}

CUnitsOptions* CUnitsOptions::Clone() const
{
    return new CUnitsOptions(*this);
}

// Keeps a plain pointer and takes no ownership; the destructor clears it. Nothing is posted, so a
// caller that needs views to refresh has to see to that.
void CUnitsOptions::MakeCurrent()
{
    s_pCurrent = this;
}

void CUnitsOptions::StoreDefaults()
{
    // The prototype lives with the options manager, a layer up: its host copies the values in.
    if (s_pCurrent != nullptr)
    {
        // The defaults are replaced before the host is called, so anything the host builds from
        // them already has the new values.
        Defaults() = s_pCurrent->m_values;
        GetFoundationHost().ApplyProvider(s_pCurrent);
        return;
    }
    // With nothing current the setters have written straight into the defaults, so a temporary
    // built from them carries the values over. It ends with this function, so its pointer is good
    // for the call alone.
    CUnitsOptions defaults;
    GetFoundationHost().ApplyProvider(&defaults);
}

namespace
{

// The provider's keys in index order.
const char16_t* const kKeys[] = {
    u"LengthPrecision", u"LengthFormat",     u"LengthUnit", u"LengthSnapEnabled",    u"LengthSnapLength",
    u"AnglePrecision",  u"AngleSnapEnabled", u"SnapAngle",  u"SuppressUnitsDisplay", u"ForceInchDisplay",
};
// An index in this list is also the case number in SetValue and GetValue, so a new key needs a
// case of the same number in both, and reordering the list means renumbering them.
constexpr int kKeyCount = static_cast<int>(std::size(kKeys));

} // namespace

int CUnitsOptions::FindKey(const CString& key)
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        if (key == kKeys[i])
            return i;
    }
    return -1;
}

CString CUnitsOptions::GetName() const
{
    return CString(u"UnitsOptions");
}

int CUnitsOptions::GetCount() const
{
    return kKeyCount;
}

CString CUnitsOptions::GetKeyAt(int index) const
{
    return index >= 0 && index < kKeyCount ? CString(kKeys[index]) : CString();
}

// Changes this object, current or not, while the static setters change the current one or the
// defaults. A change is posted even when the new value equals the old.
bool CUnitsOptions::SetValue(const CString& key, const tavrel::utils::CTypedValue& value)
{
    Values& v = m_values;
    const int index = FindKey(key);
    switch (index)
    {
    case 0:
        v.m_lengthPrecision = value.AsInt();
        break;
    case 1:
        v.m_lengthFormat = value.AsInt();
        break;
    case 2:
        v.m_lengthUnit = value.AsInt();
        break;
    case 3:
        v.m_bLengthSnapEnabled = value.AsBool();
        break;
    case 4:
        v.m_lengthSnapLength = value.AsDouble();
        break;
    case 5:
        v.m_anglePrecision = value.AsInt();
        break;
    case 6:
        v.m_bAngleSnapEnabled = value.AsBool();
        break;
    case 7:
        v.m_snapAngle = value.AsDouble();
        break;
    case 8:
        v.m_bSuppressUnitsDisplay = value.AsBool();
        break;
    case 9:
        v.m_bForceInchDisplay = value.AsBool();
        break;
    default:
        // Leaves before the post, so an unknown key changes and announces nothing; it also keeps
        // -1 from being used as an index into kKeys below.
        return false;
    }
    // The unit and the format change the lengths that material panels show.
    PostChanged(this, CString(kKeys[index]).ToUTF8().c_str(), index == 1 || index == 2);
    return true;
}

// Each field converts to a CTypedValue of its own type; an unknown key gives a default-constructed
// one.
tavrel::utils::CTypedValue CUnitsOptions::GetValue(const CString& key) const
{
    const Values& v = m_values;
    switch (FindKey(key))
    {
    case 0:
        return v.m_lengthPrecision;
    case 1:
        return v.m_lengthFormat;
    case 2:
        return v.m_lengthUnit;
    case 3:
        return v.m_bLengthSnapEnabled;
    case 4:
        return v.m_lengthSnapLength;
    case 5:
        return v.m_anglePrecision;
    case 6:
        return v.m_bAngleSnapEnabled;
    case 7:
        return v.m_snapAngle;
    case 8:
        return v.m_bSuppressUnitsDisplay;
    case 9:
        return v.m_bForceInchDisplay;
    default:
        return tavrel::utils::CTypedValue();
    }
}

int CUnitsOptions::GetLengthFormat()
{
    return Active().m_lengthFormat;
}
// The precision as stored, without the limit that CUnitsInfo::GetLengthPrecision applies.
int CUnitsOptions::GetLengthPrecision()
{
    return Active().m_lengthPrecision;
}
bool CUnitsOptions::GetLengthSnapEnabled()
{
    return Active().m_bLengthSnapEnabled;
}
int CUnitsOptions::GetAnglePrecision()
{
    return Active().m_anglePrecision;
}
bool CUnitsOptions::GetAngleSnapEnabled()
{
    return Active().m_bAngleSnapEnabled;
}
double CUnitsOptions::GetSnapAngle()
{
    return Active().m_snapAngle;
}
bool CUnitsOptions::GetSuppressUnitsDisplay()
{
    return Active().m_bSuppressUnitsDisplay;
}
bool CUnitsOptions::GetForceInchDisplay()
{
    return Active().m_bForceInchDisplay;
}

// Follows the same rule as CUnitsInfo::GetLengthUnit, so the two must change together.
int CUnitsOptions::GetLengthUnit()
{
    const Values& values = Active();
    if (values.m_lengthFormat == tavrel::utils::CUnitsInfo::kArchitectural)
        return tavrel::utils::CUnitsInfo::kInches;
    if (values.m_lengthFormat == tavrel::utils::CUnitsInfo::kEngineering)
        return tavrel::utils::CUnitsInfo::kFeet;
    return values.m_lengthUnit;
}

// Both payloads are locals, so an observer must copy what it wants to keep. pProvider is stored as
// void* from a COptionsProvider*, so a receiver has to cast it back to that type first.
void CUnitsOptions::PostChanged(COptionsProvider* pProvider, const char* key, bool materialsToo)
{
    CNotificationCenter* center = CNotificationCenter::GetInstance();
    if (materialsToo)
    {
        MaterialNotificationData material = {7, nullptr, CString()};
        center->PostNotification(notification::kMaterial, &material);
    }
    OptionProviderChangedData change = {pProvider, CString(key)};
    center->PostNotification(notification::kOptionProviderChanged, &change);
}

void CUnitsOptions::SetLengthFormat(int format)
{
    Target().m_lengthFormat = format;
    PostChanged(s_pCurrent, "LengthFormat", true);
}

void CUnitsOptions::SetLengthUnit(int unit)
{
    Target().m_lengthUnit = unit;
    PostChanged(s_pCurrent, "LengthUnit", true);
}

void CUnitsOptions::SetLengthPrecision(int precision)
{
    Target().m_lengthPrecision = precision;
    PostChanged(s_pCurrent, "LengthPrecision", false);
}

void CUnitsOptions::SetLengthSnapEnabled(bool enabled)
{
    Target().m_bLengthSnapEnabled = enabled;
    PostChanged(s_pCurrent, "LengthSnapEnabled", false);
}

// Stored as given. GetEffectiveSnapLength fits it to the display step on each read, so a coarse
// precision does not spoil the value for a finer one later.
void CUnitsOptions::SetLengthSnapLength(double length)
{
    Target().m_lengthSnapLength = length;
    PostChanged(s_pCurrent, "LengthSnapLength", false);
}

void CUnitsOptions::SetAnglePrecision(int precision)
{
    Target().m_anglePrecision = precision;
    PostChanged(s_pCurrent, "AnglePrecision", false);
}

void CUnitsOptions::SetAngleSnapEnabled(bool enabled)
{
    Target().m_bAngleSnapEnabled = enabled;
    PostChanged(s_pCurrent, "AngleSnapEnabled", false);
}

void CUnitsOptions::SetSnapAngle(double degrees)
{
    Target().m_snapAngle = degrees;
    PostChanged(s_pCurrent, "SnapAngle", false);
}

void CUnitsOptions::SetSuppressUnitsDisplay(bool suppress)
{
    Target().m_bSuppressUnitsDisplay = suppress;
    PostChanged(s_pCurrent, "SuppressUnitsDisplay", false);
}

void CUnitsOptions::SetForceInchDisplay(bool force)
{
    Target().m_bForceInchDisplay = force;
    PostChanged(s_pCurrent, "ForceInchDisplay", false);
}

// An architectural precision of 4 gives 1/16 inch; engineering at precision 2 counts in feet and
// gives 0.01 * 12 = 0.12 inch.
double CUnitsOptions::GetDisplayStep()
{
    const int format = GetLengthFormat();
    const int precision = GetLengthPrecision();
    if (format == tavrel::utils::CUnitsInfo::kArchitectural)
        return 1.0 / std::pow(2.0, precision);
    double inchesPerUnit = 1.0;
    switch (GetLengthUnit())
    {
    case tavrel::utils::CUnitsInfo::kFeet:
        inchesPerUnit = 12.0;
        break;
    case tavrel::utils::CUnitsInfo::kMillimeters:
        inchesPerUnit = 0.03937007874015748;
        break;
    case tavrel::utils::CUnitsInfo::kCentimeters:
        inchesPerUnit = 0.39370078740157477;
        break;
    case tavrel::utils::CUnitsInfo::kMeters:
        inchesPerUnit = 39.37007874015748;
        break;
    default:
        break;
    }
    return 1.0 / std::pow(10.0, precision) * inchesPerUnit;
}

double CUnitsOptions::GetEffectiveSnapLength()
{
    const double step = GetDisplayStep();
    const double snapLength = Active().m_lengthSnapLength;
    if (GetLengthSnapEnabled() && step <= snapLength)
        return step * std::floor(snapLength / step + 0.99);
    return step;
}
