// CScaleFormatter: scale factors as the text of the measurements box and back. One, two or three
// factors, each with a fixed number of decimals, joined by the user's list separator (a semicolon
// where the decimal separator is a comma). Typed factors are written into the current scale along
// the axes the scaling is free in (its degrees of freedom: bit 0 x, bit 1 y, bit 2 z).
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CScaleFormatter
{
public:
    // Degrees of freedom of a planar scaling.
    enum
    {
        kXFree = 1,
        kYFree = 2,
        kXYFree = 3
    };

    explicit CScaleFormatter(int precision = 2) : m_precision(precision) {}

    // Each factor rounded to m_precision decimals; "~ " in front of a factor the text rounds.
    CString Format(double s) const;
    CString Format(double s1, double s2) const;
    CString Format(double s1, double s2, double s3) const;

    // The number of factors read (1 to 3) into factors[0..2], which are 0 beyond them; 0 when the
    // text does not hold one to three factors.
    int ParseFactors(LPCTSTR text, double factors[3]) const;
    // Writes count factors into scale (x, y, z) as the kind of scaling asks; false when they do not
    // fit it (scale unchanged). uniform: one factor for every axis; spatial: three axes, else two.
    bool ApplyFactors(const double factors[3], int count, bool uniform, bool spatial, int nDofs,
                      double scale[3]) const;
    // ParseFactors, then ApplyFactors with the count read.
    bool Parse(LPCTSTR text, bool uniform, bool spatial, int nDofs, double scale[3]) const;

    int m_precision;

private:
    CString FactorText(double factor) const;
};
