/*
 * Checks component instances: how they are stored and read in different file versions, how their
 * transformation is changed and repaired, and above all what exploding one does to the root, the
 * definition and the objects linked to it. The topology tests share a helper that draws a unit
 * square in the root, moves it into a definition and places an instance of it. Explode copies the
 * contents into the root or, for the last instance of a group, moves them there. It leaves the
 * instance itself in place, so the tests erase it afterwards.
 */
#include "model/components/componentinstance.h"

#include <gtest/gtest.h>

#include "geometry/tolerance.h"
#include "model/algorithms/geomutil.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/instancepath.h"
#include "model/entity/relationship.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionlinear.h"
#include "model/text/text.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/openings_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Puts the new definition into the root's list. The type goes straight to Create, so the same
// helper serves components and groups.
CComponentDefinition* NewDefinition(CKorvantaModel* pModel, const char16_t* pszName, int type = 0)
{
    CString name(pszName);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, type);
    pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
    return pDefinition;
}

using ComponentInstanceTest = ModelTest;

TEST_F(ComponentInstanceTest, RecordSizeByFileVersion)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Bolt");
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    // Surrounding blanks are trimmed when the name is set. The five characters left are what the
    // size calculation below counts.
    pInstance->SetName(u"  Bolt1 ");
    EXPECT_EQ(pInstance->GetName(), CString(u"Bolt1"));
    for (int version : kvtest::kFileVersions)
    {
        SCOPED_TRACE(version);
        kvtest::FileVersionScope scope(version);
        // The definition is mapped beforehand, so its reference takes two bytes.
        const Bytes whole = StoreBytes(
            [&](CArchive& ar)
            {
                ar.MapObject(pDefinition);
                pInstance->Serialize(ar);
            });
        // The qualified call stores the base class part alone. Subtracting its size leaves just
        // what the instance adds, whatever the drawing element needs in that version.
        const Bytes element = StoreBytes([&](CArchive& ar) { pInstance->CDrawingElement::Serialize(ar); });
        // The name is a 16-bit archive string: marker, length, five characters.
        const size_t name = version >= KORVANTA5_0 ? 3 + 1 + 10 : 0;
        EXPECT_EQ(whole.size() - element.size(), 2 + 104 + name);
    }
    pInstance->Erase();
}

TEST_F(ComponentInstanceTest, ReadBeforeItsDefinitionRegistersOnce)
{
    for (int version : kvtest::kFileVersions)
    {
        SCOPED_TRACE(version);
        CUndoSuspend suspend(true);
        CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Wheel");
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pInstance->SetTransform(CTransformation::Translation(CVector3d(1.0, 2.0, 3.0)));
        pInstance->SetName(u"Front");
        kvtest::FileVersionScope scope(version);
        // Nothing is mapped beforehand here, so the definition is written in full from inside the
        // instance's record, and on reading it arrives while the instance is still being read.
        const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pInstance); });
        CComponentInstance* pRead = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
        ASSERT_NE(pRead, nullptr);
        CComponentDefinition* pReadDefinition = pRead->GetDefinition();
        ASSERT_NE(pReadDefinition, nullptr);
        // The whole list is compared, not just searched: the instance must be registered with its
        // definition, and a second registration would make the list too long.
        EXPECT_EQ(pReadDefinition->GetInstances(), std::vector<CComponentInstance*>{pRead});
        EXPECT_EQ(pRead->GetTransform().GetOrigin(), CPoint3d(1.0, 2.0, 3.0));
        // Versions before KORVANTA5_0 drop the name without an error, so it reads back empty.
        EXPECT_EQ(pRead->GetName(), version >= KORVANTA5_0 ? CString(u"Front") : CString());
        // Instances are erased before the definition they refer to. The read definition belongs to
        // no list and is erased directly, while the one from NewDefinition goes through the list
        // that holds it.
        pRead->Erase();
        pReadDefinition->Erase();
        pInstance->Erase();
        m_pModel->GetRootComponent()->GetDefinitions()->EraseDefinition(pDefinition);
    }
}

