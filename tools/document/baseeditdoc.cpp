/*
 * Carries out the editing commands of a document on its model: hiding, deleting, exploding, moving
 * axes, softening, dividing, intersecting, checking, undo and redo. The query methods only read
 * the selection, the undo manager and the axes, while the commands that edit entities work between
 * the start and the commit of one undo operation, mostly through RunOperation. The selection set
 * is input and output at once: a command takes its entities from it and often leaves it empty or
 * filled with the result. m_hiddenEntities links the hide commands, which fill it, with
 * UnhideLast, which shows what it holds. Where a command turns the selection's listeners off, it
 * turns them on again before it ends.
 */
#include "tools/document/baseeditdoc.h"

#include <memory>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "geometry/tolerance.h"
#include "model/algorithms/faceintersector.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/drawingelement.h"
#include "model/entity/filters.h"
#include "model/entity/selectioncommands.h"
#include "model/entity/selectionset.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tools/alignaxestoface.h"
#include "tools/document/edittexturehelper.h"
#include "tools/inference/inputpointfinder.h"
#include "tools/toolsnotifications.h"
#include "viewapi/isketchview.h"

namespace
{

// This id is more than a label: HideSelection and HideOrShowMatching compare it with GetNameId()
// of the top undo operation to tell whether the last step was a hide too. A hide run under another
// id would break the chain that UnhideLast depends on.
constexpr UINT kHideOperation = 20051;
constexpr UINT kShowOperation = 20052;
constexpr UINT kDeleteOperation = 20041;
constexpr UINT kEraseCoplanarOperation = 20429;
constexpr UINT kExplodeOperation = 20056;
constexpr UINT kAxesOperation = 20050;
constexpr UINT kSoftenOperation = 21379;
constexpr UINT kDivideOperation = 20504;
constexpr UINT kOrientOperation = 20430;
// Shared by RepairFaces and CheckModel, so their steps cannot be told apart by the operation's id.
constexpr UINT kCheckOperation = 20123;
constexpr UINT kExplodeCurveOperation = 20133;
constexpr UINT kCurveFlagOperation = 20156;
constexpr UINT kIntersectOperation = 21584;
constexpr UINT kNoIntersectionMessage = 21544;
constexpr UINT kRepairTitle = 20638;
constexpr UINT kNothingExplodedMessage = 20322;
constexpr UINT kCheckTitle = 21870;
constexpr UINT kCheckProblemsTitle = 21871;

// CanGroupSelection compares these with GetEntityType() as plain numbers, so they must stay equal
// to what the entities answer.
constexpr int kTypeInstance = 5;
constexpr int kTypeGroup = 20;
constexpr int kTypeImage = 21;

// Answers null for a null entity as well as for one that is not a drawing element, so callers need
// a single test.
CDrawingElement* AsElement(CEntity* pEntity)
{
    return dynamic_cast<CDrawingElement*>(pEntity);
}

// Calls the action for every item an owner's enumerator hands out; the enumerator is deleted after.
template <typename T, typename Enum, typename Action> void ForEachOf(Enum* pEnum, Action action)
{
    // The unique_ptr takes ownership at once, so the enumerator is freed on every way out, and a
    // null one counts as having no items. A return inside the action skips just that item; the
    // walk itself goes on.
    std::unique_ptr<Enum> walk(pEnum);
    if (!walk)
        return;
    T* pItem = nullptr;
    while (walk->Next(pItem))
        if (pItem != nullptr)
            action(pItem);
}

// The options soft edges are judged by: the active view's, else the model's.
const CRenderingOptions* SoftOptions(CKorvantaModel& model)
{
    if (ISketchView* pView = GetActiveView())
        if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
            return pOptions;
    return model.GetRenderingOptions();
}

// A snapshot of the pointers, for loops whose body may change the set: iterating the set itself
// while entities join or leave it would not be sound. It keeps the pointers, not the entities,
// alive.
std::vector<CEntity*> EntitiesOf(const CEntitySet& set)
{
    std::vector<CEntity*> entities;
    set.GetEntities(entities);
    return entities;
}

} // namespace

// The hidden list listens to the undo manager for the whole life of the document; the destructor
// takes it off again.
CBaseEditDoc::CBaseEditDoc()
{
    if (CUndoManager* pUndo = GetUndoManager())
        pUndo->AddListener(&m_hiddenEntities);
}

// The listener must be removed here: m_hiddenEntities is a member and is destroyed right after
// this body, and the manager would be left with a pointer to it. The texture edit monitor is owned
// by the document, and deleting it when null does nothing.
CBaseEditDoc::~CBaseEditDoc()
{
    ForgetCopiedSelection();
    if (CUndoManager* pUndo = GetUndoManager())
        pUndo->RemoveListener(&m_hiddenEntities);
    delete m_pTextureEditMonitor;
    m_pTextureEditMonitor = nullptr;
}

// The list of hidden entities is emptied together with the contents, so that a later UnhideLast
// does not work on entities of the model that was just cleared.
void CBaseEditDoc::DeleteContents()
{
    CBaseDoc::DeleteContents();
    m_hiddenEntities.EraseAll();
}

