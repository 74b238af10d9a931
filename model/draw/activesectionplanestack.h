// CActiveSectionPlaneStack: the section planes that clip what a view draws or picks, innermost last.
// The first six levels may each hold one GL user clip plane, so that everything GL draws is cut by
// it; the software tests and clippers consider every level. While the process-wide software switch
// is on, no GL clip plane is enabled or disabled and drawing code clips through the software tests.
// Each level keeps its plane re-expressed in every frame entered since it was pushed, so the tests
// work in the coordinates of the innermost frame of the drawing base.
#pragma once

#include <vector>

#include "geometry/plane.h"

namespace tavrel::geometry
{
class CLine3d;
class CRay3d;
class CTransformation;
} // namespace tavrel::geometry

class CFaceClipper;
class CSectionPlane;

class CActiveSectionPlane
{
public:
    explicit CActiveSectionPlane(CSectionPlane* pPlane);

    // The plane in the innermost frame: the last transformed copy, else the section plane's own.
    const tavrel::geometry::CPlane& GetPlane() const;
    CSectionPlane* GetSectionPlane() const { return m_pPlane; }
    bool IsEmpty() const { return m_planes.empty(); }

private:
    friend class CActiveSectionPlaneStack;

    CSectionPlane* m_pPlane;
    std::vector<tavrel::geometry::CPlane> m_planes;
};

class CActiveSectionPlaneStack
{
public:
    // GL has six user clip planes.
    static constexpr int kMaxGLClipPlanes = 6;

    CActiveSectionPlaneStack();

    void Push(CSectionPlane* pPlane, bool bUseGLClip);
    void Pop(bool bUseGLClip);
    // Entering a frame that t maps to the current one, and leaving it.
    void Transform(const tavrel::geometry::CTransformation& t);
    void PopTransform();

    // Bit i stands for level i (the first six only); -1 for all.
    void EnableClipPlanes(int mask);
    void DisableClipPlanes(int mask);
    int ContainsPlane(const tavrel::geometry::CPlane& plane) const;
    int GetPlanesContainingSegment(const tavrel::geometry::CPoint3d& p1,
                                   const tavrel::geometry::CPoint3d& p2) const;
    int GetPlanesContainingPoint(const tavrel::geometry::CPoint3d& point) const;
    int GetPlanesContainingRay(const tavrel::geometry::CRay3d& ray) const;

    // Software tests over every level; a point within the tolerance beyond a plane is kept.
    bool IsPointVisible(const tavrel::geometry::CPoint3d& point) const;
    bool ClipLine(tavrel::geometry::CLine3d& line) const;
    // False when the points coincide within the tolerance or nothing remains.
    bool ClipSegment(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2) const;
    // A closed loop; left untouched when a plane cuts all of it away.
    bool ClipPointLoop(std::vector<tavrel::geometry::CPoint3d>& points) const;
    // Cuts the polygon by every level in turn; false as soon as nothing is left. pCut: true when no
    // plane applies, else whether any plane cut a piece off.
    bool ClipPolygon(CFaceClipper& polygon, bool* pCut) const;

    bool IsIgnoringSectionPlanes() const { return m_bIgnoreSectionPlanes; }
    void SetIgnoreSectionPlanes(bool bIgnore) { m_bIgnoreSectionPlanes = bIgnore; }
    int GetDepth() const { return static_cast<int>(m_stack.size()); }
    bool IsEmpty() const { return m_stack.empty(); }
    const CActiveSectionPlane& GetLevel(int i) const { return m_stack[static_cast<size_t>(i)]; }

private:
    int HardwareLevels() const;
    template <typename Test> int MaskOf(Test test) const;

    bool m_bIgnoreSectionPlanes;
    std::vector<CActiveSectionPlane> m_stack;
    bool m_bWasUsingSoftwareClipping;
};

// The process-wide switch: while on, section planes cut in software only.
bool IsSoftwareSectionClipping();
void SetSoftwareSectionClipping(bool bSoftware);