TEST_F(ComponentInstanceTest, HandBuiltSchemas1To3)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"Old");
    struct Case
    {
        UINT schema;
        bool bName;
    };
    // After the definition and transformation the records differ: schema 1 has an extra integer
    // and a material flag with its material, schema 2 just the flag and material, schema 3
    // nothing, and schema 4 the name. Older leftovers must be read past, or the bytes after them
    // would be misread.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, true}})
    {
        SCOPED_TRACE(c.schema);
        kvtest::SchemaScope scope(
            {{RUNTIME_CLASS(CComponentInstance), c.schema}, {RUNTIME_CLASS(CDrawingElement), 5}});
        kvtest::ByteWriter w;
        w.Null().U8(0).Null(); // drawing element: material, hidden, layer
        w.Ref(1);              // the definition, mapped first
        w.Translation(4.0, 0.0, 0.0);
        if (c.schema < 2)
            w.I32(12345);
        if (c.schema == 1 || c.schema == 2)
            w.I32(1).Null(); // a stored material flag with its (null) material
        if (c.bName)
            w.Str("Named");
        auto* pInstance = new CComponentInstance;
        LoadBytes(w.Bytes(),
                  [&](CArchive& ar)
                  {
                      // The definition must be mapped before Serialize, since the record refers to
                      // it as the first mapped object.
                      ar.MapObject(pDefinition);
                      pInstance->Serialize(ar);
                  });
        EXPECT_EQ(pInstance->GetDefinition(), pDefinition);
        EXPECT_EQ(pInstance->GetTransform().GetOrigin(), CPoint3d(4.0, 0.0, 0.0));
        EXPECT_EQ(pInstance->GetName(), c.bName ? CString(u"Named") : CString());
        pInstance->Erase();
    }
    // Reading attached an instance to the definition four times, so a count of 0 shows that Erase
    // also takes an instance off its definition's list.
    EXPECT_EQ(pDefinition->GetInstanceCount(), 0);
}

TEST_F(ComponentInstanceTest, SetScaleKeepsRotationAndOrigin)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pDefinition = NewDefinition(m_pModel, u"S");
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    // The axis passes through (5, 6, 7) and not the origin, which gives the transformation a
    // non-zero origin that SetScale could lose.
    const CTransformation rotation =
        CTransformation::Rotation(CPoint3d(5.0, 6.0, 7.0), CUnitVector3d(0.0, 0.0, 1.0), 0.5);
    // The scaling stands on the right, so it applies before the rotation and leaves the origin
    // where the rotation put it.
    pInstance->SetTransform(rotation * CTransformation::Scaling(1.0, 3.0, 1.0));
    // SetScale replaces the existing scales and does not multiply them: (1, 3, 1) becomes (2, 2,
    // 2), where multiplying would give 6 in Y.
    pInstance->SetScale(2.0);
    const CVector3d scales = pInstance->GetTransform().GetScales();
    EXPECT_NEAR(scales.X(), 2.0, 1e-9);
    EXPECT_NEAR(scales.Y(), 2.0, 1e-9);
    EXPECT_NEAR(scales.Z(), 2.0, 1e-9);
    EXPECT_TRUE(pInstance->GetTransform().GetXAxis().IsEqual(rotation.GetXAxis(), 1e-9));
    EXPECT_EQ(pInstance->GetTransform().GetOrigin(), rotation.GetOrigin());
    pInstance->Erase();
}

using InstanceTopologyTest = TopologyTest;

// A definition holding one face, with an instance of it in the root placed by the transformation.
struct Placed
{
    CComponentDefinition* pDefinition;
    CComponentInstance* pInstance;
};

// Draws the square in the root, because the fixture builds polygons there, then carries it over to
// a new definition and places an instance. The definition ends up with five elements, the face
// first and its four edges after it; several tests rely on finding the face at index 0.
Placed PlaceSquare(TopologyTest& test, CKorvantaModel* pModel, const CTransformation& placement, int type)
{
    // Whatever lies beyond this count after drawing is what the polygon added, which works because
    // new elements are appended to the root's list.
    const size_t before = test.Root()->GetElements().size();
    CFace* pFace = test.Polygon({CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0), CPoint3d(0, 1, 0)});
    // The new elements are copied to a separate list first, since RemoveEntity changes the root's
    // list and would disturb a loop running over it.
    const std::vector<CDrawingElement*> elements(
        test.Root()->GetElements().begin() + static_cast<long>(before), test.Root()->GetElements().end());
    for (CDrawingElement* pElement : elements)
        test.Root()->RemoveEntity(pElement);
    CComponentDefinition* pDefinition = NewDefinition(pModel, u"Square", type);
    // Handing over the face is enough: its edges come with it, as the later count of five elements
    // shows.
    std::vector<CEntity*> entities{pFace};
    pDefinition->AddEntities(entities);
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    test.Root()->AddEntity(pInstance);
    pInstance->SetTransform(placement);
    return {pDefinition, pInstance};
}

