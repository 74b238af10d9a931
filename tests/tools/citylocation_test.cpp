/*
 * Reads, writes, compares and looks up the places a user can choose as a model's location. A
 * database loads a text file line by line into countries that each hold their cities, and the
 * tests compare what it holds with names and numbers given in tables. Single places are also
 * parsed from a string, written to a file and read back, and filled from a model's shadow info.
 * Further tests cover the one user-defined place, whose country the database remembers by index,
 * and the texts for time zones.
 */
#include "tools/citylocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/CString.h"
#include "foundation/textfile.h"
#include "model/options/shadowinfo.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "tests/support/model_helpers.h"

namespace fs = std::filesystem;

namespace
{

// Loads the text by its id, so the expected value follows the program's resources instead of
// repeating their wording.
CString Resource(unsigned id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString DataPath(const char* folder, const char* name)
{
    return CString((fs::path(KV_TEST_DATA) / folder / name).c_str());
}

// Fills the fields directly, with no parsing, so the expected places do not depend on the code
// under test. Longitude comes before latitude, as in the file's lines.
CCityLocation Place(const char16_t* country, const char16_t* city, double longitude, double latitude,
                    double offset, bool user = false)
{
    CCityLocation place;
    place.m_country = country;
    place.m_city = city;
    place.m_longitude = longitude;
    place.m_latitude = latitude;
    place.m_tzOffset = offset;
    place.m_bUserDefined = user;
    return place;
}

// Puts a country's cities into one string in stored order, such as "Paris|Lyon", so that one
// comparison checks names, number and order.
std::string Cities(const CCityArray* country)
{
    std::string names;
    for (const CCityLocation& place : country->m_cities)
        names += (names.empty() ? "" : "|") + place.m_city.ToUTF8();
    return names;
}

} // namespace

TEST(CityLocationTest, ReadsTheBoulderLine)
{
    CCountryArray database;
    ASSERT_TRUE(database.Load(DataPath("tools", "locations_boulder.dat")));
    ASSERT_EQ(database.GetCountryCount(), 1);
    const CCityArray* usa = database.GetCountry(0);
    EXPECT_EQ(usa->m_name, CString(u"USA"));
    ASSERT_EQ(usa->GetCityCount(), 1);
    const CCityLocation& boulder = usa->GetCity(0);
    EXPECT_EQ(boulder.m_country, CString(u"USA"));
    EXPECT_EQ(boulder.m_city, CString(u"Boulder (CO)"));
    // Degrees, with west negative; the offset below is in hours from UTC.
    EXPECT_DOUBLE_EQ(boulder.m_longitude, -105.283);
    EXPECT_DOUBLE_EQ(boulder.m_latitude, 40.017);
    EXPECT_DOUBLE_EQ(boulder.m_tzOffset, -7.0);
    EXPECT_FALSE(boulder.m_bUserDefined);
}

// Which lines make it into the database, file by file: country names, then each one's cities.
TEST(CityLocationTest, FixturesReadAsTheFileSays)
{
    // In the expected texts a comma parts countries and a bar parts the cities of one country.
    // "France,Germany" with "Paris|Lyon,Berlin" means that both French cities ended up under a
    // single France, ahead of Germany.
    const struct
    {
        const char* folder;
        const char* file;
        const char* countries;
        const char* cities;
    } cases[] = {
        {"tools", "locations_four_fields.dat", "USA", "Boulder (CO)"},
        {"tools", "locations_empty_line.dat", "USA", "Boulder (CO)"},
        {"tools", "locations_france_twice.dat", "France,Germany", "Paris|Lyon,Berlin"},
        {"tools", "locations_utf16le.dat", "Österreich", "Wien|Graz"},
        {"tools", "locations_utf16be.dat", "Österreich", "Wien|Graz"},
        {"tools", "locations_latin1.dat", "España", "Málaga"},
        {"invalid", "locations_long_line.dat", "USA", "Boulder (CO)"},
        {"invalid", "locations_odd_utf16.dat", "A,C", "B,D"},
    };
    for (const auto& c : cases)
    {
        CCountryArray database;
        // Load succeeds for the fixtures from the invalid folder as well: a line that cannot be
        // used costs that line, not the whole file.
        ASSERT_TRUE(database.Load(DataPath(c.folder, c.file))) << c.file;
        std::string countries;
        std::string cities;
        for (int i = 0; i < database.GetCountryCount(); ++i)
        {
            // The comma depends on the index and not on the text so far, so even a country with an
            // empty name would keep its place. ToUTF8 makes the result the same for the UTF-16 and
            // Latin-1 files.
            countries += (i ? "," : "") + database.GetCountry(i)->m_name.ToUTF8();
            cities += (i ? "," : "") + Cities(database.GetCountry(i));
        }
        EXPECT_EQ(countries, c.countries) << c.file;
        EXPECT_EQ(cities, c.cities) << c.file;
    }
}

TEST(CityLocationTest, NumbersReadAsAtofDoes)
{
    CCountryArray database;
    ASSERT_TRUE(database.Load(DataPath("invalid", "locations_nul_bytes.dat")));
    ASSERT_EQ(database.GetCountryCount(), 1);
    const CCityArray* usa = database.GetCountry(0);
    ASSERT_EQ(usa->GetCityCount(), 2);
    EXPECT_DOUBLE_EQ(usa->GetCity(0).m_longitude, -105.2);
    EXPECT_DOUBLE_EQ(usa->GetCity(0).m_latitude, 40.0);
    EXPECT_DOUBLE_EQ(usa->GetCity(0).m_tzOffset, -7.0);
    EXPECT_EQ(usa->GetCity(1).m_city, CString(u"Chicago (IL)"));

    CCountryArray odd;
    ASSERT_TRUE(odd.Load(DataPath("invalid", "locations_huge_numbers.dat")));
    ASSERT_EQ(odd.GetCountryCount(), 1);
    // Numbers that are too large or are no finite value do not reject a line; both places are
    // kept.
    ASSERT_EQ(odd.GetCountry(0)->GetCityCount(), 2);
    const CCityLocation& huge = odd.GetCountry(0)->GetCity(0);
    EXPECT_EQ(huge.m_longitude, HUGE_VAL);
    // NaN is not equal even to itself, so it needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(huge.m_latitude));
    EXPECT_EQ(huge.m_tzOffset, -HUGE_VAL);
    const CCityLocation& other = odd.GetCountry(0)->GetCity(1);
    EXPECT_EQ(other.m_longitude, 16.0);
    EXPECT_EQ(other.m_latitude, 25.0);
    // atof gives 0 for text in which it finds no number, so a zero here does not prove that the
    // file holds one.
    EXPECT_EQ(other.m_tzOffset, 0.0);
}

// One quote is taken off each end of a name and inner quotes stay as they are: ""USA"" becomes
// "USA" with its quotes, and "A""" becomes A"". A quoted empty country is accepted, but a field
// with nothing between its commas fails the line. A sixth field is ignored.
TEST(CityLocationTest, LineParsingRules)
{
    const struct
    {
        std::u16string line;
        bool parses;
        const char* country;
        const char* city;
    } cases[] = {
        {u"\"\"USA\"\",\"A\"\"\",1,2,3", true, "\"USA\"", "A\"\""},
        {u"USA,Boulder,1,2,3", true, "USA", "Boulder"},
        {u"\"\",\"B\",1,2,3", true, "", "B"},
        {u",B,1,2,3", false, "", ""},
        {u"A,,1,2,3", false, "", ""},
        {u"A,B,,2,3", false, "", ""},
        {u"A,B,1,,3", false, "", ""},
        {u"A,B,1,2,", false, "", ""},
        {u"A,B,1,2,3,4", true, "A", "B"},
        {u"", false, "", ""},
        {u"\n", false, "", ""},
    };
    for (const auto& c : cases)
    {
        CCityLocation place;
        EXPECT_EQ(place.Parse(c.line), c.parses) << CString(c.line.c_str()).ToUTF8();
        // After a failed parse the names are not looked at, so the test promises nothing about
        // what they hold.
        if (c.parses)
        {
            EXPECT_EQ(place.m_country.ToUTF8(), c.country);
            EXPECT_EQ(place.m_city.ToUTF8(), c.city);
        }
    }
}

TEST(CityLocationTest, MissingOrEmptyFileShowsTheMessage)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kv_locations_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::fclose(std::fopen((dir / "empty.dat").c_str(), "wb"));
    for (const fs::path& path : {dir / "missing.dat", dir / "empty.dat"})
    {
        // The count runs on for the whole process, so the test looks for one more alert and not
        // for a fixed number.
        const int before = platform::alertCount();
        CCountryArray database;
        EXPECT_FALSE(database.Load(CString(path.c_str())));
        EXPECT_EQ(platform::alertCount(), before + 1);
        EXPECT_EQ(platform::lastAlert().message.utf8(), Resource(10022).ToUTF8());
        EXPECT_EQ(database.GetCountryCount(), 0);
    }
    fs::remove_all(dir);
}

