#include "model/entity/drawingelement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/cexception.h"

#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/components/componentinstance.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "viewapi/imodelview.h"

using tavrel::utils::CColor;

namespace
{

constexpr CColor kBlack(0, 0, 0, 255);
constexpr CColor kYellow(255, 255, 0, 255);
constexpr CColor kRed(255, 0, 0, 255);

// A recording view drawing with rendering options of its own.
class OptionsView : public kvtest::RecordingView
{
public:
    OptionsView() : m_pOptions(MadeWithoutUndo()), options(*m_pOptions)
    {
        answers.pRenderingOptions = &options;
    }

    // What enclosing instances pushed: one layer and one material, nothing for null.
    void SetPushed(CLayer* pLayer, CMaterial* pMaterial)
    {
        state.layers.clear();
        state.materials.clear();
        if (pLayer != nullptr)
            PushLayer(pLayer);
        if (pMaterial != nullptr)
            PushMaterial(pMaterial);
    }

private:
    // The view's own display settings are no part of a model: made with no undo recording.
    static std::unique_ptr<CRenderingOptions> MadeWithoutUndo()
    {
        CUndoSuspend suspend(true);
        return std::make_unique<CRenderingOptions>();
    }
    std::unique_ptr<CRenderingOptions> m_pOptions;

public:
    CRenderingOptions& options;
};

CMaterial* NewMaterial(CColor color)
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetColor(color);
    return pMaterial;
}

class DrawingElementTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_pLayers = m_pModel->GetRootComponent()->GetLayerManager();
        // Elements are tested inside the model's root component, so that they find the model.
        CUndoSuspend suspend(true);
        m_pElement = new CDrawingElement;
        m_pModel->GetRootComponent()->AddElement(m_pElement);
    }
    void TearDown() override
    {
        {
            CUndoSuspend suspend(true);
            for (CMaterial* p : m_materials)
                p->Erase();
        }
        ModelTest::TearDown();
    }
    CMaterial* Material(CColor color)
    {
        CUndoSuspend suspend(true);
        m_materials.push_back(NewMaterial(color));
        return m_materials.back();
    }

    CLayerManager* m_pLayers = nullptr;
    CDrawingElement* m_pElement = nullptr;
    std::vector<CMaterial*> m_materials;
};

TEST_F(DrawingElementTest, NewElementDefaultsAndTheDefaultLayer)
{
    EXPECT_EQ(m_pElement->GetFlags(), kDECastsShadows | kDEReceivesShadows);
    EXPECT_TRUE(m_pElement->IsDrawingElement());
    EXPECT_EQ(m_pElement->GetEntityType(), KVR_DrawingElement);
    EXPECT_TRUE(m_pElement->IsOnDefaultLayer());
    EXPECT_EQ(m_pElement->GetLayer(), m_pLayers->GetDefaultLayer());
    EXPECT_EQ(m_pElement->GetMaterial(), nullptr);

    // A new element takes the current layer unless that is the default layer.
    CUndoSuspend suspend(true);
    CLayer* pWalls = m_pLayers->AddLayer(u"Walls");
    ASSERT_NE(pWalls, nullptr);
    m_pLayers->SetCurrentLayer(pWalls);
    CDrawingElement* pOnWalls = new CDrawingElement;
    EXPECT_EQ(pOnWalls->GetLayer(), pWalls);
    EXPECT_FALSE(pOnWalls->IsOnDefaultLayer());
    pOnWalls->Erase();
}

