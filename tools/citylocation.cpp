/*
 * Keeps a table of countries with their cities, filled from comma-separated lines. Load opens the
 * file, Read and Parse turn one line at a time into a place, and AddCity files it under its
 * country, whose name matches without regard to case. The table owns its city arrays through raw
 * pointers and deletes them itself. The country holding the user's own place is remembered by
 * index, so adding such a place first removes the former one. FormatTimeZone stands apart and
 * makes the label of an offset.
 */
#include "tools/citylocation.h"

#include <cmath>
#include <string>

#include "foundation/geocoordinates.h"
#include "foundation/msgbox.h"
#include "foundation/textfile.h"
#include "geometry/tolerance.h"
#include "model/options/shadowinfo.h"

namespace
{

constexpr UINT kCannotReadLocationsId = 10022;
constexpr UINT kTimeZonePrefixId = 10021;

CString MakeText(std::u16string_view units)
{
    return CString(units.data(), int(units.size()));
}

// One leading and one trailing double quote, and only those.
std::u16string_view WithoutQuotes(std::u16string_view field)
{
    // The second test looks at what the first one left: a field that is one lone quote is empty by
    // then, and back() must not run on it.
    if (!field.empty() && field.front() == u'"')
        field.remove_prefix(1);
    if (!field.empty() && field.back() == u'"')
        field.remove_suffix(1);
    return field;
}

TCHAR UpperLatin(TCHAR c)
{
    CString text(c);
    text.MakeUpper();
    return text.IsEmpty() ? c : text.GetAt(0);
}

// Each blank-separated word: its first letter upper case, the rest lower case.
CString TitleCase(const CString& text)
{
    CString result = text;
    result.MakeLower();
    bool wordStart = true;
    for (int i = 0; i < result.GetLength(); ++i)
    {
        // Only a blank starts a new word: "NEW YORK" becomes "New York", but "STRATFORD-UPON-AVON"
        // becomes "Stratford-upon-avon".
        const TCHAR c = result.GetAt(i);
        if (c == u' ')
            wordStart = true;
        else if (wordStart)
        {
            result.SetAt(i, UpperLatin(c));
            wordStart = false;
        }
    }
    return result;
}

void WriteLatin1(FILE* file, const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const TCHAR c = text.GetAt(i);
        // One byte for each unit: U+00E9 goes out as the byte E9, a unit above 0xFF as "?".
        std::fputc(c <= 0xFF ? int(c) : '?', file);
    }
}

} // namespace

bool CCityLocation::Read(CTextFile& file)
{
    std::u16string line;
    if (file.ReadWholeLine(line, kMaxLineBytes) != CTextFile::wholeLineRead)
        return false;
    return Parse(line);
}

