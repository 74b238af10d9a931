/*
 * Turns a text in a given face into a path of moves, lines, cubic curves and closes, and replays
 * it to a drawer with the curves flattened. The path lives in parallel arrays of element types and
 * first-point indices over one shared list of points. The Build methods look up the platform font
 * and append its path through MoveTo, LineTo, CurveTo and ClosePath; Draw reads it back through
 * GetElement. Building appends, so an outline that is used again needs Clear first.
 */
#include "model/text/kvfontoutline.h"

#include <cmath>
#include <string>

#include "foundation/cexception.h"
#include "geometry/bezier3d.h"
#include "geometry/point3d.h"
#include "geometry/tolerance.h"
#include "platform/text/fonts.h"
#include "platform/text/textpath.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace
{

// Points count as one when they agree within the length tolerance on each axis and in distance.
bool OutlinePointsEqual(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx, dy = ay - by;
    const double tol = tavrel::geometry::g_lengthTolerance;
    return std::fabs(dx) <= tol && std::fabs(dy) <= tol &&
           dx * dx + dy * dy <= tavrel::geometry::g_lengthToleranceSquared;
}

// Receives a flattened curve of a contour: a point on the contour's start or on the last point
// emitted adds nothing, so no zero-length segment is drawn and the start is left to the close.
class CBezier3dDraw : public tavrel::geometry::IBezier3dDraw
{
public:
    // The last point starts as the pen position before the curve, so a flattened point that
    // repeats the curve's own beginning is dropped too.
    CBezier3dDraw(CKvFontOutline::IDrawer* drawer, const CPoint2d& start, const CPoint2d& last)
        : m_drawer(drawer), m_start(start), m_last(last)
    {
    }
    void LineTo(const CPoint3d& point) override
    {
        if (!tavrel::geometry::IsZero(point.Z()))
            AfxAssertFailedLine(__FILE__, __LINE__, "IsZero(point.Z())");
        if (OutlinePointsEqual(point.X(), point.Y(), m_start.x, m_start.y) ||
            OutlinePointsEqual(point.X(), point.Y(), m_last.x, m_last.y))
            return;
        m_last = CPoint2d(point.X(), point.Y());
        m_drawer->LineTo(m_last);
    }

private:
    CKvFontOutline::IDrawer* m_drawer;
    CPoint2d m_start;
    CPoint2d m_last;
};

std::u16string OutlineUnits(LPCTSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::string OutlineFaceName(LPCTSTR face)
{
    return face != nullptr ? CString(face).ToUTF8() : std::string();
}

// The platform's font of the face, or null when the platform does not have the face.
std::shared_ptr<const platform::Font> OutlineFont(LPCTSTR face, bool bold, bool italic, double size)
{
    std::shared_ptr<const platform::Font> font =
        platform::FindFont(OutlineFaceName(face), bold, italic, size);
    // A font flagged isSystem is refused like a missing one; the build then adds no elements.
    if (font == nullptr || font->isSystem)
        return nullptr;
    return font;
}

} // namespace

// ---- CKvFontOutline

CKvFontOutline* CKvFontOutline::Create()
{
    return new CKvFontOutlineMac;
}

void CKvFontOutline::MoveTo(const CPoint2d& point)
{
    // Taken before the point is stored, so it is that point's own index, which ClosePath uses
    // again.
    contourStart_ = static_cast<int>(points_.size());
    points_.push_back(point);
    indices_.push_back(contourStart_);
    types_.push_back(kMoveTo);
}

void CKvFontOutline::LineTo(const CPoint2d& point)
{
    indices_.push_back(static_cast<int>(points_.size()));
    types_.push_back(kLineTo);
    points_.push_back(point);
}

void CKvFontOutline::CurveTo(const CPoint2d& control1, const CPoint2d& control2, const CPoint2d& end)
{
    // One index stands for three consecutive points; GetElement relies on the order control,
    // control, end.
    indices_.push_back(static_cast<int>(points_.size()));
    types_.push_back(kCurveTo);
    points_.push_back(control1);
    points_.push_back(control2);
    points_.push_back(end);
}

void CKvFontOutline::ClosePath()
{
    if (contourStart_ == -1)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    // A close stores no point of its own but refers to the contour's first. Move, line, curve and
    // close together hold five points, with the indices 0, 1, 2 and 0.
    indices_.push_back(contourStart_);
    types_.push_back(kClosePath);
}

void CKvFontOutline::Clear()
{
    points_.clear();
    indices_.clear();
    types_.clear();
    contourStart_ = -1;
}

int CKvFontOutline::GetElementCount() const
{
    KV_ASSERT(types_.size() == indices_.size());
    return static_cast<int>(types_.size());
}

// The caller's array needs room for three points, as a curve fills them all; other types fill one.
// Null asks for the type alone. An index out of range returns kClosePath and leaves the array
// untouched.
int CKvFontOutline::GetElement(int index, CPoint2d* points) const
{
    if (index < 0 || index >= static_cast<int>(types_.size()) || index >= static_cast<int>(indices_.size()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return kClosePath;
    }
    const int type = types_[static_cast<size_t>(index)];
    const int first = indices_[static_cast<size_t>(index)];
    const int owned = type == kCurveTo ? 3 : 1;
    // Checks that the element's whole run of points exists: a curve starting at 4 in a list of six
    // needs 4 + 3 = 7 points and is turned down.
    if (first < 0 || static_cast<size_t>(first) + static_cast<size_t>(owned) > points_.size())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        if (points != nullptr)
            points[0] = CPoint2d(0.0, 0.0);
        return kClosePath;
    }
    if (points != nullptr)
        for (int i = 0; i < owned; ++i)
            points[i] = points_[static_cast<size_t>(first + i)];
    return type;
}

tavrel::geometry::CBoundingBox2d CKvFontOutline::GetBounds() const
{
    tavrel::geometry::CBoundingBox2d box;
    box.SetEmpty();
    // Control points are included, so the box can be larger than the visible shape, but a cubic
    // curve does not leave the hull of its four points. An outline without points gives the empty
    // box.
    for (const CPoint2d& p : points_)
        box.Add(p);
    return box;
}

void CKvFontOutline::Scale(double factor)
{
    for (CPoint2d& p : points_)
    {
        p.x *= factor;
        p.y *= factor;
    }
}

void CKvFontOutline::Draw(IDrawer* drawer, double tolerance) const
{
    if (drawer == nullptr)
        return;
    // start is the point of the contour's last move, needed for the close; current is the pen
    // position, which an element does not store but a curve needs as its first point.
    CPoint2d current, start;
    const int count = GetElementCount();
    for (int i = 0; i < count; ++i)
    {
        CPoint2d points[3];
        switch (GetElement(i, points))
        {
        case kMoveTo:
            drawer->MoveTo(points[0]);
            start = current = points[0];
            break;
        case kLineTo:
            drawer->LineTo(points[0]);
            current = points[0];
            break;
        case kCurveTo:
        {
            const tavrel::geometry::CBezier3d curve(
                CPoint3d(current.x, current.y, 0.0), CPoint3d(points[0].x, points[0].y, 0.0),
                CPoint3d(points[1].x, points[1].y, 0.0), CPoint3d(points[2].x, points[2].y, 0.0));
            CBezier3dDraw flattener(drawer, start, current);
            curve.Draw(&flattener, tolerance);
            // Set from the stored end, not from the flattener, which may have dropped the final
            // point because it lies on the contour's start.
            current = points[2];
            break;
        }
        default:
            if (!OutlinePointsEqual(points[0].x, points[0].y, start.x, start.y))
                AfxAssertFailedLine(__FILE__, __LINE__, "points[0] == start_point");
            drawer->ClosePath(start);
            break;
        }
    }
}

bool CKvFontOutline::BuildFromFont(const platform::Font* font, LPCTSTR text, int align)
{
    // Without a font this still reports success and leaves the outline as it was, so the result
    // does not tell whether glyphs were added.
    if (font == nullptr)
        return true;
    const platform::BezierPath path = platform::KVTextPath::pathFromString(OutlineUnits(text), *font, align);
    // The last element is the pen position after the last glyph.
    for (int i = 0; i + 1 < path.elementCount(); ++i)
    {
        const platform::BezierPath::Element& element = path.elementAtIndex(i);
        const CPoint2d p0(element.points[0].x, element.points[0].y);
        switch (element.type)
        {
        case platform::BezierPath::MoveTo:
            MoveTo(p0);
            break;
        case platform::BezierPath::LineTo:
            LineTo(p0);
            break;
        case platform::BezierPath::CurveTo:
            CurveTo(p0, CPoint2d(element.points[1].x, element.points[1].y),
                    CPoint2d(element.points[2].x, element.points[2].y));
            break;
        case platform::BezierPath::ClosePath:
            ClosePath();
            break;
        }
    }
    return true;
}

// ---- CKvFontOutlineMac

bool CKvFontOutlineMac::Build(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points)
{
    // The local shared pointer keeps the font alive while BuildFromFont works with the raw one.
    const std::shared_ptr<const platform::Font> font = OutlineFont(fontFace, bold, italic, points);
    return BuildFromFont(font.get(), text, align);
}

bool CKvFontOutlineMac::BuildForHeight(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic,
                                       double height)
{
    // Built at the fixed size 2048 and then scaled so that the font's ascender becomes the height
    // asked for. With an ascender of 1536 and a height of 12 the factor is 0.0078125, which takes
    // a point at 1536 to 12.
    const std::shared_ptr<const platform::Font> font = OutlineFont(fontFace, bold, italic, 2048.0);
    const bool result = BuildFromFont(font.get(), text, align);
    const double ascender = font != nullptr ? platform::KVTextPath::ascender(*font) : 0.0;
    // Without a font or a positive ascender the factor is 1, which avoids a division by zero.
    // Scale reaches the points from earlier builds as well, so the outline should be empty
    // beforehand.
    Scale(ascender > 0.0 ? height / ascender : 1.0);
    return result;
}