TEST_F(DrawingElementTest, SettersRecordOnlyRealChanges)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    struct Case
    {
        const char* name;
        void (*set)(CDrawingElement*, bool);
        bool unchanged;
        DWORD bit;
    };
    const Case cases[] = {
        {"hidden", [](CDrawingElement* p, bool b) { p->SetHidden(b); }, false, kDEHidden},
        {"casts", [](CDrawingElement* p, bool b) { p->SetCastsShadows(b); }, true, kDECastsShadows},
        {"receives", [](CDrawingElement* p, bool b) { p->SetReceivesShadows(b); }, true, kDEReceivesShadows},
        {"soft", [](CDrawingElement* p, bool b) { p->SetSoft(b); }, false, kDESoft},
        {"smooth", [](CDrawingElement* p, bool b) { p->SetSmooth(b); }, false, kDESmooth},
        {"locked", [](CDrawingElement* p, bool b) { p->SetLocked(b); }, false, kDELocked},
    };
    for (const Case& c : cases)
    {
        CUndoOperation* pOperation = pUndo->StartOperation(1);
        c.set(m_pElement, c.unchanged);
        EXPECT_FALSE(pOperation->HasRecord(m_pElement)) << c.name;
        c.set(m_pElement, !c.unchanged);
        EXPECT_TRUE(pOperation->HasRecord(m_pElement)) << c.name;
        EXPECT_EQ((m_pElement->GetFlags() & c.bit) != 0, !c.unchanged) << c.name;
        pUndo->CommitOperation(0, true);
        pUndo->Undo();
        EXPECT_EQ((m_pElement->GetFlags() & c.bit) != 0, c.unchanged) << c.name;
        pUndo->Redo();
        EXPECT_EQ((m_pElement->GetFlags() & c.bit) != 0, !c.unchanged) << c.name;
    }

    // Marking and selecting are working bits: never recorded, never restored by undo.
    CUndoOperation* pOperation = pUndo->StartOperation(1);
    m_pElement->SetMarked(true);
    m_pElement->SetSelectedFlag(true);
    EXPECT_TRUE(pOperation->IsEmpty());
    pUndo->CommitOperation(0, true);
}

TEST_F(DrawingElementTest, LayerAndMaterialSetters)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CUndoOperation* pOperation = pUndo->StartOperation(1);
    m_pElement->SetLayer(m_pLayers->GetDefaultLayer());
    EXPECT_TRUE(m_pElement->IsOnDefaultLayer());
    EXPECT_FALSE(pOperation->HasRecord(m_pElement));
    pUndo->CommitOperation(0, true);

    CLayer* pWalls = nullptr;
    {
        CUndoSuspend suspend(true);
        pWalls = m_pLayers->AddLayer(u"Walls");
    }
    CMaterial* pBrick = Material(CColor(200, 100, 50, 255));
    pUndo->StartOperation(2);
    m_pElement->SetLayer(pWalls);
    m_pElement->SetMaterial(pBrick);
    EXPECT_EQ(pBrick->GetReferenceCount(), 1);
    m_pElement->SetMaterial(pBrick);
    EXPECT_EQ(pBrick->GetReferenceCount(), 1);
    pUndo->CommitOperation(0, true);
    EXPECT_EQ(m_pElement->GetLayer(), pWalls);

    pUndo->Undo();
    EXPECT_TRUE(m_pElement->IsOnDefaultLayer());
    EXPECT_EQ(m_pElement->GetMaterial(), nullptr);
    EXPECT_EQ(pBrick->GetReferenceCount(), 0);
    pUndo->Redo();
    EXPECT_EQ(m_pElement->GetMaterial(), pBrick);
    EXPECT_EQ(pBrick->GetReferenceCount(), 1);

    // Erasing the element gives its material reference back.
    CUndoSuspend suspend(true);
    EXPECT_FALSE(m_pElement->EraseFrom(nullptr));
    EXPECT_TRUE(m_pElement->EraseFrom(m_pModel->GetRootComponent()));
    EXPECT_EQ(pBrick->GetReferenceCount(), 0);
    EXPECT_EQ(m_pModel->GetRootComponent()->GetElementCount(), 0);
}

TEST_F(DrawingElementTest, CopyPropertiesLeavesTheLockAlone)
{
    CUndoSuspend suspend(true);
    CLayer* pWalls = m_pLayers->AddLayer(u"Walls");
    CMaterial* pBrick = Material(CColor(200, 100, 50, 255));
    CDrawingElement* pSource = new CDrawingElement;
    pSource->SetHidden(true);
    pSource->SetCastsShadows(false);
    pSource->SetSoft(true);
    pSource->SetSmooth(true);
    pSource->SetLocked(true);
    pSource->SetMarked(true);
    pSource->SetLayer(pWalls);
    pSource->SetMaterial(pBrick);
    m_pElement->CopyPropertiesFrom(pSource);
    EXPECT_EQ(m_pElement->GetFlags(), kDEHidden | kDEReceivesShadows | kDESoft | kDESmooth | kDEMarked);
    EXPECT_EQ(m_pElement->GetLayer(), pWalls);
    EXPECT_EQ(m_pElement->GetMaterial(), pBrick);
    EXPECT_EQ(pBrick->GetReferenceCount(), 2);
    pSource->Erase();
    m_pElement->SetMaterial(nullptr);
}

