/*
 * Saves finished movie frames as PNG files in one folder and remembers their timing. Open prepares
 * the folder and the buffers and must succeed first; after that the base class's WriteFrame
 * renders an image and calls OutputFrame, which flips the rows, encodes them and writes the file.
 */
#include "tools/imagesequencewriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "platform/images/bitmapimagerep.h"

CImageSequenceWriter::CImageSequenceWriter(ISketchView* pView, bool bAntiAlias, int width, int height,
                                           std::filesystem::path folder)
    : CGLAnimationWriter(pView, bAntiAlias, width, height), m_folder(std::move(folder))
{
}

std::filesystem::path CImageSequenceWriter::GetImagePath(int image) const
{
    char name[32];
    // The number is padded to at least four digits: 12 gives 0012.png, while 12345 gives
    // 12345.png.
    std::snprintf(name, sizeof name, "%04d.png", image);
    return m_folder / name;
}

int CImageSequenceWriter::Open()
{
    // Reopening starts an empty list, but pictures already in the folder are not removed.
    m_entries.clear();
    bool bFolder = false;
    // A path that exists without being a folder is not created again and fails the test below.
    if (!platform::FileManager::fileExists(m_folder, &bFolder))
        bFolder = platform::FileManager::createDirectory(m_folder, true);
    if (!bFolder)
        return kWriteFailed;
    return AllocateBuffers() ? 0 : -1;
}

int CImageSequenceWriter::OutputFrame(int image, int frame, int frameCount)
{
    if (m_pFrameBuffer == nullptr)
        return -1;
    auto bitmap = platform::BitmapImageRep::create(m_width, m_height, 8, 4, true, false,
                                                   platform::BitmapImageRep::ColorSpace::DeviceRGB,
                                                   platform::BitmapImageRep::kAlphaNonpremultiplied, 0, 0);
    if (!bitmap)
        return kWriteFailed;
    // The frame lies bottom row first, a picture top row first.
    const size_t frameRow = static_cast<size_t>(GetRowBytes(false));
    const size_t pictureRow = static_cast<size_t>(bitmap->bytesPerRow());
    for (int y = 0; y < m_height; ++y)
    {
        // With a height of 3, picture row 0 takes frame row 2 and picture row 2 takes frame row 0.
        // The two buffers step by their own row lengths, since the bitmap chooses its own.
        const unsigned char* pSource = m_pFrameBuffer + static_cast<size_t>(m_height - 1 - y) * frameRow;
        std::copy_n(pSource, frameRow, bitmap->bitmapData() + static_cast<size_t>(y) * pictureRow);
    }
    std::vector<uint8_t> png;
    try
    {
        png = bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
    }
    catch (const platform::ImageException&)
    {
        return kWriteFailed;
    }
    if (png.empty() ||
        !platform::FileManager::writeAtomically(GetImagePath(image), std::string(png.begin(), png.end())))
        return kWriteFailed;
    // Recorded only after the file is written, so a failed picture leaves no entry.
    m_entries.push_back(Entry{image, frame, frameCount});
    return 0;
}
