/*
 * Operations called on a component are checked for how far they reach: its own elements, the
 * definitions in the model's list and, for the face area, placed instances. The helpers build two
 * joined squares in a given component; a definition from NewDefinition is listed but not placed,
 * so a change seen inside it shows that the walk went through the list. Setup runs under
 * CUndoSuspend and leaves no undo record, while replacing materials, merging and orienting run
 * between StartOperation and CommitOperation. The maps given to the remap calls are input and
 * output at once: keys met without an entry are added to them.
 */
#include "model/components/component.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;

namespace
{

class ComponentWalksTest : public ModelTest
{
protected:
    CComponent* Root() { return m_pModel->GetRootComponent(); }
    CMaterial* NewMaterial(const char16_t* name)
    {
        // Kept out of the undo record; the material test later expects an empty undo stack and
        // depends on this.
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        Root()->GetMaterialManager()->AddMaterial(pMaterial);
        return pMaterial;
    }
    // Two unit squares side by side in z = 0, sharing the edge x = 1; both face +z.
    struct Pair
    {
        CFace* pLeft;
        CFace* pRight;
        CEdge* pShared;
    };
    Pair AddSquares(CComponent* pComponent)
    {
        CUndoSuspend suspend(true);
        CVertex* v[6];
        // Indices 0 to 2 run along y = 0 and 3 to 5 along y = 1, so vertex n + 3 lies straight
        // above vertex n. The edge calls below depend on this numbering.
        const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
        for (int i = 0; i < 6; ++i)
            v[i] = new CVertex(CPoint3d(xy[i][0], xy[i][1], 0));
        auto edge = [&](int a, int b) { return new CEdge(v[a], v[b], false); };
        // Made once and put into both loops, which is what makes the faces neighbours. The pair
        // therefore has seven edges and not eight.
        CEdge* pShared = edge(1, 4);
        // The loop 0, 1, 4, 3 runs counterclockwise seen from +z, in keeping with the normal of
        // the plane below.
        CEdge* left[4] = {edge(0, 1), pShared, edge(4, 3), edge(3, 0)};
        // The loop 1, 2, 5, 4 turns the same way and so follows the shared edge from 4 back to 1,
        // against the direction it was made in.
        CEdge* right[4] = {edge(1, 2), edge(2, 5), edge(5, 4), pShared};
        const CPlane plane(0, 0, 1, 0);
        Pair pair{new CFace(4, left, plane), new CFace(4, right, plane), pShared};
        // Handing over the faces is enough; their edges come along, as the edge counts in the
        // merge test show.
        std::vector<CEntity*> faces{pair.pLeft, pair.pRight};
        pComponent->AddEntities(faces);
        return pair;
    }
    int CountOfType(CComponent* pComponent, int type)
    {
        int n = 0;
        // The whole && expression is the right side of +=, so n grows by 0 or 1. Null entries in
        // the element list are skipped.
        for (CDrawingElement* pElement : pComponent->GetElements())
            n += pElement != nullptr && pElement->GetEntityType() == type;
        return n;
    }
    CComponentDefinition* NewDefinition(const char16_t* pszName)
    {
        CUndoSuspend suspend(true);
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
        Root()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
};

void Place(CFace* pFace, bool bFront, const CMatrix3x3& matrix)
{
    // Gives one side of the face a texture placement of its own. Merging treats a face that has
    // one as different from a face without.
    CFaceTextureSide side;
    side.SetMatrix(matrix, true);
    CFaceTextureCoords::SetSide(pFace, bFront, &side);
}

} // namespace

TEST_F(ComponentWalksTest, MaterialsAreCountedCollectedReplacedAndRemapped)
{
    CMaterial* pBrick = NewMaterial(u"Brick");
    CMaterial* pGlass = NewMaterial(u"Glass");
    CMaterial* pWood = NewMaterial(u"Wood");
    CComponentDefinition* pDefinition = NewDefinition(u"Box");
    kvtest::Topology cube;
    Pair squares{};
    {
        CUndoSuspend suspend(true);
        cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
        Root()->AddEntities(faces);
        // The uses are laid out to be counted: brick on six fronts, glass on the back of face 2
        // and the front of the right square, wood on edge 0 and the back of the left square. That
        // makes 6, 2 and 2.
        for (CFace* pFace : cube.m_faces)
            pFace->SetMaterial(pBrick);
        cube.m_faces[2]->SetBackMaterial(pGlass);
        cube.m_edges[0]->SetMaterial(pWood);
        squares = AddSquares(pDefinition);
        squares.pLeft->SetBackMaterial(pWood);
        squares.pRight->SetMaterial(pGlass);
    }

    // After a load every count is reset and the components count again: counts equal the uses.
    {
        CUndoSuspend suspend(true);
        // The reset has to come first, since the recount adds to whatever the counts hold at that
        // moment.
        Root()->GetMaterialManager()->ResetReferenceCounts();
        Root()->AddMaterialReferences();
    }
    EXPECT_EQ(pBrick->GetReferenceCount(), 6);
    EXPECT_EQ(pGlass->GetReferenceCount(), 2);
    EXPECT_EQ(pWood->GetReferenceCount(), 2);

    std::vector<CMaterial*> materials;
    Root()->CollectMaterials(materials);
    // A material is listed once, where it is first met, however many uses it has: brick has six
    // and takes one place.
    EXPECT_EQ(materials,
              (std::vector<CMaterial*>{pBrick, pWood, pGlass})); // the edge comes before the side face

    // Replacing a material with itself records nothing.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    EXPECT_TRUE(Root()->ReplaceMaterial(pBrick, pBrick));
    pUndo->CommitOperation(3, true);
    // The call still reports success, and committing an operation in which nothing changed leaves
    // no step on the stack.
    EXPECT_EQ(pUndo->GetUndoStackSize(), 0);
    pUndo->StartOperation(1);
    EXPECT_TRUE(Root()->ReplaceMaterial(pGlass, pWood));
    pUndo->CommitOperation(3, true);
    // One of the two glass uses lies in the root and the other in a definition without a
    // placement, so both ways of the walk are covered.
    EXPECT_EQ(cube.m_faces[2]->GetBackMaterial(), pWood);
    EXPECT_EQ(squares.pRight->GetMaterial(), pWood);
    // A single step has to bring back both uses, the one in the definition included.
    pUndo->Undo();
    EXPECT_EQ(cube.m_faces[2]->GetBackMaterial(), pGlass);
    EXPECT_EQ(squares.pRight->GetMaterial(), pGlass);

    // An empty map sends every material to the default one and learns the keys met.
    std::map<CMaterial*, CMaterial*, CEntityOrder> map;
    // Wood is the one material with an entry. Brick and glass are met without one, so they become
    // keys with a null value and their users fall back to the default material.
    map[pWood] = pBrick;
    {
        CUndoSuspend suspend(true);
        EXPECT_TRUE(Root()->RemapMaterials(map));
    }
    // Checked before the lookup below, because operator[] inserts a null entry for a missing key
    // and would make that check pass by itself.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map[pGlass], nullptr);
    EXPECT_EQ(cube.m_faces[0]->GetMaterial(), nullptr);
    EXPECT_EQ(cube.m_faces[2]->GetBackMaterial(), nullptr);
    // A use is mapped once and not followed further: the wooden edge becomes brick and stays so,
    // although brick itself maps to null in the same map.
    EXPECT_EQ(cube.m_edges[0]->GetMaterial(), pBrick);
    EXPECT_EQ(squares.pLeft->GetBackMaterial(), pBrick);
}

TEST_F(ComponentWalksTest, LayersAreReplacedAndRemapped)
{
    CLayerManager* pLayers = Root()->GetLayerManager();
    CLayer* pWalls = nullptr;
    CLayer* pRoof = nullptr;
    {
        CUndoSuspend suspend(true);
        pWalls = pLayers->AddLayer(u"Walls");
        pRoof = pLayers->AddLayer(u"Roof");
    }
    CComponentDefinition* pDefinition = NewDefinition(u"Pair");
    Pair outside = AddSquares(Root());
    Pair inside = AddSquares(pDefinition);
    {
        CUndoSuspend suspend(true);
        outside.pLeft->SetLayer(pWalls);
        // Both layers get a user inside the definition, so the replacement and the remapping have
        // to go through the definition list to find them.
        inside.pRight->SetLayer(pWalls);
        inside.pLeft->SetLayer(pRoof);
    }
    // A face that was given no layer reports the default one. The pointer is kept as the source
    // for the second replacement.
    CLayer* pDefault = outside.pRight->GetLayer();
    ASSERT_TRUE(CLayer::IsDefault(pDefault));
    {
        CUndoSuspend suspend(true);
        Root()->ReplaceLayer(pWalls, pRoof);
    }
    EXPECT_EQ(outside.pLeft->GetLayer(), pRoof);
    EXPECT_EQ(inside.pRight->GetLayer(), pRoof);
    // The default layer moves the elements without their own layer.
    {
        CUndoSuspend suspend(true);
        // The first replacement has moved the faces set to Walls over to Roof, so an element found
        // on Walls after this call came from the default layer.
        Root()->ReplaceLayer(pDefault, pWalls);
    }
    EXPECT_EQ(outside.pRight->GetLayer(), pWalls);
    // The shared edge was given no layer by the test, which shows that edges move as well as
    // faces.
    EXPECT_EQ(outside.pShared->GetLayer(), pWalls);

    std::map<CLayer*, CLayer*, CEntityOrder> map;
    {
        CUndoSuspend suspend(true);
        // The map starts empty, so the two layers in use are met without an entry: they become
        // keys, and their elements return to the default layer.
        Root()->RemapLayers(map);
    }
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map.contains(pWalls));
    EXPECT_TRUE(map.contains(pRoof));
    for (CFace* pFace : {outside.pLeft, outside.pRight, inside.pLeft, inside.pRight})
        EXPECT_TRUE(CLayer::IsDefault(pFace->GetLayer()));
}

