#include "app/colors/colorsinmodellist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/common/korvantacolor.h"
#include "app/common/materialutils.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/CString.h"
#include "foundation/diagnostics.h"
#include "foundation/materialnotification.h"
#include "foundation/strres.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "tests/support/document_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

const char kModelChanged[] = "ModelChangedNotification";

std::string DefaultName()
{
    return LoadNSString(20498).utf8();
}

CMaterial* AddMaterial(CMaterialManager* pManager, const char16_t* name, CColor color, bool bImage = false)
{
    CUndoSuspend suspend;
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    pMaterial->SetColor(color);
    pManager->AddMaterial(pMaterial);
    if (bImage)
        pMaterial->SetUsedByImage(true);
    return pMaterial;
}

// Catches the log lines while it lives.
// The log's lines, the diagnostics log's among them.
class LogLines
{
public:
    LogLines() : m_bDiagnosticsWere(SetDiagnosticsEnabled(true))
    {
        platform::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogLines()
    {
        platform::setLogSink({});
        SetDiagnosticsEnabled(m_bDiagnosticsWere);
    }
    std::vector<std::string> lines;

private:
    bool m_bDiagnosticsWere;
};

std::vector<std::string> Sorted(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The notifications of one name that the manager posts, in order.
class PostRecorder
{
public:
    explicit PostRecorder(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this,
                [this](const platform::Notification& n) {
                    posts.push_back({n.name, n.object});
                },
                name);
    }
    ~PostRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::pair<std::string, const void*>> posts;
};

class ColorsInModelListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::RunLoop::main().reset();
        g_bUndoRecording = true;
        m_pModel = new CKorvantaModel;
        m_pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
        m_pMaterials = m_pModel->GetRootComponent()->GetMaterialManager();
        m_pUndo = m_pModel->GetUndoManager();
        m_pManager = std::make_unique<ColorListManager>();
        m_list = m_pManager->colorsInModel();
    }
    void TearDown() override
    {
        m_list.reset();
        m_pManager.reset();
        CKorvantaModel::SetActiveModel(m_pPrevious);
        delete m_pModel;
        platform::ColorPanel::reset();
        platform::RunLoop::main().reset();
        g_bUndoRecording = true;
    }

    void Refill()
    {
        platform::NotificationCenter::defaultCenter().postNotificationName(kModelChanged, nullptr);
    }
    std::vector<std::string> Keys() { return m_list->allKeys(); }
    // An edge that uses the material.
    CEdge* EdgeWith(CMaterial* pMaterial)
    {
        CUndoSuspend suspend;
        auto* pEdge = new CEdge(new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)), false);
        m_pModel->GetRootComponent()->AddElement(pEdge);
        pEdge->SetMaterial(pMaterial);
        return pEdge;
    }

    platform::VirtualClockScope m_clock;
    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
    CMaterialManager* m_pMaterials = nullptr;
    CUndoManager* m_pUndo = nullptr;
    std::unique_ptr<ColorListManager> m_pManager;
    std::shared_ptr<ColorsInModelList> m_list;
};

} // namespace

// A refill lists the default colour first, then every material but those of images, in the
// manager's order, each colour bound to its material; the picker hears one begin and one end.
TEST_F(ColorsInModelListTest, RefillListsDefaultThenMaterialsButImages)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    AddMaterial(m_pMaterials, u"Photo", CColor(1, 2, 3, 255), true);
    CMaterial* pStone = AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    EXPECT_EQ(Keys(), std::vector<std::string>{});

    PostRecorder recorder({"beginBulkMaterialUpdate", "endBulkMaterialUpdate"});
    Refill();
    EXPECT_EQ(recorder.posts, (std::vector<std::pair<std::string, const void*>>{
                                  {"beginBulkMaterialUpdate", m_pManager.get()},
                                  {"endBulkMaterialUpdate", m_pManager.get()}}));
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));
    EXPECT_EQ(m_list->colorWithKey(DefaultName()), defaultColor());
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey("Brick")), pBrick);
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey("Stone")), pStone);

    // Refilled again, the list is the same, not doubled.
    Refill();
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));
}

