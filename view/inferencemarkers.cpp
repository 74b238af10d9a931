/*
 * Projects a model point to window coordinates, whose y runs downwards, and draws a square there
 * under a temporary orthographic projection of one unit per pixel, whose y runs upwards. Both
 * drawing functions scale their size through ViewPixels, turn the depth test off so that the model
 * cannot hide the marker, and pop both matrices before returning in modelview mode. The icon is a
 * blended texture drawn with direct OpenGL calls; the square goes through the view's own calls in
 * one colour.
 */
#include "view/inferencemarkers.h"

#include <GL/gl.h>

#include <cmath>

#include "model/scenes/viewdefinition.h"
#include "view/inferenceiconmanager.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

// A size in points as the view's pixels, finer on a dense screen.
int ViewPixels(ISketchView* pView, int points)
{
    // A scale of 1, zero, below zero or NaN returns the points unchanged. Otherwise 16 points
    // become 24 pixels at 1.5 and 32 at 2.0.
    const double scale = pView->GetPixelScale();
    return scale > 0.0 && scale != 1.0 ? static_cast<int>(std::lround(points * scale)) : points;
}

} // namespace

void DrawInferenceIcon(ISketchView* pView, const CPoint3d& point, int iconIndex)
{
    InferenceIconManager* pIcons = pView->GetInferenceIconManager();
    CPoint3d screen;
    if (pIcons == nullptr || !pView->ModelToScreen(point, &screen))
        return;
    const int size = ViewPixels(pView, pIcons->icon_size_);
    const int half = size / 2;
    const int x = static_cast<int>(screen.X());
    const int y = static_cast<int>(screen.Y());
    int viewport[4] = {0, 0, 0, 0};
    pView->GetViewDefinition()->GetViewport(viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    // Fetched before the drawing state is set up, because the first call loads every icon and ends
    // with GL_TEXTURE_2D disabled.
    const GLuint texture = pIcons->GetIcon(iconIndex);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With lighting off, white keeps the icon's own colours under the modulating environment
    // LoadIcon sets.
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    const double left = x - half;
    // Turns y over: with height 600, y 50 and size 16, bottom is 542 and the top edge 558, centred
    // 50 pixels below the upper border.
    const double bottom = height - y - half;
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 0.0);
    glVertex2d(left, bottom);
    glTexCoord2d(1.0, 0.0);
    glVertex2d(left + size, bottom);
    glTexCoord2d(1.0, 1.0);
    glVertex2d(left + size, bottom + size);
    glTexCoord2d(0.0, 1.0);
    glVertex2d(left, bottom + size);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void DrawSquareMarker(ISketchView* pView, const CPoint3d& point, CColor color, int size)
{
    if (pView->GetFeedbackState() == 1)
        return;
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    CPoint3d window;
    if (pDefinition == nullptr || !pDefinition->Project(point, window))
        return;
    int viewport[4] = {0, 0, 0, 0};
    pDefinition->GetViewport(viewport);
    const double width = viewport[2];
    const double height = viewport[3];
    size = ViewPixels(pView, size);
    const int half = size / 2;
    const double left = window.X() - half;
    const double bottom = height - window.Y() - half;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The vertices' z of 0 lies on the near plane of this depth range, so the square is not
    // clipped.
    glOrtho(0.0, width, 0.0, height, 0.0, 1.0);
    pView->SetLighting(false);
    glDisable(GL_DEPTH_TEST);
    pView->SetColor(color);
    pView->Begin(GL_QUADS);
    pView->Vertex(left, bottom, 0.0);
    pView->Vertex(left + size, bottom, 0.0);
    pView->Vertex(left + size, bottom + size, 0.0);
    pView->Vertex(left, bottom + size, 0.0);
    pView->End();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
