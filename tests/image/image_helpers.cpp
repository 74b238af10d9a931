/*
 * Builds fixture paths under the test data folder, reads files as raw bytes, hands out scratch
 * folders, and makes images of known pixels whose bytes can be read back.
 */
#include "tests/image/image_helpers.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

ustring ImagePath(const std::string& name)
{
    return ustring(std::string(KV_TEST_DATA) + "/image/" + name);
}

ustring InvalidImagePath(const std::string& name)
{
    return ustring(std::string(KV_TEST_DATA) + "/invalid/" + name);
}

std::vector<std::string> InvalidImageNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KV_TEST_DATA) + "/invalid"))
    {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only there, so this is a test for the
        // prefix.
        if (name.rfind("image_", 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::vector<unsigned char> FileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty vector,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScratchFolder::ScratchFolder()
{
    // The process id keeps test processes running side by side apart, the counter the folders
    // within one process.
    static std::atomic<int> counter{0};
    m_Path = std::filesystem::temp_directory_path() /
             ("image_tests_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(m_Path);
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

ustring ScratchFolder::Path(const std::string& name) const
{
    return ustring((m_Path / name).string());
}

void MakePattern(tavrel::imageutils::ImageRep& image, int width, int height, int format)
{
    const int bpp = format == 0 ? 3 : (format == 1 ? 4 : 1);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * bpp);
    // In format 1, pixel 2 gets 14, 64, 114 and the alpha 2.
    for (size_t i = 0; i < pixels.size() / bpp; ++i)
        for (int k = 0; k < bpp; ++k)
            pixels[i * bpp + k] = static_cast<unsigned char>(k == 3 ? i % 256 : (i * 7 + k * 50) % 256);
    image.Create(width, height, format, 0, pixels.data());
}

std::vector<unsigned char> BytesOf(const tavrel::imageutils::ImageRep& image)
{
    const unsigned char* bits = image.GetBits();
    return bits ? std::vector<unsigned char>(bits, bits + image.GetImageSize())
                : std::vector<unsigned char>();
}
