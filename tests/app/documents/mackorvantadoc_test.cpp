/*
 * Drives a document without a window through saving, opening, autosaving, closing, making faces,
 * choosing paint materials and tracking edits. The fixture gives each test a fresh, activated
 * document and points the geometry helpers at its model, so what a test builds is what the
 * document saves. Failures are seen from outside: a call returns false or the platform's alert
 * count rises by one, and the last alert's text is compared. The run loop, the colour panel and
 * the notification centres are shared by the whole process, so the fixture or the test that uses
 * them puts them back.
 */
#include "app/documents/mackorvantadoc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/common/korvantacolor.h"
#include "app/documents/korvantadocument.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/clock.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "tests/support/document_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/tool.h"

namespace fs = std::filesystem;

namespace
{

// Gives the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// caller that must tell a missing file from an empty one has to check that it exists.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tool that counts how often it was cancelled.
class CancelCountingTool : public CTool
{
public:
    // The counter belongs to the caller and is written through the pointer at each cancel, so it
    // has to be alive for as long as the tool can still be cancelled.
    explicit CancelCountingTool(int* pCancels) : m_pCancels(pCancels) {}
    void OnCancel(int reason) override
    {
        ++*m_pCancels;
        // The base class still gets the cancel, so the tool manager sees a tool that behaves like
        // any other.
        CTool::OnCancel(reason);
    }
    int* m_pCancels;
};

// The test framework builds a new fixture for each test, so the clock and the document are never
// carried from one test to the next. The temporary folder m_dir and the builders P, E and Face
// come from the base class.
class MacDocTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // The main run loop outlives a test. It is emptied before the document is made, so no
        // timer or queued work of an earlier test runs into this one, and nothing the new document
        // schedules is lost.
        platform::RunLoop::main().reset();
        m_pDocument = std::make_unique<KorvantaDocument>();
        // Activating makes this document's model the active one, which the closing test relies on.
        // BuildIn then sends the geometry helpers to that same model.
        Doc()->Activate();
        BuildIn(Doc()->GetModel());
    }
    void TearDown() override
    {
        // The document goes first, while the run loop and the base fixture it may still use are in
        // place; the reset after it drops whatever its going left queued.
        m_pDocument.reset();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }

    CMacKorvantaDoc* Doc() { return m_pDocument->GetDoc(); }
    CString Text(const fs::path& path) { return CString(path.string().c_str()); }
    // A small model: a square face and a loose edge.
    void BuildSquare()
    {
        Face({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)});
        E(P(5, 0, 0), P(5, 3, 1));
    }
    int ElementCount(CMacKorvantaDoc* pDoc)
    {
        return pDoc->GetModel()->GetRootComponent()->GetElementCount();
    }

    // Declared before the document, so the virtual clock is there before the document is made and
    // goes after it. Tests pass minutes through the run loop without waiting for them.
    platform::VirtualClockScope m_clock;
    std::unique_ptr<KorvantaDocument> m_pDocument;
};

TEST_F(MacDocTest, SaveAndReopenGiveAnEqualModel)
{
    BuildSquare();
    const fs::path file = m_dir / "square.kvr";
    ASSERT_TRUE(Doc()->SaveToFile(Text(file)));
    // The count below takes in square.kvr itself, so a total of 3 means two other entries in the
    // folder; a temporary file left behind would make it 4.
    EXPECT_TRUE(fs::exists(file));
    // Nothing but the model is left beside it: the write went through a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);

    KorvantaDocument reopened;
    ASSERT_TRUE(reopened.GetDoc()->OpenFile(Text(file)));
    EXPECT_EQ(ElementCount(reopened.GetDoc()), ElementCount(Doc()));
    // The square gives one face and four edges, the loose edge one more: 1 + 4 + 1 = 6. Vertices
    // are not counted. The fixed number also catches a case the comparison above lets through,
    // where both models are equally wrong.
    EXPECT_EQ(ElementCount(reopened.GetDoc()), 6);
    // Reading a file must not leave a step to undo, or the user could undo the opening itself.
    EXPECT_FALSE(reopened.GetDoc()->GetUndoManager()->CanUndo());

    // Saved again, the file holds the same bytes but for the stored save time.
    const fs::path again = m_dir / "again.kvr";
    ASSERT_TRUE(reopened.GetDoc()->SaveToFile(Text(again)));
    // Sizes are compared rather than contents, because the stored save time may differ between the
    // two files.
    EXPECT_EQ(fs::file_size(again), fs::file_size(file));
}

