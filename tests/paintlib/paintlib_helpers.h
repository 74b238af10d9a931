// Shared by the image library's tests: reading fixtures and comparing pixels.
#pragma once

#include "paintlib/plbmpbase.h"

#include <string>
#include <vector>

std::string ImageFixture(const std::string& name);
std::string InvalidFixture(const std::string& name);
std::vector<PLBYTE> ReadBytes(const std::string& path);
// Every pixel of the bitmap as 32-bit values, rows top first.
std::vector<PLPixel32> PixelsOf(const PLBmpBase& bmp);
// The largest difference of any channel of any pixel; -1 when the sizes differ.
int MaxDifference(const std::vector<PLPixel32>& a, const std::vector<PLPixel32>& b);
