/*
 * Checks component definitions against a live model: the notifications they post, how they count
 * and move their instances, how older records are read, and how undo and validity repair treat
 * them. Many of the tests take one path: a helper puts a named definition into the root's
 * definition list, instances are created from it and added to the root, and the state is read
 * back. An observer logs notifications while it lives, so the place where a test constructs it
 * decides what is recorded. The storage tests build records by hand or store and reload objects,
 * and erase the definitions they read, since no list holds those.
 */
#include "model/components/componentdefinition.h"

#include <gtest/gtest.h>

#include "foundation/notificationcenter.h"
#include "model/algorithms/perimeterfinder.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/thumbnail.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/layermanager.h"
#include "model/root/modelnotifications.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

namespace
{

using ComponentDefinitionTest = ModelTest;

// Kinds and instances of "Component Notification" while it lives.
class ComponentLog : public IObserver
{
public:
    // Registration lasts as long as the object, so a log sees nothing posted before it is
    // declared. Tests declare it after their setup to keep setup notifications out of the expected
    // lists.
    ComponentLog() { CNotificationCenter::GetInstance()->AddObserver(notification::kComponent, this); }
    ~ComponentLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        // The cast is unchecked and relies on the constructor having subscribed to kComponent
        // alone, whose payload is this struct.
        auto* pData = static_cast<ComponentNotificationData*>(data);
        kinds.push_back(pData->kind);
        instances.push_back(pData->pInstance);
    }
    // Both vectors grow by one entry per notification, so the same index in each describes the
    // same event.
    std::vector<int> kinds;
    std::vector<CComponentInstance*> instances;
};

// The definition joins the root's list here, so tests using this helper leave it there, while
// definitions read from bytes are erased by hand.
CComponentDefinition* NewDefinition(CKorvantaModel* pModel, const char16_t* pszName)
{
    CString name(pszName);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
    return pDefinition;
}

TEST_F(ComponentDefinitionTest, NamesPathsAndNotifications)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Door");
    EXPECT_FALSE(pDefinition->GetGuid().IsNull());
    EXPECT_NE(pDefinition->GetThumbnail(), nullptr);
    EXPECT_EQ(pDefinition->GetThumbnail()->GetParent(), pDefinition);
    EXPECT_EQ(pDefinition->GetBehavior()->GetParent(), pDefinition);
    EXPECT_EQ(pDefinition->GetDefinitionList(), m_pModel->GetRootComponent()->GetDefinitions());
    ComponentLog log;
    pDefinition->SetName(u"Door");
    // Setting the name it already has posts nothing. The comparison is case-sensitive, so "door"
    // after "Door" counts as a rename and is posted.
    EXPECT_TRUE(log.kinds.empty());
    pDefinition->SetName(u"door");
    EXPECT_EQ(log.kinds, std::vector<int>{kComponentRenamed});
    pDefinition->SetPath(u"C:/A");
    // Paths, unlike names, compare without regard to case: "c:/a" equals the stored "C:/A", so the
    // first spelling stays.
    pDefinition->SetPath(u"c:/a");
    EXPECT_EQ(pDefinition->GetPath(), CString(u"C:/A"));

    CComponentInstance* pInstance = pDefinition->CreateInstance();
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetDefinition(), pDefinition);
    pDefinition->RemoveInstance(pInstance);
    EXPECT_EQ(pInstance->GetDefinition(), nullptr);
    EXPECT_EQ(pDefinition->GetInstanceCount(), 0);
    // Two SetName calls gave one rename and the SetPath calls gave nothing. Creating and removing
    // the instance added one entry apiece, which puts the creation at index 1.
    EXPECT_EQ(log.kinds,
              (std::vector<int>{kComponentRenamed, kComponentInstanceAdded, kComponentInstanceRemoved}));
    EXPECT_EQ(log.instances[1], pInstance);
    // The instance was never added to a parent and has left its definition, so the test has to
    // erase it itself.
    pInstance->Erase();

    // The definition's type decides what CreateInstance makes: a group type yields an entity that
    // reports KVR_Group.
    pDefinition->SetType(CComponentDefinition::kGroupComponent);
    CComponentInstance* pGroup = pDefinition->CreateInstance();
    EXPECT_EQ(pGroup->GetEntityType(), KVR_Group);
    m_pModel->GetRootComponent()->AddElement(pGroup);
    // For a type it does not handle, such as 7, CreateInstance returns null instead of an
    // instance, so callers must be ready for that.
    pDefinition->SetType(7);
    EXPECT_EQ(pDefinition->CreateInstance(), nullptr);
}

