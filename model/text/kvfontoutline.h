// Text as geometry: the glyphs of a string in a font become 2D contours (moves, lines, cubic curves,
// closes) that a drawer turns into GL line strips or tessellated filled triangles at z = 0 in the
// current coordinate system. The outline text caches own one outline each and replay its drawing.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "geometry/boundingbox.h"
#include "geometry/point2d.h"

namespace platform
{
struct Font;
}

class CKvFontOutline
{
public:
    using CPoint2d = tavrel::geometry::CPoint2d;

    // Element types.
    enum
    {
        kMoveTo = 0,
        kLineTo = 1,
        kCurveTo = 2,
        kClosePath = 3
    };

    class IDrawer
    {
    public:
        virtual void MoveTo(const CPoint2d& point) = 0;
        virtual void LineTo(const CPoint2d& point) = 0;
        virtual void ClosePath(const CPoint2d& start) = 0;
        virtual ~IDrawer() = default;
    };

    CKvFontOutline() = default;
    CKvFontOutline(const CKvFontOutline&) = delete;
    CKvFontOutline& operator=(const CKvFontOutline&) = delete;
    virtual ~CKvFontOutline() = default;

    // The outline of the platform's fonts; the caller owns it.
    static CKvFontOutline* Create();

    // Both append to the elements there are: owners clear an outline before building it again. A face
    // the platform does not have builds nothing and succeeds.
    virtual bool Build(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points) = 0;
    // As Build at a large size, scaled so that the font's ascender is height units high.
    virtual bool BuildForHeight(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic,
                                double height) = 0;

    void MoveTo(const CPoint2d& point);
    void LineTo(const CPoint2d& point);
    void CurveTo(const CPoint2d& control1, const CPoint2d& control2, const CPoint2d& end);
    // Without an open contour nothing is added.
    void ClosePath();
    void Clear();

    int GetElementCount() const;
    // The type; with points, the element's first point (a close: its contour's start) and a curve's
    // next two. Indices out of range read as a close.
    int GetElement(int index, CPoint2d* points) const;
    // Minimum 1e30 and maximum -1e30 on both axes without points.
    tavrel::geometry::CBoundingBox2d GetBounds() const;
    void Scale(double factor);
    // Curves flattened to the tolerance; a null drawer does nothing.
    void Draw(IDrawer* drawer, double tolerance) const;

protected:
    // Appends the platform path of the text in the font; a null font builds nothing.
    bool BuildFromFont(const platform::Font* font, LPCTSTR text, int align);

    std::vector<CPoint2d> points_;
    std::vector<int> indices_;
    std::vector<int> types_;
    int contourStart_ = -1;
};

// Fills the outline from fontconfig's faces through FreeType.
class CKvFontOutlineMac : public CKvFontOutline
{
public:
    bool Build(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic, int points) override;
    bool BuildForHeight(LPCTSTR text, int align, LPCTSTR fontFace, bool bold, bool italic,
                        double height) override;
};