// Single entries follow the model: added, changed in place, removed (and unbound); image materials and
// materials of another model never enter.
TEST_F(ColorsInModelListTest, EntriesFollowTheModelsMaterials)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    Refill();

    CMaterial* pSlate = AddMaterial(m_pMaterials, u"Slate", CColor(40, 40, 60, 255));
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone", "Slate"}));
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey("Slate")), pSlate);

    {
        CUndoSuspend suspend;
        pBrick->SetColor(CColor(0, 255, 0, 255));
    }
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone", "Slate"}));
    const platform::ColorRef brick = m_list->colorWithKey("Brick");
    EXPECT_NEAR(brick->greenComponent(), 1.0, 1e-6);
    EXPECT_NEAR(brick->redComponent(), 0.0, 1e-6);
    EXPECT_EQ(ColorMaterial(brick), pBrick);

    const platform::ColorRef slate = m_list->colorWithKey("Slate");
    {
        CUndoSuspend suspend;
        m_pMaterials->RemoveMaterial(pSlate);
        EXPECT_EQ(ColorMaterial(slate), nullptr);
        pSlate->Erase();
    }
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));

    AddMaterial(m_pMaterials, u"Photo", CColor(1, 2, 3, 255), true);
    // An image material is flagged after it is added: a refill leaves it out.
    Refill();
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));

    CKorvantaModel other;
    CKorvantaModel::SetActiveModel(m_pModel);
    AddMaterial(other.GetRootComponent()->GetMaterialManager(), u"Elsewhere", CColor(9, 9, 9, 255));
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));
}

// A colour dropped on the list becomes a material of the model under its own unique name, inside the
// operation already open when there is one, else as one step of its own.
TEST_F(ColorsInModelListTest, InsertionMakesAMaterialInTheOpenOperation)
{
    AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    Refill();

    m_pUndo->StartOperation(20087);
    CUndoOperation* pOpen = m_pUndo->GetCurrentOperation();
    const int depth = m_pUndo->GetUndoStackSize();
    const platform::ColorRef dropped = KorvantaColor::colorWithName("Slate", 0.2, 0.2, 0.3, 1.0);
    m_list->insertColor(dropped, "Whatever", 1);
    EXPECT_EQ(m_pUndo->GetCurrentOperation(), pOpen);
    CMaterial* pSlate = m_pMaterials->GetMaterialByName(CString(u"Slate"));
    ASSERT_NE(pSlate, nullptr);
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Slate", "Brick"}));
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey("Slate")), pSlate);
    // The dropped colour itself (it may belong to another list) stays free of the model.
    EXPECT_EQ(ColorMaterial(dropped), nullptr);
    m_pUndo->CommitOperation(3);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), depth + 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20087u);

    // Without an open operation: one step of its own; a plain colour is named automatically.
    LogLines log;
    m_list->insertColor(platform::Color::colorWithCalibratedRed(0.0, 0.5, 1.0, 1.0), "Blue", 3);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), depth + 2);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20089u);
    ASSERT_EQ(Keys().size(), 4u);
    const std::string automatic = Keys()[3];
    EXPECT_EQ(automatic.substr(0, 1), "*");
    EXPECT_EQ(m_pMaterials->GetCount(), 3);
    EXPECT_EQ(log.lines, std::vector<std::string>{"inserting NSCalibratedRGBColorSpace into list\n"});

    m_pUndo->Undo();
    EXPECT_EQ(m_pMaterials->GetCount(), 2);
    m_pUndo->Undo();
    EXPECT_EQ(m_pMaterials->GetMaterialByName(CString(u"Slate")), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick"}));
}