TEST_F(DrawingElementTest, StoredRecordByFileVersion)
{
    CUndoSuspend suspend(true);
    m_pElement->SetHidden(true);
    m_pElement->SetLocked(true);
    // CEntity part, material, hidden, casts, receives, soft, smooth, [locked], layer.
    struct Case
    {
        int version;
        Bytes bytes;
    };
    const Case cases[] = {
        {KORVANTA3_0, {0x00, 0x00, 1, 1, 1, 0, 0, 0x00, 0x00}},
        {KORVANTA4_0, {0x00, 0x00, 0x00, 0x00, 1, 1, 1, 0, 0, 0x00, 0x00}},
        {KORVANTA5_0, {0x00, 0x00, 0x00, 0x00, 1, 1, 1, 0, 0, 1, 0x00, 0x00}},
        {KORVANTA6_0, {0x00, 0x00, 0x00, 0x00, 1, 1, 1, 0, 0, 1, 0x00, 0x00}},
        {KORVANTA7_0, {0x00, 0x00, 0x00, 0x00, 1, 1, 1, 0, 0, 1, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        CVersionInfo::SetFileVersion(c.version);
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { m_pElement->Serialize(ar); }), c.bytes) << c.version;
    }
}

TEST_F(DrawingElementTest, RoundTripKeepsFlagsMaterialAndLayer)
{
    CUndoSuspend suspend(true);
    CLayer* pWalls = m_pLayers->AddLayer(u"Walls");
    CMaterial* pBrick = Material(CColor(200, 100, 50, 255));
    m_pElement->SetLayer(pWalls);
    m_pElement->SetMaterial(pBrick);
    m_pElement->SetSoft(true);
    m_pElement->SetLocked(true);
    m_pElement->SetReceivesShadows(false);
    m_pElement->SetMarked(true);
    for (int version : {KORVANTA4_0, KORVANTA7_0})
    {
        CVersionInfo::SetFileVersion(version);
        Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(m_pElement); });
        // Read back by the schemas that this file version's map gives.
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(version)));
        CDrawingElement* pRead = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
        ASSERT_NE(pRead, nullptr);
        DWORD expected =
            kDECastsShadows | kDESoft | (version >= KORVANTA5_0 ? static_cast<DWORD>(kDELocked) : 0u);
        EXPECT_EQ(pRead->GetFlags(), expected) << version;
        ASSERT_NE(pRead->GetMaterial(), nullptr);
        EXPECT_EQ(pRead->GetMaterial()->GetColor(), CColor(200, 100, 50, 255));
        ASSERT_NE(pRead->GetLayer(), nullptr);
        EXPECT_EQ(pRead->GetLayer()->GetName(pRead->GetLayer()), CString(u"Walls"));
        CMaterial* pReadMaterial = pRead->GetMaterial();
        CLayer* pReadLayer = pRead->GetLayer();
        pRead->Erase();
        pReadMaterial->Erase();
        pReadLayer->Erase();
        CVersionMap::SetCurrentMap(nullptr);
    }
    m_pElement->SetMaterial(nullptr);
}