TEST_F(ComponentDefinitionTest, MoveInstancesKeepsOrderAndPostsOnlyAdditions)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pA = NewDefinition(m_pModel, u"A");
    CComponentDefinition* pB = NewDefinition(m_pModel, u"B");
    // pB gets an instance of its own first, so the test can tell appending from prepending: the
    // moved pA0 and pA1 must follow pB0 in their old order.
    CComponentInstance* pB0 = pB->CreateInstance();
    CComponentInstance* pA0 = pA->CreateInstance();
    CComponentInstance* pA1 = pA->CreateInstance();
    for (CComponentInstance* p : {pB0, pA0, pA1})
        m_pModel->GetRootComponent()->AddElement(p);
    // Each CreateInstance above posts an addition too, so the log starts here to hold just what
    // the move posts.
    ComponentLog log;
    pA->MoveInstancesTo(pB);
    EXPECT_EQ(pB->GetInstances(), (std::vector<CComponentInstance*>{pB0, pA0, pA1}));
    EXPECT_EQ(pA->GetInstanceCount(), 0);
    // Two moved instances give two additions. Nothing is posted for leaving pA, although its count
    // drops to 0, so an observer cannot rely on a removal here.
    EXPECT_EQ(log.kinds, (std::vector<int>{kComponentInstanceAdded, kComponentInstanceAdded}));
}

TEST_F(ComponentDefinitionTest, TransformKeepsWorldGeometry)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Post");
    auto* pPoint = new CConstructionPoint(CPoint3d(1.0, 0.0, 0.0));
    pDefinition->AddElement(pPoint);
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    m_pModel->GetRootComponent()->AddElement(pInstance);
    pInstance->SetTransform(CTransformation::Translation(CVector3d(10.0, 0.0, 0.0)));
    // The point is at (1, 0, 0) in the definition and the instance shifts it by 10, so its world
    // position is (11, 0, 0).
    const CPoint3d before = pInstance->GetTransform() * pPoint->GetPosition();
    // Transforming the definition moves its contents and compensates in its instances. The point
    // becomes (1, 5, 0), so the instance's translation has to become (10, -5, 0) for the world
    // position to stay (11, 0, 0).
    pDefinition->Transform(CTransformation::Translation(CVector3d(0.0, 5.0, 0.0)));
    EXPECT_EQ(pPoint->GetPosition(), CPoint3d(1.0, 5.0, 0.0));
    EXPECT_EQ(pInstance->GetTransform() * pPoint->GetPosition(), before);
}

TEST_F(ComponentDefinitionTest, CanContainAndCountAllInstances)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CComponentDefinition* pOuter = NewDefinition(m_pModel, u"Outer");
    CComponentDefinition* pInner = NewDefinition(m_pModel, u"Inner");
    for (int i = 0; i < 2; ++i)
        pOuter->AddElement(pInner->CreateInstance());
    for (int i = 0; i < 3; ++i)
        pRoot->AddElement(pOuter->CreateInstance());
    // Nested placements multiply: 2 instances of Inner in Outer times 3 of Outer in the root make
    // 6, although just two Inner instances exist. CountInstancesIn looks at one container and
    // gives the plain 2.
    EXPECT_EQ(pInner->CountAllInstances(), 6);
    EXPECT_EQ(pOuter->CountAllInstances(), 3);
    EXPECT_EQ(pInner->CountInstancesIn(pOuter), 2);
    EXPECT_FALSE(pOuter->CanContain(pOuter));
    EXPECT_FALSE(pOuter->CanContain(static_cast<CComponentDefinition*>(nullptr)));
    // Inner inside Outer: Outer inside Inner would make a cycle.
    EXPECT_FALSE(pInner->CanContain(pOuter));
    EXPECT_TRUE(pOuter->CanContain(pInner));
    // Inner reaches the root just through Outer. With true the search goes down into nested
    // definitions and finds it; with false it looks at the root's own instances and does not.
    EXPECT_TRUE(pInner->IsUsedIn(pRoot, true));
    EXPECT_FALSE(pInner->IsUsedIn(pRoot, false));
}

