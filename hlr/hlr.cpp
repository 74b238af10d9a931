/*
 * Sets a hidden-line run up from its view, counts the model's entities, keeps the clip-plane list,
 * and routes visible line pieces to their destination. AddPoint turns points into segments,
 * ClipSegment cuts them to the page, and the emit methods either draw them at once or, with
 * regions on, store them as lines or as edges between shared arrangement vertices. SetView comes
 * before SetViewExtents and SetupPrintCamera, which both read the bound view, and the page extents
 * must be set before pieces are clipped or the frame is added. The run owns what it stores, and
 * its release methods take it down in a fixed order.
 */
#include "hlr/hlr.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/profile.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/opening.h"
#include "model/entity/layer.h"
#include "model/entity/unannouncedchanges.h"
#include "model/root/activeview.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edgeuse.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRange;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

namespace
{
const CColor kOpaqueBlack(0, 0, 0, 255);
const CColor kOpaqueWhite(255, 255, 255, 255);

bool IsFinite(double v)
{
    return std::isfinite(v);
}

} // namespace

// Without a view the run looks down the z axis, as the print camera does.
bool CHlr::IsProfileEdge(CEdge* pEdge) const
{
    if (m_pView == nullptr || m_pView->GetViewDefinition() == nullptr)
        return pEdge->IsSilhouetteFor(tavrel::geometry::CVector3d(0.0, 0.0, -1.0));
    return pEdge->IsSilhouette(m_pView);
}

// Edges hold on to the vertices they took; the next GetArrangementVertex call makes a new index.
void CHlr::ReleaseOctrees()
{
    m_pVertices.reset();
}

// ---- arrangement edges

CHlrEdge::CHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile, CColor colour, bool bHidden)
    // Arrangement edges are straight pieces without curves: there is no curve to split where one
    // meets a vertex.
    : CEdge(pStart, pEnd, false), m_color(colour), m_bProfile(bProfile), m_bHidden(bHidden),
      m_pSource(pSource)
{
}

CHlrEdge::~CHlrEdge() = default;

// ---- the run object

CHlr::CHlr()
{
    // The markers belong to no model: nothing about them is recorded for undo or announced.
    CUndoSuspend suspend;
    CUnannouncedChanges unannounced;
    // The markers are told apart by address: EmitEdgeSegment compares an edge with the capture
    // marker and AddHlrEdge compares a source with the section marker, so they must stay the same
    // objects for the whole run.
    m_pFrameMarker = std::make_unique<CEdge>();
    m_pCaptureMarker = std::make_unique<CEdge>();
    m_pSectionMarker = std::make_unique<CEdge>();
    m_pFrameMarker->SetHidden(true);
    m_bHideObscuredText = GetProfileBool(u"PrintOptions", u"hideObscuredText", FALSE) != FALSE;
}

CHlr::~CHlr()
{
    ReleaseWorkingData();
    ReleaseCaptured();
    // PopClipPlane moves the head on each time, so the loop ends once the list is empty.
    while (m_pClipPlanes != nullptr)
        PopClipPlane();
}

void CHlr::ReleaseCaptured()
{
    // A run abandoned before its flush still owns what it captured.
    CUndoSuspend suspend;
    CUnannouncedChanges unannounced;
    for (CFace* pFace : m_faces)
        EraseCapturedFace(pFace);
    m_faces.clear();
    for (CHlrTextLine* pLine : m_textLines)
        delete pLine;
    m_textLines.clear();
    for (CHlrTextImage* pImage : m_textImages)
        delete pImage;
    m_textImages.clear();
    m_polygon.clear();
    // Back to the initial value, so no primitive counts as begun.
    m_primitiveMode = -1;
}

