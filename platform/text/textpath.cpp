/*
 * Turns UTF-16 text into a vector path in a y-up space, reading glyph outlines directly with
 * FreeType. pathFromString opens the font's file through a FaceScope, splits the text into lines,
 * builds a path per line with linePath and appends these to the result, shifted by their ink
 * bounds for the alignment. Beneath it, appendGlyph has FreeType feed the decompose callbacks,
 * which gather contours in font units that are then turned if needed, scaled and closed. The
 * FreeType library is shared and used only while a FaceScope holds its lock, so a thread must not
 * hold two at once.
 */
#include "platform/text/textpath.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform
{

namespace
{

using PathPoint = BezierPath::Point;

// ---- path bounds

void addToRange(double value, double& low, double& high)
{
    low = std::min(low, value);
    high = std::max(high, value);
}

// Extremes of one coordinate of a cubic: the ends and where the derivative vanishes inside (0, 1).
void addCubicRange(double p0, double p1, double p2, double p3, double& low, double& high)
{
    addToRange(p0, low, high);
    addToRange(p3, low, high);
    // a, b and c are the derivative divided by 3, as a*t*t + b*t + c. For the points 0, 1, 1, 0
    // they are 0, -2 and 1, so the linear case below finds t = 0.5 and the true top 0.75, although
    // the control points reach 1.
    const double a = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
    const double b = 2.0 * (p0 - 2.0 * p1 + p2);
    const double c = p1 - p0;
    const auto addAt = [&](double t)
    {
        if (t > 0.0 && t < 1.0)
        {
            const double u = 1.0 - t;
            addToRange(u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3, low,
                       high);
        }
    };
    // With a near 0 the quadratic formula would divide by it. If b vanishes too, the slope is
    // constant and the ends already bound the curve.
    if (std::fabs(a) < 1e-12)
    {
        if (std::fabs(b) > 1e-12)
            addAt(-c / b);
        return;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return;
    const double root = std::sqrt(discriminant);
    addAt((-b + root) / (2.0 * a));
    addAt((-b - root) / (2.0 * a));
}

// ---- FreeType

std::mutex s_freeTypeMutex;
// Made by the first FaceScope and kept from then on; after a failed start the next scope tries
// again.
FT_Library s_library = nullptr;

// A face of the font's file, opened and closed under the library's lock.
class FaceScope
{
public:
    explicit FaceScope(const Font& font) : m_lock(s_freeTypeMutex)
    {
        if (s_library == nullptr && FT_Init_FreeType(&s_library) != 0)
            s_library = nullptr;
        if (s_library != nullptr && !font.file.empty() &&
            FT_New_Face(s_library, font.file.c_str(), font.faceIndex, &m_face) != 0)
            m_face = nullptr;
        // Callers divide by units_per_EM, so a face that has none counts as not opened.
        if (m_face != nullptr && m_face->units_per_EM == 0)
        {
            FT_Done_Face(m_face);
            m_face = nullptr;
        }
    }
    ~FaceScope()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
    }
    FaceScope(const FaceScope&) = delete;
    FaceScope& operator=(const FaceScope&) = delete;

    FT_Face face() const { return m_face; }

private:
    // Taken before the constructor's body opens the face and, since members are destroyed after
    // the destructor's body, released only once the face is closed.
    std::lock_guard<std::mutex> m_lock;
    FT_Face m_face = nullptr;
};

// A glyph's contours in font units, every segment explicit (the closing one too) and cubic.
struct GlyphSegment
{
    PathPoint c1, c2, end;
    bool curve = false;
};
struct GlyphContour
{
    PathPoint start;
    std::vector<GlyphSegment> segments;
};
struct GlyphDecomposer
{
    std::vector<GlyphContour> contours;
    // Where the last segment ended. FreeType hands a conic callback only the control and end
    // points, so the start has to be remembered.
    PathPoint current;
};

PathPoint toPoint(const FT_Vector* v)
{
    return PathPoint{static_cast<double>(v->x), static_cast<double>(v->y)};
}

// The callbacks answer 0 to go on; any other value stops FT_Outline_Decompose, and appendGlyph
// then drops the outline. The others do so for a segment before the first move, when there is no
// contour to add it to.
int decomposeMove(const FT_Vector* to, void* user)
{
    auto* d = static_cast<GlyphDecomposer*>(user);
    d->current = toPoint(to);
    d->contours.push_back(GlyphContour{d->current, {}});
    return 0;
}

int decomposeLine(const FT_Vector* to, void* user)
{
    auto* d = static_cast<GlyphDecomposer*>(user);
    if (d->contours.empty())
        return 1;
    d->current = toPoint(to);
    d->contours.back().segments.push_back(GlyphSegment{{}, {}, d->current, false});
    return 0;
}

// A quadratic segment raised to the cubic that draws the same curve.
int decomposeConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<GlyphDecomposer*>(user);
    if (d->contours.empty())
        return 1;
    const PathPoint p0 = d->current, q = toPoint(control), p3 = toPoint(to);
    // Each cubic control point lies two thirds of the way from its end to the quadratic one: ends
    // 0 and 6 with control 3 give 2 and 4.
    const PathPoint c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
    const PathPoint c2{p3.x + 2.0 / 3.0 * (q.x - p3.x), p3.y + 2.0 / 3.0 * (q.y - p3.y)};
    d->current = p3;
    d->contours.back().segments.push_back(GlyphSegment{c1, c2, p3, true});
    return 0;
}

int decomposeCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<GlyphDecomposer*>(user);
    if (d->contours.empty())
        return 1;
    d->current = toPoint(to);
    d->contours.back().segments.push_back(
        GlyphSegment{toPoint(control1), toPoint(control2), d->current, true});
    return 0;
}