// ---- menu queries

bool CBaseEditDoc::CanUndo() const
{
    const CUndoManager* pUndo = GetUndoManager();
    return pUndo != nullptr && pUndo->CanUndo();
}

bool CBaseEditDoc::CanRedo() const
{
    const CUndoManager* pUndo = GetUndoManager();
    return pUndo != nullptr && pUndo->CanRedo();
}

bool CBaseEditDoc::HasSelection()
{
    return !m_model.GetSelectionSet().empty();
}

// One unlocked entity among locked ones is enough for true; an empty selection answers false.
bool CBaseEditDoc::HasUnlockedSelection()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    return !selection.empty() && !selection.IsAllLocked();
}

// With bAll false, one hidden element is enough; with bAll true, no visible one may be present.
// Two hidden and one visible element give true for the first and false for the second. Entities
// that are not drawing elements are passed over, so a selection without any drawing element
// answers false both ways.
bool CBaseEditDoc::IsSelectionHidden(bool bAll)
{
    bool bAnyHidden = false;
    bool bAnyVisible = false;
    for (CEntity* pEntity : m_model.GetSelectionSet())
        if (CDrawingElement* pElement = AsElement(pEntity))
        {
            if (pElement->IsHiddenFlag())
                bAnyHidden = true;
            else
                bAnyVisible = true;
        }
    return bAll ? bAnyHidden && !bAnyVisible : bAnyHidden;
}

// Tests the same two conditions by which ExplodeSelection picks its elements. That method asserts
// and shows a message when nothing qualifies, so this query belongs before it.
bool CBaseEditDoc::CanExplodeSelection()
{
    for (CEntity* pEntity : m_model.GetSelectionSet())
        if (CDrawingElement* pElement = AsElement(pEntity))
            if (pElement->CanExplode() && !pElement->IsLocked())
                return true;
    return false;
}

// Refuses while an operation is open. Otherwise locked entities do not count: two unlocked ones
// can be grouped whatever they are, and a single one only when it is not already an instance, a
// group or an image. A face selected with a locked edge leaves one unlocked entity, the face, and
// answers true.
bool CBaseEditDoc::CanGroupSelection()
{
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr)
        return false;
    CEntitySet unlocked;
    m_model.GetSelectionSet().GetUnlockedEntities(unlocked);
    if (unlocked.empty())
        return false;
    if (unlocked.size() >= 2)
        return true;
    const int type = unlocked.First()->GetEntityType();
    return type != kTypeInstance && type != kTypeGroup && type != kTypeImage;
}

// True as soon as one edge with exactly two uses turns up, that is, one lying between two sides
// that could be smoothed. It may be selected itself or lie in the definition of a selected,
// unlocked instance that is not an image. Only the definition's own elements are looked at, not
// those of instances nested in it.
bool CBaseEditDoc::CanSoftenSelection()
{
    if (!HasUnlockedSelection())
        return false;
    for (CEntity* pEntity : m_model.GetSelectionSet())
    {
        if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            if (pEdge->CountEdgeUses() == 2)
                return true;
            continue;
        }
        CComponentInstance* pInstance = dynamic_cast<CComponentInstance*>(pEntity);
        if (pInstance == nullptr || pInstance->IsLocked() || dynamic_cast<CImage*>(pInstance) != nullptr)
            continue;
        if (CComponentDefinition* pDefinition = pInstance->GetDefinition())
            for (CDrawingElement* pElement : pDefinition->GetElements())
                if (CEdge* pEdge = dynamic_cast<CEdge*>(pElement))
                    if (pEdge->CountEdgeUses() == 2)
                        return true;
    }
    return false;
}

bool CBaseEditDoc::AreAxesMoved()
{
    CSketchCS* pAxes = m_model.GetActiveSketchCS();
    return pAxes != nullptr && !pAxes->GetTransformation().IsIdentity();
}

// Compares the drawing axes with the active component's own: first the three directions, then the
// origin, both within the length tolerance.
bool CBaseEditDoc::AxesDifferFromComponent()
{
    CSketchCS* pAxes = m_model.GetActiveSketchCS();
    if (pAxes == nullptr)
        return false;
    const tavrel::geometry::CTransformation& t = m_model.GetActiveComponentTransform();
    const double tol = tavrel::geometry::g_lengthTolerance;
    const tavrel::geometry::CUnitVector3d axes[3] = {t.GetXAxis(), t.GetYAxis(), t.GetZAxis()};
    for (int i = 0; i < 3; ++i)
    {
        // The directions are unit vectors, so the length of their difference measures the angle
        // between them: 0 for equal axes, about 0.0017 for a turn of 0.1 degrees, 1.41 for a right
        // angle and 2 for opposite ones.
        const tavrel::geometry::CVector3d d = pAxes->GetAxis(i) - axes[i];
        if (d.Length() > tol)
            return true;
    }
    return !pAxes->GetOrigin().IsEqual(t.GetOrigin(), tol);
}

