/*
 * Grows or shrinks the model's selection from what is already selected: by layer, material, shared
 * edges and faces, connection, whole curves and smooth surfaces. The menu commands note the
 * selection's size, gather their starting entities, silence the listeners, call the building
 * blocks and answer by how much the selection grew. The extension functions walk a copy of the
 * selection and pass a mode down to ApplyModeToGroup, which completes a group or drops it.
 * Throughout, the starting entities are copied out first, because the selection changes while they
 * are being handled.
 */
#include "model/entity/selectioncommands.h"

#include <algorithm>
#include <memory>

#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"

namespace
{

// Listeners hear one change for a whole command; a bracket opened inside another leaves them off.
class CListenerBracket
{
public:
    // Remembers whether listeners were on at the start, since just the bracket that turned them
    // off may turn them on again. The destructor does this on every way out of the command,
    // exceptions included.
    explicit CListenerBracket(CSelectionSet& selection)
        : m_selection(selection), m_bWasEnabled(!selection.AreListenersDisabled())
    {
        if (m_bWasEnabled)
            m_selection.DisableListeners();
    }
    ~CListenerBracket()
    {
        if (m_bWasEnabled)
            m_selection.EnableListeners(true);
    }
    // A copy would enable the listeners a second time, and too early.
    CListenerBracket(const CListenerBracket&) = delete;
    CListenerBracket& operator=(const CListenerBracket&) = delete;

private:
    CSelectionSet& m_selection;
    bool m_bWasEnabled;
};

CFace* AsSelectableFace(CEntity* pEntity)
{
    return dynamic_cast<CFace*>(pEntity);
}

CEdge* AsSelectableEdge(CEntity* pEntity)
{
    return dynamic_cast<CEdge*>(pEntity);
}

// Walks the topology enumerators, which the owner hands out with new.
template <class T, class Enum, class F> void ForEachIn(Enum* pEnum, F&& visit)
{
    // Ownership is taken before anything else, so the enumerator is deleted even if visit throws.
    // A null enumerator counts as an empty walk.
    std::unique_ptr<Enum> owner(pEnum);
    if (pEnum == nullptr)
        return;
    T* pItem = nullptr;
    while (pEnum->Next(pItem))
    {
        if (pItem != nullptr)
            visit(pItem);
    }
}

// Covers the entities of the active component and skips those that are no drawing elements. The
// visitors here change the selection, not the component, so the iterator stays valid.
template <class F> void ForEachTopLevel(CKorvantaModel* pModel, F&& visit)
{
    CComponent* pComponent = pModel->GetActiveComponent();
    if (pComponent == nullptr)
        return;
    CComponentEntityIterator it(pComponent);
    CEntity* pEntity = nullptr;
    while (it.Next(pEntity))
    {
        if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
            visit(pElement);
    }
}

// Returns a copy, so callers can add and remove while they walk it.
std::vector<CEntity*> Members(const CSelectionSet& selection)
{
    std::vector<CEntity*> members;
    selection.GetEntities(members);
    return members;
}

// Each step tolerates null: no entity, or an entity outside a model, gives null options, which
// callers must test for.
const CRenderingOptions* OptionsOf(const CEntity* pEntity)
{
    CKorvantaModel* pModel = pEntity != nullptr ? pEntity->GetModel() : nullptr;
    return pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
}

// Mode non-zero adds the whole group; mode 0 drops it unless every member is selected.
void ApplyModeToGroup(CSelectionSet& selection, const std::vector<CEntity*>& group, int mode)
{
    // Example: with group a, b, c and a, b selected, a non-zero mode adds c, while mode 0 removes
    // a and b. If all three are selected, mode 0 leaves them alone.
    if (mode != 0)
    {
        for (CEntity* pMember : group)
            selection.Add(pMember, true);
        return;
    }
    for (CEntity* pMember : group)
    {
        if (!selection.Contains(pMember))
        {
            // One missing member is enough to drop the group, so the search ends here.
            for (CEntity* pEach : group)
                selection.Remove(pEach, true);
            return;
        }
    }
}

// The edge must belong to a curve; both callers test GetCurve first.
void ApplyModeToCurveOf(CSelectionSet& selection, CEdge* pEdge, int mode)
{
    std::vector<CEdge*> edges;
    pEdge->GetCurveEdges(edges);
    ApplyModeToGroup(selection, std::vector<CEntity*>(edges.begin(), edges.end()), mode);
}

// A vertex at a curve's ends, midpoint or (closed) quadrant points is where another curve may
// just touch it; such a vertex stands for no curve at all.
bool IsCurveLandmark(CCurve* pCurve, CVertex* pVertex)
{
    const tavrel::geometry::CPoint3d& position = pVertex->GetPosition();
    // On an open curve the ends are compared as vertices, but the midpoint is a computed position
    // without a vertex of its own, so it is compared within the length tolerance. If no midpoint
    // can be had, the vertex is no landmark.
    if (!pCurve->IsClosed(true))
    {
        if (pVertex == pCurve->GetStartVertex() || pVertex == pCurve->GetEndVertex())
            return true;
        tavrel::geometry::CPoint3d mid;
        return pCurve->GetMidPoint(mid) && mid.IsEqual(position, tavrel::geometry::g_lengthTolerance);
    }
    // A closed curve is judged by its four quadrant points alone; its start and end vertices are
    // not looked at.
    tavrel::geometry::CPoint3d q[4];
    if (!pCurve->GetQuadrantPoints(q[0], q[1], q[2], q[3]))
        return false;
    for (const auto& point : q)
    {
        if (point.IsEqual(position, tavrel::geometry::g_lengthTolerance))
            return true;
    }
    return false;
}

} // namespace

