/*
 * Checks deep copying of entities: loops, edges, vertices, curves and relationships are duplicated
 * with their mutual links kept, while materials, layers and fonts known as shared are only
 * referenced. A copier learns what is shared from the model passed to its constructor or, when
 * that is null, from iterators given to AddIterator. Copy replaces the entries of the caller's
 * vector with copies in the same order and may append more, after which GetCopyOf maps an original
 * to its copy. The caller erases the copies, and does so while the shared entities they refer to
 * still exist.
 */
#include "model/algorithms/copier.h"

#include <gtest/gtest.h>

#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/textstyle.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

// Provides a material and a layer that belong to no model, for tests that name their shared
// entities by hand.
class Copier : public CheckedModelTest
{
protected:
    Copier()
    {
        m_pMaterial = new CMaterial;
        m_pMaterial->SetName(u"Brick");
        m_pLayer = new CLayer;
        m_pLayer->SetName(u"Walls");
    }
    ~Copier() override
    {
        // The listed edges refer to the layer, so they are erased before the layer and the
        // material.
        for (CEntity* pEntity : m_erase)
            pEntity->Erase();
        m_pLayer->Erase();
        m_pMaterial->Erase();
    }

    CMaterial* m_pMaterial;
    CLayer* m_pLayer;
    std::vector<CEntity*> m_erase;
};

TEST_F(Copier, SharedMaterialsAndLayersAreReferencedNotCopied)
{
    std::vector<CVertex*> corners;
    // The two conditions give (0, 0), (1, 0), (1, 1) and (0, 1) for i from 0 to 3,
    // counter-clockwise about +z like the plane below.
    for (int i = 0; i < 4; ++i)
        corners.push_back(new CVertex(CPoint3d(i == 1 || i == 2, i >= 2, 0)));
    CEdge* ring[4];
    for (int i = 0; i < 4; ++i)
        ring[i] = new CEdge(corners[i], corners[(i + 1) % 4], false);
    auto* pFace = new CFace(4, ring, CPlane(0, 0, 1, 0));
    // Gathered before the copy is made, to serve both as the reference for the comparison and as
    // the list of what to erase at the end.
    Topology source = Gather({pFace});
    pFace->SetMaterial(m_pMaterial);
    pFace->SetLayer(m_pLayer);
    CEntitySet shared;
    shared.Add(m_pMaterial);
    shared.Add(m_pLayer);
    CCopier copier(nullptr);
    // The iterator is allocated for the copier and not deleted here. The set it walks is declared
    // before the copier and so outlives it.
    copier.AddIterator(new CEntityIterator(&shared));

    CEntity* pCopy = copier.CopyEntity(pFace);
    ASSERT_NE(pCopy, nullptr);
    auto* pFaceCopy = static_cast<CFace*>(pCopy);
    EXPECT_NE(pFaceCopy, pFace);
    EXPECT_EQ(pFaceCopy->GetMaterial(), m_pMaterial);
    EXPECT_EQ(pFaceCopy->GetLayer(), m_pLayer);
    // A shared entity maps to itself, so links can be translated through the same lookup whether
    // their target was copied or not.
    EXPECT_EQ(copier.GetCopyOf(m_pMaterial), m_pMaterial);
    EXPECT_EQ(copier.GetCopyOf(pFace), pFaceCopy);
    // The loops, edges and vertices are new objects, mapped from their sources.
    CLoop* pLoop = pFaceCopy->GetOuterLoop();
    ASSERT_NE(pLoop, nullptr);
    EXPECT_EQ(copier.GetCopyOf(pFace->GetOuterLoop()), pLoop);
    EXPECT_EQ(pLoop->CountEdges(), 4);
    Topology copied = Gather({pFaceCopy});
    EXPECT_EQ(CompareTopology(source, copied), std::vector<std::string>());
    // The comparison above found no differences, so the edges at one index in the two lists
    // correspond and can be checked as source and copy.
    for (size_t i = 0; i < copied.m_edges.size(); ++i)
    {
        EXPECT_NE(copied.m_edges[i], source.m_edges[i]);
        EXPECT_EQ(copier.GetCopyOf(source.m_edges[i]), copied.m_edges[i]);
    }
    EXPECT_EQ(CheckRings({pFaceCopy}), std::vector<std::string>());
    copied.Erase();
    source.Erase();
}