TEST_F(MacDocTest, FilesThatCannotBeReadShowWhy)
{
    BuildSquare();
    const fs::path good = m_dir / "good.kvr";
    ASSERT_TRUE(Doc()->SaveToFile(Text(good)));
    const std::string bytes = ReadAll(good);
    const fs::path truncated = m_dir / "truncated.kvr";
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before any case opens it. Half of a good file keeps a valid beginning, so the read gets past
    // the start and fails further on.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    const fs::path invalid = fs::path(KV_TEST_DATA) / "invalid";
    struct Case
    {
        const char* what;
        fs::path file;
        std::u16string message;
    };
    const Case cases[] = {
        {"not a model", invalid / "model_not_a_model.kvr", u"This file is not a Korvanta model."},
        {"newer classes", invalid / "model_newer_classes.kvr",
         u"This model was made by a newer version of Korvanta. This version writes files of version 7.1.6978 "
         u"but "
         u"the model is of version 9.2.17."},
        {"truncated", truncated, u"The model could not be read: the file is damaged or incomplete."},
        // Unknown classes in a file of a version older than ours: damaged, not newer.
        {"damaged version map", invalid / "model_version_map_damaged.kvr",
         u"The model could not be read: the file is damaged or incomplete."},
        {"missing", m_dir / "missing.kvr",
         u"The model could not be read: the file is damaged or incomplete."},
        // Zeroed bytes early in the body read as an empty model thousands of bytes short of the end.
        {"records end early", invalid / "model_zeroed_body.kvr",
         u"The model could not be read: the file is damaged or incomplete."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new document for each case, so a failed read leaves nothing behind for the next one.
        KorvantaDocument document;
        // The count runs on through the whole process, so only its rise is meaningful. Exactly one
        // more means the failure is told once, not once by each layer it passes through.
        const int alerts = platform::alertCount();
        EXPECT_FALSE(document.GetDoc()->OpenFile(Text(c.file)));
        EXPECT_EQ(platform::alertCount(), alerts + 1);
        // The message names the file first.
        EXPECT_EQ(platform::lastAlert().message,
                  platform::String((c.file.u16string() + u": " + c.message).c_str()));
    }
}

TEST_F(MacDocTest, AFailedSaveShowsWhyAndKeepsTheOldFileAndTheAutosave)
{
    BuildSquare();
    const fs::path file = m_dir / "kept.kvr";
    // Saved through the KorvantaDocument rather than its inner document, because the file name
    // that this sets is checked again after the failed save.
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    const std::string before = ReadAll(file);

    // A change autosaved beside the document.
    CEdge* pEdge = E(P(5, 0, 0), P(5, 3, 1));
    // The edge is changed in a committed operation so that the document has an unsaved change to
    // autosave when the timer comes.
    Doc()->GetUndoManager()->StartOperation(20050);
    pEdge->SetSoftAndSmooth(true, false);
    Doc()->GetUndoManager()->CommitOperation(0);
    // Moves the run loop on by 5 * 60 = 300 seconds of virtual time, enough for the autosave to
    // run. The assertion after it makes sure there is an autosave file for the failed save to
    // spare.
    platform::RunLoop::main().advance(5 * 60);
    const fs::path autosave = m_dir / "AutoSave_kept.kvr";
    ASSERT_TRUE(fs::exists(autosave));

    // The target's folder is a file.
    std::ofstream(m_dir / "blocker") << "x";
    const int alerts = platform::alertCount();
    // A path below a regular file cannot be created by any user, the superuser included, so the
    // save fails wherever the tests run. A folder without write permission would not stop the
    // superuser.
    EXPECT_FALSE(m_pDocument->saveDocumentAs(m_dir / "blocker" / "model.kvr"));
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().message,
              platform::String(((m_dir / "blocker" / "model.kvr").u16string() +
                                u": there is a file where its folder should be")
                                   .c_str()));
    // After the failure everything still points to the last good state: the old file's bytes, the
    // autosave on disk, the autosave path the document remembers, and the document's file name.
    // Losing any of these could cost the user the unsaved change.
    EXPECT_FALSE(Doc()->DidLastSaveSucceed());
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_TRUE(fs::exists(autosave));
    EXPECT_EQ(Doc()->GetAutoSavePath(), Text(autosave));
    EXPECT_EQ(m_pDocument->fileName(), file);
}