// ---- menu commands

int SelectAllOnLayer(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return 0;
    CSelectionSet& selection = pModel->GetSelectionSet();
    const int before = selection.size();
    if (before == 0)
        return 0;
    // The layers are collected before anything is selected, because SelectAllOnLayerOf adds to the
    // very selection this loop walks. Elements without a layer contribute nothing.
    CEntitySet layers;
    for (CEntity* pEntity : selection)
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement != nullptr && pElement->GetLayer() != nullptr)
            layers.Add(pElement->GetLayer());
    }
    CListenerBracket bracket(selection);
    for (CEntity* pLayer : layers)
        SelectAllOnLayerOf(pModel, static_cast<CLayer*>(pLayer));
    // The growth, not the total: 2 selected before and 7 after give 5.
    return selection.size() - before;
}

int SelectAllMatchingMaterial(CKorvantaModel* pModel, ISketchView* pView)
{
    if (pModel == nullptr)
        return 0;
    CSelectionSet& selection = pModel->GetSelectionSet();
    const int before = selection.size();
    if (before == 0)
        return 0;
    CEntitySet materials;
    for (CEntity* pEntity : selection)
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement == nullptr)
            continue;
        // An element whose material is null adds nothing to the search, so unpainted elements do
        // not pull in other unpainted ones.
        CMaterial* pMaterial = pElement->GetMaterial();
        // Without a view every face shows its front.
        if (CFace* pFace = AsSelectableFace(pElement);
            pFace != nullptr && pView != nullptr && !IsFaceFrontFacing(pFace, pView))
            pMaterial = pFace->GetBackMaterial();
        if (pMaterial != nullptr)
            materials.Add(pMaterial);
    }
    CListenerBracket bracket(selection);
    for (CEntity* pMaterial : materials)
        SelectAllWithMaterial(pModel, static_cast<CMaterial*>(pMaterial));
    return selection.size() - before;
}

int SelectBoundingEdges(CSelectionSet& selection)
{
    const int before = selection.size();
    if (before == 0)
        return 0;
    // Copied out first, since SelectFaceEdges adds to the selection while the faces are handled.
    std::vector<CFace*> faces;
    for (CEntity* pEntity : selection)
    {
        if (CFace* pFace = AsSelectableFace(pEntity))
            faces.push_back(pFace);
    }
    CListenerBracket bracket(selection);
    for (CFace* pFace : faces)
        SelectFaceEdges(selection, pFace);
    return selection.size() - before;
}