// Both answers are set to false first, so the caller's old values do not matter. Edges without a
// curve do not count.
void CBaseEditDoc::GetSelectedCurveState(bool& bHasCurves, bool& bHasUnflaggedCurve)
{
    bHasCurves = false;
    bHasUnflaggedCurve = false;
    for (CEntity* pEntity : m_model.GetSelectionSet())
    {
        CEdge* pEdge = dynamic_cast<CEdge*>(pEntity);
        CCurve* pCurve = pEdge != nullptr ? pEdge->GetCurve() : nullptr;
        if (pCurve == nullptr)
            continue;
        bHasCurves = true;
        // Once an unflagged curve is found both answers are true and nothing later can change
        // them, hence the early return.
        if (!pCurve->IsFaceted())
        {
            bHasUnflaggedCurve = true;
            return;
        }
    }
}

// ---- hide and unhide

void CBaseEditDoc::RecordHiddenState(CDrawingElement* pElement)
{
    if (m_hiddenEntities.IsEmpty() || pElement == nullptr)
        return;
    m_hiddenEntities.RemoveAllWithUndo();
    if (pElement->IsHiddenFlag())
        m_hiddenEntities.AddWithUndo(pElement);
    else
        m_hiddenEntities.RemoveWithUndo(pElement);
}

// Hides the unlocked, visible part of the selection as one undo step and remembers it for
// UnhideLast. Locked elements are put aside first and are selected again at the end. With
// bAlsoFacesOfEdges the faces at each hidden edge are hidden and remembered as well.
void CBaseEditDoc::HideSelection(bool bAlsoFacesOfEdges)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty() || selection.IsAllLocked())
        return;
    CEntitySet locked;
    selection.GetLockedElements(locked);
    // Done before anything is hidden, so that a soft edge between two selected faces goes with
    // them and does not stay behind as a loose line.
    AddEnclosedSoftEdges(selection);

    CUndoManager* pUndo = GetUndoManager();
    CUndoOperation* pTop = pUndo != nullptr ? pUndo->GetUndoOperation() : nullptr;
    // Read before the new operation starts, because the question is what the step before this one
    // was. Hide A and then B with nothing in between: the second call continues, the list holds A
    // and B, and UnhideLast shows both. With another operation between them the list is emptied
    // first and holds B alone.
    const bool bContinues = pTop != nullptr && pTop->GetNameId() == kHideOperation;

    selection.DisableListeners();
    if (pUndo != nullptr)
    {
        // An operation still open is given up before the new one starts.
        if (pUndo->GetCurrentOperation() != nullptr)
            pUndo->AbortOperation(3, true);
        pUndo->StartOperation(kHideOperation, false, false);
    }
    // Taken after the enclosed soft edges were added, so they are selected again too when hidden
    // geometry is drawn.
    const CEntitySet before(selection);
    CSelectionSet copy(selection);
    // The loop below empties the set it works on. A continuing hide uses up the selection itself,
    // a fresh one a copy; the Clear after the loop makes both cases end alike.
    CSelectionSet& work = bContinues ? selection : copy;
    if (!bContinues)
        m_hiddenEntities.RemoveAllWithUndo();

    while (!work.empty())
    {
        CEntity* pFirst = work.First();
        work.PopFirst();
        CDrawingElement* pElement = AsElement(pFirst);
        // Elements already hidden are skipped and so do not enter the list: UnhideLast must not
        // show something that this hide did not hide.
        if (pElement == nullptr || pElement->IsHiddenFlag() || pElement->IsLocked())
            continue;
        pElement->SetHidden(true);
        m_hiddenEntities.AddWithUndo(pElement);
        if (!bAlsoFacesOfEdges)
            continue;
        if (CEdge* pEdge = dynamic_cast<CEdge*>(pElement))
            ForEachOf<CFace>(pEdge->EnumFaces(),
                             [&](CFace* pFace)
                             {
                                 pFace->SetHidden(true);
                                 m_hiddenEntities.AddWithUndo(pFace);
                             });
    }
    selection.Clear(true);
    if (pUndo != nullptr)
        pUndo->CommitOperation(2);

    // When the view draws hidden geometry the hidden elements are still on screen, so the whole
    // selection is restored and can be unhidden at once. Otherwise only the locked elements, which
    // were not hidden, stay selected.
    const CRenderingOptions* pOptions = SoftOptions(m_model);
    if (pOptions != nullptr && pOptions->GetDrawHidden())
        for (CEntity* pEntity : before)
            selection.Add(pEntity, true);
    for (CEntity* pEntity : locked)
        selection.Add(pEntity, true);
    selection.SetSelectedFlags(true);
    selection.EnableListeners(true);
}

void CBaseEditDoc::UnhideSelection()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty() || selection.IsAllLocked())
        return;
    RunOperation(kShowOperation, 2,
                 [&]
                 {
                     for (CEntity* pEntity : EntitiesOf(selection))
                     {
                         CDrawingElement* pElement = AsElement(pEntity);
                         if (pElement != nullptr && pElement->IsHiddenFlag() && !pElement->IsLocked())
                             pElement->SetHidden(false);
                     }
                 });
}

