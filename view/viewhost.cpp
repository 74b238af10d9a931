/*
 * Holds one pointer to the installed host for the whole program, and lets a built-in default
 * answer while that pointer is null.
 */
#include "view/viewhost.h"

#include <cstdio>
#include <cstdlib>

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

void IViewHost::SetFinderDistance(CInputPointFinder*, double)
{
    std::fprintf(stderr, "the tools layer is not registered: RegisterToolClasses() was not called\n");
    std::fflush(stderr);
    std::abort();
}

IViewHost& GetViewHost()
{
    static IViewHost s_default;
    IViewHost* pHost = InstalledHost();
    return pHost != nullptr ? *pHost : s_default;
}

// Ownership stays with the caller: the host must outlive its installation, and the returned
// pointer can be passed back later to undo the replacement.
IViewHost* SetViewHost(IViewHost* pHost)
{
    IViewHost* pPrevious = InstalledHost();
    InstalledHost() = pHost;
    return pPrevious;
}