void CHlr::EraseCapturedFace(CFace* pFace)
{
    if (pFace == nullptr)
        return;
    // The edges are listed while the face still stands, because they are found through it. The
    // face then goes first, and the edges made for it follow.
    std::vector<CEdge*> edges;
    std::unique_ptr<CEnumEdge> it(pFace->EnumEdges());
    CEdge* pEdge = nullptr;
    while (it && it->Next(pEdge))
        if (pEdge != nullptr)
            edges.push_back(pEdge);
    pFace->Erase();
    for (CEdge* pCapturedEdge : edges)
        pCapturedEdge->Erase();
}

void CHlr::ReleaseWorkingData()
{
    CUndoSuspend suspend;
    CUnannouncedChanges unannounced;
    // Waiting segments go before the index and the items, since hiding them reads both.
    ReleasePending();
    m_index.Release();
    m_items.Release();
    m_itemModelBoxes.clear();
    // The vertex index goes first: it frees the vertices it made that no edge took, and the others go
    // with their last edge.
    m_pVertices.reset();
    // The arrangement stage clears the entries of the edges it replaced. Each edge lets go of its
    // vertices itself: pieces without curves have no arcs to join at a vertex they leave.
    for (CHlrEdge* pEdge : m_hlrEdges)
    {
        if (pEdge == nullptr)
            continue;
        CVertex* const ends[2] = {pEdge->GetStart(), pEdge->GetEnd()};
        for (CVertex* pVertex : ends)
        {
            // A closed edge has the same vertex at both ends; the second round is skipped so that
            // the vertex is not released, or erased, twice.
            if (pVertex == nullptr || (pVertex == ends[1] && ends[0] == ends[1]))
                continue;
            pVertex->RemoveEdge(pEdge, false);
            // The link is cut on both sides, so the edge no longer refers to a vertex that the
            // next step may erase. A vertex shared by three edges outlasts the first two and is
            // erased with the third.
            pEdge->ForgetVertex(pVertex);
            if (!pVertex->HasEdges())
                pVertex->Erase();
        }
        pEdge->Erase();
    }
    m_hlrEdges.clear();
    for (CHlrLine* pLine : m_lines)
        delete pLine;
    m_lines.clear();
}

void CHlr::SetView(ISketchView* pView)
{
    // Records whether the caller named a view, not whether one was found: a run on the active view
    // leaves this false.
    m_bViewGiven = pView != nullptr;
    ISketchView* pRealView = pView != nullptr ? pView : GetActiveView();
    m_proxy.Bind(pRealView, this);
    // Without any view there is nothing to print from: the run stays unbound.
    m_pView = pRealView != nullptr ? static_cast<ISketchView*>(&m_proxy) : nullptr;
}

const CBoundingBox2d* CHlr::SetViewExtents(double* pScale)
{
    // Emptied before any check, so each early return leaves no extents of a former view behind.
    m_pageExtents.SetEmpty();
    if (m_pView == nullptr)
        return nullptr;
    const CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    if (pDefinition == nullptr)
        return nullptr;
    // A parallel view keeps the factor 1, its frustum being as wide at every depth.
    double f = 1.0;
    if (pDefinition->GetCamera().GetPerspective())
    {
        const double nearDistance = pDefinition->GetNear();
        const double farDistance = pDefinition->GetFar();
        // A camera whose near plane is not in front of the eye has no far-plane image of its frustum.
        if (!(nearDistance > tavrel::geometry::DivideByZeroTol) || !IsFinite(farDistance) ||
            !(farDistance > 0.0))
            return nullptr;
        // Scales the near-plane frustum to the far plane: with near 2 and far 10 the factor is 5,
        // and a left bound of -1 becomes -5 on the page.
        f = farDistance / nearDistance;
    }
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    pDefinition->GetFrustum(left, right, bottom, top);
    // The products are tested rather than the bounds, since finite factors can still overflow when
    // multiplied.
    if (!IsFinite(f * left) || !IsFinite(f * right) || !IsFinite(f * bottom) || !IsFinite(f * top))
        return nullptr;
    // Written only on success; after a null answer the caller's variable is as it was.
    if (pScale != nullptr)
        *pScale = f;
    m_pageExtents.Add(CPoint2d(f * left, f * bottom));
    m_pageExtents.Add(CPoint2d(f * right, f * top));
    // Points at the run's own member, so the box changes with the next call and lasts no longer
    // than the run.
    return &m_pageExtents;
}