TEST_F(ComponentDefinitionTest, HandBuiltSchemas3And10)
{
    CUndoSuspend suspend(true);
    // Both records below open with the same bytes, because the component and drawing element
    // schemas are equal in the two scopes. What differs starts after this part.
    const auto componentPart = [](kvtest::ByteWriter& w)
    {
        // Entity schema 0; drawing element 5: material, hidden, layer; component 11: empty sub-records.
        w.Null().U8(0).Null().I32(0).I32(0).I32(0).I32(0).I32(0).Null();
        // The GUID takes 4 + 2 + 2 + 8 = 16 bytes. Its trailing bytes run from 1 to 8, so a
        // shifted read would show up in Data4[7], expected to be 8.
        w.U32(0x11223344).U16(0x5566).U16(0x7788);
        for (BYTE b = 1; b <= 8; ++b)
            w.U8(b);
    };
    {
        // Reading a definition also reads its base classes, layer manager and behaviour, each with
        // a schema number of its own. All of them must be pinned to match the hand-written bytes,
        // or the reader would lose its place.
        kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponentDefinition), 3},
                                   {RUNTIME_CLASS(CComponent), 11},
                                   {RUNTIME_CLASS(CDrawingElement), 5},
                                   {RUNTIME_CLASS(CLayerManager), 4},
                                   {RUNTIME_CLASS(CComponentBehavior), 3}});
        kvtest::ByteWriter w;
        componentPart(w);
        // Name, description, two paths (the last stays), time, no instances, behaviour.
        w.Str("Old").Str("Desc").I32(2).Str("p1").Str("p2").U32(1000).I32(0);
        w.U8(1).U8(0).I32(2);
        auto* pDefinition = new CComponentDefinition;
        LoadBytes(w.Bytes(), [&](CArchive& ar) { pDefinition->Serialize(ar); });
        EXPECT_EQ(pDefinition->GetName(), CString(u"Old"));
        EXPECT_EQ(pDefinition->GetPath(), CString(u"p2"));
        EXPECT_EQ(pDefinition->GetTimeStamp().GetTime(), 1000);
        // Neither the type nor the reference point is in a schema 3 record, so these two checks
        // cover the defaults: an ordinary component with its reference point at the origin.
        EXPECT_EQ(pDefinition->GetType(), CComponentDefinition::kComponent);
        EXPECT_EQ(pDefinition->GetReferencePoint(), CPoint3d(0.0, 0.0, 0.0));
        EXPECT_TRUE(pDefinition->GetBehavior()->GetAlign());
        EXPECT_EQ(pDefinition->GetGuid().Data1, 0x11223344u);
        EXPECT_EQ(pDefinition->GetGuid().Data4[7], 8);
        // A definition read without thumbnail gets a new one.
        ASSERT_NE(pDefinition->GetThumbnail(), nullptr);
        pDefinition->Erase();
    }
    {
        kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponentDefinition), 10},
                                   {RUNTIME_CLASS(CComponent), 11},
                                   {RUNTIME_CLASS(CDrawingElement), 5},
                                   {RUNTIME_CLASS(CLayerManager), 4},
                                   {RUNTIME_CLASS(CComponentBehavior), 5}});
        kvtest::ByteWriter w;
        componentPart(w);
        // Schema 10 stores a single path without a count, then the time, the edited flag and the
        // reference point. There is no instance list between the time and the behaviour.
        w.Str("New").Str("").Str("path").U32(2000).U8(1).Point(1.0, 2.0, 0.0);
        w.U8(0).U8(1).I32(1).U8(1).I32(9); // behaviour
        // The type now comes from the file, followed by the thumbnail reference. It is null here,
        // and the definition must still end up with a thumbnail.
        w.I32(CComponentDefinition::kGroupComponent).Null();
        auto* pDefinition = new CComponentDefinition;
        LoadBytes(w.Bytes(), [&](CArchive& ar) { pDefinition->Serialize(ar); });
        EXPECT_TRUE(pDefinition->IsEdited());
        EXPECT_EQ(pDefinition->GetReferencePoint(), CPoint3d(1.0, 2.0, 0.0));
        EXPECT_EQ(pDefinition->GetType(), CComponentDefinition::kGroupComponent);
        // The 9 is the last integer of the behaviour record, a field that the shorter schema 3
        // behaviour above does not have.
        EXPECT_EQ(pDefinition->GetBehavior()->GetSettingWord(), 9);
        EXPECT_NE(pDefinition->GetThumbnail(), nullptr);
        pDefinition->Erase();
    }
}

