// The view definition handed to GL: its projection and view matrices.
#include <GL/gl.h>

#include "geometry/transformation.h"
#include "model/scenes/viewdefinition.h"

using tavrel::geometry::CTransformation;

void CViewDefinition::LoadGLMatrices()
{
    UpdateFrustumPlanes();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_projectionMatrix.m_m);
    CTransformation view;
    if (m_camera.GetViewTransformation(&view, true) < 0.0)
        view.SetIdentity();
    double modelView[16];
    view.GetMatrix(modelView);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelView);
}
