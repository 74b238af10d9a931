// The drawers of a text outline that emit GL in the current coordinate system at z = 0.
#pragma once

#include <GL/glu.h>

#include <array>
#include <deque>

#include "model/text/kvfontoutline.h"

// Each contour one closed GL line strip.
class CKvFontOutlineDrawerGLLines : public CKvFontOutline::IDrawer
{
public:
    void MoveTo(const CKvFontOutline::CPoint2d& point) override;
    void LineTo(const CKvFontOutline::CPoint2d& point) override;
    void ClosePath(const CKvFontOutline::CPoint2d& start) override;
};

// Fills the regions of negative winding (a clockwise contour counts -1) with GLU's tessellator; the
// triangles are emitted when the drawer is destroyed.
class CKvFontOutlineDrawerTesselate : public CKvFontOutline::IDrawer
{
public:
    CKvFontOutlineDrawerTesselate() = default;
    CKvFontOutlineDrawerTesselate(const CKvFontOutlineDrawerTesselate&) = delete;
    CKvFontOutlineDrawerTesselate& operator=(const CKvFontOutlineDrawerTesselate&) = delete;
    ~CKvFontOutlineDrawerTesselate() override;

    // Must succeed before the drawer is used; false when no tessellator can be made.
    bool Begin(int elementCount);
    void MoveTo(const CKvFontOutline::CPoint2d& point) override;
    void LineTo(const CKvFontOutline::CPoint2d& point) override;
    void ClosePath(const CKvFontOutline::CPoint2d& start) override;

    // The tessellator's intersections: it keeps pointers to them until the polygon ends.
    double* AddCombinedVertex(const double coords[3]);

private:
    double* AddVertex(const CKvFontOutline::CPoint2d& point);

    GLUtesselator* m_pTess = nullptr;
    // Deques keep the addresses the tessellator holds.
    std::deque<std::array<double, 3>> m_vertices;
    std::deque<std::array<double, 3>> m_combined;
};