TEST_F(MacDocTest, SavingDuringAnOperationPopsTheCameraToolAndCancelsTheOneBelow)
{
    int cancels = 0;
    CToolManager* pTools = Doc()->GetToolManager();
    // The counting tool goes in first and the camera tool on top of it, so the save has to deal
    // with both: the camera tool is popped, and the tool it uncovers is cancelled exactly once.
    pTools->PushTool(new CancelCountingTool(&cancels), 21000, false);
    pTools->PushTool(new CCameraOrbitTool, 10508, false);
    ASSERT_EQ(pTools->GetActiveToolId(), 10508u);

    // Left open on purpose: the open operation is what makes the save touch the tools.
    Doc()->GetUndoManager()->StartOperation(20050);
    ASSERT_TRUE(Doc()->SaveToFile(Text(m_dir / "during.kvr")));
    EXPECT_FALSE(pTools->HasToolWithId(10508));
    EXPECT_EQ(cancels, 1);
    // Ends the operation opened above, so that the next save runs with none open and must leave
    // the newly pushed camera tool alone.
    Doc()->GetUndoManager()->AbortOperation(0, true);

    // Without an open operation the tools stay as they are.
    pTools->PushTool(new CCameraOrbitTool, 10508, false);
    ASSERT_TRUE(Doc()->SaveToFile(Text(m_dir / "after.kvr")));
    EXPECT_TRUE(pTools->HasToolWithId(10508));
}

TEST_F(MacDocTest, MakeFaceExplainsWhatIsMissing)
{
    CEdge* pA = E(P(0, 0, 0), P(1, 0, 0));
    CEdge* pB = E(P(1, 0, 0), P(1, 1, 0));
    // The first three corners lie at z = 0 and the fourth at z = 3. The four edges form a closed
    // loop, so being out of plane is the only thing that stops the face.
    CEdge* pC = E(P(1, 1, 0), P(0, 1, 3));
    CEdge* pD = E(P(0, 1, 3), P(0, 0, 0));
    CSelectionSet& selection = Doc()->GetModel()->GetSelectionSet();
    struct Case
    {
        const char* what;
        std::vector<CEntity*> selected;
        std::u16string message;
    };
    // The second case selects three entities but only two of them are edges, which shows that
    // edges are counted and not the size of the selection.
    const Case cases[] = {
        {"two edges", {pA, pB}, u"You must select at least 3 edges to create a face"},
        {"two edges and a vertex",
         {pA, pB, pA->GetStart()},
         u"You must select at least 3 edges to create a face"},
        {"four edges out of plane", {pA, pB, pC, pD}, u"Selected edges are not planar"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases share one selection set, so the edges of the case before have to go first.
        selection.Clear(true);
        for (CEntity* pEntity : c.selected)
            selection.Add(pEntity, true);
        const int alerts = platform::alertCount();
        Doc()->MakeFaceFromSelectedEdges();
        EXPECT_EQ(platform::alertCount(), alerts + 1);
        EXPECT_EQ(platform::lastAlert().message, platform::String(c.message.c_str()));
    }
}

// Counts "ModelChangedNotification" of the window side's centre and keeps its last object. The
// application's own centre never carries it.
class ModelChangeCounter : public IObserver
{
public:
    // Registers with both centres under the same name: the platform's, where the change is
    // expected, and the model side's, where any arrival is counted separately and should stay at
    // zero.
    ModelChangeCounter()
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const platform::Notification& n)
            {
                ++m_count;
                // Copies the notification's object, so the test can read it after the post has
                // returned.
                m_last = *static_cast<const ModelChangeNotification*>(n.object);
            },
            "ModelChangedNotification");
        CNotificationCenter::GetInstance()->AddObserver("ModelChangedNotification", this);
    }
    // Both centres hold a pointer to this object, so it has to leave both before it goes; a later
    // post would otherwise reach a destroyed observer.
    ~ModelChangeCounter() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
    }
    void OnNotify(const char*, void*) override { ++m_modelCentrePosts; }
    int m_count = 0;
    int m_modelCentrePosts = 0;
    // Starts with both models null, so a null new model alone proves nothing; the tests read it
    // together with the count and the old model.
    ModelChangeNotification m_last{nullptr, nullptr};
};

