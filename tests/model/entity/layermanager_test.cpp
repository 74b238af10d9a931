/*
 * Checks the list of layers a CLayerManager keeps: unique names, the current layer, hiding,
 * removal, purging, import, and reading of several stored schemas. The fixture's manager starts
 * with one default layer, and its destructor deletes whatever the list still holds; a layer taken
 * out with Remove has to be erased by the test. LayerChangeLog records changes in the order they
 * are sent, which several tests compare exactly. Stored lists come from Store, from a fixture file
 * or from bytes put together by hand, and are read under a SchemaScope naming the schemas to
 * assume.
 */
#include "model/entity/layermanager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "tests/support/archivetesting.h"
#include "tests/support/gltesting.h"
#include "tests/support/modeltesting.h"

using namespace kvtest;
using tavrel::utils::CColor;

namespace
{

Bytes ReadFixture(const char* name)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/model/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

// Keeps the list order, so a comparison checks the order of the layers as well as their names.
std::vector<std::string> Names(const CLayerManager& manager)
{
    std::vector<std::string> names;
    for (CLayer* pLayer : manager.GetLayers())
        names.push_back(Text(pLayer->GetName()));
    return names;
}

class LayerManager : public CheckedModelTest
{
protected:
    LayerManager()
    {
        m_manager.SetNotify(true);
        m_manager.CreateDefaultLayer();
    }
    // Deletes the layers still listed. Managers made inside a test need their own DeleteAllLayers
    // or Erase.
    ~LayerManager() override { m_manager.DeleteAllLayers(); }

    CLayerManager m_manager;
};

} // namespace

TEST_F(LayerManager, StartsWithTheCurrentDefaultLayer)
{
    ASSERT_EQ(m_manager.GetCount(), 1);
    CLayer* pDefault = m_manager.GetDefaultLayer();
    EXPECT_EQ(Text(pDefault->GetName()), "Layer0");
    EXPECT_EQ(m_manager.GetCurrentLayer(), pDefault);
    EXPECT_EQ(pDefault->GetParent(), &m_manager);
    EXPECT_EQ(pDefault->GetMaterial()->GetColor(), CColor(255, 84, 84, 255));
    // Names that differ only in case clash, so AddLayer returns null and adds nothing; FindLayer
    // ignores case in the same way.
    EXPECT_EQ(m_manager.AddLayer(u"layer0"), nullptr);
    EXPECT_EQ(m_manager.FindLayer("LAYER0"), pDefault);
    EXPECT_EQ(Text(m_manager.GetCurrentLayerName()), "Layer0");
}

TEST_F(LayerManager, NewLayerColoursCycleThroughThePalette)
{
    CLayerManager fresh;
    CLayer* pFirst = nullptr;
    CLayer* pLast = nullptr;
    // The palette has 58 colours. This manager has no default layer, so layer 0 takes the first
    // colour, layer 57 the last, and layer 58 the first again; the next index is then 59 - 58 = 1.
    for (int i = 0; i < 59; ++i)
    {
        CString name;
        name.Format(u"L%d", i);
        pLast = fresh.AddLayer(name);
        if (i == 0)
            pFirst = pLast;
        ASSERT_NE(pLast, nullptr);
    }
    EXPECT_EQ(pFirst->GetMaterial()->GetColor(), CColor(255, 84, 84, 255));
    EXPECT_EQ(fresh.GetLayer(57)->GetMaterial()->GetColor(), CColor(255, 0, 119, 255));
    EXPECT_EQ(pLast->GetMaterial()->GetColor(), CColor(255, 84, 84, 255));
    EXPECT_EQ(fresh.GetNextColorIndex(), 1);
    fresh.DeleteAllLayers();
}