int SelectAdjacentFaces(CSelectionSet& selection)
{
    const int before = selection.size();
    if (before == 0)
        return 0;
    // Both lists are filled before the first face is added; otherwise newly added faces would
    // count as starting points and the command would reach further than one step.
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    for (CEntity* pEntity : selection)
    {
        if (CFace* pFace = AsSelectableFace(pEntity))
            faces.push_back(pFace);
        else if (CEdge* pEdge = AsSelectableEdge(pEntity))
            edges.push_back(pEdge);
    }
    CListenerBracket bracket(selection);
    for (CFace* pFace : faces)
        SelectFaceNeighbours(selection, pFace);
    for (CEdge* pEdge : edges)
        SelectEdgeFaces(selection, pEdge);
    return selection.size() - before;
}

int SelectAllConnected(CSelectionSet& selection)
{
    const int before = selection.size();
    if (before == 0)
        return 0;
    // A flood fill starting from the selected faces and edges; other selected entities stay
    // selected but lead nowhere. An entity joins the worklist at the moment it joins the
    // selection, and the Contains tests keep it from joining again, so the walk ends. Example: a
    // lone triangle face puts its three edges on the list, those find nothing new, and the result
    // is 3.
    std::vector<CEntity*> worklist;
    for (CEntity* pEntity : selection)
    {
        if (AsSelectableFace(pEntity) != nullptr || AsSelectableEdge(pEntity) != nullptr)
            worklist.push_back(pEntity);
    }
    CListenerBracket bracket(selection);
    // Indexes, not iterators: the worklist grows while it is walked.
    for (size_t i = 0; i < worklist.size(); ++i)
    {
        // The pointer is taken out by value because a push_back below may move the worklist's
        // storage.
        CEntity* pEntity = worklist[i];
        if (CFace* pFace = AsSelectableFace(pEntity))
        {
            ForEachIn<CEdge>(pFace->EnumEdges(),
                             [&](CEdge* pEdge)
                             {
                                 if (!selection.Contains(pEdge))
                                 {
                                     selection.Add(pEdge, true);
                                     worklist.push_back(pEdge);
                                 }
                             });
        }
        else if (CEdge* pEdge = AsSelectableEdge(pEntity))
        {
            // Going through the end vertices also reaches edges that share no face with this one.
            SelectVertexEdges(pEdge->GetStart(), pEdge, selection, worklist);
            SelectVertexEdges(pEdge->GetEnd(), pEdge, selection, worklist);
            ForEachIn<CFace>(pEdge->EnumFaces(),
                             [&](CFace* pEdgeFace)
                             {
                                 if (!selection.Contains(pEdgeFace))
                                 {
                                     selection.Add(pEdgeFace, true);
                                     worklist.push_back(pEdgeFace);
                                 }
                             });
        }
    }
    return selection.size() - before;
}

// ---- building blocks

void SelectAllOnLayerOf(CKorvantaModel* pModel, CLayer* pLayer)
{
    // Opens no listener bracket itself; SelectAllOnLayer holds one around its calls. A null layer
    // would match elements that have none, but that command never passes one.
    if (pModel == nullptr)
        return;
    CSelectionSet& selection = pModel->GetSelectionSet();
    ForEachTopLevel(pModel,
                    [&](CDrawingElement* pElement)
                    {
                        if (pElement->GetLayer() == pLayer)
                            selection.Add(pElement, true);
                    });
}

void SelectAllWithMaterial(CKorvantaModel* pModel, CMaterial* pMaterial)
{
    if (pModel == nullptr)
        return;
    const CRenderingOptions* pOptions = pModel->GetRenderingOptions();
    // Edges drawn in another colour than their material's do not show it, so they do not match.
    const bool bSkipEdges = pOptions != nullptr && pOptions->GetEdgeColorMode() != 0;
    CSelectionSet& selection = pModel->GetSelectionSet();
    ForEachTopLevel(pModel,
                    [&](CDrawingElement* pElement)
                    {
                        if (bSkipEdges && pElement->GetEntityType() == KVR_Edge)
                            return;
                        if (pElement->GetMaterial() == pMaterial)
                            selection.Add(pElement, true);
                        // A face matches with either side, whichever side is in view: a face white
                        // in front and red behind is selected for both materials.
                        if (CFace* pFace = AsSelectableFace(pElement);
                            pFace != nullptr && pFace->GetBackMaterial() == pMaterial)
                            selection.Add(pFace, true);
                    });
}