TEST_F(ComponentWalksTest, FaceAreaDescendsIntoPlacedInstances)
{
    CComponentDefinition* pDefinition = NewDefinition(u"Pair");
    AddSquares(Root());
    AddSquares(pDefinition);
    CComponentInstance* pInstance = nullptr;
    {
        CUndoSuspend suspend(true);
        pInstance = pDefinition->CreateInstance();
        CTransformation scale;
        // Lengths grow by 3 and areas by 3 * 3 = 9.
        scale.SetScale(3.0);
        pInstance->SetTransform(scale);
        Root()->AddElement(pInstance);
    }
    // The root's two unit squares and the instance's two at 9 each make 20. The listed definition
    // adds nothing on its own; unlike the material walk, this one follows placements.
    EXPECT_NEAR(Root()->GetFaceArea(nullptr, nullptr), 2 + 2 * 9, 1e-9);

    class CLeftOnly : public CComponent::IFaceFilter
    {
    public:
        // The left square starts at x = 0 and the right one at x = 1, so 0.5 lets the left ones
        // through.
        bool Accept(CFace* pFace) override { return pFace->GetBoundingBox().GetMin().m_x < 0.5; }
        void Enter(CEntity* pEntity) override
        {
            heard.push_back("enter " + std::to_string(pEntity->GetEntityType()));
        }
        void Leave(CEntity* pEntity) override
        {
            heard.push_back("leave " + std::to_string(pEntity->GetEntityType()));
        }
        // Keeps the calls in the order they arrive, so that their nesting can be checked and not
        // just their number.
        std::vector<std::string> heard;
    } filter;
    CTransformation twice;
    twice.SetScale(2.0);
    // The left squares alone count 1 in the root and 9 in the instance. The transformation passed
    // in doubles lengths for both, which multiplies the areas by 4: 4 + 36 = 40.
    EXPECT_NEAR(Root()->GetFaceArea(&filter, &twice), 4 + 36, 1e-9);
    // What is entered last is left first. Faces go through Accept and cause no Enter or Leave, so
    // the four squares do not show up here.
    EXPECT_EQ(filter.heard, (std::vector<std::string>{"enter 4", "enter 5", "leave 5", "leave 4"}));
}