TEST(CityLocationTest, WrittenLineReadsBackEqual)
{
    const fs::path path = fs::temp_directory_path() / ("kv_writeline_" + std::to_string(::getpid()) + ".dat");
    const CCityLocation boulder = Place(u"USA", u"Boulder (CO)", -105.283, 40.017, -7.0);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(boulder.WriteLine(file));
    std::fclose(file);
    char bytes[128] = {};
    file = std::fopen(path.c_str(), "rb");
    const size_t n = std::fread(bytes, 1, sizeof bytes - 1, file);
    std::fclose(file);
    // The names are always quoted here, the offset of -7 gets two decimals, and the line ends in a
    // plain newline. Both files are opened in binary mode, so these are the exact bytes.
    EXPECT_EQ(std::string(bytes, n), "\"USA\",\"Boulder (CO)\",-105.283,40.017,-7.00\n");

    CTextFile text;
    ASSERT_TRUE(text.Open(CString(path.c_str())));
    CCityLocation read;
    ASSERT_TRUE(read.Read(text));
    // Equality allows for small differences in the numbers, so the rounding to written decimals
    // does not matter.
    EXPECT_EQ(read, boulder);
    // The file holds one line; the second read meets its end and reports false.
    EXPECT_FALSE(read.Read(text));
    fs::remove(path);
}

