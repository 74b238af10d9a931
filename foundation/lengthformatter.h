// Lengths (always inches inside the program) as the text the user sees and types, in the format,
// unit and precision of the active model's units options and with the user's decimal separator.
// A length that is not exact at its precision is written with the approximate marker "~ ".
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CLengthFormatter
{
public:
    // precision -1 takes the active model's length precision now; alwaysShowFraction makes
    // architectural and engineering texts show a zero fraction (sample texts of settings panels).
    CLengthFormatter(int precision = -1, int alwaysShowFraction = 0);

    // ---- Writing
    CString Format(double length) const;
    // format 0 decimal, 1 architectural, 2 engineering, 3 fractional; unit matters for format 0.
    CString Format(double length, int format, int precision, int unit) const;
    // The Format text without the marker's tilde and trailing zeros, with or without the unit symbol.
    CString FormatTrimmed(double length, int format, int precision, int unit, bool keepUnitSuffix) const;
    CString FormatArea(double squareInches, bool withUnitLabel) const;
    static CString GetAreaUnitLabel(double squareInches);
    static CString GetUnitSuffix(int unit);
    static int GetUnit();
    static double GetUnitsPerInch(int unit);
    static void SetFormat(int format);
    static void SetUnit(int unit);
    // value in inches for formats 1 to 3, in the display unit for format 0.
    static double RoundToIncrement(double value, int format, int precision);
    static double GetCurrentIncrement();
    static TCHAR GetCachedDecimalSeparator();

    // ---- Reading (results in inches; on false *length is not to be used)
    bool Parse(LPCTSTR text, double* length) const;
    bool Parse(LPCTSTR text, double* length, int format, int unit) const;
    // One value without the feet split of Parse.
    bool ParseValue(CString text, double* length, int format, int unit) const;
    bool ParseValue(const CString& text, double* length) const;
    // Up to maxCount lengths separated by the list separator; answers the number of items.
    int ParseList(LPCTSTR text, int maxCount, double* lengths) const;
    // The number at the start of text in the user's locale, 0 when there is none.
    static double ScanNumber(LPCTSTR text);
    // ';' when the decimal separator is ',', else ','.
    static TCHAR GetListSeparator();

    int m_nPrecision;
    int m_bAlwaysShowFraction;

private:
    CString NumberText(double value, int format, int precision, int unit) const;
    CString FractionText(double whole, double fraction, int format) const;
};
