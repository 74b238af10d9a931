// KorvantaGLView: the OpenGL view that fills a model window. Its pixel format and context are, on this
// platform, an EGL context with a drawable of the view's size (a pbuffer while no display is used).
// Only what the view's GL context handle needs is here; the model view bound to the window comes with
// the window's own classes.
#pragma once

#include <memory>

#include "platform/gl/glcontext.h"

class KorvantaGLView
{
public:
    // The frame's size in pixels; without an EGL display the view has no context.
    KorvantaGLView(int width, int height);
    ~KorvantaGLView();
    KorvantaGLView(const KorvantaGLView&) = delete;
    KorvantaGLView& operator=(const KorvantaGLView&) = delete;

    // The view's own context; null when none could be made.
    platform::gl::Context* openGLContext() const { return m_context.get(); }
    // Makes the view's context current on its drawable; false without one.
    bool makeCurrentContext();
    // A hardware renderer behind the context, asked once and remembered.
    bool isAccelerated();

private:
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_drawable;
    // -1 not yet asked, 0 no, 1 yes.
    int m_isAccelerated = -1;
};
