/*
 * Exercises the base behaviour of CEntity inside a test model: id assignment, parent chains,
 * change recording, erasing, archiving, attribute links and validity checks. Entities are made on
 * the heap and ended with Erase, while snapshots are ended with delete. Where no undo history is
 * wanted, a CUndoSuspend guard covers making and erasing; the undo tests open an operation
 * instead, act on entities and commit it. Expected assertion reports are captured from stderr, and
 * validity messages are read from the message log. Id counter, file version, schema map and repair
 * tables are static state, so tests set them before relying on them.
 */
#include "model/entity/entity.h"

#include <gtest/gtest.h>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/entityset.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"

namespace
{

// Counts "EntityChanged" notifications and remembers the last entity.
class ChangeCounter : public IObserver
{
public:
    // The notification centre keeps this raw pointer and outlives the counter, so the destructor
    // has to unregister it; otherwise a later notification would call into a dead object.
    ChangeCounter() { CNotificationCenter::GetInstance()->AddObserver("EntityChanged", this); }
    ~ChangeCounter() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        // The notification name can be ignored because the counter registers for one name alone.
        ++count;
        last = data;
    }
    int count = 0;
    void* last = nullptr;
};

// A map whose only entry is one class's schema, made current for the reads of one test.
void UseSchema(const CRuntimeClass* pClass, UINT nSchema)
{
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(pClass, nSchema);
    CVersionMap::SetCurrentMap(pMap);
}

using EntityTest = ModelTest;

TEST_F(EntityTest, IdsComeFromTheProcessWideCounter)
{
    // With recording suspended, entities can be made and erased although no operation is open.
    CUndoSuspend suspend(true);
    // The counter is shared by the whole process, so entities made earlier have already moved it.
    // Starting it over is what makes the literal ids 1, 2 and 3 below hold in whatever order tests
    // run.
    CEntity::ResetIdCounter();
    CEntity* pFirst = new CEntity;
    CEntity* pSecond = new CEntity;
    EXPECT_EQ(pFirst->GetId(), 1);
    EXPECT_EQ(pSecond->GetId(), 2);
    EXPECT_EQ(CEntity::GetNextId(), 3);
    {
        // While this guard lives, new entities get id 0 and draw nothing from the counter.
        CEntityIdSuspend noIds;
        CEntity* pWithoutId = new CEntity;
        EXPECT_EQ(pWithoutId->GetId(), 0);
        EXPECT_FALSE(CEntityIdSuspend::IsAssigningIds());
        {
            // An inner guard that asks to keep ids does not switch them back on under an outer one
            // that turned them off, and its end does not disturb the outer state either.
            CEntityIdSuspend keep(false);
            EXPECT_FALSE(CEntityIdSuspend::IsAssigningIds());
        }
        EXPECT_FALSE(CEntityIdSuspend::IsAssigningIds());
        pWithoutId->Erase();
    }
    EXPECT_TRUE(CEntityIdSuspend::IsAssigningIds());
    // Only the sign changes, 2 to -2. A negative id marks an entity that an undo operation holds.
    pSecond->NegateId();
    EXPECT_EQ(pSecond->GetId(), -2);
    // After the reset the next entity gets 1 again while pFirst still has it, so ids are distinct
    // only between resets.
    CEntity::ResetIdCounter();
    CEntity* pAfterReset = new CEntity;
    EXPECT_EQ(pAfterReset->GetId(), 1);
    for (CEntity* p : {pFirst, pSecond, pAfterReset})
        p->Erase();
}

TEST_F(EntityTest, NamesAndTypeCodes)
{
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    EXPECT_EQ(pEntity->GetClassName(), CString(u"CEntity"));
    EXPECT_EQ(pEntity->GetTypeName(), CString(u"Entity"));
    EXPECT_EQ(pEntity->GetEntityType(), KVR_Entity);
    EXPECT_FALSE(pEntity->IsDrawingElement());
    CString description;
    // The id depends on how many entities were made before, so the expected text is built from the
    // entity and not written out.
    description.Format(u"CEntity (%d)", pEntity->GetId());
    EXPECT_EQ(GetEntityDescription(pEntity), description);
    EXPECT_EQ(GetEntityDescription(nullptr), CString(u"(NULL}"));
    pEntity->Erase();
}

