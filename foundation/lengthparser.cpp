// Reading typed lengths: what the formatter writes (approximate marker included) and the usual
// hand-typed forms: decimal numbers with or without a unit symbol, simple and mixed fractions,
// feet and inches.
#include <cmath>

#include "foundation/lengthformatter.h"
#include "foundation/localnumbers.h"
#include "foundation/unitsoptions.h"

using tavrel::utils::CUnitsInfo;

namespace
{

bool IsDigit(TCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// Changes A to Z only, so matching unit symbols does not depend on the locale.
TCHAR ToLowerAscii(TCHAR c)
{
    return c >= u'A' && c <= u'Z' ? TCHAR(c - u'A' + u'a') : c;
}

// Both texts must end together: the symbol "m" does not match "mm", because one character matches
// while the text has two.
bool EqualsNoCase(const CString& text, LPCTSTR symbol)
{
    int i = 0;
    for (; symbol[i] != 0; ++i)
    {
        if (i >= text.GetLength() || ToLowerAscii(text[i]) != ToLowerAscii(symbol[i]))
            return false;
    }
    return i == text.GetLength();
}

// The unit named by the whole text, or -1.
int UnitOfSymbol(const CString& text)
{
    if (EqualsNoCase(text, _T("\"")))
        return CUnitsInfo::kInches;
    if (EqualsNoCase(text, _T("'")))
        return CUnitsInfo::kFeet;
    if (EqualsNoCase(text, _T("mm")))
        return CUnitsInfo::kMillimeters;
    if (EqualsNoCase(text, _T("cm")))
        return CUnitsInfo::kCentimeters;
    if (EqualsNoCase(text, _T("m")))
        return CUnitsInfo::kMeters;
    return -1;
}

// Divides by the length of one inch in the unit, so 25.4 mm give 1; inches and unlisted units pass
// through unchanged.
double ToInches(double value, int unit)
{
    switch (unit)
    {
    case CUnitsInfo::kFeet:
        return value * 12.0;
    case CUnitsInfo::kMillimeters:
        return value / 25.4;
    case CUnitsInfo::kCentimeters:
        return value / 2.54;
    case CUnitsInfo::kMeters:
        return value / 0.0254;
    default:
        return value;
    }
}

// Index of the first character at or after i that is not a digit.
int SkipDigits(const CString& text, int i)
{
    while (i < text.GetLength() && IsDigit(text[i]))
        ++i;
    return i;
}

// After a fraction only the end of the text or an inch mark may follow.
bool EndsFraction(const CString& text, int i)
{
    return i == text.GetLength() || (i + 1 == text.GetLength() && text[i] == u'"');
}

// Drops a tilde only in the very first position. The blank after it stays and is skipped later as
// leading white space.
CString WithoutMarker(LPCTSTR text)
{
    CString copy(text);
    if (!copy.IsEmpty() && copy[0] == u'~')
        copy = copy.Mid(1);
    return copy;
}

} // namespace

double CLengthFormatter::ScanNumber(LPCTSTR text)
{
    double value = 0.0;
    ScanLocalizedDouble(text, &value);
    return value;
}

TCHAR CLengthFormatter::GetListSeparator()
{
    // Worked out on the first call and kept. It has to differ from the decimal separator, or
    // ParseList would cut "1,5" in two where the comma is decimal.
    static const TCHAR separator = GetCachedDecimalSeparator() == u',' ? u';' : u',';
    return separator;
}

bool CLengthFormatter::Parse(LPCTSTR text, double* length) const
{
    return Parse(text, length, CUnitsOptions::GetLengthFormat(), CUnitsOptions::GetLengthUnit());
}

// Splits the text at the first foot mark, reads the part before it as feet and leaves the rest to
// ParseValue: 5'6" gives 5 * 12 + 6 = 66. Nothing after the mark counts as success, so 5' gives
// 60, and an empty text gives 0.
bool CLengthFormatter::Parse(LPCTSTR text, double* length, int format, int unit) const
{
    *length = 0.0;
    CString entry = WithoutMarker(text);

    // A leading minus makes the whole entry negative, feet and inches alike.
    bool negative = false;
    int i = 0;
    while (i < entry.GetLength() && entry[i] == u' ')
        ++i;
    if (i < entry.GetLength() && entry[i] == u'-')
    {
        negative = true;
        // The minus is cut off here and applied to the sum at the end. Left in place it would
        // reach the feet only, and -5'6" would give -60 + 6 = -54 instead of -66.
        entry = entry.Mid(i + 1);
    }

    double feet = 0.0;
    const int mark = entry.Find(u'\'');
    if (mark >= 1)
    {
        feet = ScanNumber(entry.Left(mark));
        entry = entry.Mid(mark + 1);
    }

    double inches = 0.0;
    bool ok = true;
    if (!entry.IsEmpty())
        ok = ParseValue(entry, &inches, format, unit);
    *length = feet * 12.0 + inches;
    if (negative)
        *length = -*length;
    return ok;
}

bool CLengthFormatter::ParseValue(const CString& text, double* length) const
{
    return ParseValue(text, length, CUnitsOptions::GetLengthFormat(), CUnitsOptions::GetLengthUnit());
}

// Reads an optional sign and the leading digits, then lets the next character choose the form:
// decimal separator, slash for a simple fraction, blank for a mixed number, otherwise a unit
// symbol. Conversion to inches comes last, once the unit is settled.
bool CLengthFormatter::ParseValue(CString text, double* length, int format, int unit) const
{
    // The unit of a number typed without a symbol: "2" gives 24 inches in engineering format and 2
    // in architectural or fractional, while decimal format uses the unit passed in.
    int selectedUnit = format == CUnitsInfo::kEngineering ? CUnitsInfo::kFeet
                       : format == CUnitsInfo::kDecimal   ? unit
                                                          : CUnitsInfo::kInches;
    *length = 0.0;
    const int size = text.GetLength();
    if (size == 0)
        return false;

    int i = 0;
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && text[i] == u'-')
    {
        negative = true;
        ++i;
    }
    const int numberStart = i;
    i = SkipDigits(text, i);
    const double whole = ScanNumber(text.Mid(numberStart, i - numberStart));