TEST_F(DrawingElementTest, ReadsTheFixturesOfEverySchema)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        UINT schema;
        DWORD flags;
        bool material;
    };
    const DWORD shadows = kDECastsShadows | kDEReceivesShadows;
    const Case cases[] = {
        {0, shadows, false},
        {1, shadows | kDEHidden, false},
        {2, shadows | kDEHidden, false},
        {3, shadows, false},
        {4, shadows | kDEHidden, false},
        {5, shadows, true},
        {6, kDEReceivesShadows, false},
        {7, kDECastsShadows | kDESoft | kDESmooth, false},
        {8, shadows | kDESoft, false},
        {9, kDEHidden | kDESmooth | kDELocked, false},
    };
    for (const Case& c : cases)
    {
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 2);
        pMap->SetClassVersion(RUNTIME_CLASS(CDrawingElement), c.schema);
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
        CVersionMap::SetCurrentMap(pMap);
        std::string name = "drawingelement_schema" + std::to_string(c.schema) + ".bin";
        Bytes bytes = ReadFixture(name.c_str());
        ASSERT_FALSE(bytes.empty()) << name;
        CDrawingElement* pRead = nullptr;
        CObject* pDropped = nullptr;
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      ar >> pRead;
                      if (c.schema == 2)
                          ar >> pDropped; // the material the old form carried
                      EXPECT_EQ(ar.GetBytesLeft(), 0u) << name;
                  });
        ASSERT_NE(pRead, nullptr) << name;
        EXPECT_EQ(pRead->GetFlags(), c.flags) << name;
        // A stored plain colour becomes the colour material of the model's material list, which
        // keeps it; a stored material is the reader's.
        CMaterial* pColour = pRead->GetMaterial();
        if (pColour != nullptr && GetActiveMaterialManager()->HasMaterial(pColour))
        {
            EXPECT_TRUE(pColour->IsColorOnly()) << name;
            EXPECT_FALSE(c.material) << name;
            pRead->Erase();
        }
        else if (CMaterial* pMaterial = pRead->GetMaterial())
        {
            EXPECT_TRUE(c.material) << name;
            EXPECT_EQ(pMaterial->GetReferenceCount(), 1);
            EXPECT_EQ(pMaterial->GetName(), CString(u"Brick"));
            pRead->Erase();
            pMaterial->Erase();
        }
        else
        {
            EXPECT_FALSE(c.material) << name;
            pRead->Erase();
        }
        if (pDropped != nullptr)
        {
            auto* pMaterial = dynamic_cast<CMaterial*>(pDropped);
            ASSERT_NE(pMaterial, nullptr);
            EXPECT_EQ(pMaterial->GetReferenceCount(), 0);
            pMaterial->Erase();
        }
    }
    EXPECT_TRUE(GetMessageLog().IsEmpty());
}

TEST_F(DrawingElementTest, TruncatedRecordLeavesNothingBehind)
{
    // Read while an operation records: the objects the failed read creates, and the reference the
    // element took on its material, vanish from the operation with them.
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 2);
    pMap->SetClassVersion(RUNTIME_CLASS(CDrawingElement), 5);
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
    CVersionMap::SetCurrentMap(pMap);
    std::ifstream in(std::filesystem::path(KV_TEST_DATA) / "invalid" / "drawingelement_truncated.bin",
                     std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CUndoOperation* pOperation = pUndo->StartOperation(1);
    int cause = -1;
    try
    {
        LoadBytes(bytes,
                  [](CArchive& ar)
                  {
                      CDrawingElement* pRead = nullptr;
                      ar >> pRead;
                  });
    }
    catch (CArchiveException* e)
    {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_TRUE(pOperation->IsEmpty());
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pUndo->GetUndoStackSize(), 0);
}

TEST_F(DrawingElementTest, VisibilityTable)
{
    CLayer* pHiddenLayer = nullptr;
    CLayer* pShownLayer = nullptr;
    {
        CUndoSuspend suspend(true);
        pHiddenLayer = m_pLayers->AddLayer(u"Hidden");
        pHiddenLayer->SetHidden(true);
        pShownLayer = m_pLayers->AddLayer(u"Shown");
    }
    OptionsView view;
    struct Case
    {
        const char* name;
        bool hidden;
        bool drawHidden;
        CLayer* pOwnLayer;
        CLayer* pViewLayer;
        bool selected;
        bool editHides;
        bool expectHidden;
        bool expectVisible;
    };
    const Case cases[] = {
        {"plain", false, false, nullptr, nullptr, false, false, false, true},
        {"hidden", true, false, nullptr, nullptr, false, false, true, false},
        {"hidden, hidden geometry shown", true, true, nullptr, nullptr, false, false, false, true},
        {"hidden, shown, on a hidden layer", true, true, pHiddenLayer, nullptr, false, false, true, false},
        {"on a hidden layer", false, false, pHiddenLayer, nullptr, false, false, true, false},
        {"own shown layer beats the pushed hidden one", false, false, pShownLayer, pHiddenLayer, false, false,
         false, true},
        {"default layer inside an instance on a hidden layer", false, false, nullptr, pHiddenLayer, false,
         false, true, false},
        {"selected and hidden", true, false, pHiddenLayer, nullptr, true, false, true, true},
        {"selected but hidden by the edit context", false, false, nullptr, nullptr, true, true, false, false},
    };
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        m_pElement->SetHidden(c.hidden);
        m_pElement->SetLayer(c.pOwnLayer);
        m_pElement->SetSelectedFlag(c.selected);
        view.options.SetDrawHidden(c.drawHidden);
        view.SetPushed(c.pViewLayer, nullptr);
        view.answers.bHiddenByComponentContext = c.editHides;
        EXPECT_EQ(m_pElement->IsHidden(&view), c.expectHidden) << c.name;
        EXPECT_EQ(m_pElement->IsVisible(&view), c.expectVisible) << c.name;
    }
    // Without a view a hidden element is hidden.
    m_pElement->SetSelectedFlag(false);
    m_pElement->SetLayer(nullptr);
    m_pElement->SetHidden(true);
    EXPECT_TRUE(m_pElement->IsHidden(nullptr));
    EXPECT_FALSE(m_pElement->IsVisible(nullptr));
    // The default layer hidden hides elements on it.
    m_pElement->SetHidden(false);
    m_pLayers->GetDefaultLayer()->SetHidden(true);
    EXPECT_TRUE(m_pElement->IsOnHiddenLayer(nullptr));
    m_pLayers->GetDefaultLayer()->SetHidden(false);
}

