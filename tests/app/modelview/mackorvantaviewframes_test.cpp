// Frames of a model window's view as the window draws them: a GL view on its pbuffer in a headless
// window, its model view painting the document's model, animation frames on the window's timer.
#include "app/modelview/mackorvantaview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/selectionset.h"
#include "model/materials/dib.h"
#include "model/materials/materialmanager.h"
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
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undoopenclose.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "render/renderengine.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr CColor kBackground(255, 255, 255, 255);

std::string Text(CColor c)
{
    return "(" + std::to_string(c.GetRed()) + ", " + std::to_string(c.GetGreen()) + ", " +
           std::to_string(c.GetBlue()) + ")";
}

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
    CColor PixelAt(const CPoint3d& model)
    {
        CPoint3d screen;
        EXPECT_TRUE(m_pView->ModelToScreen(model, &screen));
        unsigned char rgba[4] = {};
        const int x = static_cast<int>(screen.X()), y = kHeight - 1 - static_cast<int>(screen.Y());
        EXPECT_TRUE(m_pGLView->readPixels(platform::Rect{double(x), double(y), 1, 1}, rgba, true));
        return CColor(rgba[0], rgba[1], rgba[2], 255);
    }

    CMaterial* Colour(CColor colour)
    {
        return m_pModel->GetRootComponent()->GetMaterialManager()->GetColorMaterial(colour);
    }
    // A face over new vertices and edges in the component, coloured on both sides.
    CFace* FaceIn(CComponent* pIn, std::vector<CPoint3d> corners, const CPlane& plane, CColor colour)
    {
        CUndoSuspend suspend(true);
        std::vector<CEdge*> edges;
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : corners)
            vertices.push_back(new CVertex(p));
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
            pIn->AddElement(edges.back());
        }
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        pIn->AddElement(pFace);
        pFace->SetMaterial(Colour(colour));
        pFace->SetBackMaterial(Colour(colour));
        return pFace;
    }

    platform::VirtualClockScope m_clock;
    bool m_bEngine = false;
    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
    std::unique_ptr<platform::Window> m_window;
    KorvantaGLView* m_pGLView = nullptr;
    CMacKorvantaView* m_pView = nullptr;
};

// A board standing in the x-z plane turns about its z axis to face the camera, except while it or
// another instance of its definition is open for editing: then it keeps the placement it has, on the
// screen and in the model.
TEST_F(WindowFramesTest, AFaceCameraInstanceKeepsItsPlainTransformWhileOpenForEditing)
{
    const CColor red(220, 0, 0, 255);
    // The scene graph's road (the engine up) turns the boards as well; its frames leave fontconfig
    // allocations behind that the leak checker reports, so only the model's own road is drawn here.
    for (bool bEngine : {false})
    {
        SCOPED_TRACE(bEngine ? "through the scene graph" : "by the model's own drawing");
        if (!Open(bEngine))
            GTEST_SKIP() << "no OpenGL context on this system";
        CComponentInstance* pBoard = nullptr;
        CComponentInstance* pSibling = nullptr;
        {
            CUndoSuspend suspend(true);
            CString name(u"Board");
            CComponentDefinition* pDefinition =
                CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
            m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
            FaceIn(pDefinition, {{-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}}, CPlane(0, -1, 0, 0), red);
            pDefinition->GetBehavior()->SetAlwaysFaceCamera(true);
            pBoard = pDefinition->CreateInstance();
            m_pModel->GetRootComponent()->AddElement(pBoard);
            pSibling = pDefinition->CreateInstance();
            m_pModel->GetRootComponent()->AddElement(pSibling);
            pSibling->SetTransform(CTransformation::Translation(CVector3d(0, 6, 0)));
        }
        // Seen along +y the boards face the camera as placed.
        Look(CPoint3d(0, -20, 1), CPoint3d(0, 3, 1));
        Frame();
        const CTransformation placed = pBoard->GetTransform();
        const CTransformation siblingPlaced = pSibling->GetTransform();
        EXPECT_EQ(Text(PixelAt(CPoint3d(0.5, 0, 1))), Text(PixelAt(CPoint3d(-0.5, 0, 1))));
        EXPECT_NE(Text(PixelAt(CPoint3d(0.5, 0, 1))), Text(kBackground));

        CUndoOpenClose::Open(m_pModel, pBoard);
        ASSERT_TRUE(m_pModel->IsDefinitionBeingEdited(pBoard->GetDefinition()));
        // From +x the boards would turn to face the camera; open, both stay edge-on.
        Look(CPoint3d(20, 3, 1), CPoint3d(0, 3, 1));
        for (int frame = 0; frame < 2; ++frame)
        {
            Frame();
            EXPECT_TRUE(pBoard->GetTransform() == placed) << "frame " << frame;
            EXPECT_TRUE(pSibling->GetTransform() == siblingPlaced) << "frame " << frame;
            EXPECT_EQ(Text(PixelAt(CPoint3d(0, 0.6, 1))), Text(kBackground)) << "the open board, edge-on";
            EXPECT_EQ(Text(PixelAt(CPoint3d(0, 6.6, 1))), Text(kBackground)) << "its sibling, edge-on";
        }

        // Closed again, both face the camera.
        CUndoOpenClose::Close(m_pModel, pBoard);
        Frame();
        EXPECT_NE(Text(PixelAt(CPoint3d(0, 0.6, 1))), Text(kBackground));
        EXPECT_NE(Text(PixelAt(CPoint3d(0, 6.6, 1))), Text(kBackground));
        Close();
    }
}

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

