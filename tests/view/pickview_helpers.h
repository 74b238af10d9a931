// Shared pieces of the picking and analyser tests: a real view (with a pbuffer when the test reads
// pixels, else without any GL context, which picking does not need) looking along +y, and a model of
// its own whose faces are rectangles standing across the view.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "view/sketchview.h"

namespace kvtest
{

class PickView : public CSketchView
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    explicit PickView(bool bWithContext = false)
    {
        if (bWithContext)
        {
            IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 8, 0, 0, 0);
            m_bReady = pContext != nullptr;
            SetGLContext(pContext);
        }
        OnSize(kWidth, kHeight);
    }
    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override { ++m_invalidations; }
    // Up is +z; a perspective camera of 35 degrees or a parallel one 4 high; depths for a model
    // within `reach` of the origin.
    void LookAt(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                bool bPerspective, double reach = 60.0)
    {
        m_viewDefinition.SetEyeTargetUp(eye, target, tavrel::geometry::CVector3d(0, 0, 1));
        m_viewDefinition.SetPerspective(bPerspective);
        if (bPerspective)
            m_viewDefinition.SetFOV(35.0);
        else
            m_viewDefinition.SetParallelHeight(4.0);
        tavrel::geometry::CBoundingBox3d box;
        box.Add(tavrel::geometry::CPoint3d(-reach, -reach, -reach));
        box.Add(tavrel::geometry::CPoint3d(reach, reach, reach));
        m_viewDefinition.SetDepthRange(box);
        // As a camera the view is given: transformations pushed later find the eye in their space.
        const CCamera& camera = m_viewDefinition.GetCamera();
        PushLocalView(camera.GetEye(), camera.GetDirection());
    }
    // The window pixel a model point falls in.
    POINT Screen(const tavrel::geometry::CPoint3d& p)
    {
        tavrel::geometry::CPoint3d window;
        ModelToScreen(p, &window);
        return POINT{static_cast<LONG>(window.m_x), static_cast<LONG>(window.m_y)};
    }

    int m_invalidations = 0;

private:
    bool m_bReady = false;
};

// A model of the test's own, active while the test runs and shown in the view; built unrecorded.
class PickModelTest : public ::testing::Test
{
protected:
    explicit PickModelTest(bool bWithContext = false) : m_pModel(new CKorvantaModel()), view(bWithContext)
    {
        CKorvantaModel::SetActiveModel(m_pModel);
        view.SetModel(m_pModel);
        m_pModel->GetRenderingOptions()->SetRenderMode(2);
        m_pModel->GetRenderingOptions()->SetDisplaySketchAxes(false);
    }
    ~PickModelTest() override
    {
        view.SetModel(nullptr);
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
    }

    CVertex* V(const tavrel::geometry::CPoint3d& p)
    {
        // Exact positions: points closer than the tolerance stay apart when a test asks for them.
        for (CVertex* pVertex : m_vertices)
        {
            const tavrel::geometry::CPoint3d& q = pVertex->GetPosition();
            if (q.m_x == p.m_x && q.m_y == p.m_y && q.m_z == p.m_z)
                return pVertex;
        }
        m_vertices.push_back(new CVertex(p));
        return m_vertices.back();
    }
    CEdge* E(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b)
    {
        auto* pEdge = new CEdge(V(a), V(b), false);
        m_pModel->GetRootComponent()->AddElement(pEdge);
        return pEdge;
    }
    // The rectangle x0..x1, z0..z1 standing in the plane y = y0, facing the camera at -y.
    CFace* Rectangle(double x0, double x1, double z0, double z1, double y0)
    {
        using tavrel::geometry::CPoint3d;
        const CPoint3d c[4] = {CPoint3d(x0, y0, z0), CPoint3d(x1, y0, z0), CPoint3d(x1, y0, z1),
                               CPoint3d(x0, y0, z1)};
        std::vector<CEdge*> edges;
        for (int i = 0; i < 4; ++i)
            edges.push_back(E(c[i], c[(i + 1) % 4]));
        auto* pFace = new CFace(4, edges.data(), tavrel::geometry::CPlane(0, -1, 0, y0));
        m_pModel->GetRootComponent()->AddElement(pFace);
        return pFace;
    }

    CUndoSuspend m_suspend{true};
    CKorvantaModel* m_pModel;
    PickView view;
    std::vector<CVertex*> m_vertices;
};

} // namespace kvtest