TEST_F(EntityTest, ParentChainQueries)
{
    CUndoSuspend suspend(true);
    CComponent* pComponent = new CComponent;
    CEntity* pMiddle = new CEntity;
    CEntity* pLeaf = new CEntity;
    CEntity* pSibling = new CEntity;
    // The tree is pComponent over pMiddle and pSibling, with pLeaf under pMiddle.
    pMiddle->SetParent(pComponent);
    pLeaf->SetParent(pMiddle);
    pSibling->SetParent(pComponent);

    EXPECT_TRUE(pLeaf->IsAncestor(pComponent));
    EXPECT_TRUE(pLeaf->IsAncestor(pMiddle));
    // Ancestry is strict: an entity is not its own ancestor, and null is nobody's ancestor.
    EXPECT_FALSE(pLeaf->IsAncestor(pLeaf));
    EXPECT_FALSE(pLeaf->IsAncestor(nullptr));
    EXPECT_EQ(pLeaf->GetParentComponent(), pComponent);
    // The search starts at the parent, so a component does not answer itself.
    EXPECT_EQ(pComponent->GetParentComponent(), nullptr);
    // The answer is the ancestor of pLeaf that has the same parent as pSibling: both pMiddle and
    // pSibling sit directly under pComponent.
    EXPECT_EQ(pSibling->GetSiblingAncestor(pLeaf), pMiddle);
    EXPECT_EQ(pSibling->FindCommonAncestor(pLeaf), pComponent);
    EXPECT_EQ(pLeaf->FindCommonAncestor(pSibling), pComponent);
    // Common ancestors are strict as well. pComponent stands above pLeaf but has nothing above
    // itself, so the two share none.
    EXPECT_EQ(pLeaf->FindCommonAncestor(pComponent), nullptr);
    EXPECT_EQ(pLeaf->GetModel(), nullptr);
    // An entity finds its model through its enclosing component: pLeaf, two levels down, answers
    // null until the component's pointer is set and the model right after.
    pComponent->m_pModel = m_pModel;
    EXPECT_EQ(pLeaf->GetModel(), m_pModel);

    // Children go before the component, so no parent disappears while an entity still points to
    // it.
    for (CEntity* p : {pLeaf, pMiddle, pSibling})
        p->Erase();
    pComponent->Erase();
}

TEST_F(EntityTest, CopyIsAnUnregisteredSnapshotThatSharesTheAttributes)
{
    // AddAttribute records a change, and recording needs an open operation to write to.
    CUndoOperation* pOperation = m_pModel->GetUndoManager()->StartOperation(1);
    CEntity* pEntity = new CEntity;
    auto* pAttribute = new CAttribute;
    // The change is recorded with no snapshot: a plain entity has none to take, and says so.
    testing::internal::CaptureStderr();
    pEntity->AddAttribute(pAttribute);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(pEntity->GetAttributeOfType(KVR_Attribute), pAttribute);
    m_pModel->GetUndoManager()->CommitOperation(0, true);
    EXPECT_NE(pOperation, nullptr);

    // A plain entity cannot be snapshot: reported.
    testing::internal::CaptureStderr();
    CEntity* pSnapshot = pEntity->Clone();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(pSnapshot, nullptr);
    // The operation is already committed, so the clean-up below runs with recording off.
    CUndoSuspend suspend(true);
    // Taking away the last attribute takes the container with it, so the getter answers null and
    // not an empty container.
    pEntity->RemoveAttribute(pAttribute);
    EXPECT_EQ(pEntity->GetAttributeContainer(), nullptr);
    pEntity->Erase();
}

