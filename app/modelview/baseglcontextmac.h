// CBaseGlContextMac: the views' context handle on a model window's own GL view. It forwards to the
// GL view's context; size, viewport and read-back belong to the window, not to this handle.
#pragma once

#include "model/draw/iglcontext.h"

class KorvantaGLView;

class CBaseGlContextMac : public IGLContext
{
public:
    explicit CBaseGlContextMac(KorvantaGLView* pView) : m_pView(pView) {}

    // Nothing to make: the GL view has its context already.
    bool Create() override { return true; }
    // False without a view.
    bool MakeCurrent() override;
    // Only forgets the view.
    bool Destroy() override;
    // Not available on a window's context: each asserts and answers false or (0, 0).
    bool GetMaxViewportSize(int& width, int& height) override;
    bool SetViewport(int width, int height) override;
    void GetSize(int& width, int& height) override;
    bool IsAccelerated() override;
    double GetPolygonOffsetScale() override;
    int GetStencilBits() override { return 8; }
    bool CanUseStencil() override { return true; }

    KorvantaGLView* GetView() const { return m_pView; }

private:
    KorvantaGLView* m_pView;
};

// A new context handle around a model window's GL view; the caller owns it.
IGLContext* CreateViewGLContext(KorvantaGLView* pView);
