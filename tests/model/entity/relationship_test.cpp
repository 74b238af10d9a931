/*
 * Checks the directed links between a driving and a driven entity and the map of the root
 * component that holds them: adding, querying, replacing, erasing with undo, storing and validity.
 * The fixture puts three elements in the root that log what they are told, and Link makes loose
 * relationships for the tests to add. Most setup runs under CUndoSuspend, so that it leaves
 * nothing in the undo history. Relationships do not own their sides, so tests that make layers or
 * vertices outside the model erase them separately.
 */
#include "model/entity/relationship.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

namespace
{

// A drawing element that counts what the relationships tell it.
class CDrivingElement : public CDrawingElement
{
public:
    // Logs the call and does nothing else, so the log shows both how often the driving side was
    // told and about which entity.
    void OnDrivenElementChanged(CEntity* pDriven) override { m_told.push_back(pDriven); }
    std::vector<CEntity*> m_told;
};

class RelationshipTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_pRoot = m_pModel->GetRootComponent();
        m_pMap = m_pRoot->GetRelationships();
        // Lasts until the end of SetUp, so adding the three elements below is not recorded and an
        // undo in a test cannot take them away.
        CUndoSuspend suspend(true);
        m_pFace = new CDrivingElement;
        m_pInstance = new CDrivingElement;
        m_pOther = new CDrivingElement;
        for (CDrawingElement* p :
             {static_cast<CDrawingElement*>(m_pFace), static_cast<CDrawingElement*>(m_pInstance),
              static_cast<CDrawingElement*>(m_pOther)})
            m_pRoot->AddElement(p);
    }

    // Either side may be null, which the validity test relies on. The relationship is in no map
    // yet, so the caller has to add it or erase it.
    CRelationship* Link(CEntity* pDriving, CEntity* pDriven)
    {
        auto* pRelationship = new CRelationship;
        pRelationship->SetDriving(pDriving);
        pRelationship->SetDriven(pDriven);
        return pRelationship;
    }

    // Runs the action and returns what it wrote to the error stream. A failed assertion prints its
    // text and carries on, so the action finishes and its effects can be checked afterwards.
    std::string Asserted(const std::function<void()>& action)
    {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }

    CComponent* m_pRoot = nullptr;
    CRelationshipMap* m_pMap = nullptr;
    CDrivingElement* m_pFace = nullptr;
    CDrivingElement* m_pInstance = nullptr;
    CDrivingElement* m_pOther = nullptr;
};

} // namespace

TEST_F(RelationshipTest, AddingRefusesASecondLinkOfTheSamePairAndTellsTheDrivingSide)
{
    CUndoSuspend suspend(true);
    CRelationship* pFirst = Link(m_pFace, m_pInstance);
    m_pMap->AddRelationship(pFirst);
    EXPECT_EQ(pFirst->GetParent(), m_pMap);
    EXPECT_EQ(m_pFace->m_told, std::vector<CEntity*>{m_pInstance});

    CRelationship* pSame = Link(m_pFace, m_pInstance);
    EXPECT_NE(Asserted([&] { m_pMap->AddRelationship(pSame); }).find("failed assertion `0'"),
              std::string::npos);
    EXPECT_EQ(m_pMap->GetCount(), 1);
    // The plain container operation has no such test.
    m_pMap->Add(pSame);
    EXPECT_EQ(m_pMap->GetCount(), 2);

    // Anything but a relationship is refused, with the assertion, and never enters the list.
    EXPECT_NE(Asserted([&] { m_pMap->Add(m_pOther); }).find("IsCRelationship(pEntity)"), std::string::npos);
    EXPECT_NE(Asserted([&] { m_pMap->Add(nullptr); }).find("IsCRelationship(pEntity)"), std::string::npos);
    EXPECT_EQ(m_pMap->GetCount(), 2);
    // With two entries the valid indices are 0 and 1. Both 2 and -1 must assert and return null.
    EXPECT_NE(Asserted([&] { EXPECT_EQ(m_pMap->GetEntityAt(2), nullptr); }).find("failed assertion `0'"),
              std::string::npos);
    EXPECT_NE(Asserted([&] { EXPECT_EQ(m_pMap->GetEntityAt(-1), nullptr); }).find("failed assertion"),
              std::string::npos);
}

