/*
 * Builds fixture paths below KV_TEST_DATA, reads files whole and flattens bitmaps into pixel
 * vectors that tests compare within a tolerance.
 */
#include "tests/paintlib/paintlib_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string ImageFixture(const std::string& name)
{
    return std::string(KV_TEST_DATA) + "/image/" + name;
}

std::string InvalidFixture(const std::string& name)
{
    return std::string(KV_TEST_DATA) + "/invalid/" + name;
}

std::vector<PLBYTE> ReadBytes(const std::string& path)
{
    // A path that does not exist gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<PLBYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<PLPixel32> PixelsOf(const PLBmpBase& bmp)
{
    std::vector<PLPixel32> all(static_cast<size_t>(bmp.GetWidth()) * bmp.GetHeight());
    // Row y starts at y times the width: in a 3 x 2 bitmap row 1 is written from index 3.
    for (int y = 0; y < bmp.GetHeight(); ++y)
        bmp.ReadRow(y, all.data() + static_cast<size_t>(y) * bmp.GetWidth());
    return all;
}

int MaxDifference(const std::vector<PLPixel32>& a, const std::vector<PLPixel32>& b)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    // Two empty vectors compare as 0.
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                          std::abs(a[i].b - b[i].b), std::abs(a[i].a - b[i].a)});
    return worst;
}