TEST_F(MacDocTest, ClosingTheActiveDocumentClearsTheActiveModelOnce)
{
    ModelChangeCounter changes;
    // Never activated, so closing it must post no change and leave the fixture's model active.
    KorvantaDocument inactive;
    EXPECT_EQ(WindowlessCloses([&] { inactive.close(); }), 1);
    EXPECT_EQ(changes.m_count, 0);
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), Doc()->GetModel());

    // Kept before the close, because afterwards the old model is only compared by its address and
    // is not used.
    CKorvantaModel* pModel = Doc()->GetModel();
    EXPECT_EQ(WindowlessCloses([&] { m_pDocument->close(); }), 1);
    EXPECT_EQ(changes.m_count, 1);
    EXPECT_EQ(changes.m_last.oldModel, pModel);
    EXPECT_EQ(changes.m_last.newModel, nullptr);
    EXPECT_EQ(changes.m_modelCentrePosts, 0);
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), nullptr);
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());
}

TEST_F(MacDocTest, PaintMaterialComesFromTheColourPanel)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // The panel is shared and may hold a colour from elsewhere. After a reset there is no chosen
    // colour, and the paint material is null.
    panel.resetColor();
    EXPECT_EQ(Doc()->GetPaintMaterial(), nullptr);

    // The components are fractions of 255, so 200 / 255 must come back as exactly 200 in the
    // material, and an alpha of 1.0 as 255. A conversion that lost a step would show here.
    panel.setColor(platform::Color::colorWithCalibratedRed(200 / 255.0, 40 / 255.0, 10 / 255.0, 1.0));
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = Doc()->GetPaintMaterial();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->GetColor(), tavrel::utils::CColor(200, 40, 10, 255));
    CMaterialManager* pMaterials = Doc()->GetModel()->GetRootComponent()->GetMaterialManager();
    EXPECT_EQ(pMaterials->GetCurrentMaterial(), pMaterial);
    // Asking again with the same colour gives the same material back, so repeated painting does
    // not fill the model with copies.
    EXPECT_EQ(Doc()->GetPaintMaterial(), pMaterial);
    panel.resetColor();
}

