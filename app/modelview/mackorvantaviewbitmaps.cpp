// The model window's off-screen pictures: bitmaps rendered at any size through a bitmap view, the
// window's last presented frame, a JPEG file of it, badged thumbnails and tiled renders in an
// off-screen context of their own.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "foundation/cexception.h"
#include "foundation/ustring.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "view/renderbitmapview.h"

namespace
{

constexpr const char* kBitmapsSource = "macapp/mackorvantaviewbitmaps";
constexpr int kThumbnailSide = 128;

using platform::BitmapImageRep;

std::string SizeText(const char* format, int a, int b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A bitmap of 8-bit samples, row bytes chosen by the platform; null when the size is none the image
// library can hold, so nothing is allocated for a size it cannot.
std::unique_ptr<BitmapImageRep>
NewBitmap(int width, int height, bool bAlpha,
          BitmapImageRep::Contents contents = BitmapImageRep::Contents::Zeroed)
{
    if (width < 1 || height < 1)
        return nullptr;
    return BitmapImageRep::create(width, height, 8, bAlpha ? 4 : 3, bAlpha, false,
                                  BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0, contents);
}

// The application's small icon as 8-bit RGBA; null when it has none.
std::unique_ptr<BitmapImageRep> SmallAppIcon()
{
    const std::shared_ptr<platform::Image> image = platform::Image::named("SmallAppIcon");
    if (!image)
        return nullptr;
    std::ifstream in(image->path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<BitmapImageRep> icon = BitmapImageRep::fromData(bytes);
    return icon ? icon->redrawnAsRGBA() : nullptr;
}

} // namespace

bool CMacKorvantaView::RenderToBuffer(int width, int height, int bytesPerPixel, int rowBytes, void* memory,
                                      int kind)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
    {
        AfxAssertFailedLine(kBitmapsSource, __LINE__, "(bytesPerPixel == 3) || (bytesPerPixel == 4)");
        // Pixels of another size would be laid out as the caller does not expect.
        return false;
    }
    // The memory must hold every row the render writes.
    if (memory == nullptr || width < 1 || height < 1 || rowBytes / bytesPerPixel < width)
        return false;
    const bool bAlpha = bytesPerPixel == 4;
    const GLenum format = bAlpha ? GL_RGBA : GL_RGB;
    auto pBitmapView = std::make_unique<CRenderBitmapView>(this, IsAccelerated(), 24, bAlpha ? 8 : 0);
    // The picture draws its lines as this view would: a print widens this view's lines for its
    // resolution, and the bitmap view, a view of its own, must widen them the same.
    const int result = pBitmapView->RenderToBitmap(width, height, bytesPerPixel, rowBytes, kind, format,
                                                   GL_UNSIGNED_BYTE, 0, 72.0, memory, 0, GetLineWidthScale());
    pBitmapView.reset();
    // The bitmap view made and dropped its own context: the window's is current again.
    MakeCurrent();
    return result == 0;
}

std::unique_ptr<BitmapImageRep> CMacKorvantaView::CreateBitmapRep(int width, int height, int kind)
{
    const bool bAlpha = kind == 2;
    // The tiles' rows fill every byte, and a render that stops short gives no bitmap: it is not
    // cleared first.
    std::unique_ptr<BitmapImageRep> bitmap =
        NewBitmap(width, height, bAlpha, BitmapImageRep::Contents::WrittenInFull);
    if (!bitmap)
    {
        platform::logLine(SizeText("Cannot allocate bitmap of size %d x %d\n", width, height));
        return nullptr;
    }
    if (!RenderToBuffer(width, height, bAlpha ? 4 : 3, bitmap->bytesPerRow(), bitmap->bitmapData(), kind))
        return nullptr;
    if (bAlpha)
        bitmap->premultiplyAlpha();
    return bitmap;
}

std::unique_ptr<BitmapImageRep> CMacKorvantaView::GrabFrontBuffer()
{
    int viewport[4];
    GetViewDefinition()->GetViewport(viewport);
    const int width = viewport[2], height = viewport[3];
    std::unique_ptr<BitmapImageRep> bitmap = NewBitmap(width, height, false);
    if (!bitmap)
        return nullptr;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    bool bRead = false;
    if (m_pGLView != nullptr)
    {
        bRead = m_pGLView->readPixels(
            platform::Rect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)}, rgba.data(),
            true);
    }
    else if (MakeCurrent())
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        bRead = glGetError() == GL_NO_ERROR;
    }
    if (!bRead)
        return bitmap;
    // GL rows run bottom-up, the bitmap's top-down.
    for (int i = 0; i < height; ++i)
    {
        const unsigned char* source = rgba.data() + static_cast<size_t>(height - 1 - i) * width * 4;
        unsigned char* target = bitmap->bitmapData() + static_cast<size_t>(i) * bitmap->bytesPerRow();
        for (int x = 0; x < width; ++x)
            std::copy_n(source + static_cast<size_t>(x) * 4, 3, target + static_cast<size_t>(x) * 3);
    }
    return bitmap;
}

