// Shared by the image tests: fixture paths, a scratch folder, and images with known pixels.
#pragma once

#include "image/imagerep.h"

#include <filesystem>
#include <string>
#include <vector>

ustring ImagePath(const std::string& name);
ustring InvalidImagePath(const std::string& name);
// The names of the broken image fixtures.
std::vector<std::string> InvalidImageNames();
std::vector<unsigned char> FileBytes(const std::filesystem::path& path);

// A folder under the temporary folder, removed when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ustring Path(const std::string& name) const;

private:
    std::filesystem::path m_Path;
};

// An image of the format whose every pixel is distinct: byte k of pixel i is (i * 7 + k * 50) % 256,
// alpha bytes from 0 up.
void MakePattern(tavrel::imageutils::ImageRep& image, int width, int height, int format);
std::vector<unsigned char> BytesOf(const tavrel::imageutils::ImageRep& image);
