/*
 * Finds fonts through fontconfig and measures, draws and rasterises text with cairo. A request
 * goes from the family name to matchFace, which caches one FaceEntry per family and style;
 * makeFont wraps that entry with a size into a Font whose pattern field keeps it alive. Measuring
 * and drawing take the cairo face back out of that field, split the text into lines and lay them
 * out by the font's ascent and line height. One non-recursive mutex guards the cache, the observer
 * and the shared faces, so helpers that expect it held must not call the public functions that
 * take it.
 */
#include "platform/text/fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <strings.h>
#include <tuple>

#include "platform/base/log.h"

namespace platform
{

namespace
{

// One matched face, shared by every size it is asked for.
struct FaceEntry
{
    FcPattern* pattern = nullptr;
    cairo_font_face_t* face = nullptr;
    // The name asked for, in the font's own spelling, when the match carries it; otherwise the
    // match's first name.
    std::string family;
    std::string file;
    int index = 0;
    bool known = false; // the family asked for is the family matched

    ~FaceEntry()
    {
        if (face != nullptr)
            cairo_font_face_destroy(face);
        if (pattern != nullptr)
            FcPatternDestroy(pattern);
    }
};

std::mutex s_fontMutex;
TextBoxObserver s_textBoxObserver;
// Keyed by the family exactly as spelled, so "arial" and "Arial" are two entries. A failed match
// is kept too and is not tried again until useFontConfigFile empties the map.
std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<FaceEntry>> s_faces;

// The face fontconfig answers for the family; it always answers one, so a family of another name
// means the one asked for is not installed.
std::shared_ptr<FaceEntry> matchFace(const std::string& family, bool bold, bool italic)
{
    auto key = std::make_tuple(family, bold, italic);
    auto found = s_faces.find(key);
    if (found != s_faces.end())
        return found->second;

    auto entry = std::make_shared<FaceEntry>();
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // rules, such as aliases for sans-serif, the second fills in what the request leaves open.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    entry->pattern = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    if (entry->pattern != nullptr)
    {
        FcChar8* value = nullptr;
        // A font may list several family names, for example one per language. The strings belong
        // to the pattern, so they are copied and not freed.
        for (int i = 0; FcPatternGetString(entry->pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        {
            if (i == 0)
                entry->family = reinterpret_cast<const char*>(value);
            if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
            {
                entry->known = true;
                entry->family = reinterpret_cast<const char*>(value);
            }
        }
        if (FcPatternGetString(entry->pattern, FC_FILE, 0, &value) == FcResultMatch)
            entry->file = reinterpret_cast<const char*>(value);
        FcPatternGetInteger(entry->pattern, FC_INDEX, 0, &entry->index);
        entry->face = cairo_ft_font_face_create_for_pattern(entry->pattern);
        // cairo answers an error object rather than null, so the status has to be asked. Nulling
        // the face lets makeFont tell from the pointer alone that there is nothing to draw with.
        if (cairo_font_face_status(entry->face) != CAIRO_STATUS_SUCCESS)
        {
            cairo_font_face_destroy(entry->face);
            entry->face = nullptr;
        }
    }
    s_faces.emplace(key, entry);
    return entry;
}

// Answers null when the match or its face failed. bold and italic record what the caller passes,
// not what was matched, so a family without an italic face still gives a Font with italic set.
std::shared_ptr<const Font> makeFont(const std::shared_ptr<FaceEntry>& entry, bool bold, bool italic,
                                     double size, bool isSystem)
{
    if (entry->pattern == nullptr || entry->face == nullptr)
        return nullptr;
    auto font = std::make_shared<Font>();
    font->family = entry->family;
    font->file = entry->file;
    font->faceIndex = entry->index;
    font->bold = bold;
    font->italic = italic;
    font->size = size;
    font->isSystem = isSystem;
    font->pattern = entry;
    return font;
}

// The last resort of findFontLocked: the regular upright face whatever style was asked for, and
// the one path that sets isSystem.
std::shared_ptr<const Font> systemFontLocked(double size)
{
    return makeFont(matchFace("sans-serif", false, false), false, false, size, true);
}

// The families the program names that come with the Mac and rarely with Linux, and the fontconfig
// family each stands for when it is not installed.
const char* linuxFamilyFor(const std::string& family)
{
    static const std::pair<const char*, const char*> families[] = {
        {"Lucida Grande", "sans-serif"}, {"Lucida Sans", "sans-serif"},
        {"Helvetica", "sans-serif"},     {"Helvetica Neue", "sans-serif"},
        {"Geneva", "sans-serif"},        {"Arial", "sans-serif"},
        {"Verdana", "sans-serif"},       {"Trebuchet MS", "sans-serif"},
        {"Gill Sans", "sans-serif"},     {"Optima", "sans-serif"},
        {"Futura", "sans-serif"},        {"Times", "serif"},
        {"Times New Roman", "serif"},    {"Georgia", "serif"},
        {"Palatino", "serif"},           {"New York", "serif"},
        {"Courier", "monospace"},        {"Courier New", "monospace"},
        {"Monaco", "monospace"},         {"Menlo", "monospace"},
        {"Andale Mono", "monospace"},
    };
    for (const auto& [mac, substitute] : families)
    {
        if (strcasecmp(mac, family.c_str()) == 0)
            return substitute;
    }
    return nullptr;
}

// Tries the family itself, then its Linux substitute in the same style, then the system font. With
// Courier not installed, a bold request asks for monospace in bold, and the Font carries the
// matched family's name with isSystem false. Reaching the last step logs at every lookup, Tahoma
// apart, because the cache holds faces and not the outcome of this search.
std::shared_ptr<const Font> findFontLocked(const std::string& family, bool bold, bool italic, double size)
{
    std::shared_ptr<FaceEntry> entry = matchFace(family, bold, italic);
    if (entry->known && entry->face != nullptr)
        return makeFont(entry, bold, italic, size, false);
    // Matched once and kept with the faces, like any other.
    if (const char* substitute = linuxFamilyFor(family))
    {
        if (std::shared_ptr<const Font> font =
                makeFont(matchFace(substitute, bold, italic), bold, italic, size, false))
            return font;
    }
    if (family != "Tahoma")
        logLine("Could not find font named " + family + "\n");
    return systemFontLocked(size);
}

// Relies on makeFont having put a FaceEntry behind the void pointer; a Font filled in by hand,
// without a pattern, must not get here.
cairo_font_face_t* cairoFace(const Font& font)
{
    return static_cast<FaceEntry*>(font.pattern.get())->face;
}

// Gives at least one line: an empty text is one empty line, and "a\n" is "a" followed by an empty
// line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The text's extent in the font, unrounded: the widest advance and the lines' spacing.
void measureLines(cairo_t* cr, const std::vector<std::string>& lines, double& width, double& height,
                  double& ascent, double& lineHeight)
{
    // The face and size must already be set on the context. Empty lines count in the height: with
    // a line height of 14, "a\n\nb" is 42 high.
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    ascent = fontExtents.ascent;
    lineHeight = fontExtents.height;
    width = 0.0;
    for (const std::string& line : lines)
    {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, line.c_str(), &extents);
        // The advance includes trailing spaces, which the ink extents would leave out.
        width = std::max(width, extents.x_advance);
    }
    height = lineHeight * static_cast<double>(lines.size());
}

// A context on a scratch surface, for measuring.
struct ScratchContext
{
    // Declared before cr, because members are initialised in this order and cr is made from the
    // surface. One pixel is enough, as measuring draws nothing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~ScratchContext()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

void setFont(cairo_t* cr, const Font& font, double size)
{
    cairo_set_font_face(cr, cairoFace(font));
    cairo_set_font_size(cr, size);
}

TextSize measureLocked(const std::vector<std::string>& lines, const Font& font, double size)
{
    ScratchContext scratch;
    setFont(scratch.cr, font, size);
    double width = 0.0, height = 0.0, ascent = 0.0, lineHeight = 0.0;
    measureLines(scratch.cr, lines, width, height, ascent, lineHeight);
    TextSize result;
    result.width = static_cast<int>(std::ceil(width));
    result.height = static_cast<int>(std::ceil(height));
    return result;
}

// Premultiplied native-endian ARGB words to R, G, B, A bytes.
void copyPixels(cairo_surface_t* surface, TextBitmap& bitmap)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 32;
    bitmap.rowBytes = width * 4;
    bitmap.pixels.assign(static_cast<size_t>(bitmap.rowBytes) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
    {
        // The surface's stride may be wider than width * 4, so input rows are found by stride and
        // output rows by rowBytes, which has no padding.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        uint8_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.rowBytes);
        for (int x = 0; x < width; ++x)
        {
            const uint32_t word = row[x];
            const unsigned alpha = word >> 24;
            unsigned channel[3] = {(word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF};
            // Divides the alpha back out, rounding to nearest: alpha 128 with a stored 64 gives
            // (16320 + 64) / 128 = 128. A fully transparent pixel has no colour to recover and
            // would divide by zero.
            for (unsigned& value : channel)
                value = alpha == 0 ? 0 : std::min(255u, (value * 255 + alpha / 2) / alpha);
            out[4 * x] = static_cast<uint8_t>(channel[0]);
            out[4 * x + 1] = static_cast<uint8_t>(channel[1]);
            out[4 * x + 2] = static_cast<uint8_t>(channel[2]);
            out[4 * x + 3] = static_cast<uint8_t>(alpha);
        }
    }
}

} // namespace

std::shared_ptr<const Font> FindFont(const std::string& family, bool bold, bool italic, double size)
{
    std::lock_guard<std::mutex> lock(s_fontMutex);
    return findFontLocked(family, bold, italic, size);
}

std::shared_ptr<const Font> systemFont(double size)
{
    std::lock_guard<std::mutex> lock(s_fontMutex);
    return systemFontLocked(size);
}

std::string FontFilePath(const Font* font)
{
    return font != nullptr ? font->file : std::string();
}

std::string FontFilePathForFace(const std::string& face, bool bold, bool italic, double size)
{
    // Arial goes to Helvetica even where Arial is installed. The lock is left to FindFont; taking
    // it here as well would deadlock.
    std::shared_ptr<const Font> font = FindFont(face == "Arial" ? "Helvetica" : face, bold, italic, size);
    return FontFilePath(font.get());
}

bool useFontConfigFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_fontMutex);
    // fontconfig reads a relative name from its own folder, not from ours.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    static std::string s_current;
    // Naming the file in use again costs nothing, but changes made to its contents since are not
    // read.
    if (!error && absolute == s_current)
        return true;
    FcConfig* config = error ? nullptr : FcConfigCreate();
    if (config == nullptr)
        return false;
    // The file is loaded into a separate configuration that becomes current only after parsing and
    // scanning have succeeded; until then the cache and the current path stay as they are.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(absolute.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config))
    {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference now.
    FcConfigDestroy(config);
    // The cached matches came from the previous configuration. Fonts already handed out keep their
    // entries through their pattern field and go on drawing with the old face.
    s_faces.clear();
    s_current = absolute;
    return true;
}

TextSize MeasureString(const std::string& text, const std::string& face, bool bold, bool italic, double size)
{
    // The negated comparison refuses NaN as well as zero and negative sizes.
    if (!(size > 0.0) || text.empty())
        return {};
    std::lock_guard<std::mutex> lock(s_fontMutex);
    std::shared_ptr<const Font> font = findFontLocked(face, bold, italic, size);
    if (font == nullptr)
        return {};
    return measureLocked(splitLines(text), *font, size);
}

void drawCenteredString(cairo_t* cairo, const std::string& text, const Font& font, double x, double y,
                        double width, double height)
{
    drawStringInBox(cairo, text, font, x, y, width, height, true);
}

void setTextBoxObserver(TextBoxObserver observer)
{
    std::lock_guard<std::mutex> lock(s_fontMutex);
    s_textBoxObserver = std::move(observer);
}

void drawStringInBox(cairo_t* cairo, const std::string& text, const Font& font, double x, double y,
                     double width, double height, bool centred)
{
    if (cairo == nullptr || text.empty() || !(font.size > 0.0))
        return;
    TextBoxObserver observer;
    std::unique_lock<std::mutex> lock(s_fontMutex);
    const std::vector<std::string> lines = splitLines(text);
    cairo_save(cairo);
    setFont(cairo, font, font.size);
    double textWidth = 0.0, textHeight = 0.0, ascent = 0.0, lineHeight = 0.0;
    measureLines(cairo, lines, textWidth, textHeight, ascent, lineHeight);
    // Copied under the lock and called only after it is released, so an observer may itself call
    // measureText or setTextBoxObserver without a deadlock.
    observer = s_textBoxObserver;
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    // In a y-up space the block starts at the box's top and its lines go down, the glyphs turned back up.
    const bool yUp = matrix.yy < 0.0;
    // Text wider than the box is neither clipped nor shrunk; when centred it sticks out equally on
    // both sides.
    const double left = centred ? x + (width - textWidth) / 2.0 : x;
    // For a box at y 10 of height 40 and text 20 high, a y-down space gives 20 and a y-up space
    // 40; either way the block covers 20 to 40.
    const double top = yUp ? y + (height + textHeight) / 2.0 : y + (height - textHeight) / 2.0;
    // The origin moves to the block's top left before the flip, so the flip turns about that point
    // and one loop serves both orientations.
    cairo_translate(cairo, left, top);
    if (yUp)
        cairo_scale(cairo, 1.0, -1.0);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        cairo_move_to(cairo, 0.0, ascent + lineHeight * static_cast<double>(i));
        cairo_show_text(cairo, lines[i].c_str());
    }
    cairo_restore(cairo);
    lock.unlock();
    if (observer)
        observer(text, textWidth, width);
}

// An empty text is one empty line and answers width 0 with one line's height, where MeasureString
// answers (0, 0).
TextExtent measureText(const std::string& text, const Font& font)
{
    if (!(font.size > 0.0))
        return {};
    std::lock_guard<std::mutex> lock(s_fontMutex);
    ScratchContext scratch;
    setFont(scratch.cr, font, font.size);
    double width = 0.0, height = 0.0, ascent = 0.0, lineHeight = 0.0;
    measureLines(scratch.cr, splitLines(text), width, height, ascent, lineHeight);
    return {width, height};
}

void drawStringAtPoint(cairo_t* cairo, const std::string& text, const Font& font, double x, double y)
{
    if (cairo == nullptr || text.empty() || !(font.size > 0.0))
        return;
    std::lock_guard<std::mutex> lock(s_fontMutex);
    const std::vector<std::string> lines = splitLines(text);
    cairo_save(cairo);
    setFont(cairo, font, font.size);
    double textWidth = 0.0, textHeight = 0.0, ascent = 0.0, lineHeight = 0.0;
    measureLines(cairo, lines, textWidth, textHeight, ascent, lineHeight);
    // The sign of the determinant tells a mirrored space from a rotated one: a quarter turn has xx
    // and yy 0 but determinant 1, while a plain flip gives -1.
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    // Device space is y-down: a user space that keeps y up reverses the orientation.
    const bool yUp = matrix.xx * matrix.yy - matrix.xy * matrix.yx < 0.0;
    // In a y-up space the top lies one text height above the point: y 100 with two lines of 14
    // starts at 128 and runs down to 100.
    cairo_translate(cairo, x, yUp ? y + textHeight : y);
    if (yUp)
        cairo_scale(cairo, 1.0, -1.0);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        cairo_move_to(cairo, 0.0, ascent + lineHeight * static_cast<double>(i));
        cairo_show_text(cairo, lines[i].c_str());
    }
    cairo_restore(cairo);
}

// bitmap is written only after all drawing has succeeded, so a false answer leaves it untouched.
bool RenderTextBitmap(const std::string& text, const std::string& face, bool bold, bool italic, int size,
                      TextBitmap& bitmap)
{
    if (text.empty() || size <= 0)
        return false;
    double scale = 1.0;
    // From here on the lookup, the measuring and the side limit work at the doubled size: 9 is
    // drawn at 18.
    if (size <= 10)
    {
        size *= 2;
        scale = 0.5;
    }
    std::lock_guard<std::mutex> lock(s_fontMutex);
    std::shared_ptr<const Font> font = findFontLocked(face, bold, italic, size);
    if (font == nullptr)
        return false;
    const std::vector<std::string> lines = splitLines(text);
    TextSize measured = measureLocked(lines, *font, size);
    int width = measured.width;
    int height = measured.height;
    // An image past the limit gets the whole text drawn smaller; the display scale enlarges it again.
    double fit = 1.0;
    if (width > kMaxTextImageSide || height > kMaxTextImageSide)
    {
        // A text of 4096 by 100 gives fit 0.5, an image of 2048 by 50 and a display scale of 2.
        // The short side stays at least 1, since a very flat text would otherwise round to 0 and
        // make no image.
        fit = static_cast<double>(kMaxTextImageSide) / std::max(width, height);
        if (width >= height)
        {
            height = std::max(1, static_cast<int>(height * fit));
            width = kMaxTextImageSide;
        }
        else
        {
            width = std::max(1, static_cast<int>(width * fit));
            height = kMaxTextImageSide;
        }
    }
    // Text without any advance, such as "\n" alone, has width 0 and ends here.
    cairo_surface_t* surface =
        width > 0 && height > 0 ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height) : nullptr;
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        logLine("Could not create image to render text into\n");
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    cairo_scale(cr, fit, fit);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    setFont(cr, *font, size);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        cairo_move_to(cr, 0.0, extents.ascent + extents.height * static_cast<double>(i));
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_destroy(cr);

