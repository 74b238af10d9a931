#include "app/modelview/baseglcontextmac.h"

#include "app/modelview/korvantaglview.h"
#include "foundation/cexception.h"

namespace
{

constexpr const char* kViewContextSource = "macapp/glcontextmac";

} // namespace

bool CBaseGlContextMac::MakeCurrent()
{
    return m_pView != nullptr && m_pView->makeCurrentContext();
}

bool CBaseGlContextMac::Destroy()
{
    m_pView = nullptr;
    return true;
}

bool CBaseGlContextMac::GetMaxViewportSize(int&, int&)
{
    AfxAssertFailedLine(kViewContextSource, __LINE__, "0");
    return false;
}

bool CBaseGlContextMac::SetViewport(int, int)
{
    AfxAssertFailedLine(kViewContextSource, __LINE__, "0");
    return false;
}

void CBaseGlContextMac::GetSize(int& width, int& height)
{
    AfxAssertFailedLine(kViewContextSource, __LINE__, "0");
    width = 0;
    height = 0;
}

bool CBaseGlContextMac::IsAccelerated()
{
    return m_pView != nullptr && m_pView->isAccelerated();
}

double CBaseGlContextMac::GetPolygonOffsetScale()
{
    // Offsets count in depth-buffer steps, and the software rasteriser here resolves depth no finer than
    // the hardware they were tuned for: scaled down, a face seen head-on ties with its edges and hides them.
    return 1.0;
}

IGLContext* CreateViewGLContext(KorvantaGLView* pView)
{
    return new CBaseGlContextMac(pView);
}
