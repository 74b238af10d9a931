/*
 * Keeps a model's component definitions in one ordered vector, with lookup by name, GUID and path,
 * and with merging, saving and checking. Add and Remove are the base operations that keep the
 * vector, the parent pointers and the notifications in step; AddDefinition and RemoveDefinition
 * put undo records around them. Saving writes a copy sorted by dependency, while loading rebuilds
 * the vector and then takes out instances that would make a definition contain itself. Those
 * instances stay with the list until it is destroyed. GetUniqueNameFromIndex answers from a name
 * index, so BuildNameIndex has to run before it.
 */
#include "model/components/definitionlist.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/instancepath.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CDefinitionList, CEntity, VERSIONABLE_SCHEMA | 0)

namespace
{

// A stack of the lists whose check is running: CheckOwnValidity pushes itself on entry and pops on
// the way out. The static is created at first use.
std::vector<CEntity*>& ListsUnderCheck()
{
    static std::vector<CEntity*> lists;
    return lists;
}

} // namespace

CDefinitionList::CDefinitionList() : m_bSortOnWrite(true) {}

// Copies the pointers, not the definitions, so both lists name the same objects, whose parent is
// still the old list until AdoptDefinitions runs. The dropped instances are not taken along, since
// two lists would then delete them.
CDefinitionList::CDefinitionList(const CDefinitionList& other)
    : CEntityInherit(other), m_defVec(other.m_defVec), m_bSortOnWrite(other.m_bSortOnWrite)
{
}

CDefinitionList::~CDefinitionList()
{
    // These instances were taken out of both their component and their definition, so nobody else
    // would delete them. The definitions themselves are not deleted here.
    for (CComponentInstance* pInstance : m_droppedInstances)
        delete pInstance;
}

// Both conditions matter: callers use GetUndoOperation() without a null test once this returns
// true.
bool CDefinitionList::IsRecording() const
{
    return g_bUndoRecording && GetUndoOperation() != nullptr;
}

// Null counts as a wrong type too: it raises the assertion and comes back as null, so callers have
// to test the result.
CComponentDefinition* CDefinitionList::AsDefinition(CEntity* pEntity)
{
    auto* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity);
    if (pDefinition == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "pDef");
    return pDefinition;
}

// ---- container operations

int CDefinitionList::GetCount() const
{
    return static_cast<int>(m_defVec.size());
}

bool CDefinitionList::IsEmpty() const
{
    return m_defVec.empty();
}

bool CDefinitionList::Contains(CEntity* pEntity) const
{
    CComponentDefinition* pDefinition = AsDefinition(pEntity);
    return pDefinition != nullptr &&
           std::find(m_defVec.begin(), m_defVec.end(), pDefinition) != m_defVec.end();
}

void CDefinitionList::Add(CEntity* pEntity)
{
    CComponentDefinition* pDefinition = AsDefinition(pEntity);
    if (pDefinition == nullptr)
        return;
    // A definition is listed at most once. Remove erases a single entry, so a second one would
    // outlive the removal and name a definition that has left the list.
    if (std::find(m_defVec.begin(), m_defVec.end(), pDefinition) != m_defVec.end())
    {
        KV_ASSERT(0);
        return;
    }
    pDefinition->SetParent(this);
    m_defVec.push_back(pDefinition);
    // The notification comes last, so a listener finds the definition in the list and with its
    // parent set.
    CComponentDefinition::Notify(kComponentAdded, pDefinition, nullptr);
}

bool CDefinitionList::Remove(CEntity* pEntity)
{
    CComponentDefinition* pDefinition = AsDefinition(pEntity);
    auto it = std::find(m_defVec.begin(), m_defVec.end(), pDefinition);
    if (pDefinition == nullptr || it == m_defVec.end())
        return false;
    // Listeners are told after the entry is gone but while the parent is still set, so they can
    // still see where the definition belonged. The definition is not deleted; the caller decides
    // what becomes of it.
    m_defVec.erase(it);
    CComponentDefinition::Notify(kComponentRemoved, pDefinition, nullptr);
    pDefinition->SetParent(nullptr);
    return true;
}

void CDefinitionList::EraseAll()
{
    // Empties the vector and nothing more: no notification is sent, no parent is reset and no
    // definition is deleted.
    m_defVec.clear();
}

