/*
 * Records the shadow sides that a walk over the model sends, then sorts them anew for each eye
 * without another walk. Begin clears everything and opens a run; transforms, edge planes and sides
 * are taken only while m_bRecording holds, and End turns the recording into the kept state or,
 * after a refusal, into a refused one. Planes and sides lie in flat arrays that the runs divide by
 * their first indices. Sort then gives the planes a sense and files their sides as up or down
 * ranges.
 */
#include "model/draw/keptshadowvolumes.h"

#include <cmath>

#include "geometry/tolerance.h"
#include "model/draw/shadowdrawcontext.h"

using namespace tavrel::geometry;

namespace
{

// Compares exactly, so even the smallest move of the light makes the key differ.
bool SameVector(const CUnitVector3d& a, const CUnitVector3d& b)
{
    return a.m_x == b.m_x && a.m_y == b.m_y && a.m_z == b.m_z;
}

} // namespace

bool CKeptShadowVolumes::Key::operator==(const Key& o) const
{
    return pModel == o.pModel && pActive == o.pActive && generation == o.generation &&
           selection == o.selection && cacheStamp == o.cacheStamp && SameVector(light, o.light) &&
           termination.m_a == o.termination.m_a && termination.m_b == o.termination.m_b &&
           termination.m_c == o.termination.m_c && termination.m_d == o.termination.m_d &&
           options == o.options;
}

void CKeptShadowVolumes::Clear()
{
    m_bRecording = false;
    m_bKept = false;
    m_bMade = false;
    m_runs.clear();
    m_transforms.clear();
    m_inverses.clear();
    m_lights.clear();
    m_planeOfEdge.clear();
    m_planes.clear();
    m_middles.clear();
    m_positions.clear();
    m_sidePlane.clear();
    m_sideUp.clear();
    m_planeSense.clear();
    m_up.clear();
    m_down.clear();
}

void CKeptShadowVolumes::Begin(const Key& key)
{
    Clear();
    m_key = key;
    m_bRecording = true;
    // The light at the bottom of the stack belongs to no transform, so m_lights holds one entry
    // more than m_transforms and StartRun can read its back.
    m_lights.push_back(key.light);
    StartRun();
}

void CKeptShadowVolumes::StartRun()
{
    // A run that took nothing gives way to the next.
    if (!m_runs.empty() && m_runs.back().firstPlane == static_cast<int>(m_planes.size()) &&
        m_runs.back().firstSide == static_cast<int>(m_sideUp.size()))
        m_runs.pop_back();
    Run run;
    // Copied, because the chain changes with the walk and End empties it.
    run.transforms = m_transforms;
    run.inverses = m_inverses;
    run.light = m_lights.back();
    run.firstPlane = static_cast<int>(m_planes.size());
    run.firstSide = static_cast<int>(m_sideUp.size());
    m_runs.push_back(std::move(run));
}

void CKeptShadowVolumes::PushTransform(const CTransformation& t, const CUnitVector3d& localLight)
{
    if (!m_bRecording)
        return;
    m_transforms.push_back(t);
    m_inverses.push_back(t.GetInverse());
    m_lights.push_back(localLight);
    StartRun();
}

void CKeptShadowVolumes::PopTransform()
{
    // An empty chain is left alone, which keeps the light of Begin on the stack.
    if (!m_bRecording || m_transforms.empty())
        return;
    m_transforms.pop_back();
    m_inverses.pop_back();
    m_lights.pop_back();
    StartRun();
}

void CKeptShadowVolumes::SetEdgePlane(const CEdge* pEdge, const CPlane& plane, const CPoint3d& middle)
{
    if (!m_bRecording)
        return;
    // Must come before the edge's sides. An edge set again gets a new index, while sides already
    // added keep the old one.
    m_planeOfEdge[pEdge] = static_cast<int>(m_planes.size());
    m_planes.push_back(plane);
    m_middles.push_back(middle);
}

