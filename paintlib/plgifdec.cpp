/*
 * Decodes the first image of a GIF through giflib in two stages that share one State. Open checks
 * the signature, walks the records up to the first image descriptor, and copies out the palette,
 * placement and transparent index; giflib is then left standing at the pixel data. decode reads
 * those rows in file order and places them on a bitmap the size of the logical screen, so it can
 * only follow a successful Open. giflib pulls its bytes through onRead, which means the source has
 * to stay alive until the pixels are read. Failures drop the State before or while the exception
 * leaves.
 */
#include "paintlib/plgifdec.h"

#include "paintlib/plbmp.h"
#include "paintlib/pldatasrc.h"
#include "paintlib/pldecodeallowance.h"
#include "paintlib/plexcept.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <vector>

// Everything kept between Open and decode. Its gif handle is closed by release, not by a
// destructor here, so resetting the pointer alone would leak it.
struct PLGIFDecoder::State
{
    GifFileType* gif = nullptr;
    PLDataSource* source = nullptr;
    int transparent = NO_TRANSPARENT_COLOR;
    // Always 256 entries, whatever the file's colour count, so that any byte-sized pixel value is
    // a valid index.
    PLPixel32 palette[256];
    // The first image's place on the logical screen.
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int background = 0;
};

namespace
{
// An LZW code of at most 12 bits stands for at most 4096 pixels, so no GIF fills more pixels than 4096
// per byte of its file (a little under 2731 in fact). A header that claims a larger screen or image
// describes a picture the file cannot hold: damaged, refused before the picture is allocated.
constexpr long long kMaxPixelsPerFileByte = 4096;

// giflib's read callback. It hands over at most what is left, so with 10 bytes left and 255 asked
// for it returns 10, and giflib takes the short count as a read error.
int onRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<PLDataSource*>(gif->UserData);
    const int n = std::clamp(source->GetBytesLeft(), 0, std::max(length, 0));
    if (n > 0)
        std::memcpy(out, source->ReadNBytes(n), n);
    return n;
}
} // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete State, which
// the header only declares.
PLGIFDecoder::PLGIFDecoder() = default;

PLGIFDecoder::~PLGIFDecoder()
{
    release();
}

void PLGIFDecoder::release()
{
    // The handle is null when DGifOpen failed, and the State is null before the first Open, so
    // both are tested and repeated calls do nothing.
    if (m_pState && m_pState->gif)
    {
        int error = 0;
        DGifCloseFile(m_pState->gif, &error);
    }
    m_pState.reset();
}

void PLGIFDecoder::Close()
{
    // giflib holds a pointer to the source, so its handle is closed before the base class destroys
    // a source it owns.
    release();
    PLPicDecoder::Close();
}

// Turns a giflib error code into an exception. The code comes by value because release destroys
// the handle it was read from; references to the State are dead afterwards.
void PLGIFDecoder::fail(int gifError)
{
    const char* reason = GifErrorString(gifError);
    std::string message = std::string("Bad GIF file: ") + (reason ? reason : "unknown error");
    release();
    throw PLTextException(PL_ERRBAD_DATA, message);
}