// A mixed selection is unhidden first. Of three unlocked elements with one hidden, the first call
// shows that one and the next call hides all three.
void CBaseEditDoc::ToggleHideSelection()
{
    if (IsSelectionHidden(false))
        UnhideSelection();
    else
        HideSelection(false);
}

// Works on the active component's own elements and does not go down into the definitions of its
// instances. Locked elements stay hidden.
void CBaseEditDoc::UnhideAll()
{
    CComponent* pRoot = m_model.GetActiveComponent();
    KV_ASSERT(pRoot);
    if (pRoot == nullptr || pRoot->IsEmpty())
        return;
    RunOperation(kShowOperation, 2,
                 [&]
                 {
                     // With everything being shown there is no last hide left to take back. The
                     // list is emptied inside the operation, with undo, so that it follows when
                     // the step is undone.
                     m_hiddenEntities.RemoveAllWithUndo();
                     const std::vector<CDrawingElement*> elements = pRoot->GetElements();
                     for (CDrawingElement* pElement : elements)
                         if (pElement != nullptr && pElement->IsHiddenFlag() && !pElement->IsLocked())
                             pElement->SetHidden(false);
                 });
}

// Shows what the hide commands gathered, which can be several hides in a row. The list is emptied
// after the loop, since the loop reads it by index.
void CBaseEditDoc::UnhideLast()
{
    if (m_hiddenEntities.IsEmpty())
        return;
    RunOperation(kShowOperation, 2,
                 [&]
                 {
                     for (int i = 0; i < m_hiddenEntities.GetCount(); ++i)
                         if (CDrawingElement* pElement = AsElement(m_hiddenEntities.GetAt(i)))
                             pElement->SetHidden(false);
                     m_hiddenEntities.RemoveAllWithUndo();
                 });
}

// Hides or shows each element that pMatch accepts, in the active component and in the definitions
// collected from it. Answers false only when there is no active component or it is empty; true
// does not mean that something matched.
bool CBaseEditDoc::HideOrShowMatching(bool bHide, bool (*pMatch)(CEntity*))
{
    CComponent* pActive = m_model.GetActiveComponent();
    KV_ASSERT(pActive);
    if (pActive == nullptr || pActive->IsEmpty())
        return false;
    CUndoManager* pUndo = GetUndoManager();
    if (bHide && pUndo != nullptr)
    {
        CUndoOperation* pTop = pUndo->GetUndoOperation();
        // A hide following another kind of step starts a new list, while one following a hide adds
        // to the old one, as in HideSelection.
        if (pTop != nullptr && pTop->GetNameId() != kHideOperation)
            m_hiddenEntities.EraseAll();
    }
    RunOperation(bHide ? kHideOperation : kShowOperation, 2,
                 [&]
                 {
                     std::vector<CComponent*> components{pActive};
                     CEntitySet definitions;
                     pActive->CollectDefinitions(definitions, true);
                     for (CEntity* pEntity : definitions)
                         if (CComponent* pComponent = dynamic_cast<CComponent*>(pEntity))
                             components.push_back(pComponent);
                     for (CComponent* pComponent : components)
                     {
                         // Copied, so that the walk does not depend on the component's own list
                         // while elements change.
                         const std::vector<CDrawingElement*> elements = pComponent->GetElements();
                         for (CDrawingElement* pElement : elements)
                         {
                             if (pElement == nullptr || !pMatch(pElement))
                                 continue;
                             if (bHide)
                                 m_hiddenEntities.AddWithUndo(pElement);
                             pElement->SetHidden(bHide);
                         }
                     }
                 });
    return true;
}

void CBaseEditDoc::HideConstructionGeometry(bool bHide)
{
    HideOrShowMatching(bHide,
                       [](CEntity* pEntity)
                       {
                           return dynamic_cast<CConstructionLine*>(pEntity) != nullptr ||
                                  dynamic_cast<CConstructionPoint*>(pEntity) != nullptr;
                       });
}

void CBaseEditDoc::HideSectionPlanes(bool bHide)
{
    HideOrShowMatching(bHide,
                       [](CEntity* pEntity) { return dynamic_cast<CSectionPlane*>(pEntity) != nullptr; });
}

// ---- deleting

void CBaseEditDoc::AddEnclosedSoftEdges(CEntitySet& entities)
{
    const CRenderingOptions* pOptions = SoftOptions(m_model);
    // An edge can be listed twice here, once from each of its faces, since the set is not changed
    // until the walk is over.
    std::vector<CEdge*> enclosed;
    for (CEntity* pEntity : entities)
    {
        CFace* pFace = dynamic_cast<CFace*>(pEntity);
        if (pFace == nullptr)
            continue;
        ForEachOf<CEdge>(pFace->EnumEdges(),
                         [&](CEdge* pEdge)
                         {
                             if (!pEdge->IsSoft(pOptions) || entities.Contains(pEdge))
                                 return;
                             bool bAllFacesIn = true;
                             ForEachOf<CFace>(pEdge->EnumFaces(), [&](CFace* pOther)
                                              { bAllFacesIn = bAllFacesIn && entities.Contains(pOther); });
                             if (bAllFacesIn)
                                 enclosed.push_back(pEdge);
                         });
    }
    // Added after the walk: the set must not change under its own iteration.
    for (CEdge* pEdge : enclosed)
    {
        // A selection set has an Add of its own with a second argument, so the real type decides
        // which one is called.
        if (CSelectionSet* pSelection = dynamic_cast<CSelectionSet*>(&entities))
            pSelection->Add(pEdge, true);
        else
            entities.Add(pEdge);
    }
}