TEST(CityLocationTest, EqualityAndNames)
{
    const CCityLocation a = Place(u"USA", u"Boulder", 1.0, 2.0, -7.0);
    // Numbers match within about 0.001: differences of 0.0009 still count as equal, and 0.0011
    // does not. Letter case and the user flag must match exactly.
    EXPECT_EQ(a, Place(u"USA", u"Boulder", 1.0009, 1.9991, -7.0009));
    EXPECT_NE(a, Place(u"USA", u"Boulder", 1.0011, 2.0, -7.0));
    EXPECT_NE(a, Place(u"usa", u"Boulder", 1.0, 2.0, -7.0));
    EXPECT_NE(a, Place(u"USA", u"Boulder", 1.0, 2.0, -7.0, true));

    // Words get a capital and then small letters, while USA and USSR come out in capitals. The
    // part in brackets keeps its case, so "(co)" and "(nZ)" are unchanged, and the double space
    // stays.
    const struct
    {
        const char16_t* country;
        const char16_t* city;
        const char* normalCountry;
        const char* normalCity;
    } names[] = {
        {u"usa", u"boulder (co)", "USA", "Boulder (co)"},
        {u"ussr", u"MOSCOW", "USSR", "Moscow"},
        {u"nEW zEALAND", u"new  plymouth (nZ)", "New Zealand", "New  Plymouth (nZ)"},
    };
    for (const auto& n : names)
    {
        CCityLocation place = Place(n.country, n.city, 0, 0, 0);
        place.NormalizeNames();
        EXPECT_EQ(place.m_country.ToUTF8(), n.normalCountry);
        EXPECT_EQ(place.m_city.ToUTF8(), n.normalCity);
    }
}

