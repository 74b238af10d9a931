#include "foundation/foundationhost.h"

#include <cstdio>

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
    if (body.empty() || body.back() != '\n')
        body += '\n';
    std::fprintf(stderr, "%s\n%s", title.ToUTF8().c_str(), body.c_str());
}

bool IFoundationHost::OpenURL(const std::string& url)
{
    return platform::Workspace::openURL(url);
}

IFoundationHost& GetFoundationHost()
{
    static IFoundationHost s_default;
    IFoundationHost* pHost = InstalledHost();
    return pHost != nullptr ? *pHost : s_default;
}

IFoundationHost* SetFoundationHost(IFoundationHost* pHost)
{
    IFoundationHost* pPrevious = InstalledHost();
    InstalledHost() = pHost;
    return pPrevious;
}
