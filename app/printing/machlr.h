// CMacHlr: the drawing end of the vector print road. The hidden-line run hands it visible edges,
// section lines, filled faces and texts in print-plane coordinates; it maps them onto the page
// rectangle (the whole frustum fitted, its aspect kept, centred along the axis with room to spare)
// and draws them into the current drawing context as paths and text: regions gathered by colour and
// segments by colour and width, all drawn before the face or text that comes after them. Segments of
// one kind that meet end to end are drawn as one line with bevelled corners.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hlr/hlr.h"

class CSketchView;
typedef struct _cairo cairo_t;

class CMacHlr : public IHlrOutput
{
public:
    // The page rectangle in points; the view whose frustum it shows (not owned); the width of
    // ordinary edges in points.
    CMacHlr(float x, float y, float width, float height, CSketchView* pView, double lineWidth);
    ~CMacHlr() override;

    // Profile edges take the profile width, the others the line width.
    void OutputEdge(tavrel::utils::CColor colour, bool profile, const tavrel::geometry::CPoint3d& from,
                    const tavrel::geometry::CPoint3d& to);
    // The run's own lines take the profile width.
    void OutputLine(tavrel::utils::CColor colour, const tavrel::geometry::CPoint3d& from,
                    const tavrel::geometry::CPoint3d& to);
    // Every loop a subpath of one path, filled once, over what was drawn before it.
    void OutputFace(tavrel::utils::CColor colour, CFace* face);
    // The text as text, its line height the length of the up vector on the page (within 5 %).
    void OutputText(const tavrel::geometry::CPoint3d& anchor, const tavrel::geometry::CVector3d& baseline,
                    const tavrel::geometry::CVector3d& up, double width, double height, bool bold,
                    bool italic, const CString& faceName, const CString& text,
                    const tavrel::utils::CColor* colour);

    // The run knows the four operations above by its own names.
    void DrawEdge(tavrel::utils::CColor colour, bool profile, const tavrel::geometry::CPoint3d& from,
                  const tavrel::geometry::CPoint3d& to) override
    {
        OutputEdge(colour, profile, from, to);
    }
    void DrawSectionLine(tavrel::utils::CColor colour, const tavrel::geometry::CPoint3d& from,
                         const tavrel::geometry::CPoint3d& to) override
    {
        OutputLine(colour, from, to);
    }
    void FillFace(tavrel::utils::CColor colour, CFace* face) override { OutputFace(colour, face); }
    void DrawTextLine(const tavrel::geometry::CPoint3d& anchor, const tavrel::geometry::CVector3d& baseline,
                      const tavrel::geometry::CVector3d& up, double width, double height, bool bold,
                      bool italic, const CString& faceName, const CString& text,
                      const tavrel::utils::CColor* colour) override
    {
        OutputText(anchor, baseline, up, width, height, bold, italic, faceName, text, colour);
    }
    // Gathered with the other regions of its colour into one path of many subpaths, filled once: the
    // regions never overlap, so only the antialiased seams between neighbours change (they vanish).
    // Neighbours that meet along an edge are one outline, the edge between them not written.
    void FillRegion(tavrel::utils::CColor colour, CFace* region) override;
    bool FillRegionLoop(tavrel::utils::CColor colour, const tavrel::geometry::CPoint2d* corners,
                        size_t count) override;
    // A page draws texts by their face names and no text images.
    void DrawFontTextLine(const tavrel::geometry::CPoint3d&, const tavrel::geometry::CVector3d&,
                          const tavrel::geometry::CVector3d&, double, double, CKvFont*, const CString&,
                          const tavrel::utils::CColor*) override
    {
    }
    void DrawTextImage(const tavrel::geometry::CPoint3d&, void*, double, double,
                       const tavrel::utils::CColor*) override
    {
    }

    // The page point of a print-plane point (z is not used).
    void Map(const tavrel::geometry::CPoint3d& point, double& x, double& y) const;
    double GetScale() const { return m_scale; }
    double GetXOffset() const { return m_xOffset; }
    double GetYOffset() const { return m_yOffset; }
    double GetLineWidth() const { return m_lineWidth; }
    double GetProfileWidth() const { return m_profileWidth; }

    // Draws what is gathered: the regions, one fill per colour, then the segments, one stroke per
    // colour and width, each kind in the order it first came. A PDF pays for every drawing operation
    // (cairo measures each one as it writes the page), so a page of many edges draws only a handful,
    // and for every point it writes, so segments meeting end to end are one subpath (a closed one
    // where they come round to their start) with each shared corner written once.
    // Called before a face or a text, by the page when the run is over, and by the destructor.
    void Flush();

private:
    // Segments of one colour and width: x0 y0 x1 y1 each, in page points.
    struct Strokes
    {
        uint32_t rgba;
        tavrel::utils::CColor colour;
        double width;
        std::vector<double> coordinates;
    };
    // Regions of one colour: their loops' points, x y each, and how many points each loop has.
    struct Fills
    {
        uint32_t rgba;
        tavrel::utils::CColor colour;
        std::vector<double> coordinates;
        std::vector<uint32_t> loopSizes;
    };

    // The fills of the colour, where regions are gathered now (none without a page to draw on).
    Fills* FillsFor(tavrel::utils::CColor colour);

    // Where the segments' ends meet; kept from one flush to the next, its room allocated once.
    struct Chains;

    void StrokeSegment(tavrel::utils::CColor colour, double width, const tavrel::geometry::CPoint3d& from,
                       const tavrel::geometry::CPoint3d& to);
    // The segments as the lines they form, one path of their subpaths, stroked once.
    void StrokeChained(cairo_t* cr, const Strokes& strokes);
    // The context being drawn into, what is gathered for another one dropped: that page is over.
    cairo_t* GatheringContext();
    // The face's loops, mapped, added to the fills.
    void GatherLoops(CFace* face, Fills& fills) const;
    // One path of the loops, filled: where loops meet along an edge, going opposite ways, the edge
    // is left out and they are one outline; a point on the straight line between its neighbours
    // changes no outline and is left out too.
    static void DrawFills(cairo_t* cr, const Fills& fills);
    // The loops with every edge that has one going back along it left out (both go), the rest joined
    // into loops again, into joined; false, joined untouched, when no edge has one.
    static bool JoinShared(const Fills& fills, Fills& joined);

    float m_x;
    float m_y;
    float m_width;
    float m_height;
    CSketchView* m_pView;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    double m_scale = 1.0;
    double m_lineWidth;
    double m_profileWidth;
    cairo_t* m_pContext = nullptr;
    std::vector<Fills> m_fills;
    std::vector<Strokes> m_strokes;
    // The kind the last segment went to: runs of one kind are the rule.
    size_t m_lastStrokes = 0;
    std::unique_ptr<Chains> m_pChains;
};