// The model's own place may be added as the one user place; a second replaces the first.
TEST(CityLocationTest, AtMostOneUserPlace)
{
    CCountryArray database;
    database.AddCity(Place(u"USA", u"Boulder (CO)", -105.283, 40.017, -7.0));
    // With no user place there is nothing to remove, which is reported as false.
    EXPECT_FALSE(database.RemoveUserLocation());

    // The country is found whatever its letter case, so "usa" joins the existing USA and no second
    // country is made.
    database.AddCity(Place(u"usa", u"Mine", 1, 2, -7, true));
    ASSERT_EQ(database.GetCountryCount(), 1);
    EXPECT_EQ(Cities(database.GetCountry(0)), "Boulder (CO)|Mine");
    EXPECT_EQ(database.m_currentUserCountry, 0);
    EXPECT_TRUE(database.Contains(Place(u"usa", u"Mine", 1, 2, -7, true)));

    // Adding a second user place first takes "Mine" out of USA. Atlantis is new, so it becomes
    // country 1 and the remembered index follows it.
    database.AddCity(Place(u"Atlantis", u"Harbour", 3, 4, 0, true));
    ASSERT_EQ(database.GetCountryCount(), 2);
    EXPECT_EQ(Cities(database.GetCountry(0)), "Boulder (CO)");
    EXPECT_EQ(database.m_currentUserCountry, 1);

    // The country made for the user place goes with it.
    EXPECT_TRUE(database.RemoveUserLocation());
    EXPECT_EQ(database.GetCountryCount(), 1);
    // -1 stands for no user place.
    EXPECT_EQ(database.m_currentUserCountry, -1);

    // An index past the end: one country is left, so 7 points at nothing. The call still returns
    // true and resets the index, and the checks below show that USA and Boulder are untouched.
    database.m_currentUserCountry = 7;
    EXPECT_TRUE(database.RemoveUserLocation());
    EXPECT_EQ(database.m_currentUserCountry, -1);
    EXPECT_EQ(database.FindCountry(u"usa"), 0);
    EXPECT_EQ(database.GetCountry(0)->FindCity(u"BOULDER (co)"), 0);
    EXPECT_EQ(database.FindCountry(u"France"), -1);
}

TEST(CityLocationTest, TimeZoneTexts)
{
    const CString prefix = Resource(10021);
    // A zone name follows the offset for the USA in either letter case, but not at 0 and not for
    // other countries. Offsets above zero get a plus sign, zero gets none, and decimals appear
    // only where needed: -10 but -9.5. An infinite offset is printed as +inf.
    const struct
    {
        const char16_t* country;
        double hours;
        CString expected;
    } cases[] = {
        {u"USA", -7.0, prefix + u"-7 (" + Resource(10017) + u")"},
        {u"usa", -9.5, prefix + u"-9.5 (" + Resource(10015) + u")"},
        {u"USA", -10.0, prefix + u"-10 (Hawaii Time)"},
        {u"USA", -4.0, prefix + u"-4 (" + Resource(10020) + u")"},
        {u"USA", 0.0, prefix + u"0"},
        {u"France", 1.0, prefix + u"+1"},
        {u"India", 5.5, prefix + u"+5.5"},
        {u"USA", HUGE_VAL, prefix + u"+inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeZone(c.country, c.hours).ToUTF8(), c.expected.ToUTF8());
}

TEST_F(ModelTest, CityLocationFromShadowInfo)
{
    CCityLocation place;
    // Set beforehand because equality includes this flag: the final comparison shows that filling
    // the place from the shadow info leaves it alone.
    place.m_bUserDefined = true;
    // A null shadow info is refused with false.
    EXPECT_FALSE(place.SetFromShadowInfo(nullptr));
    CShadowInfo* shadow = m_pModel->GetShadowInfo();
    CUndoSuspend suspend(true);
    shadow->SetLocation(u"Japan", u"Tokyo", 139.692, 35.69, 9.0);
    ASSERT_TRUE(place.SetFromShadowInfo(shadow));
    EXPECT_EQ(place, Place(u"Japan", u"Tokyo", 139.692, 35.69, 9.0, true));
}