// Renaming a colour to another material's name gives its material the unique variant of the name, and
// the entry that name, at its place; one undo gives the old name back.
TEST_F(ColorsInModelListTest, RenameToATakenNameMakesItUnique)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    Refill();
    const CString unique = m_pMaterials->GetUniqueName(CString(u"Stone"));
    const int depth = m_pUndo->GetUndoStackSize();

    ASSERT_TRUE(m_list->renameColorFrom("Brick", "Stone"));
    EXPECT_EQ(pBrick->GetName(), unique);
    EXPECT_NE(unique, CString(u"Stone"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), unique.ToUTF8(), "Stone"}));
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey(unique.ToUTF8())), pBrick);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), depth + 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20089u);
    EXPECT_FALSE(m_list->renameColorFrom("Missing", "Other"));

    m_pUndo->Undo();
    EXPECT_EQ(pBrick->GetName(), CString(u"Brick"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Stone"}));
}

// Deleting a used material clears it from its users first; a single undo brings material, users and
// entry back. An unused one goes without touching any element.
TEST_F(ColorsInModelListTest, DeletingAUsedMaterialIsOneUndoStep)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    CMaterial* pStone = AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    CEdge* pEdge = EdgeWith(pBrick);
    CEdge* pOther = EdgeWith(nullptr);
    Refill();
    const int depth = m_pUndo->GetUndoStackSize();

    m_list->deleteColorWithKey("Brick");
    EXPECT_FALSE(m_pMaterials->HasMaterial(pBrick));
    EXPECT_EQ(pEdge->GetMaterial(), nullptr);
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Stone"}));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), depth + 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20090u);

    m_pUndo->Undo();
    EXPECT_TRUE(m_pMaterials->HasMaterial(pBrick));
    EXPECT_EQ(pEdge->GetMaterial(), pBrick);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Keys().front(), DefaultName());
    EXPECT_EQ(Sorted(Keys()), Sorted({DefaultName(), "Brick", "Stone"}));
    EXPECT_EQ(ColorMaterial(m_list->colorWithKey("Brick")), pBrick);

    m_list->deleteColorWithKey("Stone");
    EXPECT_FALSE(m_pMaterials->HasMaterial(pStone));
    EXPECT_EQ(pEdge->GetMaterial(), pBrick);
    EXPECT_EQ(pOther->GetMaterial(), nullptr);
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick"}));
}

// A purge removes the materials nobody uses but keeps the current one, as one undo step.
TEST_F(ColorsInModelListTest, PurgeKeepsTheCurrentMaterial)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    CMaterial* pStone = AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    CMaterial* pSlate = AddMaterial(m_pMaterials, u"Slate", CColor(40, 40, 60, 255));
    CMaterial* pSand = AddMaterial(m_pMaterials, u"Sand", CColor(220, 200, 150, 255));
    EdgeWith(pBrick);
    {
        CUndoSuspend suspend;
        m_pMaterials->SetCurrentMaterial(pSand);
    }
    Refill();
    EXPECT_TRUE(m_list->canPurgeUnused());
    const int depth = m_pUndo->GetUndoStackSize();

    m_list->purgeUnused();
    EXPECT_TRUE(m_pMaterials->HasMaterial(pBrick));
    EXPECT_TRUE(m_pMaterials->HasMaterial(pSand));
    EXPECT_FALSE(m_pMaterials->HasMaterial(pStone));
    EXPECT_FALSE(m_pMaterials->HasMaterial(pSlate));
    EXPECT_EQ(Keys(), (std::vector<std::string>{DefaultName(), "Brick", "Sand"}));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), depth + 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20090u);
}

// What the picker may do with the list and its colours.
TEST_F(ColorsInModelListTest, ListAnswersThePickersQuestions)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    AddMaterial(m_pMaterials, u"Stone", CColor(120, 120, 120, 255));
    EdgeWith(pBrick);
    Refill();
    const platform::ColorRef brick = m_list->colorWithKey("Brick");
    const platform::ColorRef stone = m_list->colorWithKey("Stone");
    EXPECT_FALSE(m_list->canEditColor(defaultColor()));
    EXPECT_FALSE(m_list->canEditColor(nullptr));
    EXPECT_TRUE(m_list->canEditColor(brick));
    EXPECT_FALSE(m_list->canRemoveList());
    EXPECT_TRUE(m_list->canAddColor());
    EXPECT_FALSE(m_list->writeToFile(""));
    EXPECT_TRUE(m_list->isColorUsed(brick));
    EXPECT_FALSE(m_list->isColorUsed(stone));
    EXPECT_TRUE(m_list->canRemoveColor(stone));
    EXPECT_FALSE(m_list->canRemoveColor(KorvantaColor::colorWithName("Nowhere", 0.1, 0.9, 0.1, 1.0)));
    EXPECT_FALSE(m_list->canRemoveColor(nullptr));

    CUndoSuspend suspend;
    EXPECT_TRUE(m_list->updateColorNamed(KorvantaColor::colorWithName("x", 0.0, 0.0, 1.0, 1.0), "Stone"));
    EXPECT_EQ(m_pMaterials->GetMaterialByName(CString(u"Stone"))->GetColor(), CColor(0, 0, 255, 255));
    LogLines log;
    EXPECT_FALSE(m_list->updateColorNamed(brick, "Missing"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot find material named \"Missing\" to update\n"});
}