bool CCityLocation::Parse(std::u16string_view line)
{
    std::u16string_view fields[5];
    std::u16string_view rest = line;
    for (int i = 0; i < 4; ++i)
    {
        // The first four fields must each hold at least one character; a quoted empty name passes,
        // since its quotes count. The members are set only after all five fields are found, so a
        // rejected line leaves the old place as it was.
        const size_t comma = rest.find(u',');
        if (comma == std::u16string_view::npos || comma == 0)
            return false;
        fields[i] = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    if (rest.empty())
        return false;
    fields[4] = rest;
    m_country = MakeText(WithoutQuotes(fields[0]));
    m_city = MakeText(WithoutQuotes(fields[1]));
    m_longitude = ReadLeadingNumber(fields[2]);
    m_latitude = ReadLeadingNumber(fields[3]);
    m_tzOffset = ReadLeadingNumber(fields[4]);
    return true;
}

bool CCityLocation::SetFromShadowInfo(const CShadowInfo* shadowInfo)
{
    if (shadowInfo == nullptr)
        return false;
    // m_bUserDefined is not touched here; a caller that needs the flag sets it.
    m_country = shadowInfo->GetCountry();
    m_city = shadowInfo->GetCity();
    m_longitude = shadowInfo->GetLongitude();
    m_latitude = shadowInfo->GetLatitude();
    m_tzOffset = shadowInfo->GetTZOffset();
    return true;
}

bool CCityLocation::WriteLine(FILE* file) const
{
    if (file == nullptr)
        return false;
    std::fputc('"', file);
    WriteLatin1(file, m_country);
    std::fputs("\",\"", file);
    WriteLatin1(file, m_city);
    std::fputc('"', file);
    return std::fprintf(file, ",%.3f,%.3f,%.2f\n", m_longitude, m_latitude, m_tzOffset) > 0;
}

void CCityLocation::NormalizeNames()
{
    if (m_country.CompareNoCase(u"USA") == 0 || m_country.CompareNoCase(u"USSR") == 0)
        m_country.MakeUpper();
    else
        m_country = TitleCase(m_country);
    // What stands from the first "(" on keeps its case: "PARIS (CDG)" becomes "Paris (CDG)".
    const int parenthesis = m_city.Find(u'(');
    if (parenthesis < 0)
        m_city = TitleCase(m_city);
    else
        m_city = TitleCase(m_city.Left(parenthesis)) + m_city.Mid(parenthesis);
}

bool CCityLocation::operator==(const CCityLocation& other) const
{
    // One tolerance serves degrees and hours alike. The user flag must agree too, so the user's
    // copy of a listed city is a different place.
    const double tolerance = tavrel::geometry::g_lengthTolerance;
    return std::fabs(m_longitude - other.m_longitude) < tolerance &&
           std::fabs(m_latitude - other.m_latitude) < tolerance &&
           std::fabs(m_tzOffset - other.m_tzOffset) < tolerance && m_bUserDefined == other.m_bUserDefined &&
           m_country == other.m_country && m_city == other.m_city;
}

int CCityArray::FindCity(const CString& name) const
{
    for (size_t i = 0; i < m_cities.size(); ++i)
        if (m_cities[i].m_city.CompareNoCase(name) == 0)
            return int(i);
    return -1;
}

int CCityArray::Add(const CCityLocation& place)
{
    m_cities.push_back(place);
    return int(m_cities.size()) - 1;
}

CCountryArray::~CCountryArray()
{
    for (CCityArray* country : m_countries)
        delete country;
}

bool CCountryArray::Load(LPCTSTR path)
{
    CTextFile file;
    if (!file.Open(path))
    {
        AfxMessageBox(kCannotReadLocationsId, MB_OK);
        return false;
    }
    CCityArray* current = nullptr;
    CCityLocation place;
    while (place.Read(file))
    {
        // A line with the same country as the one before goes straight into that array, without a
        // search. The pointer stays good because the table stores pointers and no country is
        // removed during the loop. Reading stops at the first line that is no place, and the
        // places before it are kept.
        if (current != nullptr && current->m_name.CompareNoCase(place.m_country) == 0)
            current->Add(place);
        else
            current = AddCity(place);
    }
    return true;
}

CCityArray* CCountryArray::AddCity(const CCityLocation& place)
{
    // The removal has to come before the search: it may erase a whole country and shift the
    // indices behind it.
    if (place.m_bUserDefined)
        RemoveUserLocation();
    int index = FindCountry(place.m_country);
    if (index < 0)
    {
        m_countries.push_back(new CCityArray(place.m_country));
        index = int(m_countries.size()) - 1;
    }
    CCityArray* country = m_countries[size_t(index)];
    country->Add(place);
    if (place.m_bUserDefined)
        m_currentUserCountry = index;
    return country;
}

bool CCountryArray::RemoveUserLocation()
{
    if (m_currentUserCountry == -1)
        return false;
    if (m_currentUserCountry < 0 || m_currentUserCountry >= int(m_countries.size()))
    {
        m_currentUserCountry = -1;
        return true;
    }
    CCityArray* country = m_countries[size_t(m_currentUserCountry)];
    if (country->m_cities.empty())
        return false;
    // Searched from the end, where Add puts a new place.
    for (size_t i = country->m_cities.size(); i-- > 0;)
    {
        if (country->m_cities[i].m_bUserDefined)
        {
            country->m_cities.erase(country->m_cities.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    // A country left without cities goes too, so that none stays listed empty.
    if (country->m_cities.empty())
    {
        delete country;
        m_countries.erase(m_countries.begin() + m_currentUserCountry);
    }
    m_currentUserCountry = -1;
    return true;
}

bool CCountryArray::Contains(const CCityLocation& place) const
{
    const int index = FindCountry(place.m_country);
    if (index < 0)
        return false;
    for (const CCityLocation& city : m_countries[size_t(index)]->m_cities)
        if (city == place)
            return true;
    return false;
}

int CCountryArray::FindCountry(const CString& name) const
{
    for (size_t i = 0; i < m_countries.size(); ++i)
        if (m_countries[i]->m_name.CompareNoCase(name) == 0)
            return int(i);
    return -1;
}

CString FormatTimeZone(const CString& country, double hours)
{
    CString text;
    text.LoadString(kTimeZonePrefixId);
    char number[64];
    // An offset read from the user's file may be anything; only sane ones are whole hours.
    const bool sane = std::fabs(hours) < 1000.0;
    // The cast to int is reached only for values within 1000, where it cannot overflow; NaN counts
    // as not sane as well. So 5.5 gives "+5.5", 3 gives "+3" and 0 stays "0", without a sign.
    if (sane && hours == std::trunc(hours))
        std::snprintf(number, sizeof number, hours <= 0 ? "%d" : "+%d", int(hours));
    else
        std::snprintf(number, sizeof number, hours <= 0 ? "%2.1f" : "+%2.1f", hours);
    text += CString(number);
    if (sane && country.CompareNoCase(u"USA") == 0)
    {
        CString zone;
        switch (int(std::trunc(hours)))
        {
        case -10:
            zone = u"Hawaii Time";
            break;
        case -9:
        case -8:
        case -7:
        case -6:
        case -5:
        case -4:
            // The names lie in order of offset: -9 loads string 10015, -7 loads 10017 and -4 loads
            // 10020. A fraction is cut off first, so -7.5 takes the name of -7.
            zone.LoadString(UINT(10015 + (int(std::trunc(hours)) + 9)));
            break;
        default:
            break;
        }
        if (!zone.IsEmpty())
            text += u" (" + zone + u")";
    }
    return text;
}