// The same closed contour run the other way round.
GlyphContour reversed(const GlyphContour& contour)
{
    // Works only because the last segment ends at the start point: A to B, C, A becomes A to C, B,
    // A. Each segment takes its predecessor's end as its own, and a curve's control points change
    // places.
    GlyphContour result{contour.start, {}};
    for (size_t i = contour.segments.size(); i-- > 0;)
    {
        const GlyphSegment& s = contour.segments[i];
        const PathPoint from = i == 0 ? contour.start : contour.segments[i - 1].end;
        result.segments.push_back(GlyphSegment{s.c2, s.c1, from, s.curve});
    }
    return result;
}

// Appends the glyph's contours, each closed, at the pen position; answers its advance (0 for a glyph
// that cannot be loaded).
double appendGlyph(FT_Face face, FT_UInt glyph, double scale, double penX, BezierPath& path)
{
    // Without scaling, outline and advance both come in font units, so one factor serves for both:
    // at size 12 with 2048 units per em, an advance of 1024 becomes 6.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 0.0;
    const double advance = static_cast<double>(face->glyph->advance.x) * scale;
    // The advance is still answered, here and after a failed decomposition, so the glyphs that
    // follow keep their places.
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return advance;
    FT_Outline& outline = face->glyph->outline;
    GlyphDecomposer decomposer;
    FT_Outline_Funcs funcs = {};
    funcs.move_to = decomposeMove;
    funcs.line_to = decomposeLine;
    funcs.conic_to = decomposeConic;
    funcs.cubic_to = decomposeCubic;
    if (FT_Outline_Decompose(&outline, &funcs, &decomposer) != 0)
        return advance;
    // PostScript outlines run counterclockwise around their ink: turn them to the TrueType way.
    const bool reverse = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT;
    const auto place = [&](PathPoint p) { return PathPoint{penX + p.x * scale, p.y * scale}; };
    for (const GlyphContour& original : decomposer.contours)
    {
        if (original.segments.empty())
            continue;
        const GlyphContour contour = reverse ? reversed(original) : original;
        path.moveTo(place(contour.start));
        for (const GlyphSegment& s : contour.segments)
        {
            if (s.curve)
                path.curveTo(place(s.c1), place(s.c2), place(s.end));
            else
                path.lineTo(place(s.end));
        }
        path.closePath();
    }
    return advance;
}

std::vector<std::u32string> splitIntoLines(const std::u16string& text)
{
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. An unpaired surrogate passes through as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c == U'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// One line from the origin: its glyphs, then a move to the pen position after the last one.
BezierPath linePath(FT_Face face, const std::u32string& line, double scale)
{
    BezierPath path;
    path.moveTo(PathPoint{0.0, 0.0});
    double pen = 0.0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    for (char32_t c : line)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        FT_Vector delta = {0, 0};
        // Kerning moves the pen before the glyph is placed. Glyph 0 stands for a character the
        // font lacks, so it takes no part in a pair.
        if (kerning && previous != 0 && glyph != 0 &&
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
            pen += static_cast<double>(delta.x) * scale;
        pen += appendGlyph(face, glyph, scale, pen, path);
        previous = glyph;
        path.moveTo(PathPoint{pen, 0.0});
    }
    return path;
}

} // namespace

// ---- BezierPath

void BezierPath::moveTo(PathPoint p)
{
    Element element;
    element.type = MoveTo;
    element.points[0] = p;
    // Consecutive moves collapse into the last one. linePath relies on this: its move after each
    // glyph vanishes when the next outline begins.
    if (!m_elements.empty() && m_elements.back().type == MoveTo)
        m_elements.back() = element;
    else
        m_elements.push_back(element);
    m_contourStart = p;
    m_bContourOpen = true;
}