TEST_F(InstanceTopologyTest, ExplodeByCopyLeavesTheDefinitionAndByMoveEmptiesIt)
{
    const CTransformation shift = CTransformation::Translation(CVector3d(10.0, 0.0, 0.0));
    Placed component = PlaceSquare(*this, m_pModel, shift, CComponentDefinition::kComponent);
    CEntitySet out;
    component.pInstance->Explode(&out);
    // A component's contents are copied even though this is its one instance, so the definition
    // keeps the face and four edges while the root gains the same number.
    EXPECT_EQ(component.pDefinition->GetElementCount(), 5);
    EXPECT_EQ(CountFaces(), 1);
    EXPECT_EQ(CountEdges(), 4);
    // The copies stand in root coordinates: the edge from (0, 0, 0) to (1, 0, 0) is found shifted
    // by 10 in X.
    EXPECT_NE(FindEdge(CPoint3d(10, 0, 0), CPoint3d(11, 0, 0)), nullptr);
    EXPECT_FALSE(out.empty());
    Root()->EraseEntity(component.pInstance);
    NextOperation();

    Placed group = PlaceSquare(*this, m_pModel, shift, CComponentDefinition::kGroupComponent);
    CComponentInstance* pSecond = group.pDefinition->CreateInstance();
    Root()->AddEntity(pSecond);
    pSecond->Explode(nullptr); // a second instance exists: the contents are copied
    EXPECT_EQ(group.pDefinition->GetElementCount(), 5);
    // Exploding does not unregister the instance. It has to be erased before pInstance counts as
    // the last one and may take the contents out.
    Root()->EraseEntity(pSecond);
    group.pInstance->Explode(nullptr); // the last one takes the contents out
    EXPECT_EQ(group.pDefinition->GetElementCount(), 0);
    Root()->EraseEntity(group.pInstance);
}

TEST_F(InstanceTopologyTest, ExplodingAnInstanceGluesItsAligningInstancesToTheFaceBelow)
{
    Polygon({CPoint3d(-5, -5, 0), CPoint3d(5, -5, 0), CPoint3d(5, 5, 0), CPoint3d(-5, 5, 0)});
    CComponentDefinition* pPost = NewDefinition(m_pModel, u"Post");
    // Both definitions align. The nested one must, for its copy to be glued when it comes out of
    // the exploded holder.
    pPost->GetBehavior()->SetAlign(true);
    pPost->AddEntity(new CConstructionPoint(CPoint3d(0.0, 0.0, 1.0)));
    CComponentDefinition* pHolder = NewDefinition(m_pModel, u"Holder");
    pHolder->GetBehavior()->SetAlign(true);
    CComponentInstance* pNested = pPost->CreateInstance();
    pHolder->AddEntity(pNested);
    CComponentInstance* pHolderInstance = pHolder->CreateInstance();
    Root()->AddEntity(pHolderInstance);
    // The nested instance sits at the holder's origin, so its copy lands at (1, 1, 0), inside the
    // floor that spans -5 to 5 at height 0.
    pHolderInstance->SetTransform(CTransformation::Translation(CVector3d(1.0, 1.0, 0.0)));
    CEntitySet out;
    pHolderInstance->Explode(&out);
    CComponentInstance* pCopy = nullptr;
    // The set holds everything the explode produced, so the copied post is picked out by its type.
    for (CEntity* pEntity : out)
        if (auto* p = dynamic_cast<CComponentInstance*>(pEntity))
            pCopy = p;
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetParent(), Root());
    std::vector<CRelationship*> driven;
    // The glue is a relationship in which the face drives and the instance is driven, so it is
    // looked up from the instance's driven side.
    ASSERT_EQ(pCopy->GetDrivenRelationships(driven), 1);
    EXPECT_EQ(driven[0]->GetDriving()->GetEntityType(), KVR_Face);
    EXPECT_TRUE(pCopy->IsGlued());
    Root()->EraseEntity(pHolderInstance);
}

