// Text of traced calls: "name(argument, argument)" with numbers as printf's %d, %u and %g write
// them, flags as true/false, vectors in parentheses and matrices as their 16 values in brackets.
#pragma once

#include <string>
#include <type_traits>

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Gfx
{

void qxGfxAppendTrace(std::string& out, int value);
void qxGfxAppendTrace(std::string& out, unsigned int value);
void qxGfxAppendTrace(std::string& out, long long value);
void qxGfxAppendTrace(std::string& out, double value);
void qxGfxAppendTrace(std::string& out, bool value);
void qxGfxAppendTrace(std::string& out, const char* value);
void qxGfxAppendTrace(std::string& out, const void* value);
void qxGfxAppendTrace(std::string& out, const Math::qxVec3f& value);
void qxGfxAppendTrace(std::string& out, const Math::qxVec4f& value);
void qxGfxAppendTrace(std::string& out, const Math::qxMatrix44f& value);
inline void qxGfxAppendTrace(std::string& out, float value)
{
    qxGfxAppendTrace(out, (double)value);
}
inline void qxGfxAppendTrace(std::string& out, unsigned short value)
{
    qxGfxAppendTrace(out, (unsigned int)value);
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
inline void qxGfxAppendTrace(std::string& out, E value)
{
    qxGfxAppendTrace(out, (int)value);
}

template <class... Args> void qxVisualContext::trace(const char* name, const Args&... arguments) const
{
    if (!_trace)
        return;
    std::string call(name);
    call += '(';
    bool first = true;
    ((call += first ? "" : ", ", first = false, qxGfxAppendTrace(call, arguments)), ...);
    call += ')';
    traceText(call);
}

} // namespace Qon::Gfx
