/*
 * Recognises image files by their leading bytes, not their extension, and provides the shared
 * standard cursors. Image::named() finds a path in the application bundle and passes it to
 * fromFile(), which records path, format and, for PNG and GIF, the size, without decoding pixels.
 */
#include "platform/cursor.h"

#include <cstring>
#include <fstream>

#include "platform/bundle.h"

namespace platform {

namespace {

// The casts come before the shifts because a byte of 0x80 or more moved up 24 bits would not fit a
// signed int.
unsigned be32(const unsigned char* p) { return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]; }

// PNG sizes run to 2^31 - 1: a larger one tells no size.
int pngSize(const unsigned char* p)
{
    const unsigned size = be32(p);
    return size <= 0x7FFFFFFFu ? int(size) : 0;
}

} // namespace

// Does not own the cursor, so one made by a caller must outlive its time as current.
Cursor* Cursor::s_current = nullptr;

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    unsigned char head[32] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A short file is no error here; each test below first checks that enough bytes arrived.
    std::streamsize n = in.gcount();
    auto image = std::make_shared<Image>();
    image->m_path = path;
    // The size follows the 8 byte signature and the first chunk's length and type, at offsets 16
    // and 20, hence 24 bytes.
    if (n >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
        image->m_format = "PNG";
        image->m_width = pngSize(head + 16);
        image->m_height = pngSize(head + 20);
    } else if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        image->m_format = "JPEG";
    } else if (n >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        image->m_format = "GIF";
        // GIF stores the low byte first: 0x40, 0x01 is 0x140, a width of 320.
        image->m_width = head[6] | (head[7] << 8);
        image->m_height = head[8] | (head[9] << 8);
    } else if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) {
        image->m_format = "TIFF";
    } else if (n >= 2 && head[0] == 'B' && head[1] == 'M') {
        image->m_format = "BMP";
    } else {
        return nullptr;
    }
    return image;
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    const Bundle& bundle = Bundle::main();
    std::filesystem::path p = bundle.pathForResource(name);
    // The name as given goes first; extensions are tried in this order until a path is found.
    for (const char* ext : {"png", "tiff", "tif", "jpg", "gif"}) {
        if (!p.empty())
            break;
        p = bundle.pathForResource(name, ext);
    }
    return p.empty() ? nullptr : fromFile(p);
}

Cursor::Cursor(std::shared_ptr<Image> image, double hotX, double hotY)
    : m_kind(Kind::Image), m_image(std::move(image)), m_hotX(hotX), m_hotY(hotY)
{
}

Cursor* Cursor::arrowCursor()
{
    // One object for the whole program, not to be deleted; a flag set on it is seen by all its
    // users.
    static Cursor c(Kind::Arrow);
    return &c;
}

Cursor* Cursor::closedHandCursor()
{
    static Cursor c(Kind::ClosedHand);
    return &c;
}

Cursor* Cursor::pointingHandCursor()
{
    static Cursor c(Kind::PointingHand);
    return &c;
}

Cursor* Cursor::openHandCursor()
{
    static Cursor c(Kind::OpenHand);
    return &c;
}

} // namespace platform
