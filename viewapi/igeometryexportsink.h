// IGeometryExportSink: what exporters hand the drawing elements when they walk the model for export
// (IExportSink to the exporter plug-ins that implement it). Elements ask whether the sink wants their
// kind and deliver their geometry in model terms; the sink keeps track of the component
// transformations itself.
#pragma once

#include <vector>

#include "foundation/color.h"
#include "geometry/point3d.h"

class CArcCurve;
class CDimension;
class CLayer;
class CMaterial;
class CText;

namespace tavrel::geometry
{
class CLine3d;
}

class IGeometryExportSink
{
public:
    virtual ~IGeometryExportSink() = default;

    // ---- faces
    // False makes faces skip themselves; the walk goes on.
    virtual bool WantsFaces() = 0;
    // One face as a polyface mesh: 1-based point indices, each triangle as 3 and its three corners;
    // a negative index marks the edge that starts at that corner as interior. The vectors are the
    // caller's temporary copies.
    virtual void AddFaceMesh(std::vector<tavrel::geometry::CPoint3d>& points, int faceCount,
                             std::vector<short>& indices, tavrel::utils::CColor* pColor, CLayer* pLayer) = 0;
    // The material of the enclosing component, for elements without one of their own; null for none.
    virtual CMaterial* GetInheritedMaterial() = 0;
    // Replaces an element's own colour when not the empty colour.
    virtual tavrel::utils::CColor GetColorOverride() = 0;
    // The colour of elements whose material gives none; the empty colour when the sink has none.
    virtual tavrel::utils::CColor GetDefaultColor() { return tavrel::utils::CColor(); }

    // ---- edges, curves and polylines
    // False makes edges and polylines skip themselves; the walk goes on. Sinks that take only
    // faces need not know the rest.
    virtual bool WantsEdges() { return false; }
    // Each output answers whether the export goes on.
    virtual bool AddLine(const tavrel::geometry::CPoint3d&, const tavrel::geometry::CPoint3d&,
                         tavrel::utils::CColor*, CLayer*)
    {
        return true;
    }
    virtual bool AddArc(CArcCurve*, tavrel::utils::CColor*, CLayer*) { return true; }
    // The points in order along the polyline.
    virtual bool AddPolyline(std::vector<tavrel::geometry::CPoint3d>&, tavrel::utils::CColor*, CLayer*)
    {
        return true;
    }

    // ---- construction geometry
    virtual bool WantsConstructionGeometry() { return false; }
    virtual bool AddConstructionLine(const tavrel::geometry::CLine3d&, tavrel::utils::CColor*, CLayer*)
    {
        return true;
    }
    virtual bool AddConstructionPoint(const tavrel::geometry::CPoint3d&, tavrel::utils::CColor*, CLayer*)
    {
        return true;
    }

    // ---- annotations
    // The entity itself: what a sink writes of a text or a dimension is the sink's business. Each
    // answers whether the export goes on.
    virtual bool AddText(CText*) { return true; }
    virtual bool AddDimension(CDimension*) { return true; }
};

// The exporter plug-ins' name for it.
using IExportSink = IGeometryExportSink;
