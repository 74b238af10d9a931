// CEntity: the root of every persistent model object. It carries the attribute link, the running id,
// the parent and the fixed type code, records changes for undo and announces them.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "model/entity/changegeneration.h"
#include "model/entity/smallblocks.h"
#include "model/entity/validitypass.h"

class CArchive;
class CAttribute;
class CAttributeContainer;
class CEntitySet;
class CKorvantaModel;
class CRelationship;
namespace tavrel::geometry
{
class CTransformation;
}
class CUndoOperation;

// The type code of every model class (GetEntityType); 11, 34, 45 and 51 belong to no entity class.
enum EKvrEntityType
{
    KVR_Entity = 0,
    KVR_ArcCurve = 1,
    KVR_Component = 2,
    KVR_ComponentBehavior = 3,
    KVR_ComponentDefinition = 4,
    KVR_ComponentInstance = 5,
    KVR_ConstructionGeometry = 6,
    KVR_ConstructionLine = 7,
    KVR_ConstructionPoint = 8,
    KVR_Curve = 9,
    KVR_DefinitionList = 10,
    KVR_Dimension = 12,
    KVR_DimensionLinear = 13,
    KVR_DimensionRadial = 14,
    KVR_DrawingElement = 15,
    KVR_Edge = 16,
    KVR_EdgeUse = 17,
    KVR_Face = 18,
    KVR_KvFont = 19,
    KVR_Group = 20,
    KVR_Image = 21,
    KVR_Layer = 22,
    KVR_LayerManager = 23,
    KVR_Loop = 24,
    KVR_Material = 25,
    KVR_MaterialManager = 26,
    KVR_Polyline3d = 27,
    KVR_Relationship = 28,
    KVR_RelationshipMap = 29,
    KVR_RenderingOptions = 30,
    KVR_SectionPlane = 31,
    KVR_ShadowInfo = 32,
    KVR_SketchCS = 33,
    KVR_KorvantaPage = 35,
    KVR_Text = 36,
    KVR_Texture = 37,
    KVR_Thumbnail = 38,
    KVR_Vertex = 39,
    KVR_ViewPage = 40,
    KVR_Watermark = 41,
    KVR_FontManager = 42,
    KVR_DimensionStyle = 43,
    KVR_TextStyle = 44,
    KVR_Attribute = 46,
    KVR_AttributeNamed = 47,
    KVR_AttributeContainer = 48,
    KVR_PageList = 49,
    KVR_FaceTextureCoords = 50,
    KVR_BackgroundImage = 52,
    KVR_KvrStyle = 53,
    KVR_KvrStyleManager = 54,
    KVR_WatermarkManager = 55,
    KVR_EndOfEntityTypes = 56
};

// Validity statuses: 0 valid (or repaired), 1 repairable problem left, 2 invalid, 3 corrupt.
// Modes: 0 check, 1 check and fix, 2 check allowing negative ids (entities held by undo).
// Looked up by every check of a run and never walked in order, so hashed.
using CValidityStatusMap = std::unordered_map<const void*, int>;

// Back-reference event kind: the referenced entity was erased.
constexpr int kBackReferenceErased = 2;

class CEntity : public CObject
{
    DECLARE_SERIAL(CEntity)

public:
    // The flags a subclass keeps in the entity's own word (m_nSubclassBits).
    static constexpr int kSubclassBits = 3;

    CEntity();
    // The undo snapshot: shares the attribute link, id 0, no parent, not recorded, no id taken.
    CEntity(const CEntity& other);
    CEntity& operator=(const CEntity&) = delete;
    ~CEntity() override;

    // A model is millions of small objects made and freed together: they come from small blocks.
    static void* operator new(std::size_t size) { return CSmallBlocks::AllocateForModel(size); }
    static void operator delete(void* p, std::size_t size) noexcept { CSmallBlocks::FreeForModel(p, size); }

