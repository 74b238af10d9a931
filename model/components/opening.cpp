/*
 * Gathers the outlines of the holes in a face by walking each instance the face drives, then the
 * instances nested in its definition, multiplying transforms on the way down. Each perimeter face
 * met becomes a loop holding the relationship, the accumulated transform and a flip flag that
 * settles its winding. The loops collect in an enumeration owned by the caller, and answer
 * containment tests, areas and tessellation contours from there. They keep plain pointers to the
 * relationship and the model's loop, so an enumeration must not outlive either.
 */
#include "model/components/opening.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/polygon2d.h"
#include "model/algorithms/perimeterfinder.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/relationship.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/glu/tessellator.h"

using namespace tavrel::geometry;

namespace
{

bool CutsOpenings(CComponentInstance* pInstance, ISketchView* pView)
{
    if (pInstance == nullptr)
        return false;
    // With a view the view decides; without one the instance's own visibility does.
    if (pView != nullptr ? !IsInstanceVisibleInView(pInstance, pView) : !pInstance->IsVisible(nullptr))
        return false;
    CComponentDefinition* pDefinition = pInstance->GetDefinition();
    return pDefinition != nullptr && pDefinition->GetBehavior() != nullptr &&
           pDefinition->GetBehavior()->GetCutOpening();
}

// The definitions being walked: a crafted file may nest a definition inside itself.
void AddOpeningLoopsGuarded(CEnumOpeningLoopFace* pEnum, ISketchView* pView, CRelationship* pRelationship,
                            CComponentInstance* pInstance, const CTransformation& parent,
                            const CUnitVector3d& faceNormal, std::vector<CComponentDefinition*>& path)
{
    if (!CutsOpenings(pInstance, pView))
        return;
    CComponentDefinition* pDefinition = pInstance->GetDefinition();
    // The path holds just the definitions on the current branch, so a definition placed twice side
    // by side is walked both times, while one nested in itself stops here.
    if (std::find(path.begin(), path.end(), pDefinition) != path.end())
        return;
    // A point goes through the instance's own transform first and then through the parent's, so T
    // leads from this definition straight to the coordinates of the face's component.
    const CTransformation T = parent * pInstance->GetTransform();
    CPerimeterFinder* pFinder = pDefinition->GetPerimeterFinder();
    if (pFinder == nullptr)
        return;
    const bool bMirrored = T.IsMirrored();
    for (int i = 0; i < pFinder->CountFaces(); ++i)
    {
        CFace* pFace = pFinder->GetFace(i);
        if (pFace == nullptr)
            continue;
        CPlane plane = pFace->GetPlane();
        T.Transform(plane);
        const CUnitVector3d loopNormal = plane.GetNormal();
        if (!faceNormal.IsParallelTo(loopNormal))
            AfxAssertFailedLine(__FILE__, __LINE__, "faceNormal.IsParallelTo(loopNormal)");
        // The dot product is positive when both normals point the same way. A hole must wind
        // against its face: with both normals at (0,0,1) it is 1 and the loop is flipped, with a
        // loop normal of (0,0,-1) it is -1 and the loop stays as it is.
        bool bFlip = faceNormal.m_x * loopNormal.m_x + faceNormal.m_y * loopNormal.m_y +
                         faceNormal.m_z * loopNormal.m_z >
                     0.0;
        // A mirroring transform reverses the winding of the corners, so the answer turns round.
        if (bMirrored)
            bFlip = !bFlip;
        pEnum->Add(COpeningLoop(pRelationship, T, bFlip, pFace->GetOuterLoop()));
    }
    path.push_back(pDefinition);
    // Nested instances keep the outermost relationship, so their loops still find the host face
    // through it, but GetDefinition and GetTransform then answer for the glued instance, not the
    // nested one. Each is tested by CutsOpenings again, so a hidden one ends its branch.
    for (int i = 0; i < pFinder->CountInstances(); ++i)
        AddOpeningLoopsGuarded(pEnum, pView, pRelationship, pFinder->GetInstance(i), T, faceNormal, path);
    path.pop_back();
}

} // namespace

// ---- COpening

bool COpening::InitFromRelationship(CRelationship* pRelationship, ISketchView* pView, COpening* pOpening)
{
    if (pRelationship == nullptr || pOpening == nullptr)
        return false;
    // The face is the driving side of a gluing relationship and the instance the driven side.
    if (dynamic_cast<CFace*>(pRelationship->GetDriving()) == nullptr)
        return false;
    if (!CutsOpenings(dynamic_cast<CComponentInstance*>(pRelationship->GetDriven()), pView))
        return false;
    pOpening->m_pRelationship = pRelationship;
    return true;
}

CComponentDefinition* COpening::GetDefinition() const
{
    if (m_pRelationship == nullptr)
        return nullptr;
    auto* pInstance = dynamic_cast<CComponentInstance*>(m_pRelationship->GetDriven());
    return pInstance != nullptr ? pInstance->GetDefinition() : nullptr;
}

