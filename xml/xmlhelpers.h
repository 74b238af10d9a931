// The one XML form of each value type that several XML parts share: 3D points and vectors, 2D
// pairs, transformations, lists of float pairs and dates. Each function works on the current
// element of the writer or reader; names are plain or in the program form.
#pragma once

#include <ctime>
#include <vector>

#include "foundation/guid.h"
#include "foundation/unitsoptions.h"
#include "foundation/ustring.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "xml/xmlio.h"

namespace tavrel
{

// An element with the double attributes "x", "y", "z".
void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CPoint3d& value);
void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CVector3d& value);
void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CUnitVector3d& value);
// An element with the sixteen double attributes "m0" to "m15": the column-major matrix.
void WriteXMLElement(IXMLOutput& output, const ustring& name, const geometry::CTransformation& value);

// Units options: the int attributes "format", "unit", "precision" (the unit and precision in
// effect) and the bool attributes "suppressUnitDisplay", "forceInchDisplay", "showFraction".
void WriteXMLElement(IXMLOutput& output, const ustring& name, const utils::CUnitsInfo& value);
// Found values go through the record's setters, which announce their changes; true only when all
// six attributes were found.
bool ReadXMLElement(IXMLInput& input, const ustring& name, utils::CUnitsInfo& value);

// False when the element is missing (the value unchanged). Missing coordinates keep their values.
bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CPoint3d& value);
bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CVector3d& value);
// The three numbers are normalised; a vector shorter than 1e-10 becomes the zero vector.
bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CUnitVector3d& value);
// True only when all sixteen attributes were read.
bool ReadXMLElement(IXMLInput& input, const ustring& name, geometry::CTransformation& value);

// 2D records of two fields x then y, double or float: an element with the attributes "x", "y" of
// that type.
template <typename T>
concept XMLPair2d = requires(T t)
{
    t.x;
    t.y;
};

template <XMLPair2d T> void WriteXMLElement(IXMLOutput& output, const ustring& name, const T& value)
{
    if (!output.BeginElement(name))
        return;
    output.SetAttribute(ustring("x"), value.x);
    output.SetAttribute(ustring("y"), value.y);
    output.EndElement(name);
}

template <XMLPair2d T> bool ReadXMLElement(IXMLInput& input, const ustring& name, T& value)
{
    if (!input.BeginElement(name))
        return false;
    input.GetAttribute(ustring("x"), value.x);
    input.GetAttribute(ustring("y"), value.y);
    input.EndElement(name);
    return true;
}

// Lists of float pairs: one element whose text is "x,y,x,y..." ("%.7g" each).
ustring FormatXMLFloatPairs(const std::vector<float>& coordinates);
// Appends (x, y) coordinates in pairs; false when a pair lacks its comma (pairs so far stay).
bool ParseXMLFloatPairs(const std::string& text, std::vector<float>& coordinates);

template <XMLPair2d T>
void WriteXMLFloatPairList(IXMLOutput& output, const ustring& name, const std::vector<T>& list)
{
    std::vector<float> coordinates;
    for (const T& pair : list)
    {
        coordinates.push_back(static_cast<float>(pair.x));
        coordinates.push_back(static_cast<float>(pair.y));
    }
    output.WriteElement(name, FormatXMLFloatPairs(coordinates));
}

template <XMLPair2d T> bool ReadXMLFloatPairList(IXMLInput& input, const ustring& name, std::vector<T>& list)
{
    ustring text;
    input.GetElementText(name, text);
    std::vector<float> coordinates;
    bool result = ParseXMLFloatPairs(text.utf8(), coordinates);
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2)
    {
        T pair{};
        pair.x = coordinates[i];
        pair.y = coordinates[i + 1];
        list.push_back(pair);
    }
    return result;
}

// Dates: "YYYY-MM-DDThh:mm:ssZ" (UTC fields) or without the "Z" (local fields).
ustring FormatXMLDate(time_t time, bool utc);
void WriteXMLDateElement(IXMLOutput& output, const ustring& name, time_t time, bool utc);
void WriteXMLDateAttribute(IXMLOutput& output, const ustring& name, time_t time, bool utc);
bool ReadXMLDateElement(IXMLInput& input, const ustring& name, time_t& time);
bool ReadXMLDateAttribute(IXMLInput& input, const ustring& name, time_t& time);
// False for empty text; a text with fewer than six fields is reported and taken as far as it goes.
bool ParseXMLDate(const ustring& text, time_t& time);

// GUIDs: the text of FormatGuid as element text or attribute value.
void WriteXMLGuidElement(IXMLOutput& output, const ustring& name, const CGuid& guid);
void WriteXMLGuidAttribute(IXMLOutput& output, const ustring& name, const CGuid& guid);
// False when the text is missing, empty or not a GUID; the GUID is then unchanged.
bool ReadXMLGuidElement(IXMLInput& input, const ustring& name, CGuid& guid);
bool ReadXMLGuidAttribute(IXMLInput& input, const ustring& name, CGuid& guid);

} // namespace tavrel