    if (scale < 1.0)
    {
        // Rounded up, so a width of 41 gives 21 columns; the source covers only half of the last
        // one, which blends with the white painted first.
        const int halfWidth = static_cast<int>(std::ceil(width * scale));
        const int halfHeight = static_cast<int>(std::ceil(height * scale));
        cairo_surface_t* half = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, halfWidth, halfHeight);
        if (cairo_surface_status(half) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(half);
            cairo_surface_destroy(surface);
            logLine("Could not create scaled image to render text into\n");
            return false;
        }
        cairo_t* halfCr = cairo_create(half);
        cairo_set_source_rgb(halfCr, 1.0, 1.0, 1.0);
        cairo_paint(halfCr);
        cairo_scale(halfCr, scale, scale);
        cairo_set_source_surface(halfCr, surface, 0.0, 0.0);
        // The filter belongs to the source pattern, so it can be set only once the surface has
        // become the current source.
        cairo_pattern_set_filter(cairo_get_source(halfCr), CAIRO_FILTER_BEST);
        cairo_paint(halfCr);
        cairo_destroy(halfCr);
        cairo_surface_destroy(surface);
        surface = half;
    }
    copyPixels(surface, bitmap);
    cairo_surface_destroy(surface);
    // Only the shrinking to the side limit is carried back. The halving is not, because it returns
    // the text to the size asked for.
    bitmap.displayScale = 1.0 / fit;
    return true;
}

} // namespace platform
