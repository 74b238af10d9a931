/*
 * Converts geometry values, unit settings, float pairs, dates and GUIDs to and from XML. Geometry
 * and units take one element with an attribute per number or flag, while dates and GUIDs pass
 * through a text form shared by their element and attribute versions. EndElement is called only
 * after BeginElement has succeeded, so the input or output stays at the level where the caller
 * left it. Several readers start from the caller's current value, so what the document omits keeps
 * that value.
 */
#include "xml/xmlhelpers.h"

#include <cstdio>

#include "foundation/cexception.h"
#include "foundation/tavreltime.h"
#include "xml/guidtext.h"

namespace tavrel
{

namespace
{

const char* const kSource = "common/model/xmlhelpers";

// Serves points, vectors and unit vectors alike, as it needs only X(), Y() and Z(). When the
// element cannot be opened, nothing is written.
template <typename T> void WriteXYZ(IXMLOutput& output, const ustring& name, const T& value)
{
    if (!output.BeginElement(name))
        return;
    output.SetAttribute(ustring("x"), value.X());
    output.SetAttribute(ustring("y"), value.Y());
    output.SetAttribute(ustring("z"), value.Z());
    output.EndElement(name);
}

// The element's coordinates over the given start values; false when the element is missing.
bool ReadXYZ(IXMLInput& input, const ustring& name, double& x, double& y, double& z)
{
    if (!input.BeginElement(name))
        return false;
    // The results are ignored on purpose: a missing coordinate keeps its start value, and the
    // element still counts as read. From a start of (1, 2, 3), an element with only y="5" gives
    // (1, 5, 3).
    input.GetAttribute(ustring("x"), x);
    input.GetAttribute(ustring("y"), y);
    input.GetAttribute(ustring("z"), z);
    input.EndElement(name);
    return true;
}

// Names entry i of the matrix, from "m0" to "m15". Writer and reader both use it, so the names
// cannot drift apart.
ustring MatrixName(int i)
{
    char name[16];
    snprintf(name, sizeof name, "m%d", i);
    return ustring(name);
}

} // namespace

void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CPoint3d& value)
{
    WriteXYZ(output, name, value);
}

void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CVector3d& value)
{
    WriteXYZ(output, name, value);
}

void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CUnitVector3d& value)
{
    WriteXYZ(output, name, value);
}

void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CTransformation& value)
{
    if (!output.BeginElement(name))
        return;
    double matrix[16];
    value.GetMatrix(matrix);
    for (int i = 0; i < 16; ++i)
        output.SetAttribute(MatrixName(i), matrix[i]);
    output.EndElement(name);
}

bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CPoint3d& value)
{
    // The current coordinates are the start values, so value changes only where the element has an
    // attribute, and not at all when the element is missing.
    double x = value.X(), y = value.Y(), z = value.Z();
    if (!ReadXYZ(input, name, x, y, z))
        return false;
    value.Set(x, y, z);
    return true;
}

bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CVector3d& value)
{
    double x = value.X(), y = value.Y(), z = value.Z();
    if (!ReadXYZ(input, name, x, y, z))
        return false;
    value.Set(x, y, z);
    return true;
}

bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CUnitVector3d& value)
{
    double x = value.X(), y = value.Y(), z = value.Z();
    if (!ReadXYZ(input, name, x, y, z))
        return false;
    value.Set(x, y, z);
    return true;
}

bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CTransformation& value)
{
    if (!input.BeginElement(name))
        return false;
    // Missing entries keep the caller's matrix.
    double matrix[16];
    value.GetMatrix(matrix);
    bool complete = true;
    // GetAttribute stands before "&& complete" so that it runs for all 16 entries. The other way
    // round, the first missing entry would stop the reading of those after it.
    for (int i = 0; i < 16; ++i)
        complete = input.GetAttribute(MatrixName(i), matrix[i]) && complete;
    // The matrix is set even when entries were missing; the false result then tells the caller
    // that it is a mix of read and earlier values.
    value.Set(matrix);
    input.EndElement(name);
    return complete;
}

void WriteXMLElement(IXMLOutput& output, const ustring& name, const utils::CUnitsInfo& value)
{
    if (!output.BeginElement(name))
        return;
    output.SetAttribute(ustring("format"), value.GetLengthFormat());
    output.SetAttribute(ustring("unit"), value.GetLengthUnit());
    output.SetAttribute(ustring("precision"), value.GetLengthPrecision());
    output.SetAttribute(ustring("suppressUnitDisplay"), value.GetSuppressUnitDisplay());
    output.SetAttribute(ustring("forceInchDisplay"), value.GetForceInchDisplay());
    // The comparison turns the member into a bool, the type it is read back through.
    output.SetAttribute(ustring("showFraction"), value.m_bShowFraction != 0);
    output.EndElement(name);
}

// Sets each setting that is present and leaves the others as they were. The result is true only
// when all six were found, so false can also mean a partly updated value.
bool ReadXMLElement(IXMLInput& input, const ustring& name, utils::CUnitsInfo& value)
{
    if (!input.BeginElement(name))
        return false;
    int number = 0;
    bool flag = false;
    int found = 0;
    // ++found is never zero here, so it only counts the attribute and does not affect the
    // condition. number and flag are reused, and each is passed on only after its own read
    // succeeded.
    if (input.GetAttribute(ustring("format"), number) && ++found)
        value.SetLengthFormat(number, true);
    if (input.GetAttribute(ustring("unit"), number) && ++found)
        value.SetLengthUnit(number, true);
    if (input.GetAttribute(ustring("precision"), number) && ++found)
        value.SetLengthPrecision(number, true);
    if (input.GetAttribute(ustring("suppressUnitDisplay"), flag) && ++found)
        value.SetSuppressUnitDisplay(flag);
    if (input.GetAttribute(ustring("forceInchDisplay"), flag) && ++found)
        value.SetForceInchDisplay(flag);
    if (input.GetAttribute(ustring("showFraction"), flag) && ++found)
        value.m_bShowFraction = flag;
    input.EndElement(name);
    return found == 6;
}