CEntity* CDefinitionList::GetEntityAt(int index) const
{
    // The cast turns a negative index into a very large one, so a single comparison covers both
    // ends: -1 becomes 4294967295.
    if (static_cast<unsigned>(index) >= m_defVec.size())
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_defVec[static_cast<size_t>(index)];
}

IEntityIterator* CDefinitionList::CreateIterator() const
{
    // The caller owns the iterator; AddDefinition holds such a pointer in a unique_ptr.
    return new CDefinitionIterator(this);
}

CComponentDefinition* CDefinitionList::GetDefinition(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_defVec.size())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "(nIndex >= 0) && nIndex < m_defVec.size()");
        return nullptr;
    }
    return m_defVec[static_cast<size_t>(nIndex)];
}

bool CDefinitionIterator::Next(CEntity*& out)
{
    // The count is read again at each step, so entries appended during a walk are reached. Removal
    // shifts the walk: after entry 2 was returned m_index is 3, and if entry 2 is then removed,
    // the old entry 3 moves to 2 and is skipped.
    if (m_index < 0 || m_index >= m_pList->GetCount())
    {
        out = nullptr;
        return false;
    }
    // A null entry is handed out with the result true, so the end of the walk shows in the return
    // value and not in out.
    out = m_pList->GetDefinitions()[static_cast<size_t>(m_index++)];
    return true;
}

// ---- undo-aware operations

void CDefinitionList::AddDefinition(CComponentDefinition* pDefinition, bool bAddBackReferences)
{
    if (IsRecording())
        GetUndoOperation()->RecordAdd(pDefinition, this);
    Add(pDefinition);
    CKorvantaModel* pModel = GetModel();
    // Without a model there is nothing to register back references with, so the definition is
    // merely listed.
    if (!bAddBackReferences || pDefinition == nullptr || pModel == nullptr)
        return;
    std::unique_ptr<IEntityIterator> pEntities(pDefinition->CreateIterator());
    CEntity* pEntity = nullptr;
    while (pEntities->Next(pEntity))
        if (pEntity != nullptr)
            pEntity->AddBackReferences();
}

bool CDefinitionList::RemoveDefinition(CComponentDefinition* pDefinition)
{
    // Removal goes first, so a definition that was not in the list leaves no undo record behind.
    const bool bRemoved = Remove(pDefinition);
    if (bRemoved && IsRecording())
        GetUndoOperation()->RecordRemove(pDefinition, this);
    return bRemoved;
}

void CDefinitionList::InsertBefore(CComponentDefinition* pDefinition, CComponentDefinition* pBefore)
{
    if (IsRecording())
        GetUndoOperation()->RecordAdd(pDefinition, this);
    auto it = std::find(m_defVec.begin(), m_defVec.end(), pBefore);
    // When pBefore is not in the list the definition is appended through Add.
    if (it == m_defVec.end() || m_defVec.empty())
    {
        Add(pDefinition);
        return;
    }
    // The position is kept as a number because the insert below invalidates the iterator.
    const auto iBefore = it - m_defVec.begin();
    m_defVec.insert(it, pDefinition);
    // After inserting at position 2, pBefore stands at 3, and 3 - 1 gives back 2.
    const auto i = std::find(m_defVec.begin(), m_defVec.end(), pBefore) - m_defVec.begin() - 1;
    KV_ASSERT(i == iBefore);
}

// Makes this list the parent of its entries, which copying the pointers in the copy constructor
// does not do.
void CDefinitionList::AdoptDefinitions()
{
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr)
            pDefinition->SetParent(this);
}

bool CDefinitionList::HasUnusedDefinitions() const
{
    return std::any_of(m_defVec.begin(), m_defVec.end(),
                       [](CComponentDefinition* p) { return p != nullptr && p->GetInstanceCount() == 0; });
}

void CDefinitionList::PurgeUnused(bool bKeepComponents)
{
    // Erasing a definition can take away the last instance of another. Take [A, B], with A placed
    // only in B and B unused: the first pass skips A and erases B, the second erases A, and the
    // third finds nothing and ends the loop.
    bool bRemovedAny = true;
    while (bRemovedAny)
    {
        bRemovedAny = false;
        for (size_t i = 0; i < m_defVec.size();)
        {
            CComponentDefinition* pDefinition = m_defVec[i];
            const bool bUnused =
                pDefinition != nullptr && pDefinition->GetInstanceCount() == 0 &&
                (!bKeepComponents || pDefinition->GetType() != CComponentDefinition::kComponent);
            if (!bUnused || !Remove(pDefinition))
            {
                // The index moves on only when the entry stays. After a removal the next
                // definition has slid into position i and still has to be looked at.
                ++i;
                continue;
            }
            // The record is made after the entry has left the list and before Erase, since the
            // pointer must not be used once the definition is erased.
            if (IsRecording())
                GetUndoOperation()->RecordRemove(pDefinition, this);
            pDefinition->Erase();
            bRemovedAny = true;
        }
    }
}