TEST_F(ComponentDefinitionTest, AThumbnailAnotherDefinitionHoldsIsNotTakenOnRead)
{
    // Two owners would erase the thumbnail twice: the reader keeps its own default one instead.
    CUndoSuspend suspend(true);
    CComponentDefinition* pOther = NewDefinition(m_pModel, u"Other");
    CThumbnail* pTheirs = pOther->GetThumbnail();
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponentDefinition), 10},
                               {RUNTIME_CLASS(CComponent), 11},
                               {RUNTIME_CLASS(CDrawingElement), 5},
                               {RUNTIME_CLASS(CLayerManager), 4},
                               {RUNTIME_CLASS(CComponentBehavior), 5}});
    kvtest::ByteWriter w;
    w.Null().U8(0).Null().I32(0).I32(0).I32(0).I32(0).I32(0).Null();
    // These sixteen zero bytes fill the place of the GUID; the test does not look at its value.
    for (int i = 0; i < 16; ++i)
        w.U8(0);
    w.Str("Mine").Str("").Str("").U32(0).U8(0).Point(0.0, 0.0, 0.0);
    w.U8(0).U8(0).I32(0).U8(0).I32(0);
    w.I32(CComponentDefinition::kComponent).Ref(1); // the thumbnail: the object mapped first
    auto* pDefinition = new CComponentDefinition;
    // The refused thumbnail is reported as a failed assertion on stderr and reading goes on, so
    // the output is captured to check that the report was made.
    testing::internal::CaptureStderr();
    LoadBytes(w.Bytes(),
              [&](CArchive& ar)
              {
                  // Mapping has to come before Serialize: it gives the foreign thumbnail index 1
                  // in the archive, which is the index the record refers to.
                  ar.MapObject(pTheirs);
                  pDefinition->Serialize(ar);
              });
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("componentdefinition.cpp:"), std::string::npos) << report;
    EXPECT_NE(report.find("failed assertion `0'"), std::string::npos) << report;
    ASSERT_NE(pDefinition->GetThumbnail(), nullptr);
    EXPECT_NE(pDefinition->GetThumbnail(), pTheirs);
    EXPECT_EQ(pTheirs->GetParent(), pOther);
    pDefinition->Erase();
}

TEST_F(ComponentDefinitionTest, GuidBytesAreLittleEndianWhateverTheHost)
{
    CGuid guid;
    // Every byte of the value differs, so any swap is visible. The integers are stored low byte
    // first, 0x01020304 as 04 03 02 01, while Data4 is a plain byte array and keeps its order.
    guid.Data1 = 0x01020304;
    guid.Data2 = 0x0506;
    guid.Data3 = 0x0708;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(0x10 + i);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { guid.Serialize(ar); });
    const Bytes expected = {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    EXPECT_EQ(bytes, expected);
}

TEST_F(ComponentDefinitionTest, UndoOfRenameAndInstanceList)
{
    CComponentDefinition* pDefinition = nullptr;
    {
        // The definition is created with undo suspended, so the operation below records the rename
        // and the new instance but not the definition. Undo therefore leaves pDefinition usable.
        CUndoSuspend suspend(true);
        pDefinition = NewDefinition(m_pModel, u"Chair");
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pDefinition->SetName(u"Stool");
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    m_pModel->GetRootComponent()->AddEntity(pInstance);
    pUndo->CommitOperation(3, true);
    // Declared after the commit, so the first entry comes from the undo and not from the original
    // SetName.
    ComponentLog log;
    pUndo->Undo();
    EXPECT_EQ(pDefinition->GetName(), CString(u"Chair"));
    EXPECT_EQ(pDefinition->GetInstanceCount(), 0);
    EXPECT_EQ(log.kinds.front(), kComponentRenamed);
    pUndo->Redo();
    EXPECT_EQ(pDefinition->GetName(), CString(u"Stool"));
    EXPECT_EQ(pDefinition->GetInstanceCount(), 1);
    CUndoSuspend suspend(true);
    pUndo->Reset();
}

TEST_F(ComponentDefinitionTest, ValidityRenamesAndMovesMaterialAndLayer)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"");
    NewDefinition(m_pModel, u"Component#1");
    CValidityStatusMap statuses;
    // With 0 the check reports without repairing and returns the number of problems, here 1 for
    // the empty name. With 1 it repairs, and 0 means nothing is left.
    EXPECT_EQ(pDefinition->CheckValidity(0, &statuses), 1);
    statuses.clear();
    CDefinitionList* pList = m_pModel->GetRootComponent()->GetDefinitions();
    // The repair must pick a name that is not in use: "Component#1" belongs to the second
    // definition, and a variant differing just in case would not do either.
    EXPECT_EQ(pList->CheckValidity(1, &statuses), 0);
    EXPECT_FALSE(pDefinition->GetName().IsEmpty());
    EXPECT_NE(pDefinition->GetName().CompareNoCase(u"Component#1"), 0);
    // A material or a layer on the definition moves to its instances.
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    m_pModel->GetRootComponent()->AddElement(pInstance);
    CLayer* pLayer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"Walls");
    // A definition should sit on the default layer. The check counts this as one problem, and the
    // repair hands "Walls" to the instance and puts the definition back.
    pDefinition->SetLayer(pLayer);
    statuses.clear();
    EXPECT_EQ(pDefinition->CheckValidity(0, &statuses), 1);
    statuses.clear();
    EXPECT_EQ(pDefinition->CheckValidity(1, &statuses), 0);
    EXPECT_TRUE(pDefinition->IsOnDefaultLayer());
    EXPECT_EQ(pInstance->GetLayer(), pLayer);
}

} // namespace

