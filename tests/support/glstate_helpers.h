// The GL state a drawing routine must leave as it found it: attribute and matrix stack depths, the
// matrix mode and the capabilities drawing code switches. Compare a capture before and after:
//
//     const std::string before = kvtest::CaptureGLState();
//     DrawSomething(&view);
//     EXPECT_EQ(kvtest::CaptureGLState(), before);
#pragma once

#include <string>

namespace kvtest
{

// One line per item ("modelview stack 1", "GL_LIGHTING off", ...), so that a difference reads plainly.
std::string CaptureGLState();

} // namespace kvtest