// Counts the Add calls that answered true, not the faces on the edge.
int SelectEdgeFaces(CSelectionSet& selection, CEdge* pEdge)
{
    if (pEdge == nullptr)
        return 0;
    int added = 0;
    ForEachIn<CFace>(pEdge->EnumFaces(),
                     [&](CFace* pFace)
                     {
                         if (selection.Add(pFace, true))
                             ++added;
                     });
    return added;
}

int SelectFaceNeighbours(CSelectionSet& selection, CFace* pFace)
{
    if (pFace == nullptr)
        return 0;
    int added = 0;
    // The edges of a face lead back to the face itself, so pFace is offered to the selection along
    // with its neighbours.
    ForEachIn<CEdge>(pFace->EnumEdges(), [&](CEdge* pEdge) { added += SelectEdgeFaces(selection, pEdge); });
    return added;
}

void SelectFaceEdges(CSelectionSet& selection, CFace* pFace)
{
    if (pFace == nullptr)
        return;
    ForEachIn<CEdge>(pFace->EnumEdges(), [&](CEdge* pEdge) { selection.Add(pEdge, true); });
}

// The edge the walk came from is pExcept. The worklist must be the one the caller is walking: an
// edge selected here without being listed there would never have its own neighbours visited, since
// the Contains test would skip it from then on.
void SelectVertexEdges(CVertex* pVertex, CEdge* pExcept, CSelectionSet& selection,
                       std::vector<CEntity*>& worklist)
{
    if (pVertex == nullptr)
        return;
    ForEachIn<CEdge>(pVertex->EnumEdges(),
                     [&](CEdge* pEdge)
                     {
                         if (pEdge != pExcept && !selection.Contains(pEdge))
                         {
                             selection.Add(pEdge, true);
                             worklist.push_back(pEdge);
                         }
                     });
}

// ---- extension after undo and redo

void ExtendSelectionToCurves(CSelectionSet& selection, int flags, int mode)
{
    // Works on the members as they were at the start, so edges added on the way are not extended
    // in their turn.
    for (CEntity* pEntity : Members(selection))
    {
        ExtendSelectionToCurve(pEntity, selection, flags, mode);
        if ((flags & kExtendEdgeEnds) != 0)
        {
            if (CEdge* pEdge = AsSelectableEdge(pEntity))
            {
                // The ends go in as vertices, which brings in other curves meeting there unless
                // kExtendNoVertexCurves is set. A null end is ignored by the callee.
                ExtendSelectionToCurve(pEdge->GetStart(), selection, flags, mode);
                ExtendSelectionToCurve(pEdge->GetEnd(), selection, flags, mode);
            }
        }
    }
}

void ExtendSelectionToCurve(CEntity* pEntity, CSelectionSet& selection, int flags, int mode)
{
    if (CEdge* pEdge = AsSelectableEdge(pEntity))
    {
        // An edge that belongs to no curve leaves the selection as it is, in either mode.
        if (pEdge->GetCurve() != nullptr)
            ApplyModeToCurveOf(selection, pEdge, mode);
        return;
    }
    auto* pVertex = dynamic_cast<CVertex*>(pEntity);
    if ((flags & kExtendNoVertexCurves) != 0 || pVertex == nullptr)
        return;
    std::vector<CEdge*> edges;
    ForEachIn<CEdge>(pVertex->EnumEdges(), [&](CEdge* pEdge) { edges.push_back(pEdge); });
    // A curve running through the vertex has two edges there. Example: e1 and e2 of one curve meet
    // the straight edge e3; e1 applies the mode to the curve, e2 is skipped as handled, and e3 is
    // skipped for having no curve.
    std::vector<CCurve*> handled;
    for (CEdge* pEdge : edges)
    {
        CCurve* pCurve = pEdge->GetCurve();
        if (pCurve == nullptr || std::find(handled.begin(), handled.end(), pCurve) != handled.end())
            continue;
        handled.push_back(pCurve);
        if ((flags & kExtendNotAtCurvePoints) != 0 && IsCurveLandmark(pCurve, pVertex))
            return;
        ApplyModeToCurveOf(selection, pEdge, mode);
    }
}

