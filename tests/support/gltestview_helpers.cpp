/*
 * Draws for real into an offscreen pbuffer while the base class records the same calls, so a test
 * can check both the calls and the pixels. SetCamera computes the matrices, BeginFrame loads them
 * and clears, drawing calls follow, and ReadPixel, ReadDepth or InkBox look at the result. Most
 * overrides call the RecordingView version first and then send GL what its state now holds. GL
 * refuses state changes between glBegin and glEnd, so the view tracks the primitive it has open
 * and closes it before many of them. The projection methods use the stored matrices and need no
 * frame.
 */
#include "tests/support/gltestview_helpers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/text/font.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace kvtest
{

GLTestView::GLTestView(int width, int height) : m_width(width), m_height(height)
{
    answers.viewportWidth = width;
    answers.viewportHeight = height;
    m_viewport[0] = 0;
    m_viewport[1] = 0;
    m_viewport[2] = width;
    m_viewport[3] = height;
    // Without a context these stay zero, and GLU's mappings then report failure instead of working
    // on garbage.
    std::fill(std::begin(m_projection), std::end(m_projection), 0.0);
    std::fill(std::begin(m_modelview), std::end(m_modelview), 0.0);
    m_context = platform::gl::Context::create({}, &m_why);
    if (m_context)
        m_pbuffer = m_context->createPbuffer(width, height, &m_why);
    m_bReady = m_pbuffer && m_context->makeCurrent(m_pbuffer.get());
    if (m_bReady)
        SetCamera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 45.0);
}

GLTestView::~GLTestView()
{
    if (m_context)
        m_context->doneCurrent();
}

// Changes the stored matrices only: drawing follows from the next BeginFrame, while the projection
// methods answer for the new camera at once. It leaves the matrix mode at modelview.
void GLTestView::SetCamera(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up,
                           double fovDegrees, double zNear, double zFar)
{
    m_eye = eye;
    m_direction = CUnitVector3d(eye, target);
    m_fovDegrees = fovDegrees;
    if (!m_bReady)
        return;
    // GLU builds the matrices; the view keeps them to load per frame and to map points.
    glMatrixMode(GL_PROJECTION);
    // The push and pop let GL serve as a calculator here without disturbing the matrix a frame is
    // drawing with.
    glPushMatrix();
    glLoadIdentity();
    // The cast keeps the aspect ratio fractional: 640 by 480 gives 1.333, where whole numbers
    // would give 1.
    gluPerspective(fovDegrees, static_cast<double>(m_width) / m_height, zNear, zFar);
    glGetDoublev(GL_PROJECTION_MATRIX, m_projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye.m_x, eye.m_y, eye.m_z, target.m_x, target.m_y, target.m_z, up.m_x, up.m_y, up.m_z);
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelview);
    glPopMatrix();
}

void GLTestView::BeginFrame(CColor background)
{
    if (!m_bReady)
        return;
    // Another context may have become current since the last frame, and the calls below would go
    // to it.
    m_context->makeCurrent(m_pbuffer.get());
    // The state every view's context starts with.
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_modelview);
    glClearColor(background.GetRedF(), background.GetGreenF(), background.GetBlueF(), background.GetAlphaF());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only the mark is reset, with no glEnd, so a frame must begin with no primitive open.
    m_glOpenPrimitive = -1;
    PushLocalView(m_eye, m_direction);
    // Last, so that line width, stipple, lighting and colour start each frame from the recorded
    // defaults.
    ResetDrawState();
}

