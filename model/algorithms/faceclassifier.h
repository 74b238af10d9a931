// CFaceClassifier: where points, loops and coplanar faces lie relative to one planar face. The face's
// loops are projected once into a 2D frame of its plane; every later question is a polygon test on
// those points. The classifier does not watch the face: after the face changes, call Update.
#pragma once

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

class CFace;
class CLoop;

namespace tavrel::geometry
{
class CTransformation;
}

// Point statuses (distinct bits: on the boundary is status & 6).
enum
{
    FC_NO_FACE = 0,
    FC_PT_INSIDE = 1,
    FC_PT_ON_EDGE = 2,
    FC_PT_ON_VERTEX = 4,
    FC_PT_OUTSIDE = 8
};

// Loop relations.
enum
{
    FC_LOOP_INSIDE = 2,
    FC_LOOP_AROUND = 3,
    FC_LOOP_CROSSING = 4
};

// Face relations, read as this face against the other.
enum
{
    FC_FACE_CONTAINS = 1,
    FC_FACE_INSIDE = 2,
    FC_FACE_TOUCHING = 3,
    FC_FACE_OVERLAPPING = 4,
    FC_FACE_DISJOINT = 5
};

class CFaceClassifier
{
public:
    CFaceClassifier();
    explicit CFaceClassifier(CFace* pFace);
    ~CFaceClassifier();
    CFaceClassifier(const CFaceClassifier&) = delete;
    CFaceClassifier& operator=(const CFaceClassifier&) = delete;

    void SetFace(CFace* pFace);
    void Update();
    CFace* GetFace() const { return m_pFace; }

    // A point already in the frame; holes count unless outerOnly.
    int Classify(const tavrel::geometry::CPoint2d& p, bool outerOnly) const;
    int ClassifyProjected(const tavrel::geometry::CPoint3d& p) const;
    // Against the outer loop only.
    int ClassifyPoint(const tavrel::geometry::CPoint3d& p) const;
    const tavrel::geometry::CPoint2d* GetLoopPoints(CLoop* pLoop) const;
    int ClassifyLoop(CLoop* pLoop, const tavrel::geometry::CTransformation* pTransform) const;
    int ClassifyLoopOf(const CFaceClassifier& other, CLoop* pLoop, bool outerOnly) const;
    int ClassifyFace(const CFaceClassifier& other, bool outerOnly) const;
    int ClassifyFace(CFace* pOther) const;

    tavrel::geometry::CPoint2d Project(const tavrel::geometry::CPoint3d& p) const;
    int GetPointCount() const { return m_count; }

private:
    void ComputeFrame();
    void ProjectLoops();
    int OuterLoopCount() const;

    CFace* m_pFace;
    tavrel::geometry::CPoint2d* m_points;
    int m_count;
    int m_capacity;
    tavrel::geometry::CBoundingBox2d m_bounds;
    tavrel::geometry::CPoint3d m_origin;
    tavrel::geometry::CUnitVector3d m_xAxis;
    tavrel::geometry::CUnitVector3d m_yAxis;
};

// Every vertex of inner lies inside outer, both in one plane.
bool IsFaceInsideFace(CFace* pInner, CFace* pOuter);
