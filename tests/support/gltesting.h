// A headless OpenGL context made current for one test; tests skip when the system offers none.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gl/glcontext.h"

namespace kvtest
{

// Construct it at the top of a test, check it with KV_REQUIRE_GL and keep it alive while GL is
// used.
class GLScope
{
public:
    GLScope()
    {
        m_context = platform::gl::Context::create({}, &m_why);
        if (m_context)
            m_pbuffer = m_context->createPbuffer(16, 16, &m_why);
        // The pbuffer exists only if the context does, so testing it guards both pointers.
        m_bReady = m_pbuffer && m_context->makeCurrent(m_pbuffer.get());
    }
    ~GLScope()
    {
        // Released while the context still exists; the members go afterwards, the pbuffer before
        // the context it came from.
        if (m_context)
            m_context->doneCurrent();
    }
    GLScope(const GLScope&) = delete;
    GLScope& operator=(const GLScope&) = delete;

    bool IsReady() const { return m_bReady; }
    const std::string& Why() const { return m_why; }

private:
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    std::string m_why;
    bool m_bReady = false;
};

} // namespace kvtest

// GTEST_SKIP returns from the function it stands in, so use this in the test's own body: in a
// helper it would end just the helper.
#define KV_REQUIRE_GL(scope)                                                                                 \
    if (!(scope).IsReady())                                                                                  \
    GTEST_SKIP() << "no OpenGL context: " << (scope).Why()
