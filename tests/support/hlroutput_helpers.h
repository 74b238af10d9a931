// A hidden-line output that counts what a run gives it: lines (edges and section lines), edges alone
// and fills, the edges themselves when asked; texts are passed over. For the programs that need the
// run and its result, not a drawing.
#pragma once

#include <utility>
#include <vector>

#include "geometry/point3d.h"
#include "hlr/hlr.h"

class CountingHlrOutput : public IHlrOutput
{
public:
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CVector3d = tavrel::geometry::CVector3d;

    void DrawEdge(tavrel::utils::CColor, bool, const CPoint3d& from, const CPoint3d& to) override
    {
        ++lines;
        ++edges;
        if (pKept != nullptr)
            pKept->emplace_back(from, to);
    }
    void DrawSectionLine(tavrel::utils::CColor, const CPoint3d&, const CPoint3d&) override { ++lines; }
    void FillFace(tavrel::utils::CColor, CFace*) override { ++fills; }
    void DrawTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, bool, bool,
                      const CString&, const CString&, const tavrel::utils::CColor*) override
    {
    }
    void DrawFontTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, CKvFont*,
                          const CString&, const tavrel::utils::CColor*) override
    {
    }
    void DrawTextImage(const CPoint3d&, void*, double, double, const tavrel::utils::CColor*) override {}

    long lines = 0;
    long edges = 0;
    long fills = 0;
    // The edges themselves, when kept.
    std::vector<std::pair<CPoint3d, CPoint3d>>* pKept = nullptr;
};