TEST_F(ComponentWalksTest, MergeCoplanarFacesJoinsOnlyLookalikes)
{
    CMaterial* pBrick = NewMaterial(u"Brick");
    CMatrix3x3 shifted;
    shifted[6] = 0.25; // (x, y, 1) moves by a quarter tile in u
    struct Case
    {
        const char* name;
        // Changes the look of the two squares before the merge. The lambdas take shifted and
        // pBrick by reference, and both live until the loop has run them.
        std::function<void(const Pair&)> dress;
        bool bMerged;
    };
    const std::vector<Case> cases = {
        {"plain", [](const Pair&) {}, true},
        {"one textured", [&](const Pair& p) { Place(p.pLeft, true, shifted); }, false},
        {"both placed alike",
         [&](const Pair& p) { Place(p.pLeft, true, shifted), Place(p.pRight, true, shifted); }, true},
        {"placed differently",
         [&](const Pair& p) { Place(p.pLeft, true, shifted), Place(p.pRight, true, CMatrix3x3()); }, false},
        {"different back materials", [&](const Pair& p) { p.pLeft->SetBackMaterial(pBrick); }, false},
        {"different front materials", [&](const Pair& p) { p.pRight->SetMaterial(pBrick); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a definition of its own. The call on the root also walks those of earlier
        // cases again, so the counts below look at this definition alone.
        CComponentDefinition* pDefinition = NewDefinition(u"Squares");
        const Pair pair = AddSquares(pDefinition);
        {
            CUndoSuspend suspend(true);
            // Done before the operation starts and with undo suspended, so the operation holds the
            // merge and not the preparation.
            c.dress(pair);
        }
        CUndoManager* pUndo = m_pModel->GetUndoManager();
        pUndo->StartOperation(1);
        // Reached from the root through the definition list.
        Root()->MergeCoplanarFaces(true, true);
        pUndo->CommitOperation(3, true);
        // For a merged pair the shared edge goes, 7 - 1 = 6 edges, and then the two halves of the
        // lower and of the upper side join, 6 - 2 = 4. An unmerged pair keeps its 2 faces and 7
        // edges.
        EXPECT_EQ(CountOfType(pDefinition, KVR_Face), c.bMerged ? 1 : 2);
        // Merging also joins the edges that became collinear: the outline keeps its four sides.
        EXPECT_EQ(CountOfType(pDefinition, KVR_Edge), c.bMerged ? 4 : 7);
    }
}

TEST_F(ComponentWalksTest, OrientFacesTurnsTheSecondOfTwoOppositeFaces)
{
    const Pair pair = AddSquares(Root());
    {
        CUndoSuspend suspend(true);
        pair.pRight->Reverse();
    }
    // Makes sure the reversal took effect; without it the closing checks would hold even if
    // OrientFaces did nothing.
    ASSERT_LT(pair.pRight->GetNormal().m_z, 0);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    Root()->OrientFaces(true, true);
    pUndo->CommitOperation(3, true);
    // Agreement between the faces is not enough: the left one has to keep its direction and the
    // right one to follow, so both must point to +z.
    EXPECT_GT(pair.pLeft->GetNormal().m_z, 0);
    EXPECT_GT(pair.pRight->GetNormal().m_z, 0);
}

TEST_F(ComponentWalksTest, CheckRelationshipsErasesThoseWithMissingOrForeignEntities)
{
    const Pair pair = AddSquares(Root());
    CComponentDefinition* pDefinition = NewDefinition(u"Other");
    const Pair other = AddSquares(pDefinition);
    auto relate = [&](CEntity* pDriving, CEntity* pDriven)
    {
        CUndoSuspend suspend(true);
        auto* pRelationship = new CRelationship;
        pRelationship->SetDriving(pDriving);
        pRelationship->SetDriven(pDriven);
        std::vector<CEntity*> entities{pRelationship};
        // The relationship goes into the root wherever its two ends lie, which makes it possible
        // to build one with a missing or a foreign end.
        Root()->AddEntities(entities);
        return pRelationship;
    };
    // Both ends lie in the root, so this one passes the check and has to survive the later one.
    relate(pair.pLeft, pair.pRight);
    EXPECT_TRUE(Root()->CheckRelationships());
    // The first broken case has no driven entity; the second, below, drives a face that belongs to
    // another component.
    relate(pair.pLeft, nullptr);
    relate(pair.pLeft, other.pRight);
    std::string out;
    {
        CUndoSuspend suspend(true);
        // A failed check prints an assertion message, which is captured so that it can be looked
        // for. The same call erases the broken relationships.
        out = CapturedOutput([&] { EXPECT_FALSE(Root()->CheckRelationships()); });
    }
    EXPECT_NE(out.find("failed assertion"), std::string::npos);
    // Two of the three are gone, and the repeated check passes because the remaining one is sound.
    EXPECT_EQ(Root()->GetRelationships()->GetCount(), 1);
    EXPECT_TRUE(Root()->CheckRelationships());
}

TEST_F(ComponentWalksTest, TwoPlexbinDictionariesLeaveTheLastAndBehavioursDefaultToNone)
{
    CComponentDefinition* pDefinition = NewDefinition(u"Chair");
    EXPECT_FALSE(pDefinition->HasBehaviors());
    EXPECT_EQ(pDefinition->GetModelID(), CString());
    {
        CUndoSuspend suspend(true);
        for (const char16_t* id : {u"first", u"second"})
        {
            auto* pDictionary = new CAttributeNamed(u"Plexbin");
            pDictionary->SetValue(CString(u"ModelID"), tavrel::utils::CTypedValue(CString(id)));
            // Both dictionaries have the same name, and adding the second does not replace the
            // first; that is how the duplicate comes about.
            pDefinition->AddAttribute(pDictionary);
        }
    }
    // While both are present, the lookup answers from the earlier one. After the duplicates are
    // removed the answer changes, since the last one is kept.
    EXPECT_EQ(pDefinition->GetModelID(), CString(u"first"));
    // As after reading the component, with nothing recorded for undo.
    CUndoSuspend suspend(true);
    pDefinition->RemoveDuplicateDictionaries();
    EXPECT_EQ(pDefinition->GetModelID(), CString(u"second"));
    EXPECT_EQ(pDefinition->GetAttributeContainer()->GetCount(), 1);
}

// Texts inside definitions use their fonts as much as texts of the root: the use count finds them, and
// remapping reaches them; a font missing from the map leaves its texts without a font of their own.
TEST_F(ComponentWalksTest, FontsOfTextsAreCountedAndRemappedInDefinitions)
{
    CFontManager* pFonts = m_pModel->m_pFontManager;
    CKvFont* pSerif = nullptr;
    CKvFont* pMono = nullptr;
    CKvFont* pBold = nullptr;
    CText* pOutside = nullptr;
    CText* pInside = nullptr;
    CText* pPlain = nullptr;
    CText* pOther = nullptr;
    CComponentDefinition* pDefinition = NewDefinition(u"Label");
    {
        CUndoSuspend suspend(true);
        pSerif = pFonts->GetFont(u"Serif", false, false, 11, kTextCacheImage, false, 1.0);
        pMono = pFonts->GetFont(u"Mono", false, false, 9, kTextCacheImage, false, 1.0);
        // Differs from pSerif in a single flag, yet it is a font of its own: a map entry for
        // pSerif does not cover it.
        pBold = pFonts->GetFont(u"Serif", false, true, 11, kTextCacheImage, false, 1.0);
        // Held by the test so that no font leaves the table while it is remapped.
        for (CKvFont* pFont : {pSerif, pMono, pBold})
            pFont->AddRef();
        pOutside = new CText(u"out", 0.5, 0.5);
        pInside = new CText(u"in", 0.5, 0.5);
        pPlain = new CText(u"plain", 0.5, 0.5);
        pOther = new CText(u"other", 0.5, 0.5);
        pOutside->SetFont(pSerif, false);
        pInside->SetFont(pSerif, false);
        pOther->SetFont(pBold, false);
        Root()->AddEntity(pOutside);
        // The definition takes three texts: one whose font is in the map, one with no font and one
        // whose font the map lacks.
        pDefinition->AddEntity(pInside);
        pDefinition->AddEntity(pPlain);
        pDefinition->AddEntity(pOther);
    }
    CFontUseCounts counts;
    CFontManager::CountFontUsers(m_pModel, 6, counts);
    // One user is in the root and one in the unplaced definition. A font that no text uses, such
    // as pMono, gets no entry.
    EXPECT_EQ(counts[pSerif], 2);
    EXPECT_EQ(counts[pBold], 1);
    EXPECT_FALSE(counts.contains(pMono));

    std::map<CKvFont*, CKvFont*, CEntityOrder> map{{pSerif, pMono}};
    {
        CUndoSuspend suspend(true);
        EXPECT_TRUE(Root()->RemapFonts(map));
    }
    EXPECT_EQ(pOutside->GetFont(), pMono);
    EXPECT_EQ(pInside->GetFont(), pMono);
    EXPECT_EQ(pPlain->GetFont(), nullptr) << "a text without a font of its own keeps none";
    EXPECT_EQ(pOther->GetFont(), nullptr);
    // The key is checked before its value is read, because operator[] would add a missing key with
    // null.
    EXPECT_TRUE(map.contains(pBold));
    EXPECT_EQ(map[pBold], nullptr);
    // The test holds one reference on each font. Serif and bold are back to that one because their
    // texts let go of them, while mono has it plus two remapped texts, 1 + 2 = 3.
    EXPECT_EQ(pSerif->GetRefCount(), 1);
    EXPECT_EQ(pMono->GetRefCount(), 3);
    EXPECT_EQ(pBold->GetRefCount(), 1);
}

// Dimensions are remapped as texts are, in the root and in definitions; a dimension that takes its
// style's font gets no font of its own.
TEST_F(ComponentWalksTest, FontsOfDimensionsAreRemappedInDefinitions)
{
    CFontManager* pFonts = m_pModel->m_pFontManager;
    CKvFont* pSerif = nullptr;
    CKvFont* pMono = nullptr;
    CKvFont* pBold = nullptr;
    CDimension* pOutside = nullptr;
    CDimension* pInside = nullptr;
    CDimension* pStyled = nullptr;
    CDimension* pOther = nullptr;
    CComponentDefinition* pDefinition = NewDefinition(u"Dimensioned");
    {
        CUndoSuspend suspend(true);
        pSerif = pFonts->GetFont(u"Serif", false, false, 11, kTextCacheImage, false, 1.0);
        pMono = pFonts->GetFont(u"Mono", false, false, 9, kTextCacheImage, false, 1.0);
        pBold = pFonts->GetFont(u"Serif", false, true, 11, kTextCacheImage, false, 1.0);
        for (CKvFont* pFont : {pSerif, pMono, pBold})
            pFont->AddRef();
        pOutside = new CDimensionLinear;
        pInside = new CDimensionRadial;
        // No font is set on this one, so remapping has nothing to replace and must not give it
        // one.
        pStyled = new CDimension;
        pOther = new CDimension;
        pOutside->SetFont(pSerif, false);
        pInside->SetFont(pSerif, false);
        pOther->SetFont(pBold, false);
        Root()->AddEntity(pOutside);
        pDefinition->AddEntity(pInside);
        pDefinition->AddEntity(pStyled);
        // The font without a map entry is used in the root here; in the text test its user lies in
        // a definition.
        Root()->AddEntity(pOther);
    }

    std::map<CKvFont*, CKvFont*, CEntityOrder> map{{pSerif, pMono}};
    // Output is captured around the remapping alone, to show that it raises no assertion. Google
    // Test permits one capture of stdout at a time, so this has to end before another begins.
    testing::internal::CaptureStdout();
    {
        CUndoSuspend suspend(true);
        EXPECT_TRUE(Root()->RemapFonts(map));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << printed;
    // GetOwnFont is asked because the matter is the font stored on the dimension itself, apart
    // from one it takes from its style.
    EXPECT_EQ(pOutside->GetOwnFont(), pMono);
    EXPECT_EQ(pInside->GetOwnFont(), pMono);
    EXPECT_EQ(pStyled->GetOwnFont(), nullptr);
    EXPECT_EQ(pOther->GetOwnFont(), nullptr);
    EXPECT_EQ(map[pBold], nullptr);
    // The balance is the same as for the texts: one reference held by the test on each font, and
    // two more on mono from the remapped dimensions.
    EXPECT_EQ(pSerif->GetRefCount(), 1);
    EXPECT_EQ(pMono->GetRefCount(), 3);
    EXPECT_EQ(pBold->GetRefCount(), 1);
}
