/*
 * Draws a model's watermarks through a view in two separate passes and compares the notes they
 * leave with the expected order. The watermarks add strings to a vector owned by the test, so one
 * comparison shows which were drawn, in which pass and in what sequence. A selected scene that
 * declines watermarks must then silence both passes. The view lives in an inner block, so it is
 * gone before the model is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "view/sketchview.h"

namespace
{

// Notes each drawing instead of drawing.
class NotedWatermark : public CWatermark
{
public:
    NotedWatermark(const char16_t* name, const char* note, bool bBackground, std::vector<std::string>& notes)
        : CWatermark(name), m_note(note), m_notes(notes)
    {
        SetBackground(bBackground);
    }
    void Draw(ISketchView* pView, bool bBackgroundPass) override
    {
        // The pass goes into the note, so a background mark drawn in the wrong pass would show as
        // "Paper over".
        m_notes.push_back(m_note + (bBackgroundPass ? " under" : " over"));
        static_cast<void>(pView);
    }

private:
    std::string m_note;
    // Refers to the test's vector, so Draw may run only while that vector exists.
    std::vector<std::string>& m_notes;
};

// A scene that may hide the screen images.
class SceneWithoutWatermarks : public CViewPage
{
public:
    SceneWithoutWatermarks() : CViewPage(u"Plain", u"", kPageCamera) {}
    bool UsesWatermarks() const override { return false; }
};

TEST(SketchViewWatermarks, EachGroupInItsPassAsTheSelectedSceneAllows)
{
    CUndoSuspend suspend(true);
    auto* pModel = new CKorvantaModel();
    CKorvantaModel::SetActiveModel(pModel);
    {
        CSketchView view;
        view.SetModel(pModel);
        std::vector<std::string> notes;
        CWatermarkManager* pManager = pModel->GetWatermarkManager();
        ASSERT_NE(pManager, nullptr);
        // Background and foreground marks alternate, so each pass has to pick its own group and
        // still keep the order of insertion.
        pManager->AddWatermark(new NotedWatermark(u"Paper", "Paper", true, notes));
        pManager->AddWatermark(new NotedWatermark(u"Logo", "Logo", false, notes));
        pManager->AddWatermark(new NotedWatermark(u"Grain", "Grain", true, notes));
        pManager->AddWatermark(new NotedWatermark(u"Frame", "Frame", false, notes));

        view.DrawWatermarks(true);
        EXPECT_EQ(notes, (std::vector<std::string>{"Paper under", "Grain under"}));
        notes.clear();
        view.DrawWatermarks(false);
        EXPECT_EQ(notes, (std::vector<std::string>{"Logo over", "Frame over"}));

        // A selected scene that does not show them leaves both passes empty.
        auto* pScene = new SceneWithoutWatermarks;
        pModel->GetPages()->InsertPage(pScene, -1);
        pModel->GetPages()->SetSelectedPage(pScene);
        notes.clear();
        view.DrawWatermarks(true);
        view.DrawWatermarks(false);
        EXPECT_TRUE(notes.empty());
        EXPECT_FALSE(view.AreWatermarksShown(nullptr));
        // Detaches the view while the model is still alive; the release comes after the block.
        view.SetModel(nullptr);
    }
    CKorvantaModel::SetActiveModel(nullptr);
    pModel->Release();
}

} // namespace