void CDefinitionList::EraseContents(bool bEmptyList)
{
    // All notifications go out before the first erase, while the definitions can still be read by
    // the listeners.
    for (CComponentDefinition* pDefinition : m_defVec)
        CComponentDefinition::Notify(kComponentRemoved, pDefinition, nullptr);
    // Erasing deletes a definition while the list still names it: membership here goes by address
    // alone, since an entity set would read the dead definition's id.
    std::unordered_set<const CComponentDefinition*> erased;
    bool bErasedAny = true;
    while (bErasedAny)
    {
        bErasedAny = false;
        for (CComponentDefinition* pDefinition : m_defVec)
        {
            // The order of these tests is essential: an erased definition is recognised by its
            // address before GetInstanceCount would read it. As in PurgeUnused, the passes go on
            // because each erase can free the definitions placed inside. One whose count never
            // drops to zero is not erased.
            if (pDefinition == nullptr || erased.count(pDefinition) != 0 ||
                pDefinition->GetInstanceCount() != 0)
                continue;
            erased.insert(pDefinition);
            pDefinition->Erase();
            bErasedAny = true;
        }
    }
    if (bEmptyList)
        EraseAll();
}

void CDefinitionList::Erase()
{
    // The entries are left in the vector because the list itself goes next. Nothing may read
    // through them after this call.
    EraseContents(false);
    CEntity::Erase();
}

void CDefinitionList::EraseDefinition(CComponentDefinition* pDefinition)
{
    if (pDefinition == nullptr)
        return;
    // Erasing one instance can remove others with it, so the count is checked again at each step.
    // With 5 instances, if erasing number 4 leaves 2, then 3 and 2 are skipped and the loop goes
    // on at 1.
    for (int i = pDefinition->GetInstanceCount() - 1; i >= 0; --i)
    {
        if (i >= pDefinition->GetInstanceCount())
            continue;
        CComponentInstance* pInstance = pDefinition->GetInstance(i);
        auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent());
        if (pParent == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
            // An instance without a component as parent cannot be erased through one, so it is
            // reported and left.
            continue;
        }
        pInstance->EraseFrom(pParent);
    }
    // Leaving the list comes before Erase, so the undo record and the notification still deal with
    // a live definition.
    RemoveDefinition(pDefinition);
    pDefinition->Erase();
}

void CDefinitionList::EraseEmptyDefinitions(const CInstancePath& path)
{
    // Runs backwards with a fresh bounds test, because EraseDefinition shortens the vector and a
    // forward index would skip the entry that moves up.
    for (int i = static_cast<int>(m_defVec.size()) - 1; i >= 0; --i)
    {
        if (static_cast<size_t>(i) >= m_defVec.size())
            continue;
        CComponentDefinition* pDefinition = m_defVec[static_cast<size_t>(i)];
        if (pDefinition == nullptr || !pDefinition->IsEmpty())
            continue;
        bool bOnPath = false;
        for (int depth = 0; depth < path.GetDepth() && !bOnPath; ++depth)
        {
            CComponentInstance* pInstance = path.GetInstance(depth);
            // A definition placed by an instance on the path is kept even when empty, since
            // erasing it would erase its instances and leave the path naming them.
            bOnPath = pInstance != nullptr && pInstance->GetDefinition() == pDefinition;
        }
        if (!bOnPath)
            EraseDefinition(pDefinition);
    }
}

void CDefinitionList::InvalidateAllBounds()
{
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr)
            pDefinition->InvalidateBounds();
}

// ---- names

bool CDefinitionList::IsNameUnused(const CString& name, CComponentDefinition* pIgnore) const
{
    for (CComponentDefinition* pDefinition : m_defVec)
    {
        if (pDefinition == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pDef");
            continue;
        }
        // Case does not matter: "door" is taken when "Door" exists. pIgnore leaves one definition
        // out of the search, so it does not block its own name.
        if (pDefinition != pIgnore && pDefinition->GetName().CompareNoCase(name) == 0)
            return false;
    }
    return true;
}