// Takes window coordinates with y from the top, while GL counts rows from the bottom: in a window
// 100 high, y = 0 reads row 99. The pixel must lie inside the window, as GL leaves others
// undefined.
CColor GLTestView::ReadPixel(int x, int y)
{
    EndOpenPrimitive();
    unsigned char rgba[4] = {0, 0, 0, 0};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return CColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Gives the depth buffer's value, 0 at the near plane and 1 at the far one. It does not grow
// evenly with distance.
double GLTestView::ReadDepth(int x, int y)
{
    EndOpenPrimitive();
    float depth = 0.0f;
    glFinish();
    glReadPixels(x, m_height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// Bounds the images of the eight corners under the current transform, in fractional pixels. One
// corner at or behind the eye makes it fail, and the bounds then cover just the corners before it.
bool GLTestView::ProjectedBox(const tavrel::geometry::CBoundingBox3d& box, double& left, double& top,
                              double& right, double& bottom)
{
    left = top = 1e30;
    right = bottom = -1e30;
    for (int i = 0; i < 8; ++i)
    {
        CPoint3d screen;
        if (!ModelToScreen(box.GetCorner(i), &screen))
            return false;
        left = std::min(left, screen.m_x);
        right = std::max(right, screen.m_x);
        top = std::min(top, screen.m_y);
        bottom = std::max(bottom, screen.m_y);
    }
    return true;
}

// Finds the smallest box around pixels that differ from the background. The bounds are inclusive,
// so a single pixel gives left = right and top = bottom; with no ink the outputs are left as they
// were. The match is exact, so a faintly blended pixel counts as ink.
bool GLTestView::InkBox(CColor background, int& left, int& top, int& right, int& bottom)
{
    EndOpenPrimitive();
    std::vector<unsigned char> pixels(static_cast<size_t>(m_width) * m_height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bool bFound = false;
    for (int row = 0; row < m_height; ++row)
    {
        for (int x = 0; x < m_width; ++x)
        {
            const unsigned char* p = &pixels[(static_cast<size_t>(row) * m_width + x) * 4];
            if (CColor(p[0], p[1], p[2], p[3]) == background)
                continue;
            const int y = m_height - 1 - row;
            if (!bFound)
            {
                left = right = x;
                top = bottom = y;
                bFound = true;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return bFound;
}

// ---- GL state a view changes on its own

void GLTestView::EndOpenPrimitive()
{
    // None open is -1 and not 0, because 0 is GL_POINTS.
    if (m_glOpenPrimitive != -1)
        glEnd();
    m_glOpenPrimitive = -1;
}

void GLTestView::ApplyLineStipple(unsigned short previous, unsigned short pattern)
{
    // An unchanged pattern can be skipped in direct drawing, but a display list must hold the
    // setting itself, since it may be replayed when another pattern is in force.
    if (pattern == previous && state.currentDisplayList == 0)
        return;
    EndOpenPrimitive();
    if (pattern == 0)
    {
        glDisable(GL_LINE_STIPPLE);
        return;
    }
    glEnable(GL_LINE_STIPPLE);
    // With factor 1 each bit covers one pixel, lowest bit first: 0x00FF draws eight pixels and
    // skips eight. Pattern 0 means a solid line here, though GL would draw nothing for it, hence
    // the disable above.
    glLineStipple(1, pattern);
}

void GLTestView::ApplyColor()
{
    const CColor color = state.color;
    glColor4ub(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
}

// Sends the top of the recorded stack, or offset off when the stack is empty, so push and pop can
// share it.
void GLTestView::ApplyPolygonOffset()
{
    // Units as given: Mesa's depth units need no scaling for a software context.
    const State::PolygonOffset offset =
        state.polygonOffsets.empty() ? State::PolygonOffset{false, 0.0, 0.0} : state.polygonOffsets.back();
    if (offset.bEnabled)
        glEnable(GL_POLYGON_OFFSET_FILL);
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(static_cast<float>(offset.factor), static_cast<float>(offset.units));
}

// Outside a display list each line gets its own glBegin and glEnd. Inside one the primitive stays
// open for the next line, and whatever follows must close it first.
void GLTestView::EmitLine(const CPoint3d& p1, const CPoint3d& p2)
{
    if (m_glOpenPrimitive != GL_LINES)
    {
        EndOpenPrimitive();
        glBegin(GL_LINES);
        m_glOpenPrimitive = GL_LINES;
    }
    glVertex3d(p1.m_x, p1.m_y, p1.m_z);
    glVertex3d(p2.m_x, p2.m_y, p2.m_z);
    // Consecutive lines of a display list share one primitive.
    if (state.currentDisplayList == 0)
        EndOpenPrimitive();
    state.openPrimitive = m_glOpenPrimitive;
}

// ---- drawing

void GLTestView::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    EndOpenPrimitive();
    RecordingView::PushTransform(t, bApplyToGL);
    if (bApplyToGL)
    {
        double m[16];
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Multiplies on the right, so with nested transforms the innermost acts on a vertex first.
        glMultMatrixd(t.GetMatrix(m));
    }
}

void GLTestView::PopTransform(bool bApplyToGL)
{
    EndOpenPrimitive();
    // Asked before the base pops, as the answer afterwards would be about the level below. The
    // flag must match the one given to PushTransform, or GL's stack and the recorded one drift
    // apart.
    const bool bPushed = TransformDepth() > 0;
    RecordingView::PopTransform(bApplyToGL);
    if (bApplyToGL && bPushed)
        glPopMatrix();
}

void GLTestView::DrawLine(const CPoint3d& p1, const CPoint3d& p2)
{
    RecordingView::DrawLine(p1, p2);
    EmitLine(p1, p2);
}

void GLTestView::DrawStyledLine(const CPoint3d& p1, const CPoint3d& p2, const CColor& color,
                                const double& width, const unsigned short& stipple)
{
    // Taken before the base call records the new pattern; ApplyLineStipple needs the old one to
    // see a change.
    const unsigned short previous = state.lineStipple;
    EndOpenPrimitive();
    RecordingView::DrawStyledLine(p1, p2, color, width, stipple);
    glDisable(GL_LIGHTING);
    ApplyColor();
    ApplyLineStipple(previous, stipple);
    glLineWidth(static_cast<float>(state.lineWidth));
    EmitLine(p1, p2);
}

void GLTestView::Begin(int primitiveType)
{
    RecordingView::Begin(primitiveType);
    // An open primitive of the same kind is continued, so lines gathered by EmitLine in a display
    // list run on into it.
    if (m_glOpenPrimitive == primitiveType)
        return;
    EndOpenPrimitive();
    glBegin(primitiveType);
    m_glOpenPrimitive = primitiveType;
}

void GLTestView::End()
{
    RecordingView::End();
    EndOpenPrimitive();
}

void GLTestView::Vertex(const CPoint3d& point)
{
    RecordingView::Vertex(point);
    glVertex3d(point.m_x, point.m_y, point.m_z);
}

void GLTestView::Vertex(double x, double y, double z)
{
    RecordingView::Vertex(x, y, z);
    glVertex3d(x, y, z);
}

void GLTestView::DrawText(CKvFont* font, const CPoint3d& point, const CString& text, int alignment,
                          int justification, const CColor* color, bool bFrame, bool bText,
                          bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                          IGLTextCache* cache)
{
    EndOpenPrimitive();
    RecordingView::DrawText(font, point, text, alignment, justification, color, bFrame, bText, bScreenAligned,
                            plane, bKeepReadable, cache);
    // The font draws through this view, so its own calls are recorded and rendered in turn. With
    // no font the call is just recorded.
    if (font != nullptr)
        font->DrawText(this, point, text, alignment, justification, color, bFrame, bText, bScreenAligned,
                       plane, bKeepReadable, cache);
}

void GLTestView::DepthFunc(int func)
{
    RecordingView::DepthFunc(func);
    glDepthFunc(static_cast<GLenum>(func));
}

void GLTestView::ResetDrawState()
{
    EndOpenPrimitive();
    RecordingView::ResetDrawState();
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LIGHTING);
    // The base has reset the recorded colour by now, and this passes it on to GL.
    ApplyColor();
}

void GLTestView::SetLineWidth(double width)
{
    EndOpenPrimitive();
    RecordingView::SetLineWidth(width);
    glLineWidth(static_cast<float>(state.lineWidth));
}

void GLTestView::SetLineStipple(unsigned short pattern)
{
    const unsigned short previous = state.lineStipple;
    RecordingView::SetLineStipple(pattern);
    ApplyLineStipple(previous, pattern);
}

bool GLTestView::SetLighting(bool bOn)
{
    EndOpenPrimitive();
    RecordingView::SetLighting(bOn);
    if (bOn)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    return true;
}

void GLTestView::PushPolygonOffset(bool bEnabled, double factor, double units)
{
    RecordingView::PushPolygonOffset(bEnabled, factor, units);
    ApplyPolygonOffset();
}

void GLTestView::PopPolygonOffset()
{
    RecordingView::PopPolygonOffset();
    ApplyPolygonOffset();
}

void GLTestView::SetColor(CColor color)
{
    RecordingView::SetColor(color);
    // A colour with all four parts zero is recorded but not sent, so GL keeps its current one.
    // Opaque black has a nonzero alpha and does go through.
    if (color.GetRGBA() != 0)
        ApplyColor();
}

void GLTestView::SetColor(double red, double green, double blue, double alpha)
{
    RecordingView::SetColor(red, green, blue, alpha);
    if (CColor(red, green, blue, alpha).GetRGBA() != 0)
        ApplyColor();
}

bool GLTestView::SetGLMaterial(int side, const CColor& color, int face, int pass)
{
    RecordingView::SetGLMaterial(side, color, face, pass);
    float rgba[4];
    color.GetFloatRGBA(rgba);
    // Only the face and colour reach GL; side and pass are for the record.
    glMaterialfv(static_cast<GLenum>(face), GL_AMBIENT_AND_DIFFUSE, rgba);
    return true;
}

bool GLTestView::MakeCurrent()
{
    RecordingView::MakeCurrent();
    return m_bReady && m_context->makeCurrent(m_pbuffer.get());
}

// ---- the camera's answers (window points with y counted from the top)

bool GLTestView::ProjectWorld(const CPoint3d& world, CPoint3d* screen) const
{
    // Points at or behind the eye have no image.
    const CVector3d toPoint(world.m_x - m_eye.m_x, world.m_y - m_eye.m_y, world.m_z - m_eye.m_z);
    // gluProject rejects only w = 0, so a point behind the eye would come back as a mirrored image
    // in the window.
    if (m_direction.Dot(toPoint) <= 0.0)
        return false;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (gluProject(world.m_x, world.m_y, world.m_z, m_modelview, m_projection, m_viewport, &x, &y, &z) !=
        GL_TRUE)
        return false;
    *screen = CPoint3d(x, m_height - y, z);
    return true;
}

double GLTestView::ModelLengthOfPixels(int pixels, const CPoint3d& local) const
{
    if (pixels < 1)
        return 0.0;
    const CPoint3d world = CurrentTransformation() * local;
    const double depth =
        m_direction.Dot(CVector3d(world.m_x - m_eye.m_x, world.m_y - m_eye.m_y, world.m_z - m_eye.m_z));
    const double viewHeight = 2.0 * depth * std::tan(m_fovDegrees * std::numbers::pi / 360.0);
    return pixels * viewHeight / m_height * state.pixelScale;
}

CRay3d GLTestView::GetPickRay(POINT point)
{
    RecordingView::GetPickRay(point);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Window depth 1 is the far plane; the ray runs from the eye through that point, in world
    // coordinates whatever transform is pushed.
    gluUnProject(point.x, m_height - point.y, 1.0, m_modelview, m_projection, m_viewport, &x, &y, &z);
    return CRay3d(m_eye, CUnitVector3d(m_eye, CPoint3d(x, y, z)));
}

double GLTestView::PixelsToModel(int pixels, const CPoint3d& point)
{
    RecordingView::PixelsToModel(pixels, point);
    return ModelLengthOfPixels(pixels, point);
}

CVector3d GLTestView::PixelsToLocalModel(int pixels, const CPoint3d& point)
{
    RecordingView::PixelsToLocalModel(pixels, point);
    const double length = ModelLengthOfPixels(pixels, point);
    const CVector3d scales = CurrentTransformation().GetScales();
    // Undoes the current transform's scale on each axis: a length of 0.8 under scales (2, 1, 1)
    // becomes (0.4, 0.8, 0.8). The scales must not be zero.
    return CVector3d(length / scales.m_x, length / scales.m_y, length / scales.m_z);
}

bool GLTestView::ModelToScreen(const CPoint3d& model, CPoint3d* screen)
{
    RecordingView::ModelToScreen(model, screen);
    return ProjectWorld(CurrentTransformation() * model, screen);
}

// Reverses ModelToScreen: the z it takes is the window depth that one returns, and the inverse
// transform brings the world point back to local coordinates.
bool GLTestView::ScreenToModel(const CPoint3d& screen, CPoint3d* model)
{
    RecordingView::ScreenToModel(screen, model);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (gluUnProject(screen.m_x, m_height - screen.m_y, screen.m_z, m_modelview, m_projection, m_viewport, &x,
                     &y, &z) != GL_TRUE)
        return false;
    *model = CurrentInverse() * CPoint3d(x, y, z);
    return true;
}

} // namespace kvtest