TEST_F(LayerManager, NamesAreMadeUniqueIgnoringCase)
{
    m_manager.AddLayer(u"wall");
    // Add takes a clashing layer and renames it, where AddLayer would refuse. "Wall" meets "wall"
    // and becomes "Wall0"; the next "Wall" finds both taken and becomes "Wall1".
    auto* pWall = new CLayer;
    pWall->SetName(u"Wall");
    m_manager.Add(pWall);
    EXPECT_EQ(Text(pWall->GetName()), "Wall0");
    auto* pAnother = new CLayer;
    pAnother->SetName(u"Wall");
    m_manager.Add(pAnother);
    EXPECT_EQ(Text(pAnother->GetName()), "Wall1");
    EXPECT_EQ(Text(m_manager.MakeNumberedName(CString("Wall"))), "Wall2");
    // A number is appended even though "Roof" itself is free, and here it starts at 1.
    EXPECT_EQ(Text(m_manager.MakeNumberedName(CString("Roof"))), "Roof1");
    EXPECT_TRUE(m_manager.IsLayerMaterialName(u"Layer_Wall0"));

    // "WALL1" clashes with the "Wall1" of another layer. "WALL0" further down differs from the
    // layer's own name only in case, and a layer does not clash with itself.
    EXPECT_FALSE(m_manager.RenameLayer(pWall, u"WALL1"));
    EXPECT_FALSE(m_manager.RenameLayer(m_manager.GetDefaultLayer(), u"Base"));
    EXPECT_TRUE(m_manager.RenameLayer(pWall, u"WALL0"));
    EXPECT_EQ(Text(pWall->GetName()), "WALL0");
    // This layer is not in the list, so the manager refuses both to rename it and to make it
    // current.
    CLayer outsider;
    EXPECT_FALSE(m_manager.RenameLayer(&outsider, u"Elsewhere"));
    EXPECT_FALSE(m_manager.SetCurrentLayer(&outsider));
}

TEST_F(LayerManager, HidingKeepsTheCurrentLayerVisible)
{
    CLayer* pDefault = m_manager.GetDefaultLayer();
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    ASSERT_TRUE(m_manager.SetCurrentLayer(pWalls));

    // Started after Walls became current, so it holds only what hiding sends.
    LayerChangeLog log;
    EXPECT_TRUE(m_manager.SetLayerHidden(pWalls, true));
    EXPECT_TRUE(pWalls->IsHidden());
    EXPECT_EQ(m_manager.GetCurrentLayer(), pDefault);
    // The current layer moves to the default layer first and the visibility change follows, so a
    // listener does not see a hidden layer as the current one.
    EXPECT_EQ(log.values,
              (LayerChangeLog::Changes{{kLayerCurrentChanged, pDefault}, {kLayerVisibilityChanged, pWalls}}));

    // The current default layer is the first visible one: it cannot be hidden.
    EXPECT_FALSE(m_manager.SetLayerHidden(pDefault, true));
    EXPECT_FALSE(pDefault->IsHidden());
    // Showing Walls again does not make it current, so the default layer still is and still
    // refuses to be hidden.
    m_manager.SetLayerHidden(pWalls, false);
    EXPECT_FALSE(m_manager.SetLayerHidden(pDefault, true));

    // Asks the layer instead of the manager. Walls is not current now, so no other layer has to
    // take over.
    pWalls->SetHiddenThroughManager(true);
    EXPECT_TRUE(pWalls->IsHidden());
    EXPECT_EQ(m_manager.FindVisibleLayer(), pDefault);
}

TEST_F(LayerManager, RemovingTheCurrentLayer)
{
    CLayer* pDefault = m_manager.GetDefaultLayer();
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    m_manager.SetCurrentLayer(pWalls);
    LayerChangeLog log;
    EXPECT_TRUE(m_manager.Remove(pWalls));
    // As with hiding, the new current layer is announced before the removal.
    EXPECT_EQ(log.values,
              (LayerChangeLog::Changes{{kLayerCurrentChanged, pDefault}, {kLayerRemoved, pWalls}}));
    EXPECT_EQ(pWalls->GetParent(), nullptr);
    EXPECT_FALSE(m_manager.Remove(pWalls));
    // Remove hands the layer back with no parent, and from then on freeing it is up to the caller.
    pWalls->Erase();

    // The default layer may be removed as well, unlike in EraseLayer. With the list empty there is
    // no current layer left.
    EXPECT_TRUE(m_manager.Remove(pDefault));
    EXPECT_EQ(m_manager.GetCurrentLayer(), nullptr);
    pDefault->Erase();
    // No layer left: reported.
    testing::internal::CaptureStderr();
    // Both calls return null on an empty list, and each reports its own assertion into the one
    // capture.
    EXPECT_EQ(m_manager.GetDefaultLayer(), nullptr);
    EXPECT_EQ(m_manager.GetAt(0), nullptr);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("failed assertion `!m_layers.empty() && m_layers.front() != nullptr'"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("failed assertion `index < GetCount()'"), std::string::npos) << report;
}

