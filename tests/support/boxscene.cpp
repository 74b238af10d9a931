/*
 * Builds a small model of faces and edges through the model's API and shows it in an off-screen
 * view whose frames can be read back pixel by pixel. The scene's constructor makes its model
 * active, builds the geometry with undo suspended, then hands the model to the view and sets the
 * camera. Faces are built from rings of edges, and edges from vertices; two maps keyed by owner
 * let neighbouring faces share both. The view's reading methods work on the current frame buffer,
 * so a frame has to be drawn before they are called.
 */
#include "tests/support/boxscene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/draw/offscreenglcontext.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace kvtest
{

// ---- the view

BoxSceneView::BoxSceneView()
{
    IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 8, 0, 0, 0);
    // With no context the view is still constructed but reports itself not ready, which is what
    // KV_REQUIRE_BOX_SCENE tests to skip.
    m_bReady = pContext != nullptr;
    SetGLContext(pContext);
    OnSize(kWidth, kHeight);
}

void BoxSceneView::LookAt(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up, double fovDegrees)
{
    m_viewDefinition.SetPerspective(true);
    m_viewDefinition.SetFOV(fovDegrees);
    m_viewDefinition.SetEyeTargetUp(eye, target, up);
    StoreCameraInModel();
}

void BoxSceneView::SwapBuffers()
{
    // The base class swaps first and the count goes up before the callback runs, so a callback
    // that reads m_swaps sees this frame included.
    CSketchView::SwapBuffers();
    ++m_swaps;
    if (m_onSwap)
        m_onSwap();
}

void BoxSceneView::DrawModel()
{
    if (m_onDrawModel)
        m_onDrawModel();
    CSketchView::DrawModel();
}

CColor BoxSceneView::ReadPixel(int x, int y)
{
    MakeCurrent();
    glFinish();
    unsigned char rgba[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom while callers count from the top, so the row is turned over:
    // y = 0 reads row 239 and y = 239 reads row 0.
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return CColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

POINT BoxSceneView::ScreenPoint(const CPoint3d& point)
{
    CPoint3d screen;
    ModelToScreen(point, &screen);
    // Floor, not a bare cast, because a cast rounds towards zero: -0.4 must give -1, outside the
    // window, and not pixel 0.
    return POINT{static_cast<int>(std::floor(screen.m_x)), static_cast<int>(std::floor(screen.m_y))};
}

int BoxSceneView::CountPixels(const std::function<bool(CColor)>& test)
{
    MakeCurrent();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Rows are packed without padding, which matches the buffer of 320 * 240 * 4 = 307200 bytes
    // and lets the loop below step by four.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (test(CColor(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3])))
            ++count;
    return count;
}

// Projects the eight corners, takes their convex hull and measures that. The corners are projected
// without clipping to the window here, so parts of the box outside it can count too.
double BoxSceneView::ProjectedArea(const CBoundingBox3d& box)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 8; ++i)
    {
        CPoint3d screen;
        ModelToScreen(box.GetCorner(i), &screen);
        points.emplace_back(screen.m_x, screen.m_y);
    }
    // Convex hull by the monotone chain, then the shoelace formula.
    std::sort(points.begin(), points.end());
    // Positive when o, a, b turn anticlockwise in x-right, y-up axes, zero when they lie on one
    // line.
    auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                    const std::pair<double, double>& b)
    { return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first); };
    std::vector<std::pair<double, double>> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Drops the last point while it makes no strict left turn. Since zero is dropped too,
        // collinear and repeated corners do not stay in the hull, as when a box is seen face on.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The second chain walks back over the sorted points. The bound t = k + 1 keeps it from
    // popping the end of the first chain, which both chains share.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    // The second chain ends on the point the first began with, so the last entry is a duplicate
    // and is cut off.
    hull.resize(k - 1);
    double area = 0.0;
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const auto& a = hull[i];
        const auto& b = hull[(i + 1) % hull.size()];
        area += a.first * b.second - b.first * a.second;
    }
    // The sum is twice the signed area: a 10 x 10 square adds up to 200 and gives 100. The
    // absolute value makes the hull's direction irrelevant.
    return std::fabs(area) / 2.0;
}

// ---- the model

const CColor BoxScene::kFrontColor(255, 0, 0, 255);
const CColor BoxScene::kBackColor(0, 255, 255, 255);
const CColor BoxScene::kLeftColor(0, 0, 255, 255);
const CColor BoxScene::kRightColor(255, 255, 0, 255);
const CColor BoxScene::kBottomColor(255, 0, 255, 255);
const CColor BoxScene::kTopColor(0, 255, 0, 255);
// The same blue as kLeftColor. From the default camera at x = 3 the box's left side, at x = 0,
// faces away, so there the colour still tells the holed square.
const CColor BoxScene::kHoledColor(0, 0, 255, 255);
const CColor BoxScene::kBackground(255, 255, 255, 255);