    void Serialize(CArchive& ar) override;
    // Releases what the entity holds, then hands it to the open undo operation while undo records,
    // else deletes it. The entity must not be used afterwards unless undo took it.
    virtual void Erase();
    virtual CUndoOperation* GetUndoOperation() const;
    // Adds the entity and what must travel with it; false when it was in the set already.
    virtual bool CollectRelatedEntities(CEntitySet& set);
    virtual void Transform(const tavrel::geometry::CTransformation& transform);
    virtual CEntity* Clone() const;
    virtual void Swap(CEntity& other);
    virtual CString GetClassName() const;
    virtual CString GetTypeName() const;
    virtual CKorvantaModel* GetModel() const;
    virtual CEntity* GetParent() const;
    virtual CEntity* GetParentComponent() const;
    virtual void OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data);
    virtual void UpdateBackReferences(int mode);
    virtual void AddBackReferences();
    virtual void RemoveBackReferences();
    virtual int CheckValidity(int mode, CValidityStatusMap* pStatuses);
    virtual bool IsDrawingElement() const;
    virtual int GetEntityType() const;

    int GetId() const { return m_id; }
    void AssignNewId();
    void NegateId() { m_id = -m_id; }
    static void ResetIdCounter();
    static int GetNextId();

    void SetParent(CEntity* pParent);
    // Call before changing any persistent field, and only when the value changes.
    inline void RecordChange(bool bSnapshot);
    void NotifyChanged();

    bool IsAncestor(const CEntity* pCandidate) const;
    CEntity* FindCommonAncestor(const CEntity* pOther) const;
    CEntity* GetSiblingAncestor(CEntity* pEntity) const;

    // Relationships: those of every enclosing component in which this entity drives (or is driven),
    // appended to the vector; the answer is how many were appended.
    int GetDrivingRelationships(std::vector<CRelationship*>& out) const;
    int GetDrivenRelationships(std::vector<CRelationship*>& out) const;
    // In the parent component's relationships this entity gives way to the replacement.
    void ReplaceInRelationships(CEntity* pReplacement);
    // Removes and erases the parent component's relationships that involve this entity.
    void RemoveRelationships();

    CAttributeContainer* GetAttributeContainer() const
    {
        return m_bHasAttributes ? FindAttributeContainer() : nullptr;
    }
    CAttribute* GetAttributeOfType(int type) const;
    void AddAttribute(CAttribute* pAttribute);
    void RemoveAttribute(CAttribute* pAttribute);
    void CopyAttributes(const CEntity* pFrom, bool bShare);

    static void AddBackReference(CEntity* pEntity, CEntity* pReferrer);
    static void RemoveBackReference(CEntity* pEntity, CEntity* pReferrer);
    static void NotifyBackReferences(CEntity* pEntity, int kind, void* data);

    // The reader proved what the entity's check looks at (its own links, their classes by the typed
    // read, its rings as read): the run that checks the model just read takes it as found; bFull for
    // the full check, which the reader proves only together with every neighbour it looks at. An
    // entity of another class than the check's, or holding what the check reads more, spoils the
    // read's proofs.
    void SettleReadSound(const CRuntimeClass* pClass, bool bFull)
    {
        const unsigned int nRun = CValidityPass::GetReadRun();
        if (nRun == 0)
            return;
        if (GetRuntimeClass() == pClass && IsPlainSound(0))
            m_nSoundInRun = 2 * nRun + (bFull ? 1 : 0);
        else
            CValidityPass::SpoilReadProofs();
    }

    // Whether the read going on proved the entity's full check (its own read is over then).
    bool IsReadSound() const
    {
        const unsigned int nRun = CValidityPass::GetReadRun();
        return nRun != 0 && m_nSoundInRun == 2 * nRun + 1;
    }

    // Whether the running run found the entity sound already: by its own full check, or also by a
    // neighbour's look (or the reader's proof) when bLookToo.
    bool IsSettledSound(bool bLookToo) const { return bLookToo ? IsKnownShallowSound() : IsKnownSound(); }

    static void NoteSerializeRepair(bool bStoring, int type);
    static void ClearSerializeRepairs();
    static bool WasRepaired(bool bStoring, int type);