// Gathers the soft edges that the erasing may leave without a face: those of the given faces and
// of the faces around the given edges and vertices, except edges already in the set. EraseEntities
// looks at them again after the erasing. They go through a set first, so that an edge met from two
// faces is listed once.
void CBaseEditDoc::CollectBorderSoftEdges(const CEntitySet& entities, std::vector<CEdge*>& edges)
{
    const CRenderingOptions* pOptions = SoftOptions(m_model);
    CEntitySet found;
    auto take = [&](CEdge* pEdge)
    {
        if (pEdge->IsSoft(pOptions) && !entities.Contains(pEdge))
            found.Add(pEdge);
    };
    auto takeFaceEdges = [&](CFace* pFace) { ForEachOf<CEdge>(pFace->EnumEdges(), take); };
    for (CEntity* pEntity : entities)
    {
        if (CFace* pFace = dynamic_cast<CFace*>(pEntity))
            takeFaceEdges(pFace);
        else if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
            ForEachOf<CFace>(pEdge->EnumFaces(), takeFaceEdges);
        else if (CVertex* pVertex = dynamic_cast<CVertex*>(pEntity))
            ForEachOf<CFace>(pVertex->EnumFaces(), takeFaceEdges);
    }
    // The set's own order is the entities' stable key order.
    for (CEntity* pEntity : found)
        edges.push_back(static_cast<CEdge*>(pEntity));
}

// Called while EraseEntities runs, also for entities that go as a side effect of erasing another.
// It takes them out of the set still to be worked off and out of the border edges, so that neither
// keeps a pointer to something erased.
void CDeleteSelectionHelper::OnEntityErased(CEntity* pEntity)
{
    if (dynamic_cast<CDrawingElement*>(pEntity) != nullptr && m_pPending != nullptr)
        m_pPending->Remove(pEntity);
    for (CEdge*& pEdge : m_edges)
        if (pEdge == pEntity)
        {
            // The slot is set to null, not removed, so the loop over the edges must test for null.
            // Each edge occurs once, so the search can stop.
            pEdge = nullptr;
            break;
        }
}

// Erases the unlocked elements of the set and then the soft edges left without a face. The set is
// used up: a selection gets its locked elements back, any other set ends empty. It opens no undo
// operation itself; DeleteSelection and DeleteEntities call it inside theirs.
void CBaseEditDoc::EraseEntities(CEntitySet& entities)
{
    AddEnclosedSoftEdges(entities);
    std::vector<CEdge*> border;
    CollectBorderSoftEdges(entities, border);
    CDeleteSelectionHelper helper(&entities, border, &m_model);
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr)
        pUndo->AddListener(&helper);

    CSelectionSet* pSelection =
        &entities == &m_model.GetSelectionSet() ? &m_model.GetSelectionSet() : nullptr;
    std::vector<CEntity*> keptLocked;
    // Takes the first entity anew on each round and holds no iterator, because erasing one element
    // can make the helper remove others from the set. The entity leaves the set before it is
    // looked at, so locked ones cannot keep the loop going for ever.
    while (!entities.empty())
    {
        CEntity* pEntity = entities.First();
        if (pSelection != nullptr)
            pSelection->Remove(pEntity, false);
        else
            entities.Remove(pEntity);
        CDrawingElement* pElement = AsElement(pEntity);
        if (pElement == nullptr)
            continue;
        if (pElement->IsLocked())
            keptLocked.push_back(pElement);
        else
            m_model.EraseElement(pElement);
    }
    if (pSelection != nullptr)
    {
        for (CEntity* pEntity : keptLocked)
            pSelection->Add(pEntity, true);
        pSelection->SetSelectedFlags(true);
    }
    // An edge bordering an erased face and a remaining one still has a use and stays; one whose
    // last face went has none and goes. The helper is still listening here, so an edge erased
    // along with an earlier one is already null.
    for (CEdge* pEdge : helper.GetEdges())
        if (pEdge != nullptr && pEdge->CountEdgeUses() == 0)
            m_model.EraseElement(pEdge);

    if (pUndo != nullptr)
        pUndo->RemoveListener(&helper);
    InvalidateActiveView();
}

void CBaseEditDoc::DeleteSelection()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty() || selection.IsAllLocked())
        return;
    selection.DisableListeners();
    RunOperation(kDeleteOperation, 2, [&] { EraseEntities(selection); });
    selection.EnableListeners(true);
}