    double magnitude = whole;
    if (i < size)
    {
        const TCHAR next = text[i];
        if (next == GetCachedDecimalSeparator())
        {
            // Lenient: a unit symbol right after the digits counts, anything else is ignored.
            magnitude = ScanNumber(text.Mid(numberStart));
            const int symbol = UnitOfSymbol(text.Mid(SkipDigits(text, i + 1)));
            if (symbol >= 0)
                selectedUnit = symbol;
        }
        else if (next == u'/')
        {
            // Here whole is the numerator, so 3/4 gives 3 / 4 = 0.75. A slash without denominator
            // digits reads as 0, while a denominator of zero is refused before the division.
            const int denominatorEnd = SkipDigits(text, i + 1);
            magnitude = 0.0;
            if (denominatorEnd > i + 1)
            {
                const double denominator = ScanNumber(text.Mid(i + 1, denominatorEnd - i - 1));
                if (denominator <= 1e-6)
                    return false;
                magnitude = whole / denominator;
            }
            if (!EndsFraction(text, denominatorEnd))
                return false;
        }
        else if (next == u' ')
        {
            // A mixed number: whole, blanks, numerator '/' denominator.
            while (i < size && text[i] == u' ')
                ++i;
            // 5 3/4 gives 5 + 3 / 4 = 5.75. After the blanks a slash must follow the digits, so "5
            // mm" is refused although "5mm" is read.
            const int numeratorEnd = SkipDigits(text, i);
            if (numeratorEnd == size || text[numeratorEnd] != u'/')
                return false;
            const int denominatorEnd = SkipDigits(text, numeratorEnd + 1);
            if (numeratorEnd > i && denominatorEnd > numeratorEnd + 1)
            {
                const double numerator = ScanNumber(text.Mid(i, numeratorEnd - i));
                const double denominator =
                    ScanNumber(text.Mid(numeratorEnd + 1, denominatorEnd - numeratorEnd - 1));
                if (denominator <= 1e-6)
                    return false;
                magnitude = whole + numerator / denominator;
            }
            if (!EndsFraction(text, denominatorEnd))
                return false;
        }
        else
        {
            // The rest of the text must be exactly one known symbol, which overrides the unit
            // chosen from the format: 12mm gives 12 / 25.4, about 0.472 inches.
            const int symbol = UnitOfSymbol(text.Mid(i));
            if (symbol < 0)
                return false;
            selectedUnit = symbol;
        }
    }

    const double inches = ToInches(magnitude, selectedUnit);
    *length = negative ? -inches : inches;
    return true;
}

// Empty items are counted but leave their place in lengths as it was: with ',' as list separator,
// "1,,3" answers 3 and does not write lengths[1]. A caller that reads such places must set them
// beforehand.
int CLengthFormatter::ParseList(LPCTSTR text, int maxCount, double* lengths) const
{
    CString rest = WithoutMarker(text);
    const TCHAR separator = GetListSeparator();
    // Noted before the loop, which uses rest up: "1,2," ends the loop after two items, and the
    // empty last one then makes the count 3.
    const bool endsWithSeparator = !rest.IsEmpty() && rest[rest.GetLength() - 1] == separator;
    if (maxCount <= 0 || rest.IsEmpty())
        return 0;

    int count = 0;
    for (;;)
    {
        const int at = rest.Find(separator);
        const CString item = at < 0 ? rest : rest.Left(at);
        rest = at < 0 ? CString() : rest.Mid(at + 1);
        if (!item.IsEmpty())
        {
            double value = 0.0;
            // An item that cannot be read ends the list; the answer covers the items before it.
            if (!Parse(item, &value))
                return count;
            lengths[count] = value;
        }
        ++count;
        if (count == maxCount || rest.IsEmpty())
            break;
    }
    // An empty last item after a trailing separator counts, but never beyond maxCount.
    if (endsWithSeparator && count < maxCount)
        ++count;
    return count;
}
