/*
 * Keeps one replaceable host pointer for the process, with a static default host behind it that
 * answers null or false.
 */
#include "model/root/modelhost.h"

namespace
{

IModelHost*& InstalledHost()
{
    static IModelHost* s_pHost = nullptr;
    return s_pHost;
}

} // namespace

CDib* IModelHost::MakeMaterialThumbnail(CMaterial*)
{
    return nullptr;
}

bool IModelHost::ResolveTextureFile(CString&)
{
    return false;
}

bool IModelHost::IsDebugMenuDisplayed()
{
    return false;
}

bool IModelHost::PushActiveView(ISketchView*)
{
    return false;
}

IModelHost& GetModelHost()
{
    static IModelHost s_default;
    IModelHost* pHost = InstalledHost();
    return pHost != nullptr ? *pHost : s_default;
}

// The host is not owned here: it must live as long as it is installed.
IModelHost* SetModelHost(IModelHost* pHost)
{
    IModelHost* pPrevious = InstalledHost();
    InstalledHost() = pHost;
    return pPrevious;
}