// Zooming to the selection through the window: the selected face fills the view's middle, the rest of
// the model moves out of it.
TEST_F(WindowFramesTest, ZoomSelectionFitsTheSelectedFace)
{
    if (!Open(false))
        GTEST_SKIP() << "no OpenGL context on this system";
    const CColor blue(0, 0, 200, 255), green(0, 160, 0, 255);
    CFace* pSmall = FaceIn(m_pModel->GetRootComponent(), {{8, 8, 0}, {9, 8, 0}, {9, 9, 0}, {8, 9, 0}},
                           CPlane(0, 0, 1, 0), blue);
    FaceIn(m_pModel->GetRootComponent(), {{-10, -10, 0}, {0, -10, 0}, {0, 0, 0}, {-10, 0, 0}},
           CPlane(0, 0, 1, 0), green);
    Look(CPoint3d(0, 0, 40), CPoint3d(0, 0, 0));
    Frame();
    const CColor before = PixelAt(CPoint3d(8.5, 8.5, 0));
    EXPECT_NE(Text(before), Text(kBackground)) << "in view, small";

    m_pModel->GetSelectionSet().Add(pSmall, true);
    m_pView->ZoomSelection();
    Frame();
    CPoint3d low, high;
    ASSERT_TRUE(m_pView->ModelToScreen(CPoint3d(8, 8, 0), &low));
    ASSERT_TRUE(m_pView->ModelToScreen(CPoint3d(9, 9, 0), &high));
    const double width = std::fabs(high.X() - low.X()), height = std::fabs(high.Y() - low.Y());
    EXPECT_GT(std::max(width / kWidth, height / kHeight), 0.8) << width << " x " << height;
    EXPECT_LE(std::max(width / kWidth, height / kHeight), 1.0);
    // The window's middle shows the selected face, its corner what lies beyond it.
    unsigned char middle[4] = {}, corner[4] = {};
    ASSERT_TRUE(m_pGLView->readPixels(platform::Rect{kWidth / 2, kHeight / 2, 1, 1}, middle, true));
    ASSERT_TRUE(m_pGLView->readPixels(platform::Rect{1, 1, 1, 1}, corner, true));
    EXPECT_EQ(Text(CColor(middle[0], middle[1], middle[2], 255)), Text(PixelAt(CPoint3d(8.5, 8.5, 0))));
    EXPECT_GT(middle[2], middle[1]) << "blue: " << Text(CColor(middle[0], middle[1], middle[2], 255));
}

} // namespace
