// Export sinks for the tests of the drawing elements' export: one that takes faces only and keeps every
// other entry's default, and one that notes, in order, everything it is handed and answers as told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "model/text/dimension.h"
#include "model/text/text.h"
#include "viewapi/igeometryexportsink.h"

namespace kvtest
{

// The base of the recording sink as well, so what it answers about faces and materials holds there
// too.
class FacesOnlyExportSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return false; }
    // Drops the mesh without touching the caller's vectors.
    void AddFaceMesh(std::vector<tavrel::geometry::CPoint3d>&, int, std::vector<short>&,
                     tavrel::utils::CColor*, CLayer*) override
    {
    }
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    tavrel::utils::CColor GetColorOverride() override { return tavrel::utils::CColor(); }
};

// A test sets the public switches, hands the sink to an export and then reads the entries.
// AddFaceMesh is inherited, so a mesh leaves no entry.
class RecordingExportSink : public FacesOnlyExportSink
{
public:
    struct Entry
    {
        std::string kind;
        // The text or dimension itself; null for geometry.
        CDrawingElement* pElement = nullptr;
        // Empty for arcs and construction lines, whose geometry is not kept, and for texts and
        // dimensions.
        std::vector<tavrel::geometry::CPoint3d> points;
        // A default colour where the caller passed null, so an entry does not tell the two apart.
        tavrel::utils::CColor colour;
        CLayer* pLayer = nullptr;
    };

    tavrel::utils::CColor GetColorOverride() override { return colourOverride; }
    tavrel::utils::CColor GetDefaultColor() override { return defaultColour; }
    // One switch answers for edges and construction geometry together, so a test cannot ask for
    // one without the other.
    bool WantsEdges() override { return bWantsEdges; }
    bool WantsConstructionGeometry() override { return bWantsEdges; }

    bool AddLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                 tavrel::utils::CColor* pColor, CLayer* pLayer) override
    {
        return Note({"line", nullptr, {p1, p2}, Colour(pColor), pLayer});
    }
    bool AddArc(CArcCurve*, tavrel::utils::CColor* pColor, CLayer* pLayer) override
    {
        return Note({"arc", nullptr, {}, Colour(pColor), pLayer});
    }
    bool AddPolyline(std::vector<tavrel::geometry::CPoint3d>& points, tavrel::utils::CColor* pColor,
                     CLayer* pLayer) override
    {
        // The entry takes its copy of the points here, before they may be overwritten below, so it
        // shows what was handed in. The local answer hides the member of the same name and holds
        // the same value.
        const bool bAnswer = Note({"polyline", nullptr, points, Colour(pColor), pLayer});
        // The vector is the caller's copy: a sink may use it up.
        if (bSpoilPoints)
            points.assign(points.size(), tavrel::geometry::CPoint3d(-7, -7, -7));
        return bAnswer;
    }
    bool AddConstructionLine(const tavrel::geometry::CLine3d&, tavrel::utils::CColor* pColor,
                             CLayer* pLayer) override
    {
        return Note({"construction line", nullptr, {}, Colour(pColor), pLayer});
    }
    bool AddConstructionPoint(const tavrel::geometry::CPoint3d& p, tavrel::utils::CColor* pColor,
                              CLayer* pLayer) override
    {
        return Note({"construction point", nullptr, {p}, Colour(pColor), pLayer});
    }
    // The element's pointer is kept, not a copy: it must outlive the test's look at the entry, and
    // later changes to it show there.
    bool AddText(CText* pText) override { return Note({"text", pText, {}, {}, nullptr}); }
    bool AddDimension(CDimension* pDimension) override
    {
        return Note({"dimension", pDimension, {}, {}, nullptr});
    }

    bool bWantsEdges = true;
    // Returned by each Add call that makes an entry; false plays a sink that refuses.
    bool bAnswer = true;
    // Overwrites the caller's polyline points after noting them, which shows up a caller that goes
    // on using its vector after the call.
    bool bSpoilPoints = false;
    tavrel::utils::CColor colourOverride;
    tavrel::utils::CColor defaultColour;
    std::vector<Entry> entries;

private:
    static tavrel::utils::CColor Colour(const tavrel::utils::CColor* pColor)
    {
        return pColor != nullptr ? *pColor : tavrel::utils::CColor();
    }
    // Records before answering, so a refused item is in the list too.
    bool Note(Entry entry)
    {
        entries.push_back(std::move(entry));
        return bAnswer;
    }
};

} // namespace kvtest