TEST_F(LayerManager, ErasingAndPurging)
{
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    EXPECT_FALSE(m_manager.EraseLayer(m_manager.GetDefaultLayer()));
    EXPECT_FALSE(m_manager.EraseLayer(nullptr));
    // Unlike Remove, this also ends the layer, so pWalls must not be used after it.
    EXPECT_TRUE(m_manager.EraseLayer(pWalls));
    EXPECT_EQ(m_manager.GetCount(), 1);

    m_manager.AddLayer(u"A");
    m_manager.AddLayer(u"B");
    // With no model there is nothing that could use a layer, so A and B both go; the default layer
    // stays in any case.
    EXPECT_EQ(m_manager.PurgeUnusedLayers(nullptr), 2);
    EXPECT_EQ(Names(m_manager), std::vector<std::string>{"Layer0"});

    CLayerManager other;
    other.CreateDefaultLayer();
    CLayer* pGlass = other.AddLayer(u"Glass");
    // Import adds a separate layer with the same colour. A second import of the same source
    // returns the layer made the first time, and the other manager's default layer is not
    // imported.
    CLayer* pImported = m_manager.ImportLayer(pGlass);
    ASSERT_NE(pImported, nullptr);
    EXPECT_NE(pImported, pGlass);
    EXPECT_EQ(m_manager.ImportLayer(pGlass), pImported);
    EXPECT_EQ(m_manager.ImportLayer(other.GetDefaultLayer()), nullptr);
    EXPECT_EQ(pImported->GetMaterial()->GetColor(), pGlass->GetMaterial()->GetColor());
    other.DeleteAllLayers();
}

TEST_F(LayerManager, StoredListReadsBack)
{
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    m_manager.SetCurrentLayer(pWalls);
    // Allowed here because Walls is the current layer; while the default layer is current it
    // cannot be hidden.
    m_manager.SetLayerHidden(m_manager.GetDefaultLayer(), true);
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // WriteObject puts a class header before the data, which lets the reader below create the
    // manager itself.
    const Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(&m_manager); });

    SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3},
                        {RUNTIME_CLASS(CLayer), 2},
                        {RUNTIME_CLASS(CLayerManager), 4},
                        {RUNTIME_CLASS(CMaterial), 12}};
    CLayerManager* pRead = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Names(*pRead), (std::vector<std::string>{"Layer0", "Walls"}));
    EXPECT_EQ(Text(pRead->GetCurrentLayer()->GetName()), "Walls");
    EXPECT_TRUE(pRead->GetDefaultLayer()->IsHidden());
    // The link from a layer to its manager is set again on reading.
    EXPECT_EQ(pRead->GetLayer(1)->GetParent(), pRead);
    // The archive created this manager on the heap, so the test has to erase it.
    pRead->Erase();

    // An empty list writes no current layer, and reading it keeps the default layer already there.
    CLayerManager empty;
    const Bytes emptyBytes = Store([&](CArchive& ar) { empty.Serialize(ar); });
    // Two bytes for the null attribute reference of the entity part, then a four-byte count of 0.
    EXPECT_EQ(emptyBytes, (Bytes{0, 0, 0, 0, 0, 0}));
    Load(emptyBytes, [&](CArchive& ar) { m_manager.Serialize(ar); });
    // Walls is gone although the stored list was empty: reading replaces the old contents except
    // for the default layer, which becomes current again.
    EXPECT_EQ(Names(m_manager), std::vector<std::string>{"Layer0"});
    EXPECT_EQ(m_manager.GetCurrentLayer(), m_manager.GetDefaultLayer());
}