protected:
    // Runs the entity's own Erase steps without the final hand-over or delete.
    void ReleaseForErase();
    // The attribute link as an object of the archive (null while there is none).
    const CObject* ContainerObject() const;
    // The opening every validity check shares. Answers true, with the result in status, when the
    // check is over before it starts: checks are suspended (0), this object's status is known
    // already, or it is not of the class whose check runs (message 21712, 3).
    bool IsValidityCheckSettled(CValidityStatusMap* pStatuses, const CRuntimeClass* pClass, int& status)
    {
        // Met again and again by its neighbours' checks: a sound entity is answered here.
        if (IsKnownSound())
        {
            status = 0;
            return true;
        }
        return IsValidityCheckSettledSlow(pStatuses, pClass, status);
    }
    bool IsValidityCheckSettledSlow(CValidityStatusMap* pStatuses, const CRuntimeClass* pClass, int& status);
    // The end of a check that threw: the entity is reported corrupt (message 21714, 3).
    int ReportFailedCheck(CValidityStatusMap* pStatuses);
    // Stores a status for an object other than this entity.
    static int StoreStatus(const void* pObject, int status, CValidityStatusMap* pStatuses);
    // The end of a full check (one with the status map) that found the entity sound: within the run
    // its neighbours' checks, which meet it again and again, answer 0 at once. Only the check of the
    // entity's own class remembers, and only a run that repairs nothing (a repair starts a new run).
    int SettleSound(int mode, CValidityStatusMap* pStatuses, const CRuntimeClass* pClass)
    {
        // A repairing check may change what an earlier one saw, so it remembers nothing.
        if (pStatuses != nullptr && mode != 1 && GetRuntimeClass() == pClass)
            m_nSoundInRun = 2 * CValidityPass::GetRunNumber() + 1;
        return 0;
    }
    bool IsKnownSound() const
    {
        const unsigned int nRun = CValidityPass::GetRunNumber();
        return nRun != 0 && m_nSoundInRun == 2 * nRun + 1;
    }
    // The same for a check without the status map (a neighbour's look at the entity itself), which
    // meets an entity once from each neighbour. A full check that found it sound answers for it too.
    int SettleShallowSound(int mode, const CRuntimeClass* pClass)
    {
        if (mode != 1 && GetRuntimeClass() == pClass && !IsKnownSound())
            m_nSoundInRun = 2 * CValidityPass::GetRunNumber();
        return 0;
    }
    bool IsKnownShallowSound() const
    {
        const unsigned int nRun = CValidityPass::GetRunNumber();
        return nRun != 0 && static_cast<unsigned int>(m_nSoundInRun) >> 1 == nRun;
    }

    // What CEntity::CheckValidity answers 0 for at once, once the entity's own status was looked up
    // and its class tested: no attributes, and an id (or a check that allows any).
    bool IsPlainSound(int mode) const { return !m_bHasAttributes && (mode == 2 || m_id >= 0); }

    bool HasAttributeContainer() const { return m_bHasAttributes; }
    // Links the entity to its attribute container (null: none); the container is neither made nor freed.
    void SetAttributeContainer(CAttributeContainer* pAttributes);

private:
    // The undo record and the announcement RecordChange leaves out while a read links its objects.
    void RecordAndAnnounceChange(bool bSnapshot);
    CAttributeContainer* FindAttributeContainer() const;
    // What SetParent set, wherever the class keeps it.
    CEntity* GetStoredParent() const;

    // The whole of CheckValidity, for what its quick answer leaves.
    int CheckEntity(int mode, CValidityStatusMap* pStatuses);

    friend class CEntityWithParent;

    // The parent of an entity whose class keeps none of its own (see CEntityWithParent).
    CEntity* FindAsideParent() const;
    void SetAsideParent(CEntity* pParent);

    int m_id;
    // Twice the validity run that found it sound, plus 1 for a full check; 0 for none.
    unsigned int m_nSoundInRun : CValidityPass::kRunBits + 1 = 0;
    // Nearly no entity has attributes, and a model holds millions of entities: the link to a
    // container is kept in a table beside them, and the entity keeps only whether it has one.
    unsigned int m_bHasAttributes : 1 = 0;
    // Set by CEntityWithParent: the parent is its member.
    unsigned int m_bParentInline : 1 = 0;
    // The parent of one of the other classes, set by SetParent, is in a table beside the entities.
    unsigned int m_bHasAsideParent : 1 = 0;