bool CHlr::SetupPrintCamera()
{
    if (m_pView == nullptr || m_pView->GetViewDefinition() == nullptr)
        return false;
    const CViewDefinition& definition = *m_pView->GetViewDefinition();
    const CCamera& viewCamera = definition.GetCamera();
    const double farDistance = definition.GetFar();
    // Written as a negated comparison so that a NaN, for which every ordering test is false, is
    // refused too.
    if (!IsFinite(farDistance) || !(farDistance > tavrel::geometry::DivideByZeroTol))
        return false;
    const CPoint3d eye = viewCamera.GetEye();
    // The target goes to the far distance, the same depth to which SetViewExtents carries a
    // perspective frustum, so that the print plane and the page extents agree in scale.
    const CPoint3d target = eye + tavrel::geometry::CVector3d(viewCamera.GetDirection()) * farDistance;
    CCamera camera(eye, target, viewCamera.GetUp());
    CTransformation transform;
    const double distance = camera.GetViewTransformation(&transform, false);
    // A camera without a usable direction or up vector gives no print plane: refuse the run.
    if (!(distance > tavrel::geometry::DivideByZeroTol) || !IsFinite(distance))
        return false;
    // The members are set only after the last check; a refused camera leaves the former print
    // space in place.
    m_viewTransform = transform;
    // The sign carries the kind of projection: a distance of 10 is stored as 10 for perspective
    // and as -10 for a parallel view.
    m_perspectiveDistance = viewCamera.GetPerspective() ? distance : -distance;
    // In perspective, a distance of 10 and a near distance of 2 put the near plane at z = 8.
    m_nearZ = m_perspectiveDistance - definition.GetNear();
    return true;
}

// ---- entity counts

void CHlr::CountEntities(CComponent* pContainer, int counts[5])
{
    // The counts are added to, not reset, so the caller passes them zeroed. A null container, such
    // as the definition of an instance without one, adds nothing.
    if (pContainer == nullptr)
        return;
    std::unique_ptr<IEntityIterator> it(pContainer->CreateIterator());
    CEntity* pEntity = nullptr;
    while (it && it->Next(pEntity))
    {
        if (pEntity == nullptr)
            continue;
        switch (pEntity->GetEntityType())
        {
        case KVR_Edge:
        {
            auto* pEdge = static_cast<CEdge*>(pEntity);
            // An edge without uses has no first one: its uses are not walked to learn that.
            if (pEdge->IsVisible(m_pView) && pEdge->GetEdgeUse() == nullptr)
                ++counts[4];
            break;
        }
        case KVR_Face:
        {
            auto* pFace = static_cast<CFace*>(pEntity);
            if (!pFace->IsVisible(m_pView))
                break;
            ++counts[0];
            int uses = 0;
            for (int l = 0; l < pFace->CountLoops(); ++l)
            {
                if (CLoop* pLoop = pFace->GetLoop(l))
                    uses += pLoop->CountEdges();
            }
            // Openings cut by glued instances are further loops of the face's item.
            std::unique_ptr<CEnumOpeningLoopFace> openings(EnumOpeningLoops(pFace, m_pView));
            // A face with an outer loop of four edges, a hole of three and a glued opening of four
            // adds 11 to the total uses and stands for three loops in the maximum below.
            uses += openings->GetEdgeCount();
            counts[3] = std::max(counts[3], pFace->CountLoops() + openings->GetCount());
            counts[1] += uses;
            counts[2] = std::max(counts[2], uses);
            break;
        }
        case KVR_ComponentInstance:
        case KVR_Group:
        case KVR_Image:
        {
            auto* pInstance = static_cast<CComponentInstance*>(pEntity);
            if (!pInstance->IsVisible(m_pView))
                break;
            // The instance's layer stays pushed while its contents are counted, as their
            // visibility is asked of this same view; each push needs its pop. A definition placed
            // by three visible instances is walked, and counted, three times.
            if (m_pView != nullptr)
                m_pView->PushLayer(pInstance->GetLayer());
            CountEntities(pInstance->GetDefinition(), counts);
            if (m_pView != nullptr)
                m_pView->PopLayer();
            break;
        }
        default:
            break;
        }
    }
}

