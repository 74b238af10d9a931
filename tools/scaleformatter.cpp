/*
 * Converts scale factors to text and writes typed factors back into a scale. Parse runs in two
 * steps: ParseFactors turns the text into numbers and a count, and ApplyFactors decides from that
 * count, the kind of scaling and the free axes which entries to replace or multiply. A count of 0
 * carries a failed read through to ApplyFactors, which refuses it and leaves the scale alone.
 */
#include "tools/scaleformatter.h"

#include "foundation/angleformatter.h"
#include "foundation/cexception.h"
#include "foundation/lengthformatter.h"
#include "foundation/localnumbers.h"

namespace
{
constexpr const char* kScaleFormatterSource = "tools/scaleformatter";
}

CString CScaleFormatter::FactorText(double factor) const
{
    // The number text of the angle formatter: rounded half away from zero, marked when rounded, with
    // the user's decimal separator.
    CAngleFormatter formatter(0);
    // The precision is set on the member, so the text follows m_precision and not the 0 given to
    // the constructor.
    formatter.m_nPrecision = m_precision;
    return FormatNumber(formatter, factor);
}

CString CScaleFormatter::Format(double s) const
{
    return FactorText(s);
}

CString CScaleFormatter::Format(double s1, double s2) const
{
    return FactorText(s1) + CLengthFormatter::GetListSeparator() + FactorText(s2);
}

CString CScaleFormatter::Format(double s1, double s2, double s3) const
{
    const TCHAR separator = CLengthFormatter::GetListSeparator();
    return FactorText(s1) + separator + FactorText(s2) + separator + FactorText(s3);
}

int CScaleFormatter::ParseFactors(LPCTSTR text, double factors[3]) const
{
    // Cleared before any return, so entries past the count read as 0. After a failure earlier
    // entries may already be filled, so callers have to go by the count.
    factors[0] = factors[1] = factors[2] = 0.0;
    if (text == nullptr)
        return 0;
    const TCHAR separator = CLengthFormatter::GetListSeparator();
    CString rest(text);
    rest.TrimLeft();
    rest.TrimRight();
    int count = 0;
    while (count < 3 && !rest.IsEmpty())
    {
        const int at = rest.Find(separator);
        // A leading "~" is dropped, because Format puts one in front of a rounded factor and its
        // text may be handed back unchanged.
        CString field = at < 0 ? rest : rest.Left(at);
        if (!field.IsEmpty() && field[0] == u'~')
            field = field.Mid(1);
        double value = 0.0;
        if (!ScanLocalizedDouble(field, &value))
            return 0;
        factors[count++] = value;
        rest = at < 0 ? CString() : rest.Mid(at);
        int skip = 0;
        // A run of separators counts as one: with a semicolon, "2;;3" reads as 2 and 3, and "2;"
        // as the single factor 2.
        while (skip < rest.GetLength() && rest[skip] == separator)
            ++skip;
        rest = rest.Mid(skip);
        rest.TrimLeft();
        rest.TrimRight();
    }
    // Text left over after three factors makes the whole input fail instead of being cut short.
    return rest.IsEmpty() ? count : 0;
}

bool CScaleFormatter::ApplyFactors(const double factors[3], int count, bool uniform, bool spatial, int nDofs,
                                   double scale[3]) const
{
    const double f1 = factors[0];
    if (spatial)
    {
        switch (count)
        {
        // Three factors replace the whole scale, whatever uniform and nDofs say.
        case 3:
            scale[0] = factors[0];
            scale[1] = factors[1];
            scale[2] = factors[2];
            return true;
        case 2:
        {
            // Two factors name the two free axes in the order x, y, z.
            if (uniform || (nDofs != 3 && nDofs != 5 && nDofs != 6))
                return false;
            // With nDofs 5 (x and z) and factors 2 and 3, a scale of (1, 1, 1) becomes (2, 1, 3);
            // the axis that is not free keeps its value.
            int next = 0;
            for (int axis = 0; axis < 3; ++axis)
                if ((nDofs & (1 << axis)) != 0)
                    scale[axis] = factors[next++];
            return true;
        }
        case 1:
            if (uniform)
            {
                scale[0] = scale[1] = scale[2] = f1;
                return true;
            }
            switch (nDofs)
            {
            case 1:
            case 2:
            case 4:
                // One free axis: the factor is its scale.
                scale[nDofs == 1 ? 0 : nDofs == 2 ? 1 : 2] = f1;
                return true;
            case 3:
            case 5:
            case 6:
            case 7:
                // Several free axes: the factor scales them together, keeping their proportions.
                for (int axis = 0; axis < 3; ++axis)
                    if ((nDofs & (1 << axis)) != 0)
                        scale[axis] *= f1;
                // Here the factor multiplies instead of replacing: with nDofs 3 and a factor of 2,
                // (1, 3, 5) becomes (2, 6, 5).
                return true;
            default:
                AfxAssertFailedLine(kScaleFormatterSource, __LINE__, "0");
                return false;
            }
        default:
            return false;
        }
    }

    if (nDofs != kXFree && nDofs != kYFree && nDofs != kXYFree)
        AfxAssertFailedLine(kScaleFormatterSource, __LINE__,
                            "nDofs == kXFree || nDofs == kYFree || nDofs == kXYFree");
    switch (count)
    {
    // In a plane, two factors replace x and y without regard to uniform or nDofs; scale[2] is not
    // touched in this part.
    case 2:
        scale[0] = factors[0];
        scale[1] = factors[1];
        return true;
    case 1:
        if (uniform)
        {
            scale[0] = scale[1] = f1;
        }
        else if (nDofs == kXFree)
        {
            scale[0] = f1;
        }
        else if (nDofs == kYFree)
        {
            scale[1] = f1;
        }
        else if (nDofs == kXYFree)
        {
            // As in space, two free axes are multiplied, so (1, 3) with a factor of 2 becomes (2,
            // 6).
            scale[0] *= f1;
            scale[1] *= f1;
        }
        return true;
    default:
        return false;
    }
}

bool CScaleFormatter::Parse(LPCTSTR text, bool uniform, bool spatial, int nDofs, double scale[3]) const
{
    double factors[3];
    const int count = ParseFactors(text, factors);
    return ApplyFactors(factors, count, uniform, spatial, nDofs, scale);
}