BoxScene::BoxScene() : m_pModel(new CKorvantaModel())
{
    // The new model is the active one only while it is being built; the one active before is put
    // back after the undo suspension has ended.
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = m_pModel->GetRootComponent();
        CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
        pOptions->SetBackgroundColor(kBackground);
        pOptions->SetDrawHorizon(false);
        pOptions->SetDrawGround(false);
        pOptions->SetDisplayFog(false);
        pOptions->SetDisplayWatermarks(false);
        pOptions->SetDisplaySketchAxes(false);

        const std::vector<CMaterial*> colours = {Material(kLeftColor),   Material(kRightColor),
                                                 Material(kFrontColor),  Material(kBackColor),
                                                 Material(kBottomColor), Material(kTopColor)};
        const std::vector<CFace*> box = Box(pRoot, CPoint3d(0, 0, 0), CPoint3d(2, 2, 2), colours);
        std::copy(box.begin(), box.end(), m_boxFaces);
        // This must run before the holed face is made, while m_edges holds just the box's 12 edges
        // (6 faces * 4 sides, each shared by two). The map is ordered by pointer, so the order of
        // m_boxEdges says nothing about position.
        for (const auto& [key, pEdge] : m_edges)
            m_boxEdges.push_back(pEdge);

        // Its front faces -y, as the box's front does.
        m_pHoledFace = Face(pRoot, {{4, 0, 0}, {4, 0, 4}, {8, 0, 4}, {8, 0, 0}}, CPlane(0, -1, 0, 0),
                            Material(kHoledColor));
        std::vector<CEdge*> hole = Ring(pRoot, {{5, 0, 1}, {5, 0, 3}, {7, 0, 3}, {7, 0, 1}});
        m_pHole = new CLoop(static_cast<int>(hole.size()), hole.data(), CVector3d(m_pHoledFace->GetNormal()));
        m_pHoledFace->AddLoop(m_pHole);

        const CString name(u"Cube");
        m_pDefinition = CComponentDefinition::Create(&name, 0);
        pRoot->GetDefinitions()->AddDefinition(m_pDefinition, false);
        // The empty colour list leaves the cube's faces without a material. The definition is the
        // owner here, so its corner at (0, 0, 0) gets a vertex apart from the root box's.
        Box(m_pDefinition, CPoint3d(0, 0, 0), CPoint3d(0.5, 0.5, 0.5), {});
        m_pInstance = m_pDefinition->CreateInstance();
        pRoot->AddEntity(m_pInstance);
        m_pInstance->SetTransform(InstancePlacement());
    }
    CKorvantaModel::SetActiveModel(pPrevious);
    // The view gets its model before the camera is set, because LookAt ends by storing the camera
    // in the model.
    view.SetModel(m_pModel);
    LookFromFront();
}

BoxScene::~BoxScene()
{
    // The view is a member and outlives this body, so it lets go of the model before the scene's
    // reference is released.
    view.SetModel(nullptr);
    m_pModel->Release();
}

void BoxScene::LookFromFront()
{
    view.LookAt(CPoint3d(3, -16, 6), CPoint3d(3, 0, 1.5), CVector3d(0, 0, 1), 35.0);
}

CBoundingBox3d BoxScene::BoxBounds()
{
    CBoundingBox3d box;
    box.Add(CPoint3d(0, 0, 0));
    box.Add(CPoint3d(2, 2, 2));
    return box;
}

CTransformation BoxScene::InstancePlacement()
{
    // Moves the 0.5 cube to x from -2 to -1.5, clear of the box, which starts at x = 0.
    return CTransformation::Translation(CVector3d(-2, 0, 0));
}

CVertex* BoxScene::Vertex(CComponent* pOwner, const CPoint3d& p)
{
    // Coordinates are compared exactly, with no tolerance, so callers must pass identical numbers
    // for a corner they want shared. The owner is part of the key to keep components from sharing
    // vertices.
    const Key key{pOwner, p.m_x, p.m_y, p.m_z};
    auto it = m_vertices.find(key);
    if (it != m_vertices.end())
        return it->second;
    auto* pVertex = new CVertex(p);
    m_vertices[key] = pVertex;
    return pVertex;
}