int* CHlr::MakeEntityCounts(CComponent* pContainer)
{
    // The trailing parentheses zero the array, which CountEntities relies on. The caller owns it
    // and frees it with delete[].
    int* counts = new int[5]();
    CountEntities(pContainer, counts);
    return counts;
}

// ---- clip planes

CHlrClipPlane* CHlr::PushClipPlane()
{
    // The new record becomes the head with the former one behind it, and is inactive until Set is
    // called. The run keeps ownership; the pointer is good until the matching PopClipPlane.
    m_pClipPlanes = new CHlrClipPlane(m_pClipPlanes);
    return m_pClipPlanes;
}

void CHlr::PopClipPlane()
{
    if (m_pClipPlanes == nullptr)
        return;
    // Read before the delete, which takes the link away with the record.
    CHlrClipPlane* pNext = m_pClipPlanes->m_pNext;
    delete m_pClipPlanes;
    m_pClipPlanes = pNext;
}

// ---- routing of visible pieces

void CHlr::AddPoint(int kind, CEdge* pEdge, const CPoint3d& point, bool bMove)
{
    // Pieces are flat from here on: only x and y count on the page.
    const CPoint3d current(point.m_x, point.m_y, 0.0);
    // A move only starts a new chain. Move to A, then draw to B and C, gives the segments A-B and
    // B-C. The unclipped point is remembered, so a chain that leaves the page resumes correctly
    // when it returns.
    if (!bMove)
        ClipSegment(kind, pEdge, m_lastPoint, current);
    m_lastPoint = current;
}

int CHlr::ComputeOutcode(const CPoint3d& p) const
{
    // One bit for each side of the page: 1 left, 2 right, 4 below, 8 above. A point left of and
    // above the page gets 9, and one exactly on the border counts as inside.
    int code = 0;
    if (p.m_x < m_pageExtents.XRange().GetMin())
        code = 1;
    else if (p.m_x > m_pageExtents.XRange().GetMax())
        code = 2;
    if (p.m_y < m_pageExtents.YRange().GetMin())
        code += 4;
    else if (p.m_y > m_pageExtents.YRange().GetMax())
        code += 8;
    return code;
}

// point holds a boundary value on one axis; this finds the other coordinate where from-to meets
// it and answers whether that lies within the page on the other axis.
bool CHlr::ClipAtAxis(CPoint3d& point, const CPoint3d& from, const CPoint3d& to, bool bAtX) const
{
    auto along = [bAtX](CPoint3d& p) -> double& { return bAtX ? p.m_x : p.m_y; };
    auto across = [bAtX](CPoint3d& p) -> double& { return bAtX ? p.m_y : p.m_x; };
    CPoint3d a = from;
    CPoint3d b = to;
    // From (0,0) to (10,5) with the boundary x = 4, the other coordinate is 0 + 4/10 * 5 = 2.
    // Where the ends hardly differ along the axis the division is left out, and the point takes
    // all of from's coordinates, its boundary value included.
    if (std::fabs(along(b) - along(a)) > tavrel::geometry::DivideByZeroTol)
        across(point) =
            across(a) + (along(point) - along(a)) / (along(b) - along(a)) * (across(b) - across(a));
    else
        point = from;
    const CRange& range = bAtX ? m_pageExtents.YRange() : m_pageExtents.XRange();
    return range.GetMin() <= across(point) && across(point) <= range.GetMax();
}