// A material colour in the panel paints with its material; a translucent one with a transparent
// material; the default colour with the default material, which becomes current.
TEST_F(MacDocTest, PaintMaterialFollowsTheColoursMaterial)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    CUndoSuspend suspend(true);
    CMaterialManager* pMaterials = Doc()->GetModel()->GetRootComponent()->GetMaterialManager();
    auto* pBrick = new CMaterial;
    pBrick->SetName(u"Brick");
    pBrick->SetColor(tavrel::utils::CColor(153, 51, 25, 255));
    pBrick->SetTransparency(1.0);
    pBrick->SetUseTransparency(false);
    pMaterials->AddMaterial(pBrick);

    // Name and components both match the material added above, so the answer must be that very
    // object and not a new material of the same colour.
    panel.setColor(KorvantaColor::colorWithName("Brick", 153 / 255.0, 51 / 255.0, 25 / 255.0, 1.0));
    EXPECT_EQ(Doc()->GetPaintMaterial(), pBrick);
    EXPECT_EQ(pMaterials->GetCurrentMaterial(), pBrick);

    // The alpha of 0.5 has to arrive as the material's transparency of 0.5 and also switch
    // transparency on; the value without the switch would not be enough.
    panel.setColor(platform::Color::colorWithCalibratedRed(0.0, 0.0, 1.0, 0.5));
    CMaterial* pGlass = Doc()->GetPaintMaterial();
    ASSERT_NE(pGlass, nullptr);
    EXPECT_TRUE(pGlass->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pGlass->GetTransparency(), 0.5);

    panel.setColor(defaultColor());
    // Null stands for the default material. The current material must become null too, or the last
    // one chosen would stay current.
    EXPECT_EQ(Doc()->GetPaintMaterial(), nullptr);
    EXPECT_EQ(pMaterials->GetCurrentMaterial(), nullptr);
    panel.resetColor();
}

} // namespace

