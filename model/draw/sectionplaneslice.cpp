/*
 * Works out where a section plane cuts a component's contents, draws that cut, and can turn it
 * into model edges. Build walks the visible entities once and stores the results as a tree of
 * slices. Placements recurse into their definition with the plane moved into its coordinates, and
 * slices of the same definition and plane are shared through m_definitionSlices. Draw and
 * CreateGroup only read the geometry in that tree, so they need a Build first. While building,
 * m_activePlanes follows the current coordinate system, so its pushes and pops must stay balanced.
 */
#include "model/draw/sectionplaneslice.h"

#include <cmath>
#include <memory>
#include <set>

#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/draw/faceclipper.h"
#include "model/entity/entityset.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;

namespace
{

// GetInstance and BuildComponentSlice static_cast to CComponentInstance on the strength of this
// test, so a type added here must derive from that class.
bool IsSlicedPlacement(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

// The slices' Draw methods return at once in this mode, so cut lines leave nothing in the item
// buffer.
bool IsItemBufferDrawing(IModelView* pView)
{
    return pView->GetDrawMode() == kDrawItemBuffer;
}

} // namespace

// ---- element slices

CEdge* CElementSlice::GetEdge() const
{
    return m_pElement != nullptr && m_pElement->GetEntityType() == KVR_Edge ? static_cast<CEdge*>(m_pElement)
                                                                            : nullptr;
}

// The entity type is checked before the static_cast, so a slice of another kind gives null rather
// than a wrongly typed pointer.
CFace* CElementSlice::GetFace() const
{
    return m_pElement != nullptr && m_pElement->GetEntityType() == KVR_Face ? static_cast<CFace*>(m_pElement)
                                                                            : nullptr;
}

CComponent* CElementSlice::GetComponent() const
{
    const int type = m_pElement != nullptr ? m_pElement->GetEntityType() : 0;
    // Definitions are accepted along with plain components, which lets BuildComponentSlice treat
    // the root slice and the nested definition slices alike.
    if (type != KVR_Component && type != KVR_ComponentDefinition)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return nullptr;
    }
    return static_cast<CComponent*>(m_pElement);
}

CComponentDefinition* CElementSlice::GetDefinition() const
{
    // A root slice over a plain component gets null here without an assertion; CreateGroup relies
    // on the null to skip a slice that has no definition to name.
    return m_pElement != nullptr && m_pElement->GetEntityType() == KVR_ComponentDefinition
               ? static_cast<CComponentDefinition*>(m_pElement)
               : nullptr;
}

