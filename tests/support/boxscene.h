// A small model shown in a real view, for tests of what a frame shows and what a click picks. The
// model is built through the model's API: a 2 x 2 x 2 box at the origin whose six faces have known
// colours, beside it (x 4..8) a square face standing in the plane y = 0 with a 2 x 2 hole, and an
// instance of a 0.5 cube component moved to x = -2. The view is a CSketchView on a 320 x 240 pbuffer
// that draws by the model road, looking at the front (y = 0) side from in front and a little above.
//
//     kvtest::BoxScene scene;
//     KV_REQUIRE_BOX_SCENE(scene);
//     scene.view.Refresh(0, true);
//     const POINT p = scene.view.ScreenPoint(kvtest::BoxScene::FrontCentroid());
//     EXPECT_EQ(scene.view.ReadPixel(p.x, p.y), kvtest::BoxScene::kFrontColor);
#pragma once

#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/color.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "view/sketchview.h"
#include "view/viewinfo.h"

class CComponent;
class CComponentDefinition;
class CComponentInstance;
class CEdge;
class CFace;
class CKorvantaModel;
class CLoop;
class CMaterial;
class CVertex;

namespace kvtest
{

// A window view as the platform would make it, without a window: redraw requests and animation frame
// requests are counted; frames go through the model (the render Scene is not used).
class BoxSceneView : public CSketchView
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    BoxSceneView();

    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override { ++m_invalidations; }
    void ScheduleNextFrame() override { ++m_scheduledFrames; }
    void CancelNextFrame() override { ++m_cancelledFrames; }
    bool UsesSceneGraph() override { return false; }
    // The finder a test gives the view, as the window's view owns one (not owned here).
    CInputPointFinder* GetInputPointFinder() override { return m_pFinder; }
    // Counted; m_onSwap then runs (a test moves the clock there to give a frame its duration).
    void SwapBuffers() override;
    // m_onDrawModel runs first, then the model is drawn.
    void DrawModel() override;

    void LookAt(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                const tavrel::geometry::CVector3d& up, double fovDegrees);
    // Window pixel, y counted from the top.
    tavrel::utils::CColor ReadPixel(int x, int y);
    // The window pixel a model point projects to (rounded down).
    POINT ScreenPoint(const tavrel::geometry::CPoint3d& point);
    // Pixels of the whole window for which the test holds.
    int CountPixels(const std::function<bool(tavrel::utils::CColor)>& test);
    // The area in pixels of the convex hull of the box's projected corners.
    double ProjectedArea(const tavrel::geometry::CBoundingBox3d& box);

    int m_invalidations = 0;
    int m_scheduledFrames = 0;
    int m_cancelledFrames = 0;
    int m_swaps = 0;
    std::function<void()> m_onSwap;
    std::function<void()> m_onDrawModel;
    CInputPointFinder* m_pFinder = nullptr;

private:
    bool m_bReady = false;
};

class BoxScene
{
public:
    using CPoint3d = tavrel::geometry::CPoint3d;

    // Face colours: pure channels, so that a lit face seen nearly head on keeps its colour exactly.
    static const tavrel::utils::CColor kFrontColor;  // y = 0, facing -y
    static const tavrel::utils::CColor kBackColor;   // y = 2
    static const tavrel::utils::CColor kLeftColor;   // x = 0
    static const tavrel::utils::CColor kRightColor;  // x = 2
    static const tavrel::utils::CColor kBottomColor; // z = 0
    static const tavrel::utils::CColor kTopColor;    // z = 2
    static const tavrel::utils::CColor kHoledColor;  // the holed square, facing -y
    static const tavrel::utils::CColor kBackground;  // the view's clear colour

    BoxScene();
    ~BoxScene();
    BoxScene(const BoxScene&) = delete;
    BoxScene& operator=(const BoxScene&) = delete;

    // The default camera: perspective, 35 degrees, from (3, -16, 6) at (3, 0, 1.5).
    void LookFromFront();

    static tavrel::geometry::CBoundingBox3d BoxBounds();
    static CPoint3d FrontCentroid() { return CPoint3d(1, 0, 1); }
    static CPoint3d HoleCentre() { return CPoint3d(6, 0, 2); }
    // A corner of the view's frame far from the model, in window pixels.
    static POINT EmptyCorner() { return POINT{5, 5}; }
    static tavrel::geometry::CTransformation InstancePlacement();

    CKorvantaModel* m_pModel;
    BoxSceneView view;
    // In the order -x, +x, -y, +y, -z, +z.
    CFace* m_boxFaces[6] = {};
    std::vector<CEdge*> m_boxEdges;
    CFace* m_pHoledFace = nullptr;
    CLoop* m_pHole = nullptr;
    CComponentDefinition* m_pDefinition = nullptr;
    CComponentInstance* m_pInstance = nullptr;
    std::vector<CMaterial*> m_materials;

private:
    CVertex* Vertex(CComponent* pOwner, const CPoint3d& p);
    CEdge* Edge(CComponent* pOwner, const CPoint3d& a, const CPoint3d& b);
    std::vector<CEdge*> Ring(CComponent* pOwner, const std::vector<CPoint3d>& corners);
    CFace* Face(CComponent* pOwner, const std::vector<CPoint3d>& corners,
                const tavrel::geometry::CPlane& plane, CMaterial* pMaterial);
    // The six faces of an axis-aligned box, outward; colours in the order of m_boxFaces, or none.
    std::vector<CFace*> Box(CComponent* pOwner, const CPoint3d& low, const CPoint3d& high,
                            const std::vector<CMaterial*>& materials);
    CMaterial* Material(tavrel::utils::CColor color);

    using Key = std::tuple<const CComponent*, double, double, double>;
    std::map<Key, CVertex*> m_vertices;
    std::map<std::tuple<const CComponent*, CVertex*, CVertex*>, CEdge*> m_edges;
};

} // namespace kvtest

#define KV_REQUIRE_BOX_SCENE(scene)                                                                          \
    if (!(scene).view.IsReady())                                                                             \
    GTEST_SKIP() << "no off-screen OpenGL context on this system"
