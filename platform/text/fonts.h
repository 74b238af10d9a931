// Fonts and text drawing of the platform: fontconfig finds a font for a family and style, cairo with
// FreeType measures a string and renders it into pixels. Screen resolution is 72 dots per inch, so one
// point is one pixel. Text is UTF-8; "\n" starts a new line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform
{

// A font found for a family, style and size.
struct Font
{
    std::string family; // the family the font file holds
    std::string file;   // the font file
    int faceIndex = 0;  // the face within that file
    bool bold = false;
    bool italic = false;
    double size = 0.0;             // pixels (points at 72 dpi)
    bool isSystem = false;         // the system font given in place of an unknown family
    std::shared_ptr<void> pattern; // the resolved fontconfig pattern the font is drawn from
};

// The font of the family in that style, never null. A Mac family that is not installed ("Lucida
// Grande", "Helvetica", "Monaco" and the like) gives fontconfig's sans-serif, serif or monospace face,
// silently; any other unknown family gives the system font of the size, with the log line "Could not
// find font named <family>" (silent for "Tahoma").
std::shared_ptr<const Font> FindFont(const std::string& family, bool bold, bool italic, double size);
// FindFont under the name the printed page's text output knows it by.
inline std::shared_ptr<const Font> FontForFamily(const std::string& family, bool bold, bool italic,
                                                 double size)
{
    return FindFont(family, bold, italic, size);
}
// The sans-serif face the system falls back to.
std::shared_ptr<const Font> systemFont(double size);
// The font file's path; empty without a font.
std::string FontFilePath(const Font* font);
// FontFilePath of FindFont, with "Arial" looked up as "Helvetica".
std::string FontFilePathForFace(const std::string& face, bool bold, bool italic, double size);

// Makes the fontconfig file the one fonts are looked up in (tests pin their fonts this way); false,
// leaving the configuration as it was, when the file cannot be loaded.
bool useFontConfigFile(const std::string& path);

struct TextSize
{
    int width = 0;
    int height = 0;
};

// Width (the widest line) and height (the lines' spacing times their count), each raised to a whole
// pixel; (0, 0) without a font or for a non-positive size.
TextSize MeasureString(const std::string& text, const std::string& face, bool bold, bool italic, double size);

// Draws the text centred in the box (coordinates of the context's user space) with the context's
// current source. A view's drawing context may be y-up (a view that is not flipped): the glyphs stand
// upright either way.
void drawCenteredString(cairo_t* cairo, const std::string& text, const Font& font, double x, double y,
                        double width, double height);
// The same, centred only vertically when not centred: the lines start at the box's left edge.
void drawStringInBox(cairo_t* cairo, const std::string& text, const Font& font, double x, double y,
                     double width, double height, bool centred);

// Told of every text drawn into a box above: the text, its width and the box's width, so that a test
// finds a label wider than its place. One observer at a time; an empty one ends the telling.
using TextBoxObserver = std::function<void(const std::string& text, double textWidth, double boxWidth)>;
void setTextBoxObserver(TextBoxObserver observer);

// The text's extent in the font at the font's size, unrounded: the widest line's advance and the
// lines' spacing times their count; (0, 0) for a non-positive size.
struct TextExtent
{
    double width = 0.0;
    double height = 0.0;
};
TextExtent measureText(const std::string& text, const Font& font);
// Draws the text with the context's current source so that the lower left corner of its box lies at
// (x, y) of the context's user space, the lines going down from the box's top; in a y-down space the
// point is the box's top left. Whether the space is y-up is read from the context's whole matrix, so
// text under a rotation stands as the rotation turns it.
void drawStringAtPoint(cairo_t* cairo, const std::string& text, const Font& font, double x, double y);

// Black text on white, as 32-bit pixels R, G, B, A in memory, rows top first.
struct TextBitmap
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int rowBytes = 0;
    double displayScale = 1.0; // the factor that brings the image back to the text's pixel size
    std::vector<uint8_t> pixels;
};

// Renders every line from the left edge. Text of 10 pixels or less is drawn at twice the size and
// halved, so small text keeps its shapes; an image that would pass 2048 pixels on a side is drawn
// scaled down to 2048 and carries the enlargement back as its display scale. False (with a log
// line) when nothing could be rendered; an empty text renders nothing and answers false.
bool RenderTextBitmap(const std::string& text, const std::string& face, bool bold, bool italic, int size,
                      TextBitmap& bitmap);

// The largest side of a text image.
constexpr int kMaxTextImageSide = 2048;

} // namespace platform