// Every setting of the model's own that its file stores marks the document edited when the window
// changes it, with or without an undo operation (the operation counts once, when it commits); the same
// value again, another model's settings, and the passing changes the drawing makes with undo recording
// suspended mark nothing.
TEST_F(MacDocTest, EveryChangeOfAStoredSettingMarksTheDocumentEdited)
{
    using Options = CRenderingOptions;
    using Change = std::function<void(CKorvantaModel&)>;
    // Each change in an undo operation of its own, as the panels make theirs.
    const auto inOperation = [](CKorvantaModel& model, const std::function<void()>& change)
    {
        CUndoManager* pUndo = model.GetUndoManager();
        pUndo->StartOperation(20057);
        change();
        pUndo->CommitOperation(3);
    };
    // Turns a setter on the options into a change on a model. The setter and the wrapper are
    // captured by value because the result is stored in the table and called after this lambda has
    // returned; the inner reference captures are used only while the operation runs.
    const auto options = [inOperation](std::function<void(Options&)> set)
    {
        return Change([set, inOperation](CKorvantaModel& model)
                      { inOperation(model, [&] { set(*model.GetRenderingOptions()); }); });
    };
    const auto shadows = [inOperation](std::function<void(CShadowInfo&)> set)
    {
        return Change([set, inOperation](CKorvantaModel& model)
                      { inOperation(model, [&] { set(*model.GetShadowInfo()); }); });
    };
    // Has to be declared before the table, since a row holds a reference to it.
    CKorvantaModel other;
    // The rows run in order on one model and build on each other. The first sets face style 1, so
    // the second can set the same value again and expect no edit. Most others flip the current
    // value, so they make a real change whatever the model starts with.
    const struct
    {
        const char* name;
        Change change;
        bool bEdited;
    } rows[] = {
        {"face style", options([](Options& o) { o.SetRenderMode(1); }), true},
        {"face style, the same again", options([](Options& o) { o.SetRenderMode(o.GetRenderMode()); }),
         false},
        {"textures", options([](Options& o) { o.SetTexture(!o.GetTexture()); }), true},
        {"x-ray", options([](Options& o) { o.SetModelTransparency(!o.GetModelTransparency()); }), true},
        {"edge display",
         options([](Options& o) { o.SetEdgeDisplayMode(o.GetEdgeDisplayMode() == 0 ? 1 : 0); }), true},
        {"profiles", options([](Options& o) { o.SetDrawSilhouettes(!o.GetDrawSilhouettes()); }), true},
        {"edge colour", options([](Options& o) { o.SetEdgeColorMode(o.GetEdgeColorMode() == 0 ? 1 : 0); }),
         true},
        {"hidden geometry", options([](Options& o) { o.SetDrawHidden(!o.GetDrawHidden()); }), true},
        {"axes", options([](Options& o) { o.SetDisplaySketchAxes(!o.GetDisplaySketchAxes()); }), true},
        {"screen images shown",
         options([](Options& o) { o.SetDisplayWatermarks(!o.GetDisplayWatermarks()); }), true},
        {"background", options([](Options& o) { o.SetBackgroundColor(Options::CColor(10, 20, 30, 255)); }),
         true},
        {"fog", options([](Options& o) { o.SetDisplayFog(!o.GetDisplayFog()); }), true},
        {"fog colour", options([](Options& o) { o.SetFogColor(Options::CColor(40, 50, 60, 255)); }), true},
        {"section planes shown", options([](Options& o) { o.ToggleSectionDisplayFlags(1); }), true},
        {"section cuts shown", options([](Options& o) { o.ToggleSectionDisplayFlags(2); }), true},
        {"shadows shown", shadows([](CShadowInfo& s) { s.SetDisplayShadows(!s.GetDisplayShadows()); }), true},
        {"shadow light", shadows([](CShadowInfo& s) { s.SetLight(s.GetLight() == 50 ? 60 : 50); }), true},
        {"shadows on the ground",
         shadows([](CShadowInfo& s) { s.SetDisplayOnGroundPlane(!s.GetDisplayOnGroundPlane()); }), true},
        {"face style in an undo operation",
         [](CKorvantaModel& model)
         {
             CUndoManager* pUndo = model.GetUndoManager();
             pUndo->StartOperation(20057);
             // The style is still 1 from the first row, so 2 is a real change.
             model.GetRenderingOptions()->SetRenderMode(2);
             pUndo->CommitOperation(3);
         },
         true},
        {"a layer hidden in an undo operation, as the window hides one",
         [](CKorvantaModel& model)
         {
             CLayerManager* pLayers = model.GetRootComponent()->GetLayerManager();
             CUndoManager* pUndo = model.GetUndoManager();
             pUndo->StartOperation(20057);
             // Adding the layer and hiding it share one operation, so the single commit covers
             // both.
             CLayer* pLayer = pLayers->AddLayer(u"Walls");
             pLayers->SetLayerHidden(pLayer, true);
             pUndo->CommitOperation(3);
         },
         true},
        {"a passing change with undo recording suspended",
         options(
             [](Options& o)
             {
                 // The suspension lies inside the operation that the wrapper opened and ends
                 // before its commit, so the operation closes with nothing recorded. The style
                 // goes from 2, left by an earlier row, to 1: a real change that must still not
                 // count as an edit.
                 CUndoSuspend suspend(true);
                 o.SetRenderMode(o.GetRenderMode() == 2 ? 1 : 2);
             }),
         false},
        {"another model's settings",
         [&other](CKorvantaModel&)
         {
             CUndoSuspend suspend(true);
             other.GetRenderingOptions()->SetRenderMode(0);
         },
         false},
    };
    CKorvantaModel& model = *Doc()->GetModel();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Clears the edits of the row before; the assertion then shows that an edited state seen
        // below comes from this row alone.
        m_pDocument->updateChangeCount(platform::kChangeCleared);
        ASSERT_FALSE(m_pDocument->isDocumentEdited());
        row.change(model);
        EXPECT_EQ(m_pDocument->isDocumentEdited(), row.bEdited);
    }

    // A change in an undo operation counts once: its undo leaves the document as it was.
    m_pDocument->updateChangeCount(platform::kChangeCleared);
    CUndoManager* pUndo = model.GetUndoManager();
    pUndo->StartOperation(20057);
    // Picks a style that differs from the current one. The rows leave 1, which is not 0, so it
    // becomes 0, and the undo has to bring back something else.
    model.GetRenderingOptions()->SetRenderMode(model.GetRenderingOptions()->GetRenderMode() == 0 ? 2 : 0);
    pUndo->CommitOperation(3);
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
    const int changed = model.GetRenderingOptions()->GetRenderMode();
    pUndo->Undo();
    // The commit adds one to the change count and the undo takes one away, 1 - 1 = 0. Had the
    // setter and the commit each counted, 2 - 1 = 1 would remain and the document would still look
    // edited.
    EXPECT_FALSE(m_pDocument->isDocumentEdited());
    EXPECT_NE(model.GetRenderingOptions()->GetRenderMode(), changed);
}
