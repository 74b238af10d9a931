/*
 * Checks a CLayer on its own: how its name reaches its material, how hidden state and page flags
 * combine, how copies differ from snapshots, how older stored forms are read, and how undo holds
 * an erased layer. Layers made with New or added to m_layers are erased by the fixture after the
 * test body. The storage tests set a file version for writing and a SchemaScope for reading, and
 * the two must match. The undo test follows object lifetimes through EndWatch and events through
 * EntityEvents.
 */
#include "model/entity/layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "model/entity/dbtalker.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"

using namespace kvtest;
using tavrel::utils::CColor;

namespace
{

// A file that cannot be opened yields an empty buffer and no error here, so a wrong name shows up
// later as a failing load.
Bytes ReadFixture(const char* name)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/model/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

// The entities the undo manager's listeners hear created and erased.
class EntityEvents : public CDBListener
{
public:
    void OnEntityCreated(CEntity* pEntity) override { m_created.insert(pEntity); }
    void OnEntityErased(CEntity* pEntity) override { m_erased.insert(pEntity); }

    // Multisets, so that an entity reported twice differs from one reported once when compared.
    std::multiset<CEntity*> m_created;
    std::multiset<CEntity*> m_erased;
};

// Tells which of the watched layers and materials have ended: each strikes itself from the thread's
// list of entities a read made when it is destroyed, and the watch lends that list while it lives.
class EndWatch
{
public:
    // Puts its own list in place of the thread's and remembers the old pointer, which the
    // destructor puts back. Nested watches must therefore end in reverse order of creation.
    EndWatch() : m_pSaved(CModelReadCounts::Current().m_pListKindsMade)
    {
        CModelReadCounts::Current().m_pListKindsMade = &m_alive;
    }
    ~EndWatch() { CModelReadCounts::Current().m_pListKindsMade = m_pSaved; }
    // A copy would restore the saved pointer when it ended, while the first watch still needed its
    // list in place.
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    void Watch(CEntity* pEntity) { m_alive.push_back(pEntity); }
    // Compares addresses without following them, so it may be asked about an object already
    // destroyed. An entity that was not passed to Watch counts as ended too, so Watch has to come
    // first.
    bool HasEnded(const CEntity* pEntity) const
    {
        return std::find(m_alive.begin(), m_alive.end(), pEntity) == m_alive.end();
    }

private:
    std::vector<CEntity*> m_alive;
    std::vector<CEntity*>* m_pSaved;
};

class Layer : public CheckedModelTest
{
protected:
    // A heap layer, erased with its material at the end of the test.
    CLayer* New(const char* name)
    {
        auto* pLayer = new CLayer;
        pLayer->SetName(CString(name));
        m_layers.push_back(pLayer);
        return pLayer;
    }
    // The list keeps raw pointers, so a test must not erase a layer held in it; it would be erased
    // a second time here.
    ~Layer() override
    {
        for (CLayer* pLayer : m_layers)
            pLayer->Erase();
    }

    std::vector<CLayer*> m_layers;
};

} // namespace

