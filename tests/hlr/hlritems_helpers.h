// Builders of hidden-line items for tests: planar polygons given in print space go straight into a
// run's item pool, with their plane, box and loops, as the face collection would make them.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "hlr/hlr.h"

namespace kvtest
{
using Loop = std::vector<tavrel::geometry::CPoint3d>;

// Fills a prepared slot from the loops (outer first) and keeps it; answers its 0-based index.
int AddItem(CHlr& run, const std::vector<Loop>& loops);
// An axis-aligned rectangle at constant depth z.
int AddRect(CHlr& run, double x0, double y0, double x1, double y1, double z);
// The visible pieces a run emits, in emission order.
class PieceRecorder : public IHlrOutput
{
public:
    struct Piece
    {
        tavrel::geometry::CPoint3d from, to;
        bool bSection = false;
        bool bProfile = false;
    };
    std::vector<Piece> pieces;

    void DrawEdge(tavrel::utils::CColor, bool profile, const tavrel::geometry::CPoint3d& from,
                  const tavrel::geometry::CPoint3d& to) override
    {
        pieces.push_back({from, to, false, profile});
    }
    void DrawSectionLine(tavrel::utils::CColor, const tavrel::geometry::CPoint3d& from,
                         const tavrel::geometry::CPoint3d& to) override
    {
        pieces.push_back({from, to, true, false});
    }
    void FillFace(tavrel::utils::CColor, CFace*) override {}
    void DrawTextLine(const tavrel::geometry::CPoint3d&, const tavrel::geometry::CVector3d&,
                      const tavrel::geometry::CVector3d&, double, double, bool, bool, const CString&,
                      const CString&, const tavrel::utils::CColor*) override
    {
    }
    void DrawFontTextLine(const tavrel::geometry::CPoint3d&, const tavrel::geometry::CVector3d&,
                          const tavrel::geometry::CVector3d&, double, double, CKvFont*, const CString&,
                          const tavrel::utils::CColor*) override
    {
    }
    void DrawTextImage(const tavrel::geometry::CPoint3d&, void*, double, double,
                       const tavrel::utils::CColor*) override
    {
    }
    // Total projected length of the pieces.
    double Length() const;
};

// A run in wireframe-free mode over a huge page, parallel projection, ready for items.
void PreparePlainRun(CHlr& run, PieceRecorder& out);
// Hides one segment through the run's edge path with the capture marker, so that every visible
// piece reaches the recorder.
void Hide(CHlr& run, const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1);
} // namespace kvtest
