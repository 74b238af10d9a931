// Frames of a model window's view as the window draws them: a GL view on its pbuffer in a headless
// window, its model view painting the document's model, animation frames on the window's timer.
#include "app/mackorvantaview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/korvantaglview.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "platform/clock.h"
#include "platform/runloop.h"
#include "platform/window.h"
#include "render/renderengine.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr CColor kBackground(255, 255, 255, 255);

// Notes each drawing instead of drawing.
class NotedWatermark : public CWatermark
{
public:
    NotedWatermark(const char16_t* name, bool bBackground, std::vector<std::string>& notes)
        : CWatermark(name), m_note(CString(name).ToUTF8()), m_notes(notes)
    {
        SetBackground(bBackground);
        // A picture of its own, so that the cross-fade has something to fade.
        const unsigned char pixels[2 * 2 * 3] = {};
        auto* pDib = new CDib;
        pDib->Create(2, 2, 24, pixels, 1.0);
        SetDib(pDib);
    }
    void Draw(ISketchView*, bool bBackgroundPass) override
    {
        m_notes.push_back(m_note + (bBackgroundPass ? " under" : " over"));
    }

private:
    std::string m_note;
    std::vector<std::string>& m_notes;
};

// One model in one window, drawn through the scene graph of the render engine when it is up and by
// the model's own drawing when it is not.
class WindowFramesTest : public testing::Test
{
protected:
    void TearDown() override { Close(); }

    // False when this system has no OpenGL.
    bool Open(bool bEngine)
    {
        Close();
        if (bEngine)
            korvanta::graphics::RenderEngine::Initialize();
        m_bEngine = bEngine;
        platform::RunLoop::main().reset();
        m_pModel = new CKorvantaModel();
        m_pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
        {
            CUndoSuspend suspend(true);
            CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
            pOptions->SetBackgroundColor(kBackground);
            pOptions->SetDrawHorizon(false);
            pOptions->SetDrawGround(false);
            pOptions->SetDisplaySketchAxes(false);
        }
        m_window = std::make_unique<platform::Window>(platform::Rect{100, 100, kWidth, kHeight}, 0);
        auto glView = std::make_unique<KorvantaGLView>(platform::Rect{0, 0, kWidth, kHeight});
        m_pGLView = glView.get();
        m_window->setContentView(std::move(glView));
        if (m_pGLView->openGLContext() == nullptr || m_pGLView->openGLContext()->drawable() == nullptr)
            return false;
        m_pGLView->setModel(m_pModel);
        m_pView = m_pGLView->GetView();
        m_pView->SetLevelOfDetailEnabled(false);
        SetActiveView(m_pView);
        return true;
    }
    void Close()
    {
        SetActiveView(nullptr);
        m_window.reset();
        m_pGLView = nullptr;
        m_pView = nullptr;
        platform::RunLoop::main().reset();
        if (m_pModel != nullptr)
        {
            CKorvantaModel::SetActiveModel(m_pPrevious);
            m_pModel->Release();
            m_pModel = nullptr;
        }
        if (m_bEngine)
            korvanta::graphics::RenderEngine::Shutdown();
        m_bEngine = false;
    }

    void Look(const CPoint3d& eye, const CPoint3d& target)
    {
        m_pView->GetViewDefinition()->SetCamera(CCamera(eye, target, CUnitVector3d(0, 0, 1)));
    }
    // The window draws the frame it would show.
    void Frame() { ASSERT_TRUE(m_pGLView->displayGL()); }
    platform::VirtualClockScope m_clock;
    bool m_bEngine = false;
    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
    std::unique_ptr<platform::Window> m_window;
    KorvantaGLView* m_pGLView = nullptr;
    CMacKorvantaView* m_pView = nullptr;
};

// While a scene transition runs, the screen images it cross-fades are drawn by the transition, each
// once a pass, and the model's own list is not drawn beside them; once it has ended, the model's list
// is drawn again: the same list after a scene of the camera alone, none after a scene that brings its
// own display settings (and with them its screen images, none yet).
TEST_F(WindowFramesTest, AScenesTransitionDrawsTheScreenImagesInsteadOfTheModel)
{
    const std::vector<std::string> both = {"Paper under", "Logo over"};
    struct Case
    {
        const char* what;
        int flags;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the camera alone", kPageCamera, both},
        {"the camera and the display settings", kPageCamera | kPageRenderingOptions, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!Open(false))
            GTEST_SKIP() << "no OpenGL context on this system";
        CPageOptions::SetDefaultShowTransition(true);
        std::vector<std::string> notes;
        CViewPage* pScene = nullptr;
        {
            CUndoSuspend suspend(true);
            CWatermarkManager* pManager = m_pModel->GetWatermarkManager();
            pManager->AddWatermark(new NotedWatermark(u"Paper", true, notes));
            pManager->AddWatermark(new NotedWatermark(u"Logo", false, notes));
            m_pModel->GetRenderingOptions()->SetDisplayWatermarks(true);
            Look(CPoint3d(10, -10, 3), CPoint3d(0, 0, 0));
            pScene = m_pView->InsertPage(-1, c.flags, CString(), CString(), true);
            pScene->SetTransitionTime(1.0);
            Look(CPoint3d(20, -10, 3), CPoint3d(0, 0, 0));
        }
        Frame();
        EXPECT_EQ(notes, both);

        m_pView->GoToPage(pScene);
        ASSERT_NE(m_pView->GetCurrentAnimationObject(), nullptr);
        std::vector<std::vector<std::string>> frames;
        while (m_pView->GetCurrentAnimationObject() != nullptr && frames.size() < 200)
        {
            notes.clear();
            Frame();
            frames.push_back(notes);
            EXPECT_TRUE(m_pGLView->hasPendingFrame()) << "the window's timer brings the next frame";
            platform::RunLoop::main().advance(0.05);
        }
        EXPECT_EQ(m_pView->GetCurrentAnimationObject(), nullptr) << "the transition ended";
        ASSERT_GT(frames.size(), 5u);
        // The last frame is drawn after the transition's end step: it shows where it ended.
        for (size_t i = 0; i + 1 < frames.size(); ++i)
            EXPECT_EQ(frames[i], both) << "frame " << i;
        EXPECT_EQ(frames.back(), c.after);
        notes.clear();
        Frame();
        EXPECT_EQ(notes, c.after);
        Close();
    }
}

} // namespace
