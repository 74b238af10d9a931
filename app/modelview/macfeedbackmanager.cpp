#define GL_GLEXT_PROTOTYPES 1
#include "app/modelview/macfeedbackmanager.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "foundation/cexception.h"
#include "geometry/point3d.h"
#include "model/scenes/viewdefinition.h"
#include "platform/gl/glcontext.h"
#include "view/document/shellservices.h"

using tavrel::geometry::CPoint3d;

namespace
{

// Rectangle arithmetic stays far inside int, whatever a projection near the eye gives.
constexpr long long kFar = 1 << 28;

int Clamped(long long value)
{
    return static_cast<int>(std::clamp(value, -kFar, kFar));
}

// Toward zero, as the window's pixels are counted; none for a coordinate that is not a number.
std::optional<long long> Truncated(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    return static_cast<long long>(std::clamp(value, -static_cast<double>(kFar), static_cast<double>(kFar)));
}

bool IsEmpty(const RECT& rect)
{
    return !(rect.left < rect.right && rect.top < rect.bottom);
}

RECT MakeRect(long long left, long long top, long long right, long long bottom)
{
    return RECT{Clamped(left), Clamped(top), Clamped(right), Clamped(bottom)};
}

bool ShowsWindowSurface(KorvantaGLView* pGLView)
{
    platform::OpenGLContext* pContext = pGLView != nullptr ? pGLView->openGLContext() : nullptr;
    platform::gl::Drawable* pDrawable = pContext != nullptr ? pContext->drawable() : nullptr;
    // A window drawn through shared memory has one buffer, as a pbuffer has: what is drawn over it
    // reaches the window with a present.
    return pDrawable != nullptr && pDrawable->hasFrontBuffer();
}

// The buffer of the current context that holds what it shows: a window surface's front buffer; a
// pbuffer's only buffer, its back buffer. The engine draws a frame with a context of its own, into a
// pbuffer, and the window shows a copy.
GLenum PresentedBuffer(KorvantaGLView* pGLView)
{
    platform::OpenGLContext* pContext = pGLView != nullptr ? pGLView->openGLContext() : nullptr;
    return pContext != nullptr && pContext->context().isCurrent() && ShowsWindowSurface(pGLView) ? GL_FRONT
                                                                                                 : GL_BACK;
}

// Window pixels addressed one to one over the view's client area, with nothing between the pixels
// and the buffer that could change them; everything as it was afterwards.
class PixelCopyState
{
public:
    PixelCopyState(int width, int height)
    {
        glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
        glViewport(0, 0, width, height);
        for (GLenum capability :
             {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_DITHER, GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_FOG,
              GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
              GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE, GL_FRAGMENT_PROGRAM_ARB, GL_COLOR_SUM})
            glDisable(capability);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelZoom(1.0f, 1.0f);
        glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
        for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
            glPixelTransferf(scale, 1.0f);
        for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
            glPixelTransferf(bias, 0.0f);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
        glUseProgram(0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~PixelCopyState()
    {
        glPopClientAttrib();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_unpackBuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glUseProgram(static_cast<GLuint>(m_program));
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(m_matrixMode));
    }
    PixelCopyState(const PixelCopyState&) = delete;
    PixelCopyState& operator=(const PixelCopyState&) = delete;

private:
    GLint m_matrixMode = GL_MODELVIEW;
    GLint m_program = 0;
    GLint m_framebuffer = 0;
    GLint m_unpackBuffer = 0;
};

} // namespace

CMacFeedbackManager::CMacFeedbackManager(CMacKorvantaView* pView) : m_pView(pView) {}

bool CMacFeedbackManager::RestoreDamage()
{
    if (IsEmpty(m_rect))
        return true;
    KorvantaGLView* pGLView = m_pView != nullptr ? m_pView->GetPlatformView() : nullptr;
    if (!m_saved.empty() && pGLView != nullptr)
    {
        // Into what the window shows, which is the GL view's own drawable also when the engine drew
        // the frame; the caller's context is current again afterwards.
        const platform::gl::Binding previous = platform::gl::currentBinding();
        if (pGLView->makeCurrentContext())
        {
            // A frame shown straight from the engine's drawable is not in the view's yet.
            pGLView->openGLContext()->restoreShownFrame();
            const RECT client = m_pView->GetClientRect();
            {
                PixelCopyState state(client.right - client.left, client.bottom - client.top);
                glDrawBuffer(PresentedBuffer(pGLView));
                // Placed in window coordinates, so that no clip plane or program can move or drop it.
                glWindowPos2i(m_savedX, m_savedY);
                glDrawPixels(m_savedWidth, m_savedHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_saved.data());
            }
            // A pbuffer's pixels reach the window only as a frame handed to its peer.
            if (ShowsWindowSurface(pGLView))
                glFlush();
            else
                pGLView->openGLContext()->flushBuffer();
        }
        platform::gl::restoreBinding(previous);
    }
    SetRectEmpty(&m_rect);
    m_saved.clear();
    return true;
}

void CMacFeedbackManager::AddDamageAround(const CPoint3d& point, int size)
{
    CViewDefinition* pDefinition = m_pView != nullptr ? m_pView->GetViewDefinition() : nullptr;
    CPoint3d screen;
    if (pDefinition == nullptr || !pDefinition->Project(point, screen) || !(screen.Z() >= 0.0))
        return;
    const std::optional<long long> x = Truncated(screen.X()), y = Truncated(screen.Y());
    if (!x || !y)
        return;
    const long long half = size / 2 + 1;
    const RECT rect = MakeRect(*x - half, *y - half, *x + half, *y + half);
    AddDamage(&rect);
}

void CMacFeedbackManager::AddDamage(const RECT* pRect)
{
    if (pRect == nullptr)
    {
        KV_ASSERT(pRect);
        return;
    }
    UnionRect(&m_rect, &m_rect, pRect);
}

void CMacFeedbackManager::AddDamageBox(double minX, double maxX, double minY, double maxY)
{
    if (!(maxX >= minX && maxY >= minY))
        return;
    const std::optional<long long> left = Truncated(minX), top = Truncated(minY), right = Truncated(maxX),
                                   bottom = Truncated(maxY);
    if (!left || !top || !right || !bottom)
        return;
    const RECT rect = MakeRect(*left - 1, *top - 1, *right + 1, *bottom + 1);
    AddDamage(&rect);
}

void CMacFeedbackManager::AddDamageSegment(const CPoint3d& start, const CPoint3d& end)
{
    CViewDefinition* pDefinition = m_pView != nullptr ? m_pView->GetViewDefinition() : nullptr;
    CPoint3d a, b;
    if (pDefinition == nullptr || !pDefinition->Project(start, a) || !pDefinition->Project(end, b))
        return;
    const std::optional<long long> ax = Truncated(a.X()), ay = Truncated(a.Y()), bx = Truncated(b.X()),
                                   by = Truncated(b.Y());
    if (!ax || !ay || !bx || !by)
        return;
    const RECT rect = MakeRect(std::min(*ax, *bx) - 1, std::min(*ay, *by) - 1, std::max(*ax, *bx) + 1,
                               std::max(*ay, *by) + 1);
    AddDamage(&rect);
}

void CMacFeedbackManager::SaveDamage()
{
    if (IsEmpty(m_rect))
        return;
    m_saved.clear();
    KorvantaGLView* pGLView = m_pView != nullptr ? m_pView->GetPlatformView() : nullptr;
    if (pGLView == nullptr)
        return;
    // The front buffer must hold the finished frame.
    if (platform::gl::currentBinding().context != nullptr)
        glFinish();
    // Only what lies inside the drawable can be read, on every side, so that a restore puts back
    // the same part.
    const RECT client = m_pView->GetClientRect();
    const int width = client.right - client.left, height = client.bottom - client.top;
    const int left = std::max(m_rect.left, 0), right = std::min(m_rect.right, width);
    const int top = std::max(m_rect.top, 0), bottom = std::min(m_rect.bottom, height);
    if (right <= left || bottom <= top)
        return;
    m_savedX = left;
    m_savedY = height - bottom;
    m_savedWidth = right - left;
    m_savedHeight = bottom - top;
    m_saved.resize(static_cast<size_t>(m_savedWidth) * static_cast<size_t>(m_savedHeight) * 4);
    if (!pGLView->readPixels(platform::Rect{static_cast<double>(m_savedX), static_cast<double>(m_savedY),
                                            static_cast<double>(m_savedWidth),
                                            static_cast<double>(m_savedHeight)},
                             m_saved.data(), true))
        m_saved.clear();
}

void CMacFeedbackManager::Reset()
{
    SetRectEmpty(&m_rect);
    m_saved.clear();
    // On the context the frame is drawn with, which the paint has made current.
    KorvantaGLView* pGLView = m_pView != nullptr ? m_pView->GetPlatformView() : nullptr;
    if (pGLView == nullptr || platform::gl::currentBinding().context == nullptr)
        return;
    glReadBuffer(PresentedBuffer(pGLView));
    glDrawBuffer(GL_BACK);
}

CMacFeedbackManager* CMacKorvantaView::GetFeedbackManager()
{
    if (m_pFeedbackManager == nullptr)
        m_pFeedbackManager = new CMacFeedbackManager(this);
    return m_pFeedbackManager;
}