TEST_F(EntityTest, RecordChangePostsEntityChangedUnlessTheModelSilencesIt)
{
    ChangeCounter counter;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // The operation must be open before RecordChange, or the call reports an error, as the last
    // part of this test shows.
    pUndo->StartOperation(1);
    CEntity* pEntity = new CEntity;
    // A plain entity has no snapshot to keep (its clone reports so): the change is recorded all the
    // same.
    testing::internal::CaptureStderr();
    pEntity->RecordChange(true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, pEntity);
    EXPECT_TRUE(pUndo->GetCurrentOperation()->HasRecord(pEntity));

    m_pModel->m_bDisableEntityChangedNotification = true;
    testing::internal::CaptureStderr();
    // The flag silences the notification alone. The snapshot is still tried, as the repeated
    // report shows, and the count stays at 1.
    pEntity->RecordChange(true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(counter.count, 1);
    m_pModel->m_bDisableEntityChangedNotification = false;
    pUndo->CommitOperation(0, true);

    // Recording on with no operation open: reported, and the notification still goes out.
    testing::internal::CaptureStderr();
    pEntity->RecordChange(true);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("entity.cpp:"), std::string::npos) << report;
    EXPECT_NE(report.find("failed assertion `0'"), std::string::npos) << report;
    EXPECT_EQ(counter.count, 2);
    // No operation is open to receive the erased entity, so recording is turned off first.
    CUndoSuspend suspend(true);
    pEntity->Erase();
}

TEST_F(EntityTest, EraseHandsTheEntityToTheOpenOperationOrDeletesIt)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CEntity* pOld = nullptr;
    {
        // Made with recording off and before the operation starts, pOld counts as an entity that
        // existed already. One created inside the operation takes the other path, shown by pNew.
        CUndoSuspend suspend(true);
        pOld = new CEntity;
    }
    int id = pOld->GetId();
    pUndo->StartOperation(1);
    pOld->Erase();
    EXPECT_EQ(pOld->GetId(), -id); // held by the operation
    CEntity* pNew = new CEntity;
    pNew->Erase(); // created and erased in one operation: destroyed at once
    // pNew is now just an address to look up and must not be dereferenced.
    EXPECT_TRUE(pUndo->GetCurrentOperation()->IsDeleted(pNew));
    EXPECT_TRUE(CUndoManager::IsEntityDeleted(pNew));
    pUndo->CommitOperation(0, true);

    // Undo brings back the same object with its positive id, and redo hands it to the operation
    // again, so pOld stays a valid pointer throughout.
    pUndo->Undo();
    EXPECT_EQ(pOld->GetId(), id);
    pUndo->Redo();
    EXPECT_EQ(pOld->GetId(), -id);
    // The operation on the undo stack owns pOld; the model's destructor releases it.
}

TEST_F(EntityTest, StoredRecordByFileVersion)
{
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    struct Case
    {
        int version;
        Bytes bytes;
    };
    // For an entity without attributes the record is empty at KORVANTA3_0 and two bytes long in
    // the four later versions.
    const Case cases[] = {
        {KORVANTA3_0, {}},           {KORVANTA4_0, {0x00, 0x00}}, {KORVANTA5_0, {0x00, 0x00}},
        {KORVANTA6_0, {0x00, 0x00}}, {KORVANTA7_0, {0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        CVersionInfo::SetFileVersion(c.version);
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { pEntity->Serialize(ar); }), c.bytes) << c.version;
    }
    // The file version is static and outlives this test, so it is left at KORVANTA7_0 explicitly,
    // whichever case comes last in the table.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    pEntity->Erase();
}