bool CHlr::ClipAtX(CPoint3d& point, const CPoint3d& from, const CPoint3d& to) const
{
    return ClipAtAxis(point, from, to, true);
}

bool CHlr::ClipAtY(CPoint3d& point, const CPoint3d& from, const CPoint3d& to) const
{
    return ClipAtAxis(point, from, to, false);
}

void CHlr::NoteClippedAtPage(int kind, CEdge* pEdge)
{
    // The flag stays set until SetClippedAtPage clears it. Section lines, and edges without uses,
    // do not set it.
    if (!m_bClippedAtPage && kind != 0 && (pEdge == nullptr || pEdge->CountEdgeUses() > 0))
        m_bClippedAtPage = true;
}

void CHlr::ClipSegment(int kind, CEdge* pEdge, const CPoint3d& from, const CPoint3d& to)
{
    const int c0 = ComputeOutcode(from);
    const int c1 = ComputeOutcode(to);
    CPoint3d a = from;
    CPoint3d b = to;
    // A shared bit means both ends lie beyond the same side, so nothing can reach the page: codes
    // 1 and 5 share the left side.
    if ((c0 & c1) != 0)
    {
        NoteClippedAtPage(kind, pEdge);
        return;
    }
    if (c0 != 0 || c1 != 0)
    {
        NoteClippedAtPage(kind, pEdge);
        // No bit is shared here, so this holds the sides beyond which exactly one end lies, the
        // only borders the segment can cross. Codes 1 and 8 give 9: left and top are tried.
        const int d = c0 ^ c1;
        const double xmin = m_pageExtents.XRange().GetMin(), xmax = m_pageExtents.XRange().GetMax();
        const double ymin = m_pageExtents.YRange().GetMin(), ymax = m_pageExtents.YRange().GetMax();
        CPoint3d entry(0.0, 0.0, 0.0);
        bool bFound = false;
        if (!bFound && (d & 1))
        {
            entry.m_x = xmin;
            bFound = ClipAtX(entry, from, to);
        }
        if (!bFound && (d & 2))
        {
            entry.m_x = xmax;
            bFound = ClipAtX(entry, from, to);
        }
        if (!bFound && (d & 4))
        {
            entry.m_y = ymin;
            bFound = ClipAtY(entry, from, to);
        }
        if (!bFound && (d & 8))
        {
            entry.m_y = ymax;
            bFound = ClipAtY(entry, from, to);
        }
        // Both ends can be outside different sides while the segment passes a corner without
        // touching the page.
        if (!bFound)
            return;
        if (c0 == 0)
        {
            b = entry;
        }
        else if (c1 == 0)
        {
            a = entry;
        }
        else
        {
            // With both ends outside, the second crossing is sought through the borders in the
            // opposite order, so that the first hit is not the entry again. For codes 1 and 2 the
            // entry is on the left border and the exit on the right. The order of the tests, not
            // the direction of travel, decides which is which, so codes 2 and 1 give the same
            // left-to-right piece.
            CPoint3d exit(0.0, 0.0, 0.0);
            bool bExit = false;
            if (!bExit && (d & 8))
            {
                exit.m_y = ymax;
                bExit = ClipAtY(exit, entry, to);
            }
            if (!bExit && (d & 4))
            {
                exit.m_y = ymin;
                bExit = ClipAtY(exit, entry, to);
            }
            if (!bExit && (d & 2))
            {
                exit.m_x = xmax;
                bExit = ClipAtX(exit, entry, to);
            }
            if (!bExit && (d & 1))
            {
                exit.m_x = xmin;
                bExit = ClipAtX(exit, entry, to);
            }
            if (!bExit)
                return;
            a = entry;
            b = exit;
        }
    }
    // Also drops what is left of a segment that merely touches the border or a corner.
    if (a.IsEqual(b, g_lengthTolerance))
        return;
    if (kind == 0)
        EmitSectionSegment(a, b);
    else
        EmitEdgeSegment(pEdge, a, b);
}