TEST_F(RelationshipTest, QueriesAndReplacementOverBothSides)
{
    CUndoSuspend suspend(true);
    CRelationship* pGlue = Link(m_pFace, m_pInstance);
    CRelationship* pChain = Link(m_pInstance, m_pOther);
    m_pMap->AddRelationship(pGlue);
    m_pMap->AddRelationship(pChain);

    std::vector<CRelationship*> found;
    EXPECT_EQ(m_pOther->GetDrivingRelationships(found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(m_pInstance->GetDrivingRelationships(found), 1);
    EXPECT_EQ(m_pInstance->GetDrivenRelationships(found), 1);
    // The queries append to the vector and do not clear it. The first finds pChain, where the
    // instance drives, and the second adds pGlue, where it is driven.
    EXPECT_EQ(found, (std::vector<CRelationship*>{pChain, pGlue}));

    auto* pReplacement = new CDrivingElement;
    m_pRoot->AddElement(pReplacement);
    // One call covers both directions: the replacement becomes the driven side of pGlue and the
    // driving side of pChain.
    m_pInstance->ReplaceInRelationships(pReplacement);
    EXPECT_EQ(pGlue->GetDriven(), pReplacement);
    EXPECT_EQ(pChain->GetDriving(), pReplacement);

    std::unique_ptr<IEntityIterator> pIterator(m_pMap->CreateIterator());
    std::vector<CEntity*> walked;
    for (CEntity* p = nullptr; pIterator->Next(p);)
        walked.push_back(p);
    EXPECT_EQ(walked, (std::vector<CEntity*>{pGlue, pChain}));
}

TEST_F(RelationshipTest, ErasingAnElementTakesItsRelationshipsAlongAndUndoBringsThemBack)
{
    {
        CUndoSuspend suspend(true);
        m_pMap->AddRelationship(Link(m_pFace, m_pInstance));
        m_pMap->AddRelationship(Link(m_pOther, m_pFace));
        m_pMap->AddRelationship(Link(m_pOther, m_pInstance));
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(20001);
    m_pRoot->EraseEntity(m_pFace);
    // Two of the three links touch the face, one on each side, so just the link from the other
    // element to the instance remains. Undo must bring back both, and redo must remove them again.
    EXPECT_EQ(m_pMap->GetCount(), 1);
    pUndo->CommitOperation(3, true);

    pUndo->Undo();
    ASSERT_EQ(m_pMap->GetCount(), 3);
    std::vector<CRelationship*> found;
    EXPECT_EQ(m_pFace->GetDrivingRelationships(found), 1);
    EXPECT_EQ(m_pFace->GetDrivenRelationships(found), 1);
    pUndo->Redo();
    EXPECT_EQ(m_pMap->GetCount(), 1);
}

TEST_F(RelationshipTest, RemovingWhatIsNotThereRecordsNothing)
{
    CRelationship* pLoose = nullptr;
    {
        // The link is made with recording off, so that a record found in the operation below could
        // only come from the failed removal.
        CUndoSuspend suspend(true);
        pLoose = Link(m_pFace, m_pInstance);
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CUndoOperation* pOperation = pUndo->StartOperation(20001);
    ASSERT_NE(pOperation, nullptr);
    EXPECT_FALSE(m_pMap->RemoveRelationship(pLoose));
    EXPECT_FALSE(pOperation->HasRecord(pLoose));
    EXPECT_TRUE(pOperation->IsEmpty());
    pUndo->AbortOperation(0, false);
    CUndoSuspend suspend(true);
    // The loose relationship is in no map, so nothing else would free it.
    pLoose->Erase();
}

TEST_F(RelationshipTest, StoredFormKeepsDistinctPairsOnly)
{
    CUndoSuspend suspend(true);
    CLayer* pA = new CLayer;
    CLayer* pB = new CLayer;
    CRelationshipMap map;
    map.Add(Link(pA, pB));
    // The direction counts: B to A is a different pair from A to B. Of the three links added,
    // reading keeps these two and drops the one from A to itself.
    map.Add(Link(pB, pA));
    map.Add(Link(pA, pA)); // both sides the same entity: a file holding it keeps it out of the map
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(&map); });

    kvtest::SchemaScope schemas{
        {RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CLayer), 2}, {RUNTIME_CLASS(CMaterial), 12}};
    CRelationshipMap* pRead = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    ASSERT_EQ(pRead->GetCount(), 2);
    auto* pFirst = static_cast<CRelationship*>(pRead->GetEntityAt(0));
    auto* pSecond = static_cast<CRelationship*>(pRead->GetEntityAt(1));
    EXPECT_NE(pFirst->GetDriving(), pFirst->GetDriven());
    // The same layer is found from both relationships, so the sides were read as shared objects
    // and not as separate copies.
    EXPECT_EQ(pFirst->GetDriving(), pSecond->GetDriven());
    EXPECT_TRUE(pFirst->GetDriving()->IsKindOf(RUNTIME_CLASS(CLayer)));

    // The map refers to its relationships; their sides are the caller's.
    CEntity* pReadA = pFirst->GetDriving();
    CEntity* pReadB = pFirst->GetDriven();
    pRead->Erase();
    pReadA->Erase();
    pReadB->Erase();
    map.EraseContents(true);
    pA->Erase();
    pB->Erase();
}

// The map's record is the count and the relationships, with no entity part of its own; each
// relationship starts with its entity part (the attribute link, null here).
TEST_F(RelationshipTest, MapRecordHasNoEntityPartAndRelationshipsHaveTheirs)
{
    CUndoSuspend suspend(true);
    kvtest::ByteWriter w;
    w.NewClass("CRelationshipMap", 0).I32(1);
    w.NewClass("CRelationship", 0).Null();
    w.NewClass("CVertex", 0).Null().Point(1.0, 2.0, 3.0);
    // Classes and objects share one numbering in the archive: map class 1, map 2, relationship
    // class 3, relationship 4, vertex class 5. The second vertex therefore refers back to class 5
    // instead of naming it again.
    w.OldClass(5).Null().Point(4.0, 5.0, 6.0);
    const Bytes expected = w.Bytes();

    kvtest::FileVersionScope seven(KORVANTA7_0);
    CRelationshipMap* pRead = nullptr;
    LoadBytes(expected, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    ASSERT_EQ(pRead->GetCount(), 1);
    auto* pRelationship = static_cast<CRelationship*>(pRead->GetEntityAt(0));
    auto* pDriving = dynamic_cast<CVertex*>(pRelationship->GetDriving());
    auto* pDriven = dynamic_cast<CVertex*>(pRelationship->GetDriven());
    ASSERT_NE(pDriving, nullptr);
    ASSERT_NE(pDriven, nullptr);
    EXPECT_EQ(pDriving->GetPosition().Z(), 3.0);
    EXPECT_EQ(pDriven->GetPosition().X(), 4.0);

    // Writing what was read must give the same bytes, so the expected record is checked in both
    // directions.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { ar.WriteObject(pRead); }), expected);
    CRelationshipMap empty;
    const Bytes emptyRecord = kvtest::ByteWriter().NewClass("CRelationshipMap", 0).I32(0).Bytes();
    for (int version : {KORVANTA4_0, KORVANTA7_0})
    {
        kvtest::FileVersionScope scope(version);
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { ar.WriteObject(&empty); }), emptyRecord) << version;
    }
    pRead->Erase();
    pDriving->Erase();
    pDriven->Erase();
}