void CBaseEditDoc::DeleteEntities(CEntitySet& entities)
{
    // The same set by address means the selection, which needs the test for locked entities and
    // the listeners turned off; DeleteSelection does both.
    if (&entities == &m_model.GetSelectionSet())
    {
        DeleteSelection();
        return;
    }
    if (entities.empty())
        return;
    RunOperation(kDeleteOperation, 2, [&] { EraseEntities(entities); });
}

// Without a selection the root component as a whole is treated. Otherwise each selected edge is
// tested by itself, and the selection ends empty whether or not its edges were erased.
void CBaseEditDoc::EraseCoplanarEdges()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    RunOperation(kEraseCoplanarOperation, 2,
                 [&]
                 {
                     if (selection.empty())
                     {
                         CMergeController::EraseCoplanarEdgesIn(m_model.GetRootComponent());
                         // Leaves only the lambda; RunOperation still gets to finish the
                         // operation.
                         return;
                     }
                     selection.DisableListeners();
                     while (!selection.empty())
                     {
                         CEntity* pEntity = selection.First();
                         selection.Remove(pEntity, true);
                         CEdge* pEdge = dynamic_cast<CEdge*>(pEntity);
                         CFace* pFirst = nullptr;
                         CFace* pSecond = nullptr;
                         if (pEdge != nullptr && pEdge->CountEdgeUses() == 2)
                         {
                             // The conditional picks the variable to assign to: the first face
                             // goes to pFirst, a later one to pSecond. If only one face turns up,
                             // pSecond stays null and the edge is kept.
                             ForEachOf<CFace>(pEdge->EnumFaces(), [&](CFace* pFace)
                                              { (pFirst == nullptr ? pFirst : pSecond) = pFace; });
                             if (pFirst != nullptr && pSecond != nullptr &&
                                 CEdge::FacesFitOnePlane(pFirst, pSecond))
                                 m_model.EraseCoplanarEdge(pEdge);
                         }
                     }
                     selection.EnableListeners(true);
                 });
}

// ---- exploding

bool CBaseEditDoc::ExplodeSelection()
{
    CUndoManager* pUndo = GetUndoManager();
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (pUndo != nullptr)
    {
        if (pUndo->GetCurrentOperation() != nullptr)
            pUndo->AbortOperation(3, true);
        pUndo->StartOperation(kExplodeOperation, false, false);
    }
    CEntitySetDbListener gathered;
    if (pUndo != nullptr)
        pUndo->AddListener(&gathered);
    bool bExploded = false;
    bool bInstanceExploded = false;
    bool bImageExploded = false;
    // Each pass takes one entity out, so the count at the start limits the loop even if exploding
    // puts new entities into the selection: with three selected there are at most three passes.
    // The second condition covers entities that vanish along the way.
    const int passes = selection.size();
    for (int pass = 0; pass < passes && !selection.empty(); ++pass)
    {
        CEntity* pEntity = selection.First();
        CDrawingElement* pElement = AsElement(pEntity);
        KV_ASSERT(pElement);
        selection.Remove(pEntity, true);
        if (pElement == nullptr || !pElement->CanExplode() || pElement->IsLocked())
            continue;
        CEntitySet fresh;
        pElement->Explode(&fresh);
        bExploded = true;
        // These casts read the element and so must come before EraseElement.
        if (dynamic_cast<CComponentInstance*>(pElement) != nullptr)
            bInstanceExploded = true;
        if (dynamic_cast<CImage*>(pElement) != nullptr)
            bImageExploded = true;
        m_model.EraseElement(pElement);
        gathered.Add(fresh);
    }
    if (pUndo != nullptr)
        pUndo->RemoveListener(&gathered);
    if (bImageExploded)
        if (CRenderingOptions* pOptions = m_model.GetRenderingOptions())
            pOptions->CheckTexturedMaterial(nullptr, true);
    if (bExploded)
    {
        // The old selection is replaced by the parts. Gathered entities that are not drawing
        // elements are left out.
        selection.DisableListeners();
        selection.Clear(true);
        for (CEntity* pEntity : gathered)
            if (AsElement(pEntity) != nullptr)
                selection.Add(pEntity, true);
        selection.EnableListeners(true);
    }
    // Remembered points may lie on what the explode replaced.
    if (ISketchView* pView = GetActiveView())
        if (CInputPointFinder* pFinder = pView->GetInputPointFinder())
            pFinder->ForgetInferences();
    if (pUndo != nullptr)
        pUndo->CommitOperation(bInstanceExploded ? 131 : 3);
    if (!bExploded)
    {
        KV_ASSERT(0);
        AfxMessageBox(kNothingExplodedMessage);
    }
    CNotificationCenter::GetInstance()->PostNotification(notification::kOnExplode, &m_model);
    return bInstanceExploded;
}

// ---- axes, edges, faces

void CBaseEditDoc::ResetAxes()
{
    CSketchCS* pAxes = m_model.GetActiveSketchCS();
    if (pAxes == nullptr)
        return;
    RunOperation(kAxesOperation, 2, [&] { pAxes->Reset(); });
}