void CKeptShadowVolumes::AddSide(const CEdge* pEdge, bool bCountsUp, const CShadowPolygon& side)
{
    if (!m_bRecording)
        return;
    const auto found = m_planeOfEdge.find(pEdge);
    // Quads only: a side of three corners would go to OpenGL as another primitive.
    if (found == m_planeOfEdge.end() || side.GetCount() != 4)
    {
        // One side that cannot be kept spoils the whole recording: a volume with a side left out
        // would count wrongly.
        Refuse();
        return;
    }
    // Single floats, as OpenGL keeps the corners sent to it one by one.
    for (int i = 0; i < 4; ++i)
    {
        const CPoint3d& p = side.GetPoint(side.m_bReverse ? 3 - i : i);
        m_positions.insert(m_positions.end(),
                           {static_cast<float>(p.m_x), static_cast<float>(p.m_y), static_cast<float>(p.m_z)});
    }
    // Side i owns corners 4 * i to 4 * i + 3, that is twelve floats from 12 * i.
    m_sidePlane.push_back(found->second);
    m_sideUp.push_back(bCountsUp);
}

void CKeptShadowVolumes::End()
{
    // Has to be read before m_bRecording is cleared below.
    m_bKept = m_bRecording;
    m_bMade = true;
    m_bRecording = false;
    m_planeOfEdge.clear();
    m_transforms.clear();
    m_inverses.clear();
    m_lights.clear();
    m_planeSense.assign(m_planes.size(), 0);
    m_up.assign(m_runs.size(), Ranges());
    m_down.assign(m_runs.size(), Ranges());
}

void CKeptShadowVolumes::Sort(const CRay3d& eyeRay, bool bPerspective)
{
    if (!m_bKept)
        return;
    const int planeCount = static_cast<int>(m_planes.size());
    const int sideCount = static_cast<int>(m_sideUp.size());
    for (size_t r = 0; r < m_runs.size(); ++r)
    {
        const Run& run = m_runs[r];
        // The eye carried into the run's coordinates as the walk carries it, one instance at a time.
        CRay3d eye = eyeRay;
        for (const CTransformation& inverse : run.inverses)
            eye.Transform(inverse);
        const CPoint3d& origin = eye.GetOrigin();
        const CUnitVector3d& direction = eye.GetDirection();
        const bool bParallel = !bPerspective && direction.IsParallelTo(run.light);
        // A run ends where the next begins; the last one ends with the array.
        const int endPlane = r + 1 < m_runs.size() ? m_runs[r + 1].firstPlane : planeCount;
        // As the walk orients each plane: the eye on its negative side; an eye in the plane leaves
        // the edge without sides.
        for (int i = run.firstPlane; i < endPlane; ++i)
        {
            const CPlane& plane = m_planes[i];
            signed char sense = 0;
            if (bPerspective)
            {
                const CVector3d toMiddle = m_middles[i] - origin;
                const double s = plane.SignedDistanceTo(origin);
                if (toMiddle.Length() >= g_lengthTolerance && std::fabs(s) >= g_lengthTolerance)
                    sense = s > 0.0 ? -1 : 1;
            }
            else if (!bParallel)
                sense = plane.GetNormal().Dot(CVector3d(direction)) < 0.0 ? -1 : 1;
            m_planeSense[i] = sense;
        }
        Ranges& up = m_up[r];
        Ranges& down = m_down[r];
        up.Clear();
        down.Clear();
        const int endSide = r + 1 < m_runs.size() ? m_runs[r + 1].firstSide : sideCount;
        for (int i = run.firstSide; i < endSide; ++i)
        {
            // Senses are stored for all planes, so a side may also use a plane of an earlier run,
            // worked out already.
            const signed char sense = m_planeSense[m_sidePlane[i]];
            if (sense == 0)
                continue;
            // A side that counts up stays up at sense 1 and goes down at -1; one that counts down
            // does the reverse.
            Ranges& ranges = (m_sideUp[i] == (sense > 0)) ? up : down;
            const int first = 4 * i;
            // Neighbouring sides merge into one range: sides 0, 1 and 3 give firsts 0 and 12 with
            // counts 8 and 4.
            if (!ranges.firsts.empty() && ranges.firsts.back() + ranges.counts.back() == first)
                ranges.counts.back() += 4;
            else
            {
                ranges.firsts.push_back(first);
                ranges.counts.push_back(4);
            }
        }
    }
}