TEST_F(Layer, DefaultNamesAndTheNullLayer)
{
    EXPECT_TRUE(CLayer::IsDefault(nullptr));
    EXPECT_EQ(Text(CLayer::GetName(nullptr)), "Layer0");
    CLayer* pDefault = New("Layer0");
    CLayer* pOther = New("layer0");
    EXPECT_TRUE(CLayer::IsDefault(pDefault));
    EXPECT_FALSE(CLayer::IsDefault(pOther)); // names are compared exactly here
    // Asking for the name already in force returns false, while the new name in the child below is
    // accepted. There a layer called Layer0 stops being the default by name, yet
    // CreateDefaultLayer still calls its layer Layer0. std::_Exit flushes no streams, hence the
    // fflush before it, and its exit code carries the outcome back.
    EXPECT_FALSE(CLayer::SetDefaultLayerName(20465, u"Layer0"));

    // A replacement name is process-wide, so it is tried in a child process.
    EXPECT_EXIT(
        {
            CUndoSuspend noUndo;
            bool ok = CLayer::SetDefaultLayerName(20465, u"Calque0");
            CLayer layer;
            layer.SetName(u"Layer0");
            ok = ok && !CLayer::IsDefault(&layer) && Text(CLayer::GetName(nullptr)) == "Calque0";
            CLayerManager manager;
            manager.CreateDefaultLayer();
            ok = ok && Text(manager.GetDefaultLayer()->GetName()) == "Layer0";
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Layer, NamesRenameTheMaterialOnlyWhenTheyChange)
{
    CLayer* pLayer = New("Walls");
    EXPECT_EQ(Text(pLayer->GetMaterial()->GetName()), "Layer_Walls");
    // The log starts after the first naming, so it would hold only what the renames below send.
    NotificationLog changes("EntityChanged");
    pLayer->SetName(u"Walls");
    EXPECT_TRUE(changes.values.empty());
    // A change of case alone counts as a new name and reaches the material, unlike the identical
    // name before it.
    pLayer->SetName(u"walls");
    EXPECT_EQ(Text(pLayer->GetName()), "walls");
    EXPECT_EQ(Text(pLayer->GetMaterial()->GetName()), "Layer_walls");

    // A new layer's material is hidden from the material list from the start.
    CLayer fresh;
    // Without a layer name the material is plain "Layer", with no underscore or suffix.
    EXPECT_EQ(Text(fresh.GetMaterial()->GetName()), "Layer");
    EXPECT_TRUE(fresh.GetMaterial()->GetUsedByImageFlag());
    EXPECT_TRUE(pLayer->GetMaterial()->GetUsedByImageFlag());
}

TEST_F(Layer, ColourAndVisibility)
{
    CLayer* pLayer = New("Roof");
    const CColor before = pLayer->GetMaterial()->GetColor();
    // A default-constructed colour is ignored and the material keeps the one it had.
    pLayer->SetColor(CColor());
    EXPECT_EQ(pLayer->GetMaterial()->GetColor(), before);
    pLayer->SetColor(CColor(1, 2, 3, 255));
    EXPECT_EQ(pLayer->GetMaterial()->GetColor(), CColor(1, 2, 3, 255));

    struct Case
    {
        DWORD flags;
        bool hidden;
        bool plain;
        bool withOverrides;
    };
    // Without overrides, a row is in its default state when hidden agrees with bit 0x01. With
    // overrides, each of the bits 0x10 and 0x20 reverses that answer: 0x20 and visible goes from
    // true to false, 0x21 and visible from false to true, and 0x30 reverses twice and stays true.
    const Case cases[] = {
        {0x00, false, true, true},   {0x00, true, false, false}, {0x01, true, true, true},
        {0x01, false, false, false}, {0x20, false, true, false}, {0x30, false, true, true},
        {0x10, true, false, true},   {0x21, false, false, true},
    };
    for (const Case& c : cases)
    {
        pLayer->SetPageFlags(c.flags);
        pLayer->SetHidden(c.hidden);
        EXPECT_EQ(pLayer->IsInDefaultState(false), c.plain) << c.flags << c.hidden;
        EXPECT_EQ(pLayer->IsInDefaultState(true), c.withOverrides) << c.flags << c.hidden;
    }
    pLayer->SetPageFlags(kLayerHiddenByDefault);
    pLayer->SetHidden(false);
    // The reset takes the hidden state from the page flags, so the layer made visible one line
    // earlier is hidden again.
    pLayer->ResetToDefaultState();
    EXPECT_TRUE(pLayer->IsHidden());
}

TEST_F(Layer, CopiesOwnTheirMaterialAndSnapshotsShareIt)
{
    CLayer* pSource = New("Glass");
    pSource->SetColor(CColor(10, 20, 30, 255));
    pSource->SetHidden(true);
    pSource->SetPageFlags(0x20);

    // The copy constructor gives the new layer a material of its own with the same colour, and an
    // id of its own. It is a full entity, so it joins m_layers to be erased with the others.
    auto* pCopy = new CLayer(*pSource);
    m_layers.push_back(pCopy);
    EXPECT_NE(pCopy->GetMaterial(), pSource->GetMaterial());
    EXPECT_EQ(pCopy->GetMaterial()->GetColor(), CColor(10, 20, 30, 255));
    EXPECT_TRUE(pCopy->IsHidden());
    EXPECT_EQ(pCopy->GetPageFlags(), 0x20u);
    EXPECT_GT(pCopy->GetId(), 0);

    // Clone, unlike the copy constructor, leaves both layers pointing at one material.
    CEntity* pSnapshot = pSource->Clone();
    EXPECT_EQ(static_cast<CLayer*>(pSnapshot)->GetMaterial(), pSource->GetMaterial());
    pSource->SetName(u"Glazing");
    // Created after the rename, so that the swap is the one change it records.
    LayerChangeLog changed;
    // Swap exchanges the contents in place: the source gets "Glass" back but keeps its address,
    // which is the one the change carries.
    pSource->Swap(*pSnapshot);
    EXPECT_EQ(Text(pSource->GetName()), "Glass");
    EXPECT_EQ(changed.values, (LayerChangeLog::Changes{{kLayerSwapped, pSource}}));
    delete pSnapshot; // a snapshot never takes the shared material with it
}

TEST_F(Layer, StoredFormsByFileVersion)
{
    CLayer* pLayer = New("Walls");
    pLayer->SetHidden(true);
    pLayer->SetPageFlags(0x10);
    pLayer->SetColor(CColor(1, 2, 3, 255));

    // The file version governs what Serialize writes, so it is set before each Store; the same
    // layer then gives two different forms.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    const Bytes v7 = Store([&](CArchive& ar) { pLayer->Serialize(ar); });
    CVersionInfo::SetFileVersion(KORVANTA3_0);
    const Bytes v3 = Store([&](CArchive& ar) { pLayer->Serialize(ar); });
    // Version 7 carries the attribute link (a null reference) and the page flags; version 3 neither.
    ASSERT_EQ(v7.size(), v3.size() + 2 + 4 + 2);
    // The page flags are the last thing written, so the final four bytes must be 0x10 in
    // little-endian order.
    EXPECT_EQ(Bytes(v7.end() - 4, v7.end()), LittleEndian<DWORD>(0x10));

    {
        // Calling Serialize directly puts no class header for the layer into the bytes, so the
        // reader has to be told which schemas they follow.
        SchemaScope schemas{
            {RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CLayer), 2}, {RUNTIME_CLASS(CMaterial), 12}};
        CLayer read;
        Load(v7, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(Text(read.GetName()), "Walls");
        EXPECT_TRUE(read.IsHidden());
        EXPECT_EQ(read.GetPageFlags(), 0x10u);
        EXPECT_EQ(read.GetMaterial()->GetColor(), CColor(1, 2, 3, 255));
    }
    {
        SchemaScope schemas{
            {RUNTIME_CLASS(CEntity), 2}, {RUNTIME_CLASS(CLayer), 1}, {RUNTIME_CLASS(CMaterial), 12}};
        CLayer read;
        // Flags set beforehand must not survive: a form without page flags resets them to 0 and
        // does not leave 0x20 standing.
        read.SetPageFlags(0x20);
        Load(v3, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(Text(read.GetName()), "Walls");
        EXPECT_EQ(read.GetPageFlags(), 0u);
    }
}

TEST_F(Layer, OldestFormTakesTheStoredColour)
{
    SchemaScope schemas{{RUNTIME_CLASS(CLayer), 0}};
    // Starts under another name, so that "Walls" can only come from the stored bytes.
    CLayer* pLayer = New("x");
    Load(ReadFixture("layer_schema0.bin"), [&](CArchive& ar) { pLayer->Serialize(ar); });
    EXPECT_EQ(Text(pLayer->GetName()), "Walls");
    EXPECT_TRUE(pLayer->IsHidden());
    EXPECT_EQ(pLayer->GetMaterial()->GetColor(), CColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(pLayer->GetPageFlags(), 0u);

    Bytes cut = ReadFixture("layer_schema0.bin");
    // Three bytes short, the stored layer ends inside its data and the load has to fail rather
    // than accept a partial layer.
    cut.resize(cut.size() - 3);
    EXPECT_TRUE(LoadFails(cut, [&](CArchive& ar) { pLayer->Serialize(ar); }));
}

TEST_F(Layer, ValidityChecks)
{
    CLayer* pLayer = New("Walls");
    CValidityStatusMap statuses;
    EXPECT_EQ(pLayer->CheckValidity(0, &statuses), 0);

    pLayer->SetPageFlags(0x30);
    // With a first argument of 0 the check reports code 1 for the flags 0x30 and leaves them
    // alone. With 1 it clears them to 0 and returns 0, so the next check finds nothing.
    EXPECT_EQ(pLayer->CheckValidity(0, nullptr), 1);
    EXPECT_EQ(pLayer->GetPageFlags(), 0x30u);
    EXPECT_EQ(pLayer->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(pLayer->GetPageFlags(), 0u);
    EXPECT_EQ(pLayer->CheckValidity(2, nullptr), 0);

    CLayer* pUnnamed = New("");
    EXPECT_EQ(pUnnamed->CheckValidity(0, &statuses), 2);
    EXPECT_EQ(statuses[pUnnamed], 2);
    // Asking again with the status already in the map gives the same answer, 2.
    EXPECT_EQ(pUnnamed->CheckValidity(0, &statuses), 2);
    EXPECT_EQ(pUnnamed->CheckValidity(2, nullptr), 0);
}

TEST_F(Layer, UndoKeepsALayerAndItsMaterialApart)
{
    auto* pModel = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(pModel);
    CUndoManager* pUndo = pModel->GetUndoManager();
    EntityEvents events;
    pUndo->AddListener(&events);
    // Declared outside the block below because it must still be watching when the model is deleted
    // at the end.
    EndWatch ends;
    CLayer* pKept = nullptr;
    CMaterial* pKeptMaterial = nullptr;
    {
        // Lives until the closing brace of this block, so its effect ends before the listener is
        // removed and the model deleted.
        CUndoSuspend recording(false);
        g_bUndoRecording = true;

        // Created and then erased inside one operation: the operation deletes both at once, once each.
        CUndoOperation* pOperation = pUndo->StartOperation(1);
        auto* pLayer = new CLayer;
        // Taken while the layer exists; after Erase the layer can no longer be asked for its
        // material.
        CMaterial* pMaterial = pLayer->GetMaterial();
        ends.Watch(pLayer);
        ends.Watch(pMaterial);
        pLayer->SetName(u"Temp");
        pLayer->Erase();
        EXPECT_TRUE(ends.HasEnded(pLayer));
        EXPECT_TRUE(ends.HasEnded(pMaterial));
        EXPECT_TRUE(pOperation->IsDeleted(pLayer));
        EXPECT_TRUE(pOperation->IsDeleted(pMaterial));
        // Both pointers dangle by now. The multisets compare them as addresses, and equality means
        // exactly one event for each.
        const std::multiset<CEntity*> both = {pLayer, pMaterial};
        EXPECT_EQ(events.m_created, both);
        EXPECT_EQ(events.m_erased, both);
        pUndo->CommitOperation(0);

        // Made before recording and erased in an operation of its own: the operation holds both, their
        // ids negated, until the history goes.
        g_bUndoRecording = false;
        pKept = new CLayer;
        g_bUndoRecording = true;
        pKeptMaterial = pKept->GetMaterial();
        ends.Watch(pKept);
        ends.Watch(pKeptMaterial);
        // The ids are read before erasing, because Erase turns them negative: an id of 7 would
        // become -7.
        const int layerId = pKept->GetId();
        const int materialId = pKeptMaterial->GetId();
        // Drops the events so far, so that the comparison below sees just those of this second
        // operation.
        events.m_created.clear();
        events.m_erased.clear();
        pUndo->StartOperation(1);
        pKept->Erase();
        pUndo->CommitOperation(0);
        g_bUndoRecording = false;
        EXPECT_FALSE(ends.HasEnded(pKept));
        EXPECT_FALSE(ends.HasEnded(pKeptMaterial));
        EXPECT_EQ(pKept->GetId(), -layerId);
        EXPECT_EQ(pKeptMaterial->GetId(), -materialId);
        // Two operations were committed but the stack holds one. The assertion also stops the test
        // before GetUndoOperation is used on an empty stack.
        ASSERT_EQ(pUndo->GetUndoStackSize(), 1);
        EXPECT_FALSE(pUndo->GetUndoOperation()->IsDeleted(pKept));
        EXPECT_EQ(events.m_erased, (std::multiset<CEntity*>{pKept, pKeptMaterial}));
    }
    // The undo manager was obtained from the model, so the listener has to be taken off before the
    // model goes.
    pUndo->RemoveListener(&events);
    CKorvantaModel::SetActiveModel(nullptr);
    // Deleting the model ends the history, and with it the layer and material that the operation
    // was holding.
    delete pModel;
    EXPECT_TRUE(ends.HasEnded(pKept));
    EXPECT_TRUE(ends.HasEnded(pKeptMaterial));
}