// Tries the name as it is unless bAlwaysNumber is set, then counts up from 1 until the test
// accepts a candidate. An existing number is replaced and not continued: if "Door#3" is taken, the
// base becomes "Door" and "Door#1" is tried first. The test is a parameter so that the list search
// and the name index share the same numbering.
template <class IsAvailable>
CString CDefinitionList::MakeUniqueName(const CString& name, bool bAlwaysNumber, IsAvailable isAvailable)
{
    if (!bAlwaysNumber && isAvailable(name))
        return name;
    CString base = name;
    const int p = base.ReverseFind(u'#');
    // A leading # is kept, since cutting there would leave an empty base: "#5" goes on as "#5#1".
    if (p > 0)
    {
        const CString after = base.Mid(p + 1);
        // Looks at the first character after the last # only. "Door#" is cut to "Door", and
        // "Door#x" stays whole. "Door#12a" passes the test too, but the trims find no digit at its
        // end, so it becomes "Door#12a#1".
        if (after.IsEmpty() || (after[0] >= u'0' && after[0] <= u'9'))
        {
            base.TrimRight(u"0123456789");
            base.TrimRight(u'#');
        }
    }
    for (int n = 1;; ++n)
    {
        CString candidate;
        candidate.Format(u"%s#%d", static_cast<LPCTSTR>(base), n);
        if (isAvailable(candidate))
            return candidate;
    }
}

CString CDefinitionList::GetUniqueName(const CString& name, bool bAlwaysNumber,
                                       CComponentDefinition* pIgnore) const
{
    return MakeUniqueName(name, bAlwaysNumber,
                          [this, pIgnore](const CString& candidate)
                          { return IsNameUnused(candidate, pIgnore); });
}

// Searches the index and not the list, so names given since the last BuildNameIndex are unknown to
// it. The name returned is not entered either: asking twice for the same name gives the same
// answer.
CString CDefinitionList::GetUniqueNameFromIndex(const CString& name, bool bAlwaysNumber) const
{
    return MakeUniqueName(name, bAlwaysNumber,
                          [this](const CString& candidate)
                          {
                              CString upper = candidate;
                              upper.MakeUpper();
                              return m_nameIndex.count(upper) == 0;
                          });
}

// Names are stored in upper case, which makes the lookup ignore case just as IsNameUnused does.
// The index is a snapshot and does not follow later renames.
void CDefinitionList::BuildNameIndex()
{
    m_nameIndex.clear();
    for (CComponentDefinition* pDefinition : m_defVec)
    {
        if (pDefinition == nullptr)
            continue;
        CString upper = pDefinition->GetName();
        upper.MakeUpper();
        m_nameIndex.insert(upper);
    }
}

// With several matches the first in list order wins, so sorting the list can change the answer.
CComponentDefinition* CDefinitionList::FindByName(const CString& name) const
{
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr && pDefinition->GetName().CompareNoCase(name) == 0)
            return pDefinition;
    return nullptr;
}

CComponentDefinition* CDefinitionList::FindByGuid(const CGuid& guid) const
{
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr && pDefinition->GetGuid() == guid)
            return pDefinition;
    return nullptr;
}

CComponentDefinition* CDefinitionList::FindByPath(const CString& path) const
{
    // An empty path matches the first definition that has no path, so callers looking for a file
    // should not pass one.
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr && pDefinition->GetPath().CompareNoCase(path) == 0)
            return pDefinition;
    return nullptr;
}

bool CDefinitionList::HasPaths() const
{
    return std::any_of(m_defVec.begin(), m_defVec.end(),
                       [](CComponentDefinition* p) { return p != nullptr && !p->GetPath().IsEmpty(); });
}

// ---- dependency order