// Writes x,y pairs with seven significant digits, separated by commas: {1, 2.5, 3, 4} becomes
// "1,2.5,3,4". An odd last coordinate is left out, and an empty list gives an empty text.
ustring FormatXMLFloatPairs(const std::vector<float>& coordinates)
{
    std::string text;
    // Comparing i + 1 with the size keeps an empty vector out of the loop; size() - 1 would wrap
    // round to a huge number.
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2)
    {
        char pair[64];
        snprintf(pair, sizeof pair, "%.7g,%.7g,", static_cast<double>(coordinates[i]),
                 static_cast<double>(coordinates[i + 1]));
        text += pair;
    }
    // Each pair ends with a comma, so the last one is removed.
    if (!text.empty())
        text.pop_back();
    return ustring(text);
}

// Appends to coordinates without clearing them. It returns false at a number without a partner,
// and pairs read before that stay: "1,2,3" appends 1 and 2, then fails. Empty text succeeds and
// adds nothing.
bool ParseXMLFloatPairs(const std::string& text, std::vector<float>& coordinates)
{
    size_t position = 0;
    while (position < text.size())
    {
        size_t first = text.find(',', position);
        if (first == std::string::npos)
            return false;
        // The second comma ends the pair. In "1,2,3,4" the commas at 1 and 3 give "1,2", and the
        // next pair starts at 4. The last pair has no such comma and runs to the end of the text.
        size_t end = text.find(',', first + 1);
        if (end == std::string::npos)
            end = text.size();
        float x = 0.0f, y = 0.0f;
        sscanf(text.substr(position, end - position).c_str(), "%g,%g", &x, &y);
        coordinates.push_back(x);
        coordinates.push_back(y);
        position = end + 1;
    }
    return true;
}

ustring FormatXMLDate(time_t time, bool utc)
{
    // The local fields of the time moved by the zone offset are its UTC fields.
    time_t shown = utc ? utils::LocalToUTC(&time) : time;
    // struct tm counts years from 1900 and months from 0, hence the additions below: tm_year 124
    // and tm_mon 0 print as "2024-01".
    struct tm fields = {};
    localtime_r(&shown, &fields);
    char text[64];
    snprintf(text, sizeof text, utc ? "%4d-%02d-%02dT%02d:%02d:%02dZ" : "%4d-%02d-%02dT%02d:%02d:%02d",
             fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
             fields.tm_sec);
    return ustring(text);
}

void WriteXMLDateElement(IXMLOutput& output, const ustring& name, time_t time, bool utc)
{
    output.WriteElement(name, FormatXMLDate(time, utc));
}

void WriteXMLDateAttribute(IXMLOutput& output, const ustring& name, time_t time, bool utc)
{
    output.SetAttribute(name, FormatXMLDate(time, utc));
}

bool ReadXMLDateElement(IXMLInput& input, const ustring& name, time_t& time)
{
    ustring text;
    return input.GetElementDateTime(name, text) && ParseXMLDate(text, time);
}

bool ReadXMLDateAttribute(IXMLInput& input, const ustring& name, time_t& time)
{
    ustring text;
    return input.GetDateTimeAttribute(name, text) && ParseXMLDate(text, time);
}

bool ParseXMLDate(const ustring& text, time_t& time)
{
    // back() below needs at least one character.
    if (text.empty())
        return false;
    // A final Z marks UTC, as FormatXMLDate writes it; without it the fields are taken as local
    // time.
    const bool utc = text.back() == u'Z';
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int numread = sscanf(text.utf8().c_str(), utc ? "%d-%d-%dT%d:%d:%dZ" : "%d-%d-%dT%d:%d:%d", &year, &month,
                         &day, &hour, &minute, &second);
    // The text counts months from 1 and the time class from 0, so March is passed as 2. The fields
    // are first taken as local time, then a UTC text is moved by the zone offset, the reverse of
    // the shift in FormatXMLDate.
    time_t result = utils::TavrelTime(year, month - 1, day, hour, minute, second).GetTime();
    if (utc)
        result = utils::UTCToLocal(&result);
    if (numread != 6)
        AfxAssertFailedLine(kSource, __LINE__, "numread == 6");
    time = result;
    return true;
}

void WriteXMLGuidElement(IXMLOutput& output, const ustring& name, const CGuid& guid)
{
    output.WriteElement(name, FormatGuid(guid));
}

void WriteXMLGuidAttribute(IXMLOutput& output, const ustring& name, const CGuid& guid)
{
    output.SetAttribute(name, FormatGuid(guid));
}

bool ReadXMLGuidElement(IXMLInput& input, const ustring& name, CGuid& guid)
{
    ustring text;
    // An absent or empty element returns false before ParseGuid is reached, so guid is then left
    // alone.
    return input.GetElementText(name, text) && !text.empty() && ParseGuid(text, &guid);
}

bool ReadXMLGuidAttribute(IXMLInput& input, const ustring& name, CGuid& guid)
{
    ustring text;
    return input.GetAttribute(name, text) && !text.empty() && ParseGuid(text, &guid);
}

} // namespace tavrel