CTransformation COpening::GetTransform() const
{
    // Unbound, or with something other than an instance driven, the answer is the identity.
    if (m_pRelationship == nullptr)
        return CTransformation();
    auto* pInstance = dynamic_cast<CComponentInstance*>(m_pRelationship->GetDriven());
    return pInstance != nullptr ? pInstance->GetTransform() : CTransformation();
}

CPerimeterFinder* COpening::GetPerimeterFinder() const
{
    CComponentDefinition* pDefinition = GetDefinition();
    return pDefinition != nullptr ? pDefinition->GetPerimeterFinder() : nullptr;
}

CFace* COpening::GetHostFace() const
{
    return m_pRelationship != nullptr ? dynamic_cast<CFace*>(m_pRelationship->GetDriving()) : nullptr;
}

bool COpening::IsInsidePolygon(const CPolygon2d& polygon)
{
    if (m_pRelationship == nullptr)
        return true;
    // No view is passed, so the instances' own visibility counts. A relationship that yields no
    // loops passes the test, since nothing lies outside.
    std::unique_ptr<CEnumOpeningLoopFace> loops(EnumOpeningLoops(m_pRelationship, nullptr));
    COpeningLoop* pLoop = nullptr;
    while (loops->Next(pLoop))
    {
        if (!pLoop->IsInsidePolygon(polygon))
            return false;
    }
    return true;
}

// ---- COpeningLoop

COpeningLoop::COpeningLoop(CRelationship* pRelationship, const CTransformation& transform, bool bFlip,
                           CLoop* pLoop)
    : m_transform(transform), m_bFlip(bFlip), m_pLoop(pLoop)
{
    m_pRelationship = pRelationship;
}

COpeningLoop::~COpeningLoop()
{
    delete[] m_pVertexData;
}

// The vertex buffer stays null in the copy. The enumeration's vector copies loops when it is
// filled or grows, and a shared buffer would be deleted twice.
COpeningLoop::COpeningLoop(const COpeningLoop& other)
    : COpening(other), m_transform(other.m_transform), m_bFlip(other.m_bFlip), m_pLoop(other.m_pLoop)
{
}

COpeningLoop& COpeningLoop::operator=(const COpeningLoop& other)
{
    if (this != &other)
    {
        COpening::operator=(other);
        m_transform = other.m_transform;
        m_bFlip = other.m_bFlip;
        m_pLoop = other.m_pLoop;
        // The buffer was sized for the old loop and AddContour allocates only when it is null.
        // Kept from a loop of 4 edges it holds 24 doubles, while one of 6 edges may need 36.
        delete[] m_pVertexData;
        m_pVertexData = nullptr;
    }
    return *this;
}

bool COpeningLoop::IsInsidePolygon(const CPolygon2d& polygon)
{
    CFace* pFace = GetHostFace();
    if (pFace == nullptr || m_pLoop == nullptr)
        return false;
    CPolygon2d outline;
    // The outline is placed by the loop's full transform and flattened onto the host face's plane,
    // so the polygon must be given in that same plane.
    m_pLoop->ProjectToPolygon(pFace->GetPlane(), outline, &m_transform);
    return polygon.Contains(outline, false);
}

// The caller provides 3 doubles per edge, or 6 with normals: 12 or 24 for a loop of 4 edges. The
// count of edges bounds the writing.
void COpeningLoop::GetVertexData(double* pData, bool bNormals) const
{
    if (pData == nullptr || m_pLoop == nullptr)
        return;
    CUnitVector3d normal(0.0, 0.0, 1.0);
    if (CFace* pFace = GetHostFace())
        normal = pFace->GetNormal();
    const int n = m_pLoop->CountEdges();
    std::unique_ptr<CEnumVertex> vertices(m_pLoop->EnumVertices());
    CVertex* pVertex = nullptr;
    for (int i = 0; i < n && vertices->Next(pVertex); ++i)
    {
        CPoint3d p = pVertex->GetPosition();
        m_transform.Transform(p);
        *pData++ = p.m_x;
        *pData++ = p.m_y;
        *pData++ = p.m_z;
        if (bNormals)
        {
            *pData++ = normal.m_x;
            *pData++ = normal.m_y;
            *pData++ = normal.m_z;
        }
    }
}

void COpeningLoop::AddContour(platform::glu::Tessellator& tess, bool bNormals)
{
    if (m_pLoop == nullptr)
        return;
    const int n = m_pLoop->CountEdges();
    if (n < 3)
        return;
    // Room for normals whatever the first caller asked, so a later caller never reads past the end;
    // the corners are written afresh for the record size asked now.
    if (m_pVertexData == nullptr)
    {
        m_pVertexData = new double[static_cast<size_t>(n) * 6];
        // Should the enumeration yield fewer vertices than there are edges, the remaining records
        // of a new buffer read as zeros.
        std::memset(m_pVertexData, 0, sizeof(double) * static_cast<size_t>(n) * 6);
    }
    GetVertexData(m_pVertexData, bNormals);
    const int size = bNormals ? 6 : 3;
    tess.beginContour();
    for (int k = 0; k < n; ++k)
    {
        // With 4 edges and normals, a flipped loop starts at record 3, offset 18, and ends at
        // offset 0.
        double* pRecord = m_pVertexData + static_cast<size_t>(size) * (m_bFlip ? n - 1 - k : k);
        // The record is both the position and the data handed on with the vertex, so the buffer is
        // a member and must stay unchanged until the tessellation ends. Neither destroy or assign
        // this loop nor call AddContour on it again before then.
        tess.vertex(pRecord, pRecord);
    }
    tess.endContour();
}