void CDefinitionList::SortByDependency(CComponent* pRoot, std::vector<CComponentDefinition*>& defs)
{
    // Orders the definitions so that inner ones come before those that place them. A definition is
    // ready once all components holding its instances are placed. If the root places B and B
    // places A, the first pass takes B and the second takes A, and writing the passes last first
    // gives A, B. A definition without instances is ready in the first pass.
    const size_t n = defs.size();
    std::vector<CComponentDefinition*> copy = defs;
    std::vector<CComponent*> placed{pRoot};
    // Each pass's definitions, in list order: the passes are written last first, but a pass keeps the
    // list's order, so that a file read back and written again gives the same order.
    std::vector<std::vector<CComponentDefinition*>> passes;
    for (;;)
    {
        std::vector<CComponentDefinition*> ready;
        for (CComponentDefinition*& pDefinition : copy)
        {
            if (pDefinition == nullptr)
                continue;
            bool bReady = true;
            for (CComponentInstance* pInstance : pDefinition->GetInstances())
            {
                auto* pParent = dynamic_cast<CComponent*>(pInstance->GetParent());
                if (pParent == nullptr)
                {
                    AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
                    // An instance without a component as parent is reported but does not hold its
                    // definition back.
                    continue;
                }
                if (std::find(placed.begin(), placed.end(), pParent) == placed.end())
                {
                    bReady = false;
                    break;
                }
            }
            if (bReady)
            {
                ready.push_back(pDefinition);
                // A null in the working copy marks the definition as taken, so later passes skip
                // it and what remains at the end could not be placed.
                pDefinition = nullptr;
            }
        }
        if (ready.empty())
            break;
        // The pass is added as a whole after it ends. Adding each definition at once would let an
        // inner one join the pass of its container, and list order could then put the container
        // first.
        placed.insert(placed.end(), ready.begin(), ready.end());
        passes.push_back(std::move(ready));
    }
    // A definition held in no placed component (one of definitions containing each other) is still
    // written: it follows the placed ones, in list order, instead of being lost from the file.
    std::vector<CComponentDefinition*> unplaced;
    for (CComponentDefinition* pDefinition : copy)
    {
        if (pDefinition != nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "copy[i] == NULL");
            unplaced.push_back(pDefinition);
        }
    }
    // The extra one is the root, which starts in placed without being in defs. Null entries of
    // defs are not carried over, so they make this check and the one at the end report.
    if (placed.size() + unplaced.size() != n + 1)
        AfxAssertFailedLine(__FILE__, __LINE__, "(int) parents.size() == n + 1");
    defs.clear();
    // Testing before the decrement lets the unsigned index run down to 0 without wrapping round.
    for (size_t pass = passes.size(); pass-- > 0;)
        defs.insert(defs.end(), passes[pass].begin(), passes[pass].end());
    defs.insert(defs.end(), unplaced.begin(), unplaced.end());
    if (defs.size() != n)
        AfxAssertFailedLine(__FILE__, __LINE__, "(int) vec.size() == n");
}

void CDefinitionList::Sort()
{
    auto* pRoot = dynamic_cast<CComponent*>(GetParent());
    // The order starts from the component that owns the list, so without such a parent the list
    // stays as it is.
    if (pRoot == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pRoot");
        return;
    }
    SortByDependency(pRoot, m_defVec);
}

// ---- merging