void CMacKorvantaView::RenderToImage(const unsigned short* path)
{
    const std::string file = ustring(reinterpret_cast<const char16_t*>(path)).utf8();
    std::unique_ptr<BitmapImageRep> bitmap = GrabFrontBuffer();
    std::vector<uint8_t> data;
    if (bitmap)
    {
        BitmapImageRep::Properties properties;
        properties.compressionFactor = 0.9f;
        try
        {
            data = bitmap->representationUsingType(BitmapImageRep::FileType::JPEG, properties);
        }
        catch (const platform::ImageException&)
        {
            data.clear();
        }
    }
    if (data.empty())
    {
        platform::logLine("Could not create data in RenderToImage\n");
        return;
    }
    // Through a temporary file renamed over the name: a failed write leaves the previous picture whole.
    if (!platform::FileManager::writeAtomically(file, std::string(data.begin(), data.end())))
        platform::logLine("WriteToFile failed for " + file + " in RenderToImage\n");
}

std::unique_ptr<BitmapImageRep> CMacKorvantaView::CreateThumbnail(int width, int height)
{
    // The view's proportions in points, as on a plain screen.
    int vw = 0, vh = 0;
    GetViewDefinition()->GetViewportSizeInPoints(GetPixelScale(), vw, vh);
    if (width == 0 || height == 0)
    {
        width = vw;
        height = vh;
    }
    else if (vw > 0 && vh > 0)
    {
        const double r = static_cast<double>(vw) / vh;
        const double box = static_cast<double>(width) / height;
        if (r > box)
            height = static_cast<int>(width / r + 0.5);
        else if (r < box)
            width = static_cast<int>(r * height + 0.5);
    }
    std::unique_ptr<BitmapImageRep> bitmap = CreateBitmapRep(width, height, 0);
    if (!bitmap)
        return nullptr;
    std::unique_ptr<BitmapImageRep> image = NewBitmap(kThumbnailSide, kThumbnailSide, true);
    if (!image)
        return nullptr;
    // Where the picture goes, from the bottom left as the image is drawn.
    double x = 0.0, y = 0.0;
    if (height > width)
        x = (kThumbnailSide - width) * 0.5;
    else if (height < width)
        y = (kThumbnailSide - height) * 0.5;
    const std::unique_ptr<BitmapImageRep> picture = bitmap->redrawnAsRGBA();
    if (!picture)
        return nullptr;
    image->copyFrom(*picture, static_cast<int>(x), static_cast<int>(kThumbnailSide - y - height));
    // The badge sits in the bottom-right corner.
    if (const std::unique_ptr<BitmapImageRep> icon = SmallAppIcon())
        image->compositeFrom(*icon, 80, kThumbnailSide - icon->pixelsHigh());
    return image;
}

std::unique_ptr<BitmapImageRep> CMacKorvantaView::GetBitmapRepWithSize(int width, int height, int option)
{
    // The result is checked before any context is made for it. The tiles' rows fill every byte of it,
    // and a render that stops short gives no bitmap: it is not cleared first.
    std::unique_ptr<BitmapImageRep> bitmap =
        NewBitmap(width, height, false, BitmapImageRep::Contents::WrittenInFull);
    if (!bitmap)
    {
        platform::logLine(SizeText("Cannot allocate bitmap of size %d x %d\n", width, height));
        return nullptr;
    }
    // A bitmap view draws in an off-screen context of its own, one tile at a time (its drawable holds
    // one tile, never the whole image); it lets the window context's textures and lists go first and
    // leaves display lists to the context that made them.
    auto pBitmapView = std::make_unique<CRenderBitmapView>(this, IsAccelerated(), 24, 0);
    if (pBitmapView->GetGLContext() == nullptr)
    {
        pBitmapView.reset();
        platform::logLine("Cannot create OpenGL context\n");
        MakeCurrent();
        return GrabFrontBuffer();
    }
    pBitmapView->SetUseDisplayLists(false);
    const int result = pBitmapView->RenderToBitmap(width, height, 3, bitmap->bytesPerRow(), option, GL_RGB,
                                                   GL_UNSIGNED_BYTE, 0, 72.0, bitmap->bitmapData(), 0, 1.0);
    pBitmapView.reset();
    MakeCurrent();
    if (result != 0)
        return nullptr;
    return bitmap;
}