TEST_F(InstanceTopologyTest, FindPathToPointDescendsThroughAGroupInAnInstance)
{
    Placed group = PlaceSquare(*this, m_pModel, CTransformation(), CComponentDefinition::kGroupComponent);
    CFace* pFace = dynamic_cast<CFace*>(group.pDefinition->GetElementAt(0));
    ASSERT_NE(pFace, nullptr);
    // The helper placed the group in the root. It must leave there before the outer definition
    // takes it, as an entity has one parent.
    Root()->RemoveEntity(group.pInstance);
    CComponentDefinition* pOuter = NewDefinition(m_pModel, u"Outer");
    pOuter->AddEntity(group.pInstance);
    CComponentInstance* pInstance = pOuter->CreateInstance();
    Root()->AddEntity(pInstance);
    pInstance->SetTransform(CTransformation::Translation(CVector3d(0.0, 0.0, 5.0)));
    CInstancePath path;
    // The point is given in root coordinates. The square lies at height 0 in its definition and
    // the outer instance lifts it by 5, so the search must carry the point down through both
    // transformations.
    ASSERT_EQ(CGeometryFinder::FindPathToPoint(CPoint3d(0.5, 0.5, 5.0), pInstance, path), 1);
    // The path lists the outer instance, the group and the face, from the outside in.
    ASSERT_EQ(path.GetDepth(), 3);
    EXPECT_EQ(path.GetAt(0), pInstance);
    EXPECT_EQ(path.GetAt(1), group.pInstance);
    EXPECT_EQ(path.GetAt(2), pFace);
    CInstancePath missed;
    // Height 0 is where the square would be without the outer transformation. Missing it there
    // proves that the transformation is applied, and a failed search must leave the path empty.
    EXPECT_EQ(CGeometryFinder::FindPathToPoint(CPoint3d(0.5, 0.5, 0.0), pInstance, missed), 0);
    EXPECT_TRUE(missed.IsEmpty());
}

TEST_F(InstanceTopologyTest, GluedInstanceOffItsFaceIsRepaired)
{
    CFace* pFloor = Polygon({CPoint3d(-5, -5, 0), CPoint3d(5, -5, 0), CPoint3d(5, 5, 0), CPoint3d(-5, 5, 0)});
    CComponentDefinition* pPost = NewDefinition(m_pModel, u"Post");
    CComponentInstance* pInstance = pPost->CreateInstance();
    Root()->AddEntity(pInstance);
    // The glue is built by hand for an instance 3 above the floor, a state that the relationship
    // does not correct by itself and that the check has to find.
    pInstance->SetTransform(CTransformation::Translation(CVector3d(1.0, 2.0, 3.0)));
    auto* pGlue = new CRelationship;
    pGlue->SetDriving(pFloor);
    pGlue->SetDriven(pInstance);
    Root()->GetRelationships()->AddRelationship(pGlue);
    CValidityStatusMap statuses;
    EXPECT_EQ(pInstance->CheckValidity(0, &statuses), 1);
    statuses.clear();
    EXPECT_EQ(pInstance->CheckValidity(1, &statuses), 0);
    // The repair drops the origin straight onto the face's plane, from (1, 2, 3) to (1, 2, 0), and
    // leaves X and Y alone.
    EXPECT_EQ(pInstance->GetTransform().GetOrigin(), CPoint3d(1.0, 2.0, 0.0));
    EXPECT_TRUE(pInstance->GetTransform().GetZAxis().IsEqual(CUnitVector3d(0.0, 0.0, 1.0), 1e-9));
}

// ---- exploding keeps what the instance was linked with

