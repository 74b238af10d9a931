/*
 * Reads typed numbers and bracketed points. A single number passes through an ASCII copy to
 * std::from_chars, while a point's coordinates go to the length formatter's list parser. Both
 * readers fill the numeric outputs only after their checks pass, so a false result leaves the
 * caller's numbers unchanged.
 */
#include "tools/typedtext.h"

#include <charconv>
#include <cmath>

#include "foundation/lengthformatter.h"

std::string AsciiOf(const CString& text)
{
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const TCHAR ch = text.GetAt(i);
        ascii.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    }
    return ascii;
}

bool ReadTypedNumber(const CString& text, double& value)
{
    const std::string ascii = AsciiOf(text);
    size_t start = ascii.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string::npos)
        return false;
    if (ascii[start] == '+')
        ++start;
    double read = 0.0;
    const auto result = std::from_chars(ascii.data() + start, ascii.data() + ascii.size(), read);
    // from_chars also accepts "inf" and "nan", so success alone does not prove a usable number.
    if (result.ec != std::errc() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ReadTypedCoordinates(const CString& text, double values[3], bool& bRelative)
{
    if (text.IsEmpty() || (text[0] != u'[' && text[0] != u'<'))
        return false;
    // Set before the list is parsed, so bRelative may change even when the result is false.
    bRelative = text[0] == u'<';
    const TCHAR closing = bRelative ? u'>' : u']';
    CString list = text.Mid(1);
    if (!list.IsEmpty() && list[list.GetLength() - 1] == closing)
        list = list.Left(list.GetLength() - 1);
    // One slot more than a point needs: a fourth length makes the text no point.
    double read[4] = {0.0, 0.0, 0.0, 0.0};
    if (CLengthFormatter(-1).ParseList(list, 4, read) != 3)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(read[i]))
            return false;
        values[i] = read[i];
    }
    return true;
}