void BezierPath::lineTo(PathPoint p)
{
    Element element;
    element.type = LineTo;
    element.points[0] = p;
    m_elements.push_back(element);
}

void BezierPath::curveTo(PathPoint c1, PathPoint c2, PathPoint end)
{
    Element element;
    element.type = CurveTo;
    element.points[0] = c1;
    element.points[1] = c2;
    element.points[2] = end;
    m_elements.push_back(element);
}

void BezierPath::closePath()
{
    if (!m_bContourOpen)
        return;
    // An open contour implies at least the element moveTo added. A final line that lands exactly
    // on the start is dropped, since ClosePath draws it: A, B, C, A, close keeps A, B, C, close. A
    // line straight after the move stays, or the contour would have no segment left.
    const Element& last = m_elements.back();
    if (last.type == LineTo && last.points[0].x == m_contourStart.x && last.points[0].y == m_contourStart.y &&
        m_elements.size() >= 2 && m_elements[m_elements.size() - 2].type != MoveTo)
        m_elements.pop_back();
    Element element;
    element.type = ClosePath;
    m_elements.push_back(element);
    m_bContourOpen = false;
}

void BezierPath::append(const BezierPath& other, double dx, double dy)
{
    // The other path must not be this one, because the loop walks its elements while this list
    // grows. Moves go through moveTo, so a line's trailing pen move gives way to the next line's
    // first one.
    for (Element element : other.m_elements)
    {
        for (Point& p : element.points)
            p = Point{p.x + dx, p.y + dy};
        if (element.type == MoveTo)
            moveTo(element.points[0]);
        else
        {
            // The other path's contours are complete as they are.
            m_elements.push_back(element);
            if (element.type == ClosePath)
                m_bContourOpen = false;
        }
    }
}

BezierPath::Rect BezierPath::bounds() const
{
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    PathPoint current, start;
    for (const Element& element : m_elements)
    {
        switch (element.type)
        {
        case MoveTo:
            current = start = element.points[0];
            break;
        case LineTo:
            addToRange(current.x, minX, maxX);
            addToRange(current.y, minY, maxY);
            current = element.points[0];
            addToRange(current.x, minX, maxX);
            addToRange(current.y, minY, maxY);
            break;
        case CurveTo:
            addCubicRange(current.x, element.points[0].x, element.points[1].x, element.points[2].x, minX,
                          maxX);
            addCubicRange(current.y, element.points[0].y, element.points[1].y, element.points[2].y, minY,
                          maxY);
            current = element.points[2];
            break;
        case ClosePath:
            current = start;
            break;
        }
    }
    // Moves alone add nothing to the ranges, so a path without segments, such as a line of spaces,
    // answers a default Rect rather than infinities.
    if (minX > maxX)
        return Rect{};
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

// ---- KVTextPath

BezierPath KVTextPath::pathFromString(const std::u16string& text, const Font& font, int alignment)
{
    FaceScope scope(font);
    BezierPath result;
    FT_Face face = scope.face();
    if (face == nullptr)
        return result;
    const double scale = font.size / face->units_per_EM;

    std::vector<BezierPath> lines;
    std::vector<BezierPath::Rect> bounds;
    double widest = -HUGE_VAL;
    for (const std::u32string& line : splitIntoLines(text))
    {
        lines.push_back(linePath(face, line, scale));
        bounds.push_back(lines.back().bounds());
        widest = std::max(widest, bounds.back().width - bounds.back().x);
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const BezierPath::Rect& b = bounds[i];
        // By default the ink, not the pen origin, starts at 0. With widest 60 and ink from 1 to
        // 41, alignment 2 shifts by 19 and puts the right edge at 60; alignment 1 shifts by half
        // of that, 9.5.
        double px = -b.x;
        if (alignment == 2)
            px = widest - (b.x + b.width);
        else if (alignment == 1)
            px = (widest - (b.x + b.width)) * 0.5;
        // Lines are one font size apart whatever the face's own line height, with the first
        // baseline at 0: at size 12 the third lies at -24.
        const double py = -static_cast<double>(i) * font.size;
        result.append(lines[i], px, py);
    }
    return result;
}

// Scales the face's ascender from font units: 1536 of 2048 units at size 12 is 9. Answers 0 when
// the face cannot be opened.
double KVTextPath::ascender(const Font& font)
{
    FaceScope scope(font);
    FT_Face face = scope.face();
    if (face == nullptr)
        return 0.0;
    return static_cast<double>(face->ascender) * font.size / face->units_per_EM;
}

} // namespace platform
