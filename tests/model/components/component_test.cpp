#include "model/components/component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/options/renderingoptions.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/onecore_helpers.h"
#include "tests/support/records_helpers.h"
#include "tests/support/topology_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

using ComponentTest = ModelTest;

TEST_F(ComponentTest, ElementsInInsertionOrderThroughBothViews)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    EXPECT_EQ(pRoot->GetEntityType(), KVR_Component);
    EXPECT_EQ(pRoot->GetModel(), m_pModel);
    ASSERT_NE(pRoot->GetLayerManager(), nullptr);
    EXPECT_NE(pRoot->GetLayerManager()->GetDefaultLayer(), nullptr);

    CDrawingElement* elements[3];
    for (auto& p : elements)
    {
        p = new CDrawingElement;
        pRoot->AddElement(p);
        EXPECT_EQ(p->GetParent(), pRoot);
        EXPECT_EQ(p->GetModel(), m_pModel);
    }
    CEntity* pPlain = new CEntity;
    pRoot->AddElement(pPlain); // not a drawing element: ignored
    pRoot->AddElement(nullptr);
    EXPECT_EQ(pRoot->GetElementCount(), 3);
    EXPECT_FALSE(pRoot->ContainsElement(pPlain));
    for (int index : {3, -1})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(pRoot->GetElementAt(index), nullptr) << index;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("component.cpp:"), std::string::npos) << index;
        EXPECT_NE(report.find("failed assertion `0'"), std::string::npos) << index;
    }

    IEntityContainer* pView = pRoot->GetContainer();
    EXPECT_EQ(CComponent::FromContainer(pView), pRoot);
    EXPECT_EQ(pView->GetCount(), 3);
    EXPECT_EQ(pView->GetAt(1), elements[1]);
    std::unique_ptr<IEntityIterator> pIterator(pView->CreateIterator());
    CEntity* pOut = nullptr;
    for (CDrawingElement* pExpected : elements)
    {
        ASSERT_TRUE(pIterator->Next(pOut));
        EXPECT_EQ(pOut, pExpected);
    }
    EXPECT_FALSE(pIterator->Next(pOut));
    EXPECT_EQ(pOut, nullptr);

    EXPECT_TRUE(pView->Remove(elements[1]));
    EXPECT_EQ(elements[1]->GetParent(), nullptr);
    EXPECT_FALSE(pView->Remove(elements[1]));
    pView->Add(elements[1]);
    EXPECT_EQ(pRoot->GetElementAt(2), elements[1]);

    // The view's EraseAll only empties the lists.
    pView->EraseAll();
    EXPECT_TRUE(pView->IsEmpty());
    for (CDrawingElement* p : elements)
    {
        p->SetParent(nullptr);
        p->Erase();
    }
    pPlain->Erase();
}

// Counts the display-data walks that reach it; its type says what kind of element it stands for.
class CCountingElement : public CDrawingElement
{
public:
    explicit CCountingElement(int type) : m_type(type) {}
    int GetEntityType() const override { return m_type; }
    void ResetDisplayCache() override { ++m_nResets; }
    void InvalidateTextCache() override { ++m_nInvalidations; }

    int m_type;
    int m_nResets = 0;
    int m_nInvalidations = 0;
};

TEST_F(ComponentTest, DisplayDataWalksReachEveryElementThatKeepsSome)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    // Faces and edges keep none: elements of their kinds are passed over, the rest are reached.
    auto* pFaceLike = new CCountingElement(KVR_Face);
    auto* pText = new CCountingElement(KVR_Text);
    auto* pDimension = new CCountingElement(KVR_DimensionLinear);
    auto* pInstance = new CCountingElement(KVR_ComponentInstance);
    for (CDrawingElement* p :
         std::initializer_list<CDrawingElement*>{pFaceLike, pText, pDimension, pInstance})
        pRoot->AddElement(p);
    pRoot->ResetDisplayCache();
    pRoot->InvalidateTextCache();
    for (CCountingElement* p : {pText, pDimension, pInstance})
    {
        EXPECT_EQ(p->m_nResets, 1) << p->m_type;
        EXPECT_EQ(p->m_nInvalidations, 1) << p->m_type;
    }
    EXPECT_EQ(pFaceLike->m_nResets, 0);

    // A component among the elements passes the walks on to its own.
    auto* pNested = new CComponent;
    auto* pInner = new CCountingElement(KVR_Text);
    pNested->AddElement(pInner);
    pRoot->AddElement(pNested);
    ASSERT_TRUE(pRoot->ContainsElement(pNested));
    pRoot->ResetDisplayCache();
    pRoot->InvalidateTextCache();
    EXPECT_EQ(pInner->m_nResets, 1);
    EXPECT_EQ(pInner->m_nInvalidations, 1);
    EXPECT_EQ(pText->m_nResets, 2);

    // A copy of the component lists the same elements by kind.
    CComponent copy(*pRoot, false);
    copy.ResetDisplayCache();
    EXPECT_EQ(pInner->m_nResets, 2);
    EXPECT_EQ(pText->m_nResets, 3);

    pRoot->EraseAll();
}