double COpeningLoop::GetArea(const CTransformation* pTransform) const
{
    if (m_pLoop == nullptr)
        return 0.0;
    // The loop's own transform applies first, then the caller's.
    const CTransformation t = pTransform != nullptr ? *pTransform * m_transform : m_transform;
    CUnitVector3d normal(0.0, 0.0, 1.0);
    if (CFace* pFace = GetHostFace())
        normal = pFace->GetNormal();
    // The corners go through G, so the normal they are measured along must go with them.
    if (pTransform != nullptr)
        pTransform->Transform(normal);
    const double holeArea = m_pLoop->ComputeArea(normal, &t);
    if (!((!m_bFlip && holeArea < 0.0) || (m_bFlip && holeArea >= 0.0)))
        AfxAssertFailedLine(__FILE__, __LINE__,
                            "(!m_bFlip && holeArea < 0.0) || (m_bFlip && holeArea >= 0.0)");
    // The sign is forced, so a caller can simply add it: a hole of 2 by 3 gives -6 whichever way
    // its loop runs.
    return -std::fabs(holeArea);
}

// ---- enumerations

CEnumOpeningLoopFace::CEnumOpeningLoopFace(CFace* pFace) : m_pFace(pFace) {}

bool CEnumOpeningLoopFace::Next(COpeningLoop*& out)
{
    out = nullptr;
    if (m_index < 0 || m_index >= GetCount())
        return false;
    // The pointer leads into the vector, so a later Add that makes it grow leaves it dangling.
    out = &m_openingLoops[static_cast<size_t>(m_index++)];
    return true;
}

int CEnumOpeningLoopFace::GetEdgeCount() const
{
    int count = 0;
    // Loops below three edges count here although AddContour skips them, so the sum may exceed the
    // vertices tessellated.
    for (const COpeningLoop& loop : m_openingLoops)
    {
        if (loop.GetLoop() != nullptr)
            count += loop.GetLoop()->CountEdges();
    }
    return count;
}

COpeningLoop* CEnumOpeningLoopFace::GetAt(int index)
{
    if (!(index >= 0 && index < static_cast<int>(m_openingLoops.size())))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "index >= 0 && index < (int) m_openingLoops.size()");
        return nullptr;
    }
    return &m_openingLoops[static_cast<size_t>(index)];
}

CEnumOpeningLoopFace* EnumOpeningLoops(CFace* pFace, ISketchView* pView)
{
    auto* pEnum = new CEnumOpeningLoopFace(pFace);
    if (pFace == nullptr)
        return pEnum;
    const CUnitVector3d normal = pFace->GetNormal();
    std::vector<CRelationship*> relationships;
    pFace->GetDrivingRelationships(relationships);
    // Two loops per relationship is merely a starting capacity; the vector grows beyond it when
    // needed.
    pEnum->Reserve(relationships.size() * 2);
    const CTransformation identity;
    for (CRelationship* pRelationship : relationships)
    {
        if (pRelationship == nullptr)
            continue;
        // A driven entity that is no instance becomes null in the cast and is turned away by
        // CutsOpenings.
        AddOpeningLoops(pEnum, pView, pRelationship,
                        dynamic_cast<CComponentInstance*>(pRelationship->GetDriven()), identity, normal);
    }
    pEnum->Reset();
    return pEnum;
}

CEnumOpeningLoopFace* EnumOpeningLoops(CRelationship* pRelationship, ISketchView* pView)
{
    auto* pFace = pRelationship != nullptr ? dynamic_cast<CFace*>(pRelationship->GetDriving()) : nullptr;
    if (pFace == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return new CEnumOpeningLoopFace(nullptr);
    }
    auto* pEnum = new CEnumOpeningLoopFace(pFace);
    pEnum->Reserve(2);
    AddOpeningLoops(pEnum, pView, pRelationship,
                    dynamic_cast<CComponentInstance*>(pRelationship->GetDriven()), CTransformation(),
                    pFace->GetNormal());
    pEnum->Reset();
    return pEnum;
}

void AddOpeningLoops(CEnumOpeningLoopFace* pEnum, ISketchView* pView, CRelationship* pRelationship,
                     CComponentInstance* pInstance, const CTransformation& parent,
                     const CUnitVector3d& faceNormal)
{
    if (pEnum == nullptr)
        return;
    // Each glued instance starts with an empty path, so the nesting guard of one does not affect
    // the next.
    std::vector<CComponentDefinition*> path;
    AddOpeningLoopsGuarded(pEnum, pView, pRelationship, pInstance, parent, faceNormal, path);
}
