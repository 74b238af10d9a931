// CImageSequenceWriter: the animation writer that keeps a movie as numbered pictures: image n becomes
// "%04d.png" (0000.png, 0001.png, ...) in a folder, and the writer keeps for each image the movie frame
// it starts at and how many frames it lasts, so that the frames can be put together later.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/glanimationwriter.h"

class CImageSequenceWriter : public CGLAnimationWriter
{
public:
    // The code of a picture that cannot be made or written, and of a folder that cannot be made.
    static constexpr int kWriteFailed = -3;

    struct Entry
    {
        int image;
        int frame;
        int frameCount;
        bool operator==(const Entry&) const = default;
    };

    CImageSequenceWriter(ISketchView* pView, bool bAntiAlias, int width, int height,
                         std::filesystem::path folder);

    // Makes the folder when missing and allocates the buffers: kWriteFailed or -1 when either fails.
    int Open() override;
    int OutputFrame(int image, int frame, int frameCount) override;

    const std::filesystem::path& GetFolder() const { return m_folder; }
    // The picture of an image.
    std::filesystem::path GetImagePath(int image) const;
    // The images written, in order.
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::filesystem::path m_folder;
    std::vector<Entry> m_entries;
};