TEST_F(EntityTest, ReadsEverySchema)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        UINT schema;
        Bytes bytes;
    };
    // Schemas 0 and 2 take nothing from the archive, schema 1 takes four bytes and schema 3 takes
    // two.
    const Case cases[] = {
        {0, {}},
        {1, {0x2A, 0x00, 0x00, 0x00}},
        {2, {}},
        {3, {0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        // Serialize looks the schema up while it reads, so the map has to be current before
        // LoadBytes starts.
        UseSchema(RUNTIME_CLASS(CEntity), c.schema);
        CEntity* pEntity = new CEntity;
        LoadBytes(c.bytes,
                  [&](CArchive& ar)
                  {
                      pEntity->Serialize(ar);
                      // Reading too few bytes would not fail by itself. In a real file it would
                      // shift every object that follows, so the record has to be used up exactly.
                      EXPECT_EQ(ar.GetBytesLeft(), 0u) << c.schema;
                  });
        EXPECT_EQ(pEntity->GetAttributeContainer(), nullptr);
        pEntity->Erase();
    }
}

TEST_F(EntityTest, AttributeContainerTravelsAsAnObjectReference)
{
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    pEntity->AddAttribute(new CAttribute);
    // WriteObject stores the class along with the data, which lets the reading side create the
    // object itself. The tests above call Serialize on an entity that already exists.
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pEntity); });
    CEntity* pRead = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pRead->GetAttributeContainer(), nullptr);
    // The container must point at the entity that was read, not at the one that was written.
    EXPECT_EQ(pRead->GetAttributeContainer()->GetParent(), pRead);
    EXPECT_EQ(pRead->GetAttributeContainer()->GetCount(), 1);
    pRead->Erase();
    pEntity->Erase();
}

// Entities keep their attribute links beside them: an undo snapshot shares its entity's container,
// a swap exchanges the links, and neither a snapshot going nor a swap leaves a container behind with
// the wrong entity.
TEST_F(EntityTest, AttributeLinksFollowSnapshotsAndSwapsAndEndWithTheirEntity)
{
    CUndoSuspend suspend(true);
    // Vertices are used because their class can be cloned, which a plain CEntity cannot.
    auto* pVertex = new CVertex(tavrel::geometry::CPoint3d(0, 0, 0));
    auto* pOther = new CVertex(tavrel::geometry::CPoint3d(1, 0, 0));
    auto* pAttribute = new CAttribute;
    pVertex->AddAttribute(pAttribute);
    CAttributeContainer* pContainer = pVertex->GetAttributeContainer();
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(pOther->GetAttributeContainer(), nullptr);

    CEntity* pSnapshot = pVertex->Clone();
    ASSERT_NE(pSnapshot, nullptr);
    EXPECT_EQ(pSnapshot->GetAttributeContainer(), pContainer);
    // The container is shared, so a snapshot must leave it alone when it is deleted. The vertex
    // has to find its attribute afterwards.
    delete pSnapshot;
    EXPECT_EQ(pVertex->GetAttributeOfType(KVR_Attribute), pAttribute);

    // pOther had no container and pVertex had pContainer; after the swap it is the other way
    // round. The container's own link has to follow, or it would name the wrong parent.
    pOther->Swap(*pVertex);
    EXPECT_EQ(pOther->GetAttributeContainer(), pContainer);
    EXPECT_EQ(pOther->GetAttributeOfType(KVR_Attribute), pAttribute);
    EXPECT_EQ(pVertex->GetAttributeContainer(), nullptr);
    EXPECT_EQ(pVertex->GetAttributeOfType(KVR_Attribute), nullptr);
    EXPECT_EQ(pVertex->CheckValidity(0, nullptr), 0);

    // The attribute now belongs to pOther, so it is removed there and not from the vertex it was
    // first added to.
    pOther->RemoveAttribute(pAttribute);
    EXPECT_EQ(pOther->GetAttributeContainer(), nullptr);
    pVertex->Erase();
    pOther->Erase();
}

