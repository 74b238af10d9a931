/*
 * Keeps one process-wide host pointer and answers through it, or through a default host object
 * while the pointer is null.
 */
#include "foundation/foundationhost.h"

#include <cstdio>

#include "foundation/diagnostics.h"
#include "platform/application/workspace.h"

namespace
{

IFoundationHost*& InstalledHost()
{
    static IFoundationHost* s_pHost = nullptr;
    return s_pHost;
}

} // namespace

void IFoundationHost::ShowText(const CString& title, const CString& text)
{
    std::string body = text.ToUTF8();
    // The empty test comes first because back() needs at least one character; an empty text still
    // prints a line break.
    if (body.empty() || body.back() != '\n')
        body += '\n';
    std::fprintf(stderr, "%s\n%s", title.ToUTF8().c_str(), body.c_str());
}

bool IFoundationHost::OpenURL(const std::string& url, const std::function<void()>& whenItFails)
{
    platform::LaunchOptions options;
    options.bKeepsOutput = DiagnosticsEnabled();
    options.whenItFails = whenItFails;
    return platform::Workspace::openURL(url, options);
}

bool IFoundationHost::ApplyProvider(COptionsProvider*)
{
    return false;
}

IFoundationHost& GetFoundationHost()
{
    static IFoundationHost s_default;
    IFoundationHost* pHost = InstalledHost();
    return pHost != nullptr ? *pHost : s_default;
}

// The pointer is not owned: the host must outlive its installation, and handing the answer back
// here restores the previous one.
IFoundationHost* SetFoundationHost(IFoundationHost* pHost)
{
    IFoundationHost* pPrevious = InstalledHost();
    InstalledHost() = pHost;
    return pPrevious;
}