void CBaseEditDoc::AlignAxesWithComponent()
{
    CSketchCS* pAxes = m_model.GetActiveSketchCS();
    if (pAxes == nullptr)
        return;
    RunOperation(kAxesOperation, 2, [&] { pAxes->SetTransformation(m_model.GetActiveComponentTransform()); });
}

void CBaseEditDoc::AlignAxesWithFace()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    CFace* pFace = nullptr;
    for (CEntity* pEntity : selection)
        if ((pFace = dynamic_cast<CFace*>(pEntity)) != nullptr)
            break;
    if (pFace == nullptr)
        return;
    AlignAxesToFace(pFace, GetActiveView(), m_model.GetActiveSketchCS());
}

// Takes a snapshot, because dissolving the curve of one edge also concerns its other edges.
// GetCurve is asked again at each edge, so one whose curve has already gone is passed over.
void CBaseEditDoc::ExplodeCurves(const CEntitySet& entities)
{
    RunOperation(kExplodeCurveOperation, 2,
                 [&]
                 {
                     for (CEntity* pEntity : EntitiesOf(entities))
                         if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
                             if (pEdge->GetCurve() != nullptr)
                                 pEdge->DissolveCurve();
                 });
}

void CBaseEditDoc::SetCurveFlags(const CEntitySet& entities)
{
    RunOperation(kCurveFlagOperation, 2,
                 [&]
                 {
                     for (CEntity* pEntity : entities)
                         if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
                             pEdge->MarkCurve();
                 });
}

// The mode chooses what the selection is intersected with: 0 the selection itself, 1 no iterator
// at all, 2 the contents of the active component. The selection is cleared afterwards even when no
// intersection was found.
void CBaseEditDoc::Intersect(int mode)
{
    CComponent* pActive = m_model.GetActiveComponent();
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (pActive == nullptr || selection.empty())
        return;
    RunOperation(kIntersectOperation, 2,
                 [&]
                 {
                     CEntitySet results;
                     CFaceIntersector intersector(pActive, &results, false, nullptr);
                     std::unique_ptr<IEntityIterator> others;
                     if (mode == 0)
                         others.reset(selection.CreateIterator());
                     else if (mode == 2)
                         others.reset(pActive->CreateIterator());
                     // The intersector gets a copy to work on, so the selection that the iterator
                     // of mode 0 walks is a separate set.
                     CEntitySet working(selection);
                     if (!intersector.Run(working, others.get(), nullptr, true))
                         AfxMessageBox(kNoIntersectionMessage);
                     selection.Clear(true);
                 });
}

void CBaseEditDoc::IntersectSelected()
{
    Intersect(0);
}

void CBaseEditDoc::IntersectWithModel()
{
    Intersect(1);
}

void CBaseEditDoc::IntersectWithContext()
{
    Intersect(2);
}

void CBaseEditDoc::RepairFaces()
{
    // Emptied first, so that the log shown at the end tells of this repair only.
    ClearMessageLog();
    RunOperation(kCheckOperation, 3,
                 [&]
                 {
                     if (CComponent* pRoot = m_model.GetRootComponent())
                         pRoot->FixNonPlanarFaces();
                 });
    CString title;
    title.LoadString(kRepairTitle);
    ShowMessageLog(title);
    UpdateViews();
}

void CBaseEditDoc::HideAxes()
{
    CRenderingOptions* pOptions = m_model.GetRenderingOptions();
    if (pOptions == nullptr || !pOptions->GetDisplaySketchAxes())
        return;
    pOptions->SetDisplaySketchAxes(false);
    InvalidateActiveView();
}

// Sets both properties on the selected edges. Edges made soft leave the selection afterwards; with
// bSoft false it stays as it was. The edges are listed during the operation and removed after it,
// not while they are being changed.
void CBaseEditDoc::SetSoftSmooth(bool bSoft, bool bSmooth)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    std::vector<CEntity*> softened;
    RunOperation(kSoftenOperation, 3,
                 [&]
                 {
                     for (CEntity* pEntity : EntitiesOf(selection))
                         if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
                         {
                             pEdge->SetSoftAndSmooth(bSoft, bSmooth);
                             if (bSoft)
                                 softened.push_back(pEdge);
                         }
                 });
    if (softened.empty())
        return;
    selection.DisableListeners();
    for (CEntity* pEntity : softened)
        selection.Remove(pEntity, true);
    selection.EnableListeners(true);
}

// Divides the first edge found in the selection and adds the resulting edges to it; further
// selected edges are ignored. A number below 2 does nothing.
void CBaseEditDoc::DivideSelectedEdges(int n)
{
    if (n < 2)
        return;
    CSelectionSet& selection = m_model.GetSelectionSet();
    CEdge* pEdge = nullptr;
    for (CEntity* pEntity : selection)
        if ((pEdge = dynamic_cast<CEdge*>(pEntity)) != nullptr)
            break;
    if (pEdge == nullptr)
        return;
    RunOperation(kDivideOperation, 3,
                 [&]
                 {
                     std::vector<CEdge*> made;
                     CCurve* pCurve = pEdge->GetCurve();
                     // An edge of a true arc stands for the whole arc, so the division starts from
                     // the arc's first edge, whichever of its edges was selected.
                     CEdge* pTarget =
                         pCurve != nullptr && pCurve->IsTrueArc() && pCurve->GetFirstEdge() != nullptr
                             ? pCurve->GetFirstEdge()
                             : pEdge;
                     pTarget->Divide(n, &made);
                     for (CEdge* pNew : made)
                         selection.Add(pNew, true);
                 });
}