CComponentInstance* CElementSlice::GetInstance() const
{
    if (m_pElement == nullptr || !IsSlicedPlacement(m_pElement->GetEntityType()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return nullptr;
    }
    return static_cast<CComponentInstance*>(m_pElement);
}

bool CElementSlice::IsVisible(IModelView* pView) const
{
    // The id is tested before the view is asked, so an element with a zero or negative id counts
    // as hidden. Reading the id needs the object itself, so the element must still be allocated.
    return m_pElement != nullptr && m_pElement->GetId() > 0 && m_pElement->IsVisible(pView);
}

CEdgeSlice::CEdgeSlice(CEdge* pEdge, const CPoint3d& start, const CPoint3d& end)
    : CElementSlice(pEdge), m_start(start), m_end(end)
{
}

void CEdgeSlice::Draw(IModelView* pView)
{
    if (IsItemBufferDrawing(pView))
        return;
    pView->DrawLine(m_start, m_end);
    pView->End();
}

CFaceSlice::CFaceSlice(CFace* pFace) : CElementSlice(pFace) {}

void CFaceSlice::Draw(IModelView* pView)
{
    if (IsItemBufferDrawing(pView))
        return;
    // A segment along an edge the view shows is drawn by the edge itself.
    for (const CutSegment& segment : m_cutSegments)
        if (segment.pEdge == nullptr || !segment.pEdge->IsVisible(pView))
            pView->DrawLine(segment.start, segment.end);
    pView->End();
}

CComponentSlice::CComponentSlice(CComponent* pComponent, const CPlane& plane)
    : CElementSlice(pComponent), m_slicePlane(plane)
{
}

// Owns its child slices, but not the model element, the created definition, or the definition
// slices that its instance slices point to.
CComponentSlice::~CComponentSlice()
{
    for (CElementSlice* pChild : m_children)
        delete pChild;
}

bool CComponentSlice::IsSliceOf(const CComponent* pComponent, const CPlane& plane) const
{
    // The false argument lets a reversed plane match: z = 5 facing up and z = 5 facing down meet
    // the geometry along the same lines.
    return m_pElement == pComponent &&
           m_slicePlane.IsEqual(plane, false, tavrel::geometry::g_lengthTolerance);
}

void CComponentSlice::Draw(IModelView* pView)
{
    if (IsItemBufferDrawing(pView))
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    // Without rendering options the highlight equals the view's present color, so selected
    // children look like the rest.
    const tavrel::utils::CColor highlight =
        pOptions != nullptr ? pOptions->GetHighlightColor() : pView->GetColor();
    // Saved so that children after a selected one return to the normal color. When a selected
    // instance is drawn, the nested Draw reads the highlight as its current color, so the whole
    // nested cut is highlighted.
    const tavrel::utils::CColor current = pView->GetColor();
    for (CElementSlice* pChild : m_children)
    {
        // Visibility is tested again at drawing time. An element hidden since Build drops out, but
        // one shown since then has no slice and stays absent until a new tree is built. Passing
        // the test also guarantees the non-null element used below.
        if (pChild == nullptr || !pChild->IsVisible(pView))
            continue;
        if (pChild->GetElement()->IsSelected())
        {
            pView->SetColor(highlight);
            pChild->Draw(pView);
            pView->SetColor(current);
        }
        else
            pChild->Draw(pView);
    }
}

// The definition slice is borrowed: CSectionPlaneSlice owns it, and several placements may point
// to the same one.
CInstanceSlice::CInstanceSlice(CComponentInstance* pInstance, CDefinitionSlice* pDefinitionSlice)
    : CElementSlice(pInstance), m_pDefinitionSlice(pDefinitionSlice)
{
}

void CInstanceSlice::Draw(IModelView* pView)
{
    CComponentInstance* pInstance = GetInstance();
    if (IsItemBufferDrawing(pView) || pInstance == nullptr || m_pDefinitionSlice == nullptr)
        return;
    // The shared slice holds definition coordinates, so the placement is applied only while
    // drawing. With an instance moved by 10 along x, a cut line at x = 1 appears at x = 11.
    pView->PushTransform(pInstance->GetTransform(), true);
    m_pDefinitionSlice->Draw(pView);
    pView->PopTransform(true);
}

// ---- the plane's slice

CSectionPlaneSlice::CSectionPlaneSlice(CComponent* pComponent)
    : m_pRoot(new CComponentSlice(pComponent, CPlane()))
{
}

CSectionPlaneSlice::~CSectionPlaneSlice()
{
    // The slices' destructors never follow m_pDefinitionSlice, so the root may go before the
    // definition slices it refers to.
    delete m_pRoot;
    for (CDefinitionSlice* pSlice : m_definitionSlices)
        delete pSlice;
}

CDefinitionSlice* CSectionPlaneSlice::FindDefinitionSlice(const CComponent* pDefinition,
                                                          const CPlane& plane) const
{
    for (CDefinitionSlice* pSlice : m_definitionSlices)
        if (pSlice->IsSliceOf(pDefinition, plane))
            return pSlice;
    return nullptr;
}

void CSectionPlaneSlice::Build(const CPlane& plane, IModelView* pView)
{
    // A build that found nothing leaves the root childless and may be repeated. No definition
    // slices remain from it, because a placement that creates one also gives its parent a child.
    if (!m_pRoot->m_children.empty())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    // The constructor could only store a default plane; CreateGroup later takes the group's frame
    // from this one.
    m_pRoot->m_slicePlane = plane;
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    CLayer* pDefaultLayer = pLayers != nullptr ? pLayers->GetLayer(0) : nullptr;
    // A non-null layer implies a non-null view, so the push and pop need no further check.
    if (pDefaultLayer != nullptr)
        pView->PushLayer(pDefaultLayer);
    BuildComponentSlice(m_pRoot, plane, pView);
    if (pDefaultLayer != nullptr)
        pView->PopLayer();
}

void CSectionPlaneSlice::BuildComponentSlice(CComponentSlice* pSlice, const CPlane& plane, IModelView* pView)
{
    CComponent* pComponent = pSlice->GetComponent();
    // Bounds and plane are both in the component's own coordinates. If the box test fails, the
    // slice stays childless but remains cached, so later placements with an equal plane reuse the
    // empty result.
    if (pComponent == nullptr ||
        !tavrel::geometry::CGeomFilterPlane(plane).TestBoundingBox(pComponent->GetBounds()))
        return;
    std::unique_ptr<IEntityIterator> iterator(pComponent->CreateIterator());
    CEntity* pEntity = nullptr;
    while (iterator != nullptr && iterator->Next(pEntity))
    {
        if (pEntity == nullptr || !pEntity->IsDrawingElement())
            continue;
        auto* pElement = static_cast<CDrawingElement*>(pEntity);
        // Skipping a hidden placement also skips everything nested in it.
        if (!pElement->IsVisible(pView))
            continue;
        const int type = pElement->GetEntityType();
        if (IsSlicedPlacement(type))
        {
            auto* pInstance = static_cast<CComponentInstance*>(pElement);
            CComponentDefinition* pDefinition = pInstance->GetDefinition();
            if (pDefinition == nullptr)
                continue;
            const tavrel::geometry::CTransformation& t = pInstance->GetTransform();
            // An instance raised by 10 under a plane at z = 12 gives a local plane at z = 2. A
            // second instance at the same height but another x gives z = 2 again and shares the
            // slice; one raised by 11 gives z = 1 and needs its own.
            const CPlane local = t.GetInverse() * plane;
            // The clipping planes must move into the same coordinates as the local plane. The
            // matching PopTransform runs whether or not a cached slice is found.
            m_activePlanes.Transform(t);
            CDefinitionSlice* pDefinitionSlice = FindDefinitionSlice(pDefinition, local);
            if (pDefinitionSlice == nullptr)
            {
                pDefinitionSlice = new CDefinitionSlice(pDefinition, local);
                // Stored before the recursion, so this object owns it from here on. Nested calls
                // may grow the vector, but it holds pointers, so pDefinitionSlice stays valid.
                m_definitionSlices.push_back(pDefinitionSlice);
                CSectionPlane* pOwnPlane = pDefinition->GetActiveSectionPlane();
                // The definition's own active plane clips only its contents, so it is pushed after
                // the transform and popped before it. The layer is nested inside that pair in the
                // same way.
                if (pOwnPlane != nullptr)
                    m_activePlanes.Push(pOwnPlane, false);
                pInstance->PushLayer(pView);
                BuildComponentSlice(pDefinitionSlice, local, pView);
                pInstance->PopLayer(pView);
                if (pOwnPlane != nullptr)
                    m_activePlanes.Pop(false);
            }
            m_activePlanes.PopTransform();
            // The child is added even when the definition's cut is empty; it then draws nothing
            // and CreateGroup gives it no counterpart.
            pSlice->AddChild(new CInstanceSlice(pInstance, pDefinitionSlice));
        }
        else if (type == KVR_Edge)
        {
            auto* pEdge = static_cast<CEdge*>(pElement);
            if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                continue;
            const CPoint3d p1 = pEdge->GetStart()->GetPosition();
            const CPoint3d p2 = pEdge->GetEnd()->GetPosition();
            const double tol = tavrel::geometry::g_lengthTolerance;
            // Both ends must be nearer than the tolerance. An edge with one end on the plane and
            // the other 5 units away meets it only at a point and is skipped.
            if (std::fabs(plane.SignedDistanceTo(p1)) >= tol || std::fabs(plane.SignedDistanceTo(p2)) >= tol)
                continue;
            tavrel::geometry::CLine3d line(p1, p2);
            CPoint3d start, end;
            // The ends are read back from the clipped line, so the stored piece may be shorter
            // than the model edge; an edge clipped away entirely gets no slice.
            if (m_activePlanes.ClipLine(line) && line.GetStartPoint(start) && line.GetEndPoint(end))
                pSlice->AddChild(new CEdgeSlice(pEdge, start, end));
        }
        else if (type == KVR_Face)
        {
            auto* pFace = static_cast<CFace*>(pElement);
            CFaceClipper polygon(pFace, pView, false);
            bool bCut = false;
            // Clipping comes before slicing, so the segments come only from the part of the face
            // that the active planes leave.
            if (!m_activePlanes.ClipPolygon(polygon, &bCut))
                continue;
            CFaceSegmentList segments;
            if (!segments.SlicePolygon(polygon, plane) || segments.GetSegmentCount() == 0)
                continue;
            auto* pFaceSlice = new CFaceSlice(pFace);
            for (int i = 0; i < segments.GetSegmentCount(); ++i)
            {
                CFaceSlice::CutSegment segment{};
                // GetSegment fills both ends through its arguments and returns the edge the
                // segment runs along, if there is one.
                segment.pEdge = segments.GetSegment(i, segment.start, segment.end);
                pFaceSlice->m_cutSegments.push_back(segment);
            }
            pSlice->AddChild(pFaceSlice);
        }
    }
}

void CSectionPlaneSlice::Draw(IModelView* pView)
{
    if (m_pRoot != nullptr)
        m_pRoot->Draw(pView);
}

// ---- the cut as geometry

CGroup* CSectionPlaneSlice::CreateGroup(CKorvantaModel* pModel, CMaterial* pMaterial,
                                        const CString& groupName, const CString& suffix)
{
    // These checks come before anything is created, so an early return leaves the model unchanged.
    if (m_pRoot->m_children.empty() || pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    CDefinitionList* pList = pModel->GetRootComponent()->GetDefinitions();
    if (pList == nullptr)
        return nullptr;
    // The definition joins the list at once so that the next name request sees it. If Door is cut
    // at two different local planes with suffix Cut, both ask for Door-Cut and the second gets
    // another name.
    const auto createDefinition = [pList](const CString& name, int type)
    {
        const CString unique = pList->GetUniqueName(name, false, nullptr);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&unique, type);
        pList->AddDefinition(pDefinition, false);
        return pDefinition;
    };
    m_pRoot->m_pCreatedDefinition = createDefinition(groupName, CComponentDefinition::kGroupComponent);
    // Definitions are created empty before any is filled, so a parent can place a nested one
    // whatever their order in the list. A childless slice keeps a null m_pCreatedDefinition, which
    // marks it as left out in the steps below.
    for (CDefinitionSlice* pSlice : m_definitionSlices)
    {
        CComponentDefinition* pSliced = pSlice->GetDefinition();
        if (pSlice->m_children.empty() || pSliced == nullptr)
            continue;
        pSlice->m_pCreatedDefinition =
            createDefinition(pSliced->GetName() + CString(u"-") + suffix, CComponentDefinition::kComponent);
    }

    CComponentInstance* pInstance = m_pRoot->m_pCreatedDefinition->CreateInstance();
    auto* pGroup = dynamic_cast<CGroup*>(pInstance);
    if (pGroup == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "pGroup");
    pInstance->SetMaterial(pMaterial);
    if (CComponent* pActive = pModel->GetActiveComponent())
        pActive->AddEntity(pInstance);

    std::vector<CComponentSlice*> created = {m_pRoot};
    for (CDefinitionSlice* pSlice : m_definitionSlices)
        if (pSlice->m_pCreatedDefinition != nullptr)
            created.push_back(pSlice);
    // Filling must finish before the first move below, because the copies take the original
    // placements' transforms, which fit contents still in the sliced definitions' coordinates.
    for (CComponentSlice* pSlice : created)
        FillCreatedDefinition(pSlice);
    // Each definition's contents move into its plane's frame, the frame's z facing up where it can.
    const double tol = tavrel::geometry::g_lengthTolerance;
    for (CComponentSlice* pSlice : created)
    {
        tavrel::geometry::CUnitVector3d normal = pSlice->m_slicePlane.GetNormal();
        // A normal of (0, 0, -1) becomes (0, 0, 1), while (1, 0, 0) of a vertical plane is kept.
        // The tolerance stops a tiny negative z from flipping a plane that is vertical in
        // practice.
        if (normal.Z() <= -tol)
            normal.Reverse();
        const tavrel::geometry::CTransformation frame(pSlice->m_slicePlane.GetPoint(), normal);
        // The inverse frame takes the plane's point to the origin and the plane to z = 0, so a cut
        // at height 5 ends up flat at height 0.
        pSlice->m_pCreatedDefinition->Transform(frame.GetInverse());
        pSlice->m_pCreatedDefinition->SetReferencePoint(CPoint3d(0.0, 0.0, 0.0), false);
    }
    // The links serve this call only. The slice tree lives on, and must not keep pointers to
    // definitions that the model may later delete.
    for (CComponentSlice* pSlice : created)
        pSlice->m_pCreatedDefinition = nullptr;
    return pGroup;
}

void CSectionPlaneSlice::FillCreatedDefinition(CComponentSlice* pSlice)
{
    CComponentDefinition* pDefinition = pSlice->m_pCreatedDefinition;
    // A set, because one vertex can serve many segments yet must be deleted at most once. The
    // octree sits in an inner block so that it is gone before unused vertices are deleted.
    std::set<CVertex*> vertices;
    {
        // Coincident ends become one vertex.
        COctree merger;
        const auto addEdge = [&](const CPoint3d& a, const CPoint3d& b)
        {
            CVertex* pStart = merger.FindOrInsert(a);
            CVertex* pEnd = merger.FindOrInsert(b);
            // Recorded before the test below, so that the ends of a skipped segment are also
            // considered for cleanup.
            vertices.insert(pStart);
            vertices.insert(pEnd);
            // Equal pointers mean both ends merged into one vertex, and such a segment is too
            // short to make an edge.
            if (pStart == nullptr || pEnd == nullptr || pStart == pEnd)
                return;
            pDefinition->AddElement(new CEdge(pStart, pEnd, false));
        };
        for (CElementSlice* pChild : pSlice->m_children)
        {
            if (pChild == nullptr)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
                continue;
            }
            if (auto* pFaceSlice = dynamic_cast<CFaceSlice*>(pChild))
            {
                for (const CFaceSlice::CutSegment& segment : pFaceSlice->m_cutSegments)
                    addEdge(segment.start, segment.end);
            }
            else if (auto* pEdgeSlice = dynamic_cast<CEdgeSlice*>(pChild))
            {
                // The whole model edge, not the part the other planes leave.
                CEdge* pEdge = pEdgeSlice->GetEdge();
                // The ends are checked again because they are read from the model now, not from
                // what Build stored.
                if (pEdge != nullptr && pEdge->GetStart() != nullptr && pEdge->GetEnd() != nullptr)
                    addEdge(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition());
            }
            else if (auto* pInstanceSlice = dynamic_cast<CInstanceSlice*>(pChild))
            {
                CDefinitionSlice* pShared = pInstanceSlice->m_pDefinitionSlice;
                CComponentInstance* pPlaced = pInstanceSlice->GetInstance();
                // A placement whose nested cut is empty has no created definition and is left out
                // of the group.
                if (pShared == nullptr || pShared->m_pCreatedDefinition == nullptr || pPlaced == nullptr)
                    continue;
                CComponentInstance* pCopy = pShared->m_pCreatedDefinition->CreateInstance();
                pCopy->SetTransform(pPlaced->GetTransform());
                pDefinition->AddElement(pCopy);
            }
        }
    }
    // A vertex whose every edge was skipped belongs to nothing.
    for (CVertex* pVertex : vertices)
        if (pVertex != nullptr && pVertex->GetEdges().IsEmpty())
            delete pVertex;
}