protected:
    // Flags of a subclass made by the million (a loop's), in the word the entity fills anyway.
    unsigned int m_nSubclassBits : kSubclassBits = 0;
};

// What every entity class derives from in place of CEntity (CEntityInherit chooses it), except those
// made by the million whose parent follows from their neighbours: edge uses, loops and vertices have
// no parent of their own in a sound model, so theirs lives in a table beside them, as attributes do.
class CEntityWithParent : public CEntity
{
public:
    CEntityWithParent() { m_bParentInline = 1; }
    // The undo snapshot has no parent.
    CEntityWithParent(const CEntityWithParent& other) : CEntity(other) { m_bParentInline = 1; }
    CEntityWithParent& operator=(const CEntityWithParent&) = delete;

    CEntity* GetParent() const override { return m_pParent; }

private:
    friend class CEntity;
    CEntity* m_pParent = nullptr;
};

inline CEntity* CEntity::GetStoredParent() const
{
    if (m_bParentInline)
        return static_cast<const CEntityWithParent*>(this)->m_pParent;
    return m_bHasAsideParent ? FindAsideParent() : nullptr;
}

// Turns id assignment off for a scope (or only saves it) and restores it at the end.
class CEntityIdSuspend
{
public:
    explicit CEntityIdSuspend(bool bSuspend = true);
    ~CEntityIdSuspend();
    CEntityIdSuspend(const CEntityIdSuspend&) = delete;
    CEntityIdSuspend& operator=(const CEntityIdSuspend&) = delete;
    static bool IsAssigningIds();

private:
    bool m_bSaved;
};

// Links a read sets between the objects it makes: nobody holds those objects yet, so their changes are
// recorded (for undo, and in the change count) but announced to no one while a scope lasts.
class CReadLinks
{
public:
    // Inline: a read makes and asks these for every link of every object it makes.
    CReadLinks() { ++t_nActive; }
    ~CReadLinks() { --t_nActive; }
    CReadLinks(const CReadLinks&) = delete;
    CReadLinks& operator=(const CReadLinks&) = delete;
    static bool IsActive() { return t_nActive != 0; }

private:
    // The scopes open on this thread.
    static inline thread_local int t_nActive = 0;
};

// Declared with the undo manager (model/undo/undomanager.h).
extern bool g_bUndoRecording;

// A read sets millions of links with recording off and every announcement held back: those move the
// change count alone, without the calls of the whole recording.
inline void CEntity::RecordChange(bool bSnapshot)
{
    if (!g_bUndoRecording && CReadLinks::IsActive())
    {
        model_changes::NoteChange();
        return;
    }
    RecordAndAnnounceChange(bSnapshot);
}

// "Class (id)", "(NULL}" for null, "(Garbage)" when the object cannot tell its class.
CString GetEntityDescription(const CEntity* pEntity);

// GetEntityDescription made on first use: a validity check holds one from its start, and a check that
// finds nothing (nearly all of them on a load) never formats it.
class CLazyEntityDescription
{
public:
    explicit CLazyEntityDescription(const CEntity* pEntity) : m_pEntity(pEntity) {}
    CLazyEntityDescription(const CLazyEntityDescription&) = delete;
    CLazyEntityDescription& operator=(const CLazyEntityDescription&) = delete;

    explicit operator LPCTSTR() const
    {
        if (!m_text)
            m_text.emplace(GetEntityDescription(m_pEntity));
        return static_cast<LPCTSTR>(*m_text);
    }

private:
    const CEntity* m_pEntity;
    // Empty until asked for: most checks find nothing to say, and pay no string.
    mutable std::optional<CString> m_text;
};
// In fix mode appends message 21729 and answers true; otherwise false.
bool ReportValidityFix(CEntity* pEntity, int mode);
int SetValidityStatus(CEntity* pEntity, int status, CValidityStatusMap* pStatuses);

// The validity check of an entity that may be null: a null entity is reported (21700) and corrupt.
int CheckEntityValidity(CEntity* pEntity, int mode, CValidityStatusMap* pStatuses);