// A definition's "GeoReference" dictionary travels with it: a definition made from a component that
// carries one holds a copy of its own, and a definition stored and read again still answers whether it
// uses geo-referencing (file versions that keep attributes).
TEST_F(ComponentDefinitionTest, GeoReferenceTravelsWithTheDefinition)
{
    CUndoSuspend suspend(true);
    auto* pComponent = new CComponent;
    auto* pGeo = new CAttributeNamed(u"GeoReference");
    pGeo->SetValue(CString(u"UsesGeoReferencing"), tavrel::utils::CTypedValue(true));
    pGeo->SetValue(CString(u"Latitude"), tavrel::utils::CTypedValue(46.5));
    pComponent->AddAttribute(pGeo);
    auto* pDefinition = new CComponentDefinition(*pComponent);
    m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
    EXPECT_TRUE(pDefinition->UsesGeoReferencing());
    // Changing the source after the copy shows whether the dictionary is shared: if it were, the
    // definition would now answer false.
    pGeo->SetValue(CString(u"UsesGeoReferencing"), tavrel::utils::CTypedValue(false));
    EXPECT_TRUE(pDefinition->UsesGeoReferencing()) << "the definition's dictionary is a copy";
    pComponent->Erase();

    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        kvtest::FileVersionScope scope(version);
        const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pDefinition); });
        CComponentDefinition* pRead = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
        ASSERT_NE(pRead, nullptr);
        EXPECT_TRUE(pRead->UsesGeoReferencing());
        // The container can be null on an entity without attributes, so it is tested first; a lost
        // dictionary then fails the assertion below instead of crashing the test.
        CAttributeNamed* pReadGeo = pRead->GetAttributeContainer() != nullptr
                                        ? pRead->GetAttributeContainer()->FindGeoReference()
                                        : nullptr;
        ASSERT_NE(pReadGeo, nullptr);
        double latitude = 0.0;
        EXPECT_TRUE(pReadGeo->GetValue(CString(u"Latitude")).GetDouble(latitude));
        EXPECT_EQ(latitude, 46.5);
        pRead->Erase();
    }
}

// The perimeter finder is made on first use and kept; dropping it lets the next use see the
// definition's geometry as it is now.
TEST_F(ComponentDefinitionTest, ADroppedPerimeterFinderIsMadeAgainFromTheCurrentGeometry)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Window");
    // Adds a unit square as four edges and no face, so any face counted later was found by the
    // finder. Neighbouring edges share a vertex, and the modulo closes the ring: for i = 3 the
    // edge runs from v[3] back to v[0].
    const auto addSquare = [pDefinition](double x)
    {
        CVertex* v[4] = {new CVertex(CPoint3d(x, 0, 0)), new CVertex(CPoint3d(x + 1, 0, 0)),
                         new CVertex(CPoint3d(x + 1, 1, 0)), new CVertex(CPoint3d(x, 1, 0))};
        for (int i = 0; i < 4; ++i)
            pDefinition->AddEntity(new CEdge(v[i], v[(i + 1) % 4], false));
    };
    addSquare(0.0);
    CPerimeterFinder* pFinder = pDefinition->GetPerimeterFinder();
    ASSERT_NE(pFinder, nullptr);
    EXPECT_EQ(pFinder->CountFaces(), 1);
    EXPECT_EQ(pDefinition->GetPerimeterFinder(), pFinder);

    // This square spans x from 5 to 6 and does not touch the first, which ends at 1, so a fresh
    // finder must count two separate faces.
    addSquare(5.0);
    EXPECT_EQ(pDefinition->GetPerimeterFinder()->CountFaces(), 1) << "the kept finder does not follow";
    // After this call pFinder is not used again; the finder is fetched anew from the definition.
    pDefinition->ClearPerimeterFinder();
    EXPECT_EQ(pDefinition->GetPerimeterFinder()->CountFaces(), 2);
}
