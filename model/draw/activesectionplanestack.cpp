/*
 * Keeps a stack of section planes and answers what they leave visible of points, lines, loops and
 * polygons. Push and Pop add and remove levels and may tie a level to a GL clip plane; Transform
 * and PopTransform add and drop one copy of the plane on every level, so the two kinds of call
 * have to nest. The queries work on GetPlane of a level, hence on its innermost copy. Masks cover
 * the first six levels, while visibility and clipping walk the whole stack. m_bIgnoreSectionPlanes
 * makes the masks 0 and lets the visibility and clipping tests pass everything.
 */
#include "model/draw/activesectionplanestack.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/sectionplane.h"
#include "model/draw/faceclipper.h"
#include "model/topology/polyline3d.h"

using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::g_lengthTolerance;

namespace
{

bool s_bSoftwareSectionClipping = false;

} // namespace

bool IsSoftwareSectionClipping()
{
    return s_bSoftwareSectionClipping;
}

void SetSoftwareSectionClipping(bool bSoftware)
{
    s_bSoftwareSectionClipping = bSoftware;
}

CActiveSectionPlane::CActiveSectionPlane(CSectionPlane* pPlane) : m_pPlane(pPlane)
{
    m_planes.reserve(CActiveSectionPlaneStack::kMaxGLClipPlanes);
}

// The reference points into m_planes or at the section plane's own plane, so do not hold it across
// Transform or PopTransform, which can reallocate or shorten m_planes.
const CPlane& CActiveSectionPlane::GetPlane() const
{
    if (!m_planes.empty())
        return m_planes.back();
    return m_pPlane->GetPlane();
}

CActiveSectionPlaneStack::CActiveSectionPlaneStack()
    : m_bIgnoreSectionPlanes(false), m_bWasUsingSoftwareClipping(false)
{
    m_stack.reserve(kMaxGLClipPlanes);
}

int CActiveSectionPlaneStack::HardwareLevels() const
{
    return std::min(kMaxGLClipPlanes, GetDepth());
}

// Sets bit i when level i passes the test: if levels 0 and 2 of three pass, the result is 1 | 4 =
// 5. A level beyond the sixth gets no bit, so 0 does not prove that no plane matches.
template <typename Test> int CActiveSectionPlaneStack::MaskOf(Test test) const
{
    if (m_bIgnoreSectionPlanes)
        return 0;
    int mask = 0;
    for (int i = 0; i < HardwareLevels(); ++i)
        if (test(m_stack[static_cast<size_t>(i)].GetPlane()))
            mask |= 1 << i;
    return mask;
}

void CActiveSectionPlaneStack::Push(CSectionPlane* pPlane, bool bUseGLClip)
{
    if (pPlane == nullptr)
    {
        // A level needs a plane to test against; nothing would be cut by a null one.
        AfxAssertFailedLine(__FILE__, __LINE__, "pPlane");
        return;
    }
    // The depth is read before the level is added, so level i gets GL_CLIP_PLANE0 + i: the third
    // plane pushed gets GL_CLIP_PLANE0 + 2, and the seventh gets none.
    const int depth = GetDepth();
    if (depth < kMaxGLClipPlanes && bUseGLClip)
        pPlane->EnableGLClip(GL_CLIP_PLANE0 + depth);
    m_stack.emplace_back(pPlane);
}

void CActiveSectionPlaneStack::Pop(bool bUseGLClip)
{
    if (m_stack.empty())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    CActiveSectionPlane& last = m_stack.back();
    if (!last.IsEmpty())
        AfxAssertFailedLine(__FILE__, __LINE__, "m_stack[last].IsEmpty()");
    if (bUseGLClip && last.m_pPlane->GetGLClip() != 0)
        last.m_pPlane->DisableGLClip();
    m_stack.pop_back();
}

void CActiveSectionPlaneStack::Transform(const CTransformation& t)
{
    if (m_stack.empty())
        return;
    // Planes go into the entered frame, the opposite way to t: if t shifts by +5 along x, the
    // plane x = 5 becomes x = 0 there. Each copy starts from the previous one, so nested frames
    // accumulate.
    const CTransformation inverse = t.GetInverse();
    for (CActiveSectionPlane& level : m_stack)
        level.m_planes.push_back(inverse * level.GetPlane());
}

void CActiveSectionPlaneStack::PopTransform()
{
    for (CActiveSectionPlane& level : m_stack)
    {
        if (level.m_planes.empty())
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
        else
            level.m_planes.pop_back();
    }
}

