#include "view/viewhost.h"

#include "view/document/shellservices.h"

namespace
{

IViewHost*& InstalledHost()
{
    static IViewHost* s_pHost = nullptr;
    return s_pHost;
}

} // namespace

void IViewHost::SetStatusPane(int, const CString&, bool, ISketchView*) {}

void IViewHost::SetStatusPaneFromTextInput(int, const CString&, ISketchView*) {}

void IViewHost::SetVCBEditable(bool) {}

platform::View* IViewHost::PlatformViewOf(ISketchView*)
{
    return nullptr;
}

bool IViewHost::IsDebugMenuDisplayed()
{
    return GetShellState().m_bDebugMenu;
}

CDib* IViewHost::MakeMaterialThumbnail(CMaterial*)
{
    return nullptr;
}

bool IViewHost::ResolveTextureFile(CString&)
{
    return false;
}

bool IViewHost::PushActiveView(ISketchView*)
{
    return false;
}

IViewHost& GetViewHost()
{
    static IViewHost s_default;
    IViewHost* pHost = InstalledHost();
    return pHost != nullptr ? *pHost : s_default;
}

IViewHost* SetViewHost(IViewHost* pHost)
{
    IViewHost* pPrevious = InstalledHost();
    InstalledHost() = pHost;
    return pPrevious;
}
