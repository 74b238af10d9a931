/*
 * Turns lengths and areas held in inches and square inches into display text. Format takes the
 * magnitude, converts it to the display unit where the format calls for it, rounds it to the step
 * of the precision, and has NumberText and FractionText write the digits; a sign and an
 * approximation mark are put in front afterwards. Format, unit and display switches come from the
 * shared CUnitsOptions, while the precision used for lengths belongs to the formatter object.
 * Areas take a separate path with their own divisors and labels.
 */
#include "foundation/lengthformatter.h"

#include <cmath>

#include "foundation/localnumbers.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CUnitsInfo;

namespace
{

const TCHAR kInchMark = u'"';

bool IsFractionFormat(int format)
{
    return format == CUnitsInfo::kArchitectural || format == CUnitsInfo::kFractional;
}

// The step of the settings: inches for formats 1 to 3, display units for format 0.
double Increment(int format, int precision)
{
    // For fraction formats the precision is an exponent of two: 3 means eighths of an inch.
    if (IsFractionFormat(format))
        return 1.0 / std::pow(2.0, precision);
    // Engineering precision counts decimals of a foot, yet the step is in inches: precision 1
    // gives 1.2 inches, a tenth of a foot.
    if (format == CUnitsInfo::kEngineering)
        return 12.0 / std::pow(10.0, precision);
    return 1.0 / std::pow(10.0, precision);
}

double RoundTo(double value, double increment)
{
    // Halves go up, not away from zero: with step 1, 2.5 becomes 3 and -2.5 becomes -2. Format
    // passes magnitudes, so its results are symmetric about zero.
    return increment * std::floor(value / increment + 0.5);
}

CString Printf(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace

// A precision of -1 takes the setting at construction; later changes to that setting don't reach
// this object, whereas format and unit are read again at each one-argument Format call.
CLengthFormatter::CLengthFormatter(int precision, int alwaysShowFraction)
    : m_nPrecision(precision == -1 ? CUnitsOptions::GetLengthPrecision() : precision),
      m_bAlwaysShowFraction(alwaysShowFraction)
{
}

TCHAR CLengthFormatter::GetCachedDecimalSeparator()
{
    // Read once on first use, so a later change of the system's separator has no effect while the
    // program runs.
    static const TCHAR separator = GetDecimalSeparator();
    return separator;
}

CString CLengthFormatter::GetUnitSuffix(int unit)
{
    switch (unit)
    {
    case CUnitsInfo::kFeet:
        return CString(_T("'"));
    case CUnitsInfo::kMillimeters:
        return CString(_T("mm"));
    case CUnitsInfo::kCentimeters:
        return CString(_T("cm"));
    case CUnitsInfo::kMeters:
        return CString(_T("m"));
    default:
        return CString(kInchMark);
    }
}

int CLengthFormatter::GetUnit()
{
    return CUnitsOptions::GetLengthUnit();
}

double CLengthFormatter::GetUnitsPerInch(int unit)
{
    switch (unit)
    {
    case CUnitsInfo::kFeet:
        return 1.0 / 12.0;
    case CUnitsInfo::kMillimeters:
        return 25.4;
    case CUnitsInfo::kCentimeters:
        return 2.54;
    case CUnitsInfo::kMeters:
        return 0.0254;
    default:
        return 1.0;
    }
}

// Changes the shared setting, and so affects existing formatters too.
void CLengthFormatter::SetFormat(int format)
{
    CUnitsOptions::SetLengthFormat(format);
}

void CLengthFormatter::SetUnit(int unit)
{
    CUnitsOptions::SetLengthUnit(unit);
}

double CLengthFormatter::RoundToIncrement(double value, int format, int precision)
{
    return RoundTo(value, Increment(format, precision));
}

// Uses the shared precision, which can differ from that of a formatter built with an explicit one.
double CLengthFormatter::GetCurrentIncrement()
{
    return Increment(CUnitsOptions::GetLengthFormat(), CUnitsOptions::GetLengthPrecision());
}

CString CLengthFormatter::Format(double length) const
{
    return Format(length, CUnitsOptions::GetLengthFormat(), m_nPrecision, CUnitsOptions::GetLengthUnit());
}

// For architectural format at precision 2, 30.3 inches rounds to 30.25, splits into 2 feet and
// 6.25 inches, and reads 2' 6 1/4". The difference of 0.05 puts "~ " in front if it reaches the
// length tolerance.
CString CLengthFormatter::Format(double length, int format, int precision, int unit) const
{
    const double tolerance = g_lengthTolerance;
    double m = std::fabs(length);
    // Architectural, engineering and fractional values stay in inches here, matching the unit of
    // their step; others are converted before rounding, so the step then applies to the displayed
    // unit.
    if (format != CUnitsInfo::kArchitectural && format != CUnitsInfo::kEngineering &&
        format != CUnitsInfo::kFractional)
        m = unit == CUnitsInfo::kFeet ? m / 12.0 : m * GetUnitsPerInch(unit);
    const double r = RoundTo(m, Increment(format, precision));
    const double error = std::fabs(m - r);

    CString body;
    if (format == CUnitsInfo::kArchitectural)
    {
        // Splitting after rounding lets inches carry into feet: 11.99 at precision 2 rounds to 12
        // and shows as 1', not 12". The small addend keeps a value just under a whole foot from
        // losing that foot.
        const double feet = std::trunc((r + 1e-6) / 12.0);
        const double inches = r - 12.0 * feet;
        if (feet != 0 && inches >= tolerance)
            body = Printf(_T("%.0f' "), feet) + NumberText(inches, format, precision, unit);
        else if (feet != 0)
            body = CUnitsOptions::GetForceInchDisplay() ? Printf(_T("%.0f' 0%c"), feet, kInchMark)
                                                        : Printf(_T("%.0f'"), feet);
        else if (inches >= tolerance)
            body = NumberText(inches, format, precision, unit);
        else
            body = Printf(_T("0%c"), kInchMark);
    }
    else if (format == CUnitsInfo::kEngineering)
    {
        // NumberText expects feet for this format, so 30 inches is passed as 2.5.
        body = NumberText(r / 12.0, format, precision, unit);
    }
    else
    {
        body = NumberText(r, format, precision, unit);
    }

    CString text;
    // The error is measured in the unit of m, inches or display units, against the same tolerance.
    if (error >= tolerance)
        text = _T("~ ");
    if (length < 0)
        text += _T("-");
    text += body;
    return text;
}

CString CLengthFormatter::NumberText(double value, int format, int precision, int unit) const
{
    const double tolerance = g_lengthTolerance;
    // Whole numbers stay doubles: exact far beyond the 32-bit range.
    const double whole = std::trunc(value + 1e-6);
    const double fraction = precision == 0 ? 0.0 : value - whole;
    const double step = IsFractionFormat(format) ? 1.0 / std::pow(2.0, precision)
                                                 : (precision == 0 ? 0.1 : 1.0 / std::pow(10.0, precision));
    // True when the fraction reaches at least one step, within tolerance. At engineering precision
    // 2, 2.5 has a fraction and gives 2.50', while 2.0 gives 2' unless fractions are always shown.
    const bool present = fraction - step > -tolerance;

    CString text;
    switch (format)
    {
    case CUnitsInfo::kEngineering:
        text = present || m_bAlwaysShowFraction ? Printf(_T("%.*f'"), precision, value)
                                                : Printf(_T("%.0f'"), whole);
        break;
    case CUnitsInfo::kArchitectural:
        text = present || m_bAlwaysShowFraction ? FractionText(whole, fraction, format)
                                                : Printf(_T("%.0f%c"), whole, kInchMark);
        break;
    case CUnitsInfo::kFractional:
        text = present ? FractionText(whole, fraction, format) : Printf(_T("%.0f"), whole);
        if (!CUnitsOptions::GetSuppressUnitsDisplay())
            text += kInchMark;
        break;
    default:
        text = Printf(_T("%.*f"), precision, value);
        if (!CUnitsOptions::GetSuppressUnitsDisplay())
            text += GetUnitSuffix(unit);
        break;
    }
    // Replacing across the whole text is harmless to the suffixes, as none of them contains a
    // period.
    text.Replace(u'.', GetCachedDecimalSeparator());
    return text;
}

// The fraction in lowest terms, at most 64ths; empty when none fits. Architectural texts end with
// the inch mark.
CString CLengthFormatter::FractionText(double whole, double fraction, int format) const
{
    const bool architectural = format == CUnitsInfo::kArchitectural;
    // Trying denominators from 2 upwards and taking the first that fits yields lowest terms: 0.375
    // leaves a remainder at halves and quarters, then gives 3/8. This relies on the value having
    // been rounded to a binary step beforehand. The finite check keeps NaN and infinity away from
    // the integer cast.
    for (int d = 1; d <= 6 && std::isfinite(fraction); ++d)
    {
        const int denominator = 1 << d;
        const int numerator = int(std::trunc(fraction * denominator));
        if (fraction * denominator - numerator >= 1e-6)
            continue;
        CString text;
        if (numerator == 0) // a zero fraction, shown only on request: the whole number alone
            text = Printf(_T("%.0f"), whole);
        else if (whole > 0)
            text = Printf(_T("%.0f %d/%d"), whole, numerator, denominator);
        else
            text = Printf(_T("%d/%d"), numerator, denominator);
        if (architectural)
            text += kInchMark;
        return text;
    }
    return CString();
}

CString CLengthFormatter::FormatTrimmed(double length, int format, int precision, int unit,
                                        bool keepUnitSuffix) const
{
    CString text = Format(length, format, precision, unit);
    if (text.IsEmpty())
        return text;
    if (text[0] == u'~')
        text = text.Mid(1);

    const TCHAR separator = GetCachedDecimalSeparator();
    int last = text.GetLength() - 1;
    // Splits the unit off by walking back to the last digit or separator: 12.500mm becomes 12.500
    // and mm, and trimming then gives 12.5mm, or 12.5 without the suffix.
    while (last >= 0 && !((text[last] >= u'0' && text[last] <= u'9') || text[last] == separator))
        --last;
    CString suffix = text.Mid(last + 1);
    CString number = text.Left(last + 1);
    // Zeros are dropped only behind a separator; otherwise 100 would shrink to 1.
    if (number.Find(separator) >= 0)
    {
        int end = number.GetLength();
        while (end > 0 && number[end - 1] == u'0')
            --end;
        if (end > 0 && number[end - 1] == separator)
            --end;
        number = number.Left(end);
    }
    return keepUnitSuffix ? number + suffix : number;
}

CString CLengthFormatter::FormatArea(double squareInches, bool withUnitLabel) const
{
    const int format = CUnitsOptions::GetLengthFormat();
    double divisor = 1.0;
    if (format == CUnitsInfo::kArchitectural)
    {
        // This threshold must agree with GetAreaUnitLabel, or the number and its label would name
        // different units.
        divisor = squareInches >= 144.0 ? 144.0 : 1.0;
    }
    else if (format == CUnitsInfo::kEngineering || format == CUnitsInfo::kFractional)
    {
        divisor = 144.0;
    }
    else
    {
        switch (CUnitsOptions::GetLengthUnit())
        {
        case CUnitsInfo::kFeet:
            divisor = 144.0;
            break;
        case CUnitsInfo::kMillimeters:
            // Divisors are square inches per square display unit, here 1 / 25.4².
            divisor = 0.0015500031000062;
            break;
        case CUnitsInfo::kCentimeters:
            divisor = 0.15500031000062;
            break;
        case CUnitsInfo::kMeters:
            divisor = 1550.0031000062002;
            break;
        default:
            break;
        }
    }

    CString text = Printf(_T("%.*f"), CUnitsOptions::GetLengthPrecision(), squareInches / divisor);
    if (text.Find(u'.') >= 0)
    {
        // Trimming must precede the separator replacement because it looks for a period. At
        // precision 2, 216 square inches in feet goes from 1.50 to 1.5, and 144 from 1.00 to 1.
        text.TrimRight(u'0');
        text.TrimRight(u'.');
    }
    text.Replace(u'.', GetCachedDecimalSeparator());
    if (withUnitLabel)
        text += _T(" ") + GetAreaUnitLabel(squareInches);
    return text;
}

// Takes the undivided square inches, since the architectural choice between inches and feet
// depends on them. A format or unit without a case leaves the id 0 and the name empty.
CString CLengthFormatter::GetAreaUnitLabel(double squareInches)
{
    enum
    {
        kInchesName = 10067,
        kFeetName = 10068,
        kMillimetersName = 10069,
        kCentimetersName = 10070,
        kMetersName = 10071
    };
    UINT id = 0;
    switch (CUnitsOptions::GetLengthFormat())
    {
    case CUnitsInfo::kArchitectural:
        id = squareInches < 144.0 ? kInchesName : kFeetName;
        break;
    case CUnitsInfo::kEngineering:
    case CUnitsInfo::kFractional:
        id = kFeetName;
        break;
    case CUnitsInfo::kDecimal:
        switch (CUnitsOptions::GetLengthUnit())
        {
        case CUnitsInfo::kInches:
            id = kInchesName;
            break;
        case CUnitsInfo::kFeet:
            id = kFeetName;
            break;
        case CUnitsInfo::kMillimeters:
            id = kMillimetersName;
            break;
        case CUnitsInfo::kCentimeters:
            id = kCentimetersName;
            break;
        case CUnitsInfo::kMeters:
            id = kMetersName;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    CString name;
    if (id != 0)
        name.LoadString(id);
    return Printf(_T("%s %s"), name.GetString(), _T("\u00B2"));
}