TEST_F(ComponentTest, EraseAllIsUndoneInReverse)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CDrawingElement* elements[3];
    {
        CUndoSuspend suspend(true);
        for (auto& p : elements)
        {
            p = new CDrawingElement;
            pRoot->AddElement(p);
        }
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pRoot->EraseAll();
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    for (CDrawingElement* p : elements)
        EXPECT_LT(p->GetId(), 0);
    pUndo->Undo();
    ASSERT_EQ(pRoot->GetElementCount(), 3);
    // Removed last first, the elements come back in reverse order.
    EXPECT_EQ(pRoot->GetElementAt(0), elements[2]);
    EXPECT_EQ(pRoot->GetElementAt(2), elements[0]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pRoot->EraseEntity(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `pElement'"), std::string::npos);
}

TEST_F(ComponentTest, ModelOwnsItsRootAndDisplaySettings)
{
    ASSERT_NE(m_pModel->GetRenderingOptions(), nullptr);
    EXPECT_EQ(m_pModel->GetRenderingOptions()->GetModel(), m_pModel);
    EXPECT_EQ(m_pModel->GetEntityType(), 34);
    // A model made to read a component has no undo of its own.
    CKorvantaModel loader(true);
    EXPECT_EQ(loader.GetUndoManager(), nullptr);
    EXPECT_NE(loader.GetRootComponent(), nullptr);
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), m_pModel);
    EXPECT_EQ(g_pActiveUndoManager, m_pModel->GetUndoManager());
}

// ---- file record

TEST_F(ComponentTest, RoundTripKeepsElementOrderAndRebuildsAnnotationsAtEveryVersion)
{
    for (int version : kvtest::kFileVersions)
    {
        SCOPED_TRACE(version);
        CUndoSuspend suspend(true);
        CComponent* pRoot = new CComponent;
        CString name(u"Box");
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        auto* pFirst = new CSectionPlane(CPlane(0.0, 0.0, 1.0, -1.0));
        pRoot->AddElement(pFirst);
        pRoot->AddElement(pDefinition->CreateInstance());
        pRoot->AddElement(new CConstructionPoint(CPoint3d(1.0, 2.0, 3.0)));
        pRoot->AddElement(new CSectionPlane);
        pRoot->SetActiveSectionPlane(pFirst);

        kvtest::FileVersionScope scope(version);
        const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pRoot); });
        CComponent* pRead = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
        ASSERT_NE(pRead, nullptr);
        ASSERT_EQ(pRead->GetElementCount(), 4);
        const int types[] = {KVR_SectionPlane, KVR_ComponentInstance, KVR_ConstructionPoint,
                             KVR_SectionPlane};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pRead->GetElementAt(i)->GetEntityType(), types[i]);
        ASSERT_EQ(pRead->GetAnnotations().size(), 1u);
        EXPECT_EQ(pRead->GetAnnotations()[0], pRead->GetElementAt(1));
        EXPECT_EQ(pRead->GetActiveSectionPlane(), pRead->GetElementAt(0));
        ASSERT_EQ(pRead->GetDefinitions()->GetCount(), 1);
        CComponentDefinition* pReadDefinition = pRead->GetDefinitions()->GetDefinition(0);
        EXPECT_EQ(pReadDefinition->GetName(), name);
        EXPECT_EQ(pReadDefinition->GetParent(), pRead->GetDefinitions());
        ASSERT_EQ(pReadDefinition->GetInstanceCount(), 1);
        EXPECT_EQ(pReadDefinition->GetInstance(0), pRead->GetElementAt(1));
        EXPECT_EQ(pRead->GetSectionPlanes().size(), 2u);
        pRead->Erase();
        pRoot->Erase();
    }
}

// A component record as schema s lays it out, over a drawing-element part of schema 5 and empty
// sub-records, with one section plane stored with an unnormalised plane.
struct ComponentRecord
{
    static Bytes Build(UINT schema, bool bWithMaterialFlag = false)
    {
        kvtest::ByteWriter w;
        DrawingElementPart(w);
        const auto subRecord = [&w]() { w.I32(0); };
        const auto elements = [&w]()
        {
            w.I32(1).NewClass("CSectionPlane", 2);
            DrawingElementPart(w);
            w.F64(0.0).F64(0.0).F64(2.0).F64(-4.0);
        };
        if (schema >= 9)
        {
            subRecord(); // materials
            subRecord(); // layers
            subRecord(); // definitions
            elements();
            subRecord(); // relationships
            w.Ref(2);    // the active section plane: the element read above
            return w.Bytes();
        }
        elements();
        if (schema < 7)
            w.Translation(1.0, 2.0, 3.0);
        if (schema >= 1)
            subRecord(); // relationships
        if (schema >= 2)
            subRecord(); // definitions
        if (schema >= 3 && schema <= 5)
        {
            w.I32(bWithMaterialFlag ? 1 : 0);
            if (bWithMaterialFlag)
                w.Null();
        }
        if (schema >= 4)
            subRecord(); // materials
        if (schema >= 5)
            subRecord(); // layers
        if (schema == 8)
            w.Ref(2);
        return w.Bytes();
    }

    // Entity schema 0 (nothing), then material reference, hidden flag, layer reference.
    static void DrawingElementPart(kvtest::ByteWriter& w) { w.Null().U8(0).Null(); }
};

TEST_F(ComponentTest, HandBuiltRecordsOfEverySchemaRead)
{
    struct Case
    {
        UINT schema;
        bool bMaterialFlag;
        bool bStoredTransform;
        bool bActivePlane;
    };
    const Case cases[] = {{3, true, true, false},  {4, false, true, false}, {5, true, true, false},
                          {6, false, true, false}, {8, false, false, true}, {9, false, false, true},
                          {11, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.schema);
        CUndoSuspend suspend(true);
        kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponent), c.schema},
                                   {RUNTIME_CLASS(CDrawingElement), 5},
                                   {RUNTIME_CLASS(CLayerManager), 4},
                                   {RUNTIME_CLASS(CSectionPlane), 2}});
        auto* pComponent = new CComponent;
        LoadBytes(ComponentRecord::Build(c.schema, c.bMaterialFlag),
                  [&](CArchive& ar) { pComponent->Serialize(ar); });
        ASSERT_EQ(pComponent->GetElementCount(), 1);
        auto* pPlane = dynamic_cast<CSectionPlane*>(pComponent->GetElementAt(0));
        ASSERT_NE(pPlane, nullptr);
        EXPECT_EQ(pPlane->GetParent(), pComponent);
        // Read planes are normalised, d scaled alike.
        EXPECT_DOUBLE_EQ(pPlane->GetPlane().C(), 1.0);
        EXPECT_DOUBLE_EQ(pPlane->GetPlane().D(), -2.0);
        EXPECT_EQ(pComponent->GetStoredTransform().IsIdentity(), !c.bStoredTransform);
        if (c.bStoredTransform)
        {
            EXPECT_EQ(pComponent->GetStoredTransform().GetOrigin(), CPoint3d(1.0, 2.0, 3.0));
        }
        EXPECT_EQ(pComponent->GetActiveSectionPlane() == pPlane, c.bActivePlane);
        EXPECT_EQ(pComponent->GetDefinitions()->GetParent(), pComponent);
        pComponent->Erase();
    }
}

TEST_F(ComponentTest, Schema10ReadsTheFontTableRecord)
{
    CUndoSuspend suspend(true);
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponent), 10},
                               {RUNTIME_CLASS(CDrawingElement), 5},
                               {RUNTIME_CLASS(CLayerManager), 4},
                               {RUNTIME_CLASS(CSectionPlane), 2}});
    // The font table's record: no entity part in this map, an empty list.
    const Bytes record = kvtest::ByteWriter().Append(ComponentRecord::Build(10)).I32(0).Bytes();
    // With a model the record is the model's font table's; without one the load cannot go on.
    for (bool bModel : {true, false})
    {
        CKorvantaModel* pPrevious =
            CKorvantaModel::SetActiveModel(bModel ? CKorvantaModel::GetActiveModel() : nullptr);
        auto* pComponent = new CComponent;
        int cause = -1;
        try
        {
            LoadBytes(record, [&](CArchive& ar) { pComponent->Serialize(ar); });
        }
        catch (CArchiveException* e)
        {
            cause = e->m_cause;
            e->Delete();
        }
        CKorvantaModel::SetActiveModel(pPrevious);
        EXPECT_EQ(cause, bModel ? -1 : static_cast<int>(CArchiveException::badSchema)) << bModel;
        pComponent->Erase();
    }
}

TEST_F(ComponentTest, AFailedReadFreesTheSubObjectsOfWhatItCreated)
{
    // The archive deletes the component it created when the record breaks off; the definition list,
    // relationship map and managers the component made go with it (the leak check sees the rest).
    CUndoSuspend suspend(true);
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponent), 11},
                               {RUNTIME_CLASS(CDrawingElement), 5},
                               {RUNTIME_CLASS(CLayerManager), 4},
                               {RUNTIME_CLASS(CSectionPlane), 2}});
    Bytes record = ComponentRecord::Build(11);
    record.resize(record.size() - 3);
    const Bytes bytes = kvtest::ByteWriter().NewClass("CComponent", 11).Append(record).Bytes();
    EXPECT_TRUE(kvtest::LoadFails(bytes, [](CArchive& ar) { ar.ReadObject(nullptr); }));
}

// After a failed read every edge of the root and of its definitions lets go of its curve, whatever count
// the curve's record gave, and each curve goes once its last edge has let go of it; an edge read with a
// curve that no component came to hold lets go too and is erased (the leak and address checkers watch
// this test).
TEST_F(ComponentTest, EdgesLetGoOfTheirCurvesAfterAFailedRead)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CString name(u"Arched");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    struct Case
    {
        CComponent* pComponent;
        int recordedCount; // the count a record gave the curve of six edges
    };
    std::vector<CEdge*> held;
    double radius = 1.0;
    for (const Case& c : {Case{pRoot, 6}, Case{pRoot, 1}, Case{pDefinition, 40}})
    {
        std::vector<CEdge*> edges;
        kvtest::BuildArc(radius, 0.0, 1.5, 6, edges)->SetReferenceCount(c.recordedCount);
        radius += 2.0;
        for (CEdge* pEdge : edges)
            c.pComponent->AddEntity(pEdge);
        held.insert(held.end(), edges.begin(), edges.end());
    }

    // An edge of a curve read on its own, as a broken file leaves one that no element list took.
    Bytes bytes;
    {
        std::vector<CEdge*> edges;
        kvtest::BuildArc(20.0, 0.0, 1.0, 3, edges);
        auto* pHolder = new CComponent;
        for (CEdge* pEdge : edges)
            pHolder->AddEntity(pEdge);
        kvtest::FileVersionScope scope(KORVANTA7_0);
        bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(edges[1]); });
        pHolder->Erase();
    }
    {
        kvtest::FileVersionScope scope(KORVANTA7_0);
        CEdge::ClearLoadedCurveEdges();
        CEdge* pOrphan = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pOrphan; });
        ASSERT_NE(pOrphan, nullptr);
        ASSERT_NE(pOrphan->GetCurve(), nullptr);
    }

    pRoot->ReleaseCurvesAfterFailedLoad();
    for (CEdge* pEdge : held)
        EXPECT_EQ(pEdge->GetCurve(), nullptr);
}

TEST_F(ComponentTest, LyingElementCountIsRefused)
{
    CUndoSuspend noUndo(true);
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponent), 8}, {RUNTIME_CLASS(CDrawingElement), 5}});
    kvtest::ByteWriter w;
    ComponentRecord::DrawingElementPart(w);
    w.I32(0x7fffffff).Null();
    auto* pComponent = new CComponent;
    EXPECT_TRUE(kvtest::LoadFails(w.Bytes(), [&](CArchive& ar) { pComponent->Serialize(ar); }));
    CUndoSuspend suspend(true);
    pComponent->Erase();
}

// ---- contents

TEST_F(ComponentTest, AddEntitiesAddsAFacesEdgesOnceAndRelationshipsToTheMap)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    kvtest::Topology cube;
    CRelationship* pRelationship = nullptr;
    {
        // Loose geometry, made before the operation that adds it.
        CUndoSuspend suspend(true);
        cube = kvtest::BuildUnitCube();
        pRelationship = new CRelationship;
        pRelationship->SetDriving(cube.m_faces[0]);
        pRelationship->SetDriven(cube.m_faces[1]);
    }
    std::vector<CEntity*> entities{cube.m_faces[0], cube.m_edges[0], cube.m_faces[1], cube.m_edges[0],
                                   pRelationship};
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pRoot->AddEntities(entities);
    pUndo->CommitOperation(3, true);
    // The cube's bottom and top faces with their four edges each; the edge listed again is added once.
    EXPECT_EQ(pRoot->GetElementCount(), 2 + 8);
    EXPECT_EQ(pRoot->GetElementAt(0), cube.m_faces[0]);
    EXPECT_EQ(pRoot->GetRelationships()->GetCount(), 1);
    pUndo->Undo();
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    pUndo->Redo();
    EXPECT_EQ(pRoot->GetElementCount(), 10);
    CUndoSuspend suspend(true);
    pUndo->Reset();
    for (size_t i = 2; i < cube.m_faces.size(); ++i)
        cube.m_faces[i]->Erase();
    for (CEdge* pEdge : cube.m_edges)
        if (!pRoot->ContainsElement(pEdge))
            pEdge->Erase();
}

// The drawing passes walk the faces, the edges and the rest, each in element order; the lists follow
// adds, a removal and an add that keep the count, undo and redo, and an erase of everything.
TEST_F(ComponentTest, DrawListsFollowEveryChangeOfTheElements)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    kvtest::Topology cube;
    CConstructionPoint* pPoint = nullptr;
    {
        // Loose geometry, made before the operation that adds it.
        CUndoSuspend suspend(true);
        cube = kvtest::BuildUnitCube();
        pPoint = new CConstructionPoint(CPoint3d(0.0, 0.0, 5.0));
    }
    std::vector<CEntity*> entities{cube.m_faces[0], pPoint, cube.m_faces[1]};
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pRoot->AddEntities(entities);
    pUndo->CommitOperation(3, true);
    const CComponent::DrawLists* pLists = &pRoot->GetDrawLists();
    EXPECT_EQ(pLists->faces, (std::vector<CDrawingElement*>{cube.m_faces[0], cube.m_faces[1]}));
    EXPECT_EQ(pLists->others, (std::vector<CDrawingElement*>{pPoint}));
    // The eight edges of the two faces, in element order.
    std::vector<CDrawingElement*> edges;
    for (CDrawingElement* pElement : pRoot->GetElements())
        if (pElement->GetEntityType() == KVR_Edge)
            edges.push_back(pElement);
    ASSERT_EQ(edges.size(), 8u);
    EXPECT_EQ(pLists->edges, edges);

    pUndo->Undo();
    pLists = &pRoot->GetDrawLists();
    EXPECT_TRUE(pLists->faces.empty() && pLists->edges.empty() && pLists->others.empty());
    pUndo->Redo();
    pLists = &pRoot->GetDrawLists();
    EXPECT_EQ(pLists->faces.size(), 2u);
    EXPECT_EQ(pLists->edges.size(), 8u);
    EXPECT_EQ(pLists->others.size(), 1u);

    CUndoSuspend suspend(true);
    pUndo->Reset();
    // One out and another in: the count is the same, the lists are not.
    CDrawingElement* pEdge = pLists->edges[3];
    EXPECT_TRUE(pRoot->RemoveElement(pEdge));
    auto* pSecond = new CConstructionPoint(CPoint3d(1.0, 0.0, 5.0));
    pRoot->AddElement(pSecond);
    pLists = &pRoot->GetDrawLists();
    EXPECT_EQ(pLists->edges.size(), 7u);
    EXPECT_EQ(std::count(pLists->edges.begin(), pLists->edges.end(), pEdge), 0);
    EXPECT_EQ(pLists->others, (std::vector<CDrawingElement*>{pPoint, pSecond}));
    pRoot->AddElement(pEdge);
    EXPECT_EQ(pRoot->GetDrawLists().edges.back(), pEdge);

    for (size_t i = 2; i < cube.m_faces.size(); ++i)
        cube.m_faces[i]->Erase();
    for (CEdge* pCubeEdge : cube.m_edges)
        if (!pRoot->ContainsElement(pCubeEdge))
            pCubeEdge->Erase();
    pRoot->EraseAll();
    pLists = &pRoot->GetDrawLists();
    EXPECT_TRUE(pLists->faces.empty() && pLists->edges.empty() && pLists->others.empty());
}

// The fills kept for drawing: each convex face's corners as its loop gives them, with its normal, and
// the triangles of its polygon as indices, each ending on the face's first corner; a face that is not
// convex is not kept. They follow a vertex moved and the move undone, and an erase of everything.
TEST_F(ComponentTest, FaceFillsFollowTheFacesAndTheirVertices)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    kvtest::Topology cube;
    {
        // Loose geometry, made before the operation that adds it.
        CUndoSuspend suspend(true);
        cube = kvtest::BuildUnitCube();
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    std::vector<CEntity*> entities{cube.m_faces[0], cube.m_faces[1]};
    pUndo->StartOperation(1);
    pRoot->AddEntities(entities);
    pUndo->CommitOperation(3, true);
    auto cornersOf = [](CFace* pFace)
    {
        std::vector<float> corners;
        CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
        for (int k = 0; k < 4; ++k, pUse = pUse->GetNext())
        {
            const CPoint3d& p = pUse->GetStart()->GetPosition();
            corners.insert(corners.end(),
                           {static_cast<float>(p.m_x), static_cast<float>(p.m_y), static_cast<float>(p.m_z)});
        }
        return corners;
    };
    auto expectFills = [&](const std::vector<CFace*>& faces)
    {
        const CComponent::FaceFills& fills = pRoot->GetFaceFills();
        ASSERT_EQ(pRoot->GetDrawLists().faces.size(), faces.size());
        ASSERT_EQ(fills.kept.size(), faces.size());
        std::vector<float> positions, normals;
        std::vector<unsigned> indices;
        for (size_t i = 0; i < faces.size(); ++i)
        {
            EXPECT_TRUE(fills.kept[i]);
            EXPECT_EQ(fills.firstVertex[i], static_cast<int>(4 * i));
            EXPECT_EQ(fills.firstIndex[i], static_cast<int>(6 * i));
            const std::vector<float> corners = cornersOf(faces[i]);
            positions.insert(positions.end(), corners.begin(), corners.end());
            const CUnitVector3d n = faces[i]->GetNormal();
            for (int k = 0; k < 4; ++k)
                normals.insert(normals.end(), {static_cast<float>(n.m_x), static_cast<float>(n.m_y),
                                               static_cast<float>(n.m_z)});
            const unsigned f = static_cast<unsigned>(4 * i);
            indices.insert(indices.end(), {f + 1, f + 2, f, f + 2, f + 3, f});
        }
        EXPECT_EQ(fills.positions, positions);
        EXPECT_EQ(fills.normals, normals);
        EXPECT_EQ(fills.indices, indices);
        EXPECT_EQ(fills.firstVertex.back(), static_cast<int>(4 * faces.size()));
        EXPECT_EQ(fills.firstIndex.back(), static_cast<int>(6 * faces.size()));
    };
    expectFills({cube.m_faces[0], cube.m_faces[1]});
    const std::vector<float> before = pRoot->GetFaceFills().positions;

    // Corner 7 (1, 1, 1) of the top face moves up and comes back by undo.
    CVertex* pCorner = cube.m_vertices[7];
    pUndo->StartOperation(1);
    pCorner->SetPosition(CPoint3d(1.0, 1.0, 1.5));
    pUndo->CommitOperation(3, true);
    expectFills({cube.m_faces[0], cube.m_faces[1]});
    EXPECT_NE(pRoot->GetFaceFills().positions, before);
    pUndo->Undo();
    EXPECT_EQ(pRoot->GetFaceFills().positions, before);

    CUndoSuspend suspend(true);
    pUndo->Reset();
    // An L in z = 3 is not convex: it draws itself.
    std::vector<CVertex*> corners;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {1.0, 1.0}, {1.0, 2.0}, {0.0, 2.0}})
        corners.push_back(new CVertex(CPoint3d(x, y, 3.0)));
    std::vector<CEdge*> ring;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        ring.push_back(new CEdge(corners[i], corners[(i + 1) % corners.size()], false));
        pRoot->AddElement(ring.back());
    }
    auto* pL = new CFace(static_cast<int>(ring.size()), ring.data(), CPlane(0, 0, 1, -3));
    pRoot->AddElement(pL);
    const CComponent::FaceFills& fills = pRoot->GetFaceFills();
    ASSERT_EQ(fills.kept.size(), 3u);
    EXPECT_FALSE(fills.kept[2]);
    EXPECT_EQ(fills.firstVertex[3], fills.firstVertex[2]);
    EXPECT_EQ(fills.firstIndex[3], fills.firstIndex[2]);
    EXPECT_EQ(fills.positions, before);

    for (size_t i = 2; i < cube.m_faces.size(); ++i)
        cube.m_faces[i]->Erase();
    for (CEdge* pCubeEdge : cube.m_edges)
        if (!pRoot->ContainsElement(pCubeEdge))
            pCubeEdge->Erase();
    pRoot->EraseAll();
    EXPECT_TRUE(pRoot->GetFaceFills().kept.empty());
    EXPECT_TRUE(pRoot->GetFaceFills().positions.empty());
}

// Unit squares two apart in rows of a hundred, each of four edges of its own and its face, added to
// the component in that order: five elements a square.
std::vector<CFace*> AddSquares(CComponent* pComponent, int count, std::vector<CEdge*>* pEdges)
{
    std::vector<CFace*> faces;
    for (int n = 0; n < count; ++n)
    {
        const double x = 2.0 * (n % 100), y = 2.0 * (n / 100);
        CVertex* corners[4] = {new CVertex(CPoint3d(x, y, 0)), new CVertex(CPoint3d(x + 1, y, 0)),
                               new CVertex(CPoint3d(x + 1, y + 1, 0)), new CVertex(CPoint3d(x, y + 1, 0))};
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
        {
            ring[i] = new CEdge(corners[i], corners[(i + 1) % 4], false);
            pComponent->AddElement(ring[i]);
            pEdges->push_back(ring[i]);
        }
        faces.push_back(new CFace(4, ring, CPlane(0, 0, 1, 0)));
        pComponent->AddElement(faces.back());
    }
    return faces;
}

// A component of tens of thousands of elements has its faces reset in parts at once: every face is
// flat afterwards, every use's normal index 0, and the answer says whether any edge is smooth,
// wherever in the elements it lies.
TEST_F(ComponentTest, ResettingVertexNormalsReachesEveryFaceOfALargeComponent)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CUndoSuspend suspend(true);
    constexpr int kSquares = 6000;
    std::vector<CEdge*> edges;
    const std::vector<CFace*> faces = AddSquares(pRoot, kSquares, &edges);
    ASSERT_GT(pRoot->GetElementCount(), 20000);
    auto forEachUse = [&](const std::function<void(CEdgeUse*)>& visit)
    {
        for (CFace* pFace : faces)
            for (int i = 0; i < pFace->CountLoops(); ++i)
            {
                CEdgeUse* pUse = pFace->GetLoop(i)->GetFirstEdgeUse();
                for (int k = pFace->GetLoop(i)->CountEdges(); k > 0; --k, pUse = pUse->GetNext())
                    visit(pUse);
            }
    };
    struct Case
    {
        const char* name;
        int smoothEdge; // -1: none
    };
    const Case cases[] = {
        {"no smooth edge", -1}, {"the first edge smooth", 0}, {"the last edge smooth", 4 * kSquares - 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < edges.size(); ++i)
            edges[i]->SetSmooth(static_cast<int>(i) == c.smoothEdge);
        for (CFace* pFace : faces)
            pFace->SetSmoothShading(true);
        forEachUse([](CEdgeUse* pUse) { pUse->SetNormalIndex(7); });
        EXPECT_EQ(pRoot->ResetVertexNormals(), c.smoothEdge >= 0);
        EXPECT_TRUE(std::none_of(faces.begin(), faces.end(), [](CFace* f) { return f->HasSmoothShading(); }));
        int left = 0;
        forEachUse([&](CEdgeUse* pUse) { left += pUse->GetNormalIndex() != 0; });
        EXPECT_EQ(left, 0);
    }
}

// A large component of edges and faces alone is bounded in parts at once; one element of another
// kind sends the walk back to one element after the other. Both give the box of every element.
TEST_F(ComponentTest, ALargeComponentIsBoundedInPartsOrOneElementAfterTheOther)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CUndoSuspend suspend(true);
    std::vector<CEdge*> edges;
    AddSquares(pRoot, 6000, &edges);
    ASSERT_GT(pRoot->GetElementCount(), 20000);
    auto expectBounds = [&](CPoint3d low, CPoint3d high)
    {
        pRoot->ComputeBounds();
        const tavrel::geometry::CBoundingBox3d& box = pRoot->GetBounds();
        EXPECT_EQ(box.GetMin(), low);
        EXPECT_EQ(box.GetMax(), high);
    };
    expectBounds(CPoint3d(0, 0, 0), CPoint3d(199, 119, 0));
    pRoot->AddElement(new CConstructionPoint(CPoint3d(500.0, -3.0, 7.0)));
    expectBounds(CPoint3d(0, -3, 0), CPoint3d(500, 119, 7));
}

TEST_F(ComponentTest, BoundsAndSectionPlanes)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    EXPECT_TRUE(pRoot->GetBounds().IsEmpty());
    auto* pPlane = new CSectionPlane(CPlane(1.0, 0.0, 0.0, -5.0));
    pRoot->AddElement(pPlane);
    // A component of section planes alone holds the origin and the planes.
    EXPECT_TRUE(pRoot->GetBounds().Contains(CPoint3d(0.0, 0.0, 0.0)));
    EXPECT_TRUE(pRoot->GetBounds().Contains(CPoint3d(5.0, 0.0, 0.0)));
    EXPECT_TRUE(pRoot->ContainsSectionPlanes());
    // Adding to a component of section planes alone recomputes the bounds.
    pRoot->AddElement(new CConstructionPoint(CPoint3d(0.0, 10.0, 0.0)));
    EXPECT_FALSE(pRoot->AreBoundsValid());
    EXPECT_TRUE(pRoot->GetBounds().Contains(CPoint3d(0.0, 10.0, 0.0)));

    CRenderingOptions options;
    pRoot->SetActiveSectionPlane(pPlane);
    EXPECT_EQ(pRoot->GetActiveSectionPlane(&options), pPlane);
    options.SetSectionDisplayFlags(kSectionDisplayPlanes);
    EXPECT_EQ(pRoot->GetActiveSectionPlane(&options), nullptr);
    // A plane that belongs elsewhere is not this component's active plane.
    auto* pOther = new CComponent;
    pOther->SetActiveSectionPlane(pPlane);
    EXPECT_EQ(pOther->GetActiveSectionPlane(), nullptr);
    pOther->Erase();
    EXPECT_TRUE(pRoot->HasOwnActiveSectionPlane());
}

TEST_F(ComponentTest, ASharedVertexNormalTableIsDeletedOnce)
{
    CUndoSuspend suspend(true);
    auto* pSource = new CComponent;
    CVertexNormalCalculator* pTable = nullptr;
    {
        // Sharing: the source gets a table to share; the copy going away must leave it alive.
        CComponent sharing(*pSource, false);
        pTable = sharing.GetVertexNormals();
        EXPECT_EQ(pSource->GetVertexNormals(), pTable);
    }
    EXPECT_EQ(pSource->GetVertexNormals()->CountNormals(), 0);
    auto* pTaker = new CComponent(*pSource, true);
    EXPECT_EQ(pTaker->GetVertexNormals(), pTable);
    EXPECT_NE(pSource->GetVertexNormals(), pTable);
    pTaker->Erase();
    pSource->Erase();
}

TEST_F(ComponentTest, SafeIteratorNeverReadsPastTheEndWhileErasing)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    for (int i = 0; i < 5; ++i)
        pRoot->AddElement(new CConstructionPoint(CPoint3d(i, 0.0, 0.0)));
    std::unique_ptr<IEntityIterator> pWalk(pRoot->CreateSafeIterator());
    int visited = 0;
    CEntity* pEntity = nullptr;
    while (pWalk->Next(pEntity))
    {
        ++visited;
        pRoot->EraseEntity(static_cast<CDrawingElement*>(pEntity));
    }
    // Each removal shifts the rest down: every second element is skipped, none read beyond the end.
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(pRoot->GetElementCount(), 2);
    pWalk->Reset();
    while (pWalk->Next(pEntity))
        pRoot->EraseEntity(static_cast<CDrawingElement*>(pEntity));
    EXPECT_EQ(pRoot->GetElementCount(), 1);
    auto* pOutside = new CConstructionPoint;
    EXPECT_FALSE(pRoot->RemoveEntity(pOutside)); // not in the component: nothing recorded
    pOutside->Erase();
}

TEST_F(ComponentTest, ValidityTable)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pForeign = new CSectionPlane;
    pRoot->AddElement(pForeign);
    pRoot->SetActiveSectionPlane(pForeign);
    pRoot->RemoveElement(pForeign);
    CValidityStatusMap statuses;
    // An active plane outside the elements is a problem left in mode 0, repaired in mode 1.
    EXPECT_EQ(pRoot->CheckValidity(0, &statuses), 1);
    statuses.clear();
    EXPECT_EQ(pRoot->CheckValidity(1, &statuses), 0);
    EXPECT_EQ(pRoot->GetActiveSectionPlane(), nullptr);
    // An element answering 2 is reported, and erased in fix mode.
    auto* pBad = new CSectionPlane(CPlane(0.0, 0.0, 1.0, 0.0));
    pRoot->AddElement(pBad);
    const_cast<CPlane&>(pBad->GetPlane()).m_d = std::numeric_limits<double>::quiet_NaN();
    statuses.clear();
    EXPECT_EQ(pRoot->CheckValidity(0, &statuses), 1);
    statuses.clear();
    EXPECT_EQ(pRoot->CheckValidity(1, &statuses), 0);
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    // Without a result map the elements are not checked.
    EXPECT_EQ(pRoot->CheckValidity(0, nullptr), 0);
}

// A large component's elements are sorted into the check's passes in parts at once: on one core or
// many, every broken element among them is reported once, in the component's order, and a repairing
// run erases each of them.
TEST_F(ComponentTest, BrokenElementsOfALargeComponentAreReportedInItsOrderOnAnyCores)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    // Broken planes near the ends and the middle of the list and in between, so that every part of a
    // split meets some; squares among the points give the edges' and faces' passes elements in every
    // part too.
    const size_t count = 3 * platform::kLeastItemsInParts;
    const size_t broken[] = {0, 7, count / 4 - 1, count / 4, count / 2, count / 2 + 1, count - 2, count - 1};
    std::vector<CSectionPlane*> bad;
    std::vector<CEdge*> squareEdges;
    for (size_t i = 0; i < count; ++i)
    {
        if (std::find(std::begin(broken), std::end(broken), i) != std::end(broken))
        {
            auto* pPlane = new CSectionPlane(CPlane(0.0, 0.0, 1.0, 0.0));
            pRoot->AddElement(pPlane);
            const_cast<CPlane&>(pPlane->GetPlane()).m_d = std::numeric_limits<double>::quiet_NaN();
            bad.push_back(pPlane);
        }
        else if (i % 5000 == 3)
            AddSquares(pRoot, 1, &squareEdges);
        else
            pRoot->AddElement(new CConstructionPoint(CPoint3d(static_cast<double>(i), 1.0, 0.0)));
    }
    const int elements = pRoot->GetElementCount();
    std::string logs[2];
    for (const bool oneCore : {true, false})
    {
        SCOPED_TRACE(oneCore ? "one core" : "every core");
        std::optional<OnOneCore> core;
        if (oneCore)
            core.emplace();
        ClearMessageLog();
        CValidityStatusMap statuses;
        EXPECT_EQ(pRoot->CheckValidity(0, &statuses), 1);
        const CString log = GetMessageLog();
        int at = 0;
        for (CSectionPlane* pPlane : bad)
        {
            const CString report = MessageText(21869u, static_cast<LPCTSTR>(GetEntityDescription(pPlane)));
            const int found = log.Find(static_cast<LPCTSTR>(report), at);
            ASSERT_GE(found, at) << log.ToUTF8();
            EXPECT_EQ(log.Find(static_cast<LPCTSTR>(report), found + 1), -1) << log.ToUTF8();
            at = found + 1;
        }
        logs[oneCore ? 1 : 0] = log.ToUTF8();
        EXPECT_EQ(pRoot->GetElementCount(), elements);
    }
    EXPECT_EQ(logs[0], logs[1]);
    CValidityStatusMap statuses;
    EXPECT_EQ(pRoot->CheckValidity(1, &statuses), 0);
    EXPECT_EQ(pRoot->GetElementCount(), elements - static_cast<int>(bad.size()));
    for (CDrawingElement* pElement : pRoot->GetElements())
        EXPECT_EQ(std::find(bad.begin(), bad.end(), pElement), bad.end());
}

} // namespace