CVertex* CHlr::GetArrangementVertex(const CPoint3d& point)
{
    if (!m_pVertices)
        m_pVertices = std::make_unique<CHlrVertexIndex>();
    // Edges connect only by sharing vertices, so the ends of every arrangement edge added here are
    // looked up through this index, with z flattened to 0.
    return m_pVertices->FindOrInsert(CPoint3d(point.m_x, point.m_y, 0.0));
}

void CHlr::EmitEdgeSegment(CEdge* pEdge, const CPoint3d& from, const CPoint3d& to)
{
    auto isSilhouette = [this](CEdge* pE) { return IsProfileEdge(pE); };
    if (!m_bRegions)
    {
        // Only the lines drawn straight away ask whether an edge is soft: every piece routed into the
        // arrangement would otherwise make the proxy view forward a call for nothing.
        CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
        // Without regions a piece with no edge is dropped; with regions it goes on below as a
        // hidden arrangement edge.
        if (pEdge == nullptr)
            return;
        // Captured lines have no model edge behind them, so visibility, softness and silhouette
        // are not asked.
        if (pEdge == m_pCaptureMarker.get())
        {
            if (m_pOutput != nullptr)
                m_pOutput->DrawEdge(kOpaqueBlack, false, from, to);
            return;
        }
        if (!pEdge->IsVisible(m_pView))
            return;
        const bool bProfile = isSilhouette(pEdge);
        // A soft edge is drawn only where it forms the silhouette.
        if (pEdge->IsSoft(pOptions) && !bProfile)
            return;
        if (m_pOutput != nullptr)
            m_pOutput->DrawEdge(kOpaqueBlack, bProfile, from, to);
        return;
    }
    if (pEdge == m_pCaptureMarker.get())
    {
        // A captured line is laid over the regions and never divides them.
        AddLine(from, to, m_pView != nullptr ? m_pView->GetColor() : kOpaqueBlack, false);
        return;
    }
    const bool bVisible = pEdge != nullptr && pEdge->IsVisible(m_pView);
    // An edge that no visible face uses bounds no region, so it becomes a line on top instead of
    // cutting the regions it crosses.
    if (bVisible && HasNoVisibleFace(pEdge))
    {
        AddLine(from, to, pEdge->GetDrawColor(m_pView), isSilhouette(pEdge));
        return;
    }
    CColor colour = kOpaqueBlack;
    if (pEdge != nullptr)
        colour = pEdge->GetDrawColor(m_pView);
    else if (m_pView != nullptr)
        colour = m_pView->GetForegroundColor();
    // An invisible edge still enters the arrangement, marked hidden: it separates regions without
    // being drawn.
    AddHlrEdge(GetArrangementVertex(from), GetArrangementVertex(to), pEdge,
               pEdge != nullptr && isSilhouette(pEdge), colour, !bVisible);
}

void CHlr::EmitSectionSegment(const CPoint3d& from, const CPoint3d& to)
{
    // The head of the list is the innermost level's plane, whose colour the cut takes.
    const CColor colour = m_pClipPlanes != nullptr ? m_pClipPlanes->m_colour : kOpaqueBlack;
    if (!m_bRegions)
    {
        if (m_pOutput != nullptr)
            m_pOutput->DrawSectionLine(colour, from, to);
        return;
    }
    // The section marker as source lets AddHlrEdge give the cut precedence over an edge already
    // there. Hidden section lines still bound regions.
    AddHlrEdge(GetArrangementVertex(from), GetArrangementVertex(to), m_pSectionMarker.get(), false, colour,
               m_bHideSectionLines);
}