// The current material shows in the colour panel as the list's own colour.
TEST_F(ColorsInModelListTest, CurrentMaterialGoesToTheColourPanel)
{
    CMaterial* pBrick = AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    Refill();
    {
        CUndoSuspend suspend;
        m_pMaterials->SetCurrentMaterial(pBrick);
    }
    EXPECT_EQ(platform::ColorPanel::shared().color(), m_list->colorWithKey("Brick"));
}

// A model going away takes its materials with it: the list lets go of them first, so a colour kept from
// the list no longer points at one (a later use would read freed memory).
TEST_F(ColorsInModelListTest, DeletedModelLeavesNoColourBound)
{
    auto* pGone = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(pGone);
    AddMaterial(pGone->GetRootComponent()->GetMaterialManager(), u"Brick", CColor(180, 60, 40, 255));
    Refill();
    const platform::ColorRef kept = m_list->colorWithKey("Brick");
    ASSERT_NE(ColorMaterial(kept), nullptr);

    CKorvantaModel::SetActiveModel(m_pModel);
    delete pGone;
    EXPECT_EQ(ColorMaterial(kept), nullptr);
    EXPECT_EQ(Keys(), std::vector<std::string>{DefaultName()});

    Refill();
    m_list->insertColor(kept, "Brick", 1);
    CMaterial* pBrick = m_pMaterials->GetMaterialByName(CString(u"Brick"));
    ASSERT_NE(pBrick, nullptr);
    EXPECT_EQ(pBrick->GetColor(), CColor(180, 60, 40, 255));
}

// A model emptied in place (reverting, closing) drops its materials: the list lets go of them first.
TEST_F(ColorsInModelListTest, EmptiedModelLeavesNoColourBound)
{
    AddMaterial(m_pMaterials, u"Brick", CColor(180, 60, 40, 255));
    Refill();
    const platform::ColorRef kept = m_list->colorWithKey("Brick");
    ASSERT_NE(ColorMaterial(kept), nullptr);
    m_pModel->Reset();
    EXPECT_EQ(ColorMaterial(kept), nullptr);
    EXPECT_EQ(Keys(), std::vector<std::string>{DefaultName()});
}

namespace
{

class ColorsInModelDocumentTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
    }
    void TearDown() override
    {
        platform::ColorPanel::reset();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    platform::VirtualClockScope m_clock;
};

} // namespace

// Closing the active document empties the list before its materials go; the colours kept from it are
// unbound, and dropping one on the next model makes a material of its own.
TEST_F(ColorsInModelDocumentTest, ClosingTheDocumentUnbindsTheListsColours)
{
    ColorListManager manager;
    auto document = std::make_unique<KorvantaDocument>();
    document->GetDoc()->Activate();
    CMaterialManager* pMaterials = document->GetModel()->GetRootComponent()->GetMaterialManager();
    AddMaterial(pMaterials, u"Brick", CColor(180, 60, 40, 255));
    AddMaterial(pMaterials, u"Stone", CColor(120, 120, 120, 255));
    platform::NotificationCenter::defaultCenter().postNotificationName(kModelChanged, nullptr);
    const std::shared_ptr<ColorsInModelList> list = manager.colorsInModel();
    const platform::ColorRef brick = list->colorWithKey("Brick");
    const platform::ColorRef stone = list->colorWithKey("Stone");
    ASSERT_NE(ColorMaterial(brick), nullptr);

    EXPECT_EQ(WindowlessCloses([&] { document->close(); }), 1);
    document.reset();
    EXPECT_EQ(ColorMaterial(brick), nullptr);
    EXPECT_EQ(ColorMaterial(stone), nullptr);
    EXPECT_EQ(list->allKeys(), std::vector<std::string>{DefaultName()});

    KorvantaDocument next;
    next.GetDoc()->Activate();
    platform::NotificationCenter::defaultCenter().postNotificationName(kModelChanged, nullptr);
    list->insertColor(brick, "Brick", 1);
    CMaterial* pBrick =
        next.GetModel()->GetRootComponent()->GetMaterialManager()->GetMaterialByName(CString(u"Brick"));
    ASSERT_NE(pBrick, nullptr);
    EXPECT_EQ(list->allKeys(), (std::vector<std::string>{DefaultName(), "Brick"}));
    EXPECT_EQ(WindowlessCloses([&] { next.close(); }), 1);
}