TEST_F(EntityTest, ValidityStatusesAndMessages)
{
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    EXPECT_EQ(pEntity->CheckValidity(0, nullptr), 0);
    EXPECT_TRUE(GetMessageLog().IsEmpty());

    pEntity->NegateId();
    // The message contains the signed id, so the expected text is built after NegateId.
    CString expected = MessageText(21702u, static_cast<const void*>(pEntity), pEntity->GetId());
    EXPECT_EQ(pEntity->CheckValidity(0, nullptr), 2);
    EXPECT_EQ(GetMessageLog(), expected);
    // The log accumulates, so it is emptied here to let the later emptiness check mean something.
    ClearMessageLog();
    EXPECT_EQ(pEntity->CheckValidity(2, nullptr), 0); // held by undo: allowed in mode 2

    // A stored status answers at once, without a new message.
    CValidityStatusMap statuses;
    // The planted 1 differs from the 2 that a fresh check would give for this negative id, so
    // getting 1 back proves that the stored status was used.
    statuses[pEntity] = 1;
    EXPECT_EQ(pEntity->CheckValidity(0, &statuses), 1);
    EXPECT_TRUE(GetMessageLog().IsEmpty());

    expected = MessageText(21700u, u"CEntity");
    // With a null pointer there is no object to ask, so the result is 3 and the message names the
    // class.
    EXPECT_EQ(CheckEntityValidity(nullptr, 0, nullptr), 3);
    EXPECT_EQ(GetMessageLog(), expected);
    // The positive id is restored before the entity is erased.
    pEntity->NegateId();
    pEntity->Erase();
}

TEST_F(EntityTest, ValidityFixReportsAndStatusesAreStored)
{
    CValidityStatusMap statuses;
    // Zero means that nothing was fixed: no message and a false result. With 1 the message is
    // written and the result is true.
    EXPECT_FALSE(ReportValidityFix(nullptr, 0));
    EXPECT_TRUE(GetMessageLog().IsEmpty());
    CString expected = MessageText(21729u);
    EXPECT_TRUE(ReportValidityFix(nullptr, 1));
    EXPECT_EQ(GetMessageLog(), expected);
    // The status comes back unchanged, so a check can store and return it in one expression. The
    // map is optional, and null is accepted as a key.
    EXPECT_EQ(SetValidityStatus(nullptr, 2, &statuses), 2);
    EXPECT_EQ(statuses.at(nullptr), 2);
    EXPECT_EQ(SetValidityStatus(nullptr, 3, nullptr), 3);
}

TEST_F(EntityTest, SerializeRepairTablesIgnoreCodesOutsideThem)
{
    // The tables are static, so notes left by earlier reads are cleared first, and this test's own
    // notes are cleared at the end.
    CEntity::ClearSerializeRepairs();
    CEntity::NoteSerializeRepair(false, KVR_Vertex);
    // The flag selects one of two separate tables: a vertex noted under false is not seen under
    // true.
    CEntity::NoteSerializeRepair(true, KVR_Face);
    EXPECT_TRUE(CEntity::WasRepaired(false, KVR_Vertex));
    EXPECT_FALSE(CEntity::WasRepaired(true, KVR_Vertex));
    EXPECT_TRUE(CEntity::WasRepaired(true, KVR_Face));
    // Codes at or past the end are reported and leave the tables alone.
    for (const int type : {static_cast<int>(KVR_EndOfEntityTypes), 1000})
    {
        testing::internal::CaptureStderr();
        // KVR_EndOfEntityTypes goes to the table for true and 1000 to the one for false, so the
        // one loop covers the bound of both tables.
        CEntity::NoteSerializeRepair(type != 1000, type);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "failed assertion `entityType < KVR_EndOfEntityTypes'"),
                  std::string::npos)
            << type;
    }
    EXPECT_FALSE(CEntity::WasRepaired(true, KVR_EndOfEntityTypes));
    CEntity::ClearSerializeRepairs();
    EXPECT_FALSE(CEntity::WasRepaired(false, KVR_Vertex));
}

TEST_F(EntityTest, CollectRelatedEntitiesAddsTheAttributeContainerOnce)
{
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    pEntity->AddAttribute(new CAttribute);
    CEntitySet set;
    EXPECT_TRUE(pEntity->CollectRelatedEntities(set));
    EXPECT_TRUE(set.Contains(pEntity));
    EXPECT_TRUE(set.Contains(pEntity->GetAttributeContainer()));
    // The first call returned true because it added something. Now the entity is already in the
    // set, so the call answers false.
    EXPECT_FALSE(pEntity->CollectRelatedEntities(set));
    pEntity->Erase();
}

} // namespace