bool CHlr::HasNoVisibleFace(CEdge* pEdge)
{
    if (pEdge == nullptr)
        return true;
    std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
    CFace* pFace = nullptr;
    while (faces && faces->Next(pFace))
    {
        if (pFace == nullptr || pFace->IsHiddenFlag())
            continue;
        // Only the face's own flag and layer are asked, not the view; a face without a layer
        // counts as visible.
        CLayer* pLayer = pFace->GetLayer();
        if (pLayer == nullptr || !pLayer->IsHidden())
            return false;
    }
    return true;
}

void CHlr::AddLine(const CPoint3d& from, const CPoint3d& to, CColor colour, bool bProfile)
{
    // The section flag keeps its default of false. The list owns the line until ReleaseWorkingData
    // deletes it.
    m_lines.push_back(new CHlrLine{from, to, colour, bProfile});
}

CHlrEdge* CHlr::AddHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile, CColor colour,
                           bool bHidden)
{
    // Ends that fell on one vertex leave no edge to make, so callers must expect null.
    if (pStart == nullptr || pEnd == nullptr || pStart == pEnd)
        return nullptr;
    for (int i = 0; i < pStart->CountEdges(); ++i)
    {
        // Arrangement vertices belong to this run alone, so an arrangement edge on one is this run's
        // (erased edges let go of their vertices); other edges there are regions' own.
        auto* pHlrEdge = dynamic_cast<CHlrEdge*>(pStart->GetEdge(i));
        // Compares with the vertex at the other end, so an edge made from B to A is found for A to
        // B as well and no pair is joined twice.
        if (pHlrEdge == nullptr || pHlrEdge->GetOtherVertex(pStart) != pEnd)
            continue;
        // The last piece added decides whether the shared edge is hidden, while the profile mark,
        // once set, stays. Adding the same pair first hidden and then visible leaves it drawn.
        pHlrEdge->m_bHidden = bHidden;
        if (bProfile)
            pHlrEdge->m_bProfile = true;
        // Only a section cut replaces the source and colour; any other coinciding piece leaves
        // those of the first.
        if (pSource == m_pSectionMarker.get())
        {
            pHlrEdge->m_pSource = pSource;
            pHlrEdge->m_color = colour;
        }
        return pHlrEdge;
    }
    return MakeHlrEdge(pStart, pEnd, pSource, bProfile, colour, bHidden);
}

CHlrEdge* CHlr::MakeHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile, CColor colour,
                            bool bHidden)
{
    auto* pEdge = new CHlrEdge(pStart, pEnd, pSource, bProfile, colour, bHidden);
    // Numbers go on rising over the life of the run, while the slot is the edge's index in the
    // list and starts from 0 again once the list is cleared. The slot must be read before the edge
    // is appended: with two entries listed, the next edge gets slot 2.
    pEdge->m_number = m_hlrEdgesMade++;
    pEdge->m_slot = static_cast<std::uint32_t>(m_hlrEdges.size());
    m_hlrEdges.push_back(pEdge);
    return pEdge;
}

void CHlr::AddPageFrame()
{
    const double xmin = m_pageExtents.XRange().GetMin(), xmax = m_pageExtents.XRange().GetMax();
    const double ymin = m_pageExtents.YRange().GetMin(), ymax = m_pageExtents.YRange().GetMax();
    // The first corner is repeated at the end so that four consecutive pairs close the rectangle.
    const CPoint3d corners[5] = {
        {xmin, ymin, 0.0}, {xmax, ymin, 0.0}, {xmax, ymax, 0.0}, {xmin, ymax, 0.0}, {xmin, ymin, 0.0}};
    for (int i = 0; i < 4; ++i)
        AddHlrEdge(GetArrangementVertex(corners[i]), GetArrangementVertex(corners[i + 1]),
                   m_pFrameMarker.get(), false, kOpaqueWhite, true);
}