bool CDefinitionList::AreEquivalent(CEntity* pFirst, CEntity* pSecond)
{
    if (pFirst == nullptr || pSecond == nullptr)
    {
        KV_ASSERT(0);
        return false;
    }
    // Entities of different types are never equivalent, and the branches below can take both sides
    // as the same class.
    if (pFirst->GetTypeName().Compare(pSecond->GetTypeName()) != 0)
        return false;
    const double tol = g_lengthTolerance;
    if (auto* pA = dynamic_cast<CVertex*>(pFirst))
    {
        auto* pB = dynamic_cast<CVertex*>(pSecond);
        return pB != nullptr && pA->GetPosition().IsEqual(pB->GetPosition(), tol);
    }
    if (auto* pA = dynamic_cast<CEdge*>(pFirst))
    {
        auto* pB = dynamic_cast<CEdge*>(pSecond);
        if (pB == nullptr || pA->GetStart() == nullptr || pA->GetEnd() == nullptr ||
            pB->GetStart() == nullptr || pB->GetEnd() == nullptr)
            return false;
        // Direction counts: an edge from P to Q is not equivalent to one from Q to P.
        return pA->GetStart()->GetPosition().IsEqual(pB->GetStart()->GetPosition(), tol) &&
               pA->GetEnd()->GetPosition().IsEqual(pB->GetEnd()->GetPosition(), tol);
    }
    if (auto* pA = dynamic_cast<CFace*>(pFirst))
    {
        auto* pB = dynamic_cast<CFace*>(pSecond);
        // The planes alone are compared. Loops and materials play no part, so two different faces
        // in one plane pass as equivalent.
        return pB != nullptr && pA->GetPlane().IsEqual(pB->GetPlane(), false, tol);
    }
    if (auto* pA = dynamic_cast<CComponentInstance*>(pFirst))
    {
        auto* pB = dynamic_cast<CComponentInstance*>(pSecond);
        // The inverse of one placement times the other is the identity exactly when the two agree.
        // The definitions placed are not compared here.
        return pB != nullptr && (pA->GetTransform().GetInverse() * pB->GetTransform()).IsIdentity();
    }
    if (auto* pA = dynamic_cast<CConstructionLine*>(pFirst))
    {
        auto* pB = dynamic_cast<CConstructionLine*>(pSecond);
        CRay3d a;
        CRay3d b;
        // A line that yields no ray cannot be compared and counts as not equivalent.
        if (pB == nullptr || !pA->GetLine3d().GetRay(a) || !pB->GetLine3d().GetRay(b))
            return false;
        return a.GetOrigin().IsEqual(b.GetOrigin(), tol) && a.GetDirection().IsEqual(b.GetDirection(), tol);
    }
    if (auto* pA = dynamic_cast<CConstructionPoint*>(pFirst))
    {
        auto* pB = dynamic_cast<CConstructionPoint*>(pSecond);
        return pB != nullptr && pA->GetPosition().IsEqual(pB->GetPosition(), tol);
    }
    if (auto* pA = dynamic_cast<CSectionPlane*>(pFirst))
    {
        auto* pB = dynamic_cast<CSectionPlane*>(pSecond);
        return pB != nullptr && pA->GetPlane().IsEqual(pB->GetPlane(), false, tol);
    }
    return false;
}

void CDefinitionList::CollectEntitiesWithVertices(CComponent* pComponent, std::vector<CEntity*>& out)
{
    if (pComponent == nullptr)
        return;
    // Entries already in out belong to the caller. They are neither walked nor searched, so a
    // vertex among them can be added again for this component.
    const size_t first = out.size();
    for (CDrawingElement* pElement : pComponent->GetElements())
        if (pElement != nullptr)
            out.push_back(pElement);
    // The end is fixed before vertices are appended, and entries are reached by index because
    // push_back may move the storage. Two edges sharing a vertex give five entries: the two edges
    // and three vertices.
    const size_t last = out.size();
    for (size_t i = first; i < last; ++i)
    {
        auto* pEdge = dynamic_cast<CEdge*>(out[i]);
        if (pEdge == nullptr)
            continue;
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
            if (pVertex != nullptr &&
                std::find(out.begin() + static_cast<long>(first), out.end(), pVertex) == out.end())
                out.push_back(pVertex);
    }
}

void CDefinitionList::MergeDefinitions(CComponent* pSourceRoot, bool bUniqueNames)
{
    if (pSourceRoot == nullptr || pSourceRoot->GetDefinitions() == nullptr)
        return;
    CDefinitionList* pSource = pSourceRoot->GetDefinitions();
    std::vector<CComponentDefinition*>& source = pSource->m_defVec;
    std::vector<std::pair<CComponentDefinition*, CComponentDefinition*>> pairs;
    for (CComponentDefinition*& pDefinition : source)
    {
        if (pDefinition == nullptr)
        {
            KV_ASSERT(0);
            continue;
        }
        // All lookups run before anything is added, so a source definition is matched against the
        // definitions this list held at the start and not against another one from the source.
        if (CComponentDefinition* pOurs = FindByGuid(pDefinition->GetGuid()))
        {
            pairs.emplace_back(pDefinition, pOurs);
            // The entry is blanked at once, because the definition is erased below and the later
            // loop over source must not touch it.
            pDefinition = nullptr;
        }
    }
    // Texts and dimensions would be re-attached from the joined definitions' entities to their
    // equivalents here; the model holds no annotation attached across definitions yet.
    if (!pairs.empty())
    {
        CKorvantaModel* pModel = GetModel();
        CBackReferenceManager* pReferences = pModel != nullptr ? pModel->GetBackReferenceManager() : nullptr;
        // Back references are switched off while instances change their definition and the old
        // ones are erased, and switched on again once the whole batch is done.
        if (pReferences != nullptr)
            pReferences->Enable(false);
        for (auto& [pTheirs, pOurs] : pairs)
        {
            // The instances have to move first, so that erasing the emptied definition does not
            // take them along.
            pTheirs->MoveInstancesTo(pOurs);
            pTheirs->Erase();
        }
        if (pReferences != nullptr)
            pReferences->Enable(true);
    }
    for (CComponentDefinition* pDefinition : source)
    {
        if (pDefinition == nullptr)
            continue;
        pDefinition->SetParent(nullptr);
        // The name is settled before the definition joins the list, so it does not collide with
        // itself, and each added name is seen by the next. If "Door" exists here and two more
        // arrive, they become "Door#1" and "Door#2".
        pDefinition->SetName(bUniqueNames ? GetUniqueName(pDefinition->GetName(), false, nullptr)
                                          : pDefinition->GetName());
        AddDefinition(pDefinition, true);
    }
    source.erase(std::remove(source.begin(), source.end(), nullptr), source.end());
}