void CActiveSectionPlaneStack::EnableClipPlanes(int mask)
{
    for (int i = 0; i < HardwareLevels(); ++i)
        if ((mask & (1 << i)) != 0 && !IsSoftwareSectionClipping())
            glEnable(static_cast<GLenum>(m_stack[static_cast<size_t>(i)].m_pPlane->GetGLClip()));
}

void CActiveSectionPlaneStack::DisableClipPlanes(int mask)
{
    for (int i = 0; i < HardwareLevels(); ++i)
        if ((mask & (1 << i)) != 0 && !IsSoftwareSectionClipping())
            glDisable(static_cast<GLenum>(m_stack[static_cast<size_t>(i)].m_pPlane->GetGLClip()));
}

int CActiveSectionPlaneStack::ContainsPlane(const CPlane& plane) const
{
    return MaskOf([&plane](const CPlane& level) { return level.IsEqual(plane, false, g_lengthTolerance); });
}

int CActiveSectionPlaneStack::GetPlanesContainingSegment(const CPoint3d& p1, const CPoint3d& p2) const
{
    return MaskOf(
        [&](const CPlane& level)
        { return level.DistanceTo(p1) < g_lengthTolerance && level.DistanceTo(p2) < g_lengthTolerance; });
}

int CActiveSectionPlaneStack::GetPlanesContainingPoint(const CPoint3d& point) const
{
    return MaskOf([&](const CPlane& level) { return level.DistanceTo(point) < g_lengthTolerance; });
}

int CActiveSectionPlaneStack::GetPlanesContainingRay(const CRay3d& ray) const
{
    return MaskOf(
        [&](const CPlane& level)
        {
            return level.DistanceTo(ray.m_origin) < g_lengthTolerance &&
                   std::fabs(ray.m_direction.Dot(level.GetNormal())) < g_lengthTolerance;
        });
}

bool CActiveSectionPlaneStack::IsPointVisible(const CPoint3d& point) const
{
    if (m_bIgnoreSectionPlanes)
        return true;
    // The side the normal points to is kept; a single plane with the point behind it is enough to
    // hide the point.
    for (const CActiveSectionPlane& level : m_stack)
        if (level.GetPlane().SignedDistanceTo(point) <= -g_lengthTolerance)
            return false;
    return true;
}

// The line is cut in place, so after false it may already carry the cuts of earlier levels.
bool CActiveSectionPlaneStack::ClipLine(CLine3d& line) const
{
    if (m_bIgnoreSectionPlanes || m_stack.empty())
        return true;
    for (const CActiveSectionPlane& level : m_stack)
        if (!line.ClipToPlane(level.GetPlane()))
            return false;
    if (line.IsDegenerate())
        AfxAssertFailedLine(__FILE__, __LINE__, "(n == 0) || !line.IsNull()");
    return true;
}

bool CActiveSectionPlaneStack::ClipSegment(CPoint3d& p1, CPoint3d& p2) const
{
    // This comes before the length test, so with planes ignored even two coinciding points return
    // true.
    if (m_bIgnoreSectionPlanes)
        return true;
    if (p1.Distance(p2) < g_lengthTolerance)
        return false;
    // No plane cuts: the ends stay as given, not rebuilt from a direction and a length.
    if (m_stack.empty())
        return true;
    // Working on a local line leaves p1 and p2 unchanged when nothing remains.
    CLine3d line(p1, p2);
    if (!ClipLine(line))
        return false;
    line.GetStartPoint(p1);
    line.GetEndPoint(p2);
    return true;
}

bool CActiveSectionPlaneStack::ClipPointLoop(std::vector<CPoint3d>& points) const
{
    if (m_bIgnoreSectionPlanes || m_stack.empty())
        return true;
    std::vector<CPoint3d> clipped = points;
    for (const CActiveSectionPlane& level : m_stack)
        if (!ClipPolygonToPlane(clipped, level.GetPlane()) || clipped.empty())
            return false;
    points.swap(clipped);
    return true;
}

bool CActiveSectionPlaneStack::ClipPolygon(CFaceClipper& polygon, bool* pCut) const
{
    // Preset for the early returns: true stays when no plane applies and also when the polygon is
    // cut away entirely.
    if (pCut != nullptr)
        *pCut = true;
    if (m_bIgnoreSectionPlanes || m_stack.empty())
        return true;
    bool bAnyCut = false;
    for (const CActiveSectionPlane& level : m_stack)
    {
        bool bCut = false;
        if (!polygon.ClipToPlane(level.GetPlane(), &bCut))
            return false;
        bAnyCut = bAnyCut || bCut;
    }
    if (pCut != nullptr)
        *pCut = bAnyCut;
    return true;
}