TEST_F(LayerManager, OldestFormRenamesTheDefaultLayerAndShowsTheCurrentOne)
{
    SchemaScope schemas{{RUNTIME_CLASS(CLayer), 0}, {RUNTIME_CLASS(CLayerManager), 0}};
    LayerChangeLog log;
    // Reads into a manager that already has a default layer, yet the result holds two layers and
    // not three: the stored default takes the place of the old one.
    Load(ReadFixture("layermanager_schema0.bin"), [&](CArchive& ar) { m_manager.Serialize(ar); });
    EXPECT_EQ(Names(m_manager), (std::vector<std::string>{"Layer0", "Walls"}));
    CLayer* pDefault = m_manager.GetDefaultLayer();
    EXPECT_EQ(m_manager.GetCurrentLayer(), pDefault);
    EXPECT_FALSE(pDefault->IsHidden()); // stored hidden, but it is the current layer
    EXPECT_EQ(m_manager.GetLayer(1)->GetMaterial()->GetColor(), CColor(0, 102, 153, 255));
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_FALSE(log.values.empty());
    // The change of current layer has to come last, once the list is complete.
    EXPECT_EQ(log.values.back(), std::make_pair(DWORD(kLayerCurrentChanged), pDefault));
}

TEST_F(LayerManager, AStrayCurrentLayerBecomesTheListedOneOfItsName)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    // Belongs to no manager and matches the listed "Walls" only when case is ignored.
    auto* pStray = new CLayer;
    pStray->SetName(u"walls");
    const Bytes bytes = Store(
        [&](CArchive& ar)
        {
            // Written piece by piece in the order the manager reads: entity part, count, the two
            // layers, then the current layer. This allows a current layer that is not in the list.
            m_manager.CEntity::Serialize(ar); // the entity part alone
            ar << LONG(2);
            ar.WriteObject(m_manager.GetDefaultLayer());
            ar.WriteObject(pWalls);
            ar.WriteObject(pStray);
            ar.WriteObject(pStray); // a later reference to the same object
        });
    // The bytes are complete, so the stray layer can go before they are read.
    pStray->Erase();

    SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3},
                        {RUNTIME_CLASS(CLayer), 2},
                        {RUNTIME_CLASS(CLayerManager), 4},
                        {RUNTIME_CLASS(CMaterial), 12}};
    auto* pRead = new CLayerManager;
    CObject* pLater = nullptr;
    Load(bytes,
         [&](CArchive& ar)
         {
             pRead->Serialize(ar);
             pLater = ar.ReadObject(nullptr);
         });
    ASSERT_EQ(pRead->GetCount(), 2);
    EXPECT_EQ(pRead->GetCurrentLayer(), pRead->GetLayer(1));
    // The extra reference names the stray object, yet it has to lead to the listed layer: the
    // archive's record of objects read must be redirected too, or later references would reach a
    // layer outside the list.
    EXPECT_EQ(pLater, pRead->GetLayer(1));
    pRead->Erase();
}

TEST_F(LayerManager, LyingCountsAndCutListsFail)
{
    SchemaScope schemas{{RUNTIME_CLASS(CLayer), 0}, {RUNTIME_CLASS(CLayerManager), 0}};
    Bytes lying = ReadFixture("layermanager_schema0.bin");
    // The first four bytes are the count. In little-endian order they now read 0x0FFFFFFF, about
    // 268 million layers, far more than the data behind them, so the load must fail.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    lying[2] = 0xFF;
    lying[3] = 0x0F;
    auto* pManager = new CLayerManager;
    EXPECT_TRUE(LoadFails(lying, [&](CArchive& ar) { pManager->Serialize(ar); }));
    // A failed Serialize leaves the manager with its caller, who still has to erase it.
    pManager->Erase();

    Bytes cut = ReadFixture("layermanager_schema0.bin");
    cut.resize(cut.size() - 4);
    CLayerManager* pRead = nullptr;
    EXPECT_TRUE(LoadFails(Bytes(), [&](CArchive& ar) { ar >> pRead; }));
    // A manager read as an object and cut short inside its list leaves nothing behind.
    Bytes object = {0xFF, 0xFF, 0, 0, 13, 0};
    // The header follows the archive format: 0xFFFF announces a new class, then come schema 0, the
    // name length 13 and the letters without a terminator.
    for (char c : std::string("CLayerManager"))
        object.push_back(static_cast<BYTE>(c));
    // With the header in place the manager is created first and fails inside its list, so the
    // half-read object is the archive's to free.
    Append(object, cut);
    EXPECT_TRUE(LoadFails(object, [&](CArchive& ar) { ar >> pRead; }));
}