CEdge* BoxScene::Edge(CComponent* pOwner, const CPoint3d& a, const CPoint3d& b)
{
    CVertex* pA = Vertex(pOwner, a);
    CVertex* pB = Vertex(pOwner, b);
    // Ordering the two vertices gives a-b and b-a the same key, since neighbouring faces run along
    // their common edge in opposite directions. The edge keeps the direction of whichever call
    // came first.
    const auto key = std::make_tuple(pOwner, std::min(pA, pB), std::max(pA, pB));
    auto it = m_edges.find(key);
    if (it != m_edges.end())
        return it->second;
    auto* pEdge = new CEdge(pA, pB, false);
    pOwner->AddEntity(pEdge);
    m_edges[key] = pEdge;
    return pEdge;
}

std::vector<CEdge*> BoxScene::Ring(CComponent* pOwner, const std::vector<CPoint3d>& corners)
{
    std::vector<CEdge*> edges;
    // The modulo closes the ring: with four corners, the last edge joins corner 3 to corner 0.
    for (size_t i = 0; i < corners.size(); ++i)
        edges.push_back(Edge(pOwner, corners[i], corners[(i + 1) % corners.size()]));
    return edges;
}

CFace* BoxScene::Face(CComponent* pOwner, const std::vector<CPoint3d>& corners, const CPlane& plane,
                      CMaterial* pMaterial)
{
    std::vector<CEdge*> edges = Ring(pOwner, corners);
    auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    pOwner->AddEntity(pFace);
    if (pMaterial != nullptr)
        pFace->SetMaterial(pMaterial);
    return pFace;
}

// Each plane holds an outward normal and the offset that makes it zero on the face: for h.m_x = 2
// the right side is (1, 0, 0, -2), and 2 - 2 = 0. Corners run anticlockwise seen from outside. The
// push order must stay -x, +x, -y, +y, -z, +z, because the constructor copies the result straight
// into m_boxFaces.
std::vector<CFace*> BoxScene::Box(CComponent* pOwner, const CPoint3d& l, const CPoint3d& h,
                                  const std::vector<CMaterial*>& materials)
{
    auto material = [&materials](size_t i) { return i < materials.size() ? materials[i] : nullptr; };
    std::vector<CFace*> faces;
    faces.push_back(Face(
        pOwner, {{l.m_x, l.m_y, l.m_z}, {l.m_x, l.m_y, h.m_z}, {l.m_x, h.m_y, h.m_z}, {l.m_x, h.m_y, l.m_z}},
        CPlane(-1, 0, 0, l.m_x), material(0)));
    faces.push_back(Face(
        pOwner, {{h.m_x, l.m_y, l.m_z}, {h.m_x, h.m_y, l.m_z}, {h.m_x, h.m_y, h.m_z}, {h.m_x, l.m_y, h.m_z}},
        CPlane(1, 0, 0, -h.m_x), material(1)));
    faces.push_back(Face(
        pOwner, {{l.m_x, l.m_y, l.m_z}, {h.m_x, l.m_y, l.m_z}, {h.m_x, l.m_y, h.m_z}, {l.m_x, l.m_y, h.m_z}},
        CPlane(0, -1, 0, l.m_y), material(2)));
    faces.push_back(Face(
        pOwner, {{l.m_x, h.m_y, l.m_z}, {l.m_x, h.m_y, h.m_z}, {h.m_x, h.m_y, h.m_z}, {h.m_x, h.m_y, l.m_z}},
        CPlane(0, 1, 0, -h.m_y), material(3)));
    faces.push_back(Face(
        pOwner, {{l.m_x, l.m_y, l.m_z}, {l.m_x, h.m_y, l.m_z}, {h.m_x, h.m_y, l.m_z}, {h.m_x, l.m_y, l.m_z}},
        CPlane(0, 0, -1, l.m_z), material(4)));
    faces.push_back(Face(
        pOwner, {{l.m_x, l.m_y, h.m_z}, {h.m_x, l.m_y, h.m_z}, {h.m_x, h.m_y, h.m_z}, {l.m_x, h.m_y, h.m_z}},
        CPlane(0, 0, 1, -h.m_z), material(5)));
    return faces;
}

CMaterial* BoxScene::Material(CColor color)
{
    CMaterial* pMaterial = m_pModel->GetRootComponent()->GetMaterialManager()->GetColorMaterial(color);
    // Recorded once per call, so a built scene lists seven materials: the six of the box in face
    // order, then the holed square's.
    m_materials.push_back(pMaterial);
    return pMaterial;
}

} // namespace kvtest
