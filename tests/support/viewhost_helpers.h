// A view host for tests that places sketch views on the screen through a plain function, in place from
// its making to its end, when the host before it comes back. Everything else answers as by default.
#pragma once

#include "view/viewhost.h"

namespace kvtest
{

class PlatformViewHost : public IViewHost
{
public:
    using Resolver = platform::View* (*)(ISketchView* pView);

    explicit PlatformViewHost(Resolver resolver) : m_resolver(resolver), m_pPrevious(SetViewHost(this)) {}
    ~PlatformViewHost() override { SetViewHost(m_pPrevious); }
    PlatformViewHost(const PlatformViewHost&) = delete;
    PlatformViewHost& operator=(const PlatformViewHost&) = delete;

    platform::View* PlatformViewOf(ISketchView* pView) override { return m_resolver(pView); }

private:
    Resolver m_resolver;
    IViewHost* m_pPrevious;
};

} // namespace kvtest