TEST_F(RelationshipTest, TruncatedMapsFailAsArchiveErrors)
{
    CUndoSuspend suspend(true);
    CLayer* pA = new CLayer;
    CLayer* pB = new CLayer;
    CRelationshipMap map;
    map.Add(Link(pA, pB));
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(&map); });
    map.EraseContents(true);
    pA->Erase();
    pB->Erase();

    kvtest::SchemaScope schemas{
        {RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CLayer), 2}, {RUNTIME_CLASS(CMaterial), 12}};
    // The cut starts at 1 and stays below the full size, so each prefix tried is non-empty and
    // incomplete. Each one must end as a failed load.
    for (size_t cut = 1; cut < bytes.size(); cut += 3)
    {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(kvtest::LoadFails(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                      [](CArchive& ar)
                                      {
                                          CRelationshipMap* pRead = nullptr;
                                          ar >> pRead;
                                      }));
    }
}

TEST_F(RelationshipTest, ValidityNamesTheMissingSide)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        bool bDriving;
        bool bDriven;
        UINT message;
    };
    // When both sides are missing, the message for the driving side is the one expected, so that
    // side is tested first and a single message is logged.
    const Case cases[] = {{false, true, 21805u}, {true, false, 21806u}, {false, false, 21805u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        CRelationship* pRelationship =
            Link(c.bDriving ? m_pFace : nullptr, c.bDriven ? m_pInstance : nullptr);
        m_pMap->Add(pRelationship);
        const CString description = GetEntityDescription(pRelationship);
        const CString expected = MessageText(c.message, static_cast<LPCTSTR>(description));
        // Cleared after the expected text is built, so the log compared below holds nothing but
        // what CheckValidity writes.
        ClearMessageLog();
        CValidityStatusMap statuses;
        EXPECT_EQ(m_pMap->CheckValidity(0, &statuses), 3);
        EXPECT_EQ(statuses[pRelationship], 3);
        // The status of the bad relationship is passed up: the map gets the same 3, and so does
        // the return value.
        EXPECT_EQ(statuses[m_pMap], 3);
        EXPECT_EQ(GetMessageLog(), expected);
        // Without a result map only the kinds of the entries are checked.
        EXPECT_EQ(m_pMap->CheckValidity(0, nullptr), 0);
        // Taken out of the map before it is erased, so the map keeps no dangling entry and the
        // next case starts from an empty one.
        m_pMap->Remove(pRelationship);
        pRelationship->Erase();
    }
    m_pMap->AddRelationship(Link(m_pFace, m_pInstance));
    CValidityStatusMap statuses;
    EXPECT_EQ(m_pMap->CheckValidity(0, &statuses), 0);
}