// ---- persistence

void CDefinitionList::BreakDefinitionCycles()
{
    // Depth-first over the instances of each definition: an instance whose definition is on the
    // walk's own stack closes a cycle and is taken out, so that no walk of the model recurses forever.
    std::vector<CComponentDefinition*> stack;
    // Holds the definitions whose whole content has been walked, so one that is placed many times
    // is still walked once.
    CEntitySet done;
    // The walk calls itself, which a lambda held in auto could not do by name; hence the
    // std::function.
    std::function<void(CComponentDefinition*)> visit = [&](CComponentDefinition* pDefinition)
    {
        stack.push_back(pDefinition);
        // A definition that never held an instance places nothing: its elements need no look (most
        // definitions are geometry alone, and each look at an element just read waits for memory).
        // The others are walked over a copy, as an instance closing a cycle leaves the list.
        const std::vector<CDrawingElement*> elements =
            pDefinition->MayHoldInstances() ? pDefinition->GetElements() : std::vector<CDrawingElement*>();
        // The elements lie anywhere in memory: each is fetched a few steps ahead of its type test.
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < elements.size(); ++i)
        {
            // The bounds test is needed because reading elements[i + kAhead] past the end would be
            // invalid, even though the prefetch itself is a mere hint.
            if (i + kAhead < elements.size())
                __builtin_prefetch(elements[i + kAhead]);
            CDrawingElement* pElement = elements[i];
            // By type code: a cast that fails on every face would cost more than the whole walk.
            const int type = pElement != nullptr ? pElement->GetEntityType() : 0;
            auto* pInstance = type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image
                                  ? static_cast<CComponentInstance*>(pElement)
                                  : nullptr;
            CComponentDefinition* pInner = pInstance != nullptr ? pInstance->GetDefinition() : nullptr;
            if (pInner == nullptr)
                continue;
            // The stack already contains pDefinition, so a definition that places itself directly
            // is caught too. If A places B and B places A, the walk starts at A, goes into B and
            // takes A's instance out of B, while B's instance in A stays.
            if (std::find(stack.begin(), stack.end(), pInner) != stack.end())
            {
                AppendToMessageLog(u"%s in %s places a definition that contains it; it was left out.\n",
                                   static_cast<LPCTSTR>(GetEntityDescription(pInstance)),
                                   static_cast<LPCTSTR>(GetEntityDescription(pDefinition)));
                // The instance has to leave both sides: the elements of the definition that held
                // it and the instance list of the one it placed. It is then kept in
                // m_droppedInstances, and the destructor deletes it.
                pDefinition->RemoveElement(pInstance);
                pInner->RemoveInstance(pInstance);
                m_droppedInstances.push_back(pInstance);
                continue;
            }
            if (!done.Contains(pInner))
                visit(pInner);
        }
        stack.pop_back();
        // Marked once the walk has left it. Until then the definition is on the stack, and meeting
        // it again means a cycle rather than finished work.
        done.Add(pDefinition);
    };
    for (CComponentDefinition* pDefinition : m_defVec)
        if (pDefinition != nullptr && !done.Contains(pDefinition))
            visit(pDefinition);
}