void CBaseEditDoc::OrientFaces()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    RunOperation(kOrientOperation, 2,
                 [&]
                 {
                     if (selection.empty())
                     {
                         if (CComponent* pRoot = m_model.GetRootComponent())
                             pRoot->OrientFaces(false, false);
                         return;
                     }
                     CEntitySet reached;
                     for (CEntity* pEntity : EntitiesOf(selection))
                     {
                         CFace* pFace = dynamic_cast<CFace*>(pEntity);
                         // A face that an earlier walk reached does not start another. If the walk
                         // from A takes in B, B is passed over and the side A has decides for
                         // both; an unconnected C starts a walk of its own.
                         if (pFace != nullptr && !reached.Contains(pFace))
                             pFace->OrientConnectedFaces(reached);
                     }
                 });
}

// Checks the model, and mends it when bFix is set, as one undo step. The log is shown when
// something was found or bAlwaysShow asks for it. Answers true only for code 0.
bool CBaseEditDoc::CheckModel(bool bFix, bool bAlwaysShow)
{
    ClearMessageLog();
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kCheckOperation, false, false);
    const int code = m_model.CheckValidity(bFix ? 1 : 0, true);
    if (code == 4)
        KV_ASSERT(0);
    CComponent* pRoot = m_model.GetRootComponent();
    if (bFix && pRoot != nullptr)
        if (CMaterialManager* pMaterials = pRoot->GetMaterialManager())
        {
            // The counts are rebuilt from nothing, so the reset must come first: adding the
            // references to the old counts would count each use twice.
            pMaterials->ResetReferenceCounts();
            pRoot->AddMaterialReferences();
        }
    if (pUndo != nullptr)
        pUndo->CommitOperation(3, true);
    CString title;
    title.LoadString(kCheckTitle);
    if (code != 0)
    {
        CString more;
        more.LoadString(kCheckProblemsTitle);
        title += more;
    }
    if (code != 0 || bAlwaysShow)
        ShowMessageLog(title);
    UpdateViews();
    return code == 0;
}

// The active tool is cancelled first, as it may hold on to geometry that the undo removes. Both
// returns of this order come before the listeners are turned off, so they cannot stay off.
void CBaseEditDoc::Undo()
{
    if (CToolManager* pCurrent = CToolManager::GetCurrent())
        pCurrent->CancelActiveTool(2, nullptr);
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo == nullptr)
        return;
    CSelectionSet& selection = m_model.GetSelectionSet();
    selection.DisableListeners();
    pUndo->Undo();
    // The undo can change which entities are selected, so their flags are set anew, and the
    // selection is then extended to whole curves and surfaces.
    selection.SetSelectedFlags(true);
    ExtendSelectionToCurves(selection, 1, 1);
    ExtendSelectionToSurfaces(selection, 1, 1);
    selection.EnableListeners(true);
}

// Follows the same order as Undo, for the same reasons.
void CBaseEditDoc::Redo()
{
    if (CToolManager* pCurrent = CToolManager::GetCurrent())
        pCurrent->CancelActiveTool(2, nullptr);
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo == nullptr)
        return;
    CSelectionSet& selection = m_model.GetSelectionSet();
    selection.DisableListeners();
    pUndo->Redo();
    selection.SetSelectedFlags(true);
    ExtendSelectionToCurves(selection, 1, 1);
    ExtendSelectionToSurfaces(selection, 1, 1);
    selection.EnableListeners(true);
}

// Replaces the selection by the active component's own elements that the filter accepts; a null
// filter accepts all of them. Answers the new number of selected entities.
int CBaseEditDoc::SelectAll(IEntityMatch* pFilter)
{
    CComponent* pActive = m_model.GetActiveComponent();
    if (pActive == nullptr)
        return 0;
    CSelectionSet& selection = m_model.GetSelectionSet();
    selection.DisableListeners();
    const int oldCount = selection.size();
    selection.Clear(true);
    ISketchView* pView = GetActiveView();
    for (CDrawingElement* pElement : pActive->GetElements())
    {
        if (pElement == nullptr || (pFilter != nullptr && !pFilter->Matches(pElement)))
            continue;
        // Asks about this view rather than the element's own flag, so that nothing the view does
        // not show gets selected. Without an active view this test is left out.
        if (pView != nullptr && pElement->IsHidden(pView))
            continue;
        selection.Add(pElement, true);
    }
    selection.EnableListeners(true);
    const int newCount = selection.size();
    // Only when the selection was empty before and is empty now is there nothing to redraw.
    if (oldCount > 0 || newCount > 0)
        UpdateViews();
    return newCount;
}
