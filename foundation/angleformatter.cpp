/*
 * Writes angles and plain factors as text with a fixed number of decimals and reads them back. The
 * Format methods all end in FormatNumber, radians being turned into degrees first. ParseSlope
 * sends text with a colon after its first character to ParseRatio and the rest through Parse to
 * ParseNumber. The default precision lives in CUnitsOptions.
 */
#include "foundation/angleformatter.h"

#include <cmath>

#include "foundation/lengthformatter.h"
#include "foundation/localnumbers.h"
#include "foundation/unitsoptions.h"
#include "foundation/utils.h"

CAngleFormatter::CAngleFormatter(int precision)
    : m_nPrecision(precision == -1 ? CUnitsOptions::GetAnglePrecision() : precision)
{
}

CString FormatNumber(const CAngleFormatter& formatter, double value)
{
    // A negative precision counts as 0 decimals.
    const int precision = formatter.m_nPrecision > 0 ? formatter.m_nPrecision : 0;
    const double sign = value < 0 ? -1.0 : 1.0;
    const double scale = std::pow(10.0, precision);

    // The rounding stays in doubles: whole numbers are exact up to 2^53 and larger magnitudes are
    // whole already, so big values at high precision neither overflow nor wrap.
    const double scaled = std::fabs(value) * scale;
    double rounded = value;
    // When scaling overflows to infinity, or the value is NaN, it is printed unrounded.
    if (std::isfinite(scaled))
        rounded = sign * std::trunc(scaled + 0.5) / scale;

    CString text;
    if (precision == 0)
        text.Format(_T("%.0f"), rounded == 0.0 ? 0.0 : rounded); // an integer: never "-0"
    else
        text.Format(_T("%.*f"), precision, rounded);
    // At precision 1, 2.25 scales to 22.5, rounds to 23 and prints as "~ 2.3"; 2.5 gets no mark.
    // The tolerance keeps tiny floating-point differences from marking a value.
    if (std::fabs(value - rounded) > 1e-7)
        text = _T("~ ") + text;
    text.Replace(u'.', CLengthFormatter::GetCachedDecimalSeparator());
    return text;
}

bool ParseNumber(const CAngleFormatter& formatter, LPCTSTR text, double* value)
{
    CString copy(text);
    if (!copy.IsEmpty() && copy[0] == u'~')
        copy = copy.Mid(1);
    return ScanLocalizedDouble(copy, value);
}

CString CAngleFormatter::Format(double degrees) const
{
    return FormatNumber(*this, degrees);
}

CString CAngleFormatter::FormatDegrees(double degrees) const
{
    return Format(degrees);
}

CString CAngleFormatter::FormatRadians(double radians) const
{
    return Format(radians * 57.29577951308232);
}

bool CAngleFormatter::Parse(LPCTSTR text, double* degrees) const
{
    return ParseNumber(*this, text, degrees);
}

bool CAngleFormatter::ParseSlope(LPCTSTR text, double* radians) const
{
    CString copy(text);
    if (!copy.IsEmpty() && copy[0] == u'~')
        copy = copy.Mid(1);
    if (copy.Find(u':') >= 1)
        return ParseRatio(copy, radians);
    // Degrees are the fallback; a failed parse still writes 0 to the result.
    double degrees = 0.0;
    const bool ok = Parse(copy, &degrees);
    *radians = ok ? degrees * 0.0174532925199433 : 0.0;
    return ok;
}

bool CAngleFormatter::ParseRatio(const CString& text, double* radians) const
{
    const int colon = text.Find(u':');
    // Without a rise before the colon, radians stays untouched.
    if (colon < 1)
        return false;
    // "1:2" gives atan2(1, 2), about 0.464 radians or 26.6 degrees; a run of 0 needs no division.
    const double rise = CLengthFormatter::ScanNumber(text.Left(colon));
    // The run is always read with a period, whatever the user's separator.
    const double run = _ttof(text.Mid(colon + 1));
    *radians = std::atan2(rise, run);
    return true;
}

int CAngleFormatter::GetDefaultPrecision()
{
    return CUnitsOptions::GetAnglePrecision();
}

// Formatters already built keep the precision they copied at construction.
void CAngleFormatter::SetDefaultPrecision(int precision)
{
    CUnitsOptions::SetAnglePrecision(precision);
}