void CDefinitionList::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const int n = static_cast<int>(m_defVec.size());
        ar << static_cast<LONG>(n);
        if (n == 0)
            return;
        // The sorting works on a copy, so saving does not change the order of the list in memory.
        std::vector<CComponentDefinition*> copy = m_defVec;
        auto* pRoot = dynamic_cast<CComponent*>(GetParent());
        // Without a root there is no starting point for the sort, and the definitions are written
        // in list order.
        if (pRoot == nullptr)
            AfxAssertFailedLine(__FILE__, __LINE__, "pRoot");
        else if (m_bSortOnWrite)
            SortByDependency(pRoot, copy);
        if (static_cast<int>(copy.size()) != n)
            AfxAssertFailedLine(__FILE__, __LINE__, "(int) copy.size() == n");
        for (CComponentDefinition* pDefinition : copy)
            ar.WriteObject(pDefinition);
        return;
    }
    LONG count = 0;
    ar >> count;
    // A damaged count is refused before the loop starts. The test asks for at least two bytes per
    // entry: with 100 bytes left, 50 passes and 51 throws. Widening before the multiplication
    // keeps a large count from overflowing.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_defVec.clear();
    for (LONG i = 0; i < count; ++i)
    {
        CComponentDefinition* pDefinition = nullptr;
        ar >> pDefinition;
        // Null entries are dropped, so the list may end up shorter than the stored count.
        if (pDefinition == nullptr)
            continue;
        // Listed twice, held by another list, or a component whose record holds this list: one owner
        // keeps it, and nothing owns itself.
        if (std::find(m_defVec.begin(), m_defVec.end(), pDefinition) != m_defVec.end() ||
            (pDefinition->GetParent() != nullptr && pDefinition->GetParent() != this) ||
            CComponentReading::IsBeingRead(pDefinition))
        {
            KV_ASSERT(0);
            continue;
        }
        m_defVec.push_back(pDefinition);
        // Setting the parent here is what lets the ownership test above refuse the same definition
        // when another list reads it later.
        pDefinition->SetParent(this);
    }
    // Runs after the whole list is read, since a cycle can close through a definition that comes
    // late in the file.
    BreakDefinitionCycles();
}

namespace
{
// One stack per thread, so components read on one thread do not show up as being read on another.
thread_local std::vector<const CEntity*> t_componentsBeingRead;
} // namespace

// The guard marks a component as being read for as long as it lives. The destructor pops the last
// entry without comparing it, so guards have to end in the reverse order of their creation, as
// local objects do.
CDefinitionList::CComponentReading::CComponentReading(const CEntity* pComponent)
{
    t_componentsBeingRead.push_back(pComponent);
}

CDefinitionList::CComponentReading::~CComponentReading()
{
    t_componentsBeingRead.pop_back();
}

bool CDefinitionList::CComponentReading::IsBeingRead(const CEntity* pEntity)
{
    return std::find(t_componentsBeingRead.begin(), t_componentsBeingRead.end(), pEntity) !=
           t_componentsBeingRead.end();
}

// ---- validity

int CDefinitionList::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // A result of 1 from a definition means something was fixed and the check goes on; 2 or 3 ends
    // it at once and becomes the result of the list. If nothing was fixed and nothing failed, the
    // result is 0.
    std::vector<CEntity*>& underCheck = ListsUnderCheck();
    underCheck.push_back(this);
    // The index lives as long as the check does, so that GetUniqueNameFromIndex can be used
    // meanwhile without searching the list for each candidate.
    BuildNameIndex();
    // The returns below all pass through here, so the name index and the stack of lists are
    // restored on early exits too.
    const auto finish = [&](int result)
    {
        ClearNameIndex();
        if (!underCheck.empty())
            underCheck.pop_back();
        return result;
    };
    bool bFixed = false;
    for (size_t i = 0; i < m_defVec.size(); ++i)
    {
        CComponentDefinition* pDefinition = m_defVec[i];
        if (pDefinition == nullptr || !pDefinition->IsKindOf(RUNTIME_CLASS(CComponentDefinition)))
        {
            AppendToMessageLog(21725u, static_cast<int>(i), static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pDefinition, 3, pStatuses);
            return finish(SetValidityStatus(this, 3, pStatuses));
        }
        // Without a status map the definitions themselves are not checked; the loop then looks
        // only for null entries and entries of the wrong class.
        if (pStatuses == nullptr)
            continue;
        const int result = pDefinition->CheckValidity(mode, pStatuses);
        if (result == 2 || result == 3)
            return finish(SetValidityStatus(this, result, pStatuses));
        if (result == 1)
            bFixed = true;
    }
    return finish(bFixed ? SetValidityStatus(this, 1, pStatuses) : 0);
}