TEST_F(LayerManager, ValidityOfTheList)
{
    CValidityStatusMap statuses;
    m_manager.AddLayer(u"Walls")->SetPageFlags(0x30);
    // Given a map, the manager passes on the code 1 of the layer with flags 0x30; the same call
    // without a map returns 0.
    EXPECT_EQ(m_manager.CheckValidity(0, &statuses), 1);
    EXPECT_EQ(m_manager.CheckValidity(0, nullptr), 0);
    CLayerManager empty;
    // A list without layers has its own code, 3, and needs no map to report it.
    EXPECT_EQ(empty.CheckValidity(0, nullptr), 3);
}

TEST_F(LayerManager, IteratorAndRenderingOptionChanges)
{
    m_manager.AddLayer(u"Walls");
    IEntityIterator* pIterator = m_manager.CreateIterator();
    CEntity* p = nullptr;
    int count = 0;
    while (pIterator->Next(p))
        ++count;
    EXPECT_EQ(count, 2);
    // Past the end, Next keeps returning false and sets the pointer to null, so a stale layer is
    // not left in it; Reset starts again at the default layer.
    EXPECT_FALSE(pIterator->Next(p));
    EXPECT_EQ(p, nullptr);
    pIterator->Reset();
    EXPECT_TRUE(pIterator->Next(p));
    EXPECT_EQ(p, m_manager.GetDefaultLayer());
    // CreateIterator passes ownership to the caller.
    delete pIterator;

    // No expectation follows: the notification has only to pass without harm over layers that have
    // no texture.
    RenderingOptionsChange change{38, nullptr};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
}

TEST_F(LayerManager, TheActiveModelsTableAndPurging)
{
    // Without an active model there is no active table. Once there is one, its table is that of
    // the model's root component.
    EXPECT_EQ(GetActiveLayerManager(), nullptr);
    auto* pModel = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(pModel);
    CLayerManager* pTable = GetActiveLayerManager();
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable, pModel->GetRootComponent()->GetLayerManager());
    EXPECT_EQ(Names(*pTable), std::vector<std::string>{"Layer0"});

    CLayer* pUsed = pTable->AddLayer(u"Used");
    pTable->AddLayer(u"Unused");
    EXPECT_EQ(pUsed->GetModel(), pModel);
    CLayerChangeData data{kLayerAdded, pUsed};
    // The model is found through the layer, so a change without a layer has no model either.
    EXPECT_EQ(data.GetModel(), pModel);
    CLayerChangeData noLayer{kLayerAdded, nullptr};
    EXPECT_EQ(noLayer.GetModel(), nullptr);

    auto* pElement = new CDrawingElement;
    pModel->GetRootComponent()->AddEntity(pElement);
    // A layer counts as used once an element inside the component is on it.
    pElement->SetLayer(pUsed);
    EXPECT_TRUE(CLayerManager::IsLayerUsed(pUsed, pModel->GetRootComponent()));
    // Only Unused goes: Used has an element on it, and the default layer is kept even without one.
    EXPECT_EQ(pTable->PurgeUnusedLayers(pModel), 1);
    EXPECT_EQ(Names(*pTable), (std::vector<std::string>{"Layer0", "Used"}));

    // Deactivated first, so that the active model is not left pointing at a deleted one.
    CKorvantaModel::SetActiveModel(nullptr);
    delete pModel;
}

