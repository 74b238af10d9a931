/*
 * Turns a pointer position into status bar text in two ways. The first tool infers a point on each
 * mouse move and, when it differs from the last one, shows the new coordinates; Draw remembers
 * whether a marker went on screen, so that leaving the tool knows whether there is one to clear.
 * The second tool picks under a click, selects the first face found with its edges and counts
 * them.
 */
#include "tools/coordinatetool.h"

#include <memory>

#include "foundation/lengthformatter.h"
#include "model/draw/pickrecord.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "tools/inference/inputpointfinder.h"
#include "view/pickhelper.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;

// ---- coordinates under the pointer

CCoordinateTool::CCoordinateTool() : m_bMarkerDrawn(false) {}

CCoordinateTool::~CCoordinateTool() = default;

void CCoordinateTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    CInputPointFinder* pFinder = pView != nullptr ? pView->GetInputPointFinder() : nullptr;
    if (pFinder == nullptr)
        return;
    CInputPointPtr found =
        pFinder->FindInputPoint(POINT{x, y}, false, nullptr, nullptr, kPickPoint, 0, false);
    if (found.IsNull())
        return;
    if (m_inputPoint.IsNull() || !m_inputPoint->IsEqual(found.Get()))
    {
        // Either the old marker must be wiped or the new one drawn; when neither point has one,
        // the repaint is skipped.
        if ((!m_inputPoint.IsNull() && m_inputPoint->IsDisplayable()) || found->IsDisplayable())
            pView->Invalidate(false);
        m_inputPoint = found;
        ShowCoordinates();
    }
    // Asked for on each move that finds a point, even when the point is the same.
    if (!m_inputPoint.IsNull())
        m_inputPoint->ShowTooltip();
}

void CCoordinateTool::ShowCoordinates()
{
    // Needs a point: the caller has just set m_inputPoint.
    const CPoint3d p = m_inputPoint->GetPosition();
    const CLengthFormatter formatter(-1);
    CString text;
    text.Format(u"(%s, %s, %s)", static_cast<LPCTSTR>(formatter.Format(p.m_x)),
                static_cast<LPCTSTR>(formatter.Format(p.m_y)), static_cast<LPCTSTR>(formatter.Format(p.m_z)));
    SetStatusPaneText(0, text, true);
}

void CCoordinateTool::Draw(ISketchView* pView)
{
    m_bMarkerDrawn = !m_inputPoint.IsNull() && m_inputPoint->IsDisplayable();
    if (m_bMarkerDrawn)
        m_inputPoint->Draw(pView);
}

void CCoordinateTool::OnDeactivate()
{
    HideHint();
    if (m_bMarkerDrawn)
    {
        UpdateFeedback();
        m_bMarkerDrawn = false;
    }
}

// ---- a face's loops and edges

void CShowFaceEdgesTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pModel == nullptr)
        return;
    CSelectionSet& selection = pModel->GetSelectionSet();
    // Cleared before the pick, so a click that hits no face leaves nothing selected; the view is
    // repainted either way.
    selection.Clear(true);
    CPickHelper helper(pView, POINT{x, y}, 0);
    const int count = helper.Pick(nullptr, nullptr);
    CFace* pFace = nullptr;
    // The first record whose leaf is a face wins, and records before it are passed over.
    for (int i = 0; i < count && pFace == nullptr; ++i)
    {
        CDrawingElement* pLeaf = helper.GetPickRecord(i)->GetLeaf();
        if (pLeaf != nullptr && pLeaf->GetEntityType() == KVR_Face)
            pFace = static_cast<CFace*>(pLeaf);
    }
    if (pFace != nullptr)
    {
        const int loops = pFace->CountLoops();
        selection.Add(pFace, true);
        int edges = 0;
        // The enumerator belongs to this function and is deleted at the end of the block; a null
        // one counts as no edges.
        std::unique_ptr<CEnumEdge> pEdges(pFace->EnumEdges());
        CEdge* pEdge = nullptr;
        while (pEdges != nullptr && pEdges->Next(pEdge))
        {
            selection.Add(pEdge, true);
            ++edges;
        }
        CString text;
        text.Format(u"Face %d has %d loops and %d edges\n", pFace->GetId(), loops, edges);
        SetStatusPaneText(0, text, true);
    }
    pView->Invalidate(false);
}
