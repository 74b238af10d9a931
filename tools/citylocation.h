// The database of known places behind the location page: countries with their cities, read from
// "locations.dat" (one place per line: country, city, longitude, latitude and time-zone offset).
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "foundation/CString.h"

class CShadowInfo;
class CTextFile;

class CCityLocation
{
public:
    // Lines longer than this end the reading: the file may be the user's.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    // False at the end of the file or when the next line is no place.
    bool Read(CTextFile& file);
    // The place of one line (its line feed included, if any).
    bool Parse(std::u16string_view line);
    bool SetFromShadowInfo(const CShadowInfo* shadowInfo);
    bool WriteLine(FILE* file) const;
    void NormalizeNames();

    bool operator==(const CCityLocation& other) const;
    bool operator!=(const CCityLocation& other) const { return !(*this == other); }

    CString m_country;
    CString m_city;
    double m_longitude = 0.0;
    double m_latitude = 0.0;
    double m_tzOffset = 0.0;
    bool m_bUserDefined = false;
};

class CCityArray
{
public:
    explicit CCityArray(const CString& name) : m_name(name) {}

    int FindCity(const CString& name) const;
    const CCityLocation& GetCity(int index) const { return m_cities[size_t(index)]; }
    int GetCityCount() const { return int(m_cities.size()); }
    int Add(const CCityLocation& place);

    CString m_name;
    std::vector<CCityLocation> m_cities;
};

class CCountryArray
{
public:
    CCountryArray() = default;
    ~CCountryArray();
    CCountryArray(const CCountryArray&) = delete;
    CCountryArray& operator=(const CCountryArray&) = delete;

    // False, after the message box of 10022, when the file cannot be opened or is empty.
    bool Load(LPCTSTR path);
    // The country that received the place.
    CCityArray* AddCity(const CCityLocation& place);
    bool RemoveUserLocation();
    bool Contains(const CCityLocation& place) const;
    int FindCountry(const CString& name) const;
    CCityArray* GetCountry(int index) const { return m_countries[size_t(index)]; }
    int GetCountryCount() const { return int(m_countries.size()); }

    std::vector<CCityArray*> m_countries;
    int m_currentUserCountry = -1;
};

// "UTC-7 (Mountain Time)", "UTC+5.5": string 10021, the offset, and for the USA the zone's name.
CString FormatTimeZone(const CString& country, double hours);
