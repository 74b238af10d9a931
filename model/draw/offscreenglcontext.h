// CGlContextMac: an off-screen OpenGL context the application makes for itself (bitmap rendering,
// the item buffer, texture files, printing tiles). Here both of its paths render into an EGL pbuffer;
// an accelerated request is refused where the only renderer is a software one.
#pragma once

#include <memory>
#include <string>

#include "model/draw/iglcontext.h"
#include "platform/gl/glcontext.h"

class CGlContextMac : public CGLContext
{
public:
    CGlContextMac(bool bAccelerated, int width, int height, int colorBits, int alphaBits, int stencilBits,
                  int depthBits);
    ~CGlContextMac() override;

    bool Create() override;
    // Remembers the context current before, which Destroy makes current again.
    bool MakeCurrent() override;
    bool Destroy() override;
    // Fixed, whatever the driver allows: it bounds the tiles of bitmap rendering.
    bool GetMaxViewportSize(int& width, int& height) override;
    bool IsAccelerated() override;
    double GetPolygonOffsetScale() override;
    int GetStencilBits() override { return 8; }
    bool CanUseStencil() override { return true; }
    // The platform context (platform::gl::Context), null before Create.
    void* GetNativeContext() override { return m_context.get(); }

protected:
    // A new pbuffer for the context it has: a context costs far more to make than its drawable.
    bool Resize(int width, int height) override;

private:
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    platform::gl::Binding m_previous;
    bool m_bAccelerated;
    // Whether the renderer behind the context is a hardware one (known after Create).
    bool m_bRendererAccelerated = false;
};

// The factory of off-screen contexts; a, b and c are not used here. Stencil 0 asks for 8 and depth 0
// for 32; no EGL config here has a 32-bit depth buffer, so deeper requests ask for at least 24. The
// context is current on return; null when it cannot be made.
IGLContext* CreateOffscreenGLContext(int a, int b, bool bAccelerated, int width, int height, int colorBits,
                                     int alphaBits, int stencilBits, int depthBits, int c);

// Whether a GL_RENDERER text names one of Mesa's software rasterisers (a null text counts as one).
bool IsSoftwareRenderer(const char* renderer);
// The same for the renderer of the context current on this thread.
bool IsCurrentRendererSoftware();
// GL_VENDOR and GL_VERSION of the current context; empty without one.
std::string CurrentGLVendor();
std::string CurrentGLVersion();