TEST_F(DrawingElementTest, ColourTable)
{
    CMaterial* pOwn = Material(CColor(10, 20, 30, 255));
    CMaterial* pPushed = Material(CColor(40, 50, 60, 255));
    CLayer* pWalls = nullptr;
    CLayer* pRoof = nullptr;
    {
        CUndoSuspend suspend(true);
        pWalls = m_pLayers->AddLayer(u"Walls");
        pRoof = m_pLayers->AddLayer(u"Roof");
    }
    ASSERT_NE(pWalls->GetMaterial(), nullptr);
    const CColor wallsColor = pWalls->GetMaterial()->GetColor();
    const CColor roofColor = pRoof->GetMaterial()->GetColor();
    const CColor defaultLayerColor = m_pLayers->GetDefaultLayer()->GetMaterial()->GetColor();
    WriteProfileInt(u"Preferences", u"UseNewComponentHighlight", 1);

    OptionsView view;
    struct Case
    {
        const char* name;
        bool byLayer;
        CMaterial* pMaterial;
        CLayer* pOwnLayer;
        CMaterial* pViewMaterial;
        CLayer* pViewLayer;
        bool selected;
        bool locked;
        CColor expected;
    };
    const Case cases[] = {
        {"nothing set: foreground", false, nullptr, nullptr, nullptr, nullptr, false, false, kBlack},
        {"own material", false, pOwn, nullptr, pPushed, nullptr, false, false, CColor(10, 20, 30, 255)},
        {"material of the enclosing instance", false, nullptr, nullptr, pPushed, nullptr, false, false,
         CColor(40, 50, 60, 255)},
        {"by layer: own layer", true, pOwn, pWalls, pPushed, pRoof, false, false, wallsColor},
        {"by layer: default layer takes the pushed layer", true, pOwn, nullptr, nullptr, pRoof, false, false,
         roofColor},
        {"by layer: default layer alone", true, nullptr, nullptr, nullptr, nullptr, false, false,
         defaultLayerColor},
        {"selected", false, pOwn, nullptr, nullptr, nullptr, true, false, kYellow},
        {"selected and locked", false, pOwn, nullptr, nullptr, nullptr, true, true, kRed},
    };
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        view.options.SetDisplayColorByLayer(c.byLayer);
        m_pElement->SetMaterial(c.pMaterial);
        m_pElement->SetLayer(c.pOwnLayer);
        m_pElement->SetSelectedFlag(c.selected);
        m_pElement->SetLocked(c.locked);
        view.SetPushed(c.pViewLayer, c.pViewMaterial);
        EXPECT_EQ(m_pElement->GetDrawColor(&view).GetRGBA(), c.expected.GetRGBA()) << c.name;
        m_pElement->ApplyDrawColor(&view);
        EXPECT_EQ(view.GetColor().GetRGBA(), c.expected.GetRGBA()) << c.name;
    }
    // The options' own foreground colour when set; the plain colour of a colour material for output.
    m_pElement->SetSelectedFlag(false);
    m_pElement->SetMaterial(nullptr);
    view.options.SetDisplayColorByLayer(false);
    view.SetPushed(nullptr, nullptr);
    view.options.SetForegroundColor(CColor(1, 2, 3, 255));
    EXPECT_EQ(m_pElement->GetDrawColor(&view), CColor(1, 2, 3, 255));
    EXPECT_EQ(m_pElement->GetColor(nullptr).GetRGBA(), 0u);
    CColor contextDefault(9, 9, 9, 255);
    EXPECT_EQ(m_pElement->GetColor(&contextDefault), contextDefault);
    m_pElement->SetMaterial(pOwn);
    EXPECT_EQ(m_pElement->GetColor(&contextDefault), CColor(10, 20, 30, 255));
    EXPECT_EQ(m_pElement->GetMaterialColor(), CColor(10, 20, 30, 255));
    m_pElement->SetMaterial(nullptr);
}