TEST_F(LayerManager, NameFormsOfTheCurrentLayerBySchema)
{
    struct Case
    {
        UINT schema;
        const char* firstName;
    };
    // Schemas 0 and 1 knew the default layer as "Default"; schema 2 keeps that name as a plain name.
    for (Case c : {Case{0, "Layer0"}, Case{1, "Layer0"}, Case{2, "Default"}})
    {
        // The same bytes are read three times; the manager's schema alone decides how the name
        // "Default" is taken.
        SchemaScope schemas{{RUNTIME_CLASS(CLayer), 0}, {RUNTIME_CLASS(CLayerManager), c.schema}};
        auto* pManager = new CLayerManager;
        Load(ReadFixture("layermanager_schema0.bin"), [&](CArchive& ar) { pManager->Serialize(ar); });
        ASSERT_EQ(pManager->GetCount(), 2) << c.schema;
        EXPECT_EQ(Text(pManager->GetLayer(0)->GetName()), c.firstName) << c.schema;
        EXPECT_EQ(pManager->GetCurrentLayer(), pManager->GetLayer(0)) << c.schema;
        pManager->Erase();
    }
}

TEST_F(LayerManager, SchemaThreeAlwaysStoresTheCurrentLayerReference)
{
    SchemaScope schemas{{RUNTIME_CLASS(CLayer), 0}, {RUNTIME_CLASS(CLayerManager), 3}};
    // Starts with the four-byte layer count, 1.
    Bytes bytes = LittleEndian<LONG>(1);
    // A new class header: 0xFFFF, schema 0, name length 6, name. The archive numbers classes and
    // objects together, so the class takes index 1 and the layer after it index 2, which the last
    // two bytes refer to.
    Append(bytes, Bytes{0xFF, 0xFF, 0, 0, 6, 0, 'C', 'L', 'a', 'y', 'e', 'r'});
    Append(bytes, Bytes{5, 'W', 'a', 'l', 'l', 's', 1, 1, 2, 3, 255, 0, 0});
    Append(bytes, Bytes{2, 0}); // the layer above, by its index
    auto* pManager = new CLayerManager;
    Load(bytes, [&](CArchive& ar) { pManager->Serialize(ar); });
    ASSERT_EQ(pManager->GetCount(), 1);
    EXPECT_EQ(pManager->GetCurrentLayer(), pManager->GetLayer(0));
    EXPECT_FALSE(pManager->GetLayer(0)->IsHidden());

    // An empty schema 3 list still carries its (null) current layer reference.
    Load(Bytes{0, 0, 0, 0, 0, 0}, [&](CArchive& ar) { pManager->Serialize(ar); });
    // The first layer stays, as the default layer does in schema 4, but here the stored null
    // replaces the current layer.
    EXPECT_EQ(pManager->GetCount(), 1);
    EXPECT_EQ(pManager->GetCurrentLayer(), nullptr);
    pManager->Erase();
}

TEST_F(LayerManager, TransparencyChangesDropTheGLTexturesOfLayerMaterials)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CLayer* pWalls = m_manager.AddLayer(u"Walls");
    // A layer without a texture, so the handler also meets a material that has nothing to drop.
    m_manager.AddLayer(u"Plain");
    auto* pDib = new CDib;
    // 4 by 4 pixels of 3 bytes each, 48 in all, to match the 24 bits passed to Create.
    std::vector<unsigned char> pixels(4 * 4 * 3, 120);
    pDib->Create(4, 4, 24, pixels.data(), 1.0);
    auto* pTexture = new CTexture(u"brick.png", pDib, 1.0, 1.0);
    pWalls->GetMaterial()->SetTexture(pTexture);
    pWalls->GetMaterial()->SetType(kMaterialTexture);
    ASSERT_TRUE(pWalls->GetMaterial()->IsTextured());
    pTexture->BindGLTexture(false, true, false, 1.0);
    // Without a real GL texture here, the check for a dropped one would pass for nothing.
    ASSERT_NE(pTexture->GetGLTexture(), 0u);

    // Other changes of the rendering options leave the texture alone; transparency drops it.
    for (DWORD code : {DWORD(16), DWORD(38)})
    {
        // Code 16 has to come before 38: once the texture is dropped, nothing could show that 16
        // leaves it alone. The result is checked right after posting, so the handler must have run
        // before PostNotification returns.
        RenderingOptionsChange change{static_cast<int>(code), nullptr};
        CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
        EXPECT_EQ(pTexture->GetGLTexture() == 0u, code == 38) << code;
    }
}
