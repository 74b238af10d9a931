// IPickHelper: what entities are tested against when the model is walked for picking instead of
// drawing. The walk pushes placements, section planes and filters exactly as drawing does (the
// drawing-base half, forwarded to the helper's view); each entity tests its own points, segments,
// lines and bounds against the pick volume and reports itself when hit. Point picks go by a small
// square around a pixel, window and crossing picks by a rectangle.
//
// Tests answer 0 not hit, 1 hit, 2 not hit because an active section plane cuts the geometry away:
// callers test bit 0 for a hit and bit 1 for geometry cut away.
#pragma once

#include "geometry/ray3d.h"
#include "viewapi/idrawingbase.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
class CLine3d;
} // namespace tavrel::geometry

class CDrawingElement;
class CEntity;
class CFace;
class ISketchView;

// Pick methods.
enum
{
    kPickPoint = 1,     // the aperture square around a point; results sorted by depth
    kPickWindow = 2,    // a rectangle that must hold the whole element
    kPickCrossing = 3,  // a rectangle the element need only touch
    kPickSelectAll = 4, // everything that no active section plane cuts away
};

class IPickHelper : public IDrawingBase
{
public:
    ~IPickHelper() override = default;

    virtual int GetPickMethod() = 0;
    virtual bool IsRectanglePick() = 0;
    // Through the pick point, in world and in the current local coordinates.
    virtual const tavrel::geometry::CRay3d& GetWorldPickRay() = 0;
    virtual const tavrel::geometry::CRay3d& GetLocalPickRay() = 0;

    virtual int TestPoint(const tavrel::geometry::CPoint3d& point) = 0;
    virtual int TestBoundingBox(const tavrel::geometry::CBoundingBox3d& box) = 0;
    virtual int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) = 0;
    // Ends at -1e30 or 1e30 are unbounded.
    virtual int TestLine(const tavrel::geometry::CLine3d& line) = 0;
    virtual bool IsElementVisible(CDrawingElement* pElement) = 0;
    virtual ISketchView* GetView() = 0;

    // The instances, groups and images the walk has entered, so that records hold their path.
    virtual void PushPickedElement(CDrawingElement* pElement) = 0;
    virtual void PopPickedElement() = 0;
    // False: instances test only the corners of their definition's bounds.
    virtual bool PicksInstanceContents() = 0;
    // Kept for its place; nothing asks it. Pick helpers answer true, the extents finder false.
    virtual bool ReservedQuery() = 0;
    // Edges the view does not draw are tested too.
    virtual bool GetPickSoftEdges() = 0;
    virtual void SetPickSoftEdges(bool bPick) = 0;
    // Records a hit element; bUsePart gives the record the part set by SetRecordPart.
    virtual void AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart) = 0;
    virtual void SetRecordPart(int part) = 0;
    // The part of an element that its own pick test hit (the face itself, or one of its vertices or
    // edges), for the walk that records the element.
    virtual void AddPickedEntity(CEntity* pEntity) = 0;
    // The face most recently hit by a face's own point test.
    virtual CFace* GetHitFace() = 0;
    virtual void SetHitFace(CFace* pFace) = 0;
    // Distance from the point to plane i of the pick volume; the length tolerance without one.
    virtual double GetVolumePlaneDistance(const tavrel::geometry::CPoint3d& point, int i) = 0;
    // The near-plane points under the rectangle's corners, in local coordinates.
    virtual void GetLocalVolumeCorners(tavrel::geometry::CPoint3d corners[4]) = 0;
};