TEST_F(Copier, EdgesSharingAVertexAndACurveShareTheirCopies)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(1, 1, 0));
    auto* ab = new CEdge(a, b, false);
    auto* bc = new CEdge(b, c, false);
    auto* pCurve = new CCurve;
    ab->SetCurve(pCurve);
    bc->SetCurve(pCurve);
    pCurve->SetFirstEdge(ab);
    pCurve->SetLastEdge(bc);
    ab->SetLayer(m_pLayer);

    CEntitySet shared;
    shared.Add(m_pLayer);
    CCopier copier(nullptr);
    copier.AddIterator(new CEntityIterator(&shared));
    // The edge that ends the curve is listed before the one that starts it, so the curve's
    // first-edge link has to come out right although that edge comes second.
    std::vector<CEntity*> entities{bc, ab};
    // Twice: each run gives independent copies and the maps describe the last one.
    for (int run = 0; run < 2; ++run)
    {
        // Copy overwrites the entries of the vector it gets, so each run starts again from a list
        // of the originals.
        std::vector<CEntity*> copies = entities;
        ASSERT_EQ(copier.Copy(copies), 2);
        auto* bc2 = static_cast<CEdge*>(copies[0]);
        auto* ab2 = static_cast<CEdge*>(copies[1]);
        EXPECT_EQ(ab2->GetEnd(), bc2->GetStart());
        EXPECT_NE(ab2->GetEnd(), b);
        EXPECT_EQ(copier.GetCopyOf(b), ab2->GetEnd());
        ASSERT_NE(ab2->GetCurve(), nullptr);
        EXPECT_EQ(ab2->GetCurve(), bc2->GetCurve());
        EXPECT_NE(ab2->GetCurve(), pCurve);
        // One reference comes from each copied edge. More would mean that an original edge also
        // held the new curve, fewer that the curve was copied twice.
        EXPECT_EQ(ab2->GetCurve()->GetReferenceCount(), 2);
        EXPECT_EQ(ab2->GetCurve()->GetFirstEdge(), ab2);
        EXPECT_EQ(ab2->GetLayer(), m_pLayer);
        EXPECT_EQ(copier.GetCopyOf(pCurve), ab2->GetCurve());
        // Erasure waits for the destructor, so the first run's copies are still alive while the
        // second run makes its own.
        m_erase.push_back(ab2);
        m_erase.push_back(bc2);
    }
    m_erase.push_back(ab);
    m_erase.push_back(bc);
}

TEST_F(Copier, AModelSharesItsMaterialsAndLayers)
{
    CKorvantaModel* pModel = new CKorvantaModel;
    // Elements take layers only from the active model.
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    CLayerManager* pLayers = pModel->GetRootComponent()->GetLayerManager();
    ASSERT_NE(pLayers, nullptr);
    CEntity* pLayer = nullptr;
    IEntityIterator* pIterator = pLayers->CreateIterator();
    ASSERT_TRUE(pIterator->Next(pLayer));
    delete pIterator;
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* ab = new CEdge(a, b, false);
    ab->SetLayer(static_cast<CLayer*>(pLayer));
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Slate");
    // The material must be known to the model's manager before the copier is built on that model,
    // or it would not be among the shared ones.
    pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    ab->SetMaterial(pMaterial);
    {
        // No iterator is added here: the model passed in is the copier's source of shared layers
        // and materials.
        CCopier copier(pModel);
        auto* pCopy = static_cast<CEdge*>(copier.CopyEntity(ab));
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetLayer(), pLayer);
        EXPECT_EQ(pCopy->GetMaterial(), pMaterial);
        EXPECT_EQ(copier.GetCopyOf(pMaterial), pMaterial);
        pCopy->Erase();
    }
    ab->Erase();
    // The edge goes first, while its layer and material exist. The earlier active model is then
    // restored before this one is released, so the active model is never a released one.
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
}