void PLGIFDecoder::Open(PLDataSource* source)
{
    release();
    if (!source)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source.");
    setSource(source);
    // Six bytes are the signature with its version, but only the first four are compared, which
    // admits both GIF87a and GIF89a.
    if (source->GetBytesLeft() < 6 || std::memcmp(source->GetBufferPtr(6), "GIF8", 4) != 0)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a GIF file.");

    m_pState = std::make_unique<State>();
    State& s = *m_pState;
    int error = 0;
    // The source becomes the handle's UserData, which onRead casts back to PLDataSource.
    s.gif = DGifOpen(source, &onRead, &error);
    if (!s.gif)
        fail(error);

    // Walk the records up to the first image, picking up its transparent colour on the way.
    for (;;)
    {
        GifRecordType type;
        if (DGifGetRecordType(s.gif, &type) == GIF_ERROR)
            fail(s.gif->Error);
        if (type == TERMINATE_RECORD_TYPE)
        {
            release();
            throw PLTextException(PL_ERRBAD_DATA, "GIF file holds no image.");
        }
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(s.gif, &code, &block) == GIF_ERROR)
                fail(s.gif->Error);
            // The first byte of a giflib block is its length and the data follows it, hence block
            // + 1 below. When several such extensions precede the image, the last one converted
            // sets the transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    s.transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks have to be read until giflib returns null, or the next
            // record type would be read from the middle of the extension.
            while (block)
                if (DGifGetExtensionNext(s.gif, &block) == GIF_ERROR)
                    fail(s.gif->Error);
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
        {
            if (DGifGetImageDesc(s.gif) == GIF_ERROR)
                fail(s.gif->Error);
            break;
        }
    }
    const GifImageDesc& desc = s.gif->Image;
    // The image's own colour map takes precedence over the screen's.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : s.gif->SColorMap;
    if (!map || !map->Colors)
    {
        release();
        throw PLTextException(PL_ERRBAD_DATA, "GIF image has no colours.");
    }
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        s.palette[i] = PLPixel32(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    s.left = desc.Left;
    s.top = desc.Top;
    s.width = desc.Width;
    s.height = desc.Height;
    s.interlaced = desc.Interlace;
    s.background = s.gif->SBackGroundColor;
    // Held as long long because 65535 x 65535 is 4294836225, more than an int can hold.
    long long screenWidth = s.gif->SWidth, screenHeight = s.gif->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0)
    {
        // Without a usable screen the image is the picture.
        screenWidth = s.width;
        screenHeight = s.height;
        s.left = s.top = 0;
    }
    // From here on the index is either 0 to 255 or NO_TRANSPARENT_COLOR, and its presence alone
    // picks the pixel format.
    const bool transparent = s.transparent >= 0 && s.transparent < 256;
    if (!transparent)
        s.transparent = NO_TRANSPARENT_COLOR;
    // A file of 100 bytes gives 409600: 640 x 640 passes and 641 x 640 is refused. Screen and
    // image are tested separately, since either can be the larger.
    const long long fillable = kMaxPixelsPerFileByte * source->GetFileSize();
    if (screenWidth * screenHeight > fillable || static_cast<long long>(s.width) * s.height > fillable)
    {
        release();
        throw PLTextException(PL_ERRBAD_DATA, "GIF picture is larger than its file can fill.");
    }
    try
    {
        // setHeader checks only the screen's size, so the image's is checked here.
        PLBmpBase::CheckSize(s.width, s.height);
        setFillablePixels(std::min(fillable, PLBmpBase::MaxPixels));
        setHeader(screenWidth, screenHeight, transparent ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::I8);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void PLGIFDecoder::decode(PLBmp& bmp)
{
    if (!m_pState)
        throw PLTextException(PL_ERRINTERNAL, "GIF decoder is not open.");
    State& s = *m_pState;
    const int w = GetWidth(), h = GetHeight();
    const bool alpha = GetPixelFormat().HasAlpha();
    PLHeldBytes held;
    // The row buffer is counted before the bitmap is created. It is as wide as the image, which
    // may exceed the screen.
    held.Take(static_cast<uint64_t>(s.width) * sizeof(GifPixelType));
    bmp.Create(w, h, GetPixelFormat());
    bmp.SetPalette(s.palette, 256);

    // Screen area the image does not cover: clear with transparency, else the background colour.
    const PLBYTE background = PLBYTE(std::clamp(s.background, 0, 255));
    for (int y = 0; y < h; ++y)
    {
        PLBYTE* out = bmp.GetLine(y);
        // Four zero bytes make a fully transparent pixel, so transparent pixels of the image can
        // later simply be skipped.
        if (alpha)
            std::fill(out, out + 4 * static_cast<size_t>(w), PLBYTE(0));
        else
            std::fill(out, out + w, background);
    }

    std::vector<GifPixelType> line(s.width);
    // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static const int passStart[] = {0, 4, 2, 1};
    static const int passStep[] = {8, 8, 4, 2};
    const int passes = s.interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int start = s.interlaced ? passStart[pass] : 0;
        const int step = s.interlaced ? passStep[pass] : 1;
        for (int row = start; row < s.height; row += step)
        {
            // Rows off the screen are read as well, because the compressed stream is sequential
            // and skipping one would shift all that follow.
            if (DGifGetLine(s.gif, line.data(), s.width) == GIF_ERROR)
                fail(s.gif->Error);
            const int y = s.top + row;
            if (y < 0 || y >= h)
                continue;
            PLBYTE* out = bmp.GetLine(y);
            for (int i = 0; i < s.width; ++i)
            {
                // Columns are clipped one by one: with left 5 and a screen 8 wide, only i = 0 to 2
                // are stored.
                const int x = s.left + i;
                if (x < 0 || x >= w)
                    continue;
                const int index = line[i];
                // I8 stores the index itself and leaves the colour to the bitmap's palette; the
                // other branch looks the colour up now.
                if (!alpha)
                    out[x] = PLBYTE(index);
                else if (index != s.transparent)
                {
                    const PLPixel32& c = s.palette[index];
                    PLBYTE* p = out + 4 * x;
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                    p[3] = 255;
                }
            }
        }
    }
}
