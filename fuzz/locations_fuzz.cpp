// Fuzz target of the location database: any bytes as "locations.dat" (8-bit, UTF-8 or UTF-16 by their
// mark), loaded, then each place written as a line and read back, and the user place added and
// removed. Places and countries, or none, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/textfile.h"
#include "model/root/modelclasses.h"
#include "tools/citylocation.h"

namespace
{
// Room for a line beyond the longest one the reader takes.
constexpr size_t kMaxInput = CCityLocation::kMaxLineBytes * 2 + 1024;

std::filesystem::path LocationsScratch(const char* suffix)
{
    return std::filesystem::temp_directory_path() /
           ("kv_locations_fuzz_" + std::to_string(::getpid()) + suffix);
}

void CheckWrittenLine(const CCityLocation& place)
{
    const std::filesystem::path path = LocationsScratch(".line");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    place.WriteLine(file);
    std::fclose(file);
    CTextFile text;
    CCityLocation read;
    if (text.Open(CString(path.c_str())))
        read.Read(text);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file of fewer than two bytes is refused before reading, with a message box.
    if (size > kMaxInput || size < 2)
        return 0;
    const std::filesystem::path path = LocationsScratch(".dat");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CCountryArray database;
    if (!database.Load(CString(path.c_str())))
        return 0;
    int places = 0;
    for (int i = 0; i < database.GetCountryCount() && places < 64; ++i)
    {
        const CCityArray* country = database.GetCountry(i);
        for (int j = 0; j < country->GetCityCount() && places < 64; ++j, ++places)
        {
            CCityLocation place = country->GetCity(j);
            CheckWrittenLine(place);
            FormatTimeZone(place.m_country, place.m_tzOffset);
            place.NormalizeNames();
            place.m_bUserDefined = true;
            if (!database.Contains(place))
                database.AddCity(place);
        }
    }
    database.RemoveUserLocation();
    return 0;
}