TEST_F(Copier, LoadWithoutStoreGivesNothing)
{
    CCopier copier(nullptr);
    std::vector<CEntity*> out;
    // With nothing stored beforehand, Load answers zero and adds no entry.
    EXPECT_EQ(copier.Load(out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(Copier, FacesOfFilesBefore71ShowTransparentSidesFromTheBack)
{
    m_pMaterial->SetUseTransparency(true);
    m_pMaterial->SetTransparency(0.5);
    ASSERT_TRUE(m_pMaterial->IsTransparent());
    std::vector<CVertex*> corners;
    for (int i = 0; i < 3; ++i)
        corners.push_back(new CVertex(CPoint3d(i == 1, i == 2, 0)));
    CEdge* ring[3];
    for (int i = 0; i < 3; ++i)
        ring[i] = new CEdge(corners[i], corners[(i + 1) % 3], false);
    auto* pFace = new CFace(3, ring, CPlane(0, 0, 1, 0));
    pFace->SetMaterial(m_pMaterial);
    CEntitySet shared;
    shared.Add(m_pMaterial);
    CCopier copier(nullptr);
    copier.AddIterator(new CEntityIterator(&shared));
    // The loaded file version is a global, so it is saved here and put back after the loop to keep
    // later tests unaffected.
    CVersionInfo saved = g_loadedFileVersion;
    struct Case
    {
        int minor;
        CMaterial* expectedBack;
    };
    // For version 7.0 the copy gets the transparent front material on its back as well. From 7.1
    // the missing back material is taken as meant and stays null.
    for (const Case& c : {Case{0, m_pMaterial}, Case{1, nullptr}})
    {
        g_loadedFileVersion.m_major = 7;
        g_loadedFileVersion.m_minor = c.minor;
        int references = m_pMaterial->GetReferenceCount();
        auto* pCopy = static_cast<CFace*>(copier.CopyEntity(pFace));
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetMaterial(), m_pMaterial);
        EXPECT_EQ(pCopy->GetBackMaterial(), c.expectedBack);
        // A 7.0 copy holds the material on both sides and adds two references, a 7.1 copy adds
        // one.
        EXPECT_EQ(m_pMaterial->GetReferenceCount(), references + (c.expectedBack != nullptr ? 2 : 1));
        Topology copied = Gather({pCopy});
        copied.Erase();
        // Erasing the copy gives back each reference it took, so the second case starts from the
        // same count.
        EXPECT_EQ(m_pMaterial->GetReferenceCount(), references);
    }
    g_loadedFileVersion = saved;
    Topology source = Gather({pFace});
    source.Erase();
}

} // namespace

namespace
{

TEST_F(Copier, ARelationshipBetweenCopiedEdgesIsCopiedAndRemapped)
{
    auto* pOwner = new CComponent;
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(1, 1, 0));
    auto* ab = new CEdge(a, b, false);
    auto* bc = new CEdge(b, c, false);
    // This edge is attached to the owner but left out of the copied list, so the relationship to
    // it has one end without a copy.
    auto* pLoose = new CEdge(c, new CVertex(CPoint3d(0, 1, 0)), false);
    for (CEdge* pEdge : {ab, bc, pLoose})
        pOwner->AddEntity(pEdge);
    auto* pJoined = new CRelationship;
    pJoined->SetDriving(ab);
    pJoined->SetDriven(bc);
    auto* pOutside = new CRelationship;
    pOutside->SetDriving(ab);
    pOutside->SetDriven(pLoose);
    pOwner->GetRelationships()->AddRelationship(pJoined);
    pOwner->GetRelationships()->AddRelationship(pOutside);

    CCopier copier(nullptr);
    std::vector<CEntity*> entities{ab, bc};
    // The relationship between the two copied edges travels with them; the one to an edge left
    // behind does not.
    ASSERT_EQ(copier.Copy(entities), 3);
    // The relationship was not asked for. Copy appended it behind the two edges, which is why the
    // call answered 3 for a list of two.
    auto* pCopy = dynamic_cast<CRelationship*>(entities[2]);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pJoined);
    EXPECT_EQ(pCopy->GetDriving(), entities[0]);
    EXPECT_EQ(pCopy->GetDriven(), entities[1]);
    EXPECT_EQ(copier.GetCopyOf(pJoined), pCopy);
    EXPECT_EQ(copier.GetCopyOf(pOutside), nullptr);
    // The copied relationship is erased before the edges it links.
    pCopy->Erase();
    entities[0]->Erase();
    entities[1]->Erase();
    pOwner->EraseAll();
    pOwner->Erase();
}

} // namespace

TEST_F(Copier, AModelSharesItsFonts)
{
    CKorvantaModel* pModel = new CKorvantaModel;
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    CTextStyle* pStyle = pModel->GetTextStyle();
    CKvFont* pFont = pStyle->GetLeaderFont();
    {
        CCopier copier(pModel);
        auto* pCopy = static_cast<CTextStyle*>(copier.CopyEntity(pStyle));
        ASSERT_NE(pCopy, nullptr);
        // The copy points at the model's font, which now carries its two references as well.
        EXPECT_EQ(pCopy->GetLeaderFont(), pFont);
        EXPECT_EQ(pCopy->GetScreenFont(), pFont);
        // Three references existed before the copy, and its leader and screen fonts add two.
        EXPECT_EQ(pFont->GetRefCount(), 5);
        // The copy is made to point at no font before it is erased. The model's own style goes on
        // using that font.
        pCopy->SetLeaderFont(nullptr, false);
        pCopy->SetScreenFont(nullptr, false);
        pCopy->Erase();
    }
    // Copying the style registered no second font with the manager.
    EXPECT_EQ(pModel->GetFontManager()->GetCount(), 1);
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
}
