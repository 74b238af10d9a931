// The sides of the faces' shadow volumes of the single-pass stencil method, kept from one frame to the
// next while the model, the sun and the settings they were made under hold. The sides do not move with
// the eye; only which way each one counts does: the eye's side of the plane through its edge along the
// light. So a side keeps its count as seen from one side of that plane, and each frame turns it over
// where the eye stands on the other. The sides of instances stand in runs under the matrices the walk
// pushed for them, so that they reach OpenGL in the very coordinates the walk sent.
#pragma once

#include <unordered_map>
#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"

class CEdge;
class CShadowPolygon;

class CKeptShadowVolumes
{
public:
    // What the sides were made under; any difference makes them again.
    struct Key
    {
        const void* pModel = nullptr;
        const void* pActive = nullptr;
        unsigned long long generation = 0;
        unsigned long long selection = 0;
        unsigned cacheStamp = 0;
        tavrel::geometry::CUnitVector3d light;
        tavrel::geometry::CPlane termination;
        unsigned options = 0;
        bool operator==(const Key& o) const;
    };

    // Sides under one chain of instance matrices.
    struct Run
    {
        // The matrices as pushed, outermost first, and the inverses the eye is carried by in turn.
        std::vector<tavrel::geometry::CTransformation> transforms;
        std::vector<tavrel::geometry::CTransformation> inverses;
        tavrel::geometry::CUnitVector3d light;
        int firstPlane = 0;
        int firstSide = 0;
    };

    // ---- making them, along the shadow walk
    void Begin(const Key& key);
    // False once anything the kept sides cannot stand for was met: the walk draws every frame then.
    bool IsRecording() const { return m_bRecording; }
    void Refuse() { m_bRecording = false; }
    void PushTransform(const tavrel::geometry::CTransformation& t,
                       const tavrel::geometry::CUnitVector3d& localLight);
    void PopTransform();
    // The plane through the edge along the light, as it stands before the eye turns it.
    void SetEdgePlane(const CEdge* pEdge, const tavrel::geometry::CPlane& plane,
                      const tavrel::geometry::CPoint3d& middle);
    // A side of the edge's plane, with the count it takes when the plane is not turned.
    void AddSide(const CEdge* pEdge, bool bCountsUp, const CShadowPolygon& side);
    void End();

    bool IsKept() const { return m_bKept; }
    bool IsKeptFor(const Key& key) const { return m_bKept && m_key == key; }
    // Made under the key and refused: the walk draws them until the key changes.
    bool IsRefusedFor(const Key& key) const { return m_bMade && !m_bKept && m_key == key; }
    void Clear();

    // ---- each frame: the sides of every run sorted into those that count up and down, as ranges of
    // quads (four corners each) in GetPositions().
    struct Ranges
    {
        std::vector<int> firsts;
        std::vector<int> counts;
        void Clear()
        {
            firsts.clear();
            counts.clear();
        }
    };
    void Sort(const tavrel::geometry::CRay3d& eyeRay, bool bPerspective);
    const std::vector<Run>& GetRuns() const { return m_runs; }
    const Ranges& GetUp(size_t run) const { return m_up[run]; }
    const Ranges& GetDown(size_t run) const { return m_down[run]; }
    const std::vector<float>& GetPositions() const { return m_positions; }
    size_t CountSides() const { return m_sideUp.size(); }

private:
    void StartRun();

    Key m_key;
    bool m_bRecording = false;
    bool m_bKept = false;
    bool m_bMade = false;
    std::vector<Run> m_runs;
    // The chain the walk stands in while recording.
    std::vector<tavrel::geometry::CTransformation> m_transforms;
    std::vector<tavrel::geometry::CTransformation> m_inverses;
    std::vector<tavrel::geometry::CUnitVector3d> m_lights;
    // Where the walk's edges put their planes; looked up by the faces of the same component.
    std::unordered_map<const CEdge*, int> m_planeOfEdge;
    std::vector<tavrel::geometry::CPlane> m_planes;
    std::vector<tavrel::geometry::CPoint3d> m_middles;
    std::vector<float> m_positions;
    std::vector<int> m_sidePlane;
    std::vector<bool> m_sideUp;
    // Per plane, each frame: 0 skipped, 1 as kept, -1 turned over.
    std::vector<signed char> m_planeSense;
    std::vector<Ranges> m_up;
    std::vector<Ranges> m_down;
};