TEST_F(DrawingElementTest, ContextOfTheEnclosingInstances)
{
    CMaterial* pOwn = Material(CColor(10, 20, 30, 255));
    CUndoSuspend suspend(true);
    m_pElement->SetMaterial(pOwn);
    auto* pOuter = new CComponentInstance;
    auto* pInner = new CComponentInstance;
    OptionsView view;
    view.PushInstance(pOuter);
    view.PushInstance(pInner);
    struct Case
    {
        const char* name;
        DWORD outer;
        DWORD inner;
        int newHighlight;
        bool hidden, locked, flagged;
        CColor expected;
    };
    const Case cases[] = {
        {"plain instances", 0, 0, 1, false, false, false, CColor(10, 20, 30, 255)},
        {"inside a selected instance", kDESelected, 0, 1, false, false, true, kYellow},
        {"inside a selected, locked instance", kDESelected | kDELocked, 0, 1, false, true, true, kRed},
        {"selected outside, locked inside", kDESelected, kDELocked, 1, false, true, true, kRed},
        {"old highlight ignores the selected context", kDESelected, 0, 0, false, false, true,
         CColor(10, 20, 30, 255)},
        {"inside a hidden instance", 0, kDEHidden, 1, true, false, false, CColor(10, 20, 30, 255)},
    };
    for (const Case& c : cases)
    {
        for (auto [pInstance, flags] : {std::pair{pOuter, c.outer}, std::pair{pInner, c.inner}})
        {
            pInstance->SetSelectedFlag((flags & kDESelected) != 0);
            pInstance->SetLocked((flags & kDELocked) != 0);
            pInstance->SetHidden((flags & kDEHidden) != 0);
        }
        CRenderingOptions::SetUseNewComponentHighlight(c.newHighlight);
        EXPECT_EQ(m_pElement->IsInHiddenContext(&view), c.hidden) << c.name;
        EXPECT_EQ(m_pElement->IsInLockedContext(&view), c.locked) << c.name;
        EXPECT_EQ(m_pElement->IsInFlaggedContext(&view), c.flagged) << c.name;
        EXPECT_EQ(m_pElement->GetDrawColor(&view).GetRGBA(), c.expected.GetRGBA()) << c.name;
    }
    CRenderingOptions::SetUseNewComponentHighlight(1);
    m_pElement->SetMaterial(nullptr);
    pOuter->Erase();
    pInner->Erase();
}

