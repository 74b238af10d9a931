// How the axes of a component open for editing show in a view: a tripod of lines or camera-facing
// ribbons, and for a glued component the shaded rectangle of its bounds on the face it sits on.
#include <GL/gl.h>

#include "foundation/color.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/components/componentcs.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

void CComponentCS::Draw(IModelView* pView)
{
    if (pView == nullptr || m_axisPixels <= 0 || pView->GetDrawMode() == kDrawItemBuffer)
        return;
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    pView->DepthFunc(GL_LEQUAL);
    if (!m_bDepthTest)
        glDisable(GL_DEPTH_TEST);
    pView->SetLighting(false);
    // The model length that m_axisPixels cover at the origin, so the axes keep their size on
    // screen. It is taken before PushTransform, as m_origin is in the outer coordinates.
    const double size = pView->PixelsToModel(m_axisPixels, m_origin);

    CVector3d eye(0.0, 0.0, 1.0);
    if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
    {
        const CCamera& camera = pDefinition->GetCamera();
        // In perspective the eye direction runs from the origin to the camera; in a parallel view
        // it is the reverse of the viewing direction everywhere.
        if (camera.GetPerspective())
            eye = camera.GetEye() - m_origin;
        else
            eye = -CVector3d(camera.GetDirection());
    }
    pView->PushTransform(GetTransformation(), true);
    // The ribbons are built in the axes' own coordinates, so the eye direction goes there too.
    if (pView->IsTransformActive())
        eye = pView->GetInverseTransformation() * eye;
    if (eye.Length() > 0.0)
        eye = eye / eye.Length();

    DrawAxis(pView, eye, CPoint3d(0, 0, 0), CPoint3d(size, 0, 0), 3.0, 0.7, 0.0, 0.0);
    DrawAxis(pView, eye, CPoint3d(0, 0, 0), CPoint3d(0, size, 0), 3.0, 0.0, 0.7, 0.0);
    if (!m_bGlued)
    {
        DrawAxis(pView, eye, CPoint3d(0, 0, 0), CPoint3d(0, 0, size), 3.0, 0.0, 0.0, 0.7);
    }
    else
    {
        // A glued component shows a cross in the plane z = 0 instead of a z axis: size 40 gives q
        // = 10 and diagonals between corners at -10 and 10.
        const double q = size / 4.0;
        DrawAxis(pView, eye, CPoint3d(-q, -q, 0), CPoint3d(q, q, 0), 3.0, 0.0, 0.0, 0.7);
        DrawAxis(pView, eye, CPoint3d(q, -q, 0), CPoint3d(-q, q, 0), 3.0, 0.0, 0.0, 0.7);
    }
    if (!m_bDepthTest)
        glEnable(GL_DEPTH_TEST);
    if (m_bGlued && m_bShowBounds)
    {
        // A copy, so m_bounds keeps its value. Taking in the origin makes the rectangle reach the
        // axes; a box of 3 by 4 by 0 then has a diagonal of 5 and passes 0.5 to Expand.
        CBoundingBox3d box = m_bounds;
        box.Add(CPoint3d(0, 0, 0));
        box.Expand(0.1 * box.GetDiagonal());
        DrawBoundsRectangle(box.GetMin(), box.GetMax(), pView);
    }
    pView->DepthFunc(depthFunc);
    pView->PopTransform(true);
    pView->SetLineWidth(1.0);
}

void CComponentCS::DrawAxis(IModelView* pView, const CVector3d& eye, const CPoint3d& start,
                            const CPoint3d& end, double width, double red, double green, double blue)
{
    if (!m_bRibbons)
    {
        pView->DrawStyledLine(start, end, CColor(red, green, blue, 1.0), width, 0);
        return;
    }
    const CVector3d v = end - start;
    const double length = v.Length();
    // The cross product is perpendicular to both the eye direction and the axis, so the ribbon
    // runs along the axis and faces the viewer. Its half-width is length * m_ribbonWidth: 40 and
    // 0.05 give 2, a ribbon 4 wide. An axis pointing straight at the eye has a zero product, and
    // its quad collapses to no width.
    CVector3d n = eye.Cross(v);
    const double nLength = n.Length();
    n = nLength > 0.0 ? n * (length * m_ribbonWidth / nLength) : CVector3d(0, 0, 0);
    pView->SetColor(red, green, blue, 1.0);
    pView->SetLineWidth(width);
    pView->Begin(GL_QUADS);
    pView->Vertex(start - n);
    pView->Vertex(start + n);
    pView->Vertex(end + n);
    pView->Vertex(end - n);
    pView->End();
}

void CComponentCS::DrawBoundsRectangle(const CPoint3d& min, const CPoint3d& max, IModelView* pView)
{
    // The rectangle lies on the face the component sits on; the negative offset pulls it towards
    // the viewer so that the two do not fight for the same depth.
    pView->PushPolygonOffset(true, -2.5, -2.5);
    const bool bBlend = glIsEnabled(GL_BLEND) == GL_TRUE;
    if (!bBlend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // Depth writes stay off so that the translucent rectangle does not hide what is drawn behind
    // it later.
    glDepthMask(GL_FALSE);
    pView->SetColor(0.5, 0.5, 0.5, 0.3);
    pView->Begin(GL_QUADS);
    pView->Vertex(min.m_x, min.m_y, 0.0);
    pView->Vertex(max.m_x, min.m_y, 0.0);
    pView->Vertex(max.m_x, max.m_y, 0.0);
    pView->Vertex(min.m_x, max.m_y, 0.0);
    pView->End();
    glDepthMask(depthMask);
    if (!bBlend)
        glDisable(GL_BLEND);
    pView->PopPolygonOffset();
}