// The wall's loops as sorted corner lists, outer loop first.
std::vector<std::vector<CPoint3d>> LoopCorners(CFace* pFace)
{
    std::vector<std::vector<CPoint3d>> loops;
    for (int i = 0; i < pFace->CountLoops(); ++i)
    {
        std::vector<CPoint3d> corners;
        // The enumerator is a new object that the caller owns, hence the unique_ptr.
        std::unique_ptr<CEnumVertex> vertices(pFace->GetLoop(i)->EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices->Next(pVertex))
            corners.push_back(pVertex->GetPosition());
        // Sorting by X and then Y makes the result independent of the loop's first vertex and
        // direction. Z is left out, which is enough for walls lying in the plane z = 0.
        std::sort(corners.begin(), corners.end(),
                  [](const CPoint3d& a, const CPoint3d& b)
                  { return a.m_x != b.m_x ? a.m_x < b.m_x : a.m_y < b.m_y; });
        loops.push_back(corners);
    }
    return loops;
}

TEST_F(InstanceTopologyTest, ExplodingAGluedWindowCutsItsOutlineIntoTheWall)
{
    struct Case
    {
        const char* name;
        CTransformation placement;
        std::vector<CPoint3d> hole;
    };
    // The expected corners are written in the order LoopCorners sorts them. The outline spans 1 to
    // 3 in X and Y, so moving it by (-4, -2) takes corner (1, 1) to (-3, -1) and (3, 3) to (-1,
    // 1).
    const Case cases[] = {
        {"in place", CTransformation(), {{1, 1, 0}, {1, 3, 0}, {3, 1, 0}, {3, 3, 0}}},
        {"moved along the wall",
         CTransformation::Translation(CVector3d(-4, -2, 0)),
         {{-3, -1, 0}, {-3, 1, 0}, {-1, -1, 0}, {-1, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFace* pWall =
            Polygon({CPoint3d(-5, -5, 0), CPoint3d(5, -5, 0), CPoint3d(5, 5, 0), CPoint3d(-5, 5, 0)});
        CComponentInstance* pWindow = kvtest::GlueWindow(Root(), pWall, 1.0, 2.0);
        pWindow->SetTransform(c.placement);
        CComponentDefinition* pDefinition = pWindow->GetDefinition();
        CEntitySet out;
        pWindow->Explode(&out);
        Root()->EraseEntity(pWindow);
        // The wall is the only face: the outline is a hole in it, not a pane filling it.
        ASSERT_EQ(CountFaces(), 1);
        EXPECT_EQ(Faces()[0], pWall);
        const auto loops = LoopCorners(pWall);
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_EQ(loops[1], c.hole);
        // The edges cut into the wall must also be reported in the output set, not just be present
        // in the root.
        EXPECT_TRUE(out.Contains(pWall->GetLoop(1)->GetFirstEdgeUse()->GetEdge()));
        // Copied: the definition keeps its outline.
        EXPECT_EQ(pDefinition->GetElementCount(), 4);
        NextOperation();
        // The next case draws the same wall and expects a single face again, so nothing of this
        // one may stay.
        Root()->EraseAll();
        NextOperation();
    }
}

TEST_F(InstanceTopologyTest, ExplodingTheLastGroupOfASmoothSurfaceClearsItsSmoothingState)
{
    Placed group = PlaceSquare(*this, m_pModel, CTransformation(), CComponentDefinition::kGroupComponent);
    // A second face across a smooth, soft edge makes a surface of the two.
    CFace* pFirst = dynamic_cast<CFace*>(group.pDefinition->GetElementAt(0));
    ASSERT_NE(pFirst, nullptr);
    CEdge* pShared = nullptr;
    {
        std::unique_ptr<CEnumEdge> edges(pFirst->EnumEdges());
        CEdge* pEdge = nullptr;
        // The coordinates are plain whole numbers as given to the polygon, so an exact comparison
        // is enough to find the side at x = 1.
        while (edges->Next(pEdge))
            if (pEdge->GetStart()->GetPosition().m_x == 1.0 && pEdge->GetEnd()->GetPosition().m_x == 1.0)
                pShared = pEdge;
    }
    ASSERT_NE(pShared, nullptr);
    CVertex* pTop = new CVertex(CPoint3d(2, 1, 1));
    CVertex* pBottom = new CVertex(CPoint3d(2, 0, 1));
    // The shared edge may run either way, so its ends are told apart by Y. The second face can
    // then be walked low, high, top, bottom and back to low.
    CVertex* pLow = pShared->GetStart()->GetPosition().m_y == 0.0 ? pShared->GetStart() : pShared->GetEnd();
    CVertex* pHigh = pShared->GetOtherVertex(pLow);
    CEdge* edges[4] = {pShared, new CEdge(pHigh, pTop, false), new CEdge(pTop, pBottom, false),
                       new CEdge(pBottom, pLow, false)};
    CPlane plane;
    const CPoint3d corners[4] = {pLow->GetPosition(), pHigh->GetPosition(), pTop->GetPosition(),
                                 pBottom->GetPosition()};
    // The four corners lie exactly in one plane, z = x - 1, so the fitted plane holds all of them.
    plane.FitToPoints(4, corners);
    auto* pSecond = new CFace(4, edges, plane);
    group.pDefinition->AddEntity(pSecond);
    // Starts at 1 because edges[0] is the shared edge, which the definition already holds.
    for (int i = 1; i < 4; ++i)
        group.pDefinition->AddEntity(edges[i]);
    pShared->SetSmooth(true);
    pShared->SetSoft(true);
    // What a drawing of the surface left behind.
    std::vector<CFace*> faces{pFirst, pSecond};
    for (CFace* pFace : faces)
    {
        pFace->SetSmoothingMark(true);
        std::unique_ptr<CEnumEdgeUse> uses(pFace->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (uses->Next(pUse))
            pUse->SetNormalIndex(7);
    }
    // This is the group's last instance, so the faces are moved and not copied. pFirst and pSecond
    // are the same objects afterwards, now with the root as parent, and can be checked directly.
    group.pInstance->Explode(nullptr);
    EXPECT_EQ(group.pDefinition->GetElementCount(), 0);
    for (CFace* pFace : faces)
    {
        EXPECT_EQ(pFace->GetParent(), Root());
        EXPECT_FALSE(pFace->GetSmoothingMark());
        std::unique_ptr<CEnumEdgeUse> uses(pFace->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (uses->Next(pUse))
            EXPECT_EQ(pUse->GetNormalIndex(), 0);
    }
    Root()->EraseEntity(group.pInstance);
}

TEST_F(InstanceTopologyTest, AnnotationsPointingIntoAnExplodedInstanceFollowItsContents)
{
    const CTransformation shift = CTransformation::Translation(CVector3d(10.0, 0.0, 0.0));
    Placed component = PlaceSquare(*this, m_pModel, shift, CComponentDefinition::kComponent);
    CFace* pSquare = dynamic_cast<CFace*>(component.pDefinition->GetElementAt(0));
    ASSERT_NE(pSquare, nullptr);
    CEdge* pEdge = pSquare->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();
    CInstancePath path;
    // The references name vertices inside the definition. The path tells them through which
    // instance these are seen, and so where in the root they lie.
    path.Push(component.pInstance);
    CPointRef first(pEdge->GetStart());
    first.SetPath(path);
    CPointRef second(pEdge->GetEnd());
    second.SetPath(path);
    auto* pDimension = static_cast<CDimensionLinear*>(Root()->AddEntity(new CDimensionLinear(first, second)));
    CPointRef middle(pEdge);
    middle.SetPath(path);
    auto* pText = static_cast<CText*>(
        Root()->AddEntity(new CText(CString(u"Note"), kALeaderPushpin, middle, CVector3d(0, 0, 1), true)));
    // The positions are taken before the explode, in root coordinates, and serve later to find the
    // copied edge.
    const CPoint3d start = pDimension->GetFirstPoint();
    const CPoint3d end = pDimension->GetSecondPoint();

    // The references have to be redirected during the explode, while the instance still exists;
    // erasing it afterwards must not turn them into free points.
    component.pInstance->Explode(nullptr);
    Root()->EraseEntity(component.pInstance);

    // Both now name the copied edge in the root, not free points.
    CEdge* pCopy = FindEdge(start, end);
    ASSERT_NE(pCopy, nullptr);
    for (const CPointRef* pRef : {&pDimension->GetFirstPointRef(), &pDimension->GetSecondPointRef()})
    {
        EXPECT_EQ(pRef->GetType(), kPointRefVertex);
        // The copied edge lies directly in the root, so no instance is left to pass through and
        // the path must be empty.
        EXPECT_TRUE(pRef->GetPath().IsEmpty());
        // Either end is accepted, since the copied edge need not run in the same direction as the
        // original.
        EXPECT_TRUE(pRef->GetEntity() == pCopy->GetStart() || pRef->GetEntity() == pCopy->GetEnd());
    }
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefEdgeMidpoint);
    EXPECT_EQ(pText->GetPointRef().GetEntity(), pCopy);
    // Moving the exploded edge moves what they measure and point at.
    const CTransformation lift = CTransformation::Translation(CVector3d(0.0, 0.0, 2.0));
    pCopy->GetStart()->Transform(lift);
    pCopy->GetEnd()->Transform(lift);
    EXPECT_EQ(pDimension->GetFirstPoint(), lift * start);
    EXPECT_EQ(pDimension->GetSecondPoint(), lift * end);
    // The middle is worked out from the positions before the lift, so the text is compared with a
    // value that does not depend on its own reference.
    const CPoint3d middleBefore((start.m_x + end.m_x) / 2, (start.m_y + end.m_y) / 2,
                                (start.m_z + end.m_z) / 2);
    EXPECT_EQ(pText->GetPoint(), lift * middleBefore);
}

TEST_F(InstanceTopologyTest, ATextMarkedForTheScreenBecomesAScreenTextWhereTheViewShowsIt)
{
    CViewDefinition camera;
    camera.SetViewportSize(800, 600);
    camera.SetEyeTargetUp(CPoint3d(5, -20, 5), CPoint3d(5, 0, 0), CVector3d(0, 0, 1));
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &camera;
    view.answers.pModel = m_pModel;
    // The lambda refers to the camera by reference and the view keeps a pointer to it, so the
    // camera is declared first and outlives the view.
    view.answers.project = [&camera](const CPoint3d& p, CPoint3d* pOut) { return camera.Project(p, *pOut); };

    const CTransformation shift = CTransformation::Translation(CVector3d(3.0, 1.0, 2.0));
    Placed component = PlaceSquare(*this, m_pModel, shift, CComponentDefinition::kComponent);
    CFace* pSquare = dynamic_cast<CFace*>(component.pDefinition->GetElementAt(0));
    ASSERT_NE(pSquare, nullptr);
    CEdge* pEdge = pSquare->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();
    // The text is attached to the edge without a path because it belongs to the same definition.
    auto* pText = new CText(CString(u"Label"), kALeaderPushpin, CPointRef(pEdge), CVector3d(0, 0, 1), true);
    component.pDefinition->AddEntity(pText);
    pText->SetToScreenText(true);

    // Turning the text into a screen text needs a projection, which the explode takes from the
    // active view. The view is a local object, so it is withdrawn again right after the call.
    SetActiveView(&view);
    CEntitySet out;
    component.pInstance->Explode(&out);
    SetActiveView(nullptr);
    Root()->EraseEntity(component.pInstance);

    CText* pCopy = nullptr;
    for (CEntity* pEntity : out)
        if (auto* p = dynamic_cast<CText*>(pEntity))
            pCopy = p;
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetLeaderType(), kALeaderNone);
    // The mark is used up by the conversion: the copy has no leader any more and is not marked to
    // be converted again.
    EXPECT_FALSE(pCopy->IsToScreenText());
    CPoint3d window;
    // The expected place is worked out independently: the edge's midpoint is moved to the root by
    // the instance's shift and then projected by the camera.
    ASSERT_TRUE(camera.Project(shift * pEdge->GetMidPoint(), window));
    int x = 0, y = 0;
    pCopy->GetScreenPosition(&view, x, y);
    // The screen position comes back in whole pixels while the projection is fractional, so a
    // difference of up to one pixel is accepted.
    EXPECT_NEAR(x, window.m_x, 1.0);
    EXPECT_NEAR(y, window.m_y, 1.0);
    // The definition's own text is left as it was.
    EXPECT_TRUE(pText->IsToScreenText());
    EXPECT_EQ(pText->GetLeaderType(), kALeaderPushpin);
}

} // namespace