TEST_F(DrawingElementTest, ValidityOfTheLayerReference)
{
    CLayer* pStray = nullptr;
    {
        CUndoSuspend suspend(true);
        pStray = new CLayer;
        m_pElement->SetLayer(pStray);
    }
    // Without a status map the membership test does not run.
    EXPECT_EQ(m_pElement->CheckValidity(0, nullptr), 0);
    EXPECT_TRUE(GetMessageLog().IsEmpty());

    CValidityStatusMap statuses;
    CString expected = MessageText(21900u, static_cast<LPCTSTR>(GetEntityDescription(m_pElement)));
    EXPECT_EQ(m_pElement->CheckValidity(0, &statuses), 1);
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_EQ(m_pElement->GetLayer(), pStray);
    ClearMessageLog();
    EXPECT_EQ(m_pElement->CheckValidity(0, &statuses), 1); // stored: no new message
    EXPECT_TRUE(GetMessageLog().IsEmpty());

    statuses.clear();
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    expected =
        MessageText(21900u, static_cast<LPCTSTR>(GetEntityDescription(m_pElement))) + MessageText(21729u);
    EXPECT_EQ(m_pElement->CheckValidity(1, &statuses), 0);
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_TRUE(m_pElement->IsOnDefaultLayer());
    pUndo->CommitOperation(0, true);

    // Suspended checks answer 0; a null element is corrupt.
    CKorvantaModel::s_bSuspendValidityChecks = true;
    EXPECT_EQ(CheckDrawingElementValidity(nullptr, 0, nullptr), 0);
    CKorvantaModel::s_bSuspendValidityChecks = false;
    ClearMessageLog();
    expected = MessageText(21700u, u"CDrawingElement");
    EXPECT_EQ(CheckDrawingElementValidity(nullptr, 0, nullptr), 3);
    EXPECT_EQ(GetMessageLog(), expected);

    CUndoSuspend suspend(true);
    pStray->Erase();
}

TEST_F(DrawingElementTest, ValidityOfTheMaterialReference)
{
    CMaterial* pStray = Material(CColor(1, 2, 3, 255)); // not in the model's material list
    {
        CUndoSuspend suspend(true);
        m_pElement->SetMaterial(pStray);
    }
    EXPECT_EQ(m_pElement->CheckValidity(0, nullptr), 0);
    CValidityStatusMap statuses;
    CString expected = MessageText(20838u, static_cast<LPCTSTR>(GetEntityDescription(m_pElement)));
    EXPECT_EQ(m_pElement->CheckValidity(0, &statuses), 1);
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_EQ(m_pElement->GetMaterial(), pStray);

    statuses.clear();
    ClearMessageLog();
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    expected =
        MessageText(20838u, static_cast<LPCTSTR>(GetEntityDescription(m_pElement))) + MessageText(21729u);
    EXPECT_EQ(m_pElement->CheckValidity(1, &statuses), 0);
    EXPECT_EQ(GetMessageLog(), expected);
    EXPECT_EQ(m_pElement->GetMaterial(), nullptr);
    EXPECT_EQ(pStray->GetReferenceCount(), 0);
    pUndo->CommitOperation(0, true);

    // A colour material of the model's list is valid.
    CUndoSuspend suspend(true);
    m_pElement->SetColor(CColor(9, 8, 7, 255), false);
    ClearMessageLog();
    statuses.clear();
    EXPECT_EQ(m_pElement->CheckValidity(0, &statuses), 0);
    EXPECT_TRUE(GetMessageLog().IsEmpty());
}

TEST_F(DrawingElementTest, PlainColoursShareTheColourMaterialsOfTheModel)
{
    CMaterialManager* pManager = m_pModel->GetRootComponent()->GetMaterialManager();
    ASSERT_NE(pManager, nullptr);
    const CColor teal(0, 128, 128, 255);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    m_pElement->SetColor(teal, true);
    pUndo->CommitOperation(0, true);
    CMaterial* pTeal = m_pElement->GetMaterial();
    ASSERT_NE(pTeal, nullptr);
    EXPECT_TRUE(pTeal->IsColorOnly());
    EXPECT_EQ(pTeal->GetColor(), teal);
    EXPECT_TRUE(pManager->HasMaterial(pTeal));
    EXPECT_EQ(pTeal->GetReferenceCount(), 1);

    CUndoSuspend suspend(true);
    auto* pOther = new CDrawingElement;
    m_pModel->GetRootComponent()->AddElement(pOther);
    pOther->SetColor(teal, false);
    EXPECT_EQ(pOther->GetMaterial(), pTeal);
    EXPECT_EQ(pTeal->GetReferenceCount(), 2);
    // The same colour again, or no colour at all, changes nothing.
    pOther->SetColor(teal, false);
    pOther->SetColor(CColor(), false);
    EXPECT_EQ(pTeal->GetReferenceCount(), 2);
    pOther->SetColor(CColor(255, 0, 0, 255), false);
    EXPECT_EQ(pTeal->GetReferenceCount(), 1);
    EXPECT_NE(pOther->GetMaterial(), pTeal);
}

} // namespace
