// Angles as decimal degrees with a fixed number of decimals, read back from text, and slopes typed
// as rise:run. The same rounding writes plain factors (scale factors).
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CAngleFormatter
{
public:
    // precision -1 takes the active model's angle precision now.
    CAngleFormatter(int precision = -1);

    CString Format(double degrees) const;
    CString FormatDegrees(double degrees) const;
    CString FormatRadians(double radians) const;
    bool Parse(LPCTSTR text, double* degrees) const;
    // Degrees, or a rise:run slope when a colon follows the first character; radians out.
    bool ParseSlope(LPCTSTR text, double* radians) const;
    bool ParseRatio(const CString& text, double* radians) const;

    static int GetDefaultPrecision();
    static void SetDefaultPrecision(int precision);

    int m_nPrecision;
};

// The value rounded half away from zero to the formatter's precision, with "~ " in front when the
// text differs from the value by more than 1e-7, and the user's decimal separator.
CString FormatNumber(const CAngleFormatter& formatter, double value);
// The number at the start of text after a leading "~", in the user's locale.
bool ParseNumber(const CAngleFormatter& formatter, LPCTSTR text, double* value);