void ExtendSelectionToSurfaces(CSelectionSet& selection, int flags, int mode)
{
    // This list is shared with ExtendSelectionToSurface, which nulls the entries it has dealt
    // with.
    std::vector<CEntity*> pending = Members(selection);
    if (pending.empty())
        return;
    // The first member's options stand for the whole selection; the check above guarantees that
    // there is one.
    const CRenderingOptions* pOptions = OptionsOf(pending.front());
    if ((flags & kExtendSoftEdgeSurface) != 0 && pOptions != nullptr && !pOptions->GetDrawHidden())
    {
        for (CEntity*& pEntry : pending)
        {
            CEdge* pEdge = AsSelectableEdge(pEntry);
            // Exactly two uses are required here; a soft edge with more is left to
            // ExtendSelectionToSurface.
            if (pEdge == nullptr || !pEdge->IsSoft(pOptions) || pEdge->CountEdgeUses() != 2)
                continue;
            CFace* pFace = nullptr;
            std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
            faces->Next(pFace);
            selection.Remove(pEdge, true);
            if (pFace != nullptr)
                selection.Add(pFace, true);
            // The edge's face takes its place in the list, so the loop below extends from the
            // face. If there is no face the entry becomes null and is skipped.
            pEntry = pFace;
        }
    }
    // Handles a smooth surface once, however many of its faces are selected. Example: with f1 and
    // f2 on one surface and g on another, the call for f1 nulls entries 0 and 1, and the next call
    // is for g.
    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (pending[i] != nullptr)
            ExtendSelectionToSurface(pending[i], selection, flags, mode, pending);
    }
}

void ExtendSelectionToSurface(CEntity* pEntity, CSelectionSet& selection, int flags, int mode,
                              std::vector<CEntity*>& pending)
{
    CFace* pFace = AsSelectableFace(pEntity);
    if (pFace == nullptr)
    {
        CEdge* pEdge = AsSelectableEdge(pEntity);
        const CRenderingOptions* pOptions = OptionsOf(pEntity);
        // A soft edge stands for its surface just while hidden geometry is not drawn and at least
        // two faces use it. Any other non-face entity is left untouched.
        if ((flags & kExtendSoftEdgeSurface) == 0 || pEdge == nullptr || pOptions == nullptr ||
            pOptions->GetDrawHidden() || !pEdge->IsSoft(pOptions) || pEdge->CountEdgeUses() < 2)
            return;
        CFace* pFirst = nullptr;
        std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
        faces->Next(pFirst);
        // The callee takes the face path, which does not read flags, so 0 is enough.
        if (pFirst != nullptr)
            ExtendSelectionToSurface(pFirst, selection, 0, mode, pending);
        // Done last, so the edge itself ends up unselected whatever the mode did to the surface.
        selection.Remove(pEdge, true);
        return;
    }
    CEntitySet surface;
    pFace->CollectSmoothSurface(surface);
    // Runs before the size test below, so a surface that needs no change is also marked as
    // handled. The caller's current entry may be nulled too, which is harmless because pEntity is
    // a copy of the pointer.
    for (CEntity*& pEntry : pending)
    {
        if (pEntry != nullptr && surface.Contains(pEntry))
            pEntry = nullptr;
    }
    std::vector<CEntity*> group;
    surface.GetEntities(group);
    // A surface of one member has nothing to be extended to. Mode 0 goes on, since even a single
    // member may have to be dropped.
    if (mode != 0 && group.size() < 2)
        return;
    ApplyModeToGroup(selection, group, mode);
}
